// The inrush evaluation window: entry from the inrush window, Start / Cancel / Clear, the
// readings of the run, the verdict at its end, the reset and the close that gives the analyser
// back the flicker test's current range.
#include "immunity/inrush_eval_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/control_builders.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/text_utils.h"
#include "app/verdict_words.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "immunity/dips_window_internal.h"
#include "immunity/source_test_window.h"
#include "panes/inrush_window.h"
#include "testrun/flicker_run.h"
#include "wizard/test_settings.h"

int g_inrush_eval_state = INRUSH_EVAL_IDLE;
MeasurementRun g_inrush_eval_run;
std::atomic<std::uint8_t> g_inrush_eval_run_request{0};
double g_inrush_eval_current = 0.0;
double g_inrush_eval_ripple = 0.0;
int g_inrush_eval_minutes = 2;

using namespace dips_ui;

namespace {

constexpr COLORREF kGreen = RGB(30, 200, 30);
constexpr COLORREF kRed = RGB(200, 30, 30);
constexpr COLORREF kOrange = RGB(255, 128, 0);
constexpr COLORREF kPurple = RGB(112, 48, 160);
constexpr int kPacificModel = MODEL_PACIFIC_UPC;

// Labels of the rows; each value field has the next id.
constexpr int kElapsedRow = 19112;
constexpr int kCurrentRow = 19114;
constexpr int kRippleRow = 19116;
constexpr int kFinalCurrentRow = 19118;
constexpr int kFinalRippleRow = 19120;
constexpr int kResultRow = 19122;

HBRUSH g_green_brush = nullptr;
HBRUSH g_red_brush = nullptr;
bool g_start_busy = false;
SourceWatch g_source_watch;
// The last reading shown while the run measured: a run that ends without a final reading
// (forced to end by failed reads) keeps it as its result.
bool g_have_reading = false;
double g_last_current = 0.0;
double g_last_ripple = 0.0;

// Fields are read as far as 127 characters.
std::string text_of(int id) { return dips_ui::text_of(id, 127); }
void show_row(int label, bool on) {
    show(label, on);
    show(label + 1, on);
}

bool using_source() { return g_source_settings.using_source != 0; }
bool watching_source() { return using_source() && g_source_link.connected; }
bool source_to_switch_off() {
    return using_source() && g_source_link.connected && !g_source_settings.output_on_after_test;
}

std::string amps(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.3f A", value);
    return text;
}

// The leading number of a field's text, 0.0 when there is none.
double leading_number(int id) { return std::strtod(text_of(id).c_str(), nullptr); }

void show_source_status() {
    if (!using_source()) return;
    set_text(ID_INRUSH_EVAL_SOURCE_STATUS, source_output_word(false));
    InvalidateRect(ctl(ID_INRUSH_EVAL_SOURCE_STATUS), nullptr, TRUE);
}

void show_verdict() {
    set_text(ID_INRUSH_EVAL_RESULT, inrush_eval_verdict_words(g_inrush_eval_current, g_inrush_eval_ripple));
}

COLORREF verdict_colour() {
    switch (inrush_eval_verdict_tone(g_inrush_eval_current, g_inrush_eval_ripple)) {
    case InrushEvalTone::invalid: return kPurple;
    case InrushEvalTone::not_exempt: return kOrange;
    default: return kGreen;
    }
}

void show_finals(bool on) {
    show_row(kFinalCurrentRow, on);
    show_row(kFinalRippleRow, on);
    show_row(kResultRow, on);
}

// A run's thread has finished with the links once this returns.
void join_thread() {
    HANDLE thread = g_inrush_eval_run.thread;
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    g_inrush_eval_run.thread = nullptr;
}

// The generator mode and the test's supply, read back, on the held link; false when the source
// did not take them.
bool source_setup_for_run() {
    source_send("mode,gen\n");
    SourceApplyRequest request;
    request.member = SourceApplyMember::inrush_evaluation;
    request.frequency_hz = g_source_settings.frequency_hz;
    request.amplitude[0] = request.amplitude[1] = request.amplitude[2] = g_source_settings.voltage_v;
    request.link_held = true;
    return source_apply_and_verify(request);
}

void start_run(HWND window) {
    g_inrush_eval_state = INRUSH_EVAL_RUNNING;
    // A plain number of whole minutes, as the analyser and the flicker test file take it: a
    // fraction is refused, never cut; letters are no duration. Only a duration that passes its
    // check is kept, since the file and its reports store it.
    const std::optional<double> typed = plain_number(text_of(ID_INRUSH_EVAL_DURATION));
    const double minutes = typed.value_or(0.0);
    if (!(minutes >= kInrushEvalMinMinutes && minutes <= kInrushEvalMaxMinutes && minutes == std::trunc(minutes))) {
        MessageBoxA(window, "Test duration must be a whole number of minutes between 1 and 10", "Invalid Time", MB_OK);
        g_inrush_eval_state = INRUSH_EVAL_IDLE;
        return;
    }
    g_inrush_eval_minutes = static_cast<int>(minutes);
    join_thread();

    if (using_source()) {
        source_switch_on(source_setup_for_run, false);
        show_source_status();
        // The run measures, and is judged, only on an output confirmed on; a refusal has said so.
        if (!source_ready_for_run()) {
            g_inrush_eval_state = INRUSH_EVAL_IDLE;
            return;
        }
    }
    show_source_status();
    enable(ID_INRUSH_EVAL_DURATION, false);
    show_row(kCurrentRow, true);
    show_row(kRippleRow, true);
    show_row(kElapsedRow, true);

    inrush_eval_clear_readings();
    g_have_reading = false;
    measurement_run_zero(g_inrush_eval_run);
    g_inrush_eval_run_request = 1;
    g_inrush_eval_run.owner = window;
    g_inrush_eval_run.target = window;
    g_inrush_eval_run.running = 1;
    g_inrush_eval_run.thread = CreateThread(nullptr, 0, inrush_eval_thread, &g_inrush_eval_run_request, 0, nullptr);
    if (watching_source()) g_source_watch.start(window);
    show_source_status();
    set_text(ID_INRUSH_EVAL_START, "Cancel");
}

void cancel_run() {
    g_source_watch.stop();
    g_inrush_eval_run_request = 0;
    g_inrush_eval_run.running = 0;
    g_inrush_eval_state = INRUSH_EVAL_IDLE;
    if (source_to_switch_off()) source_output_off(false);
    enable(ID_INRUSH_EVAL_START, false);
    show_source_status();
    set_text(ID_INRUSH_EVAL_START, "Start");
}

// The source supplying the run is checked while the run measures. One that stopped answering
// ends the run as Cancel does, without a verdict; the message's try to stop it leaves its output
// unknown, and the next Start sets it up whole again.
void check_source(HWND window) {
    if (g_inrush_eval_state != INRUSH_EVAL_RUNNING || !watching_source()) return;
    if (source_window_check(false)) return;
    g_source_watch.stop();
    g_inrush_eval_run_request = 0;
    g_inrush_eval_run.running = 0;
    g_inrush_eval_state = INRUSH_EVAL_IDLE;
    enable(ID_INRUSH_EVAL_START, false);  // until the thread's end notice
    show_source_status();
    set_text(ID_INRUSH_EVAL_START, "Start");
    source_lost_message(window, "the inrush evaluation has been stopped.", kSourceStopCommands, show_source_status);
}

std::string joined(const double* values, int n) {
    std::string text;
    for (int p = 0; p < n; ++p) {
        if (p) text += '\t';
        text += amps(values[p]);
    }
    return text;
}

// One poll's readings: per phase while the run measures, the largest of the phases once the
// analyser has ended the measurement.
void show_reading(const FlickerResultRecord* const* records, int phases) {
    double currents[3] = {};
    double ripples[3] = {};
    for (int p = 0; p < phases; ++p) {
        currents[p] = records[p]->dmax;
        ripples[p] = records[p]->dc;
    }
    const double largest_current = *std::max_element(currents, currents + phases);
    const double largest_ripple = *std::max_element(ripples, ripples + phases);
    if (g_inrush_eval_run.running) {
        set_text(ID_INRUSH_EVAL_CURRENT, joined(currents, phases));
        set_text(ID_INRUSH_EVAL_RIPPLE, joined(ripples, phases));
        g_have_reading = true;
        g_last_current = largest_current;
        g_last_ripple = largest_ripple;
    } else {
        set_text(ID_INRUSH_EVAL_FINAL_CURRENT, amps(largest_current));
        set_text(ID_INRUSH_EVAL_FINAL_RIPPLE, amps(largest_ripple));
    }
}

void take_queued_readings() {
    InrushEvalReading reading;
    while (inrush_eval_take_reading(reading)) {
        const FlickerResultRecord* records[3] = {&reading.records[0], &reading.records[1], &reading.records[2]};
        if (reading.phases >= 1 && reading.phases <= 3) show_reading(records, reading.phases);
    }
}

// lParam 0: the next reading the reader queued; otherwise the sender's own reading (one record
// for one phase, a table of one record per phase for two or three).
void on_reading(int id, LPARAM lparam) {
    if (!g_inrush_eval_run.thread) return;
    if (lparam == 0) {
        InrushEvalReading reading;
        if (!inrush_eval_take_reading(reading)) return;
        const FlickerResultRecord* records[3] = {&reading.records[0], &reading.records[1], &reading.records[2]};
        if (reading.phases >= 1 && reading.phases <= 3) show_reading(records, reading.phases);
        return;
    }
    if (id == INRUSH_EVAL_ONE_PHASE) {
        const auto* record = reinterpret_cast<const FlickerResultRecord*>(lparam);
        show_reading(&record, 1);
        return;
    }
    const int phases = id == INRUSH_EVAL_TWO_PHASES ? 2 : 3;
    const auto* table = reinterpret_cast<const FlickerResultRecord* const*>(lparam);
    if (!table[0] && !table[1] && (phases == 2 || !table[2])) {
        OutputDebugStringA("\n***Nothing!?!***\n\n");
        return;
    }
    bool complete = true;
    for (int p = 0; p < phases; ++p) {
        if (table[p]) continue;
        complete = false;
        char line[48];
        std::snprintf(line, sizeof line, "\n***Nothing  [p%d]  !?!***\n\n", p + 1);
        OutputDebugStringA(line);
    }
    if (complete) show_reading(table, phases);
}

void on_run_ended(HWND window) {
    g_source_watch.stop();
    take_queued_readings();
    if (g_inrush_eval_state != INRUSH_EVAL_RUNNING) {
        enable(ID_INRUSH_EVAL_START, true);
        inrush_eval_reset();
        return;
    }
    // Forced to end before the analyser's last reading: the last one shown is the result.
    if (text_of(ID_INRUSH_EVAL_FINAL_CURRENT).empty() && g_have_reading) {
        set_text(ID_INRUSH_EVAL_FINAL_CURRENT, amps(g_last_current));
        set_text(ID_INRUSH_EVAL_FINAL_RIPPLE, amps(g_last_ripple));
    }
    if (text_of(ID_INRUSH_EVAL_FINAL_CURRENT).empty()) {
        // Not one reading: there is nothing to judge.
        if (source_to_switch_off()) source_output_off(false);
        inrush_eval_reset();
        MessageBoxA(window, "The analyser gave no inrush readings; the evaluation has no result", "Inrush Evaluation",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    show_row(kCurrentRow, false);
    show_row(kRippleRow, false);
    show_finals(true);
    enable(ID_INRUSH_EVAL_DURATION, true);
    g_inrush_eval_state = INRUSH_EVAL_FINISHED;
    // The verdict and the stored result are those of the texts as shown.
    g_inrush_eval_current = leading_number(ID_INRUSH_EVAL_FINAL_CURRENT);
    g_inrush_eval_ripple = leading_number(ID_INRUSH_EVAL_FINAL_RIPPLE);
    show_verdict();
    if (source_to_switch_off()) source_output_off(false);
    show_source_status();
    set_text(ID_INRUSH_EVAL_START, "Clear");
    if (HWND inrush = ui_window_if_made(TOP_INRUSH)) InvalidateRect(inrush, nullptr, TRUE);
}

void close_window(HWND window) {
    if (g_start_busy || g_inrush_eval_run.running) return;
    if (using_source()) {
        if (source_to_switch_off()) source_output_off(false);
        if (g_source_link.model != kPacificModel && g_analyser_link.connected)
            MessageBoxA(window, "Please ensure that your Impedance Network is set back to FLICKER before running Inrush or "
                                "Flicker tests",
                        "Impedance Network Settings", MB_OK | MB_ICONINFORMATION);
    }
    // A cancelled run's thread may still be sending its closing commands.
    join_thread();
    if (g_analyser_link.connected) {
        char command[64];
        std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH2", "MANUAL", flicker_current_range());
        // The run and the inrush window left the link closed.
        comms_open_close(LINK_OPEN, &g_analyser_link);
        comms_send(command, &g_analyser_link);
    }
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    if (ui_inrush_window()) ShowWindow(ui_inrush_window(), SW_SHOW);
    ShowWindow(window, SW_HIDE);
    if (HWND inrush = ui_window_if_made(TOP_INRUSH)) InvalidateRect(inrush, nullptr, TRUE);
}

LRESULT static_colour(HWND window, WPARAM wparam, LPARAM lparam) {
    const HWND control = reinterpret_cast<HWND>(lparam);
    const int id = GetDlgCtrlID(control);
    HDC dc = reinterpret_cast<HDC>(wparam);
    if (id == ID_INRUSH_EVAL_SOURCE_STATUS && using_source()) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, source_output_may_be_on() ? RGB(255, 255, 255) : RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(source_output_may_be_on() ? g_red_brush : g_green_brush);
    }
    const LRESULT brush = DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
    if (id == ID_INRUSH_EVAL_FINAL_CURRENT || id == ID_INRUSH_EVAL_FINAL_RIPPLE) {
        const double value = leading_number(id);
        const bool within = id == ID_INRUSH_EVAL_FINAL_CURRENT ? inrush_eval_current_within(value)
                                                               : inrush_eval_ripple_within(value);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, within ? kGreen : kRed);
    } else if (id == ID_INRUSH_EVAL_RESULT) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, verdict_colour());
    }
    return brush;
}

}  // namespace

