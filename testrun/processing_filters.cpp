// The "Processing Filters" dialog: a countdown on a timer-queue timer, and a worker that asks the
// analyser for data so that the engineer may skip the rest of the wait.
#include "testrun/processing_filters.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/neighbour_services.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "testrun/run_waits.h"
#include "wizard/test_settings.h"

// Runs a modal wait across three threads of work: a timer-queue callback advances the countdown
// record, its commands make the dialog procedure redraw the text and bar, and a worker polls the
// analyser and enables Skip once a reply shows data. The statics describe one open dialog, so two
// must not be open at once. Both the Cancel and the Skip path finish in end_dialog, which stops
// timer and poll before the result goes back to the caller.
DWORD g_filters_skip_pause_ms = 5000;

namespace {

constexpr int ID_UNNUMBERED_LABEL = -1;
constexpr int ID_PROGRESS = 1037;
constexpr int ID_REMAINING = 1038;
constexpr int ID_STATUS = 1039;
// Equal to FILTERS_CMD_END_CLOSE and to the system's IDCANCEL, so an automatic end, the Escape key
// and the button all arrive as the same command.
constexpr int ID_CANCEL = 2;
constexpr int ID_SKIP = 3;
constexpr int CMD_START_POLL = 40008;

constexpr int UI_TEXT_PRODUCT = 0;
constexpr int UI_TEXT_PROCESSING = 675;
constexpr int UI_TEXT_REMAINING = 676;
constexpr int UI_TEXT_SKIP_QUESTION = 1002;
constexpr int UI_TEXT_CONTINUE = 1849;
constexpr int UI_TEXT_CANCEL = 1850;

constexpr DWORD FIRST_TICK_MS = 10;
constexpr DWORD TICK_PERIOD_MS = 200;
constexpr DWORD POLL_PAUSE_MS = 200;
constexpr int DAV_REPLY_SIZE = 32;
// A reply with at least one of these bits set ends the poll: 12 (8 + 4) does, 8 alone does not.
constexpr int DAV_DATA_BITS = 1 | 2 | 4;
constexpr int DOTS_TOP = 10;
constexpr int DOTS_BOTTOM = 1;
constexpr int TICKS_PER_DOT = 3;
// The poll leaves the link after its current exchange and pause; the caller opens the link
// next, so the dialog waits for that, answering meanwhile. A link that hangs in a read is
// bounded by its own time-out well within this.
constexpr DWORD POLL_END_WAIT_MS = 15000;

// What the poll thread shares with the dialog; the thread keeps its own reference, so what it
// reads stays valid should it outlive the dialog.
struct PollBlock {
    HWND dialog = nullptr;
    // Cleared by the dialog to ask the thread to stop, and by the thread itself when it finishes.
    std::atomic<bool> running{false};
};

// Static because the timer callback holds its address for as long as the timer exists.
CountdownTimer s_countdown{};
HANDLE s_timer = INVALID_HANDLE_VALUE;
std::shared_ptr<PollBlock> s_poll;
HANDLE s_poll_thread = nullptr;
// A confirmed Skip or the end is under way (both keep the window answering); the buttons wait.
bool s_ending = false;
// The dots keep their place from one opening to the next.
int s_dot_level = 0;
bool s_dots_rising = true;

bool timer_active() { return s_timer != INVALID_HANDLE_VALUE && s_timer != nullptr; }

void delete_timer() {
    // Waits for a running callback, so none writes the record after this.
    if (timer_active()) DeleteTimerQueueTimer(nullptr, s_timer, INVALID_HANDLE_VALUE);
    // Forgetting the handle makes a second call harmless: after a countdown that ended, end_dialog
    // comes here again.
    s_timer = INVALID_HANDLE_VALUE;
}

// Only asks; the thread may still be in an exchange when this returns, so whoever needs the link
// must also wait for it, as end_dialog does.
void stop_poll() {
    if (s_poll) s_poll->running = false;
}

// Text that does not start with a number, an empty reply included, gives 0, which the poll takes
// as no data yet.
int dav_value(const char* reply) {
    char* end = nullptr;
    const long v = std::strtol(reply, &end, 10);
    return end == reply ? 0 : static_cast<int>(v);
}

// Takes ownership of the heap-held reference passed in and frees it on return. With no analyser
// connected the loop is skipped, so Skip becomes available at once.
DWORD WINAPI poll_thread(LPVOID parameter) {
    const std::unique_ptr<std::shared_ptr<PollBlock>> share(static_cast<std::shared_ptr<PollBlock>*>(parameter));
    PollBlock& block = **share;
    if (g_analyser_link.connected) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        for (;;) {
            comms_send("dav?\n", &g_analyser_link);
            char reply[DAV_REPLY_SIZE] = {};
            comms_read_line(reply, sizeof reply, &g_analyser_link);
            const int v = dav_value(reply);
            Sleep(POLL_PAUSE_MS);
            // Tested after the pause, so at least one query is sent even when a stop came early. A
            // negative value is refused before the mask, since its set bits would otherwise look
            // like data.
            if (!block.running || (v > 0 && (v & DAV_DATA_BITS) != 0)) break;
        }
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    }
    // A poll that was told to stop leaves Skip disabled. Called from this thread, EnableWindow
    // sends messages to the dialog's thread, which therefore has to keep answering while it waits
    // for this one.
    EnableWindow(GetDlgItem(block.dialog, ID_SKIP), block.running ? TRUE : FALSE);
    block.running = false;
    return 0;
}

