// The flicker pane of the main window: its window procedure, views, lists, START / CANCEL /
// CLEAR, the flow of samples into the results file and lists, and the results at the run's end.
#include "panes/flicker_pane.h"
#include "panes/harm_pane.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/ui_fonts.h"
#include "app/verdict_words.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "graphs/result_lists.h"
#include "panes/saved_setups.h"

// Drives a flicker run from the window thread and shows its data. One button steps through start,
// cancel and clear. Readings posted by the measurement thread pass through new_sample, which
// detects finished periods and appends to the results file, then read_back, which takes the record
// from the file into its period, then list_sample, which makes the table row. The last period's
// PST, the countdown and a cancel all lead to end_of_run, which waits for the thread before it
// uses the link to fetch the final values. The run state and the thread handle decide which of
// these messages still act.
int g_flicker_pane_view = FPV_REAL_TIME;
int g_flicker_left_pst = 0;
int g_flicker_right_pst = 0;

namespace {

constexpr int CBN_SELENDOK_CODE = 9;
constexpr int MENU_IMPORT_EXPORT = 1;
constexpr int MENU_HARMONICS = 2;
constexpr int MENU_FLICKER = 3;
constexpr int MAIN_READ_LMQ = 11000;
constexpr int MAIN_SETUP_LMQ = 11001;
constexpr int AUTOSTART_OFF = 1;
constexpr DWORD AUTOSTART_PAUSE_MS = 1000;
constexpr unsigned FETCH_DRAIN_MS = 500;
// The thread stops within one poll once its flag falls; a poll is bounded by the reply time-out.
constexpr DWORD JOIN_BOUND_MS = 15000;
constexpr double FOLLOW_PAGES = 1.2;

int g_row_counter = 0;
bool g_ended = false;

HWND flicker_control(int id) { return ui_find_control(id); }

void enable_flicker_control(int id, bool on) { EnableWindow(flicker_control(id), on ? TRUE : FALSE); }

void show_flicker_control(int id, bool on) { ShowWindow(flicker_control(id), on ? SW_SHOW : SW_HIDE); }

int usable_width(HWND list) {
    RECT client{};
    GetClientRect(list, &client);
    return client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
}

void data_columns() {
    HWND list = flicker_control(FP_DATA_LIST);
    const int w = usable_width(list);
    const char* headers[] = {"Data No.", "Time",      "Frequency (Hz)", "Vrms (V)", "Pinst",   "Pinst max", "PST0",
                             "PST",      "PLT",       "D (V)",          "Dmax (%)", "Dc (%)",  "Tmax"};
    // The column order must match the row text of list_sample: counter, time, then the record's
    // values by index.
    for (int i = 0; i < 13; ++i)
        list_insert_column(list, i, headers[i], i == 0 ? w / 26 : i == 1 ? w / 12 : static_cast<int>(w / 12.25));
}

void results_columns() {
    HWND list = flicker_control(FP_RESULTS_LIST);
    const int w = usable_width(list);
    const char* headers[] = {"#", "STATUS", "PST", "PLT"};
    for (int i = 0; i < 4; ++i) list_insert_column(list, i, headers[i], w / 4);
}

// The list follows its newest row unless the user has scrolled back.
void append_and_follow(HWND list, const char* row) {
    const int index = listview_append_row(list, row, 0, false);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(list, SB_VERT, &info);
    // Scrolled to within 1.2 pages of the end counts as following: with nMax 99 and a page of 20
    // the limit is 99 - 24 = 75, so position 80 scrolls to the new row and 60 stays put.
    if (index >= 0 && info.nPos >= info.nMax - FOLLOW_PAGES * info.nPage)
        SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), TRUE);
}

