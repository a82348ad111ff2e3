// The Export dialog (130) and the Export Settings dialog (222) of a finished test.
#include "testrun/export_dialogs.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include "app/app_dialogs.h"
#include "app/neighbour_services.h"
#include "app/number_format.h"
#include "app/settings.h"
#include "app/text_utils.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "export/export_job.h"
#include "export/text_exports.h"
#include "files/flicker_file.h"
#include "files/harmonics_file.h"
#include "testrun/finished_test_dialogs.h"
#include "testrun/flicker_records.h"
#include "testrun/harm_run.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_test_record.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "panes/waveform_block.h"

// Lets the user settle how a finished test is exported, then starts the export. The export dialog
// keeps the picked locations in globals, swaps its controls to suit the selected file type and, on
// OK, fills g_export_options or g_export_path and ends with the choice code as its result. The
// same codes select the branch in test_export_harmonics and test_export_flicker, which read those
// globals, so the dialog's OK has to come first. The settings dialog opens from the export dialog
// and handles number format, separators and page format, which its own OK writes to the settings
// file.
char g_export_dialog_path[260] = {};
// Excel has a location of its own, held as wide characters, while the text, VAVOZO and PDF choices
// share the narrow one above. Empty means no location has been picked.
WCHAR g_export_excel_path[260] = {};
// Set when the export dialog opens and reused for suggested file names, so repeated browsing in
// one session offers the same name.
SYSTEMTIME g_export_dialog_time = {};

namespace {

// Dialog 130.
constexpr int ID_EXCEL = 1104;
constexpr int ID_CSV = 1105;
constexpr int ID_PDF = 1387;
constexpr int ID_VAVOZO = 1149;
// The settings dialog has a button with this same id, where it opens the logo import instead, so
// what the id does depends on which dialog receives it.
constexpr int ID_SETTINGS = 1148;
constexpr int ID_EDIT_DUT = 1161;
constexpr int ID_INVALID_GROUP = 1197;
constexpr int ID_SHOW_INVALID = 1198;
constexpr int ID_HIDE_INVALID = 1199;
// Indexed by phase from 0. The same index is the bit position in g_export_options.phases.
constexpr int ID_PHASES[3] = {1151, 1152, 1153};
constexpr int ID_SINGLE_SHEET = 1146;
constexpr int ID_DB_GRAPHS = 1179;
constexpr int ID_READ_ONLY = 1157;
constexpr int ID_EXCEL_LABEL = 1159;
constexpr int ID_EXCEL_FIELD = 1158;
constexpr int ID_EXCEL_BROWSE = 1160;
constexpr int ID_EXCEL_CLEAR = 1416;
constexpr int ID_PLAIN_LABEL = 1110;
constexpr int ID_PLAIN_FIELD = 1109;
constexpr int ID_PLAIN_BROWSE = 1111;

// Controls that receive the base font when the dialog opens. A control added to the dialog has to
// be listed here too, or it keeps the font it was created with.
constexpr int EXPORT_DIALOG_IDS[] = {ID_EXCEL, ID_CSV, ID_PDF, ID_VAVOZO, ID_SETTINGS, ID_EDIT_DUT, ID_INVALID_GROUP,
                                     ID_SHOW_INVALID, ID_HIDE_INVALID, ID_PHASES[0], ID_PHASES[1], ID_PHASES[2],
                                     ID_SINGLE_SHEET, ID_DB_GRAPHS, ID_READ_ONLY, ID_EXCEL_LABEL, ID_EXCEL_FIELD,
                                     ID_EXCEL_BROWSE, ID_EXCEL_CLEAR, ID_PLAIN_LABEL, ID_PLAIN_FIELD, ID_PLAIN_BROWSE,
                                     IDOK, IDCANCEL};

constexpr const char* SHOW_INVALID_HINT =
    "Show Invalid Data displays the true measured values, including values not used in calculations by the standard "
    "such as values below 5mA/0.06% of the input current";
// Fixed-width, zero-padded fields from year down to second, so month 3 is written 03 and names
// sort in time order. The result also contains no character that a Windows file name forbids.
constexpr const char* FILE_NAME_FORMAT = "%04d_%02d_%02d_%02d_%02d_%02d";

// Dialog 222.
constexpr int ID_LOCALE_COMBO = 1376;
constexpr int ID_DECIMAL = 1379;
constexpr int ID_THOUSANDS = 1380;
constexpr int ID_EXAMPLE = 1382;
constexpr int ID_PAGE_GROUP = 1177;
constexpr int COMBO_DROPPED_WIDTH = 120;
// The position in this list is the combo item number, and for the first four it is also the number
// format code. Reordering the entries would change the meaning of the stored NumFormatType.
constexpr const char* NUMBER_FORMAT_ITEMS[] = {"Default", "UK/US (forced)", "France (forced)", "Germany (forced)",
                                               "Custom"};
// Index of "Custom" in NUMBER_FORMAT_ITEMS. It is kept apart from NUM_FORMAT_CUSTOM, the code that
// is stored, and the two functions below translate between them.
constexpr int CUSTOM_ITEM = 4;
// Six digits before the point and three after, so the example has room for both a thousands and a
// decimal separator.
constexpr double EXAMPLE_NUMBER = 123456.789;
constexpr const char* FORBIDDEN_SEPARATORS = "+-*\\/\"\t`$";

// Pairs a radio button's id with the page format code it stands for, so that selecting and reading
// back use one table and cannot disagree.
struct PageRadio {
    int id;
    int code;
};
constexpr PageRadio PAGE_RADIOS[] = {
    {1174, PAGE_A4},           {1176, PAGE_JAPANESE_A4_OPTION_2}, {1175, PAGE_JAPANESE_A4_OPTION_1},
    {1147, PAGE_LETTER},       {1328, PAGE_KOREAN_A4},
};
constexpr int SETTINGS_DIALOG_IDS[] = {ID_PAGE_GROUP, 1174, 1175, 1176, 1328, 1147, 1374, ID_LOCALE_COMBO, ID_DECIMAL,
                                       ID_THOUSANDS, ID_EXAMPLE, ID_SETTINGS, IDOK, IDCANCEL};

constexpr int FONT_BASE = 0;
constexpr int IMPORT_LOGO_DIALOG = 138;

bool ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void tick(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
void show(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }

// N is deduced from the array, so the id lists can grow without a separate count. WM_SETFONT does
// not hand the font over to the control, so the g_fonts entry must outlive the dialog.
template <std::size_t N>
void give_base_font(HWND dialog, const int (&ids)[N]) {
    for (int id : ids) SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[FONT_BASE]), TRUE);
}

