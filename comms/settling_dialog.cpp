// The settling dialog: a worker switches the source on and waits for the analyser's data, then a
// countdown of the settling time runs with a progress bar until Continue.
#include "comms/settling_dialog.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/countdown.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_utils.h"
#include "comms/settling.h"

HWND g_settling_dialog = nullptr;

namespace {

constexpr int kProgressBar = 1037;
constexpr int kRemainingLine = 1038;
constexpr int kStatusLine = 1039;
constexpr int kCancelButton = IDCANCEL;
constexpr int kDialogControls[] = {kCancelButton, kProgressBar, kRemainingLine, kStatusLine};

constexpr int kUiTextWaitingForSync = 1625;
constexpr int kUiTextWaiting = 1626;
constexpr int kUiTextSettlingComplete = 1847;
constexpr int kUiTextPressContinue = 1848;
constexpr int kUiTextContinue = 1849;

constexpr DWORD kFirstTickMs = 10;
constexpr DWORD kTickPeriodMs = 200;
constexpr int kProgressFull = 100;
constexpr int kDotCounterTop = 10;
constexpr int kDotCounterBottom = 1;
constexpr int kTicksPerDot = 3;
// A cancelled worker finishes its cycles with one trigger and one poll each; past this it is
// left to end on its own (it owns its share of the run) so the window does not hang.
constexpr DWORD kWorkerEndWaitMs = 30000;

// What the worker shares with the dialog; the worker keeps its own reference, so the flag it
// reads stays valid even if it outlives the dialog.
struct SettlingRun {
    std::atomic<bool> running{true};
    SettlingWorkerRecord record{};
};

CountdownTimer s_countdown{};
std::shared_ptr<SettlingRun> s_run;
HANDLE s_worker = nullptr;
HANDLE s_timer = nullptr;
// The dots keep their place from one opening to the next.
int s_dot_counter = 0;
bool s_dots_rising = true;

DWORD WINAPI settling_thread(LPVOID parameter) {
    std::unique_ptr<std::shared_ptr<SettlingRun>> run(static_cast<std::shared_ptr<SettlingRun>*>(parameter));
    source_settling_run((*run)->record);
    return 0;
}

void open_dialog(HWND hwnd, const CountdownTimer* caller) {
    s_countdown = CountdownTimer{};
    if (caller) {
        s_countdown.duration = caller->duration;
        s_countdown.tick_command = caller->tick_command;
        s_countdown.end_command = caller->end_command;
    }
    s_countdown.target_window = hwnd;
    g_settling_dialog = hwnd;
    s_run = std::make_shared<SettlingRun>();
    s_run->record.dialog = hwnd;
    s_run->record.running = &s_run->running;
    SetDlgItemTextA(hwnd, kStatusLine, g_ui_text[kUiTextWaiting]);
    PostMessageA(hwnd, WM_COMMAND, kCmdStartSettlingWorker, 0);
    for (int id : kDialogControls)
        SendDlgItemMessageA(hwnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), TRUE);
    SendDlgItemMessageA(hwnd, kProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, kProgressFull));
    center_window_on_monitor(hwnd, GetParent(hwnd));
}

void start_worker() {
    if (!s_run || s_worker) return;
    auto* share = new std::shared_ptr<SettlingRun>(s_run);
    s_worker = CreateThread(nullptr, 0, settling_thread, share, 0, nullptr);
    if (!s_worker) delete share;
}

void start_countdown() {
    if (!s_run || !s_run->running || s_timer) return;
    if (!CreateTimerQueueTimer(&s_timer, nullptr, countdown_timer_proc, &s_countdown, kFirstTickMs, kTickPeriodMs,
                               WT_EXECUTEDEFAULT))
        s_timer = nullptr;
}

std::string waiting_text() {
    std::string text = g_ui_text[kUiTextWaitingForSync];
    text.append(static_cast<std::size_t>(s_dot_counter / kTicksPerDot), '.');
    if (s_dots_rising) {
        if (++s_dot_counter >= kDotCounterTop) s_dots_rising = false;
    } else if (--s_dot_counter <= kDotCounterBottom) {
        s_dots_rising = true;
    }
    return text;
}

void tick(HWND hwnd) {
    SetDlgItemTextA(hwnd, kStatusLine, waiting_text().c_str());
    const std::uint64_t elapsed = countdown_elapsed(&s_countdown);
    const std::uint64_t duration = s_countdown.duration;
    const std::uint64_t remaining_s = elapsed < duration ? (duration - elapsed) / 1000 : 0;
    char remaining[64];
    std::snprintf(remaining, sizeof remaining, "Time Remaining:  %d seconds", static_cast<int>(remaining_s));
    SetDlgItemTextA(hwnd, kRemainingLine, remaining);
    const int percent = duration == 0 ? kProgressFull
                                      : static_cast<int>(std::ceil(static_cast<double>(elapsed) /
                                                                   static_cast<double>(duration) * kProgressFull));
    SendDlgItemMessageA(hwnd, kProgressBar, PBM_SETPOS, static_cast<WPARAM>(percent + 1), 0);
}

void countdown_ended(HWND hwnd) {
    SendDlgItemMessageA(hwnd, kProgressBar, PBM_SETPOS, kProgressFull, 0);
    SetDlgItemTextA(hwnd, kCancelButton, g_ui_text[kUiTextContinue]);
    SetDlgItemTextA(hwnd, kStatusLine, g_ui_text[kUiTextSettlingComplete]);
    SetDlgItemTextA(hwnd, kRemainingLine, g_ui_text[kUiTextPressContinue]);
}

void end_dialog(HWND hwnd) {
    if (s_run) s_run->running = false;
    if (s_timer) {
        // The callback only posts; waiting for a running one keeps it off the next opening's record.
        DeleteTimerQueueTimer(nullptr, s_timer, INVALID_HANDLE_VALUE);
        s_timer = nullptr;
    }
    // The caller switches the output off next: the worker must be off the links first.
    if (s_worker) {
        CursorGuard wait;
        WaitForSingleObject(s_worker, kWorkerEndWaitMs);
        CloseHandle(s_worker);
        s_worker = nullptr;
    }
    s_run.reset();
    g_settling_dialog = nullptr;
    EndDialog(hwnd, s_countdown.expired ? 0 : 1);
}

} // namespace

INT_PTR CALLBACK source_settling_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        open_dialog(hwnd, reinterpret_cast<const CountdownTimer*>(lparam));
        return TRUE;
    }
    if (message != WM_COMMAND || hwnd != g_settling_dialog) return FALSE;
    switch (LOWORD(wparam)) {
    case kCmdStartSettlingWorker: start_worker(); return TRUE;
    case kCmdAnalyserSynchronised: start_countdown(); return TRUE;
    case kCmdSettlingTick: tick(hwnd); return TRUE;
    case kCmdSettlingEnd: countdown_ended(hwnd); return TRUE;
    case kCancelButton: end_dialog(hwnd); return TRUE;
    // Sent by the worker: its end is awaited by the close, so the close comes after it returns.
    case kCmdSourceNotOn: PostMessageA(hwnd, WM_COMMAND, kCancelButton, 0); return TRUE;
    default: return FALSE;
    }
}