// period counts from one, but positions in both selectors count from zero, so PST3 is selected as
// 2.
void selectors_add(int period) {
    char text[16];
    std::snprintf(text, sizeof text, "PST%d", period);
    for (const int id : {FP_LEFT_PST, FP_RIGHT_PST})
        SendMessageA(flicker_control(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void start_run(HWND window) {
    g_flicker_pane_run_state = 1;
    FlickerPaneRun& run = g_flicker_pane_run;
    // A thread handle still held means a run exists, whose data and counters must not be reset.
    if (!run.thread) {
        const int periods = std::max(1, g_flicker_pane_setup.psts_per_plt);
        g_flicker_pane_periods.completed = 0;
        g_flicker_pane_periods.count = periods;
        g_flicker_pane_periods.entries.assign(static_cast<std::size_t>(periods), PstEntry{});
        g_flicker_pane_pst.assign(static_cast<std::size_t>(periods), 0.0);
        g_flicker_pane_plt.assign(static_cast<std::size_t>(periods), 0.0);
        run.pane = window;
        run.owner = GetParent(window);
        run.running = true;
        run.read_failed = false;
        run.test_start = run.period_start = run.elapsed = 0;
        run.shown_period = 0;
        run.new_period = false;
        run.clock_started = false;
        run.period_index = 0;
        run.last_pst = 0.0;
        run.record_index = 0;
        g_ended = false;
        g_flicker_pane_overrun = false;
        // The thread polls only while running is true and reads the pane's handle from run, so
        // both are set before it is created.
        run.thread = CreateThread(nullptr, 0, flicker_pane_thread, &run, 0, nullptr);
    }
    enable_flicker_control(FP_SETUP, false);
    enable_flicker_control(MAIN_SETUP_LMQ, false);
    enable_flicker_control(MAIN_READ_LMQ, false);
    pane_menu_bar_items(false, {MENU_IMPORT_EXPORT, MENU_HARMONICS, MENU_FLICKER});
    SetWindowTextA(flicker_control(FP_START), "CANCEL");
}

void clear_run(HWND window) {
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_drain(&g_analyser_link, 100);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    g_flicker_pane_run_state = 0;
    if (std::FILE* file = std::fopen(g_flicker_results_path, "wb")) std::fclose(file);
    DeleteFileA(g_flicker_results_path);
    // A negative index forgets the record kept by the reader; otherwise record 0 of the next run
    // could be taken for record 0 of this one and not be reported as new.
    flicker_results_file_read(-1, nullptr, nullptr);
    for (const int id : {FP_DATA_LIST, FP_RESULTS_LIST}) SendMessageA(flicker_control(id), LVM_DELETEALLITEMS, 0, 0);
    g_flicker_pane_last_sample = FlickerResultRecord{};
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    SetScrollInfo(flicker_control(FP_TIME_SCROLL), SB_CTL, &info, TRUE);
    flicker_pane_show_clocks(nullptr);
    g_flicker_pane_periods = FlickerPanePeriods{};
    g_flicker_pane_run.period_index = 0;
    g_flicker_pane_run.last_pst = 0.0;
    pane_menu_bar_items(true, {MENU_IMPORT_EXPORT});
    g_row_counter = 0;
    g_flicker_results_invalid = 0;
    g_flicker_pane_overrun = false;
    g_flicker_pane_pst.clear();
    g_flicker_pane_plt.clear();
    g_flicker_left_pst = g_flicker_right_pst = 0;
    for (const int id : {FP_LEFT_PST, FP_RIGHT_PST}) SendMessageA(flicker_control(id), CB_RESETCONTENT, 0, 0);
    flicker_results_reset_scales();
    selectors_add(1);
    for (const int id : {FP_LEFT_PST, FP_RIGHT_PST}) SendMessageA(flicker_control(id), CB_SETCURSEL, 0, 0);
    const bool connected = g_analyser_link.connected != 0;
    for (const int id : {static_cast<int>(FP_SETUP), MAIN_SETUP_LMQ, MAIN_READ_LMQ}) enable_flicker_control(id, connected);
    enable_flicker_control(FP_START, false);
    // The view is left before its button is disabled, so the pane does not stay on an emptied
    // results list.
    if (g_flicker_pane_view == FPV_RESULTS) SendMessageA(window, WM_COMMAND, FP_VIEW_REAL_TIME, 0);
    enable_flicker_control(FP_VIEW_RESULTS, false);
    SetWindowTextA(flicker_control(FP_START), "START");
    ui_show_flicker_view(true);
}

void new_sample(HWND window, LPARAM lparam) {
    // Takes over the record that flicker_pane_poll allocated, so the early returns free it too.
    std::unique_ptr<FlickerResultRecord> sample(reinterpret_cast<FlickerResultRecord*>(lparam));
    FlickerPaneRun& run = g_flicker_pane_run;
    // Readings can still be queued after the thread is joined; they belong to an ended run and are
    // dropped.
    if (!sample || !run.thread || g_ended) return;
    FlickerPanePeriods& periods = g_flicker_pane_periods;
    // A PST that differs from the last one marks a period as complete. Two periods with the same
    // PST, say 0.40 twice, show no change; the overrun flag from the clock closes the second one
    // once its time has passed.
    const bool completed = sample->pst != run.last_pst || std::isnan(sample->pst) || g_flicker_pane_overrun;
    if (completed) {
        g_flicker_pane_overrun = false;
        if (run.period_index < static_cast<int>(g_flicker_pane_plt.size()))
            g_flicker_pane_plt[static_cast<std::size_t>(run.period_index)] = sample->plt;
        ++periods.completed;
        // With 12 periods, index 10 advances to 11; at index 11 the test 12 < 12 fails and the run
        // ends.
        if (run.period_index + 1 < periods.count) {
            run.new_period = true;
            ++run.shown_period;
            ++run.period_index;
            selectors_add(run.shown_period + 1);
            const int right = static_cast<int>(SendMessageA(flicker_control(FP_RIGHT_PST), CB_GETCURSEL, 0, 0));
            const int left = static_cast<int>(SendMessageA(flicker_control(FP_LEFT_PST), CB_GETCURSEL, 0, 0));
            // right is the position before the step, so equality means the user was on the newest
            // period and follows it; another choice is left alone. Stepping from index 1 to 2 with
            // left 0 and right 1 gives right 2 and, as left was right - 1, left 1.
            if (right == run.period_index - 1) {
                SendMessageA(flicker_control(FP_RIGHT_PST), CB_SETCURSEL, static_cast<WPARAM>(run.period_index), 0);
                g_flicker_right_pst = run.period_index;
                if (left == right - 1) {
                    SendMessageA(flicker_control(FP_LEFT_PST), CB_SETCURSEL, static_cast<WPARAM>(run.period_index - 1), 0);
                    g_flicker_left_pst = run.period_index - 1;
                }
            }
        } else if (!g_ended) {
            g_ended = true;
            // SendMessage runs end_of_run to its end before returning, and lparam 0 asks for the
            // results. The reading that completes the last period is not written to the file.
            SendMessageA(window, WM_COMMAND, FLICKER_PANE_RUN_ENDED, 0);
            return;
        }
    }
    run.last_pst = sample->pst;
    // The index has already moved on, so the reading that brings a new PST is filed under the
    // period that follows.
    int period = run.period_index;
    if (period == periods.count) --period;
    flicker_results_file_append(sample.get(), period);
    PostMessageA(window, WM_COMMAND, FLICKER_PANE_READ_BACK, 0);
}

void read_back(HWND window) {
    auto record = std::make_unique<FlickerResultRecord>();
    int period = 0;
    // Only 1 means a newly read record. On 0 or -1 nothing is added, so a repeated message does
    // not enter the same record twice in a row.
    if (flicker_results_file_read(g_flicker_pane_run.record_index, record.get(), &period) == 1) {
        g_flicker_pane_last_sample = *record;
        FlickerPanePeriods& periods = g_flicker_pane_periods;
        if (period == periods.count) --period;
        if (period >= 0 && period < static_cast<int>(periods.entries.size())) {
            PstEntry& entry = periods.entries[static_cast<std::size_t>(period)];
            entry.samples.push_back(*record);
            ++entry.sample_count;
        }
        // After a successful post list_sample owns the record; if the post fails, the unique_ptr
        // frees it here.
        if (PostMessageA(window, WM_COMMAND, FLICKER_PANE_LIST_SAMPLE, reinterpret_cast<LPARAM>(record.get())))
            record.release();
    }
    flicker_results_update_x_range();
    flicker_results_update_y_scale();
    PostMessageA(ui_flicker_results_window(), WM_COMMAND, FLICKER_PANE_READ_BACK, 0);
}

void list_sample(LPARAM lparam) {
    std::unique_ptr<FlickerResultRecord> record(reinterpret_cast<FlickerResultRecord*>(lparam));
    if (!record) return;
    ++g_row_counter;
    DateTime t{};
    const std::uint64_t ms = static_cast<std::uint64_t>(record->time_ms);
    ms_to_datetime(&t, &ms, false);
    char row[512];
    int used = std::snprintf(row, sizeof row, "%d\t%02d:%02d:%02d.%03d", g_row_counter, t.hour, t.minute, t.second,
                             t.millisecond);
    for (int i = 0; i < FLICKER_VALUE_COUNT; ++i)
        used += std::snprintf(row + used, sizeof row - static_cast<std::size_t>(used), "\t%.4lf", record->value(i));
    append_and_follow(flicker_control(FP_DATA_LIST), row);
}

void time_up(HWND window) {
    FlickerPaneRun& run = g_flicker_pane_run;
    // The countdown's message may arrive after the run has ended another way, and must not alter
    // its results.
    if (!run.thread || !run.running) return;
    // The remaining periods take the last PLT received, which the verdict reads.
    const int from = run.period_index;
    const double last_plt = g_flicker_pane_last_sample.plt;
    // PLTs of finished periods stay: with 12 periods and index 11, just entry 11 is filled.
    for (int i = from; i < static_cast<int>(g_flicker_pane_plt.size()); ++i)
        g_flicker_pane_plt[static_cast<std::size_t>(i)] = last_plt;
    run.period_index = g_flicker_pane_periods.count;
    SendMessageA(window, WM_COMMAND, FLICKER_PANE_RUN_ENDED, 0);
    run.running = false;
}

bool fetch_results(HWND window) {
    const int count = g_flicker_pane_periods.count;
    comms_send("IEC61000?\n", &g_analyser_link);
    for (;;) {
        std::vector<double> values(static_cast<std::size_t>(count), 0.0);
        // Only a full set of count values replaces the PSTs; a shorter reply leaves them as they
        // were and asks the user.
        if (comms_read_values(values.data(), count, &g_analyser_link, 1) == count) {
            g_flicker_pane_pst = values;
            return true;
        }
        if (MessageBoxA(window, "Error Fetching results", "Caldrix", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
            return false;
        comms_send(kDc4Command, &g_analyser_link);
        // Drained before the query is repeated, so the rest of an earlier reply is not read as the
        // new answer.
        comms_drain(&g_analyser_link, FETCH_DRAIN_MS);
        comms_send("IEC61000?\n", &g_analyser_link);
    }
}

void list_results() {
    const int count = g_flicker_pane_periods.count;
    // Zeros for the other four figures cannot exceed their limits, so PST and PLT alone decide and
    // the result is 1 or 0.
    g_flicker_pane_passed = flicker_pane_verdict(g_flicker_pane_pst, g_flicker_pane_plt, count, 0, 0, 0, 0) != 0;
    const double last_plt = g_flicker_pane_plt.empty() ? 0.0 : g_flicker_pane_plt.back();
    for (int i = 0; i < count; ++i) {
        const double pst = g_flicker_pane_pst[static_cast<std::size_t>(i)];
        // A last PLT above its limit fails each row: PST 0.40 with a last PLT of 0.70 reads FAIL.
        // Values equal to 1.0 or 0.65 pass.
        const char* word = pst > 1.0 || last_plt > 0.65 ? "FAIL" : "PASS";
        const std::string status = verdict_words(word, g_flicker_results_invalid);
        char row[128];
        std::snprintf(row, sizeof row, "%d\t%s\t%.4lf\t%.4lf", i + 1, status.c_str(), pst,
                      g_flicker_pane_plt[static_cast<std::size_t>(i)]);
        append_and_follow(flicker_control(FP_RESULTS_LIST), row);
    }
}

void end_of_run(HWND window, LPARAM lparam) {
    FlickerPaneRun& run = g_flicker_pane_run;
    // The handle is cleared below, so a second end message for the same run does nothing.
    if (!run.thread) return;
    run.running = false;
    // The thread closes the link as it leaves, so it is waited for before the link is opened again
    // below.
    if (WaitForSingleObject(run.thread, JOIN_BOUND_MS) != WAIT_OBJECT_0)
        comms_log_write("*****     Measurement thread did not stop in time     *****\n");
    CloseHandle(run.thread);
    run.thread = nullptr;
    g_ended = false;
    g_flicker_setup_done = false;
    // The thread deletes its countdown timer itself but leaves the period clock to this call.
    flicker_pane_delete_clock();
    comms_open_close(LINK_OPEN, &g_analyser_link);
    // A cancelled run arrives with lparam 1 and fetches nothing.
    if (lparam == 0 && fetch_results(window)) list_results();
    SetWindowTextA(flicker_control(FP_START), "CLEAR");
    pane_menu_bar_items(true, {MENU_IMPORT_EXPORT, MENU_FLICKER, MENU_HARMONICS});
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    if (lparam != 0) return;
    // After a normal end the run state is still 1. This press of the button moves it to 2, and
    // since the thread handle is already null it ends nothing more; the user's next press then
    // clears.
    SendMessageA(window, WM_COMMAND, FP_START, 0);
    enable_flicker_control(FP_VIEW_RESULTS, true);
    SendMessageA(window, WM_COMMAND, FP_VIEW_RESULTS, 0);
}

void select_view(int id) {
    g_flicker_pane_view = id - FP_VIEW_REAL_TIME;
    ui_set_fonts(id, FP_VIEW_REAL_TIME, FP_VIEW_RESULTS);
    if (g_flicker_pane_view == FPV_GRAPH) {
        flicker_results_update_x_range();
        flicker_results_update_y_scale();
    }
    ui_show_flicker_view(true);
    SendMessageA(ui_flicker_results_window(), WM_COMMAND, FLICKER_PANE_READ_BACK, 0);
}

void set_up(HWND window) {
    if (flicker_setup_run(window) == 0) return;
    g_flicker_setup_done = true;
    flicker_pane_show_clocks(nullptr);
    enable_flicker_control(FP_START, true);
    // Any value but 1 starts the run without a press of START, after a second in which the window
    // thread is held.
    if (g_flicker_pane_setup.autostart != AUTOSTART_OFF) {
        Sleep(AUTOSTART_PAUSE_MS);
        SendMessageA(window, WM_COMMAND, FP_START, 0);
    }
}

} // namespace

LRESULT CALLBACK flicker_pane_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: return 0;
    case WM_COMMAND: return flicker_pane_command(window, message, wparam, lparam);
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

// Button clicks and the run's own messages share WM_COMMAND and are told apart by the low word of
// wparam; for some of them lparam carries a heap record or the reason for the end.
LRESULT flicker_pane_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    switch (id) {
    case FP_SETUP: set_up(window); return 0;
    case FP_VIEW_REAL_TIME:
    case FP_VIEW_REAL_TIME + 1:
    case FP_VIEW_REAL_TIME + 2:
    case FP_VIEW_RESULTS: select_view(id); return 0;
    case FP_START: flicker_pane_start_button(window); return 0;
    case FLICKER_PANE_RUN_ENDED: end_of_run(window, lparam); return 0;
    case FLICKER_PANE_READ_BACK: read_back(window); return 0;
    case FLICKER_PANE_LIST_SAMPLE: list_sample(lparam); return 0;
    case FLICKER_PANE_NEW_SAMPLE: new_sample(window, lparam); return 0;
    case FLICKER_PANE_TIME_UP: time_up(window); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

void flicker_pane_start_button(HWND window) {
    switch (g_flicker_pane_run_state) {
    case 0: start_run(window); break;
    case 1:
        g_flicker_pane_run_state = 2;
        if (g_flicker_pane_run.thread) SendMessageA(window, WM_COMMAND, FLICKER_PANE_RUN_ENDED, 1);
        break;
    default: clear_run(window); break;
    }
}

void flicker_pane_create_controls() {
    data_columns();
    results_columns();
    ui_show_flicker_view(true);
}

void ui_show_flicker_view(bool on) {
    const int view = g_flicker_pane_view;
    // The real-time and graph views share the results window; the two lists replace it in the
    // other views.
    ShowWindow(ui_flicker_results_window(), on && view <= FPV_GRAPH ? SW_SHOW : SW_HIDE);
    show_flicker_control(FP_DATA_LIST, on && view == FPV_TABLE);
    show_flicker_control(FP_RESULTS_LIST, on && view == FPV_RESULTS);
    for (int id = FP_LEFT_PST; id <= FP_TIME_SCROLL; ++id) show_flicker_control(id, on && view == FPV_GRAPH);
    SendMessageA(ui_flicker_results_window(), WM_COMMAND, FLICKER_PANE_READ_BACK, 1);
}