// Number of phases the test kind covers: 3, 2, or 1 for every kind that is neither three-phase nor
// two-phase.
int export_phase_count() {
    if (kind_is_three_phase(g_test_kind)) return 3;
    if (kind_is_two_phase(g_test_kind)) return 2;
    return 1;
}

// The choice whose radio is selected: 1 Excel, 3 PDF, 0 CSV, 2 VAVozo.
int selected_choice(HWND dialog) {
    if (ticked(dialog, ID_EXCEL)) return EXPORT_EXCEL;
    if (ticked(dialog, ID_CSV)) return EXPORT_TEXT;
    if (ticked(dialog, ID_VAVOZO)) return EXPORT_TEST_FILE;
    // PDF is the fallback, so the answer is a valid choice even when no radio is ticked. It agrees
    // with the choice the dialog opens with.
    return EXPORT_PDF;
}

// Ticks and enables the first n phase boxes and clears and disables the rest. For a two-phase test
// n is 2, so boxes 0 and 1 are on and box 2 is off. Clearing matters as much as disabling, because
// phase_bits reads the tick of a disabled box as well.
void choose_phases(HWND dialog) {
    const int n = export_phase_count();
    for (int p = 0; p < 3; ++p) {
        tick(dialog, ID_PHASES[p], p < n);
        enable(dialog, ID_PHASES[p], p < n);
    }
    // A waveform check of a Class C waveform product without harmonics tests covers phase 1 only.
    if (g_harm_test_count == 0 && waveform_analysis_held() && g_harmonics_settings.Class == HARM_CLASS_C_WAVEFORM) {
        for (int p = 1; p < 3; ++p) {
            tick(dialog, ID_PHASES[p], false);
            enable(dialog, ID_PHASES[p], false);
        }
    }
}

