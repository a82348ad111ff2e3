// The multi-part names dialog and the per-phase shunt dialog of the Test Setup page.
#include "wizard/multipart_dialogs.h"

#include <cstdio>
#include <cstring>

#include "app/ui_fonts.h"
#include "wizard/shunt_entry.h"
#include "wizard/test_settings.h"

namespace {

// ---- Multi-part Settings (220)

constexpr int MP_HEADING = 1354;
// Together with the last id this bounds the font loop in multipart_dialog_load; the heading's 1354
// sits just below, so the loop does not touch it.
constexpr int MP_FIRST_CONTROL = 1355;
constexpr int MP_LAST_CONTROL = 1371;
// Position i pairs with part_names[i] on both load and store, so the order must follow the record.
constexpr int MP_NAME_EDITS[3] = {1358, 1362, 1366};
constexpr int MP_PART4_TICK = 1368;
constexpr int MP_PART4_LABEL = 1369;
constexpr int MP_PART4_EDIT = 1370;
constexpr int MP_INCLUDE_TICK = 1371;

constexpr int FONT_NORMAL = 0;
constexpr int FONT_HEADING = 3;

// The record being edited is kept in the dialog's own bytes, so runs never share it.
MultiPartSettings* edited_record(HWND dialog) {
    // Null when the dialog was opened without a record, so callers check before dereferencing. The
    // record belongs to the caller and must outlive the dialog.
    return reinterpret_cast<MultiPartSettings*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void set_font(HWND dialog, int id, int font) {
    SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[font]), TRUE);
}

