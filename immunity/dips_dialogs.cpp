// The dips window's dialogs: Run All Settings (215), the immunity Export dialog (197) that every
// immunity window opens, and Create Sequence (196).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/file_utils.h"
#include "app/settings.h"
#include "app/subclass_procs.h"
#include "app/startup.h"
#include "app/text_utils.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "export/export_job.h"
#include "immunity/dcdips_window.h"
#include "immunity/dcripple_window.h"
#include "immunity/dips_config.h"
#include "immunity/dips_sequences.h"
#include "immunity/dips_window.h"
#include "immunity/dips_window_internal.h"
#include "testrun/export_dialogs.h"
#include "testrun/finished_test_dialogs.h"
#include "wizard/test_kinds.h"

namespace {

// The buffer has one character more than max_chars for the terminator, and the count returned by
// Windows then trims it off. An empty field gives an empty string, and longer text is cut at
// max_chars.
std::string item_text(HWND dialog, int id, int max_chars = 259) {
    std::string text(static_cast<std::size_t>(max_chars) + 1, '\0');
    const UINT n = GetDlgItemTextA(dialog, id, text.data(), max_chars + 1);
    text.resize(n);
    return text;
}

void set_item(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }
void show_item(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }
void enable_item(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
bool ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// The last argument, TRUE, makes the control redraw at once in the new font.
void font_of(HWND dialog, int id, int font) {
    SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[font]), TRUE);
}

// ---- Run All Settings (215)

constexpr int kPauseEdits[3] = {1334, 1337, 1340};
// Index i means the same pause here, in kPauseEdits and in pause_fields, so the three must keep
// one order: events, phases, tests.
constexpr const DipsPauseRule* kPauseRules[3] = {&kPauseBetweenEvents, &kPauseBetweenPhases, &kPauseBetweenTests};
// The boxes stand in the order of the sound flag arrays in run_all_open and run_all_begin; a
// change to one needs the same change in the others.
constexpr int kSoundBoxes[5] = {1343, 1344, 1345, 1346, 1347};

// Returns the address of the setting, so the dialog's opening reads and its OK writes through one
// mapping. i must be 0 to 2.
std::int32_t* pause_fields(RunAllSettings& s, int i) {
    std::int32_t* fields[3] = {&s.pause_between_events_ms, &s.pause_between_phases_ms, &s.pause_between_tests_ms};
    return fields[i];
}

void run_all_open(HWND dialog) {
    for (int id = 1331; id <= 1352; ++id) font_of(dialog, id, 0);
    for (int id : {1, 2}) font_of(dialog, id, 0);
    // These two fonts come after the loop, which has already given both controls font 0.
    font_of(dialog, 1331, 5);
    font_of(dialog, 1348, 1);
    RunAllSettings& s = g_run_all_settings;
    for (int i = 0; i < 3; ++i) set_item(dialog, kPauseEdits[i], dips_ui::pause_text(*pause_fields(s, i)));
    const bool sounds[5] = {s.sound_event_start, s.sound_event_end, s.sound_test_end, s.sound_sequence_change,
                            s.sound_configuration_change};
    for (int i = 0; i < 5; ++i) CheckDlgButton(dialog, kSoundBoxes[i], sounds[i] ? BST_CHECKED : BST_UNCHECKED);
    // The pause between phases can be edited for a three-phase test only. run_all_begin still
    // reads and checks the disabled field, so it must hold a valid pause text.
    enable_item(dialog, 1336, g_dips_three_phase);
    enable_item(dialog, 1337, g_dips_three_phase);
}

