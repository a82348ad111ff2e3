// The voltage fluctuation window: entry and close, the set-up page with its class presets and
// checks, the test page and the export of a finished test.
#include "immunity/vfluct_window.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/control_builders.h"
#include "app/focus_nav.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/test_kind_title.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "export/export_job.h"
#include "files/file_services.h"
#include "files/immunity_file.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window_internal.h"
#include "immunity/immunity_frame.h"
#include "immunity/source_test_window.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

// Page 0 is the set-up page and 1 the test page. Changing it moves nothing by itself:
// vfluct_controls_refresh shows and hides the controls, so a change has to be followed by that
// call.
int g_vfluct_page = 0;
// Set from the test kind on each open. The run reads it to send the phase line before an upload,
// to go through three phases rather than one, and to choose its titles.
bool g_vfluct_three_phase = false;

using namespace dips_ui;

namespace {

// The position here is both the stored test_class and the row in list 19426, so reordering the
// texts would change what an existing record means.
constexpr const char* kClassTexts[3] = {"Class 2", "Class 3", "Class X"};
constexpr int kClassX = 2;
constexpr int kDescriptionEdits[8] = {19408, 19410, 19412, 19414, 19416, 19418, 19420, 19422};

// Each level's box and depth edit, in the record's order (Un, Un + 10 %, Un - 10 %).
constexpr int kLevelBoxes[3] = {19437, 19445, 19441};
// Shares its index with kLevelBoxes and kLevelNames. The Un - 10 % controls have the middle ids
// but stand last, at index 2, so these arrays can't be sorted by id.
constexpr int kDepthEdits[3] = {19439, 19447, 19443};
constexpr const char* kLevelNames[3] = {"Un", "Un + 10% Un", "Un - 10% Un"};

// Gives -1 when no row is chosen. The callers allow for that: the preset then acts as for Class X,
// and vfluct_validate stores class 0.
int class_selection() { return static_cast<int>(SendMessageA(ctl(19426), CB_GETCURSEL, 0, 0)); }

const char* class_text(int test_class) { return kClassTexts[test_class >= 0 && test_class < 3 ? test_class : 0]; }

int setup_error(const std::string& text) { return message(ui_vfluct_window(), text, "Setup Error", MB_OK); }

// Leaves out 19427 to 19429, which vfluct_controls_refresh hides on both pages.
bool on_setup_page(int id) { return (id >= 19405 && id <= 19426) || (id >= 19430 && id <= 19448); }
bool on_test_page(int id) { return id >= 19449 && id <= 19472; }
bool running(int state) { return state >= VFLUCT_UN_PRE && state <= VFLUCT_BETWEEN_PHASES; }

void close_window(HWND window) {
    // A run does not go on behind a hidden window: its pending step goes before the link.
    if (running(g_vfluct_state)) vfluct_run_cancel();
    // The output goes off while the link is still up; once the link is closed the command could
    // not be sent. A running sequence has been stopped by the cancel above.
    if (source_connected()) {
        source_output_off(false);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    // A cancel leaves the state at ready or off, both below complete, so an unfinished run ends at
    // off. A finished one stays complete, with its source marked off.
    if (g_vfluct_state < VFLUCT_COMPLETE) g_vfluct_state = VFLUCT_OFF;
    else g_vfluct_state = VFLUCT_COMPLETE_SOURCE_OFF;
    vfluct_controls_refresh();
    // The flag picks the wizard step, so it has to be read before the next line clears it.
    wizard_set_step(g_test_from_file ? WIZARD_STEP_WELCOME : WIZARD_STEP_SOURCE);
    g_test_from_file = false;
    ShowWindow(g_wizard_window, SW_SHOW);
    ShowWindow(window, SW_HIDE);
    g_source_link.connected = 0;
}

}  // namespace

// Repairs a record in place so that its values can be used as list rows and source settings.
// vfluct_open runs it on a loaded test before anything reads the settings.
void vfluct_settings_sanitise(VoltageFluctuationSettings& s) {
    if (s.test_class < 0 || s.test_class > kClassX) s.test_class = 0;
    if (s.verdict < 0 || s.verdict > 3) s.verdict = 0;
    for (int i = 0; i < 3; ++i) {
        s.sequence_enabled[i] = s.sequence_enabled[i] ? 1 : 0;
        // The range test is written negated so that a NaN, which fails both comparisons, is
        // replaced as well. The nominal voltage below is tested the same way.
        if (!(s.sequence_level[i] >= VFLUCT_MIN_DEPTH && s.sequence_level[i] <= VFLUCT_MAX_DEPTH))
            s.sequence_level[i] = VFLUCT_MIN_DEPTH;
    }
    if (!source_window_frequency_offered(s.frequency)) s.frequency = 50.0;
    if (!(s.nominal_voltage >= 0.0 && s.nominal_voltage <= 404.0)) s.nominal_voltage = 230.0;
}

namespace {

// A level's depth, typed or read from a file: the message with both bounds, or nothing.
std::optional<std::string> depth_refusal(int i, double depth) {
    // Both bounds are allowed. A NaN satisfies neither comparison and so gets the message.
    if (depth >= VFLUCT_MIN_DEPTH && depth <= VFLUCT_MAX_DEPTH) return std::nullopt;
    return dips_printf("The %s Test percent must be between %0.0f%% and %0.0f%%", kLevelNames[i], VFLUCT_MIN_DEPTH,
                       VFLUCT_MAX_DEPTH);
}

constexpr const char* kNoTestText = "You must perform at least one test";

}  // namespace

// Judges a record without changing it and returns the first objection, or nothing when it fits.
// The fields shared with other source tests come first, then each level, and last whether a level
// is on at all.
std::optional<std::string> vfluct_settings_refusal(const VoltageFluctuationSettings& s) {
    if (auto refusal = source_window_record_refusal(s.test_class, kClassX, s.verdict, s.frequency, s.nominal_voltage))
        return refusal;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (s.sequence_enabled[i] > 1) return dips_printf("The %s Test is switched %d, not on or off", kLevelNames[i], s.sequence_enabled[i]);
        any = any || s.sequence_enabled[i] != 0;
        // An unticked level keeps a depth within the bounds too.
        if (auto refusal = depth_refusal(i, s.sequence_level[i]))
            return dips_printf("%s %g%%: %s", kLevelNames[i], s.sequence_level[i], refusal->c_str());
    }
    // With no level on, the run would skip from state to state, reach the end of the phase and
    // store a verdict without having played a sequence.
    if (!any) return std::string(kNoTestText);
    return std::nullopt;
}

