// Wizard step 5: from the wizard to the wizard test window, with the analyser set up for the test
// (or a stored test brought back), the window's controls prepared and its title set.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/neighbour_services.h"
#include "app/setting_up.h"
#include "app/startup.h"
#include "app/app_dialogs.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/connect_dialog.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "files/file_services.h"
#include "panes/inrush_data.h"
#include "panes/waveform_block.h"
#include "testrun/filter_wait_marks.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/harm_run.h"
#include "testrun/harm_setup.h"
#include "testrun/repeatability.h"
#include "testrun/setup_replies.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

namespace {

constexpr int CONNECT_DIALOG = 104;
constexpr INT_PTR CONNECT_CANCELLED = 2;
constexpr int SETTING_UP_DIALOG = 177;

void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }
void show(int id, bool on) { ShowWindow(ui_find_control(id), on ? SW_SHOW : SW_HIDE); }

// The "Setting Up" dialog's cancel routine: the set-up thread sees -1 and ends.
DWORD WINAPI cancel_setup(LPVOID task) {
    static_cast<SettingUpTask*>(task)->status->store(-1);
    return 0;
}

bool refuse() {
    wizard_set_step(WIZARD_STEP_WELCOME);
    return false;
}

INT_PTR run_connect(LPARAM mode) {
    return DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(CONNECT_DIALOG), g_wizard_window, connect_dlgproc, mode);
}

// Step 1: offers to reconnect the devices of a stored test; false when the engineer gave up.
bool reconnect_devices() {
    if (MessageBoxA(g_wizard_window, "Would you like to connect to an Instrument and continue this test?",
                    "Continue?", MB_YESNO) != IDYES) {
        g_analyser_link.connected = 0;
        return true;
    }
    const ConnectionRecord stored = g_analyser_link;
    INT_PTR result = run_connect(0);
    if (result != CONNECT_CANCELLED && stored.phase_count == 2 && g_analyser_link.phase_count != stored.phase_count) {
        const std::string text = std::string("To continue this test, you must connect to the same model of LMQ "
                                             "instrument.\nPrevious test instrument:\"") +
                                 stored.id_reply + "\"";
        MessageBoxA(g_wizard_window, text.c_str(), "Instrument Mismatch", MB_OK);
        result = CONNECT_CANCELLED;
    }
    if (result == CONNECT_CANCELLED) return refuse();
    if (!g_analyser_link.connected || !g_source_settings.using_source) return true;
    if (MessageBoxA(g_wizard_window, "Would you also like to connect to an AC Source?", "Source", MB_YESNO) != IDYES) {
        g_source_link.connected = 0;
        return true;
    }
    if (run_connect(1) == CONNECT_CANCELLED) return refuse();
    if (g_source_link.model == MODEL_PACIFIC_UPC) {
        char error[512] = {};
        if (!source_setup(error)) {
            MessageBoxA(g_wizard_window,
                        error[0] ? error : "Source setup failed, please ensure the source is ready to accept commands",
                        "Source setup failure", MB_OK | MB_ICONINFORMATION);
            return refuse();
        }
    }
    return true;
}

void reset_selectors() {
    g_shown_phase = 0;
    SetWindowTextA(ui_find_control(ID_FLICKER_PHASE_LABEL), "Phase 1");
    SetWindowTextA(ui_find_control(ID_PHASE_LABEL), "Phase 1");
    for (const int id : {ID_PST_LEFT, ID_PST_RIGHT}) {
        HWND combo = ui_find_control(id);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("PST1"));
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
    }
}

// The selectors list the periods that hold readings; a remembered choice past them falls back
// to the last period listed.
void refill_pst_selectors() {
    flicker_fill_pst_selectors();
    const auto listed = static_cast<int>(SendMessageA(ui_find_control(ID_PST_LEFT), CB_GETCOUNT, 0, 0));
    for (int& selection : g_flicker_pst_selection) selection = std::clamp(selection, 0, std::max(listed - 1, 0));
    flicker_select_pst_items();
}