void run_all_begin(HWND dialog) {
    // Each pause is played as typed, to the millisecond; letters are no pause.
    std::string typed[3];
    // The pauses wait here until all three have passed. A refusal in the third field leaves the
    // stored settings untouched and the dialog open.
    int pauses[3];
    for (int i = 0; i < 3; ++i) {
        typed[i] = item_text(dialog, kPauseEdits[i], 127);
        const std::optional<int> ms = dips_pause_ms(typed[i], *kPauseRules[i]);
        if (!ms) {
            MessageBoxA(dialog, kPauseRules[i]->refusal, "", MB_OK);
            return;
        }
        pauses[i] = *ms;
    }
    // The settings are stored before the run is prepared and the output switched on, so those
    // steps find the new values.
    RunAllSettings& s = g_run_all_settings;
    for (int i = 0; i < 3; ++i) *pause_fields(s, i) = pauses[i];
    bool* flags[5] = {&s.sound_event_start, &s.sound_event_end, &s.sound_test_end, &s.sound_sequence_change,
                      &s.sound_configuration_change};
    for (int i = 0; i < 5; ++i) *flags[i] = ticked(dialog, kSoundBoxes[i]);
    dips_run_all_prepare();
    // The window gets the pauses between events and between phases, each made from the typed text
    // and its milliseconds. The pause between tests is stored but not shown here.
    dips_ui::set_text(18276, dips_ui::pause_shown(typed[0], pauses[0]));
    dips_ui::set_text(18279, dips_ui::pause_shown(typed[1], pauses[1]));
    dips_output_on();
    // Events are played only on an output confirmed on: without it the run waits for Start Source.
    g_dips_run_all = source_ready_for_run();
    if (!g_dips_run_all) g_dips_run_state = 0;
    // The result is 1 whether or not the source was ready, so it does not tell that the run has
    // started; g_dips_run_all does.
    EndDialog(dialog, 1);
}

// ---- Export (197)

constexpr int ID_EXCEL = 1104;
constexpr int ID_PDF = 1387;
constexpr int ID_CSV = 1105;
constexpr int ID_OWN_FILE = 1149;
constexpr int ID_READ_ONLY = 1157;
constexpr int ID_EXCEL_FIELD = 1158;
constexpr int ID_EXCEL_BROWSE = 1160;
constexpr int ID_EXCEL_CLEAR = 1416;
constexpr int ID_FILE_FIELD = 1109;
constexpr int ID_FILE_BROWSE = 1111;
constexpr int ID_SETTINGS = 1148;
constexpr int ID_EDIT_DUT = 1161;

// Each window's Export dialog keeps its own pair of working paths and its own CSV rule.
enum class CsvChoice { by_test_kind, offered, never };
// The narrow path serves the PDF, text and test file choices together, the wide one Excel alone.
// Both arrays count 260 characters with the terminator.
struct ExportMember {
    char path[260] = {};
    WCHAR excel_path[260] = {};
    CsvChoice csv = CsvChoice::by_test_kind;
};
ExportMember g_dips_export{{}, {}, CsvChoice::by_test_kind};
ExportMember g_dcdips_export{{}, {}, CsvChoice::offered};
ExportMember g_dcripple_export{{}, {}, CsvChoice::never};
// The helpers below reach their dialog's paths through this pointer, which export_dlgproc sets
// when a dialog opens. It allows for one Export dialog at a time: a second one opened over the
// first would redirect the first one's helpers.
ExportMember* g_export_member = &g_dips_export;

// PDF is the answer when none of the other three is ticked, so there is always a valid choice.
int export_choice(HWND dialog) {
    if (ticked(dialog, ID_EXCEL)) return EXPORT_EXCEL;
    if (ticked(dialog, ID_CSV)) return EXPORT_TEXT;
    if (ticked(dialog, ID_OWN_FILE)) return EXPORT_TEST_FILE;
    return EXPORT_PDF;
}

// Both paths outlive the dialog, so they are emptied at each opening; otherwise OK could use a
// location from the last export while the field shows the placeholder.
void export_open(HWND dialog) {
    g_export_member->path[0] = '\0';
    g_export_member->excel_path[0] = u'\0';
    for (int id : {ID_EXCEL, ID_CSV, ID_OWN_FILE}) CheckDlgButton(dialog, id, BST_UNCHECKED);
    CheckDlgButton(dialog, ID_PDF, BST_CHECKED);
    set_item(dialog, ID_FILE_FIELD, EXPORT_LOCATION_PLACEHOLDER);
    ui_subclass_skip_create(GetDlgItem(dialog, ID_EXCEL_FIELD));
    set_item(dialog, ID_EXCEL_FIELD, EXPORT_LOCATION_PLACEHOLDER);
    CheckDlgButton(dialog, ID_READ_ONLY, BST_CHECKED);
    const int kind = g_test_kind;
    const bool fluctuation_kind = kind == 19 || kind == 20 || kind == 35 || kind == 36;
    const CsvChoice csv = g_export_member->csv;
    // With by_test_kind, kind 19 turns the CSV choice off and a kind outside the four turns it on.
    // The offered and never rules give the same answer for every kind.
    enable_item(dialog, ID_CSV, csv == CsvChoice::offered || (csv == CsvChoice::by_test_kind && !fluctuation_kind));
    for (int id : {1, 2, ID_SETTINGS, ID_EDIT_DUT, ID_EXCEL, ID_PDF, ID_CSV, ID_OWN_FILE, ID_READ_ONLY, 1159,
                   ID_EXCEL_FIELD, ID_EXCEL_BROWSE, ID_EXCEL_CLEAR, 1110, ID_FILE_FIELD, ID_FILE_BROWSE})
        font_of(dialog, id, 0);
    enable_item(dialog, IDOK, true);
    center_window_over(dialog, GetParent(dialog));
    // The controls shown must match the PDF tick set above.
    export_dlg_show_controls(dialog, EXPORT_PDF);
}