// Sets the three amplitudes alike, at the record's frequency. The run calls it with Un, 0.9 Un or
// 1.1 Un: for 230 V that is 230, 207 or 253 V. The staircase then moves around that base.
bool vfluct_source_setup(double volts) {
    SourceApplyRequest request;
    request.member = SourceApplyMember::voltage_fluctuation;
    request.frequency_hz = g_vfluct_settings.frequency;
    request.amplitude[0] = request.amplitude[1] = request.amplitude[2] = volts;
    return source_apply_and_verify(request);
}

// ---- Set-up page

void vfluct_setup_page_fill() {
    // Rows must exist before vfluct_setup_page_load selects one: a selection in an empty list does
    // not take.
    source_window_fill_list(19426, {kClassTexts[0], kClassTexts[1], kClassTexts[2]});
    source_window_fill_list(19432, {"50Hz", "60Hz"});
    // Only the fill shows the description. Returning from the test page calls the load alone,
    // which leaves these edits as they stand.
    source_window_description_show(g_vfluct_settings.description, kDescriptionEdits);
    vfluct_setup_page_load();
}

void vfluct_setup_page_load() {
    const VoltageFluctuationSettings& s = g_vfluct_settings;
    SendMessageA(ctl(19426), CB_SETCURSEL, static_cast<WPARAM>(s.test_class), 0);
    // Row 0 is 50 Hz and row 1 is 60 Hz, the mapping vfluct_validate reverses when it reads the
    // list.
    SendMessageA(ctl(19432), CB_SETCURSEL, s.frequency == 50.0 ? 0 : 1, 0);
    set_text(19434, dips_printf("%0.0f", s.nominal_voltage));
    for (int i = 0; i < 3; ++i) {
        // Depths keep their fraction on the page, so what is shown is what the record holds.
        set_text(kDepthEdits[i], dips_printf("%g", s.sequence_level[i]));
        check(kLevelBoxes[i], s.sequence_enabled[i] != 0);
    }
}