bool is_ticked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void tick(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// The count of 127 includes the NUL, so at most 126 characters arrive. The zeroed buffer means a
// failed read stores an empty name.
void read_name(HWND dialog, int id, char (&field)[MULTIPART_NAME_SIZE]) {
    char text[MULTIPART_NAME_SIZE] = {};
    GetDlgItemTextA(dialog, id, text, static_cast<int>(MULTIPART_NAME_MAX_CHARS + 1));
    multipart_set_name(field, text);
}

// Runs only on OK, which is what leaves a cancelled record untouched. Pressing OK is itself what
// marks the test as multi-part; no control holds that flag. The average tick is saved even while
// disabled: with Part 4 unticked and the other still ticked, the record gets fourth_part 0 and
// include_in_average 1.
void multipart_store(HWND dialog, MultiPartSettings& settings) {
    settings.multi_part = 1;
    for (int i = 0; i < 3; ++i) read_name(dialog, MP_NAME_EDITS[i], settings.part_names[i]);
    read_name(dialog, MP_PART4_EDIT, settings.part4_name);
    settings.fourth_part = is_ticked(dialog, MP_PART4_TICK) ? 1 : 0;
    settings.include_in_average = is_ticked(dialog, MP_INCLUDE_TICK) ? 1 : 0;
}

// ---- Shunt (224)

constexpr int SHUNT_SCALE_EDIT = 1390;
constexpr int SHUNT_VALUE_EDIT = 1391;
constexpr int SHUNT_TEXT_MAX = 127;  // 126 characters and the NUL

int shunt_phase(HWND dialog) {
    return static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void shunt_open(HWND dialog, LPARAM lparam) {
    int phase = static_cast<int>(lparam);
    if (phase < 0 || phase > 2) phase = 0;  // the arrays have three phases; never index past them
    SetWindowLongPtrA(dialog, DWLP_USER, phase);
    char text[64];
    // The title counts from one while the stored index counts from zero: phase 1 shows "Shunt
    // Phase 2".
    std::snprintf(text, sizeof text, "Shunt Phase %d", phase + 1);
    SetWindowTextA(dialog, text);
    std::snprintf(text, sizeof text, "%0.4f", g_shunt_values[phase]);
    SetDlgItemTextA(dialog, SHUNT_VALUE_EDIT, text);
    std::snprintf(text, sizeof text, "%0.4f", g_shunt_scales[phase]);
    SetDlgItemTextA(dialog, SHUNT_SCALE_EDIT, text);
}

void shunt_ok(HWND dialog) {
    char scale[SHUNT_TEXT_MAX] = {};
    char value[SHUNT_TEXT_MAX] = {};
    GetDlgItemTextA(dialog, SHUNT_SCALE_EDIT, scale, SHUNT_TEXT_MAX);
    GetDlgItemTextA(dialog, SHUNT_VALUE_EDIT, value, SHUNT_TEXT_MAX);
    // Scale comes first, then value; both are plain text here, so the compiler would not notice a
    // swap.
    const ShuntEntry entry = shunt_entry_check(scale, value);
    // Stored before the checks are looked at: a refused OK keeps what was typed.
    const int phase = shunt_phase(dialog);
    g_shunt_scales[phase] = entry.scale;
    g_shunt_values[phase] = entry.value;
    // A null failure means accepted; otherwise it is the message to show. Without EndDialog the
    // dialog stays open for another try.
    if (!entry.failure) {
        EndDialog(dialog, IDOK);
        return;
    }
    MessageBoxA(dialog, entry.failure, "Invalid value", MB_OK);
}

} // namespace

// Only reads the record, which must not be null. Enabling is left to multipart_dialog_enable,
// which has to run afterwards because it looks at the tick set here.
void multipart_dialog_load(HWND dialog, const MultiPartSettings* settings) {
    set_font(dialog, IDOK, FONT_NORMAL);
    set_font(dialog, IDCANCEL, FONT_NORMAL);
    for (int id = MP_FIRST_CONTROL; id <= MP_LAST_CONTROL; ++id) set_font(dialog, id, FONT_NORMAL);
    set_font(dialog, MP_HEADING, FONT_HEADING);
    tick(dialog, MP_PART4_TICK, settings->fourth_part != 0);
    tick(dialog, MP_INCLUDE_TICK, settings->include_in_average != 0);
    // The limit restrains typing only; text set by the program is not cut by it.
    for (int id : MP_NAME_EDITS) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, MULTIPART_NAME_MAX_CHARS, 0);
    SendDlgItemMessageA(dialog, MP_PART4_EDIT, EM_LIMITTEXT, MULTIPART_NAME_MAX_CHARS, 0);
    for (int i = 0; i < 3; ++i) SetDlgItemTextA(dialog, MP_NAME_EDITS[i], settings->part_names[i]);
    SetDlgItemTextA(dialog, MP_PART4_EDIT, settings->part4_name);
}

// Follows the tick on screen, not the record, so it works before anything is stored. Disabling
// keeps the text and the tick, and they return when Part 4 is ticked again.
void multipart_dialog_enable(HWND dialog) {
    const BOOL on = is_ticked(dialog, MP_PART4_TICK) ? TRUE : FALSE;
    EnableWindow(GetDlgItem(dialog, MP_PART4_LABEL), on);
    EnableWindow(GetDlgItem(dialog, MP_PART4_EDIT), on);
    EnableWindow(GetDlgItem(dialog, MP_INCLUDE_TICK), on);
}

INT_PTR CALLBACK multipart_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* settings = reinterpret_cast<MultiPartSettings*>(lparam);
        // Stored even when null, so that edited_record gives the OK branch the same answer.
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(settings));
        if (settings) multipart_dialog_load(dialog, settings);
        multipart_dialog_enable(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case MP_PART4_TICK:
            multipart_dialog_enable(dialog);
            break;
        case IDOK:
            // Without a record there is nothing to store, yet the dialog still closes with IDOK.
            if (MultiPartSettings* settings = edited_record(dialog))
                multipart_store(dialog, *settings);
            EndDialog(dialog, IDOK);
            break;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            break;
        default:
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK shunt_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        shunt_open(dialog, lparam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            shunt_ok(dialog);
            return TRUE;
        case IDCANCEL:
            // SendMessageA runs the WM_CLOSE case before returning, so Cancel and the window's
            // close button share one exit.
            SendMessageA(dialog, WM_CLOSE, 0, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