// Proposes a file name from the local time, year first and each part padded with zeros (month 3
// becomes 03), so that names sort by time. It carries no extension; the callers add one.
std::string default_name() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char name[260];
    std::snprintf(name, sizeof name, "%04d_%02d_%02d_%02d_%02d_%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return name;
}

// A location given up, or one chosen for another kind of file, is shown as none and kept as none, so
// the field never names a file OK would not write, nor OK write one the field does not name.
void forget_file(HWND dialog) {
    g_export_member->path[0] = '\0';
    set_item(dialog, ID_FILE_FIELD, EXPORT_LOCATION_PLACEHOLDER);
}

// The member's path serves as the save dialog's own buffer: it goes in with a proposed name and
// comes out with the chosen one. Every way out without a confirmed file must therefore go through
// forget_file.
void browse_file(HWND dialog, bool from_field) {
    const int choice = export_choice(dialog);
    std::snprintf(g_export_member->path, sizeof g_export_member->path, "%s", default_name().c_str());
    const std::string filter = choice == EXPORT_TEXT  ? export_save_filter("Text File\t.txt", "*.txt")
                               : choice == EXPORT_PDF ? export_save_filter("PDF File\t.pdf", "*.pdf")
                                                      : export_save_filter("ZOR Source Test File", "*.vovava");
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    // The structure keeps only a pointer, so the filter string has to live until the dialog has
    // returned.
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = g_export_member->path;
    ofn.nMaxFile = sizeof g_export_member->path;
    ofn.lpstrTitle = "Choose file location";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetSaveFileNameA(&ofn)) {
        // Without this a cancelled dialog would leave the proposed name in the path, and OK would
        // take it for a chosen file.
        forget_file(dialog);
        return;
    }
    // The extension follows the same choice as the filter, and export_ok repeats this mapping; the
    // three must agree for a new format.
    const char* extension = choice == EXPORT_TEXT ? ".txt" : choice == EXPORT_PDF ? ".pdf" : ".vovava";
    char path[260];
    if (!export_path_with_extension(g_export_member->path, extension, path)) {
        forget_file(dialog);
        return;
    }
    std::snprintf(g_export_member->path, sizeof g_export_member->path, "%s", path);
    // The overwrite question comes after the extension is settled, so it is asked about the name
    // that will be written, not about the name as typed.
    if (file_exists(g_export_member->path)) {
        const std::string question =
            std::string(from_field ? "The File:\n" : "The file:\n") + g_export_member->path +
            "\nAlready exists. \n\nWould you like to overwrite this file?";
        if (MessageBoxA(dialog, question.c_str(), "Overwrite File?", MB_YESNO | MB_ICONINFORMATION) != IDYES) {
            forget_file(dialog);
            return;
        }
    }
    set_item(dialog, ID_FILE_FIELD, g_export_member->path);
    enable_item(dialog, IDOK, true);
}