// Puts the dialog into its starting state: no location, PDF selected, invalid data hidden and
// read-only ticked. Both globals are cleared because they outlive the dialog and would otherwise
// carry a location over from the previous export.
void export_open(HWND dialog) {
    g_export_dialog_path[0] = '\0';
    g_export_excel_path[0] = u'\0';
    // The id range 1104 to 1387 also spans other buttons, such as the phase boxes 1151 to 1153, so
    // the calls that set their starting ticks come after this one.
    CheckRadioButton(dialog, ID_EXCEL, ID_PDF, ID_PDF);
    for (int id : {ID_EXCEL, ID_CSV, ID_VAVOZO}) tick(dialog, id, false);
    tick(dialog, ID_PDF, true);
    if (g_test_kind == KIND_FLICKER_SIMULATION) {
        enable(dialog, ID_EXCEL, true);
        enable(dialog, ID_PDF, true);
        // A flicker simulation can go to Excel or PDF only, and its phases are not open to choice,
        // so choose_phases is skipped as well.
        for (int id : {ID_CSV, ID_VAVOZO, ID_PHASES[0], ID_PHASES[1], ID_PHASES[2], ID_SINGLE_SHEET}) enable(dialog, id, false);
    } else {
        for (int id : {ID_EXCEL, ID_PDF, ID_CSV, ID_VAVOZO}) enable(dialog, id, true);
        choose_phases(dialog);
    }
    GetLocalTime(&g_export_dialog_time);
    enable(dialog, ID_SHOW_INVALID, true);
    enable(dialog, ID_HIDE_INVALID, true);
    tick(dialog, ID_SHOW_INVALID, false);
    tick(dialog, ID_HIDE_INVALID, true);
    tick(dialog, ID_READ_ONLY, true);
    give_base_font(dialog, EXPORT_DIALOG_IDS);
    ui_create_tooltip(GetDlgItem(dialog, ID_SHOW_INVALID), dialog, SHOW_INVALID_HINT);
    enable(dialog, IDOK, true);
    SetDlgItemTextA(dialog, ID_EXCEL_FIELD, EXPORT_LOCATION_PLACEHOLDER);
    SetDlgItemTextA(dialog, ID_PLAIN_FIELD, EXPORT_LOCATION_PLACEHOLDER);
    center_window_on_monitor(dialog, GetParent(dialog));
    // Matches the PDF radio ticked above. Without this call the controls would not follow the
    // selection until the user clicked a radio.
    export_dlg_show_controls(dialog, EXPORT_PDF);
}

