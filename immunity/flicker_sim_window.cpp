// The flicker simulation window: entry with the analyser's set-up, Start / Cancel / Clear, the
// readings and the verdict at the end of a run, the export and the close.
#include "immunity/flicker_sim_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/control_builders.h"
#include "app/countdown.h"
#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/setting_up.h"
#include "app/startup.h"
#include "app/app_dialogs.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "export/export_job.h"
#include "immunity/dips_window_internal.h"
#include "immunity/immunity_frame.h"
#include "immunity/source_test_window.h"
#include "panes/inrush_window.h"
#include "testrun/export_dialogs.h"
#include "testrun/flicker_records.h"
#include "testrun/processing_filters.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

int g_flicker_sim_state = FSIM_IDLE;
MeasurementRun g_flicker_sim_run;
std::atomic<bool> g_flicker_sim_run_request{false};
std::uint64_t g_fsim_data_wait_ms = 30000;
FsimFilterStep g_fsim_filter_step = nullptr;

using namespace dips_ui;

namespace {

constexpr int SETTING_UP_DIALOG = 177;
constexpr unsigned START_DATA_TIMEOUT_MS = 500;
constexpr DWORD THREAD_JOIN_MS = 5000;
constexpr COLORREF kPurple = RGB(112, 48, 160);
constexpr COLORREF kGreen = RGB(30, 200, 30);
constexpr COLORREF kRed = RGB(200, 30, 30);

// The rows shown by state: elapsed time, current Pst, final Pst, result.
constexpr int kElapsedRow[2] = {19011, 19012};
constexpr int kCurrentRow[2] = {19013, 19014};
constexpr int kFinalRow[2] = {19015, 19016};
constexpr int kResultRow[2] = {19017, 19018};

bool g_start_busy = false;
bool g_export_busy = false;

bool analyser_measures() { return g_flicker_simulation_settings.external_unit == 0; }

void show_row(const int (&row)[2], bool on) {
    show(row[0], on);
    show(row[1], on);
}

void hide_rows() {
    for (const int* row : {kElapsedRow, kCurrentRow, kFinalRow, kResultRow}) {
        show(row[0], false);
        show(row[1], false);
    }
}

// Export is offered only for a run that has ended with something to report.
void show_export() { enable(FSIM_EXPORT, fsim_has_report()); }

void show_source_status() {
    set_text(19008, source_output_word(false));
    InvalidateRect(ctl(19008), nullptr, TRUE);
}

// The source's part of the caption as the immunity windows show it, then the analyser's.
std::string window_caption() {
    std::string caption = immunity_window_caption();
    if (!g_analyser_link.connected || !analyser_measures()) return caption;
    caption += "     ";
    const int link = g_analyser_link.interface;
    caption += link == LINK_LAN ? "LAN" : link == LINK_USB ? "USB" : "SER";
    const char* comma = std::strchr(g_analyser_link.id_reply, ',');
    return caption + (comma ? comma : ",Unknown Connection");
}

void set_caption(HWND window) { SetWindowTextA(window, window_caption().c_str()); }

bool thread_alive() { return g_flicker_sim_run.thread != nullptr || !g_flicker_sim_run.thread_done; }

void join_thread() {
    MeasurementRun& run = g_flicker_sim_run;
    if (!run.thread) return;
    WaitForSingleObject(run.thread, THREAD_JOIN_MS);
    CloseHandle(run.thread);
    run.thread = nullptr;
}

// The analyser's set-up under "Setting Up"; false when cancelled or when the analyser never
// reported data (then the engineer is told).
bool setup_instrument(HWND window) {
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_send(kDc4Command, &g_analyser_link);
    comms_send("APPLIC,IEC610,FLICKE\n", &g_analyser_link);
    static std::atomic<std::int32_t> status{0};
    status = 0;
    SettingUpTask task{};
    task.work = flicker_sim_setup_instrument;
    task.cancel = setup_progress_cancel;
    task.status = &status;
    DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(SETTING_UP_DIALOG), window, setting_up_dlgproc,
                    reinterpret_cast<LPARAM>(&task));
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    if (status == 0)
        message(nullptr, "The analyser did not finish setting up. Check the analyser and try again", "Setup Failed",
                MB_OK | MB_ICONWARNING);
    return status == 1;
}

void start_failed(HWND window) {
    if (source_connected()) source_output_off(false);
    g_flicker_sim_state = FSIM_IDLE;
    show_source_status();
    set_caption(window);
}

int filter_step(CountdownTimer* countdown) {
    if (g_fsim_filter_step) return g_fsim_filter_step(countdown);
    return processing_filters_run(nullptr, countdown->end_command);
}