// Works on a local buffer, unlike browse_file, and copies the result to the member at the end.
// Cancelling drops an earlier choice too, in the path and in the field.
void browse_excel(HWND dialog) {
    const std::string name = default_name();
    WCHAR file[260] = {};
    // The proposed name holds digits and underscores only, so each character can be widened by
    // itself. The limit of 259 keeps the terminator.
    for (std::size_t i = 0; i < name.size() && i < 259; ++i) file[i] = static_cast<char16_t>(name[i]);
    // The nulls are added as counted strings because a null inside a literal would end it on
    // conversion. One null parts the description from the pattern, and two end the list.
    const std::u16string filter =
        u"Excel Spreadsheet File\t.xlsx" + std::u16string(1, u'\0') + u"*.xlsx" + std::u16string(2, u'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrTitle = u"Choose file location";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&ofn)) {
        g_export_member->excel_path[0] = u'\0';
        set_item(dialog, ID_EXCEL_FIELD, EXPORT_LOCATION_PLACEHOLDER);
        return;
    }
    std::u16string path(file);
    // The extension is added only where it fits: 254 characters become 259, which with the
    // terminator fill the 260 of excel_path, while 255 stay as they are.
    if (path.find(u".xlsx") == std::u16string::npos && path.size() + 5 < 260) path += u".xlsx";
    // The length plus one takes the terminator along; the path is at most 259 characters here, so
    // the copy fits.
    std::char_traits<char16_t>::copy(g_export_member->excel_path, path.c_str(), path.size() + 1);
    std::string shown;
    // The narrow copy is for the field alone. The wide path in the member is the one that
    // export_ok hands on.
    wide_to_narrow(shown, g_export_member->excel_path);
    set_item(dialog, ID_EXCEL_FIELD, shown);
}

// Closes the dialog with the chosen format as its result, after leaving the options (Excel) or
// g_export_path (the other formats) for the export. A refused Excel path keeps the dialog open,
// whereas a bad path for another format closes it as cancelled.
void export_ok(HWND dialog) {
    const int choice = export_choice(dialog);
    if (choice == EXPORT_EXCEL) {
        const bool read_only = ticked(dialog, ID_READ_ONLY);
        if (!export_take_excel_path(dialog, read_only, item_text(dialog, ID_EXCEL_FIELD).empty(), g_export_member->excel_path))
            return;
        g_export_options.read_only = read_only ? 1 : 0;
        // The options are shared, so those this dialog does not ask for are set to 0 rather than
        // left at earlier values.
        g_export_options.add_db_graphs = 0;
        g_export_options.show_invalid = 0;
        g_export_options.single_worksheet = 0;
        g_export_options.phases = 0;
        g_export_options.page_format = g_page_format;
        EndDialog(dialog, EXPORT_EXCEL);
        return;
    }
    const char* extension = choice == EXPORT_TEXT ? ".txt" : choice == EXPORT_PDF ? ".pdf" : ".vovava";
    char path[260];
    if (!export_path_with_extension(g_export_member->path, extension, path)) {
        MessageBoxA(dialog, "Invalid save location", "Error", MB_OK | MB_ICONWARNING);
        EndDialog(dialog, EXPORT_CANCELLED);
        return;
    }
    // Written only once the path has passed, so a failed OK leaves the previous export path as it
    // was.
    std::snprintf(g_export_path, sizeof g_export_path, "%s", path);
    EndDialog(dialog, choice);
}

void export_command(HWND dialog, int id, int code) {
    switch (id) {
    // Choosing Excel keeps the file path, since Excel has a path of its own.
    case ID_EXCEL: export_dlg_show_controls(dialog, EXPORT_EXCEL); break;
    case ID_PDF:
    case ID_CSV:
    case ID_OWN_FILE:
        export_dlg_show_controls(dialog, export_choice(dialog));
        // The three formats share one path, so a location picked for one is dropped on a change to
        // another. A click on the format already ticked drops it as well.
        forget_file(dialog);
        break;
    case ID_FILE_FIELD:
        if (code != EN_SETFOCUS) break;
        // The field acts as a second Browse button. Focus moves away first, because a field that
        // got the focus back when the save dialog closed would send EN_SETFOCUS again and reopen
        // it.
        SetFocus(GetDlgItem(dialog, ID_FILE_BROWSE));
        browse_file(dialog, true);
        break;
    case ID_FILE_BROWSE: browse_file(dialog, false); break;
    case ID_EXCEL_FIELD:
        if (code != EN_SETFOCUS) break;
        SetFocus(GetDlgItem(dialog, ID_EXCEL_BROWSE));
        browse_excel(dialog);
        break;
    case ID_EXCEL_BROWSE: browse_excel(dialog); break;
    case ID_EXCEL_CLEAR:
        set_item(dialog, ID_EXCEL_FIELD, EXPORT_LOCATION_PLACEHOLDER);
        g_export_member->excel_path[0] = u'\0';
        break;
    case ID_SETTINGS:
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(EXPORT_SETTINGS_DIALOG), dialog, dlg_export_settings, 0);
        break;
    case ID_EDIT_DUT: DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(DUT_DETAILS_DIALOG), dialog, dlg_dut_details, 0); break;
    case IDOK: export_ok(dialog); break;
    case IDCANCEL: EndDialog(dialog, EXPORT_CANCELLED); break;
    default: break;
    }
}