// The name has no extension; for a plain file export_path_with_extension supplies one on OK, and
// for Excel export_take_excel_path does. A four-digit year gives 19 characters, far below the 260
// of the buffer.
void default_file_name(const SYSTEMTIME& t, char (&out)[260]) {
    std::snprintf(out, sizeof out, FILE_NAME_FORMAT, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// A location given up, or one chosen for another kind of file, is shown as none and kept as none, so
// the field never names a file OK would not write, nor OK write one the field does not name.
void forget_plain_location(HWND dialog) {
    g_export_dialog_path[0] = '\0';
    SetDlgItemTextA(dialog, ID_PLAIN_FIELD, EXPORT_LOCATION_PLACEHOLDER);
}

// Asks for the location of a text, PDF or VAVOZO file, with a filter that follows the selected
// radio. The outcome goes to both the global and the field, so the two stay in step; cancelling
// clears both.
void browse_plain(HWND dialog) {
    const int choice = selected_choice(dialog);
    std::string filter;
    if (choice == EXPORT_TEXT) filter = export_save_filter("Text File\t.txt", "*.txt");
    else if (choice == EXPORT_PDF) filter = export_save_filter("PDF File\t.pdf", "*.pdf");
    else filter = export_save_filter("VAVOZO Test File\t.vavozo", "*.vavozo");
    // In and out buffer: it brings the suggested name into the save dialog and holds the full path
    // afterwards. It must therefore be filled before the call.
    char file[260];
    default_file_name(g_export_dialog_time, file);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    // The structure only borrows this pointer, so filter has to stay alive and unchanged until the
    // save dialog returns.
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Choose file location";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn)) {
        forget_plain_location(dialog);
        return;
    }
    std::snprintf(g_export_dialog_path, sizeof g_export_dialog_path, "%s", file);
    if (g_export_dialog_path[0] != '\0') enable(dialog, IDOK, true);
    SetDlgItemTextA(dialog, ID_PLAIN_FIELD, g_export_dialog_path);
}

// The default file names are plain digits and underscores.
std::u16string ascii_to_wide(const char* ascii) {
    std::u16string w;
    for (const char* p = ascii; *p; ++p) w.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return w;
}

// Wide-character counterpart of browse_plain for the workbook. Reached through the field, it
// suggests the time the export dialog opened; reached through the button, it takes the current
// time, so each press can suggest a new name.
void browse_excel(HWND dialog, bool from_field) {
    SYSTEMTIME now = g_export_dialog_time;
    if (!from_field) GetLocalTime(&now);
    char name[260];
    default_file_name(now, name);
    WCHAR file[260] = {};
    const std::u16string initial = ascii_to_wide(name);
    // copy adds no terminator. The zero-filled array supplies it, and the 19-character name leaves
    // plenty of room.
    initial.copy(file, initial.size());
    // The system expects description, null, pattern and then two nulls. The nulls are added as
    // counted strings because a plain literal would be cut off at its first null.
    const std::u16string filter = u"Excel Spreadsheet File\t.xlsx" + std::u16string(1, u'\0') + u"*.xlsx" +
                                  std::u16string(2, u'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrTitle = u"Choose file location";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&ofn)) {
        g_export_excel_path[0] = u'\0';
        SetDlgItemTextA(dialog, ID_EXCEL_FIELD, EXPORT_LOCATION_PLACEHOLDER);
        return;
    }
    std::char_traits<char16_t>::copy(g_export_excel_path, file, 260);
    g_export_excel_path[259] = u'\0';
    std::string shown;
    // The narrow text is for display only, since the field is set through the ANSI call. The wide
    // path in the global is the one that OK passes on.
    wide_to_narrow(shown, g_export_excel_path);
    SetDlgItemTextA(dialog, ID_EXCEL_FIELD, shown.c_str());
}

// The zeroed buffer makes a failed read come back as an empty string. Text longer than 519
// characters is cut.
std::string field_text(HWND dialog, int id) {
    char text[520] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Packs the phase ticks into a mask, bit 0 for the first phase. With the first and third boxes
// ticked the result is 1 | 4 = 5, which phase_chosen later takes apart.
int phase_bits(HWND dialog) {
    int bits = 0;
    for (int p = 0; p < 3; ++p)
        if (ticked(dialog, ID_PHASES[p])) bits |= 1 << p;
    return bits;
}

// Validates the location first. If export_take_excel_path refuses, the dialog stays open and the
// options below keep their old values; otherwise the ticks are copied to g_export_options and the
// dialog ends.
void ok_excel(HWND dialog) {
    const bool read_only = ticked(dialog, ID_READ_ONLY);
    if (!export_take_excel_path(dialog, read_only, field_text(dialog, ID_EXCEL_FIELD).empty(), g_export_excel_path))
        return;
    g_export_options.read_only = read_only ? 1 : 0;
    g_export_options.add_db_graphs = ticked(dialog, ID_DB_GRAPHS) ? 1 : 0;
    g_export_options.show_invalid = ticked(dialog, ID_SHOW_INVALID) ? 1 : 0;
    g_export_options.single_worksheet = ticked(dialog, ID_SINGLE_SHEET) ? 1 : 0;
    g_export_options.phases = phase_bits(dialog);
    g_export_options.page_format = g_page_format;
    EndDialog(dialog, EXPORT_EXCEL);
}

// Finishes the three non-Excel choices. Unlike ok_excel, an unusable location does not leave the
// dialog open for another try: it ends as cancelled after the message.
void ok_plain(HWND dialog, int choice) {
    // Indexed by the choice code: 0 text, 1 Excel, 2 VAVOZO, 3 PDF. The Excel slot only holds the
    // place, because that choice goes to ok_excel.
    static constexpr const char* extension_of[] = {".txt", "", ".vavozo", ".pdf"};
    if (choice == EXPORT_PDF) g_export_options.phases = phase_bits(dialog);
    char path[260];
    if (!export_path_with_extension(g_export_dialog_path, extension_of[choice], path)) {
        MessageBoxA(dialog, "Invalid save location", "Error", MB_OK | MB_ICONWARNING);
        EndDialog(dialog, EXPORT_CANCELLED);
        return;
    }
    std::snprintf(g_export_path, sizeof g_export_path, "%s", path);
    EndDialog(dialog, choice);
}

// Routes every control notification. Only the two location fields look at the notification code,
// because edit controls send several and just the gain of focus should open a save dialog.
void export_command(HWND dialog, int id, int code) {
    switch (id) {
        // The plain location is left alone here, since Excel does not use it. It is dropped on the
        // way back, when one of the other radios is clicked.
        case ID_EXCEL: export_dlg_show_controls(dialog, EXPORT_EXCEL); break;
        case ID_PDF:
        case ID_CSV:
        case ID_VAVOZO:
            forget_plain_location(dialog);
            export_dlg_show_controls(dialog, selected_choice(dialog));
            break;
        case ID_PLAIN_FIELD:
            if (code != EN_SETFOCUS) break;
            // Focus moves to the button before the save dialog opens. If it stayed on the field,
            // closing the save dialog would return focus there and open it again. The Excel field
            // below does the same.
            SetFocus(GetDlgItem(dialog, ID_PLAIN_BROWSE));
            browse_plain(dialog);
            break;
        case ID_PLAIN_BROWSE: browse_plain(dialog); break;
        case ID_EXCEL_FIELD:
            if (code != EN_SETFOCUS) break;
            SetFocus(GetDlgItem(dialog, ID_EXCEL_BROWSE));
            browse_excel(dialog, true);
            break;
        case ID_EXCEL_BROWSE: browse_excel(dialog, false); break;
        case ID_EXCEL_CLEAR:
            SetDlgItemTextA(dialog, ID_EXCEL_FIELD, EXPORT_LOCATION_PLACEHOLDER);
            g_export_excel_path[0] = u'\0';
            break;
        case ID_SETTINGS: DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(EXPORT_SETTINGS_DIALOG), dialog, dlg_export_settings, 0); break;
        case ID_EDIT_DUT: DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(DUT_DETAILS_DIALOG), dialog, dlg_dut_details, 0); break;
        case IDOK: {
            // The choice is read from the radios at this moment and becomes the dialog result, so
            // no separate copy of the selection has to be kept up to date.
            const int choice = selected_choice(dialog);
            if (choice == EXPORT_EXCEL) ok_excel(dialog);
            else ok_plain(dialog, choice);
            break;
        }
        case IDCANCEL: EndDialog(dialog, EXPORT_CANCELLED); break;
        default: break;
    }
}