// The generator mode, an empty repeating sequence and the modulation's supply, read back, on the
// held link; false when the source did not take them.
bool source_setup_for_run() {
    source_send("mode,gen\n");
    source_send("sequen,clear;sequen,repeat;\n");
    const FsimModulation& m = fsim_modulation(g_flicker_simulation_settings.output_index);
    SourceApplyRequest request;
    request.member = SourceApplyMember::flicker_simulation;
    request.frequency_hz = m.hertz;
    request.amplitude[0] = request.amplitude[1] = request.amplitude[2] = m.volts;
    return source_apply_and_verify(request);
}

void start_run(HWND window) {
    if (!source_connected()) {
        message(window, "The AC source is not connected", "Caldrix", MB_OK | MB_ICONWARNING);
        return;
    }
    g_flicker_sim_state = FSIM_RUNNING;
    show_export();
    source_switch_on(source_setup_for_run, false);
    show_source_status();
    // The modulation is played, and judged, only on an output confirmed on; a refusal has said so.
    if (!source_ready_for_run()) {
        g_flicker_sim_state = FSIM_IDLE;
        return;
    }

    const bool analyser = analyser_measures();
    if (analyser) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        comms_set_timeout(START_DATA_TIMEOUT_MS, &g_analyser_link);
        // Bounded: an analyser that never reports data must not hold the window for ever.
        if (!flicker_sim_wait_for_data(200, 0, nullptr)) {
            comms_open_close(LINK_CLOSE, &g_analyser_link);
            message(window, "The analyser reported no data. Check the analyser and try again", "Caldrix",
                    MB_OK | MB_ICONWARNING);
            start_failed(window);
            return;
        }
        comms_send("zero;*trg;\n", &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    }

    CountdownTimer countdown{};
    countdown.duration = FILTERS_WAIT_MS;
    countdown.end_command = FILTERS_CMD_END_CONTINUE;
    countdown.tick_command = FILTERS_CMD_TICK;
    const int filters = filter_step(&countdown);
    if (filters == FILTERS_CANCELLED) {
        MessageBoxA(nullptr, "Filtering Cancelled", "Caldrix", MB_OK | MB_ICONWARNING);
        start_failed(window);
        return;
    }
    g_filter_skipped = filters == FILTERS_SKIPPED;
    if (analyser) show_row(kCurrentRow, true);
    show_row(kElapsedRow, true);

    // Each run carries its own date, never one an earlier test left behind; stamped here rather
    // than on the run's thread, which a Cancel's reset would race.
    g_test_date = test_date_local_now();
    MeasurementRun& run = g_flicker_sim_run;
    measurement_run_zero(run);
    run.owner = run.target = window;
    run.running = true;
    run.thread_done = false;
    g_flicker_sim_run_request = true;
    run.thread = CreateThread(nullptr, 0, flicker_sim_thread, &g_flicker_sim_run_request, 0, nullptr);
    show_source_status();
    set_text(FSIM_START, "Cancel");
}

// The source's output goes off when the thread has ended (the end notice), so the window never
// uses the source link while the thread stops the modulation on it.
void cancel_run() {
    g_flicker_sim_state = FSIM_IDLE;
    g_flicker_sim_run_request = false;
    g_flicker_sim_run.running = false;
    enable(FSIM_START, false);
    flicker_sim_reset();
}

void reading(LPARAM lparam) {
    auto* record = reinterpret_cast<FlickerResultRecord*>(lparam);
    if (!record) return;
    if (g_flicker_sim_run.thread) {
        char text[64];
        if (g_flicker_sim_run.running) {
            std::snprintf(text, sizeof text, "%0.3f", record->pst0);
            set_text(kCurrentRow[1], text);
        } else {
            std::snprintf(text, sizeof text, "%0.3f", record->pst);
            set_text(kFinalRow[1], text);
        }
    }
    delete record;
}

void run_ended(HWND window) {
    join_thread();
    // A source that stopped answering ends the run without a verdict; the message's try to stop
    // it leaves its output unknown, and the close tries once to switch it off.
    const bool source_lost = g_flicker_sim_run.source_lost;
    if (g_flicker_sim_state == FSIM_IDLE || source_lost) {
        if (source_connected() && !source_lost) source_output_off(false);
        enable(FSIM_START, true);
        flicker_sim_reset();
        if (source_lost) {
            source_lost_message(window, "the flicker simulation has been stopped.", kSourceStopCommands,
                                show_source_status);
        }
        return;
    }
    g_flicker_sim_state = FSIM_FINISHED;
    const bool analyser = analyser_measures();
    if (analyser) {
        show_row(kCurrentRow, false);
        show_row(kFinalRow, true);
        // The verdict is shown with the final Pst it judges.
        show_row(kResultRow, true);
    }
    g_flicker_sim_final_pst = analyser ? std::strtod(text_of(kFinalRow[1], 127).c_str(), nullptr) : 0.0;
    set_text(kResultRow[1], fsim_verdict_words());
    if (source_connected()) source_output_off(false);
    show_source_status();
    set_text(FSIM_START, "Clear");
    show_export();
    (void)window;
}