// ---- Create Sequence (196)

constexpr int kRowBase = 20000;
// Each row owns 14 consecutive ids. Columns used in code: 0 adds a row, 1 type, 2 and 4 the
// levels, 6 and 8 the 50 Hz and 60 Hz cycles, 9 the tick that links them, 10 pause, 11 angle, 13
// removes the row.
constexpr int kRowIds = 14;
// The order is that of DipsEventType from 1 to 6, so a list index is the type less one.
constexpr const char* kTypeNames[6] = {"Dip",            "Interrupt",           "Variation",
                                       "Dip -1/2 cycle", "Interrupt -1/2 cycle", "Variation -1/2 cycle"};

// What the dialog must remember between messages. The first row_count rows are in use; linking is
// true while code writes the fields, so that the change messages this causes are ignored.
struct SequenceDialogState {
    int row_count = 0;
    bool editing = false;
    bool linking = false;
    std::string edited_name;
};
SequenceDialogState g_sequence_dialog;

// Row 2, column 6 gives 20000 + 28 + 6 = 20034; sequence_command turns the id back into row and
// column.
int row_id(int row, int column) { return kRowBase + kRowIds * row + column; }

// Index 4 gives type 5, a negative interruption. With nothing selected Windows returns a negative
// value, and the row counts as a dip.
int row_type(HWND dialog, int row) {
    const LRESULT selected = SendDlgItemMessageA(dialog, row_id(row, 1), CB_GETCURSEL, 0, 0);
    return selected < 0 ? 1 : static_cast<int>(selected) + 1;
}

// A field's number, with its unit when it has one; nothing for letters or an empty field, which
// the checks refuse.
std::optional<double> field_number(HWND dialog, int id, const char* unit = nullptr) {
    const std::string text = item_text(dialog, id, 127);
    return unit ? typed_number(text, unit) : plain_number(text);
}

bool three_phase_kind() { return kind_is_three_phase(g_test_kind); }

// Derives what is visible and editable from row_count and each row's type, so it must run after
// either changes. It leaves the fields' contents alone: a row removed and added again comes back
// as typed.
void sequence_rows_refresh(HWND dialog) {
    const int count = g_sequence_dialog.row_count;
    for (int i = 0; i < DIPS_EVENT_ROWS; ++i) {
        const bool used = i < count;
        const bool variation = used && dips_is_variation(row_type(dialog, i));
        // Rows are added and removed at the end only. With 3 rows in use, the add button stands on
        // row index 3 and the remove button on index 2; with every row used there is no add
        // button.
        show_item(dialog, row_id(i, 0), i == count);
        for (int c = 1; c <= 3; ++c) show_item(dialog, row_id(i, c), used);
        for (int c = 4; c <= 5; ++c) show_item(dialog, row_id(i, c), variation);
        for (int c = 6; c <= 12; ++c) show_item(dialog, row_id(i, c), used);
        enable_item(dialog, row_id(i, 11), three_phase_kind());
        show_item(dialog, row_id(i, 13), count == i + 1);
        // Only a variation's pause can be typed; for the other types sequence_command sets it to
        // 0.0.
        SendDlgItemMessageA(dialog, row_id(i, 10), EM_SETREADONLY, variation ? FALSE : TRUE, 0);
    }
    enable_item(dialog, IDOK, count > 0);
}

std::string one_decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.1f", value);
    return text;
}

std::string two_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", value);
    return text;
}

// Tells whether the two durations follow the rule of link_durations: 25 cycles at 50 Hz need 25 +
// 5 = 30 at 60 Hz, and 10 need 12. The tolerance absorbs floating-point error.
bool auto_ratio_holds(double d50, double d60) { return std::fabs((d60 - d50) - std::trunc(d50 / 5)) <= 0.01; }