// ---- Export Settings (222)

int combo_item_of(int type) {
    if (type == NUM_FORMAT_CUSTOM) return CUSTOM_ITEM;
    return (type >= 0 && type < CUSTOM_ITEM) ? type : 0;
}

// Reverse of combo_item_of. CB_GETCURSEL gives -1 when nothing is selected, and that becomes code
// 0.
int format_code_of_item(int item) { return item >= CUSTOM_ITEM ? NUM_FORMAT_CUSTOM : (item < 0 ? 0 : item); }

// Renders the sample number with the format selected in the combo, not the saved one, so the user
// sees the effect before pressing OK. It also opens the separator fields for editing only while
// "Custom" is selected.
void update_example(HWND dialog) {
    const int item = static_cast<int>(SendDlgItemMessageA(dialog, ID_LOCALE_COMBO, CB_GETCURSEL, 0, 0));
    std::ostringstream text;
    imbue_number_format(text, format_code_of_item(item));
    text << std::fixed << std::setprecision(3) << EXAMPLE_NUMBER;
    SetDlgItemTextA(dialog, ID_EXAMPLE, text.str().c_str());
    const bool custom = item == CUSTOM_ITEM;
    enable(dialog, ID_DECIMAL, custom);
    enable(dialog, ID_THOUSANDS, custom);
}