void open_dialog(HWND dialog, const CountdownTimer* caller) {
    for (const int id : {ID_CANCEL, ID_SKIP, ID_PROGRESS, ID_STATUS, ID_REMAINING, ID_UNNUMBERED_LABEL})
        SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), FALSE);
    // Without a caller's record the duration stays 0, which tick shows as no time left and a full
    // bar.
    s_countdown = CountdownTimer{};
    if (caller) countdown_record_copy(&s_countdown, caller);
    // Has to follow the copy, which brings the caller's target window along, and precede the
    // timer, whose callback uses the record.
    s_countdown.target_window = dialog;
    center_window_over(dialog, GetParent(dialog));
    EnableWindow(GetDlgItem(dialog, ID_SKIP), FALSE);
    SetDlgItemTextA(dialog, ID_CANCEL, g_ui_text[UI_TEXT_CANCEL]);
    SetDlgItemTextA(dialog, ID_STATUS, g_ui_text[UI_TEXT_PROCESSING]);
    s_ending = false;
    s_poll = std::make_shared<PollBlock>();
    if (!CreateTimerQueueTimer(&s_timer, nullptr, countdown_timer_proc, &s_countdown, FIRST_TICK_MS, TICK_PERIOD_MS,
                               WT_EXECUTEDEFAULT))
        s_timer = INVALID_HANDLE_VALUE;
    // Posted, not called, so that the poll starts only after WM_INITDIALOG has been handled.
    PostMessageA(dialog, WM_COMMAND, CMD_START_POLL, 0);
}

// Does nothing while a thread handle is held, so a repeated command cannot start a second poll on
// the link.
void start_poll(HWND dialog) {
    if (!s_poll || s_poll_thread) return;
    s_poll->dialog = dialog;
    // Set before the thread exists; set later, the thread could read false and give up after one
    // query.
    s_poll->running = true;
    auto* share = new std::shared_ptr<PollBlock>(s_poll);
    s_poll_thread = CreateThread(nullptr, 0, poll_thread, share, 0, nullptr);
    if (!s_poll_thread) {
        // No thread took the reference over, so it is freed here.
        delete share;
        s_poll->running = false;
    }
}

// Returns the text for the present level, then moves the level one step. Three ticks make a dot:
// level 2 shows none, 3 shows one, 9 and 10 show three; the level turns at 10 and again at 1.
std::string dotted_status() {
    std::string text = g_ui_text[UI_TEXT_PROCESSING];
    text.append(static_cast<std::size_t>(s_dot_level / TICKS_PER_DOT), '.');
    if (s_dots_rising) {
        if (++s_dot_level >= DOTS_TOP) s_dots_rising = false;
    } else if (--s_dot_level <= DOTS_BOTTOM) {
        s_dots_rising = true;
    }
    return text;
}