void sequence_rows_init(HWND dialog, const DipsConfig* config) {
    // Setting an edit's text sends EN_CHANGE, which would make link_durations overwrite one stored
    // duration from the other while the rows are being filled.
    g_sequence_dialog.linking = true;
    for (int i = 0; i < DIPS_EVENT_ROWS; ++i) {
        HWND list = GetDlgItem(dialog, row_id(i, 1));
        SendMessageA(list, CB_RESETCONTENT, 0, 0);
        for (const char* name : kTypeNames) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    set_item(dialog, 1202, config ? config->row_label[0] : "");
    // The count may come from a file, so it is held within the rows that the dialog and the events
    // array have.
    g_sequence_dialog.row_count = config ? std::clamp(config->event_count, 0, DIPS_EVENT_ROWS) : 0;
    for (int i = 0; i < DIPS_EVENT_ROWS; ++i) {
        if (config && i < g_sequence_dialog.row_count) {
            const DipsEvent& e = config->events[i];
            // The list has no entry for an empty row, so type 0 is shown as a dip.
            const int type = std::clamp(e.type, 1, 6);
            SendDlgItemMessageA(dialog, row_id(i, 1), CB_SETCURSEL, static_cast<WPARAM>(type - 1), 0);
            // Levels are stored as fractions and shown in percent: 0.7 becomes 70.00.
            set_item(dialog, row_id(i, 2), two_decimals(e.level * 100));
            set_item(dialog, row_id(i, 4), two_decimals(e.second_level * 100));
            // Durations are stored in half cycles: 25 is shown as 12.5 cycles. The pause below is
            // halved in the same way.
            const double d50 = e.half_cycles_50hz / 2.0;
            const double d60 = e.half_cycles_60hz / 2.0;
            set_item(dialog, row_id(i, 6), one_decimal(d50));
            set_item(dialog, row_id(i, 8), one_decimal(d60));
            set_item(dialog, row_id(i, 10), one_decimal(e.pause / 2.0));
            set_item(dialog, row_id(i, 11), one_decimal(e.start_angle));
            set_item(dialog, row_id(i, 3), dips_is_variation(type) ? "% to" : "%");
            // The link is ticked only when the stored pair already follows the rule; a pair that
            // differs stays unlinked, so editing one duration does not replace the other.
            CheckDlgButton(dialog, row_id(i, 9), auto_ratio_holds(d50, d60) ? BST_CHECKED : BST_UNCHECKED);
        } else {
            // Unused rows are filled as well, so a row added later appears with usable values. The
            // defaults of 10 and 12 cycles satisfy the ticked link.
            CheckDlgButton(dialog, row_id(i, 9), BST_CHECKED);
            SendDlgItemMessageA(dialog, row_id(i, 1), CB_SETCURSEL, 0, 0);
            set_item(dialog, row_id(i, 2), two_decimals(50.0));
            set_item(dialog, row_id(i, 4), two_decimals(100.0));
            set_item(dialog, row_id(i, 6), one_decimal(10.0));
            set_item(dialog, row_id(i, 8), one_decimal(12.0));
            set_item(dialog, row_id(i, 10), one_decimal(0.0));
            set_item(dialog, row_id(i, 11), one_decimal(0.0));
            set_item(dialog, row_id(i, 3), "%");
        }
    }
    g_sequence_dialog.linking = false;
    show_item(dialog, 1398, three_phase_kind());
    for (int id : {1200, 1201, 1202, 1398, 1, 2}) font_of(dialog, id, 0);
    for (int i = 0; i < DIPS_EVENT_ROWS * kRowIds; ++i) font_of(dialog, kRowBase + i, 0);
    font_of(dialog, 1200, 5);
    for (int id = 1203; id <= 1207; ++id) font_of(dialog, id, 3);
}

// Returns false so that a check can show its message and fail in one statement.
bool refuse(HWND dialog, const std::string& text, const char* caption) {
    MessageBoxA(dialog, text.c_str(), caption, MB_OK | MB_ICONINFORMATION);
    return false;
}

// A row as typed. A field holding no number reads as NaN, which the row check refuses with that
// field's message; only a dip's or interruption's hidden second level may stay one.
SequenceRow typed_row(HWND dialog, int i) {
    const auto number = [dialog, i](int column, const char* unit = nullptr) {
        return field_number(dialog, row_id(i, column), unit).value_or(std::numeric_limits<double>::quiet_NaN());
    };
    SequenceRow row;
    row.type = row_type(dialog, i);
    row.level1 = number(2, "%");
    row.level2 = number(4, "%");
    row.cycles_50 = number(6);
    row.cycles_60 = number(8);
    row.pause = number(10);
    row.angle = number(11);
    return row;
}

// The checks run in a fixed order and stop at the first fault, so one message appears at a time.
// Nothing is written here.
bool sequence_validate(HWND dialog) {
    const std::string name = item_text(dialog, 1202, 126);
    switch (sequence_name_check(name)) {
    case SequenceNameCheck::empty:
        return refuse(dialog, "You need to enter a name to save the custom sequence", "Invalid Name");
    case SequenceNameCheck::ok: break;
    default:
        return refuse(dialog,
                      "A custom sequence name cannot hold [, ], =, ; or control characters, or begin or end with a "
                      "blank",
                      "Invalid Name");
    }
    // Editing may keep its own name, but never take another sequence's.
    const bool own_name = g_sequence_dialog.editing && name == g_sequence_dialog.edited_name;
    if (!own_name && sequence_name_taken(name))
        return refuse(dialog, "A custom sequence with that name already exists", "Matching name");
    if (g_sequence_dialog.row_count == 0)
        return refuse(dialog, "You must have at least one valid test to save the sequence", "No Tests");
    // Only rows in use are checked. The message counts rows from 1, the code from 0.
    for (int i = 0; i < g_sequence_dialog.row_count; ++i)
        if (const auto fault = sequence_row_fault(typed_row(dialog, i), i + 1))
            return refuse(dialog, fault->text, "Invalid Test");
    return true;
}

void sequence_save(HWND dialog) {
    if (!sequence_validate(dialog)) return;
    SequenceRow rows[DIPS_EVENT_ROWS];
    // The fields are read again with the same typed_row that the checks used, and the name below
    // with the same limit of 126, so what is written is what was checked.
    for (int i = 0; i < g_sequence_dialog.row_count; ++i) rows[i] = typed_row(dialog, i);
    sequences_ini_write(item_text(dialog, 1202, 126), rows, g_sequence_dialog.row_count);
    g_sequence_dialog.row_count = 0;
    // Result 1 means saved; cancelling, closing and a refused file all give 2.
    EndDialog(dialog, 1);
}

// Keeps the two durations in step while the row's tick is set. From 50 Hz, 12.5 gives 12.5 + 2 =
// 14.5; from 60 Hz, 14.5 gives 14.5 - 2 = 12.5.
void link_durations(HWND dialog, int row, bool from_50) {
    if (g_sequence_dialog.linking || !ticked(dialog, row_id(row, 9))) return;
    // Letters link nothing: the other duration stays as it was until a number is typed.
    const std::optional<double> typed = field_number(dialog, row_id(row, from_50 ? 6 : 8));
    if (!typed) return;
    // Writing the other field sends EN_CHANGE for it; without the guard that would calculate back
    // into the field being typed in.
    g_sequence_dialog.linking = true;
    const double d = *typed;
    const double other = from_50 ? d + std::trunc(d / 5) : d - std::trunc(d / 6);
    set_item(dialog, row_id(row, from_50 ? 8 : 6), one_decimal(other));
    g_sequence_dialog.linking = false;
}

void sequence_command(HWND dialog, int id, int code) {
    if (id == IDOK) return sequence_save(dialog);
    if (id == IDCANCEL) {
        g_sequence_dialog.row_count = 0;
        EndDialog(dialog, 2);
        return;
    }
    // Other ids are turned away first, so the division below always gives a row and a column
    // within the table.
    if (id < kRowBase || id >= kRowBase + DIPS_EVENT_ROWS * kRowIds) return;
    const int row = (id - kRowBase) / kRowIds;
    switch ((id - kRowBase) % kRowIds) {
    case 0:
        if (g_sequence_dialog.row_count < DIPS_EVENT_ROWS) ++g_sequence_dialog.row_count;
        // The refresh makes the new row visible before the focus goes to its type list. The add
        // button stood on that very row, so row already names it.
        sequence_rows_refresh(dialog);
        SetFocus(GetDlgItem(dialog, row_id(row, 1)));
        break;
    case 1: {
        if (code != CBN_SELENDOK) break;
        const int type = row_type(dialog, row);
        // An interruption starts at a level of 0. Changing back to another type leaves the 0.00 in
        // place.
        if (dips_is_interrupt(type)) set_item(dialog, row_id(row, 2), "0.00");
        const bool variation = dips_is_variation(type);
        set_item(dialog, row_id(row, 3), variation ? "% to" : "%");
        // The pause is reset on every choice of type, even the same one again, so a typed pause is
        // lost.
        set_item(dialog, row_id(row, 10), variation ? "1.0" : "0.0");
        sequence_rows_refresh(dialog);
        break;
    }
    case 6:
        if (code == EN_CHANGE) link_durations(dialog, row, true);
        break;
    case 8:
        if (code == EN_CHANGE) link_durations(dialog, row, false);
        break;
    case 13:
        if (g_sequence_dialog.row_count > 0) --g_sequence_dialog.row_count;
        sequence_rows_refresh(dialog);
        break;
    default: break;
    }
}

// A zero param starts a new sequence. Otherwise the one named in the window's control 18175 is
// loaded for editing, and a refused read closes the dialog before any row is filled.
void sequence_open(HWND dialog, LPARAM param) {
    // The state is global and outlives the dialog, so an earlier edit's name and flags are cleared
    // first.
    g_sequence_dialog = SequenceDialogState{};
    SendDlgItemMessageA(dialog, 1202, EM_LIMITTEXT, kSequenceNameMax, 0);
    std::vector<DipsConfig> scratch;
    const DipsConfig* edited = nullptr;
    if (param != 0) {
        // A scratch list of its own: the running test's date stays as it is.
        DipsConfig blank;
        dips_config_defaults(blank, true);
        // The scratch list is as long as the real one, with at least one entry, so the current
        // configuration index has a counterpart in it.
        scratch.assign(std::max<std::size_t>(g_dips_configs.size(), 1), blank);
        std::string refusal;
        if (sequences_ini_read(dips_ui::ctl(18175), scratch, refusal) == SequenceRead::refused) {
            MessageBoxA(dialog, refusal.c_str(), kSequenceRefusedCaption, MB_OK | MB_ICONWARNING);
            EndDialog(dialog, 2);
            return;
        }
        // The index is clamped again because the read receives the list itself and may have
        // changed its length.
        edited = &scratch[static_cast<std::size_t>(std::clamp(g_dips_config_index, 0, static_cast<int>(scratch.size()) - 1))];
        g_sequence_dialog.editing = true;
        // The name is copied because edited points into scratch, which ends with this function.
        g_sequence_dialog.edited_name = edited->row_label[0];
    }
    ui_create_tooltip(GetDlgItem(dialog, 1398), dialog, g_ui_text[2722]);
    // The rows are filled first, since the refresh reads the count and types set here.
    sequence_rows_init(dialog, edited);
    sequence_rows_refresh(dialog);
    center_window_over(dialog, GetParent(dialog));
}

}  // namespace