void show_separator(HWND dialog, int id, char c) {
    const char text[2] = {c, '\0'};
    SetDlgItemTextA(dialog, id, text);
}

// Signs, quotes, tab, letters, digits and any character beyond ASCII ("£" among them) would
// make numbers unreadable; so would an empty separator.
bool separator_allowed(const std::string& text) {
    if (text.size() != 1) return false;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c >= 0x80 || std::isalnum(c)) return false;
    return std::strchr(FORBIDDEN_SEPARATORS, static_cast<char>(c)) == nullptr;
}

// Runs on each edit of a separator field. An allowed character takes effect at once through its
// setter, ahead of OK. Anything else is replaced by the character in force: typing + while . is in
// force puts the . back.
void separator_changed(HWND dialog, int id) {
    const std::string text = field_text(dialog, id);
    const char in_force = id == ID_DECIMAL ? g_decimal_char.load() : g_thousands_char.load();
    if (!separator_allowed(text)) {
        // Setting the text raises EN_CHANGE and so re-enters this function. The test stops that
        // from going round forever when the character in force is itself one that
        // separator_allowed rejects.
        if (text.size() != 1 || text[0] != in_force) show_separator(dialog, id, in_force);
        // Selects the whole text, so the next key replaces it. With the one-character limit a key
        // typed beside the old character would not be accepted.
        SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
        return;
    }
    if (id == ID_DECIMAL) set_decimal_char(text[0]);
    else set_thousands_char(text[0]);
    update_example(dialog);
}

// Fills the dialog from the current settings. The combo must have its items and selection before
// the separators are shown, because setting those fields raises EN_CHANGE, which leads to
// update_example and its reading of the combo.
void settings_open(HWND dialog) {
    for (const char* item : NUMBER_FORMAT_ITEMS)
        SendDlgItemMessageA(dialog, ID_LOCALE_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageA(dialog, ID_LOCALE_COMBO, CB_SETCURSEL, combo_item_of(g_num_format_type.load()), 0);
    for (int id : {ID_DECIMAL, ID_THOUSANDS}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 1, 0);
    show_separator(dialog, ID_DECIMAL, g_decimal_char.load());
    show_separator(dialog, ID_THOUSANDS, g_thousands_char.load());
    update_example(dialog);
    page_format_select(dialog, g_page_format);
    give_base_font(dialog, SETTINGS_DIALOG_IDS);
    SendDlgItemMessageA(dialog, ID_LOCALE_COMBO, CB_SETDROPPEDWIDTH, COMBO_DROPPED_WIDTH, 0);
    center_window_on_monitor(dialog, GetParent(dialog));
}

// Stores one value as text under ExportSettings. The format decides how the int is read: "%d"
// writes a number, "%c" the character with that code. The longest 32-bit number takes 11
// characters, so 16 are enough.
void write_setting(const char* key, const char* format, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    WritePrivateProfileStringA("ExportSettings", key, text, g_settings_ini_path);
}

// Takes over the combo and page choices and saves all four values. The separators come from their
// globals instead of the fields, because separator_changed has already put the accepted characters
// there.
void settings_ok(HWND dialog) {
    const int item = static_cast<int>(SendDlgItemMessageA(dialog, ID_LOCALE_COMBO, CB_GETCURSEL, 0, 0));
    g_num_format_type = format_code_of_item(item);
    g_page_format = page_format_selected(dialog);
    write_setting("NumFormatType", "%d", g_num_format_type.load());
    write_setting("NumFormatDecimal", "%c", g_decimal_char.load());
    write_setting("NumFormatThousand", "%c", g_thousands_char.load());
    write_setting("PageFormat", "%d", g_page_format);
    EndDialog(dialog, IDOK);
}

}  // namespace

