// The flicker run: the Start button's three states, the measurement thread with its 100 ms tick
// and period countdown, and the analyser's end sequence. Every wait on the analyser is bounded.
#include <cstdlib>

#include "app/float_convert.h"
#include "app/countdown.h"
#include "app/neighbour_services.h"
#include "app/timer_services.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/settling.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "files/demo_test_file.h"
#include "testrun/filter_wait_marks.h"
#include "testrun/flicker_demo.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_run.h"
#include "testrun/processing_filters.h"
#include "testrun/run_waits.h"
#include "wizard/test_settings.h"

CountdownTimer g_flicker_countdown{};
HANDLE g_flicker_countdown_timer = nullptr;
HANDLE* g_flicker_tick_timer = nullptr;
FlickerFilterStep g_flicker_filter_step = nullptr;
HANDLE g_test_autostart_timer = nullptr;

namespace {

constexpr int DATA_BITS = 0x07;
constexpr int RESULTS_READY = 0x20;
constexpr DWORD POLL_MS = 200;

// Needs the analyser link open, which trigger_through_source, start and the measurement thread see
// to before they send.
void send(const char* command) { comms_send(command, &g_analyser_link); }

int status_reply() {
    send("dav?\n");
    char reply[32] = {};
    comms_read_line(reply, sizeof reply, &g_analyser_link);
    // The buffer starts zeroed, and text without a leading number converts to 0. A 0 therefore
    // does not tell a clear status from an unusable reply.
    return std::atoi(reply);
}

bool source_connected() { return g_source_settings.using_source && g_source_link.connected; }

void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }

// With a source: output on at the test's supply, trigger, and a bounded wait for the analyser's
// first data. False when the output did not come on (a box said why): nothing is triggered.
bool trigger_through_source() {
    if (!source_switch_on_at_wizard_supply()) return false;
    wait_answering(1000);
    comms_open_close(LINK_OPEN, &g_analyser_link);
    // Three triggers with 500 ms between them; the last needs no pause because the polling below
    // follows it.
    for (int i = 0; i < 3; ++i) {
        send("*trg\n");
        if (i < 2) wait_answering(500);
    }
    // A short read timeout keeps one unanswered poll from using up much of the overall wait, since
    // the end time is checked between polls.
    comms_set_timeout(100, &g_analyser_link);
    const std::uint64_t end = clock_ms() + FLICKER_TRIGGER_WAIT_MS;
    for (;;) {
        const int v = status_reply();
        // The sign is checked first because a negative number would pass the bit test: -1 & 7 is
        // 7.
        if (v > 0 && (v & DATA_BITS) != 0) break;
        if (clock_ms() >= end) {
            comms_log_write("Flicker start: no data after the trigger, starting anyway\n");
            break;
        }
        wait_answering(POLL_MS);
    }
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    return true;
}

// 0 passed, 1 cancelled, 2 skipped. With Autostart the countdown's end closes the dialog by
// itself; otherwise it offers Continue.
int run_filters(HWND window) {
    if (g_flicker_filter_step) return g_flicker_filter_step(window);
    const bool autostart = flicker_box_ticked(g_flicker_settings.Autostart);
    return processing_filters_run(window, autostart ? FILTERS_CMD_END_CLOSE : FILTERS_CMD_END_CONTINUE);
}

// One record per automatic press: the timer callback reads it while it runs.
CountdownTimer g_autostart_press{};
CountdownTimer g_auto_inrush_press{};
constexpr DWORD AUTOSTART_FIRST_MS = 10;
constexpr DWORD AUTOSTART_EVERY_MS = 200;