// Class 2 and Class 3 overwrite all three levels in the record; any other selection keeps the
// depths and only marks Class X. The depth is reached in five equal steps: at 8 % of 230 V each
// step is 8 / 500 * 230 = 3.68 V, and five make 18.4 V.
void vfluct_class_preset() {
    VoltageFluctuationSettings& s = g_vfluct_settings;
    const int selection = class_selection();
    if (selection == 0 || selection == 1) {
        s.test_class = selection;
        for (int i = 0; i < 3; ++i) {
            s.sequence_enabled[i] = 1;
            s.sequence_level[i] = selection == 0 ? 8.0 : 12.0;
        }
    } else {
        s.test_class = kClassX;
    }
    for (int i = 0; i < 3; ++i) set_text(kDepthEdits[i], dips_printf("%g", s.sequence_level[i]));
}

// Reads the page into the record, but writes nothing until every check has passed, so a refused
// entry leaves the earlier settings whole. vfluct_next_or_back changes page only when this returns
// true.
bool vfluct_validate() {
    // A field that holds no number fails its own check: letters never read as 0.
    const double volts = source_window_number(19434, "V");
    if (const auto refusal = immunity_voltage_refusal(volts, source_window_voltage_limit())) {
        setup_error(*refusal);
        return false;
    }
    if (!checked(19437) && !checked(19441) && !checked(19445)) {
        setup_error(kNoTestText);
        return false;
    }
    double depth[3] = {};
    // All three are read, ticked or not, because a Class X record may also keep the depth of an
    // unticked level.
    for (int i = 0; i < 3; ++i) depth[i] = source_window_number(kDepthEdits[i], "%");
    // Typed depths are bounded too: a deeper step would ask the source for a negative voltage.
    for (int i = 0; i < 3; ++i) {
        if (!checked(kLevelBoxes[i])) continue;
        if (const auto refusal = depth_refusal(i, depth[i])) {
            setup_error(*refusal);
            return false;
        }
    }
    const int selection = class_selection();
    const bool class_x = selection == kClassX;
    VoltageFluctuationSettings& s = g_vfluct_settings;
    s.nominal_voltage = volts;
    s.frequency = SendMessageA(ctl(19432), CB_GETCURSEL, 0, 0) != 0 ? 60.0 : 50.0;
    s.test_class = selection >= 0 && selection <= kClassX ? selection : 0;
    // Only Class X takes ticks and depths from the page. For Class 2 and 3 the record keeps what
    // vfluct_class_preset stored, and those controls are disabled.
    if (class_x) {
        for (int i = 0; i < 3; ++i) {
            s.sequence_enabled[i] = checked(kLevelBoxes[i]) ? 1 : 0;
            // An unticked level keeps a depth the run never uses; it stays inside the bounds.
            if (s.sequence_enabled[i] || (depth[i] >= VFLUCT_MIN_DEPTH && depth[i] <= VFLUCT_MAX_DEPTH))
                s.sequence_level[i] = depth[i];
        }
    }
    source_window_description_take(s.description, kDescriptionEdits);
    return true;
}

// ---- Test page

