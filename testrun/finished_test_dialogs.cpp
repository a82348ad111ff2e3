// Additional Details (136), Test Complete (184) and Print Screen Format (185).
#include "testrun/finished_test_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_dialogs.h"
#include "app/settings.h"
#include "app/ui_fonts.h"
#include "app/window_utils.h"
#include "export/export_job.h"
#include "testrun/export_dialogs.h"
#include "wizard/eut_details.h"

namespace {

constexpr int FONT_BASE = 0;
constexpr int IMPORT_LOGO_DIALOG = 138;
constexpr int FIELD_CHARS = static_cast<int>(EUT_FIELD_SIZE) - 1;
constexpr int NOTES_CHARS = static_cast<int>(EUT_NOTES_SIZE) - 1;

// ---- Additional Details

constexpr int ID_DUT_OK = 1169;
constexpr int ID_NOTES = 1136;
constexpr int ID_CHARS_LEFT = 1168;
constexpr int ID_IMPEDANCE = 1167;

struct DetailField {
    int id;
    char (EutDetails::*field)[EUT_FIELD_SIZE];
};
constexpr DetailField DETAIL_FIELDS[] = {
    {1115, &EutDetails::brand},           {1117, &EutDetails::model},         {1119, &EutDetails::serial},
    {1121, &EutDetails::rated_voltage},   {1123, &EutDetails::rated_current}, {1125, &EutDetails::rated_frequency},
    {1127, &EutDetails::rated_power},     {1130, &EutDetails::lab_name},      {1132, &EutDetails::location},
    {1134, &EutDetails::operator_name},   {ID_IMPEDANCE, &EutDetails::impedance_id},
};
constexpr int DUT_FONT_IDS[] = {1113, 1128, 1115, 1117, 1119, 1121, 1123, 1125, 1127, ID_IMPEDANCE, 1130, 1132, 1134,
                                ID_NOTES, ID_CHARS_LEFT, ID_DUT_OK, IDCANCEL};

// ---- Test Complete

constexpr int ID_DONT_SHOW = 1173;
constexpr int COMPLETE_FONT_IDS[] = {1172, ID_DONT_SHOW, IDOK};

// ---- Print Screen Format

constexpr int ID_SET_LOGO = 1148;
constexpr int FORMAT_FONT_IDS[] = {1177, 1174, 1175, 1176, 1328, 1147, ID_SET_LOGO, IDOK, IDCANCEL};

template <std::size_t N>
void give_base_font(HWND dialog, const int (&ids)[N]) {
    for (int id : ids) SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[FONT_BASE]), TRUE);
}

// A stored line break that found no room for its line feed still shows as a line break, one
// byte longer than stored: the counter then stops at 0.
void update_chars_left(HWND dialog) {
    SetDlgItemTextA(dialog, ID_CHARS_LEFT, eut_notes_left_text(GetWindowTextLengthA(GetDlgItem(dialog, ID_NOTES))).c_str());
}

void dut_details_store(HWND dialog) {
    for (const DetailField& f : DETAIL_FIELDS) {
        char* field = g_eut_details.*(f.field);
        GetDlgItemTextA(dialog, f.id, field, FIELD_CHARS + 1);
    }
    // Line feeds go before the text is cut to the field, so a full field loses no character.
    char shown[2 * EUT_NOTES_SIZE] = {};
    GetDlgItemTextA(dialog, ID_NOTES, shown, sizeof shown);
    std::string notes;
    for (const char* p = shown; *p; ++p)
        if (!(*p == '\n' && p > shown && p[-1] == '\r')) notes.push_back(*p);
    eut_notes_from_edit(notes.c_str(), g_eut_details.notes);
}

void set_logo(HWND dialog) {
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IMPORT_LOGO_DIALOG), dialog, import_logo_dlgproc, 0);
}

}  // namespace

void dut_details_init(HWND dialog) {
    for (const DetailField& f : DETAIL_FIELDS) SendDlgItemMessageA(dialog, f.id, EM_LIMITTEXT, FIELD_CHARS, 0);
    SendDlgItemMessageA(dialog, ID_NOTES, EM_LIMITTEXT, NOTES_CHARS, 0);
    for (const DetailField& f : DETAIL_FIELDS) SetDlgItemTextA(dialog, f.id, g_eut_details.*(f.field));
    if (g_eut_details.impedance_id[0] == '\0') SetDlgItemTextA(dialog, ID_IMPEDANCE, EUT_NOT_GIVEN);
    char notes[EUT_NOTES_SIZE];
    eut_notes_for_edit(g_eut_details.notes, notes);
    SetDlgItemTextA(dialog, ID_NOTES, notes);
    update_chars_left(dialog);
}

INT_PTR CALLBACK dlg_dut_details(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            dut_details_init(dialog);
            give_base_font(dialog, DUT_FONT_IDS);
            center_window_on_monitor(dialog, GetParent(dialog));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wparam);
            const int code = HIWORD(wparam);
            if (id == ID_NOTES && (code == EN_CHANGE || code == EN_UPDATE)) {
                update_chars_left(dialog);
            } else if (id == ID_DUT_OK) {
                dut_details_store(dialog);
                EndDialog(dialog, 1);
            } else if (id == IDCANCEL) {
                EndDialog(dialog, 0);
            }
            return TRUE;
        }
        case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK dlg_test_complete(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            give_base_font(dialog, COMPLETE_FONT_IDS);
            center_window_on_monitor(dialog, GetParent(dialog));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK) {
                g_show_test_complete = IsDlgButtonChecked(dialog, ID_DONT_SHOW) != BST_CHECKED;
                if (!g_show_test_complete) WritePrivateProfileStringA("Init", "TestComplete", "1", g_settings_ini_path);
                EndDialog(dialog, 0);
            }
            return TRUE;
        case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK dlg_print_screen_format(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            page_format_select(dialog, g_page_format);
            give_base_font(dialog, FORMAT_FONT_IDS);
            center_window_on_monitor(dialog, GetParent(dialog));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDOK: {
                    g_page_format = page_format_selected(dialog);
                    char text[16];
                    std::snprintf(text, sizeof text, "%d", g_page_format);
                    WritePrivateProfileStringA("ExportSettings", "PageFormat", text, g_settings_ini_path);
                    EndDialog(dialog, 1);
                    break;
                }
                case IDCANCEL: EndDialog(dialog, 2); break;
                case ID_SET_LOGO: set_logo(dialog); break;
                default: break;
            }
            return TRUE;
        case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
        default: return FALSE;
    }
}
