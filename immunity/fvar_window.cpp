// The frequency variation window: entry and close, the set-up page with its class presets and
// checks, the test page and the export of a finished test.
#include "immunity/fvar_window.h"

#include <cmath>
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
#include "immunity/dips_window.h"
#include "immunity/dips_window_internal.h"
#include "immunity/immunity_frame.h"
#include "immunity/source_test_window.h"
#include "testrun/export_dialogs.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

// Two pages share one window and one settings record: the set-up page edits it, the test page
// shows it and drives the run. fvar_open puts the record in order and picks the page,
// fvar_on_command turns button and list messages into calls, and fvar_next_or_back moves between
// the pages once fvar_validate has accepted the typed values. The page number and the run state
// together decide what fvar_controls_refresh shows and enables, so code that changes either has to
// be followed by a refresh.
int g_fvar_page = 0;

using namespace dips_ui;

namespace {

// The position is both the stored test_class and the index in list 19525, so the order here cannot
// change without changing what saved records mean.
constexpr const char* kClassTexts[4] = {"Class 2", "Class 3", "Class 4", "Class X"};
constexpr int kClassX = 3;

// Levels are percentages of change: upper goes to the increase, lower to the decrease, both stored
// as positive numbers.
struct Preset {
    int transition_s;
    double upper, lower;
};
// Indexed by class. Class X has no row, so an index must be checked against kClassX first.
// Selection 1, Class 3, gives 10 s, 4 % up and 6 % down.
constexpr Preset kPresets[3] = {{10, 3.0, 3.0}, {10, 4.0, 6.0}, {1, 15.0, 15.0}};

// The set-up page's edits in the order of the record's texts.
constexpr int kDescriptionEdits[8] = {19507, 19509, 19511, 19513, 19515, 19517, 19519, 19521};

// Percentages keep their fraction on the page, so what is shown is what the record holds.
std::string percent_text(double value) { return dips_printf("%g", value); }

// CB_GETCURSEL gives -1 when nothing is selected, so callers check the lower end before using the
// result as an index.
int class_selection() { return static_cast<int>(SendMessageA(ctl(19525), CB_GETCURSEL, 0, 0)); }

const char* class_text(int test_class) { return kClassTexts[test_class >= 0 && test_class < 4 ? test_class : 0]; }

int setup_error(const std::string& text) { return message(ui_fvar_window(), text, "Setup Error", MB_OK); }

// Rows are positions in g_fvar_controls, not control ids. Rows 0 to 3 and 31 to 33 belong to
// neither page; the refresh deals with the first group itself.
bool row_on_setup_page(int row) { return (row >= 4 && row <= 30) || (row >= 34 && row <= 45); }
bool row_on_test_page(int row) { return row >= 46 && row <= 62; }

void close_window(HWND window) {
    // A run does not go on behind a hidden window: its timer entries go before the link.
    if (g_fvar_state == FVAR_RUNNING) fvar_run_cancel();
    // The output is switched off while the link is still there to carry the command; only then is
    // the link closed.
    if (source_connected()) {
        source_output_off(false);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    // This relies on the order of FvarRunState: 3 and 4 become 4, which keeps the verdict and
    // notes editable, and anything lower goes back to 0. A second pass leaves both results
    // unchanged.
    g_fvar_state = g_fvar_state >= FVAR_COMPLETE ? FVAR_COMPLETE_SOURCE_OFF : FVAR_WAITING_FOR_SOURCE;
    fvar_controls_refresh();
    immunity_return_to_wizard(window);
}

// The two levels, typed or read from a file: the message with both bounds, or nothing.
std::optional<std::string> percent_refusal(const char* name, double percent) {
    // Written as the accepted range, so that a NaN, which compares false with everything, falls
    // through to the message.
    if (percent >= FVAR_MIN_PERCENT && percent <= FVAR_MAX_PERCENT) return std::nullopt;
    return dips_printf("The %s Test percent must be between %0.0f%% and %0.0f%%", name, FVAR_MIN_PERCENT, FVAR_MAX_PERCENT);
}

// The record and the source's ramps hold whole seconds: a fraction is refused, never cut.
std::optional<std::string> transition_refusal(double seconds) {
    // The last comparison rejects fractions: 2.5 truncates to 2 and is refused, while 10.0 passes.
    if (seconds >= FVAR_MIN_TRANSITION_S && seconds <= FVAR_MAX_TRANSITION_S && seconds == std::trunc(seconds))
        return std::nullopt;
    return dips_printf("The Transition duration must be a whole number of seconds between %d s and %d s",
                       FVAR_MIN_TRANSITION_S, FVAR_MAX_TRANSITION_S);
}

}  // namespace

// Checks run in a fixed order and the first failure is returned with the offending value in front:
// an increase of 60 gives "Increase 60%: The Increase Test percent must be between 3% and 50%".
std::optional<std::string> fvar_settings_refusal(const FrequencyVariationSettings& s) {
    if (auto refusal = source_window_record_refusal(s.test_class, kClassX, s.verdict, s.frequency, s.nominal_voltage))
        return refusal;
    if (auto refusal = percent_refusal("Increase", s.upper_limit))
        return dips_printf("Increase %g%%: %s", s.upper_limit, refusal->c_str());
    if (auto refusal = percent_refusal("Decrease", s.lower_limit))
        return dips_printf("Decrease %g%%: %s", s.lower_limit, refusal->c_str());
    if (auto refusal = transition_refusal(s.transition_s))
        return dips_printf("Transition %d s: %s", s.transition_s, refusal->c_str());
    return std::nullopt;
}

// Each field is repaired on its own, so one bad value does not discard the others. Values already
// in range are left untouched.
void fvar_settings_sanitise(FrequencyVariationSettings& s) {
    if (s.test_class < 0 || s.test_class > kClassX) s.test_class = 0;
    if (s.verdict < 0 || s.verdict > 3) s.verdict = 0;
    // The negated range also catches NaN, which a plain "below or above" test would let through.
    if (!(s.upper_limit >= FVAR_MIN_PERCENT && s.upper_limit <= FVAR_MAX_PERCENT)) s.upper_limit = FVAR_MIN_PERCENT;
    if (!(s.lower_limit >= FVAR_MIN_PERCENT && s.lower_limit <= FVAR_MAX_PERCENT)) s.lower_limit = FVAR_MIN_PERCENT;
    if (s.transition_s < FVAR_MIN_TRANSITION_S || s.transition_s > FVAR_MAX_TRANSITION_S) s.transition_s = 10;
    if (!source_window_frequency_offered(s.frequency)) s.frequency = 50.0;
    if (!(s.nominal_voltage >= 0.0 && s.nominal_voltage <= 404.0)) s.nominal_voltage = 230.0;
}

// ---- Set-up page

void fvar_setup_page_fill() {
    // The lists are filled before fvar_setup_page_load runs, because CB_SETCURSEL can only select
    // an entry that exists.
    source_window_fill_list(19525, {kClassTexts[0], kClassTexts[1], kClassTexts[2], kClassTexts[3]});
    source_window_fill_list(19531, {"50Hz", "60Hz"});
    // The description is shown here and not in fvar_setup_page_load, so returning from the test
    // page leaves these edits as they are.
    source_window_description_show(g_fvar_settings.description, kDescriptionEdits);
    fvar_setup_page_load();
}

void fvar_setup_page_load() {
    const FrequencyVariationSettings& s = g_fvar_settings;
    SendMessageA(ctl(19525), CB_SETCURSEL, static_cast<WPARAM>(s.test_class), 0);
    // Only exactly 50.0 selects the first entry; any other frequency shows as 60Hz.
    SendMessageA(ctl(19531), CB_SETCURSEL, s.frequency == 50.0 ? 0 : 1, 0);
    set_text(19533, dips_printf("%0.0f", s.nominal_voltage));
    set_text(19537, dips_printf("%d", s.transition_s));
    set_text(19545, percent_text(s.upper_limit));
    set_text(19541, percent_text(s.lower_limit));
}

// Writes the chosen class into the record at once, without waiting for fvar_validate, then shows
// the result in the three edits.
void fvar_class_preset() {
    FrequencyVariationSettings& s = g_fvar_settings;
    const int selection = class_selection();
    if (selection >= 0 && selection < kClassX) {
        s.test_class = selection;
        s.transition_s = kPresets[selection].transition_s;
        s.upper_limit = kPresets[selection].upper;
        s.lower_limit = kPresets[selection].lower;
    } else {
        // The levels and the transition stay as they were, giving Class X a starting point: after
        // Class 3 the edits open with 10, 4 and 6. An empty selection ends here too.
        s.test_class = kClassX;
    }
    set_text(19537, dips_printf("%d", s.transition_s));
    set_text(19545, percent_text(s.upper_limit));
    set_text(19541, percent_text(s.lower_limit));
}

bool fvar_validate() {
    // A field that holds no number fails its own check: letters never read as 0.
    const double transition = source_window_number(19537, "s");
    const double upper = source_window_number(19545, "%");
    const double lower = source_window_number(19541, "%");
    const double volts = source_window_number(19533, "V");
    const int selection = class_selection();
    // Only Class X takes its levels and transition from the edits; for the other classes
    // fvar_class_preset has already stored them.
    const bool class_x = selection == kClassX;
    // The presets of the other classes are within every bound; Class X levels are typed.
    for (const auto& refusal : {immunity_voltage_refusal(volts, source_window_voltage_limit()),
                                percent_refusal("Increase", upper), percent_refusal("Decrease", lower),
                                class_x ? transition_refusal(transition) : std::nullopt}) {
        // All the checks have been evaluated by now, but only the first refusal is reported.
        // Nothing has been written yet, so a failed check leaves the record as it was.
        if (!refusal) continue;
        setup_error(*refusal);
        return false;
    }
    FrequencyVariationSettings& s = g_fvar_settings;
    s.nominal_voltage = volts;
    s.frequency = SendMessageA(ctl(19531), CB_GETCURSEL, 0, 0) != 0 ? 60.0 : 50.0;
    s.test_class = selection >= 0 && selection <= kClassX ? selection : 0;
    if (class_x) {
        // The cast loses nothing: transition_refusal has just proved a whole number from 1 to
        // 3600.
        s.transition_s = static_cast<std::int32_t>(transition);
        s.upper_limit = upper;
        s.lower_limit = lower;
    }
    source_window_description_take(s.description, kDescriptionEdits);
    return true;
}

// ---- Test page

void fvar_test_page_enter() {
    const FrequencyVariationSettings& s = g_fvar_settings;
    source_window_fill_list(19562, {"Undetermined", "Pass", "Fail"});
    // Stored verdicts start at 1 and list entries at 0, so 2 selects "Pass". A stored 0 means no
    // verdict, and -1 clears the selection.
    SendMessageA(ctl(19562), CB_SETCURSEL, s.verdict > 0 ? static_cast<WPARAM>(s.verdict - 1) : static_cast<WPARAM>(-1), 0);
    set_text(19547, dips_printf("Nominal Voltage (Un): %0.0fV", s.nominal_voltage));
    set_text(19548, dips_printf("Frequency: %0.0fHz", s.frequency));
    set_text(19564, s.notes);
    set_text(19550, dips_printf("Testing %s", class_text(s.test_class)));
    // With the output already on, the source is not reprogrammed. Otherwise the link is opened
    // just for this, since fvar_supply_setup expects it to be held.
    if (source_connected() && !g_source_output_on) {
        comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
        fvar_supply_setup();
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
}

bool fvar_supply_setup() {
    const FrequencyVariationSettings& s = g_fvar_settings;
    SourceApplyRequest request;
    request.member = SourceApplyMember::frequency_variation;
    request.frequency_hz = s.frequency;
    // All three amplitudes get Un, whatever the number of phases; which phases play is settled
    // separately in fvar_test_setup.
    request.amplitude[0] = request.amplitude[1] = request.amplitude[2] = s.nominal_voltage;
    return source_apply_and_verify(request);
}

bool fvar_test_setup() {
    source_window_select_phases(kind_is_three_phase(g_test_kind));
    return fvar_supply_setup();
}

// Derives the whole window from the page, the state, the class list and the record, so it can be
// called after any change. It also writes the stored verdict and notes back into their controls.
void fvar_controls_refresh() {
    const bool setup = g_fvar_page == 0;
    for (int row = 0; row < FVAR_CONTROL_COUNT; ++row) {
        const int id = g_fvar_controls[row].id;
        if (row <= 3) show(id, true);
        else if (id >= 19526 && id <= 19528) show(id, false);
        else if (row_on_setup_page(row)) show(id, setup);
        else if (row_on_test_page(row)) show(id, !setup);
    }
    const bool class_x = class_selection() == kClassX;
    for (int id : {19537, 19541, 19545}) enable(id, class_x);
    const bool connected = source_connected();
    const int state = g_fvar_state;
    // The states are compared by order: starting the source is offered only in state 0, the begin
    // button from FVAR_READY on, and the verdict, notes and export from FVAR_COMPLETE on.
    enable(19551, state < FVAR_READY && connected);
    enable(19556, state >= FVAR_READY && connected);
    enable(19562, state >= FVAR_COMPLETE);
    enable(19564, state >= FVAR_COMPLETE);
    enable(19502, setup || state >= FVAR_COMPLETE);
    // The heading names the page shown, whichever was filled last.
    set_text(19501, setup ? "Test Setup" : "Test Sequence");
    set_text(19502, setup ? "Next" : "Export");
    set_text(19503, setup ? "Exit" : "Previous");
    const int verdict = g_fvar_settings.verdict;
    SendMessageA(ctl(19562), CB_SETCURSEL, verdict > 0 ? static_cast<WPARAM>(verdict - 1) : static_cast<WPARAM>(-1), 0);
    set_text(19564, g_fvar_settings.notes);
    source_window_show_output(19553);
}

// The two bottom buttons change meaning with the page: Next and Exit on the set-up page, Export
// and Previous on the test page. A refused validation or a "No" leaves the page as it was.
void fvar_next_or_back(bool next) {
    HWND window = ui_fvar_window();
    if (next && g_fvar_page == 0) {
        if (fvar_validate()) {
            g_fvar_page = 1;
            fvar_test_page_enter();
            fvar_status_update(true);
        }
    } else if (next) {
        fvar_export(window);
    } else if (g_fvar_page == 0) {
        // SendMessageA returns after close_window has finished, refresh included, so the refresh
        // below is skipped.
        SendMessageA(window, WM_CLOSE, 0, 0);
        return;
    } else if (message(window, "Returning to setup will clear any results\nWould you like to return to setup?",
                       "Clear results", MB_YESNO | MB_ICONINFORMATION) == IDYES) {
        // The set-up page may change what the source plays, so the test starts again from an
        // idle source: a run is cancelled and the output switched off, closing the run's link.
        if (g_fvar_state == FVAR_RUNNING) fvar_run_cancel();
        if (g_source_output_on || g_fvar_state != FVAR_WAITING_FOR_SOURCE) fvar_stop_source();
        fvar_run_reset();
        fvar_setup_page_load();
        g_fvar_page = 0;
    }
    fvar_controls_refresh();
}

void fvar_export(HWND window) {
    // The date is settled before the export starts, so the exported result carries the date of its
    // own run.
    fvar_test_date_sync();
    source_window_export(window, {export_start_fvar_excel, testfile_save_fvar, export_start_fvar_pdf});
}

// ---- Entry

bool fvar_open() {
    HWND window = ui_fvar_window();
    if (g_test_from_file) {
        fvar_settings_sanitise(g_fvar_settings);
        // Both refusals return before the window is shown or the wizard hidden, so the engineer
        // stays in the wizard.
        if (!immunity_reconnection_offer(window, true)) return false;
        if (!immunity_loaded_test_fits(window, fvar_settings_refusal(g_fvar_settings))) return false;
        g_fvar_page = 1;
        // A loaded verdict means a finished test, open for judging and export without a source.
        // Without one the test waits to be run.
        g_fvar_state = g_fvar_settings.verdict != 0 ? FVAR_COMPLETE_SOURCE_OFF : FVAR_WAITING_FOR_SOURCE;
        // The reset comes before the test page programs Un, so the source is left at Un.
        if (source_connected()) source_window_reset_source(kind_is_three_phase(g_test_kind));
        fvar_test_page_enter();
        fvar_status_update(true);
    } else {
        fvar_settings_defaults();
        fvar_run_reset();
        g_fvar_page = 0;
        if (source_connected()) source_window_reset_source(kind_is_three_phase(g_test_kind));
    }
    // A new test has no date yet; a loaded one keeps its own for the result it holds.
    fvar_run_dates_open(g_test_from_file ? g_test_date : TestDate{});
    set_text(19500, test_kind_title(g_standard_set, g_test_kind));
    source_window_limit_notes(19564);
    ShowWindow(window, SW_SHOW);
    ShowWindow(g_wizard_window, SW_HIDE);
    // Needed even when the test page opens first: going back reloads values but not list entries,
    // and the refresh reads the class from the filled list.
    fvar_setup_page_fill();
    fvar_controls_refresh();
    const std::string caption = immunity_window_caption();
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    return true;
}

// ---- Window procedure

LRESULT fvar_on_command(HWND window, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    switch (id) {
    case 134:
    case 135: ui_focus_next_fvar(id == 135); return 0;
    case 19502: fvar_next_or_back(true); return 0;
    case 19503: fvar_next_or_back(false); return 0;
    // The lists act on the accepted choice alone: a refresh on another notification would put
    // the list back to the stored value before the choice arrives.
    case 19525:
        if (code != CBN_SELENDOK) return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
        fvar_class_preset();
        // A break leads to the shared refresh at the end, which here unlocks the three edits for
        // Class X or locks them for the rest. Cases that return skip it.
        break;
    case 19551: fvar_start_source(); return 0;
    case 19555: fvar_stop_source(); return 0;
    case 19556: fvar_begin_cancel_reset(window); return 0;
    case 19562:
        if (code != CBN_SELENDOK) return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
        // Turns the list index back into the stored verdict: "Fail" at index 2 becomes 3, and no
        // selection, -1, becomes 0.
        g_fvar_settings.verdict = static_cast<std::int32_t>(SendMessageA(ctl(19562), CB_GETCURSEL, 0, 0)) + 1;
        break;
    case 19564:
        if (code == EN_CHANGE)
            std::snprintf(g_fvar_settings.notes, IMMUNITY_NOTES_SIZE, "%s", text_of(19564, SOURCE_WINDOW_NOTES_MAX).c_str());
        // Returns without a refresh, which would set this same text again and move the caret on
        // each keystroke.
        return 0;
    case FVAR_CMD_BEGIN_END:
    case FVAR_CMD_NEXT_STEP:
    case FVAR_CMD_POLL:
    case FVAR_CMD_TIME_LEFT:
    case SOURCE_CMD_CHECK:
    case SOURCE_CMD_LOST: return fvar_run_notification(window, id, lparam);
    default: return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
    }
    fvar_controls_refresh();
    return 0;
}

LRESULT CALLBACK fvar_wndproc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_CREATE:
        center_window_over(window, nullptr);
        ui_create_fvar_controls(window);
        immunity_fit_to_controls(window, &g_top_windows[TOP_FVAR]);
        return 0;
    case WM_CLOSE:
    // WM_CLOSE is not passed on to DefWindowProcA, which would destroy the window; its controls
    // stay in place for the next fvar_open.
    case WM_DESTROY: close_window(window); return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // The window cannot be dragged smaller than the size held in its g_top_windows entry.
        info->ptMinTrackSize.x = g_top_windows[TOP_FVAR].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_FVAR].current.height;
        return 0;
    }
    case WM_CTLCOLORSTATIC: return source_window_static_colour(window, wparam, lparam, 19553);
    case WM_COMMAND: return fvar_on_command(window, wparam, lparam);
    default: return DefWindowProcA(window, msg, wparam, lparam);
    }
}
