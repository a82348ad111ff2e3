// The Start button's state machine of a harmonics run: starting, stopping, further tests of a
// series, the parts of a multi-part test, and the join of the measurement thread.
#include <cstdio>
#include <ctime>
#include <iterator>

#include "app/float_convert.h"
#include "app/comment_table.h"
#include "app/countdown.h"
#include "app/neighbour_services.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/settling.h"
#include "comms/settling_dialog.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "files/demo_test_file.h"
#include "testrun/harm_demo.h"
#include "testrun/harm_measure.h"
#include "testrun/harm_run.h"
#include "testrun/harm_tables.h"
#include "testrun/repeatability.h"
#include "testrun/run_waits.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

// Drives a harmonics run from one button, whose meaning depends on g_harm_run_state: start, stop,
// next part or add a test. A start settles the supply, empties the live test, raises the part and
// test counters and creates the measurement thread; a stop clears the running flag, posts the end
// of the run and picks the next caption and state. In a multi-part test only the first part
// prepares and numbers the test, and later parts add to the same live record. The thread handle in
// g_harm_measure must be joined and cleared before another start can create a new thread.
int g_harm_run_state = HARM_IDLE;
int g_harm_start_retries = 0;
int g_harm_part = 0;
std::int64_t g_harm_part_time_offset = 0;
bool g_harm_dut_override = false;
bool g_harm_supply_told = false;
HarmMeasureControl g_harm_measure;

DWORD g_harm_measure_join_bound_ms = HARM_MEASURE_JOIN_BOUND_MS;

namespace {

constexpr int BEGIN_PART_DIALOG = 221;
constexpr int BEGIN_PART_CONTINUE = 11;
constexpr int BEGIN_PART_LABEL = 1372;
constexpr int BEGIN_PART_NAME = 1373;
constexpr int SETTLING_DIALOG = 187;
// The thread reads with a 500 ms time-out and stops the measurement with a few 1 s exchanges.

void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }

void set_caption(const char* text) { SetWindowTextA(ui_find_control(ID_HARM_START), text); }

bool multi_part() { return g_multi_part_settings.multi_part != 0; }

int part_count() { return g_multi_part_settings.fourth_part ? 4 : 3; }

bool source_connected() { return g_source_settings.using_source && g_source_link.connected; }

void write_test_count_label() {
    // Shows the shown test, the tests begun and the tests planned: "[2] 2/5" is test 2 shown, two
    // begun, five planned.
    char text[48];
    std::snprintf(text, sizeof text, "[%d] %d/%d", g_harm_current_test_index, g_harm_test_count,
                  g_harmonics_settings.Repeatability);
    SetWindowTextA(ui_find_control(ID_TEST_COUNT), text);
}