// Prepares a run in order: source, filter wait, fresh records and control block, then the thread.
// The steps that can be given up come before the reset, so abandoning a start leaves the earlier
// results in place to export.
void start(HWND window) {
    flicker_disarm_autostart();
    if (g_flicker_measure.thread || g_flicker_start_guard) return;
    if (demo_without_analyser() && !flicker_demo_start_allowed(window)) return;
    // Blocks a second start while the waits below are going on, as no thread handle exists yet to
    // do so. Each way out of the function from here on has to clear it again.
    g_flicker_start_guard = true;
    enable(ID_FLICKER_INRUSH, false);
    enable(ID_FLICKER_EXPORT, false);
    if (source_connected() && !trigger_through_source()) {
        // Nothing was measured: only what was there before can be exported.
        g_flicker_start_guard = false;
        enable(ID_FLICKER_INRUSH, true);
        enable(ID_FLICKER_EXPORT, flicker_export_possible());
        return;
    }
    if (!g_flicker_filter_done) {
        if (g_analyser_link.connected) {
            comms_open_close(LINK_OPEN, &g_analyser_link);
            send("resolu,binary\n");
            comms_open_close(LINK_CLOSE, &g_analyser_link);
        }
        const int result = run_filters(window);
        if (result == 1) {
            MessageBoxA(window, "Filtering Cancelled", "Caldrix", MB_OK | MB_ICONWARNING);
            g_flicker_start_guard = false;
            // The source was switched on by trigger_through_source before the filter wait, so a
            // cancelled start has to switch it off.
            if (source_connected()) source_output_off(false);
            enable(ID_FLICKER_INRUSH, true);
            // A start abandoned measured nothing: only what was there before can be exported.
            enable(ID_FLICKER_EXPORT, flicker_export_possible());
            return;
        }
        flicker_filter_wait_ended(result);
    }
    filter_wait_data_taken(FILTER_DATA_FLICKER);
    g_flicker_start_guard = false;
    g_flicker_run_state = FLICKER_RUNNING;
    flicker_records_reset_for_run();
    FlickerMeasureControl& c = g_flicker_measure;
    c.thread = nullptr;
    c.failed = false;
    c.start = c.period_start = c.elapsed = 0;
    c.period_changes = 0;
    c.new_period = false;
    c.started = false;
    c.read_result = 0;
    c.end_unreported = false;
    for (double& pst : c.last_pst) pst = 0.0;
    c.pst_index = 0;
    c.newest_entry = 0;
    g_flicker_end_requested = false;
    g_flicker_stop_wait = false;
    g_flicker_pst_change = false;
    g_flicker_cancelled = false;
    g_flicker_test_running = true;
    c.window = window;
    c.parent = GetParent(window);
    // Set before the thread is created, because its loop runs only while this is true. The records
    // and the control block are reset before that too, since the thread and the tick use them at
    // once.
    c.running = true;
    c.thread = CreateThread(nullptr, 0, flicker_measure_thread, &c, 0, nullptr);
    SetWindowTextA(ui_find_control(ID_FLICKER_START), "Stop");
}