void inrush_eval_open() {
    const HWND window = ui_inrush_eval_window();
    if (!window) return;
    const bool result = g_inrush_eval_current > 0.0 || g_inrush_eval_ripple > 0.0;
    if (!result && using_source() && g_source_link.connected && g_source_link.model != kPacificModel &&
        g_analyser_link.connected)
        MessageBoxA(ui_inrush_window(), "Please ensure that your Impedance Network is set to HARMONICS for this test",
                    "Impedance Network Settings", MB_OK | MB_ICONINFORMATION);
    show_finals(result);
    show_row(kCurrentRow, false);
    show_row(kRippleRow, false);
    show_row(kElapsedRow, false);
    enable(ID_INRUSH_EVAL_START, g_analyser_link.connected != 0);
    ShowWindow(window, SW_SHOW);
    if (using_source()) {
        set_text(ID_INRUSH_EVAL_SOURCE_STATUS, "Off");
        char text[64];
        std::snprintf(text, sizeof text, "%0.2fHz at %0.2fV", g_source_settings.frequency_hz,
                      g_source_settings.voltage_v);
        set_text(ID_INRUSH_EVAL_OUTPUT_SETTINGS, text);
    } else {
        set_text(ID_INRUSH_EVAL_SOURCE_STATUS, "N/A");
        set_text(ID_INRUSH_EVAL_OUTPUT_SETTINGS, "N/A");
    }
    if (result) {
        g_inrush_eval_state = INRUSH_EVAL_FINISHED;
        set_text(ID_INRUSH_EVAL_FINAL_CURRENT, amps(g_inrush_eval_current));
        set_text(ID_INRUSH_EVAL_FINAL_RIPPLE, amps(g_inrush_eval_ripple));
        show_verdict();
        set_text(ID_INRUSH_EVAL_START, "Clear");
    }
    std::string caption = app_title();
    if (g_analyser_link.connected) caption += link_caption_part(g_analyser_link);
    if (g_source_link.connected) caption += link_caption_part(g_source_link);
    SetWindowTextA(window, caption.c_str());
    center_window_on_monitor(window, ui_inrush_window());
}