// Shows the controls that belong to the choice and hides the others. The Excel options appear only
// for Excel, the plain location for all other choices, and the phase boxes for Excel and PDF.
// Hiding leaves ticks untouched, so they survive switching back and forth.
void export_dlg_show_controls(HWND dialog, int choice) {
    const bool excel = choice == EXPORT_EXCEL;
    const bool phases = excel || choice == EXPORT_PDF;
    show(dialog, ID_SINGLE_SHEET, excel);
    // Needs both the Excel choice and a harmonics test kind; a flicker test does not offer it.
    show(dialog, ID_DB_GRAPHS, excel && kind_is_harmonics(g_test_kind));
    for (int id : {ID_INVALID_GROUP, ID_SHOW_INVALID, ID_HIDE_INVALID, ID_READ_ONLY, ID_EXCEL_LABEL, ID_EXCEL_FIELD,
                   ID_EXCEL_BROWSE, ID_EXCEL_CLEAR})
        show(dialog, id, excel);
    for (int id : {ID_PLAIN_LABEL, ID_PLAIN_FIELD, ID_PLAIN_BROWSE}) show(dialog, id, !excel);
    for (int id : ID_PHASES) show(dialog, id, phases);
    enable(dialog, IDOK, true);
    enable(dialog, ID_SETTINGS, true);
}

// Sets every radio explicitly, so the old selection goes away without a separate step. A code that
// is not in the table leaves none ticked, and page_format_selected then answers A4.
void page_format_select(HWND dialog, int page_format) {
    for (const PageRadio& r : PAGE_RADIOS) tick(dialog, r.id, r.code == page_format);
}

int page_format_selected(HWND dialog) {
    for (const PageRadio& r : PAGE_RADIOS)
        if (ticked(dialog, r.id)) return r.code;
    return PAGE_A4;
}

// Builds the filter as description, null, pattern, null, null. The nulls are pushed one at a time
// because appending "\0" as a C string would add nothing. Callers must keep the returned string
// alive while the save dialog uses it.
std::string export_save_filter(const char* description, const char* pattern) {
    std::string f = description;
    f.push_back('\0');
    f += pattern;
    f.push_back('\0');
    f.push_back('\0');
    return f;
}

