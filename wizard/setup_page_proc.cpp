// The Test Setup page's window procedure: its controls' commands turned into settings, StepFlags
// sub-page changes and wizard steps.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "files/file_services.h"
#include "immunity/im_meas_window.h"
#include "platform/winapi.h"
#include "wizard/eut_details.h"
#include "wizard/multipart_dialogs.h"
#include "wizard/multipart_settings.h"
#include "wizard/setup_page.h"
#include "wizard/setup_proc_controls.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

using namespace setup_proc;

namespace {

// Turns the page's control messages into changes of the settings records and the wizard's step.
// The page has several faces, and g_step_flags says which one shows: its low bits hold the
// sub-page, and others the family, the phases and the standard. Handlers change the flags or
// globals first and then call redraw or refresh, which work from that state. Next and Back walk
// from kind selection through page 1 and page 2. Settings are checked and taken over when page 2
// is left, or earlier when saving a configuration or opening the measurement window.
constexpr int kStepRedraw = -1;
constexpr int kStepEut = 1;
constexpr int kStepSource = 3;
constexpr int kSubPageBits = 0xF;
constexpr int kFamilyBits = STEP_HARMONICS | STEP_FLICKER | STEP_FLICKER_SIMULATION;
// A reference of exactly this value counts as not yet chosen, and next_to_page_two then proposes
// one.
constexpr double kZtestNotChosen = 1.0;
constexpr int kDefaultRangeItem = 6;             // 100 A, or 300 A as the next item on three phases
constexpr int kRangeTextLimit = 1022;
constexpr int kVnomTextLimit = 126;
constexpr double kSinglePhaseVolts = 230.0;
constexpr double kThreePhaseVolts = 400.0;
constexpr int kUiPowerLabel = 1206;
constexpr int kUiFridgePowerLabel = 1211;
constexpr int kUiRangeFirstLow = 254;            // "30mA"; without the 30 A shunt the list starts one later
constexpr int kRangeItemCount = 9;
constexpr int kMultipartDialog = 220;
constexpr int kShuntDialog = 224;
// The value of IDCANCEL, which dialogs conventionally return when dismissed.
constexpr INT_PTR kDialogCancelled = 2;
constexpr int kUiConfirmZtestTitle = 1591;
constexpr int kUiConfirmZtestText = 1592;

void redraw() {
    wizard_set_step(kStepRedraw);
}

void refresh() {
    setup_page_refresh(true);
}

bool has(int bits) {
    return (g_step_flags & bits) != 0;
}

void replace_sub_page(int from, int to) {
    // Clears before setting, so bits outside the two masks keep their state.
    g_step_flags = (g_step_flags & ~from) | to;
}

// Back to the kind selection: the sub-page and family bits go, the standard set's bit stays.
void return_to_kind_selection() {
    g_step_flags = 0;
    set_standard_set(g_standard_set);
}

void on_standard_radio() {
    // IEC is the fallback when neither of the other two is ticked.
    const int set = is_ticked(ID_BSEN) ? STANDARD_BSEN : is_ticked(ID_OTHER) ? STANDARD_JIS : STANDARD_IEC;
    set_standard_set(set);
    // Selects the first item, because a category chosen under the former standard need not exist
    // in this one.
    setup_fill_categories(true);
    redraw();
}

void on_select_mode() {
    // Cleared before the page is entered again, so that setup_page_enter selects the first
    // category instead of the old kind's.
    g_test_kind = KIND_NONE;
    return_to_kind_selection();
    setup_page_enter();
    redraw();
}

void on_class_or_limits(int id) {
    // A fridge is tested against specified limits only.
    if (id == ID_CLASS_D_FRIDGE) {
        set_ticked(ID_SPECIFIED_LIMITS, true);
        set_ticked(ID_MEASURED_LIMITS, false);
    }
    // Worked out from the radio's state and not from the id, so leaving the fridge class brings
    // the ordinary label back.
    const int label = is_ticked(ID_CLASS_D_FRIDGE) ? kUiFridgePowerLabel : kUiPowerLabel;
    SetWindowTextA(ui_find_control(ID_POWER_LABEL), g_ui_text[label]);
    redraw();
}

void on_vnom_changed() {
    // Empty text or text without a leading number reads as 0, which shows N/A and avoids the
    // division. With 200 typed on three phases the label shows 400 / 200 = 2.00.
    const double volts = std::strtod(control_text(ID_VNOM, kVnomTextLimit).c_str(), nullptr);
    char label[64];
    if (volts == 0.0) {
        std::snprintf(label, sizeof label, "Vnom [N/A] (V):");
    } else {
        const double nominal = kind_is_three_phase(g_test_kind) ? kThreePhaseVolts : kSinglePhaseVolts;
        std::snprintf(label, sizeof label, "Vnom [%0.2f] (V):", nominal / volts);
    }
    SetWindowTextA(ui_find_control(ID_VNOM_LABEL), label);
}

void on_measure_im() {
    // A failed check leaves the wizard on screen and the measurement page untouched.
    if (!harm_settings_apply()) return;
    im_meas_page_reset();
    ShowWindow(g_wizard_window, SW_HIDE);
    ShowWindow(ui_imped_window(), SW_SHOW);
}

void on_manual_range() {
    // Clearing the box gives up the manual choice and returns to the default position, 6, or 7 on
    // three phases. Ticking it keeps the current selection.
    if (!is_ticked(ID_MANUAL_RANGE)) {
        const int item = kDefaultRangeItem + (has(STEP_THREE_PHASE) ? 1 : 0);
        SendMessageA(ui_find_control(ID_HARM_RANGE_LIST), CB_SETCURSEL, item, 0);
    }
    refresh();
}

// Swapping the analyser's shunt keeps the chosen range where the new list still has it.
void rebuild_harmonics_ranges() {
    HWND list = ui_find_control(ID_HARM_RANGE_LIST);
    // Position and text are both taken before the reset below empties the list.
    const int index = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
    std::string text;
    if (index >= 0) {
        const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, index, 0);
        if (length >= 0 && length <= kRangeTextLimit) {
            // CB_GETLBTEXT also writes a terminator, so the buffer gets one character more, which
            // the resize afterwards cuts off again.
            text.assign(static_cast<std::size_t>(length) + 1, '\0');
            SendMessageA(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<std::size_t>(length));
        }
    }
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // The 30 A shunt shifts the nine texts by one, so a range changes position: 100 A moves from 6
    // to 7 when that shunt is chosen.
    const int first = kUiRangeFirstLow + (is_ticked(ID_30ARMS) ? 0 : 1);
    for (int i = 0; i < kRangeItemCount; ++i)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_ui_text[first + i]));
    const LRESULT found =
        text.empty() ? CB_ERR : SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(text.c_str()));
    // A range missing from the new list keeps its position instead. With 1 kA at position 8,
    // changing to the 30 A shunt selects 300 A, now the last item. With nothing selected before,
    // -1 keeps it so.
    SendMessageA(list, CB_SETCURSEL, found != CB_ERR ? static_cast<WPARAM>(found) : static_cast<WPARAM>(index), 0);
    refresh();
}

