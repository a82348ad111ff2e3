// Dialog 226 "Current Range Settings", opened by the inrush pre-test: how the current is
// measured, the shunt values and scale factors per phase, and the analyser's peak current range.
#include <cstdio>

#include "app/text_utils.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "panes/inrush_window.h"
#include "wizard/setup_page.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

// Lets the operator choose how the current is measured and which range is used, and writes the
// choice to the shared settings when Set-up is pressed. init fills the controls from the stored
// values; after that, refresh works out the range list and the enabled fields from what the
// controls hold, so the dialog keeps no state of its own. setup reads the controls back and closes
// with 1, while cancelling or closing gives 2, which the pre-test takes as nothing to send.
// Measurement kinds count from 1 and the list entries from 0.
enum RangeDialogControl : int {
    ID_SETUP = 1,
    ID_CANCEL = 2,
    ID_MEASUREMENT = 1400,
    ID_SHUNT_1 = 1406,
    ID_SCALE_1 = 1407,
    ID_SHUNT_2 = 1408,
    ID_SCALE_2 = 1409,
    ID_SHUNT_3 = 1410,
    ID_SCALE_3 = 1411,
    ID_MANUAL = 1412,
    ID_DEFAULT_TEXT = 1413,
    ID_RANGE_LABEL = 1414,
    ID_RANGE = 1415,
};
constexpr int UI_TEXT_MEASUREMENTS = 2577;  // six texts, "Internal" first
constexpr int MEASUREMENT_KINDS = 6;
constexpr int FONT_TITLE = 3;
constexpr int FONT_TEXT = 0;
constexpr int EDIT_TEXT_MAX = 127;
// LEM_SCALE and the two HF shunt values replace typed entries: setup writes them to all phases for
// the kinds that have fixed values.
constexpr double LEM_SCALE = 1000.0;
constexpr double HF200_SHUNT = 0.0005;
constexpr double HF100_SHUNT = 0.001;
constexpr int INRUSH_SHUNT_PHASES = 3;
// The two tables run in parallel, with the phase as index, so the entries of one phase must stay
// at the same place in both.
constexpr int SHUNT_EDITS[INRUSH_SHUNT_PHASES] = {ID_SHUNT_1, ID_SHUNT_2, ID_SHUNT_3};
constexpr int SCALE_EDITS[INRUSH_SHUNT_PHASES] = {ID_SCALE_1, ID_SCALE_2, ID_SCALE_3};

HWND item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
bool manual(HWND dialog) { return SendMessageA(item(dialog, ID_MANUAL), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// The list counts from 0 and the kinds from 1. With nothing selected CB_GETCURSEL gives -1, so the
// result is 0, which is no kind in the list.
int measurement(HWND dialog) { return static_cast<int>(SendMessageA(item(dialog, ID_MEASUREMENT), CB_GETCURSEL, 0, 0)) + 1; }

// Four decimals are enough to show the smallest fixed shunt, 0.0005, in full.
void write_number(HWND dialog, int id, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%0.4f", value);
    SetWindowTextA(item(dialog, id), text);
}

// The internal ranges listed: the 30 A shunt's, from 30 mA, when chosen by hand on settings that
// count from it; else the 50 A shunt's, from 100 mA, whose default is 100 A.
bool lists_30a_shunt(HWND dialog) { return manual(dialog) && g_flicker_settings.LowCurrent == 2; }

// Derives everything from the controls as they stand, so it can be called after any change and as
// often as wanted.
void refresh(HWND dialog) {
    const int kind = measurement(dialog);
    const bool by_hand = manual(dialog);
    setup_fill_current_ranges(item(dialog, ID_RANGE), item(dialog, ID_SHUNT_1), item(dialog, ID_SCALE_1),
                              item(dialog, ID_DEFAULT_TEXT), kind, lists_30a_shunt(dialog), !by_hand);
    // An internal measurement needs no typed shunt or scale, so the fields are greyed.
    const bool external = kind != CURRENT_MEAS_INTERNAL;
    EnableWindow(item(dialog, ID_SHUNT_1), external);
    EnableWindow(item(dialog, ID_SCALE_1), external);
    // Phases 2 and 3 have fields of their own only for three-phase kinds; otherwise store_typed
    // copies the first field to all phases.
    const bool per_phase = external && kind_is_three_phase(g_test_kind);
    for (const int id : {ID_SHUNT_2, ID_SCALE_2, ID_SHUNT_3, ID_SCALE_3}) EnableWindow(item(dialog, id), per_phase);
}

// The range list and the default text take turns: ticking the box shows one and hides the other.
// The refresh comes along because the list's content depends on the box too.
void show_manual(HWND dialog) {
    const bool by_hand = manual(dialog);
    ShowWindow(item(dialog, ID_RANGE_LABEL), by_hand ? SW_SHOW : SW_HIDE);
    ShowWindow(item(dialog, ID_RANGE), by_hand ? SW_SHOW : SW_HIDE);
    ShowWindow(item(dialog, ID_DEFAULT_TEXT), by_hand ? SW_HIDE : SW_SHOW);
    refresh(dialog);
}

void init(HWND dialog) {
    // All children get the text font first, then the title gets its own; in the other order the
    // loop would overwrite the title's font.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[FONT_TEXT]), TRUE);
    // -1 is the usual identifier of static texts, and GetDlgItem returns the first child that has
    // it.
    HWND title = GetDlgItem(dialog, -1);
    if (title) SendMessageA(title, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[FONT_TITLE]), TRUE);
    HWND list = item(dialog, ID_MEASUREMENT);
    for (int i = 0; i < MEASUREMENT_KINDS; ++i)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_ui_text[UI_TEXT_MEASUREMENTS + i]));
    // The selection can be set only after the entries have been added, and the stored kind is
    // brought back to the list's count from 0.
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(g_current_meas_kind - 1), 0);
    for (int p = 0; p < INRUSH_SHUNT_PHASES; ++p) {
        write_number(dialog, SCALE_EDITS[p], g_shunt_scales[p]);
        write_number(dialog, SHUNT_EDITS[p], g_shunt_values[p]);
    }
    // Comes after the list and the numbers are filled in, because it reads the chosen kind from
    // the list.
    refresh(dialog);
    // The dialog opens with the range list hidden, as show_manual leaves it when the box is not
    // ticked.
    ShowWindow(item(dialog, ID_RANGE_LABEL), SW_HIDE);
    ShowWindow(item(dialog, ID_RANGE), SW_HIDE);
}