INT_PTR CALLBACK begin_part_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        for (const int id : {BEGIN_PART_CONTINUE, BEGIN_PART_LABEL, BEGIN_PART_NAME})
            SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), TRUE);
        // start() raises g_harm_part only after this dialog closes, so the part about to begin is
        // one more than the counter. The fourth name is stored apart from the array of three.
        const int part = g_harm_part + 1;
        const char* name = part <= 3 ? g_multi_part_settings.part_names[part - 1] : g_multi_part_settings.part4_name;
        char text[192];
        std::snprintf(text, sizeof text, "Part %d \"%s\"", part, name);
        SetDlgItemTextA(dialog, BEGIN_PART_NAME, text);
        center_window_on_monitor(dialog, GetParent(dialog));
        return TRUE;
    }
    case WM_COMMAND:
        // Other commands are swallowed, Escape's cancel among them, so the dialog closes only
        // through its Continue button.
        if (LOWORD(wparam) == BEGIN_PART_CONTINUE) EndDialog(dialog, BEGIN_PART_CONTINUE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void harm_live_test_reset() {
    HarmTestRecord& t = g_harm_live_test;
    t.start_time = 0;
    t.record_count = 0;
    t.averaging_limit = 0;
    t.interrupted = false;
    t.records.clear();
    for (int p = 0; p < HARM_PHASES; ++p) {
        t.maximum[p] = HarmonicSample{};
        t.limit[p] = HarmonicSample{};
        t.sum[p] = HarmonicSample{};
        t.sum_count[p] = 0;
    }
    g_test_comments.clear();
    for (int p = 0; p < harm_phase_count(g_test_kind); ++p)
        for (HarmExcursion& e : t.excursions[p]) e = HarmExcursion{};
}

namespace {

// Settling before a new test; false when the engineer cancelled it.
bool settle(HWND window) {
    const double settling = g_source_settings.settling_ms;
    if (settling > 0) {
        // A restart skips the countdown and goes straight to the trigger and its wait.
        if (g_harm_start_retries != 0) {
            if (instr_trigger_and_wait(window)) return true;
            // The output did not come on (a box said why): the restart ends, the next Start is a new one.
            g_harm_start_retries = 0;
            return false;
        }
        CountdownTimer countdown{0, clamp_to<std::uint64_t>(settling), 0, nullptr, 1069, 1046, 0};
        const INT_PTR result = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(SETTLING_DIALOG), window,
                                               source_settling_dlgproc, reinterpret_cast<LPARAM>(&countdown));
        // Result 1 is the cancel: a connected source is switched off and no test begins.
        if (result == 1) {
            if (source_connected()) source_output_off(false);
            return false;
        }
        return true;
    }
    // A test is measured only at its own supply: one that did not take has said so.
    if (source_connected() && !source_switch_on_at_wizard_supply()) {
        g_harm_start_retries = 0;
        return false;
    }
    // With no settling time the engineer is reminded to check the supply, but only at a first
    // start, so restarts do not stop at this box.
    if (g_harm_start_retries == 0)
        MessageBoxA(window, "Ensure AC Source is stabilised before continuing", "Stability Check", MB_OK);
    return true;
}

bool prepare_new_test(HWND window) {
    // A Start of the engineer's own begins a test that has said nothing of its supply yet; a
    // restart keeps what was answered.
    if (g_harm_start_retries == 0) g_harm_supply_told = false;
    // Settling comes before the reset, so a cancelled start leaves the previous records of the
    // live test in place.
    if (!settle(window)) return false;
    SetWindowTextA(ui_find_control(ID_ELAPSED), "00:00:00.000");
    harm_live_test_reset();
    // The repeatability figures span the whole series and are emptied only before its first test.
    if (g_harm_test_count == 0) harm_repeatability_reset();
    g_harm_results_final = false;
    g_harm_table_mode = 0;
    if (g_harm_graph_mode > 2) g_harm_graph_mode = 0;
    harm_view_mode_from_combo(true);
    harm_tables_refresh(true);
    ui_show_test_harmonics_view(true);
    return true;
}

void start_thread(HWND window) {
    enable(ID_HARM_START, false);
    g_harm_run_state = HARM_RUNNING;
    // start() has already raised g_harm_part, so 1 means the first part. Parts 2 and up belong to
    // the same test and must not raise the count; three parts still make one test.
    if (!multi_part() || g_harm_part == 1) {
        ++g_harm_test_count;
        g_harm_current_test_index = g_harm_test_count;
    }
    write_test_count_label();
    // The old handle and timer entry are cleared first, so that a later stop cannot act on those
    // of an earlier run.
    g_harm_measure.parent = nullptr;
    g_harm_measure.thread = nullptr;
    g_harm_measure.timer_entry = 0;
    if (!multi_part() || g_harm_part == 1) {
        const std::time_t now = std::time(nullptr);
        const std::tm* local = std::localtime(&now);
        // The fields keep the C library's counting: months run from 0 to 11 and years from 1900.
        g_test_date = TestDate{local->tm_sec,  local->tm_min,  local->tm_hour, local->tm_mday, local->tm_mon,
                               local->tm_year, local->tm_wday, local->tm_yday, local->tm_isdst};
        g_harm_live_test.test_date = g_test_date;
    }
    g_harm_measure.window = window;
    g_harm_measure.parent = GetParent(window);
    // The number must change before running is set. In the other order, a leftover thread of the
    // previous run could find the flag true and its own number still current, and go on measuring.
    ++g_harm_measure.run;
    g_harm_measure.running = true;
    g_harm_measure.thread = CreateThread(nullptr, 0, harm_measure_thread, &g_harm_measure, 0, nullptr);
}

// Begins a test, a restart or the next part. The steps that can refuse come before the part
// counter is raised, so a refused start can be tried again as the same part.
void start(HWND window) {
    if (demo_without_analyser() && !harm_demo_start_allowed(window)) return;
    g_current_test = &g_harm_live_test;
    // A restart repeats a part that the engineer has already been told of, so the dialog is left
    // out.
    if (multi_part() && g_harm_start_retries == 0)
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(BEGIN_PART_DIALOG), window, begin_part_dlgproc, 0);
    if ((!multi_part() || g_harm_part == 0) && !prepare_new_test(window)) return;
    if (multi_part()) {
        ++g_harm_part;
        // When the fourth part is kept out of the average, the limit is the record count before it
        // adds its own: with 900 records from parts 1 to 3, averaging_limit becomes 900.
        if (g_harm_part == 4 && !g_multi_part_settings.include_in_average)
            g_harm_live_test.averaging_limit = g_harm_live_test.record_count;
    }
    // A thread handle not yet joined means no second thread is created and the test count stays as
    // it is.
    if (!g_harm_measure.thread) start_thread(window);
    enable(ID_HARM_START, true);
    set_caption("Stop");
    for (const int id : {ID_HARM_WFA, ID_HARM_EXPORT, ID_HARM_CLEAR, ID_TEST_PREVIOUS, ID_TEST_NEXT, ID_REPLAY})
        enable(id, false);
}

