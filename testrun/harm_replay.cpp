// Replay of the shown harmonics test: each record of the shown phase is shown at the moment it
// was recorded, counted from the start of the replay, on a thread of its own.
#include <atomic>
#include <cstdint>

#include "app/float_convert.h"
#include "app/neighbour_services.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "app/window_records.h"
#include "comms/connection_record.h"
#include "testrun/harm_run.h"
#include "testrun/harm_tables.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

// Plays the shown test's records back at the pace they were taken. The toggle at the end starts or
// stops it according to g_replay_state: a start locks buttons, settles the view and creates the
// thread, which copies each due record to g_harm_latest_records and sends refresh and elapsed-time
// commands to the windows. The thread leaves its loop when the state goes false or the records run
// out, and in the second case it calls the toggle itself so that the buttons come back.
std::atomic<std::int64_t> g_replay_elapsed_ms{0};

namespace {

constexpr int PLAY_ICON = 167;
constexpr int STOP_ICON = 168;
constexpr DWORD POLL_MS = 10;
constexpr std::uint64_t TIME_WINDOW_MS = 60000;

std::atomic<bool> g_replay_state{false};
HANDLE g_replay_thread = nullptr;

void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }

void set_icon(int icon) {
    HANDLE image = LoadImageA(g_hinstance, MAKEINTRESOURCEA(icon), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR);
    SendMessageA(ui_find_control(ID_REPLAY), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
}

void set_bar(HWND bar, int position) { SetScrollPos(bar, SB_CTL, position, TRUE); }

// The record of the shown phase at position k, or nothing past the list.
std::optional<HarmonicSample> shown_record(int k) {
    // The phase is read afresh at each call, so a change of the shown phase during a replay takes
    // effect from the next record.
    return harm_record_at(*g_current_test, harm_phase_count(g_test_kind), k, g_shown_phase);
}

DWORD WINAPI harm_replay_thread(LPVOID) {
    HWND record_bar = ui_find_control(ID_HARM_RECORD_SCROLL);
    HWND time_bar = ui_find_control(ID_HARM_TIME_SCROLL);
    int k_min = 0, k_max = 0, s_min = 0, s_max = 0;
    GetScrollRange(record_bar, SB_CTL, &k_min, &k_max);
    GetScrollRange(time_bar, SB_CTL, &s_min, &s_max);
    int k = k_min;
    int s = s_min;
    set_bar(record_bar, k);
    set_bar(time_bar, s);
    const std::uint64_t t0 = clock_ms();
    const bool any = !g_current_test->records.empty();
    const std::uint64_t first_ms = any ? g_current_test->records.front().time_ms : 0;
    while (g_replay_state && any && k <= k_max) {
        const std::uint64_t elapsed = clock_ms() - t0;
        g_replay_elapsed_ms = static_cast<std::int64_t>(elapsed);
        const std::optional<HarmonicSample> r = shown_record(k);
        if (!r) break;
        // Times count from the first record: with first_ms 12300, a record stamped 12500 is due at
        // 200 ms. One pass shows at most one record, so a backlog is worked off at one record per
        // poll.
        if (elapsed >= r->time_ms - first_ms) {
            g_harm_latest_records[g_shown_phase] = *r;
            set_bar(record_bar, k++);
            // Moves the time bar at most one step per record once the first minute is nearly full.
            // With s = 0 the unsigned product wraps, but the sum still comes out as 59000; s = 1
            // then needs more than 60000 and s = 2 more than 61000.
            if (elapsed > static_cast<std::uint64_t>(s - 1) * 1000 + TIME_WINDOW_MS) set_bar(time_bar, s++);
            else if (elapsed <= TIME_WINDOW_MS) set_bar(time_bar, 0);
            SendMessageA(ui_test_harmonics_pane(), WM_COMMAND, CMD_REFRESH, 0);
            const auto full = clamp_to<std::int64_t>(g_harmonics_settings.Duration * 60.0f * 1000.0f);
            // A countdown when Timed is above 1, else the elapsed time negated. After 200 ms that
            // is -200, sent as 4294967096, so its sign shows only when read as 32 bits.
            const std::int64_t left = g_harmonics_settings.Timed > 1 ? full - static_cast<std::int64_t>(elapsed)
                                                                    : -static_cast<std::int64_t>(elapsed);
            SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_ELAPSED_TICK,
                         static_cast<LPARAM>(static_cast<std::uint32_t>(left)));
        }
        SleepEx(POLL_MS, TRUE);
    }
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_ELAPSED_TICK, 0);
    // A replay stopped by the button has already cleared the state; without this check the toggle
    // would start it again.
    if (g_replay_state) harm_replay_toggle();
    return 0;
}

void start() {
    if (g_current_test->records.empty()) {
        MessageBoxA(ui_wizard_test_window(), "No data in the current selected test to re-play", "No Data", MB_OK);
        return;
    }
    g_replay_state = true;
    for (const int id : {ID_NOTE, ID_HARM_EXPORT, ID_PRINT_SCREEN, ID_VIEW_TABLE, ID_TEST_PREVIOUS, ID_TEST_NEXT,
                         ID_HARM_START, ID_HARM_CLEAR, ID_HARM_WFA})
        enable(id, false);
    enable(ID_VIEW_DATA, true);
    // The table view gives way to graph mode 0, and so do graph modes from 3 up; the data view
    // stays.
    if (g_test_view == 2) {
        g_test_view = 1;
        g_harm_graph_mode = 0;
    } else if (g_test_view == 1 && g_harm_graph_mode >= 3) {
        g_harm_graph_mode = 0;
    }
    harm_view_mode_from_combo(true);
    harm_tables_refresh(true);
    ui_show_test_harmonics_view(true);
    set_icon(STOP_ICON);
    if (g_replay_thread) {
        // A stopped replay's thread ends within one pause; the new one waits for it.
        WaitForSingleObject(g_replay_thread, 1000);
        CloseHandle(g_replay_thread);
        g_replay_thread = nullptr;
    }
    g_harm_replay_running = true;
    g_replay_thread = CreateThread(nullptr, 0, harm_replay_thread, nullptr, 0, nullptr);
}

// Only signals the thread and does not wait for it, because at the natural end of a replay this
// runs on that very thread.
void stop() {
    g_replay_state = false;
    g_harm_replay_running = false;
    set_icon(PLAY_ICON);
    for (const int id : {ID_NOTE, ID_HARM_EXPORT, ID_PRINT_SCREEN, ID_VIEW_DATA, ID_VIEW_TABLE, ID_TEST_PREVIOUS,
                         ID_TEST_NEXT})
        enable(id, true);
    const bool connected = g_analyser_link.connected != 0;
    enable(ID_HARM_START, connected);
    enable(ID_HARM_CLEAR, connected);
    enable(ID_HARM_WFA, g_harmonics_settings.Class == 6);
}

} // namespace

void harm_replay_toggle() {
    if (g_replay_state) stop();
    else start();
}