// Cancelling also clears g_dips_run_all, so no run stays requested. WM_CLOSE is left to the dialog
// manager, which turns it into IDCANCEL.
INT_PTR CALLBACK run_all_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: run_all_open(dialog); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) run_all_begin(dialog);
        else if (LOWORD(wparam) == IDCANCEL) {
            g_dips_run_all = false;
            EndDialog(dialog, 2);
        }
        return TRUE;
    default: return FALSE;
    }
}

namespace {
// The shared body of the three Export dialogs. The member is selected before export_open, which
// already clears the paths and reads the CSV rule through the pointer.
INT_PTR export_dlgproc(ExportMember& member, HWND dialog, UINT message, WPARAM wparam) {
    switch (message) {
    case WM_INITDIALOG:
        g_export_member = &member;
        export_open(dialog);
        return TRUE;
    case WM_COMMAND: export_command(dialog, LOWORD(wparam), HIWORD(wparam)); return TRUE;
    case WM_CLOSE: EndDialog(dialog, EXPORT_CANCELLED); return TRUE;
    default: return FALSE;
    }
}
}  // namespace

INT_PTR CALLBACK dips_export_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    return export_dlgproc(g_dips_export, dialog, message, wparam);
}

// With this member the CSV choice is enabled for every test kind.
INT_PTR CALLBACK dcdips_export_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    return export_dlgproc(g_dcdips_export, dialog, message, wparam);
}

// With this member the CSV choice stays disabled for every test kind.
INT_PTR CALLBACK dcripple_export_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    return export_dlgproc(g_dcripple_export, dialog, message, wparam);
}

// The launch parameter reaches sequence_open with WM_INITDIALOG and decides there between a new
// sequence and an edit. Closing the window ends as IDCANCEL does, with result 2 and nothing saved.
INT_PTR CALLBACK sequence_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: sequence_open(dialog, lparam); return TRUE;
    case WM_COMMAND: sequence_command(dialog, LOWORD(wparam), HIWORD(wparam)); return TRUE;
    case WM_CLOSE:
        g_sequence_dialog.row_count = 0;
        EndDialog(dialog, 2);
        return TRUE;
    default: return FALSE;
    }
}