// The join of a run's thread lets clicks in: a test started or cleared then emptied the test whose
// end was waiting, so the buttons that start, clear, export or step through tests wait with it.
class RunButtonsHeld {
public:
    // Remembers each button's state before disabling it. The destructor puts back exactly these
    // states, so a change made to one of these buttons during the wait is overwritten.
    RunButtonsHeld() {
        for (std::size_t i = 0; i < std::size(kButtons); ++i) {
            HWND button = ui_find_control(kButtons[i]);
            enabled_[i] = IsWindowEnabled(button) != FALSE;
            EnableWindow(button, FALSE);
        }
    }
    ~RunButtonsHeld() {
        for (std::size_t i = 0; i < std::size(kButtons); ++i) enable(kButtons[i], enabled_[i]);
    }
    // A copy would restore the buttons a second time, at the wrong moment.
    RunButtonsHeld(const RunButtonsHeld&) = delete;
    RunButtonsHeld& operator=(const RunButtonsHeld&) = delete;

private:
    static constexpr int kButtons[] = {ID_HARM_START, ID_HARM_CLEAR, ID_HARM_EXPORT, ID_REPLAY,
                                       ID_HARM_WFA,   ID_TEST_PREVIOUS, ID_TEST_NEXT};
    bool enabled_[std::size(kButtons)] = {};
};

void remove_run_timer() {
    // The entry is atomic and is read once, so the test and the removal use the same value.
    const std::int32_t entry = g_harm_measure.timer_entry;
    if (entry) timer_oneshot_remove(timer_oneshot_service(), entry);
}

void enable_finished_buttons() {
    enable(ID_HARM_EXPORT, true);
    enable(ID_REPLAY, true);
    enable(ID_HARM_CLEAR, true);
    enable(ID_HARM_WFA, g_harmonics_settings.Class == 6);
}