void inrush_eval_reset() {
    g_inrush_eval_state = INRUSH_EVAL_IDLE;
    show_finals(false);
    show_row(kCurrentRow, false);
    show_row(kRippleRow, false);
    show_row(kElapsedRow, false);
    enable(ID_INRUSH_EVAL_DURATION, true);
    for (const int id : {ID_INRUSH_EVAL_ELAPSED, ID_INRUSH_EVAL_CURRENT, ID_INRUSH_EVAL_RIPPLE,
                         ID_INRUSH_EVAL_FINAL_CURRENT, ID_INRUSH_EVAL_FINAL_RIPPLE, ID_INRUSH_EVAL_RESULT})
        set_text(id, "");
    g_test_date = TestDate{};
    g_inrush_eval_current = 0.0;
    g_inrush_eval_ripple = 0.0;
    show_source_status();
    set_text(ID_INRUSH_EVAL_START, "Start");
}

void inrush_eval_start(HWND window) {
    switch (g_inrush_eval_state) {
    case INRUSH_EVAL_IDLE: start_run(window); break;
    case INRUSH_EVAL_RUNNING: cancel_run(); break;
    default:
        g_inrush_eval_state = INRUSH_EVAL_IDLE;
        inrush_eval_reset();
        break;
    }
}

LRESULT inrush_eval_on_command(HWND window, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    switch (id) {
    case ID_INRUSH_EVAL_START:
        if (g_start_busy) return 0;
        g_start_busy = true;
        inrush_eval_start(window);
        g_start_busy = false;
        return 0;
    case ID_INRUSH_EVAL_CLOSE:
        if (!g_start_busy) SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case INRUSH_EVAL_ONE_PHASE:
    case INRUSH_EVAL_TWO_PHASES:
    case INRUSH_EVAL_THREE_PHASES: on_reading(id, lparam); return 0;
    case 1069: return 0;
    case INRUSH_EVAL_ENDED: on_run_ended(window); return 0;
    case SOURCE_CMD_CHECK: check_source(window); return 0;
    default: return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
    }
}

LRESULT CALLBACK inrush_eval_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        g_green_brush = CreateSolidBrush(kGreen);
        g_red_brush = CreateSolidBrush(kRed);
        ui_create_inrush_eval_controls(window);
        return 0;
    case WM_DESTROY:
        DeleteObject(g_green_brush);
        DeleteObject(g_red_brush);
        g_green_brush = g_red_brush = nullptr;
        // No run goes on behind a window that is gone.
        g_inrush_eval_run_request = 0;
        g_inrush_eval_run.running = 0;
        return 0;
    case WM_CLOSE: close_window(window); return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        const RecordRect& size = g_top_windows[TOP_INRUSH_EVAL].current;
        info->ptMinTrackSize.x = info->ptMaxTrackSize.x = size.width;
        info->ptMinTrackSize.y = info->ptMaxTrackSize.y = size.height;
        return 0;
    }
    case WM_CTLCOLORSTATIC: return static_colour(window, wparam, lparam);
    case WM_COMMAND: return inrush_eval_on_command(window, wparam, lparam);
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}