// A multi-part harmonics test names its parts before the settings pages; cancelling the names
// gives up the chosen kind.
void on_test_button(HWND page, int button) {
    // Must run first, as the test below looks at the kind it has just stored.
    setup_select_test_kind(button);
    if (!kind_is_harmonics(g_test_kind) || !is_ticked(ID_MULTIPART)) return;
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kMultipartDialog), page,
                                           multipart_dlgproc, reinterpret_cast<LPARAM>(&g_multi_part_settings));
    if (result == kDialogCancelled) {
        g_step_flags = 0;
        redraw();
    }
}

// Each phase of a three-phase test has its own external shunt.
void on_phase_button(HWND page, int phase) {
    // The phase counts from 0 and travels as the dialog's parameter.
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kShuntDialog), page, shunt_dlgproc, phase);
    refresh();
}

void on_ztest_check() {
    g_ztest_enabled = is_ticked(ID_ZTEST_CHECK) ? 1 : 0;
    refresh();
}

// Page 1 of harmonics or flicker moves on without checks; the checks run when page 2 is left.
void next_to_page_two() {
    // The proposal goes only into the box; g_ztest_value itself is not changed here.
    if (has(STEP_FLICKER) && g_ztest_value == kZtestNotChosen) {
        char text[64];
        std::snprintf(text, sizeof text, "%0.3lf", ztest_reference());
        SetWindowTextA(ui_find_control(ID_ZTEST_VALUE), text);
    }
    replace_sub_page(STEP_SETTINGS_PAGE1, STEP_SETTINGS_PAGE2);
    redraw();
}