// Puts the chosen workbook path into the export options and tells whether the export may go on. A
// read-only export needs a location; without read-only, no location is acceptable and the stored
// path stays empty.
bool export_take_excel_path(HWND dialog, bool read_only, bool field_empty, const WCHAR* chosen) {
    // Cleared before any check, so a refusal cannot leave the path of an earlier export behind.
    g_export_options.excel_save_path[0] = u'\0';
    if (read_only && field_empty) {
        MessageBoxA(dialog, "Enter a save location for the Excel report", "Export Error", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    std::string narrow;
    wide_to_narrow(narrow, chosen);
    if (!narrow.empty() && narrow != EXPORT_LOCATION_PLACEHOLDER) {
        std::u16string path(chosen);
        // The save dialog is given no default extension, so a typed name such as report arrives
        // bare and becomes report.xlsx here.
        if (path.find(u".xlsx") == std::u16string::npos) path += u".xlsx";
        if (path.size() < EXPORT_PATH_SIZE) {
            path.copy(g_export_options.excel_save_path, path.size());
            g_export_options.excel_save_path[path.size()] = u'\0';
        }
    } else if (read_only) {
        MessageBoxA(dialog, "Invalid save location", "Error", MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// Turns the picked location into the final path, adding the extension when the path does not
// contain it: report with .pdf becomes report.pdf. An empty path, the placeholder or a result of
// 260 or more characters returns false and leaves out unwritten, so callers must check the result
// before using it.
bool export_path_with_extension(const char* path, const char* extension, char (&out)[260]) {
    const std::string p = path;
    if (p.empty() || p == EXPORT_LOCATION_PLACEHOLDER) return false;
    const std::string full = p.find(extension) == std::string::npos ? p + extension : p;
    // The last byte is for the terminator, so 259 characters is the longest path that passes.
    // Refusing here prevents snprintf from silently shortening the file name.
    if (full.size() >= sizeof out) return false;
    std::snprintf(out, sizeof out, "%s", full.c_str());
    return true;
}

// Dialog procedure of the export dialog. The modal call returns the value given to EndDialog: the
// choice code after a successful OK, or EXPORT_CANCELLED for Cancel, the close box and an unusable
// plain location.
INT_PTR CALLBACK dlg_test_export(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: export_open(dialog); return TRUE;
        case WM_COMMAND: export_command(dialog, LOWORD(wparam), HIWORD(wparam)); return TRUE;
        case WM_CLOSE: EndDialog(dialog, EXPORT_CANCELLED); return TRUE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK dlg_export_settings(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: settings_open(dialog); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wparam);
            const int code = HIWORD(wparam);
            if (id == ID_LOCALE_COMBO && code == CBN_SELCHANGE) update_example(dialog);
            else if ((id == ID_DECIMAL || id == ID_THOUSANDS) && code == EN_CHANGE) separator_changed(dialog, id);
            else if (id == ID_DECIMAL || id == ID_THOUSANDS) update_example(dialog);
            else if (id == ID_SETTINGS)
                DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IMPORT_LOGO_DIALOG), dialog, import_logo_dlgproc, 0);
            else if (id == IDOK) settings_ok(dialog);
            else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
    }
}

namespace {

constexpr int PHASE_COUNT = 3;
// The launchers' option byte for a test of the wizard test window.
constexpr std::uint8_t WIZARD_TEST_OPTION = 1;

// Reads one bit of the mask built by phase_bits. With a mask of 5, phases 0 and 2 are chosen and
// phase 1 is not.
bool phase_chosen(int phase) { return (g_export_options.phases & (1 << phase)) != 0; }

}  // namespace

// Exports a harmonics test to the given target, using the paths and options the export dialog left
// in the globals. The test is marked as exported only at the end, which a failed text export or a
// cancelled dialog does not reach.
void test_export_harmonics(HWND window, int target) {
    g_export_options.report_title[0] = '\0';
    switch (target) {
        case EXPORT_TEXT:
            // A text file that could not be written leaves the test unexported.
            if (!export_harmonics_text(g_export_path, g_harm_results_path, 1)) return;
            break;
        case EXPORT_EXCEL:
            // Starts a separate job for each chosen phase, with the phase counted from 0. The PDF
            // branch below does the same.
            for (int phase = 0; phase < PHASE_COUNT; ++phase)
                if (phase_chosen(phase))
                    export_start_harmonics_excel(window, g_harm_results_path, g_export_options.reserved, g_test_date,
                                                 g_export_options, WIZARD_TEST_OPTION, phase);
            break;
        case EXPORT_TEST_FILE:
            testfile_save_harmonics(g_export_path, g_test_kind, &g_eut_details, &g_harmonics_settings,
                                    &g_flicker_settings, g_standard_set);
            break;
        case EXPORT_PDF:
            comms_log_write("PDF: Export Start\n");
            for (int phase = 0; phase < PHASE_COUNT; ++phase)
                if (phase_chosen(phase))
                    export_start_harmonics_pdf(window, g_export_path, g_test_date, g_export_options, phase);
            comms_log_write("PDF: Export End\n");
            break;
        default: return;  // cancelled: nothing was exported
    }
    g_test_exported = true;
}

// Flicker counterpart of test_export_harmonics, with the same targets and the same rule for
// marking the test as exported. Its Excel jobs are also given the series of their own phase.
void test_export_flicker(HWND window, int target) {
    switch (target) {
        case EXPORT_TEXT:
            if (!export_flicker_text(g_export_path)) return;
            break;
        case EXPORT_EXCEL:
            for (int phase = 0; phase < PHASE_COUNT; ++phase)
                if (phase_chosen(phase))
                    export_start_flicker_excel(window, g_flicker_results_path, g_export_options.reserved,
                                               g_flicker_series[phase], g_test_date, g_export_options,
                                               WIZARD_TEST_OPTION, phase);
            break;
        case EXPORT_TEST_FILE:
            testfile_save_flicker(g_export_path, g_test_kind, &g_eut_details, &g_harmonics_settings,
                                  &g_flicker_settings, g_standard_set);
            break;
        case EXPORT_PDF:
            for (int phase = 0; phase < PHASE_COUNT; ++phase)
                if (phase_chosen(phase)) export_start_flicker_pdf(window, g_export_path, g_test_date, g_export_options, phase);
            break;
        default: return;
    }
    g_test_exported = true;
}