void export_run(HWND window) {
    if (!fsim_has_report()) {
        message(window, "There is no data to export", "No Data", MB_OK);
        return;
    }
    const bool start_enabled = IsWindowEnabled(ctl(FSIM_START)) != FALSE;
    enable(FSIM_EXPORT, false);
    enable(FSIM_START, false);
    // A title typed for another export does not name this report.
    g_export_options.report_title[0] = '\0';
    const INT_PTR result =
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(EXPORT_DIALOG), window, dlg_test_export, 0);
    if (result == EXPORT_EXCEL)
        export_start_flicker_sim_excel(window, g_export_options.reserved, g_test_date, g_export_options);
    else if (result == EXPORT_PDF)
        export_start_flicker_sim_pdf(window, g_export_path, g_test_date, g_export_options);
    show_export();
    enable(FSIM_START, start_enabled);
}

void close_window(HWND window) {
    // The thread may still be stopping a cancelled run on both links.
    if (g_flicker_sim_run.running || thread_alive()) return;
    const bool analyser = analyser_measures();
    if (source_connected()) source_output_off(false);
    if (analyser) comms_open_close(LINK_CLOSE, &g_analyser_link);
    flicker_sim_reset();
    wizard_set_step(analyser ? WIZARD_STEP_INSTRUMENT : WIZARD_STEP_SOURCE);
    ShowWindow(g_wizard_window, SW_SHOW);
    ShowWindow(window, SW_HIDE);
    g_analyser_link.connected = 0;
    g_source_link.connected = 0;
}

LRESULT result_colour(HWND window, WPARAM wparam, LPARAM lparam) {
    const LRESULT brush = DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
    HDC dc = reinterpret_cast<HDC>(wparam);
    SetBkMode(dc, TRANSPARENT);
    // The colour of the reports' results box: an undecided or invalid result in purple.
    const FsimVerdict tone = fsim_verdict_tone();
    SetTextColor(dc, tone == FSIM_PASSED ? kGreen : tone == FSIM_FAILED ? kRed : kPurple);
    return brush;
}

} // namespace

void flicker_sim_reset() {
    g_flicker_sim_state = FSIM_IDLE;
    hide_rows();
    for (const int* row : {kElapsedRow, kCurrentRow, kFinalRow, kResultRow}) set_text(row[1], "");
    g_test_date = TestDate{};
    g_flicker_sim_final_pst = 0.0;
    show_source_status();
    set_text(FSIM_START, "Start");
    show_export();
}

void flicker_sim_start(HWND window) {
    switch (g_flicker_sim_state) {
    case FSIM_IDLE: start_run(window); break;
    case FSIM_RUNNING: cancel_run(); break;
    default: flicker_sim_reset(); break;
    }
}

bool flicker_sim_open() {
    HWND window = ui_flicker_sim_window();
    if (analyser_measures() && !setup_instrument(window)) return false;
    g_filter_skipped = false;
    hide_rows();
    enable(FSIM_START, true);
    ShowWindow(window, SW_SHOW);
    ShowWindow(g_wizard_window, SW_HIDE);
    g_flicker_sim_final_pst = 0.0;
    show_export();
    set_text(19010, fsim_pst_text(g_flicker_simulation_settings.pst_index));
    set_text(19006, fsim_output_text(g_flicker_simulation_settings.output_index));
    if (source_connected()) {
        comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
        comms_send("*RST;\n", &g_source_link);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    show_source_status();
    set_caption(window);
    return true;
}

LRESULT CALLBACK flicker_sim_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        center_window_over(window, nullptr);
        ui_create_fsim_controls(window);
        return 0;
    case WM_CLOSE:
    case WM_DESTROY: close_window(window); return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = g_top_windows[TOP_FLICKER_SIM].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_FLICKER_SIM].current.height;
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == kResultRow[1]) return result_colour(window, wparam, lparam);
        return source_window_static_colour(window, wparam, lparam, 19008);
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case FSIM_START:
            if (g_start_busy) return 0;
            g_start_busy = true;
            flicker_sim_start(window);
            g_start_busy = false;
            return 0;
        case FSIM_EXPORT:
            if (g_export_busy) return 0;
            g_export_busy = true;
            export_run(window);
            g_export_busy = false;
            return 0;
        case FSIM_CMD_READING: reading(lparam); return 0;
        case FSIM_CMD_DEADLINE: g_flicker_sim_run.running = false; return 0;
        case FSIM_CMD_RUN_ENDED: run_ended(window); return 0;
        case FSIM_CMD_ELAPSED:
            if (g_flicker_sim_state == FSIM_RUNNING) {
                const std::uint64_t s = g_flicker_sim_run.elapsed_ms / 1000;
                char text[32];
                std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                              static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
                set_text(kElapsedRow[1], text);
            }
            return 0;
        default: return DefWindowProcA(window, message, wparam, lparam);
        }
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}