// A continued test's application is chosen here; a new test's by its set-up. An analyser that
// falls silent here is given the rest of the set-up's bound, not a bound of its own.
void select_harmonics_application() {
    comms_set_timeout(g_harm_setup_reply_timeout_ms, &g_analyser_link);
    for (int attempt = 0; attempt < 3 && !setup_analyser_gone(); ++attempt) {
        comms_send(kDc4Command, &g_analyser_link);
        comms_send("APPLIC,IEC610,HARMON\n", &g_analyser_link);
        Sleep(1000);
        const bool ok = setup_esr_ok();
        Sleep(200);
        if (ok) return;
    }
}

void select_flicker_application() {
    for (int attempt = 0; attempt < 3 && !setup_analyser_gone(); ++attempt) {
        comms_send(kDc4Command, &g_analyser_link);
        comms_send("APPLIC,IEC610,FLICKE\n", &g_analyser_link);
        const bool ok = setup_esr_ok();
        Sleep(200);
        if (ok) return;
    }
}

// The set-up under "Setting Up"; false when it was cancelled or failed.
bool run_setup(LPTHREAD_START_ROUTINE work) {
    static std::atomic<std::int32_t> status{0};
    status = 0;
    SettingUpTask task{};
    task.work = work;
    task.cancel = cancel_setup;
    task.status = &status;
    DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(SETTING_UP_DIALOG), ui_wizard_test_window(), setting_up_dlgproc,
                    reinterpret_cast<LPARAM>(&task));
    return status != -1;
}

bool run_harmonics_setup() { return run_setup(harm_setup_thread); }

// The series' tests that load are counted, and every view shows test 1, the test the count label
// names, before the window is shown.
void bring_back_stored_test() {
    g_current_test = &g_harm_loaded_test;
    g_test_date = g_harm_loaded_test.test_date;
    g_harm_results_final = true;
    g_harm_current_test_index = 1;
    int k = 0;
    while (k + 1 < g_harmonics_settings.Repeatability && k + 1 < g_harm_test_count && harm_cache_load_test(k + 1)) ++k;
    if (k != 0) g_harm_test_count = k + 1;
    harm_show_test(g_harm_current_test_index);
}

void set_images() {
    auto icon = [](int id, int size_x, int size_y) {
        return reinterpret_cast<LPARAM>(
            LoadImageA(g_hinstance, MAKEINTRESOURCEA(id), IMAGE_ICON, size_x, size_y, LR_DEFAULTCOLOR));
    };
    SendMessageA(ui_find_control(ID_PRINT_SCREEN), BM_SETIMAGE, IMAGE_ICON, icon(159, 32, 32));
    SendMessageA(ui_find_control(ID_REPLAY), BM_SETIMAGE, IMAGE_ICON, icon(167, 32, 32));
    SendMessageA(ui_find_control(ID_SHUTDOWN_SOURCE), BM_SETIMAGE, IMAGE_ICON, icon(208, 16, 15));
    SendMessageA(ui_find_control(ID_HARM_COMMENT_MARKER), BM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(LoadBitmapA(g_hinstance, MAKEINTRESOURCEA(116))));
}

void prepare_harmonics_controls() {
    const HarmonicsSettings& s = g_harmonics_settings;
    g_harm_part = 0;
    show(ID_TIME_LEFT, s.Timed != 1);
    show(ID_TIME_LEFT_CAPTION, s.Timed != 1);
    const bool three = kind_is_three_phase(g_test_kind);
    for (const int id : {ID_PHASE_LABEL, ID_PHASE_PREVIOUS, ID_PHASE_NEXT}) enable(id, three);
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_GRAPH, 0);
    char label[48];
    std::snprintf(label, sizeof label, "[%d] %d/%d", g_harm_current_test_index, g_harm_test_count, s.Repeatability);
    SetWindowTextA(ui_find_control(ID_TEST_COUNT), label);
    harm_repeatability_update();
    if (g_analyser_link.connected) {
        enable(ID_HARM_START, true);
        if (g_harm_test_count == s.Repeatability) {
            SetWindowTextA(ui_find_control(ID_HARM_START), "Add Test");
            g_harm_run_state = HARM_TESTS_DONE;
        }
    } else {
        enable(ID_HARM_START, false);
    }
    enable(ID_HARM_WFA, s.Class == 6);
}

