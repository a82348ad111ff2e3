// The "Repeatability Limit" dialog: two choices, the one stored with a loaded test highlighted.
#include "testrun/repeatability_limit_dialog.h"

#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "files/file_services.h"
#include "testrun/repeatability.h"

namespace {

// Lets the user choose between the two repeatability fractions and writes the choice to
// g_repeatability_limit when Continue is pressed. Opening checks the button of the limit in force,
// while the font marks the one stored with a loaded test, so the two can differ.
constexpr int ID_QUESTION = 1383;
constexpr int ID_CONDITIONS = 1384;
constexpr int ID_MET = REPEATABILITY_LIMIT_MET_CHOICE;
constexpr int ID_NOT_MET = REPEATABILITY_LIMIT_NOT_MET_CHOICE;
constexpr int ID_CONTINUE = IDOK;
constexpr int UI_TEXT_QUESTION = 2720;

void set_font(HWND dialog, int id, int font) {
    SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[font]), TRUE);
}

void open_dialog(HWND dialog) {
    // Exact comparison works for values assigned from these same constants; any other limit leaves
    // both buttons unchecked.
    if (g_repeatability_limit == REPEATABILITY_LIMIT_MET) CheckDlgButton(dialog, ID_MET, BST_CHECKED);
    if (g_repeatability_limit == REPEATABILITY_LIMIT_NOT_MET) CheckDlgButton(dialog, ID_NOT_MET, BST_CHECKED);
    if (g_test_from_file) {
        // The choice stored with the test stands out.
        set_font(dialog, ID_MET, g_repeatability_limit_stored == REPEATABILITY_LIMIT_MET ? 1 : 0);
        // Font 1 marks the stored choice and font 0 the other.
        set_font(dialog, ID_NOT_MET, g_repeatability_limit_stored == REPEATABILITY_LIMIT_NOT_MET ? 1 : 0);
    }
    SetDlgItemTextA(dialog, ID_QUESTION, g_ui_text[UI_TEXT_QUESTION]);
    for (const int id : {ID_QUESTION, ID_CONDITIONS, ID_CONTINUE}) set_font(dialog, id, 0);
}

} // namespace

INT_PTR CALLBACK repeatability_limit_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: open_dialog(dialog); return TRUE;
    case WM_CLOSE: return TRUE;  // no way out but Continue
    case WM_COMMAND:
        if (LOWORD(wparam) == ID_CONTINUE) {
            // Only the first button is read, so with neither checked the limit becomes 0.1.
            const bool met = IsDlgButtonChecked(dialog, ID_MET) == BST_CHECKED;
            g_repeatability_limit = met ? REPEATABILITY_LIMIT_MET : REPEATABILITY_LIMIT_NOT_MET;
            // The result is 1 whichever choice was made; callers read the choice from the global.
            EndDialog(dialog, 1);
        }
        return TRUE;  // Escape does nothing
    default: return FALSE;
    }
}