void next_from_flicker(HWND page) {
    // The settings are already applied when the question appears, so answering No keeps them and
    // only stops the step to the source page.
    if (!flicker_settings_apply()) return;
    if (g_ztest_enabled &&
        MessageBoxA(page, g_ui_text[kUiConfirmZtestText], g_ui_text[kUiConfirmZtestTitle],
                    MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    wizard_set_step(kStepSource);
}

void next_from_flicker_simulation() {
    // Written straight into the global record, which is then saved before the wizard moves on.
    FlickerSimulationSettings& s = g_flicker_simulation_settings;
    s.external_unit = is_ticked(ID_FSIM_EXTERNAL_UNIT) ? 1 : 0;
    s.output_index = is_ticked(ID_FSIM_60HZ) ? 1 : 0;
    // With no Pst chosen the first one is taken: the simulation window indexes its texts by it.
    const int pst = list_index(ID_FSIM_PST_LIST);
    s.pst_index = pst < 0 ? 0 : pst;
    flicker_simulation_settings_write();
    wizard_set_step(kStepSource);
}

void on_next(HWND page) {
    if (!has(kFamilyBits)) return;  // the kind selection keeps Next disabled
    // Flicker simulation has no second page, so it passes over this branch even with the page 1
    // bit set and ends in the last one.
    if (has(STEP_SETTINGS_PAGE1) && !has(STEP_FLICKER_SIMULATION)) {
        next_to_page_two();
    } else if (has(STEP_HARMONICS)) {
        if (harm_settings_apply()) wizard_set_step(kStepSource);
    } else if (has(STEP_FLICKER)) {
        next_from_flicker(page);
    } else {
        next_from_flicker_simulation();
    }
}

void on_back() {
    // Only the sub-page bits decide. A combination of several falls to the default and does
    // nothing.
    switch (g_step_flags & kSubPageBits) {
    case 0:
        wizard_set_step(kStepEut);
        break;
    case STEP_SETTINGS_PAGE2:
        replace_sub_page(STEP_SETTINGS_PAGE2, STEP_SETTINGS_PAGE1);
        redraw();
        break;
    case STEP_SETTINGS_PAGE1:
        return_to_kind_selection();  // the chosen kind stays
        redraw();
        break;
    default:
        break;
    }
}

// A configuration file holds the settings of one family; the other's record is written as zeros.
bool on_save_configuration() {
    // The current family must pass its checks before the other record is cleared, so a failed
    // check changes nothing in the other family. The clearing is done on the live global record,
    // so the other family's settings are gone from memory as well, not just absent from the file.
    if (has(STEP_FLICKER)) {
        if (!flicker_settings_apply()) return false;
        g_harmonics_settings = HarmonicsSettings{};
    } else {
        if (!harm_settings_apply()) return false;
        g_flicker_settings = FlickerSettings{};
    }
    testfile_config_save(g_test_kind, &g_eut_details, &g_harmonics_settings, &g_flicker_settings, g_standard_set);
    return true;
}

void on_link_notify(const NMHDR* header) {
    if (header->idFrom != static_cast<UINT_PTR>(ID_LINK)) return;
    // Accepts a mouse click or the Enter key on the link.
    if (header->code != static_cast<UINT>(NM_CLICK) && header->code != static_cast<UINT>(NM_RETURN)) return;
    const LITEM& item = reinterpret_cast<const NMLINK*>(header)->item;
    // Only the first link in the control's text is followed.
    if (item.iLink != 0) return;
    // The count ends at the terminator, or at the array's size if there is none.
    std::size_t length = 0;
    while (length < L_MAX_URL_LENGTH && item.szUrl[length] != 0) ++length;
    std::string url;
    wide_to_narrow(url, std::u16string(item.szUrl, length));
    ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Returns false only when a failed check must keep the command from the default procedure.
bool on_command(HWND page, int id, int code) {
    switch (id) {
    case ID_NEXT:
        on_next(page);
        return true;
    case ID_BACK:
        on_back();
        return true;
    case ID_SAVE_CONFIG:
        // The only command whose failure is passed on; a failed check on Next just leaves the page
        // where it is.
        return on_save_configuration();
    case ID_BSEN:
    case ID_IEC:
    case ID_OTHER:
        on_standard_radio();
        return true;
    case ID_CATEGORY_LIST:
        // Sent when a choice is accepted, not while the list is browsed or when it is cancelled.
        if (code == CBN_SELENDOK) {
            // The buttons are laid out for the new category before the refresh runs over the page.
            setup_layout_test_buttons(true);
            refresh();
        }
        return true;
    case ID_MULTIPART:
        // Stored at once, because setup_page_enter sets the multi-part box from this field.
        g_multi_part_settings.multi_part = is_ticked(ID_MULTIPART) ? 1 : 0;
        return true;
    case ID_SELECT_MODE:
        on_select_mode();
        return true;
    case ID_FLK_CURRENT_MEAS:
    case ID_HARM_CURRENT_MEAS:
        if (code == CBN_SELENDOK) refresh();
        return true;
    case ID_FLK_SCALE:
    case ID_FLK_SHUNT:
    case ID_HARM_SCALE:
    case ID_HARM_SHUNT:
        // Edit boxes send other notifications too, such as focus changes; only a changed text
        // needs the refresh.
        if (code == EN_CHANGE) refresh();
        return true;
    case ID_FLK_MINUTES:
    case ID_FLK_PLT:
        if (code == EN_CHANGE) setup_total_time_update();
        return true;
    case ID_ZTEST_CHECK:
        on_ztest_check();
        return true;
    case ID_VNOM:
        if (code == EN_CHANGE) on_vnom_changed();
        return true;
    case ID_MEASURE_IM:
        on_measure_im();
        return true;
    case ID_MANUAL_RANGE:
        on_manual_range();
        return true;
    case ID_50ARMS:
    case ID_30ARMS:
        rebuild_harmonics_ranges();
        return true;
    case ID_TIMED:
        redraw();
        return true;
    default:
        break;
    }
    // Runs of neighbouring ids are handled as ranges, and the handlers get a zero-based index from
    // the run's first id. An id in none of them is ignored and still goes to the default
    // procedure.
    if ((id >= ID_CLASS_A && id <= ID_CLASS_C_THD) || id == ID_MEASURED_LIMITS || id == ID_SPECIFIED_LIMITS)
        on_class_or_limits(id);
    else if (id >= ID_FIRST_TEST_BUTTON && id <= ID_LAST_TEST_BUTTON)
        on_test_button(page, id - ID_FIRST_TEST_BUTTON);
    else if (id >= ID_PHASE_1 && id <= ID_PHASE_3)
        on_phase_button(page, id - ID_PHASE_1);
    return true;
}

} // namespace

void setup_select_test_kind(int button) {
    // The radios, the category and the button index together name the kind, so they must be read
    // before setup_page_enter rewrites the controls.
    const KindChoice choice = choose_test_kind(is_ticked(ID_IEC), is_ticked(ID_BSEN), is_ticked(ID_OTHER),
                                               list_index(ID_CATEGORY_LIST), button);
    const int next_step = apply_test_kind_choice(choice);
    setup_page_enter();
    // The step is set last because setup_page_enter ends by setting the redraw step itself.
    wizard_set_step(next_step);
}

LRESULT setup_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) {
        // The low word is the control's id and the high word its notification code. Handled
        // commands still go on to DefWindowProcA; only a false result stops here.
        if (!on_command(hwnd, LOWORD(wparam), HIWORD(wparam))) return 0;
    } else if (message == WM_NOTIFY && lparam != 0) {
        on_link_notify(reinterpret_cast<const NMHDR*>(lparam));
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}