// Step 8: the IFS Graph view; a stored test that holds finished Pst periods shows them with
// "Clear", a new one gets its automatic press.
void prepare_flicker_controls(bool stored) {
    flicker_show_times(nullptr);
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_IFS, 0);
    if (!stored) flicker_test_clear(nullptr, false);
    HWND start = ui_find_control(ID_FLICKER_START);
    // A test stopped in its first period holds readings but no completed period: it ended too.
    if (g_flicker_phase_data[0].current_period > 0 || flicker_phase_has_readings(g_flicker_phase_data[0])) {
        g_flicker_run_state = FLICKER_FINISHED;
        SetWindowTextA(start, "Clear");
        refill_pst_selectors();
        flicker_show_stored_run();
        // A stored test's results are shown and exported as at the end of its run.
        enable(ID_FLICKER_VIEW_RESULTS, SendMessageA(ui_find_control(ID_FLICKER_RESULTS), LVM_GETITEMCOUNT, 0, 0) > 0);
        enable(ID_FLICKER_EXPORT, flicker_export_possible());
    } else {
        g_flicker_run_state = FLICKER_IDLE;
        SetWindowTextA(start, "Start");
    }
    if (g_flicker_run_state != FLICKER_IDLE || !g_analyser_link.connected || stored) return;
    enable(ID_FLICKER_VIEW_RESULTS, false);
    enable(ID_FLICKER_EXPORT, g_inrush_summary.test_count > 0 || inrush_eval_has_result());
    if (flicker_box_ticked(g_flicker_settings.Inrush))
        flicker_arm_autostart(ui_wizard_test_window(), ID_FLICKER_INRUSH);
    else if (flicker_box_ticked(g_flicker_settings.Autostart))
        flicker_arm_autostart(ui_wizard_test_window(), ID_FLICKER_START);
}

void set_title() {
    std::string title = app_title();
    if (g_analyser_link.connected) title += link_caption_part(g_analyser_link);
    if (g_source_link.connected) title += link_caption_part(g_source_link);
    SetWindowTextA(ui_wizard_test_window(), title.c_str());
}

} // namespace

bool wizard_begin_test(bool reconnect) {
    if (reconnect && !reconnect_devices()) return false;
    const bool flicker = kind_is_flicker(g_test_kind);
    // Demo mode shows a stored test without the reconnect question; it is no new test either.
    const bool stored = reconnect || g_test_from_file;
    center_window_on_monitor(ui_wizard_test_window(), g_wizard_window);
    reset_selectors();
    if (g_analyser_link.connected) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        if (reconnect && flicker) select_flicker_application();
        if (reconnect && !flicker) select_harmonics_application();
        if (flicker ? !run_setup(flicker_setup_thread) : !run_harmonics_setup()) {
            comms_open_close(LINK_CLOSE, &g_analyser_link);
            return false;
        }
        if (flicker) {
            enable(ID_FLICKER_START, true);
            // A stored test keeps its invalid mark; the clear gives a new test none.
            if (!stored) flicker_test_clear(nullptr, false);
        }
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        if (waveform_analysis_held()) enable(ID_HARM_EXPORT, true);
    } else {
        enable(ID_FLICKER_START, false);
        enable(ID_FLICKER_EXPORT, true);
    }
    if (stored && flicker) {
        // A test stored before its supply was checked is judged as a new one would be.
        flicker_forget_unsupplied_results(flicker_phase_count(g_test_kind));
        // Its mark stays as long as the data it holds stay.
        filter_wait_mark_loaded(g_flicker_invalid, g_inrush_summary.test_count > 0);
    }
    if (reconnect && flicker && !run_setup(flicker_load_thread)) {
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        return false;
    }
    if (reconnect && !flicker) {
        bring_back_stored_test();
        ShowWindow(ui_wizard_test_window(), SW_SHOW);
        ShowWindow(g_wizard_window, SW_HIDE);
    }
    set_images();
    ShowWindow(ui_wizard_test_window(), SW_SHOW);
    ShowWindow(g_wizard_window, SW_HIDE);
    if (flicker) prepare_flicker_controls(stored);
    else prepare_harmonics_controls();
    set_title();
    return true;
}
