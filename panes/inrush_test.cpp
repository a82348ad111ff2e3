// The inrush switching test: 24 timed cycles in which the operator switches the EUT on and off
// while the measurement thread polls the analyser; each cycle's dmax is kept per phase with the
// highest and lowest test so far. Everything here runs on the user-interface thread.
#include <cstdio>
#include <cstdlib>

#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "immunity/inrush_eval_window.h"
#include "panes/inrush_data.h"
#include "panes/inrush_window.h"
#include "testrun/flicker_records.h"
#include "testrun/filter_wait_marks.h"
#include "testrun/harm_setup.h"
#include "testrun/processing_filters.h"
#include "testrun/run_waits.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

// Runs the inrush series as a chain of window commands that inrush_on_command hands out.
// start_test powers the EUT, settles the filters and arms a periodic timer; its ticks take on_tick
// through the stretches of the cycle, which start the polling thread and later end the
// measurement. In between, take_sample files the readings that arrive, and end_test either frees
// the controls or leads to the next start, directly or after a pause. The records are globals
// shared with the painting code and need no locks here, because the commands run one after another
// on the window's thread.
InrushCycle g_inrush_cycle;
CountdownTimer g_inrush_countdown{};
HANDLE g_inrush_cycle_timer = nullptr;
std::uint64_t g_inrush_elapsed_ms = 0;
int g_inrush_display_state = INRUSH_STATE_NONE;
// Zero until a test is started and again after a reset; the painting code takes zero as no cursor
// movement.
std::uint64_t g_inrush_test_start_ms = 0;
InrushRun g_inrush_run;
// Counts from 0 and indexes the phase arrays, so it must stay below the phase count of the test
// kind.
int g_inrush_shown_phase = 0;
// The number of the test whose end was handled last: 0 when there is none, and -1 once the whole
// series is complete.
int g_inrush_ended_test = 0;
bool g_filter_skipped = false;
// When set, this function takes the place of the standard filter wait in run_filter_step.
InrushFilterStep g_inrush_filter_step = nullptr;