void vfluct_test_page_enter() {
    // The verdict is the row plus one: 1 Undetermined, 2 Pass, 3 Fail, with 0 for none. A run that
    // completes stores 1, so it first shows as Undetermined.
    source_window_fill_list(19470, {"Undetermined", "Pass", "Fail"});
    set_text(19452, dips_printf("Testing %s", class_text(g_vfluct_settings.test_class)));
    vfluct_test_page_fill();
    // Programs Un ahead of the run while the output is off, opening the link just for that. With
    // the output already on, nothing is sent.
    if (source_connected() && !g_source_output_on) {
        comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
        vfluct_source_setup(g_vfluct_settings.nominal_voltage);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
}

void vfluct_test_page_fill() {
    const VoltageFluctuationSettings& s = g_vfluct_settings;
    // Verdict 0 gives row -1, which clears the selection.
    SendMessageA(ctl(19470), CB_SETCURSEL, s.verdict > 0 ? static_cast<WPARAM>(s.verdict - 1) : static_cast<WPARAM>(-1), 0);
    set_text(19449, dips_printf("Nominal Voltage (Un): %0.0fV", s.nominal_voltage));
    set_text(19450, dips_printf("Frequency: %0.0fHz", s.frequency));
    set_text(19472, s.notes);
}

// Derives what is shown, enabled and labelled from the page, the run state, the connection and the
// class list. It also writes the verdict and notes back from the record, so a handler must store a
// new value before calling it, or the user's choice is undone.
void vfluct_controls_refresh() {
    const bool setup = g_vfluct_page == 0;
    for (int row = 0; row < VFLUCT_CONTROL_COUNT; ++row) {
        const int id = g_vfluct_controls[row].id;
        if (id >= 19401 && id <= 19404) show(id, true);
        else if (id >= 19427 && id <= 19429) show(id, false);
        else if (on_setup_page(id)) show(id, setup);
        else if (on_test_page(id)) show(id, !setup);
    }
    const bool class_x = class_selection() == kClassX;
    for (int i = 0; i < 3; ++i) {
        enable(kLevelBoxes[i], class_x);
        // A depth can be typed only for a ticked level of Class X, so a click on a box has to end
        // in this refresh.
        enable(kDepthEdits[i], class_x && checked(kLevelBoxes[i]));
    }
    const bool connected = source_connected();
    const int state = g_vfluct_state;
    // Start Source is offered only from the off state. Button 19458 then serves from ready onwards
    // as begin, cancel or reset, which vfluct_run_button picks by state.
    enable(19453, state == VFLUCT_OFF && connected);
    enable(19458, state >= VFLUCT_READY && connected);
    enable(19470, state >= VFLUCT_COMPLETE);
    enable(19472, state >= VFLUCT_COMPLETE);
    // On the test page this button is Export, which needs a completed run; on the set-up page it
    // is Next and stays enabled.
    enable(19403, setup || state >= VFLUCT_COMPLETE);
    // The heading names the page shown, whichever was filled last.
    set_text(19402, setup ? "Test Setup" : "Test Sequence");
    set_text(19403, setup ? "Next" : "Export");
    set_text(19404, setup ? "Exit" : "Previous");
    const int verdict = g_vfluct_settings.verdict;
    SendMessageA(ctl(19470), CB_SETCURSEL, verdict > 0 ? static_cast<WPARAM>(verdict - 1) : static_cast<WPARAM>(-1), 0);
    set_text(19472, g_vfluct_settings.notes);
    source_window_show_output(19455);
}

void vfluct_next_or_back(bool next) {
    HWND window = ui_vfluct_window();
    if (next && g_vfluct_page == 0) {
        if (vfluct_validate()) {
            g_vfluct_page = 1;
            vfluct_test_page_enter();
            vfluct_status_update(false);
        }
    } else if (next) {
        vfluct_export(window);
    } else if (g_vfluct_page == 0) {
        SendMessageA(window, WM_CLOSE, 0, 0);
        // WM_CLOSE has been handled by now: close_window has refreshed the controls and hidden the
        // window.
        return;
    } else if (message(window, "Returning to setup will clear any results\nWould you like to return to setup?",
                       "Clear results", MB_YESNO | MB_ICONINFORMATION) == IDYES) {
        // The pending step goes with the run; the output goes off and its link is closed.
        if (running(g_vfluct_state)) vfluct_run_cancel();
        // Covers a finished test whose output is still on as well as a cancelled run. In the off
        // state and after Stop Source there is nothing to switch off.
        if (source_connected() && g_vfluct_state >= VFLUCT_READY && g_vfluct_state <= VFLUCT_COMPLETE) {
            source_output_off(false);
            comms_open_close(LINK_CLOSE, &g_source_link);
        }
        // Clears verdict, notes and phase. It takes the new state from the source's readiness, so
        // it comes after the output and link have been dealt with.
        vfluct_run_reset();
        vfluct_setup_page_load();
        g_vfluct_page = 0;
    }
    vfluct_controls_refresh();
}

void vfluct_export(HWND window) {
    // Brings g_test_date up to date with the run first, so that the exports find the right date
    // there.
    vfluct_test_date_sync();
    source_window_export(window, {export_start_vfluct_excel, testfile_save_vfluct, export_start_vfluct_pdf});
}

// ---- Entry

bool vfluct_open() {
    HWND window = ui_vfluct_window();
    g_vfluct_three_phase = kind_is_three_phase(g_test_kind);
    // A loaded test goes straight to the test page, while a new one starts from defaults on the
    // set-up page. Either refusal below returns false with the wizard still showing and this
    // window not yet shown.
    if (g_test_from_file) {
        vfluct_settings_sanitise(g_vfluct_settings);
        if (!immunity_reconnection_offer(window, true)) return false;
        if (!immunity_loaded_test_fits(window, vfluct_settings_refusal(g_vfluct_settings))) return false;
        g_vfluct_page = 1;
        g_vfluct_phase = 0;
        // A stored verdict means a finished test: Export is enabled and Start Source is not.
        // Without one the test can still be run.
        g_vfluct_state = g_vfluct_settings.verdict != 0 ? VFLUCT_COMPLETE_SOURCE_OFF : VFLUCT_OFF;
        // The reset comes before the test page programs Un, so the source is left at Un.
        if (source_connected()) source_window_reset_source(g_vfluct_three_phase);
        vfluct_test_page_enter();
        vfluct_status_update(g_vfluct_state != VFLUCT_OFF);
    } else {
        vfluct_settings_defaults();
        vfluct_run_reset();
        g_vfluct_page = 0;
        if (source_connected()) source_window_reset_source(g_vfluct_three_phase);
    }
    // A new test has no date yet; a loaded one keeps its own for the result it holds.
    vfluct_run_dates_open(g_test_from_file ? g_test_date : TestDate{});
    set_text(19401, test_kind_title(g_standard_set, g_test_kind));
    source_window_limit_notes(19472);
    ShowWindow(window, SW_SHOW);
    ShowWindow(g_wizard_window, SW_HIDE);
    // Filled for a loaded test too, since Previous leads back to this page. It comes before the
    // refresh, which reads the class list and the level boxes.
    vfluct_setup_page_fill();
    vfluct_controls_refresh();
    const std::string caption = immunity_window_caption();
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    return true;
}

// ---- Window procedure

LRESULT vfluct_on_command(HWND window, WPARAM wparam, LPARAM lparam) {
    // Cases that break end in the common refresh at the bottom; those that return have refreshed
    // already, need no refresh, or leave the message to Windows.
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    switch (id) {
    case 134:
    case 135: ui_focus_next_vfluct(id == 135); return 0;
    case 19403: vfluct_next_or_back(true); return 0;
    case 19404: vfluct_next_or_back(false); return 0;
    // The lists act on the accepted choice alone: a refresh on another notification would put
    // the list back to the stored value before the choice arrives.
    case 19426:
        if (code != CBN_SELENDOK) return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
        vfluct_class_preset();
        break;
    case 19437:
    case 19441:
    case 19445: break;
    case 19453: vfluct_start_source(); return 0;
    case 19457: vfluct_stop_source(); return 0;
    case 19458: vfluct_run_button(window); return 0;
    case 19470:
        if (code != CBN_SELENDOK) return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
        g_vfluct_settings.verdict = static_cast<std::int32_t>(SendMessageA(ctl(19470), CB_GETCURSEL, 0, 0)) + 1;
        break;
    case 19472:
        // Stores the text as it is typed and returns without a refresh, which would write the
        // notes back into the edit in use.
        if (code == EN_CHANGE)
            std::snprintf(g_vfluct_settings.notes, IMMUNITY_STAGE_NOTES_SIZE, "%s", text_of(19472, SOURCE_WINDOW_NOTES_MAX).c_str());
        return 0;
    // lparam carries the mark of the step. vfluct_step accepts 0 only to begin from ready, and
    // otherwise only the mark it waits for, so a step left over from a cancelled run does nothing.
    case VFLUCT_CMD_STEP: vfluct_step(window, lparam); return 0;
    case VFLUCT_CMD_COUNTDOWN: vfluct_countdown_show(static_cast<std::int64_t>(lparam)); return 0;
    case SOURCE_CMD_CHECK: vfluct_check_source(window); return 0;
    case SOURCE_CMD_LOST:
        // The message's try to stop the source leaves its output unknown: Start Source is offered.
        source_window_show_lost(window, lparam, [] {
            vfluct_status_update(true);
            vfluct_controls_refresh();
        });
        return 0;
    default: return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
    }
    vfluct_controls_refresh();
    return 0;
}

LRESULT CALLBACK vfluct_wndproc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_CREATE:
        center_window_over(window, nullptr);
        ui_create_vfluct_controls(window);
        immunity_fit_to_controls(window, &g_top_windows[TOP_VFLUCT]);
        return 0;
    case WM_CLOSE:
    // WM_CLOSE is not passed on to DefWindowProc, which would destroy the window. It is only
    // hidden, and vfluct_open can show it again with its controls in place.
    case WM_DESTROY: close_window(window); return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // The user can't size the window below its recorded width and height.
        info->ptMinTrackSize.x = g_top_windows[TOP_VFLUCT].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_VFLUCT].current.height;
        return 0;
    }
    case WM_CTLCOLORSTATIC: return source_window_static_colour(window, wparam, lparam, 19455);
    case WM_COMMAND: return vfluct_on_command(window, wparam, lparam);
    default: return DefWindowProcA(window, msg, wparam, lparam);
    }
}