// One typed value: present, a number, and within its bound; false otherwise.
bool read_value(HWND dialog, int id, bool scale, double& out) {
    char text[EDIT_TEXT_MAX + 1] = {};
    GetWindowTextA(item(dialog, id), text, sizeof text);
    // An empty field is refused before parsing, and out is left as it was whenever the answer is
    // false.
    if (text[0] == '\0') return false;
    bool valid = false;
    const double value = parse_user_number(text, &valid);
    // A scale must be above 0, while a shunt value may be 0. The conditions are written as
    // negations so that a value that is not a number, for which every comparison is false, is
    // refused as well.
    if (!valid || (scale ? !(value > 0.0) : !(value >= 0.0))) return false;
    out = value;
    return true;
}

// Stores each value as soon as it passes; false at the first that does not.
bool store_typed(HWND dialog) {
    const bool per_phase = kind_is_three_phase(g_test_kind);
    // The first pass stores the scales and the second the shunt values.
    for (int pass = 0; pass < 2; ++pass) {
        const bool scale = pass == 0;
        double* target = scale ? g_shunt_scales : g_shunt_values;
        const int* edits = scale ? SCALE_EDITS : SHUNT_EDITS;
        for (int p = 0; p < INRUSH_SHUNT_PHASES; ++p) {
            double value = 0.0;
            if (!read_value(dialog, per_phase ? edits[p] : edits[0], scale, value)) return false;
            if (per_phase) {
                target[p] = value;
            } else {
                // Without three phases a single field speaks for all: a typed 10 is stored as 10,
                // 10, 10, and the loop ends there.
                for (int q = 0; q < INRUSH_SHUNT_PHASES; ++q) target[q] = value;
                break;
            }
        }
    }
    return true;
}

void setup(HWND dialog) {
    const int kind = measurement(dialog);
    g_current_meas_kind = kind;
    if (kind == CURRENT_MEAS_MANUAL_EXTERNAL || kind == CURRENT_MEAS_LEM_INTERFACE) {
        // A refused value returns before EndDialog, so the dialog stays open for the operator to
        // correct it.
        if (!store_typed(dialog)) return;
    } else if (kind == CURRENT_MEAS_LEM_IT200) {
        // Only the scales are fixed for this kind, and only the shunt values for the two HF kinds
        // below; the other set keeps what it held.
        for (double& s : g_shunt_scales) s = LEM_SCALE;
    } else if (kind == CURRENT_MEAS_HF200 || kind == CURRENT_MEAS_HF100) {
        for (double& s : g_shunt_values) s = kind == CURRENT_MEAS_HF200 ? HF200_SHUNT : HF100_SHUNT;
    }
    const auto range = SendMessageA(item(dialog, ID_RANGE), CB_GETCURSEL, 0, 0);
    // An internal range counts from the shunt of the list it was shown in, so the set-up that
    // follows sends the current shown, whatever shunt the settings held.
    if (!current_meas_external(kind)) g_flicker_settings.LowCurrent = lists_30a_shunt(dialog) ? 2 : 1;
    // Ranges are stored counting from 1, with 0 for no selection: entry 3 is stored as 4, and the
    // -1 of an empty selection as 0.
    g_flicker_settings.Current = range < 0 ? 0 : static_cast<std::int32_t>(range) + 1;
    EndDialog(dialog, 1);
}

} // namespace

// Returns TRUE for the messages handled here and FALSE for the rest, which leaves them to the
// dialog manager.
INT_PTR CALLBACK current_range_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: init(dialog); return TRUE;
    case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        // Identifiers 1 and 2 are Windows' IDOK and IDCANCEL, so the Enter and Esc keys can reach
        // these two cases as well.
        case ID_SETUP: setup(dialog); return TRUE;
        case ID_CANCEL: EndDialog(dialog, 2); return TRUE;
        case ID_MANUAL: show_manual(dialog); return TRUE;
        // The notification code is not looked at, so any message from these controls, a changed
        // text or a lost focus included, leads to a refresh.
        case ID_MEASUREMENT:
        case ID_SHUNT_1:
        case ID_SCALE_1:
        case ID_SHUNT_2:
        case ID_SCALE_2:
        case ID_SHUNT_3:
        case ID_SCALE_3:
        case ID_RANGE:
            refresh(dialog);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