namespace {

constexpr int UI_TEXT_TEST_NUMBER = 1363;
constexpr int UI_TEXT_PAUSE_IN = 1364;
constexpr int UI_TEXT_BEGINS_IN = 1365;
constexpr DWORD SOURCE_SETTLE_MS = 1000;
constexpr DWORD CYCLE_FIRST_MS = 200;
constexpr DWORD CYCLE_PERIOD_MS = 100;
// The thread ends within three reply time-outs and a pause once told; past this it is left to
// end by itself so that the window keeps answering.
constexpr DWORD THREAD_JOIN_BOUND_MS = 5000;
constexpr int PAUSE_TEXT_MAX = 127;

// The waits in start_test let the window go on answering, so another Start could arrive while the
// first is under way; this flag turns it away.
bool g_start_guard = false;

// A test counts only when the output fed the EUT throughout its measurement: one the output
// stopped feeding gives the series back as it stood before it.
bool g_test_on_source = false;
// Once set it stays set for the rest of the test, even if the output comes back on.
bool g_output_dropped = false;
InrushSummary g_series_before_test{};

HWND inrush_control(int id) { return ui_find_control(id); }
void enable_inrush_control(int id, bool on) { EnableWindow(inrush_control(id), on ? TRUE : FALSE); }
void show_inrush_control(int id, bool on) { ShowWindow(inrush_control(id), on ? SW_SHOW : SW_HIDE); }
bool ticked(int id) { return SendMessageA(inrush_control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The interface text serves as the format string, so it must hold a place for exactly one int.
void write_test_number() {
    char text[32];
    std::snprintf(text, sizeof text, g_ui_text[UI_TEXT_TEST_NUMBER], static_cast<int>(g_inrush_summary.test_count));
    SetWindowTextA(inrush_control(ID_INRUSH_TEST_NUMBER), text);
}

void enable_pause_controls(bool on) {
    for (const int id : {ID_INRUSH_PAUSE, ID_INRUSH_PAUSE_SECONDS, ID_INRUSH_PAUSE_UNIT}) enable_inrush_control(id, on);
}

// The pause controls back in place of the countdown.
void show_pause_controls() {
    for (const int id : {ID_INRUSH_PAUSE, ID_INRUSH_PAUSE_SECONDS, ID_INRUSH_PAUSE_UNIT}) show_inrush_control(id, true);
    show_inrush_control(ID_INRUSH_PAUSE_COUNTDOWN, false);
}

bool source_in_use() { return g_source_settings.using_source != 0; }
bool source_connected() { return source_in_use() && g_source_link.connected; }

void release_source() {
    // Does nothing without a connected source or when the settings keep the output on after a
    // test.
    if (!source_connected() || g_source_settings.output_on_after_test) return;
    source_output_off(false);
    // With the output off the filters lose their settled state, so the next start has to wait for
    // them again.
    g_flicker_filter_done = false;
}

void delete_cycle_timer() {
    // A null handle means that no timer is armed. Clearing the handle after the deletion keeps a
    // later call from deleting the same timer twice.
    if (!g_inrush_cycle_timer) return;
    DeleteTimerQueueTimer(nullptr, g_inrush_cycle_timer, nullptr);
    g_inrush_cycle_timer = nullptr;
}

// Only the content area is repainted, and without erasing it first, because this runs at every
// tick and would flicker otherwise.
void invalidate_content(HWND window) {
    RECT content{};
    inrush_content_rect(window, &content, true, nullptr);
    InvalidateRect(window, &content, FALSE);
}

int run_filter_step(CountdownTimer* countdown) {
    if (g_inrush_filter_step) return g_inrush_filter_step(countdown);
    return processing_filters_run(nullptr, countdown->end_command);
}

void enable_start_controls() {
    for (const int id : {ID_INRUSH_PRE_TEST, ID_INRUSH_CLOSE, ID_INRUSH_CLEAR, ID_INRUSH_START}) enable_inrush_control(id, true);
}

// Every test switches the output on at the test's supply, read back, whatever an earlier test, a
// shutdown or the filter wait left. Without a connected source the engineer powers the EUT.
// False when the source refused (it has said why).
bool power_the_eut() {
    // Kept for the whole test: watch_output judges the output only when the source was feeding the
    // EUT from the start.
    g_test_on_source = source_connected();
    if (!g_test_on_source) return true;
    if (source_switch_on_at_wizard_supply()) return true;
    // start_test has greyed these buttons, so a refusal must free them or the operator could not
    // try again.
    enable_start_controls();
    return false;
}

// The analyser's filters settle once per series; false when the operator cancelled.
bool settle_filters(HWND window) {
    // The flag spares later tests of the series the wait. release_source and inrush_reset clear
    // it.
    if (g_flicker_filter_done) return true;
    wait_answering(SOURCE_SETTLE_MS);
    CountdownTimer countdown{};
    countdown.duration = FILTERS_WAIT_MS;
    countdown.tick_command = CMD_INRUSH_TICK;
    countdown.end_command = g_flicker_settings.Inrush < SETTING_TICKED ? FILTERS_CMD_END_CONTINUE : FILTERS_CMD_END_CLOSE;
    // The analyser is told to stop before the filter wait begins; without a connection the wait
    // runs all the same.
    if (g_analyser_link.connected) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        comms_send("*trg;stop\n", &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    }
    const int result = run_filter_step(&countdown);
    // On cancelling, the buttons are freed, and an output that was switched on for this test goes
    // off again. The test has not been counted yet, so the series needs no correction.
    if (result == FILTERS_CANCELLED) {
        enable_start_controls();
        MessageBoxA(window, "Filtering Cancelled", "Caldrix", MB_OK | MB_ICONWARNING);
        if (source_connected()) source_output_off(false);
        return false;
    }
    g_filter_skipped = result == FILTERS_SKIPPED;
    flicker_filter_wait_ended(result);
    return true;
}

// Everything that can fail or be cancelled comes first. Only after that are the timer record, the
// samples and the test count changed, so a start that is given up leaves the series as it was.
void start_test(HWND window) {
    if (g_start_guard) return;
    g_start_guard = true;
    for (const int id : {ID_INRUSH_PRE_TEST, ID_INRUSH_START, ID_INRUSH_CLEAR, ID_INRUSH_CLOSE}) enable_inrush_control(id, false);
    // The filters are settled only if the power came on, and the guard is released on either
    // failure, since otherwise no later Start would be accepted.
    if (!power_the_eut() || !settle_filters(window)) {
        g_start_guard = false;
        return;
    }
    // The old timer goes before its record is armed afresh, so that it never ticks the new cycle.
    delete_cycle_timer();
    // The timer works on this global record through its address, so the record must outlive the
    // timer; a local one would not.
    g_inrush_countdown = CountdownTimer{};
    g_inrush_countdown.duration = g_inrush_cycle.length_ms;
    g_inrush_countdown.target_window = window;
    g_inrush_countdown.end_command = CMD_INRUSH_END;
    g_inrush_countdown.tick_command = CMD_INRUSH_TICK;
    g_inrush_test_start_ms = clock_ms();
    // The date of the series is that of its first test, so later tests leave it alone.
    if (g_inrush_summary.test_count == 0) g_test_date = test_date_local_now();
    // A fresh table also sets the start and end times of the measurement back, which start_thread
    // and end_measurement use to tell a first call from a repeated one.
    g_inrush_samples = InrushSampleTable{};
    // Must be copied before the count is raised, so that giving the test back also takes back its
    // number.
    g_series_before_test = g_inrush_summary;
    g_output_dropped = false;
    // The test is counted at its start, not its end, so its cell is active and the samples have a
    // place to go while it runs.
    if (g_inrush_summary.test_count < INRUSH_TESTS) ++g_inrush_summary.test_count;
    filter_wait_data_taken(FILTER_DATA_INRUSH);
    for (const int id : {ID_INRUSH_START, ID_INRUSH_PRE_TEST, ID_INRUSH_CLEAR, ID_INRUSH_CLOSE}) enable_inrush_control(id, false);
    enable_pause_controls(false);
    // After an automatic pause the countdown still stands in their place.
    show_pause_controls();
    write_test_number();
    if (!CreateTimerQueueTimer(&g_inrush_cycle_timer, nullptr, countdown_timer_post_record, &g_inrush_countdown,
                               CYCLE_FIRST_MS, CYCLE_PERIOD_MS, 0)) {
        // Without a timer the handle must be null, so that delete_cycle_timer does not act on it.
        g_inrush_cycle_timer = nullptr;
        MessageBoxA(window, "There was an error starting the measurement", "Caldrix", MB_OK | MB_ICONERROR);
    }
    g_start_guard = false;
}

void start_thread(HWND window) {
    // on_tick calls this at each tick of the start stretch, and the handle makes the calls after
    // the first do nothing. If CreateThread fails the handle stays null, so the next tick tries
    // again.
    if (g_inrush_run.thread) return;
    if (g_inrush_samples.measure_start_ms == 0) g_inrush_samples.measure_start_ms = clock_ms();
    // Set before the thread is created, since the thread may begin at once and needs the run
    // record complete.
    g_inrush_run.running = true;
    g_inrush_run.window = window;
    g_inrush_run.thread = CreateThread(nullptr, 0, inrush_thread, &g_inrush_run, 0, nullptr);
}

// Stops the thread (bounded, the window answering meanwhile) and forgets it.
void stop_thread() {
    // The handle is taken out of the record before waiting. The window answers messages during the
    // wait, and a second call that arrives then finds null and returns.
    HANDLE thread = g_inrush_run.thread;
    g_inrush_run.thread = nullptr;
    if (!thread) return;
    if (g_inrush_run.running) {
        g_inrush_run.running = false;
        // The wait is bounded, so a false result means the thread may still be running; that is
        // logged and the series goes on.
        if (!wait_thread_answering(thread, THREAD_JOIN_BOUND_MS))
            comms_log_write("The inrush measurement thread did not end in time; it is left to end by itself\n");
    }
    // Closing the handle does not end the thread, it only gives up this side's hold on it.
    CloseHandle(thread);
}

// The test's result per phase: the last sample received (none: the test keeps 0).
void store_results() {
    const int n = g_inrush_samples.sample_count;
    const int t = g_inrush_summary.test_count - 1;
    // With no sample or no valid test index there is nothing to rank, and the marks and peaks stay
    // as they are.
    if (n <= 0 || t < 0 || t >= INRUSH_TESTS) return;
    for (int p = 0; p < INRUSH_PHASES; ++p) {
        const InrushSlot& last = g_inrush_samples.slots[p][n - 1];
        double* dmax = g_inrush_summary.dmax[p];
        dmax[t] = last.dmax;
        // The marks are indices, compared through the values they point to. If both stand on test
        // 1 with 2 %, a second test of 3 % takes the highest mark and a third of 1 % the lowest.
        // The comparisons are strict, so on a tie the earlier test keeps its mark.
        if (last.dmax > dmax[g_inrush_summary.highest_test[p]]) g_inrush_summary.highest_test[p] = t;
        else if (dmax[g_inrush_summary.lowest_test[p]] > last.dmax) g_inrush_summary.lowest_test[p] = t;
        // The peaks run over the whole series and, like dmax, use the last sample of each test.
        if (last.dc > g_inrush_summary.peak_dc[p]) g_inrush_summary.peak_dc[p] = last.dc;
        if (last.tmax > g_inrush_summary.peak_tmax[p]) g_inrush_summary.peak_tmax[p] = last.tmax;
    }
}

// A switching measured with the output off is no inrush at all: the test is not counted.
void give_back_test() {
    // The copy brings back the whole summary, so the samples added to the sums and the raised test
    // count disappear together.
    g_inrush_summary = g_series_before_test;
    filter_wait_switching_given_back();
    write_test_number();
}

void end_measurement() {
    const bool first = g_inrush_samples.measure_end_ms == 0;
    // The end is stamped before the thread is stopped. Messages are still handled during that
    // wait, and take_sample refuses late samples once the stamp is there.
    if (first) g_inrush_samples.measure_end_ms = clock_ms();
    stop_thread();
    // Later ticks of the same stretch change nothing.
    if (!first) return;
    // A dropped test must not reach store_results, which would let it take a mark or raise a peak.
    if (g_output_dropped) give_back_test();
    else store_results();
}

// Until the measurement ends, an output found off (shut down, or off by a failed switch) drops the test.
void watch_output() {
    if (g_test_on_source && !g_source_output_on && g_inrush_samples.measure_end_ms == 0) g_output_dropped = true;
}

// Works out the stretch of the cycle from the elapsed time alone, so a late or lost tick delays a
// change of state but does not put the sequence out of step.
void on_tick(HWND window, LPARAM lparam) {
    // Checked ahead of the stretches, so an output that went off since the last tick is noticed
    // before this tick can end the measurement.
    watch_output();
    const auto* countdown = reinterpret_cast<const CountdownTimer*>(lparam);
    g_inrush_elapsed_ms = countdown ? countdown_elapsed(countdown) : 0;
    const std::uint64_t e = g_inrush_elapsed_ms;
    const InrushCycle& c = g_inrush_cycle;
    // The limits must rise in this order, since each branch relies on the earlier ones having
    // failed.
    if (e < c.switch_on_ms()) {
        g_inrush_display_state = INRUSH_STATE_WAIT_BEFORE;
    } else if (e < c.switched_on_ms()) {
        g_inrush_display_state = INRUSH_STATE_START_DUT;
        start_thread(window);
    } else if (e < c.switch_off_ms()) {
        // No instruction is shown here, but the thread goes on measuring; it is not stopped before
        // the wait after the switching.
        g_inrush_display_state = INRUSH_STATE_NONE;
    } else if (e < c.measured_ms()) {
        g_inrush_display_state = INRUSH_STATE_STOP_DUT;
    } else if (e == c.measured_ms()) {
        g_inrush_display_state = INRUSH_STATE_NONE;
    } else if (e < c.length_ms) {
        g_inrush_display_state = INRUSH_STATE_WAIT_AFTER;
        // Called at each tick of this stretch, but only the first call has an effect on the
        // results.
        end_measurement();
    } else {
        g_inrush_display_state = INRUSH_STATE_NONE;
    }
    invalidate_content(window);
}

void store_slot(int p, int n, const FlickerResultRecord& r, bool keep_above_fresh, std::uint64_t now) {
    InrushSlot& slot = g_inrush_samples.slots[p][n];
    slot.dmax = r.dmax;
    // For messages of two or three phases dc and tmax replace the slot's value only when they are
    // larger, so they do not fall below what a fresh slot holds. A single-phase reading is stored
    // as it comes.
    if (!keep_above_fresh || r.dc > slot.dc) slot.dc = r.dc;
    if (!keep_above_fresh || r.tmax > slot.tmax) slot.tmax = r.tmax;
    slot.time_ms = now;
    // The sums run over the whole series, next to the summary's own sample count that take_sample
    // raises.
    g_inrush_summary.sums[p].frequency_sum += r.frequency;
    g_inrush_summary.sums[p].vrms_sum += r.vrms;
    const int t = g_inrush_summary.test_count - 1;
    // Writes the latest value at once, so the grid shows the running test changing. Its rank is
    // settled later, in store_results.
    if (t >= 0 && t < INRUSH_TESTS) g_inrush_summary.dmax[p][t] = r.dmax;
}

void take_sample(int id, LPARAM lparam) {
    const int phases = id == INRUSH_MSG_ONE_PHASE ? 1 : id == INRUSH_MSG_TWO_PHASES ? 2 : 3;
    const FlickerResultRecord* records[INRUSH_PHASES] = {};
    // lparam has two forms: the single-phase message points straight to one record, the others to
    // a table of record pointers. Reading one as the other would follow a wrong address, so the
    // branch must match the message.
    if (id == INRUSH_MSG_ONE_PHASE) {
        records[0] = reinterpret_cast<const FlickerResultRecord*>(lparam);
        if (!records[0]) return;
    } else {
        const auto* table = reinterpret_cast<const FlickerResultRecord* const*>(lparam);
        if (!inrush_sample_table_usable(table, phases)) return;
        for (int p = 0; p < phases && p < INRUSH_PHASES; ++p) records[p] = table[p];
    }
    const std::uint64_t now = clock_ms();
    // Gives the traces their origin: paint_trace puts this moment on the zero line.
    if (g_inrush_samples.first_sample_ms == 0) g_inrush_samples.first_sample_ms = now;
    // A sample already on its way when the measurement ended is dropped here, so it cannot change
    // a result that has been ranked.
    if (g_inrush_samples.measure_end_ms != 0) return;
    const int n = g_inrush_samples.sample_count;
    if (n >= INRUSH_SLOTS) return;  // the cycle's timing keeps a test far below the slots
    ++g_inrush_summary.sample_count;
    for (int p = 0; p < phases && p < INRUSH_PHASES; ++p)
        store_slot(p, n, *records[p], id != INRUSH_MSG_ONE_PHASE, now);
    // Raised after the loop, so that the phases of one message share the slot index n.
    ++g_inrush_samples.sample_count;
}

void controls_after_test(bool last) {
    if (last) {
        // Marks the series as complete, and the grid then shows the last test by its rank and no
        // longer as active.
        g_inrush_ended_test = -1;
        enable_inrush_control(ID_INRUSH_START, false);
        // Unticked so that the finished series does not try to start a further test by itself.
        SendMessageA(inrush_control(ID_INRUSH_AUTO_RUN), BM_SETCHECK, BST_UNCHECKED, 0);
    } else {
        enable_inrush_control(ID_INRUSH_START, true);
    }
}

void start_pause(HWND window, int seconds) {
    enable_pause_controls(false);
    for (const int id : {ID_INRUSH_PAUSE, ID_INRUSH_PAUSE_SECONDS, ID_INRUSH_PAUSE_UNIT}) show_inrush_control(id, false);
    show_inrush_control(ID_INRUSH_PAUSE_COUNTDOWN, true);
    // The service works in milliseconds, so 5 seconds are passed as 5000.0. It reports through the
    // two commands: one with the time left, the other when the pause is over.
    timer_oneshot_add_progress(timer_oneshot_service(), seconds * 1000.0, window, CMD_INRUSH_PAUSE_OVER, window,
                               CMD_INRUSH_PAUSE_LEFT, true, false);
}

int pause_seconds() {
    char text[PAUSE_TEXT_MAX + 1] = {};
    GetWindowTextA(inrush_control(ID_INRUSH_PAUSE_SECONDS), text, sizeof text);
    // atoi gives 0 for a field without a leading number, and end_test takes that as no pause;
    // "12s" still counts as 12.
    return std::atoi(text);
}

// The series stands as before the test, and does not go on by itself: the engineer, who may
// have shut the source down on purpose, starts the test again.
void end_dropped_test(HWND window) {
    // Cleared first, so that the next end command is not treated as belonging to a dropped test.
    g_output_dropped = false;
    g_inrush_display_state = INRUSH_STATE_NONE;
    enable_inrush_control(ID_INRUSH_START, true);
    release_source();
    for (const int id : {ID_INRUSH_PRE_TEST, ID_INRUSH_CLEAR, ID_INRUSH_CLOSE}) enable_inrush_control(id, true);
    enable_pause_controls(true);
    show_pause_controls();
    InvalidateRect(window, nullptr, FALSE);
    // The message box comes last because it holds this function until it is answered. By then the
    // controls are free and the repaint has been asked for.
    MessageBoxA(window, "The source output was off during this test, so it is not counted. Press Start to run it again.",
                "Inrush Test", MB_OK | MB_ICONWARNING);
}

// Decides what follows a finished cycle: the end of the series, a manual start, a pause or an
// immediate next test.
void end_test(HWND window) {
    if (g_output_dropped) {
        end_measurement();  // it gives the test back, unless its measurement ended already
        end_dropped_test(window);
        return;
    }
    bool automatic = ticked(ID_INRUSH_AUTO_RUN);
    const bool pause = ticked(ID_INRUSH_PAUSE);
    const bool last = g_inrush_summary.test_count == INRUSH_TESTS;
    // A second end command for the same test only puts the controls right. Without this check it
    // could start another pause or post another Start.
    if (g_inrush_ended_test == g_inrush_summary.test_count) {
        controls_after_test(last);
        for (const int id : {ID_INRUSH_PRE_TEST, ID_INRUSH_CLEAR, ID_INRUSH_CLOSE}) enable_inrush_control(id, true);
        enable_pause_controls(true);
        show_pause_controls();
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    g_inrush_ended_test = g_inrush_summary.test_count;
    g_inrush_display_state = INRUSH_STATE_NONE;
    if (last) {
        controls_after_test(true);
        // The last test overrides the tick box as it was read above, so the manual branch below
        // frees the remaining controls.
        automatic = false;
        release_source();
    }
    if (!automatic) {
        // Between manual tests the output is released; in an automatic series it stays on, so the
        // filters need not settle again.
        if (!last) {
            enable_inrush_control(ID_INRUSH_START, true);
            release_source();
        }
        for (const int id : {ID_INRUSH_PRE_TEST, ID_INRUSH_CLEAR, ID_INRUSH_CLOSE}) enable_inrush_control(id, true);
        enable_pause_controls(true);
        show_pause_controls();
    } else if (pause && pause_seconds() > 0) {
        start_pause(window, pause_seconds());
    } else {
        // Posted, not called, so that this command is finished before the next test begins.
        PostMessageA(window, WM_COMMAND, ID_INRUSH_START, 0);
    }
    InvalidateRect(window, nullptr, FALSE);
}

void pause_over(HWND window) {
    const bool last = g_inrush_summary.test_count == INRUSH_TESTS;
    OutputDebugStringA("Timer Ended\n");
    // The box is read again because the operator may have unticked it during the pause. The series
    // then stops here and waits for a manual start.
    if (ticked(ID_INRUSH_AUTO_RUN)) {
        if (last) controls_after_test(true);
        else PostMessageA(window, WM_COMMAND, ID_INRUSH_START, 0);
    } else {
        if (!last) {
            enable_inrush_control(ID_INRUSH_START, true);
            release_source();
        }
        for (const int id : {ID_INRUSH_PRE_TEST, ID_INRUSH_CLEAR, ID_INRUSH_CLOSE}) enable_inrush_control(id, true);
        enable_pause_controls(false);
        for (const int id : {ID_INRUSH_PAUSE, ID_INRUSH_PAUSE_SECONDS, ID_INRUSH_PAUSE_UNIT}) show_inrush_control(id, true);
        show_inrush_control(ID_INRUSH_PAUSE_COUNTDOWN, false);
    }
    InvalidateRect(window, nullptr, FALSE);
}

void pause_left(LPARAM remaining_ms) {
    char text[64];
    // Whole seconds, rounded down: 12900 ms left shows as "12s".
    std::snprintf(text, sizeof text, "%s\n%ds", g_ui_text[UI_TEXT_BEGINS_IN], static_cast<int>(remaining_ms / 1000));
    SetWindowTextA(inrush_control(ID_INRUSH_PAUSE_COUNTDOWN), text);
}

void step_phase(HWND window, int step) {
    const int phases = inrush_phase_count(g_test_kind);
    const int next = g_inrush_shown_phase + step;
    // A step outside the range is ignored: with three phases, a step of 1 from index 2 would give
    // 3 and changes nothing. The buttons are then set so that the step that leads nowhere is
    // greyed.
    if (next >= 0 && next < phases) g_inrush_shown_phase = next;
    enable_inrush_control(ID_INRUSH_PREVIOUS, g_inrush_shown_phase > 0);
    enable_inrush_control(ID_INRUSH_NEXT, g_inrush_shown_phase + 1 < phases);
    char text[24];
    std::snprintf(text, sizeof text, "Phase %d", g_inrush_shown_phase + 1);
    SetWindowTextA(inrush_control(ID_INRUSH_PHASE), text);
    InvalidateRect(window, nullptr, FALSE);
}

void pre_test(HWND window) {
    const INT_PTR result =
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(CURRENT_RANGE_DIALOG), window, current_range_dlgproc, 0);
    // 2 is the dialog's answer for cancel and close, and then neither the analyser nor the
    // evaluation window is touched.
    if (result == 2) return;
    // The link is open only for as long as the ranges are being sent.
    comms_open_close(LINK_OPEN, &g_analyser_link);
    instr_setup_ranges(&g_flicker_settings.Current, &g_flicker_settings.LowCurrent);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    inrush_eval_open();
}

// A shutdown also stops a series running by itself: its next Start would switch the source on again.
void shut_down_source() {
    // If a test is being measured, the next tick finds the output off and the test is dropped.
    source_output_off_quick();
    SendMessageA(inrush_control(ID_INRUSH_AUTO_RUN), BM_SETCHECK, BST_UNCHECKED, 0);
}

void clear(HWND window) {
    // Clearing cannot be undone, so nothing is touched unless the answer is yes.
    if (MessageBoxA(window, "Are you sure you want to clear the inrush data?", "Clear Inrush Data", MB_YESNO) == IDYES)
        inrush_reset(window);
}

} // namespace

// Puts the series back to its beginning: samples, summary, marks and the saved copy go together,
// so that a later drop cannot bring old results back.
void inrush_reset(HWND window) {
    g_inrush_samples = InrushSampleTable{};
    g_inrush_summary = InrushSummary{};
    filter_wait_data_dropped(FILTER_DATA_INRUSH);
    // Sends the painted cursor back to the left edge.
    g_inrush_test_start_ms = 0;
    g_inrush_ended_test = 0;
    g_test_on_source = g_output_dropped = false;
    g_series_before_test = InrushSummary{};
    // A new series has to settle the filters again, even if the output stayed on.
    g_flicker_filter_done = false;
    enable_inrush_control(ID_INRUSH_START, true);
    SetWindowTextA(inrush_control(ID_INRUSH_PAUSE_COUNTDOWN), g_ui_text[UI_TEXT_PAUSE_IN]);
    // The window may be null here. InvalidateRect would then repaint every window on the screen,
    // hence the check.
    if (window) InvalidateRect(window, nullptr, FALSE);
    // Comes after the summary was reset, because it reads the test count from there.
    write_test_number();
}

// The single entrance for buttons, timer commands and the thread's samples. lparam carries a
// record pointer for ticks and samples and the time left for the pause, so each identifier must
// arrive with its own kind of value.
LRESULT inrush_on_command(HWND window, int id, LPARAM lparam) {
    switch (id) {
    case ID_INRUSH_START: start_test(window); return 0;
    case ID_INRUSH_PRE_TEST: pre_test(window); return 0;
    case ID_INRUSH_CLEAR: clear(window); return 0;
    // Posted, so the window closes only after this command has returned.
    case ID_INRUSH_CLOSE: PostMessageA(window, WM_CLOSE, 0, 0); return 0;
    case ID_INRUSH_PREVIOUS: step_phase(window, -1); return 0;
    case ID_INRUSH_NEXT: step_phase(window, 1); return 0;
    case ID_INRUSH_SHUTDOWN: shut_down_source(); return 0;
    case CMD_INRUSH_TICK: on_tick(window, lparam); return 0;
    case INRUSH_MSG_ONE_PHASE:
    case INRUSH_MSG_TWO_PHASES:
    case INRUSH_MSG_THREE_PHASES: take_sample(id, lparam); return 0;
    case CMD_INRUSH_END: end_test(window); return 0;
    case CMD_INRUSH_PAUSE_OVER: pause_over(window); return 0;
    case CMD_INRUSH_PAUSE_LEFT: pause_left(lparam); return 0;
    default: return 0;
    }
}