void stop(HWND window, bool forced) {
    if (!forced) {
        if (MessageBoxA(window, "Are you sure you want to cancel the test?", "End Test",
                        MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        g_flicker_cancelled = true;
    }
    // Ends the results wait in end_sequence, which could otherwise last up to 30 seconds. A forced
    // stop gets here without the question and without marking the test as cancelled.
    g_flicker_stop_wait = true;
    g_flicker_run_state = FLICKER_FINISHED;
    // Sent, not posted, so the window has handled the end of the run before this call returns.
    if (g_flicker_measure.thread) SendMessageA(window, WM_COMMAND, CMD_RUN_ENDED, 1);
}

void clear(HWND window) {
    // A clear that does not go through leaves the run state finished, so the next press of the
    // button tries it again.
    if (!flicker_test_clear(window, true)) return;
    g_flicker_filter_done = false;
    g_flicker_run_state = FLICKER_IDLE;
    if (g_analyser_link.connected) instr_zero();
    SetWindowTextA(ui_find_control(ID_FLICKER_START), "Start");
    SendMessageA(window, CMD_REFRESH, 0, 0);
    PostMessageA(ui_test_flicker_pane(), WM_COMMAND, CMD_REFRESH, 0);
}

// Runs on the measurement thread after its loop, with the link still open. It first suspends the
// analyser and removes the countdown, then waits for the results, and only then stops the
// measurement and returns the resolution to normal.
void end_sequence(FlickerMeasureControl* c) {
    send("suspend,off\n");
    if (g_flicker_countdown_timer) {
        // A null completion event means the call does not wait for a callback still running. The
        // countdown record is a global, so such a callback still reads valid memory.
        DeleteTimerQueueTimer(nullptr, g_flicker_countdown_timer, nullptr);
        g_flicker_countdown_timer = nullptr;
    }
    // The results wait: bit 0x20, a stop, a failure, or the bound, which is noted for the window.
    const std::uint64_t end = clock_ms() + FLICKER_RESULTS_WAIT_MS;
    // A failed link skips the wait altogether, as the reply it waits for could not be relied on.
    while (!g_flicker_stop_wait && !c->failed) {
        if (status_reply() & RESULTS_READY) break;
        if (clock_ms() >= end) {
            comms_log_write("The analyser never reported the end of the flicker test\n");
            c->end_unreported = true;
            break;
        }
        Sleep(POLL_MS);
    }
    g_flicker_stop_wait = false;
    send("stop\n");
    send(kDc4Command);
    send("stop\n");
    Sleep(10);
    send("stop\n");
    char reply[128] = {};
    send("*esr?\n");
    // The reply is read to take it off the link; its content is not used.
    comms_read_line(reply, sizeof reply, &g_analyser_link);
    for (int i = 0; i < 5; ++i) send("resolu,normal\n");
    send("*esr?\n");
    comms_read_line(reply, sizeof reply, &g_analyser_link);
}

} // namespace

void flicker_disarm_autostart() {
    if (g_test_autostart_timer) DeleteTimerQueueTimer(nullptr, g_test_autostart_timer, nullptr);
    g_test_autostart_timer = nullptr;
}

void flicker_arm_autostart(HWND window, int command) {
    // There is one timer handle for both kinds of press, so an earlier timer must go before its
    // handle is overwritten.
    flicker_disarm_autostart();
    const bool inrush = command == ID_FLICKER_INRUSH;
    CountdownTimer& press = inrush ? g_auto_inrush_press : g_autostart_press;
    press = CountdownTimer{};
    press.duration = inrush ? FLICKER_AUTO_INRUSH_MS : FLICKER_AUTOSTART_MS;
    press.target_window = window;
    press.end_command = inrush ? ID_FLICKER_INRUSH : ID_FLICKER_START;
    if (!CreateTimerQueueTimer(&g_test_autostart_timer, nullptr, countdown_timer_proc, &press, AUTOSTART_FIRST_MS,
                               AUTOSTART_EVERY_MS, 0))
        g_test_autostart_timer = nullptr;
}

// One button walks through the whole cycle: start when idle, stop when running, clear when
// finished. The forced flag matters only while running.
void flicker_test_start_stop(HWND window, bool forced) {
    switch (g_flicker_run_state) {
    case FLICKER_IDLE: start(window); break;
    case FLICKER_RUNNING: stop(window, forced); break;
    default: clear(window); break;
    }
}

// Holds the link open for the whole run. Each pass of the loop asks for new data and lets
// flicker_read_live take it, until running is cleared or a read fails; end_sequence then follows
// in both cases.
DWORD WINAPI flicker_measure_thread(LPVOID parameter) {
    auto* c = static_cast<FlickerMeasureControl*>(parameter);
    if (!g_analyser_link.connected) return 0;
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_set_timeout(1000, &g_analyser_link);
    send(kDc4Command);
    comms_drain(&g_analyser_link, 500);
    g_flicker_countdown = CountdownTimer{};
    // The countdown takes milliseconds: 10 minutes become 10 * 60 * 1000 = 600000.
    g_flicker_countdown.duration = clamp_to<std::uint64_t>(g_flicker_settings.Minutes * 60.0f * 1000.0f);
    g_flicker_countdown.target_window = c->window;
    g_flicker_countdown.end_command = CMD_RUN_TIME_UP;
    g_flicker_countdown.tick_command = 0;
    static HANDLE tick_cell = nullptr;
    // The cell is static because g_flicker_tick_timer still points to it after this thread has
    // ended. Its initialiser runs just once, so each run has to empty it here.
    tick_cell = nullptr;
    g_flicker_tick_timer = &tick_cell;
    comms_drain(&g_analyser_link, 100);
    send(kDc4Command);
    Sleep(10);
    g_test_date = test_date_local_now();
    send("START;START\n");
    send("START\nSTART\n");
    bool first = true;
    int result = 0;
    while (c->running) {
        if (first) {
            first = false;
            // Waits for the status to fall to 0 before the timers are created, so the run's clock
            // does not count this delay. After 30 seconds it goes on regardless.
            const std::uint64_t end = clock_ms() + FLICKER_TRIGGER_WAIT_MS;
            while (c->running && status_reply() != 0 && clock_ms() < end) Sleep(POLL_MS);
            const BOOL tick = CreateTimerQueueTimer(&tick_cell, nullptr, flicker_tick, c, 0, 100, WT_EXECUTEDEFAULT);
            const BOOL countdown = CreateTimerQueueTimer(&g_flicker_countdown_timer, nullptr, countdown_timer_proc,
                                                         &g_flicker_countdown, 0, 200, WT_EXECUTEDEFAULT);
            if (!tick || !countdown) {
                MessageBoxA(c->window, "There was an error starting the measurement", "Caldrix", MB_OK | MB_ICONERROR);
                comms_open_close(LINK_CLOSE, &g_analyser_link);
                return static_cast<DWORD>(-1);
            }
            comms_drain(&g_analyser_link, 100);
        }
        if (!c->failed) send("NEWLOC\n");
        result = flicker_read_live(c);
        if (result != 0) {
            comms_log_write("~~~FORCED TEST ENDED~~~\n");
            // Clearing running also silences flicker_tick, and failed makes end_sequence skip its
            // results wait.
            c->running = false;
            c->failed = true;
            break;
        }
        Sleep(POLL_MS);
    }
    c->read_result = result;
    end_sequence(c);
    if (result == -3 || result == -4) {
        MessageBoxA(c->window,
                    result == -3 ? "Communications with Instrument have been interrupted. The test has been cancelled."
                                 : "Noise over comms has caused communication with the instrument to fail. The test "
                                   "has been cancelled.",
                    "Caldrix", MB_OK | MB_ICONERROR);
        // Posted so that this thread does not wait for the window and can go on to close the link.
        PostMessageA(c->window, WM_COMMAND, ID_FLICKER_START, 1);
    }
    comms_set_timeout(1000, &g_analyser_link);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    return 0;
}

// Called by the timer queue every 100 ms, on a thread other than the measurement loop's; the
// values they share are therefore atomic.
void CALLBACK flicker_tick(PVOID parameter, BOOLEAN) {
    auto* c = static_cast<FlickerMeasureControl*>(parameter);
    if (!c->running) return;
    const auto now = static_cast<std::int64_t>(clock_ms());
    // The first tick sets the zero point of the run, so elapsed starts at 0 whatever the set-up
    // took.
    if (!c->started) {
        c->started = true;
        c->start = now;
        c->period_start = now;
    }
    // The exchange reads and clears the flag in one step, so a period change signalled at the same
    // moment is not lost. With a start of 5000 and a change seen at 65000, the period starts at
    // 65000 while elapsed goes on at 60000.
    if (c->new_period.exchange(false)) c->period_start = now;
    c->elapsed = now - c->start;
    const FlickerClock clock{c->start, c->period_start, c->elapsed, c->period_changes};
    flicker_show_times(&clock);
}