// A silent stop is the normal end of a part or test and asks nothing. One that is not silent needs
// a Yes, and in a multi-part test it discards the whole run instead of offering the next part.
void stop(HWND window, bool silent) {
    // Stopping during restarts asks no question and discards the run. From 5 on the finished
    // buttons come back here; below that they stay disabled.
    if (g_harm_start_retries != 0) {
        for (int i = 0; i < 3; ++i) comms_send("STOP;\n", &g_analyser_link);
        harm_measure_thread_join();
        harm_discard_run();
        remove_run_timer();
        if (g_harm_start_retries >= 5) {
            enable_finished_buttons();
            enable(ID_TEST_PREVIOUS, true);
            enable(ID_TEST_NEXT, true);
        }
        return;
    }
    if (!silent && MessageBoxA(window, "Are you sure you want to end the test?", "End Test",
                               MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    g_harm_measure.running = false;
    // Posted, not sent, so the window handles it when it next takes messages and not in the middle
    // of this function.
    PostMessageA(window, WM_COMMAND, CMD_RUN_ENDED, 0);
    enable_finished_buttons();
    if (multi_part() && !silent) {
        harm_measure_thread_join();  // the link is the thread's until it has stopped
        for (int i = 0; i < 3; ++i) comms_send("STOP;\n", &g_analyser_link);
        harm_discard_run();
    } else if (multi_part() && g_harm_part < part_count()) {
        // Reached by a silent stop with parts left: after part 2 of 3 the button offers the next
        // part, and export, replay and clear stay off because the test is incomplete. After part 3
        // the branches below choose by the number of tests.
        set_caption("Next Part");
        g_harm_run_state = HARM_BETWEEN_PARTS;
        for (const int id : {ID_HARM_EXPORT, ID_HARM_WFA, ID_REPLAY, ID_HARM_CLEAR}) enable(id, false);
    } else if (g_harm_test_count < g_harmonics_settings.Repeatability) {
        set_caption("Next Test");
        g_harm_run_state = HARM_IDLE;
    } else {
        set_caption("Add Test");
        g_harm_run_state = HARM_TESTS_DONE;
    }
    remove_run_timer();
}

// Extends a finished series by one: a label ending in 3/3 becomes 3/4. The state goes back to
// idle, so the test itself waits for another press of the button.
void add_test(HWND window) {
    if (g_harmonics_settings.Repeatability >= HARMONICS_MAX_TESTS) {
        MessageBoxA(window, "The series holds as many tests as it can; export it and clear it to test again.",
                    "Add Test", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (MessageBoxA(window, "Are you sure you want to add another test?", "Add Test?", MB_YESNO) != IDYES) return;
    ++g_harmonics_settings.Repeatability;
    write_test_count_label();
    harm_view_mode_from_combo(true);
    harm_tables_refresh(true);
    ui_show_test_harmonics_view(true);
    g_harm_run_state = HARM_IDLE;
    set_caption("Start");
}

} // namespace

void harm_test_start_stop(HWND window, bool silent) {
    switch (g_harm_run_state) {
    case HARM_IDLE:
    case HARM_BETWEEN_PARTS: start(window); break;
    case HARM_RUNNING: stop(window, silent); break;
    case HARM_TESTS_DONE: add_test(window); break;
    default: break;
    }
}

// Returns true when there was a thread to join, even if it did not end in time, and false when
// there was none. The flag is cleared before the wait, since it is what tells the thread to leave.
bool harm_measure_thread_join() {
    HANDLE thread = g_harm_measure.thread;
    if (!thread) return false;
    g_harm_measure.running = false;
    bool ended = false;
    {
        // The inner block ends the hold before the message box below opens, so the buttons already
        // have their earlier states by then.
        const RunButtonsHeld held;
        ended = wait_thread_answering(thread, g_harm_measure_join_bound_ms);
    }
    if (!ended) {
        // The thread is left to finish its exchange on its own; nothing it posts is taken in, and
        // the end of the run does not talk to the analyser while the thread may still hold the link.
        g_harm_device_lost = true;
        comms_log_write("*****     Measurement thread did not stop in time     *****\n");
        MessageBoxA(ui_wizard_test_window(),
                    "The instrument did not finish the measurement in time. The test has been stopped and "
                    "the data taken so far are kept.",
                    "Caldrix", MB_OK | MB_ICONWARNING);
    }
    // Closing the handle does not end the thread; it only gives up this reference, and the null
    // handle lets a later start create a new one.
    CloseHandle(thread);
    g_harm_measure.thread = nullptr;
    return true;
}

// Tells whether the whole test is complete. A single-part test is complete at once; a multi-part
// one only after its last part, when the counter returns to 0 so that the next start prepares a
// new test.
bool harm_part_finished() {
    if (!multi_part()) return true;
    g_harm_part_time_offset += static_cast<std::int64_t>(clock_ms());
    if (g_harm_part >= part_count()) {
        g_harm_part = 0;
        return true;
    }
    return false;
}