void tick(HWND dialog) {
    SetDlgItemTextA(dialog, ID_STATUS, dotted_status().c_str());
    const std::uint64_t elapsed = countdown_elapsed(&s_countdown);
    const std::uint64_t duration = s_countdown.duration;
    // Compared before subtracting because the values are unsigned and a late tick would wrap
    // around. Whole seconds are cut, not rounded: 59800 ms left reads 59.
    const int seconds_left = elapsed < duration ? static_cast<int>((duration - elapsed) / 1000) : 0;
    char remaining[64];
    std::snprintf(remaining, sizeof remaining, g_ui_text[UI_TEXT_REMAINING], seconds_left);
    SetDlgItemTextA(dialog, ID_REMAINING, remaining);
    const double fraction = duration == 0 ? 1.0 : static_cast<double>(elapsed) / static_cast<double>(duration);
    // Percentage plus one: 30000 of 60000 ms gives 51, and the full time gives 101.
    const auto position = static_cast<unsigned>(fraction * 100.0 + 1.0);
    SendDlgItemMessageA(dialog, ID_PROGRESS, PBM_SETPOS, position, 0);
}

// Leaves the dialog open for the engineer to confirm; the relabelled button still sends ID_CANCEL.
void countdown_ended(HWND dialog) {
    delete_timer();
    stop_poll();
    EnableWindow(GetDlgItem(dialog, ID_SKIP), FALSE);
    SetDlgItemTextA(dialog, ID_CANCEL, g_ui_text[UI_TEXT_CONTINUE]);
}

void end_dialog(HWND dialog, int result) {
    s_ending = true;
    delete_timer();
    stop_poll();
    if (s_poll_thread) {
        // Waiting before EndDialog keeps the window alive for the thread's last call on Skip. If
        // the wait times out, closing the handle does not end the thread, which goes on with its
        // own reference.
        wait_thread_answering(s_poll_thread, POLL_END_WAIT_MS);
        CloseHandle(s_poll_thread);
        s_poll_thread = nullptr;
    }
    s_poll.reset();
    EndDialog(dialog, result);
}

void cancel_or_continue(HWND dialog) {
    // The expired flag, not the button's label, tells Continue from Cancel. It is read atomically
    // because the timer may still be running on another thread.
    const bool done = std::atomic_ref<std::uint8_t>(s_countdown.expired).load() != 0;
    end_dialog(dialog, done ? FILTERS_PASSED : FILTERS_CANCELLED);
}

bool one_minute_periods() { return g_flicker_pane_pst_minutes == 1 || g_flicker_settings.PST == 1; }

void skip(HWND dialog) {
    if (MessageBoxA(dialog, g_ui_text[UI_TEXT_SKIP_QUESTION], g_ui_text[UI_TEXT_PRODUCT], MB_YESNO) != IDYES) return;
    CursorGuard wait_cursor;
    // Set ahead of the pause, during which messages are still handled and a second click or an
    // automatic end could otherwise close the dialog midway.
    s_ending = true;
    if (one_minute_periods()) wait_answering(g_filters_skip_pause_ms);
    stop_poll();
    g_flicker_results_invalid = 1;
    end_dialog(dialog, FILTERS_SKIPPED);
}

} // namespace

// Field by field and without a null check, so a field added to the record must be added here too.
CountdownTimer* countdown_record_copy(CountdownTimer* destination, const CountdownTimer* source) {
    destination->start = source->start;
    destination->duration = source->duration;
    destination->elapsed = source->elapsed;
    destination->target_window = source->target_window;
    destination->end_command = source->end_command;
    destination->tick_command = source->tick_command;
    destination->expired = source->expired;
    return destination;
}

INT_PTR CALLBACK processing_filters_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        open_dialog(dialog, reinterpret_cast<const CountdownTimer*>(lparam));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wparam)) {
    case CMD_START_POLL: start_poll(dialog); return TRUE;
    case FILTERS_CMD_TICK: tick(dialog); return TRUE;
    case FILTERS_CMD_END_CONTINUE: countdown_ended(dialog); return TRUE;
    case ID_CANCEL:
        if (!s_ending) cancel_or_continue(dialog);
        return TRUE;
    case ID_SKIP:
        if (!s_ending) skip(dialog);
        return TRUE;
    default: return FALSE;
    }
}

int processing_filters_run(HWND owner, int end_command) {
    // A local is enough: the dialog copies it during WM_INITDIALOG, and the modal call returns
    // only after the dialog has closed.
    CountdownTimer countdown{};
    countdown.duration = FILTERS_WAIT_MS;
    countdown.tick_command = FILTERS_CMD_TICK;
    countdown.end_command = end_command;
    return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(PROCESSING_FILTERS_DIALOG),
                                            owner, processing_filters_dlgproc, reinterpret_cast<LPARAM>(&countdown)));
}
