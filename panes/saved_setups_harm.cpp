// "Harmonics Setup" (dialog 110): the harmonics pane's class, mode, specified values and range,
// kept in the settings INI sections "Harmonics" and "HarmonicsCustom<i>" and sent to the analyser.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "comms/comms.h"
#include "panes/harm_pane.h"
#include "panes/saved_setups.h"
#include "testrun/finished_test_dialogs.h"

namespace {

// Runs the harmonics pane's set-up dialog and moves the pane's set-up between the controls, the
// settings INI and the analyser. fill_dialog shows the set-up and harm_setup_read_dialog takes it
// back with range checks; saving and sending go ahead once that read succeeds. Class and mode
// decide which value edits are open: specified values are offered for classes C and D, and
// class_clicked returns to Measure for the others. Menu commands go through FAMILY to the shared
// setup_menu_command, and a send ends the dialog with 1.
enum Control : int {
    CLASS_A = 1048,
    CLASS_D_BUTTON = 1051,
    MEASURE = 1054,
    SPECIFY = 1055,
    POWER_EDIT = 1056,
    CURRENT_EDIT = 1057,
    PF_EDIT = 1058,
    RANGE_LIST = 1061,
    POWER_LABEL = 1062,
    CURRENT_LABEL = 1063,
    PF_LABEL = 1064,
    SETUP_BUTTON = 1066,
    DETAILS_BUTTON = 1112,
};

constexpr const char* SECTION = "Harmonics";
constexpr const char* CUSTOM_FORMAT = "HarmonicsCustom%d";
constexpr const char* RANGES[] = {"3mA", "10mA", "30mA", "100mA", "300mA", "1A", "3A", "10A", "30A"};
constexpr const char* CLASS_WORDS[] = {"CLASSA", "CLASSB", "CLASSC", "CLASSD"};
// Counted from 0, so this entry is "3A" in this pane's list.
constexpr int DEFAULT_RANGE_ENTRY = 6;
// Classes and modes count from 1 in button order: the third class button has id 1050, and 1050 -
// 1048 + 1 = 3.
constexpr int CLASS_C = 3;
constexpr int CLASS_D = 4;
constexpr int MODE_SPECIFY = 2;
constexpr int TEXT_READ = 127;

// Set by the first fill, which loads the default section. Later openings show the set-up held in
// memory, whether or not it was saved.
bool g_filled_once = false;

// Returns the pane's live state, not a copy, so a dialog read changes it even when the user then
// cancels.
HarmPaneSetup& setup() { return g_harm_pane.setup; }

const char* ini() { return g_settings_ini_path; }

void write_int(const char* section, const char* key, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    WritePrivateProfileStringA(section, key, text, ini());
}

// Six decimals are kept: 0.95 is stored as "0.950000", which read_real turns back into a number.
void write_real(const char* section, const char* key, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    WritePrivateProfileStringA(section, key, text, ini());
}

// The API supplies the fallback for an absent key but gives an empty text for a key without a
// value, hence the second test.
double read_real(const char* section, const char* key, const char* fallback) {
    char text[TEXT_READ + 1] = {};
    GetPrivateProfileStringA(section, key, fallback, text, sizeof text, ini());
    return std::atof(text[0] ? text : fallback);
}

// Gives the offset of the checked button within consecutive ids, or 0 when none is checked, so
// callers then get the first choice.
int first_checked(HWND dialog, int first, int last) {
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id - first;
    return 0;
}

void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// Power is open for classes C and D, current and power factor for class C alone. In Measure mode
// all three edits and their labels are greyed.
void enable_values(HWND dialog, int cls, int mode) {
    const bool specify = mode == MODE_SPECIFY;
    for (const int id : {POWER_EDIT, POWER_LABEL}) enable(dialog, id, specify && (cls == CLASS_C || cls == CLASS_D));
    for (const int id : {CURRENT_EDIT, CURRENT_LABEL, PF_EDIT, PF_LABEL}) enable(dialog, id, specify && cls == CLASS_C);
}

// Measure mode clears the values to 0, and a reset section holds zeros too. The fallback text then
// gives the user a usable number to start from when Specify is chosen.
void set_real(HWND dialog, int id, double value, const char* fallback) {
    char text[64];
    if (value > 0.0) std::snprintf(text, sizeof text, "%f", value);
    else std::snprintf(text, sizeof text, "%s", fallback);
    SetDlgItemTextA(dialog, id, text);
}

void fill_dialog(HWND dialog) {
    if (!g_filled_once) {
        g_filled_once = true;
        harm_setup_load_section();
    }
    const HarmPaneSetup& s = setup();
    // A class outside 1 to 4 checks the class A button; class 3 checks 1048 + 3 - 1 = 1050.
    CheckRadioButton(dialog, CLASS_A, CLASS_D_BUTTON, s.cls > 0 && s.cls <= 4 ? CLASS_A + s.cls - 1 : CLASS_A);
    CheckRadioButton(dialog, MEASURE, SPECIFY, s.measure_mode == MODE_SPECIFY ? SPECIFY : MEASURE);
    const int entry = s.current_range >= 1 && s.current_range <= 9 ? s.current_range - 1 : DEFAULT_RANGE_ENTRY;
    SendDlgItemMessageA(dialog, RANGE_LIST, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    set_real(dialog, POWER_EDIT, s.watts, "2300");
    set_real(dialog, CURRENT_EDIT, s.amps, "10");
    set_real(dialog, PF_EDIT, s.power_factor, "1.0");
    // A reset section gives class 0, treated here as class A to agree with the button checked
    // above.
    const int cls = s.cls > 0 ? s.cls : 1;
    enable(dialog, SPECIFY, cls == CLASS_C || cls == CLASS_D);
    enable_values(dialog, cls, s.measure_mode);
    // Names come first because the menus are built from them. Refilling again does not list a name
    // twice.
    harm_custom_setup_names(0);
    setup_build_menu(dialog, g_harm_custom_setups);
}

// A value edit that must hold a number; false for an empty edit.
bool read_number(HWND dialog, int id, double* out) {
    char text[TEXT_READ + 1] = {};
    // Text that is no number passes this test but comes out of atof as 0, which the limits in
    // harm_setup_read_dialog refuse.
    if (GetDlgItemTextA(dialog, id, text, sizeof text) == 0) return false;
    *out = std::atof(text);
    return true;
}

} // namespace

// The set-up as the dialog shows it; false (and the set-up partly updated) for a missing or
// out-of-range value.
bool harm_setup_read_dialog(HWND dialog) {
    // The fields are written as they are read, with no copy to go back to. The list position is
    // raised by 1, so "3mA" is stored as 1.
    HarmPaneSetup& s = setup();
    s.cls = first_checked(dialog, CLASS_A, CLASS_D_BUTTON) + 1;
    s.current_range = static_cast<int>(SendDlgItemMessageA(dialog, RANGE_LIST, CB_GETCURSEL, 0, 0)) + 1;
    s.measure_mode = first_checked(dialog, MEASURE, SPECIFY) + 1;
    // Measure mode uses no specified values, so they are cleared and whatever the edits hold
    // cannot cause a refusal.
    if (s.measure_mode != MODE_SPECIFY) {
        s.watts = s.amps = s.power_factor = 0.0;
        return true;
    }
    // The limits apply to class D as well, although its current and power factor edits are greyed.
    // Those edits must still hold valid numbers; fill_dialog puts "10" and "1.0" there when the
    // set-up has none.
    if (!read_number(dialog, POWER_EDIT, &s.watts) || s.watts < 1.0) return false;
    if (!read_number(dialog, CURRENT_EDIT, &s.amps) || s.amps < 1.0) return false;
    return read_number(dialog, PF_EDIT, &s.power_factor) && s.power_factor > 0.0 && s.power_factor <= 1.0;
}

void harm_setup_load_section() {
    // The reset creates the section with zeros, so the fallbacks below serve a section in which
    // single keys are absent.
    if (!setup_section_present(SECTION)) harm_setup_reset_section();
    HarmPaneSetup& s = setup();
    s.cls = static_cast<int>(GetPrivateProfileIntA(SECTION, "Class", 1, ini()));
    s.measure_mode = static_cast<int>(GetPrivateProfileIntA(SECTION, "Mode", 1, ini()));
    s.current_range = static_cast<int>(GetPrivateProfileIntA(SECTION, "CurrentRange", 7, ini()));
    s.watts = static_cast<int>(GetPrivateProfileIntA(SECTION, "Watts", 2300, ini()));
    s.amps = static_cast<int>(GetPrivateProfileIntA(SECTION, "Amps", 10, ini()));
    s.power_factor = static_cast<int>(GetPrivateProfileIntA(SECTION, "PowerFactor", 1, ini()));
}

void harm_setup_save_section(HWND dialog) {
    // The read also refreshes the set-up that is written below; when it fails, the stored section
    // stays untouched.
    if (!harm_setup_read_dialog(dialog)) return;
    const HarmPaneSetup& s = setup();
    write_int(SECTION, "Class", s.cls);
    write_int(SECTION, "Mode", s.measure_mode);
    write_int(SECTION, "CurrentRange", s.current_range);
    write_int(SECTION, "Watts", static_cast<long>(s.watts));
    write_int(SECTION, "Amps", static_cast<long>(s.amps));
    write_int(SECTION, "PowerFactor", static_cast<long>(s.power_factor));
}

void harm_setup_reset_section() {
    // The keys are kept with zeros instead of being deleted, so setup_section_present still finds
    // the section afterwards.
    for (const char* key : {"Class", "Mode", "CurrentRange", "Watts", "Amps", "PowerFactor"})
        WritePrivateProfileStringA(SECTION, key, "0", ini());
}

void harm_custom_setup_names(int) { custom_setup_collect(g_harm_custom_setups, CUSTOM_FORMAT); }

int harm_custom_setup_find(const char* name) { return custom_setup_find(g_harm_custom_setups, name); }

void harm_custom_setup_load(int index) {
    char section[64];
    std::snprintf(section, sizeof section, CUSTOM_FORMAT, index);
    // Nothing has been read yet at this point, so the set-up in memory survives a missing section.
    if (!setup_section_present(section)) {
        MessageBoxA(nullptr, "Error loading setup", "Caldrix", MB_OK | MB_ICONINFORMATION);
        return;
    }
    HarmPaneSetup& s = setup();
    s.cls = static_cast<int>(GetPrivateProfileIntA(section, "Class", 1, ini()));
    // Named sections keep the mode under "MeasureMode", the default section under "Mode". A change
    // to either key must be made in both its load and its save function.
    s.measure_mode = static_cast<int>(GetPrivateProfileIntA(section, "MeasureMode", 1, ini()));
    s.current_range = static_cast<int>(GetPrivateProfileIntA(section, "CurrentRange", 7, ini()));
    // Named sections hold these three values with their fractions, so a power factor of 0.95 comes
    // back as 0.95.
    s.amps = read_real(section, "Amps", "10");
    s.power_factor = read_real(section, "PowerFactor", "1");
    s.watts = read_real(section, "Watts", "2300");
}

void harm_custom_setup_save(HWND dialog, int index) {
    // The position must have a name in the list, and the values must pass the dialog's checks,
    // before anything is written.
    if (index < 0 || index >= g_harm_custom_setups.count || !harm_setup_read_dialog(dialog)) return;
    char section[64];
    std::snprintf(section, sizeof section, CUSTOM_FORMAT, index);
    const HarmPaneSetup& s = setup();
    // custom_setup_collect reads this key back to rebuild the list in a later run.
    WritePrivateProfileStringA(section, "SetupName", g_harm_custom_setups.names[index], ini());
    write_int(section, "Class", s.cls);
    write_int(section, "MeasureMode", s.measure_mode);
    write_int(section, "CurrentRange", s.current_range);
    write_real(section, "Amps", s.amps);
    write_real(section, "PowerFactor", s.power_factor);
    write_real(section, "Watts", s.watts);
}

namespace {

void send_setup(HWND dialog) {
    const HarmPaneSetup& s = setup();
    ConnectionRecord* link = &g_analyser_link;
    comms_open_close(LINK_OPEN, link);
    comms_send(kDc4Command, link);
    char command[160] = "";
    // The class is checked before it is used as a table position; one outside 1 to 4 is sent as
    // "CLASSA".
    const char* word = CLASS_WORDS[(s.cls >= 1 && s.cls <= 4 ? s.cls : 1) - 1];
    // Measure sends the class alone, class D adds the power and class C all three values. Class D
    // at 2300 gives "IEC610,CLASSD,SPECIF,2300.000000".
    if (s.measure_mode != MODE_SPECIFY)
        std::snprintf(command, sizeof command, "IEC610,%s,%s\n", word, "MEASUR");
    else if (s.cls == CLASS_D)
        std::snprintf(command, sizeof command, "IEC610,%s,%s,%f\n", "CLASSD", "SPECIF", s.watts);
    else if (s.cls == CLASS_C)
        std::snprintf(command, sizeof command, "IEC610,%s,%s,%f,%f,%f\n", "CLASSC", "SPECIF", s.watts, s.amps,
                      s.power_factor);
    comms_send(command, link);
    std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH1", "MANUAL", 7);
    comms_send(command, link);
    // CH1 above has a fixed range, while CH2 takes the one chosen in the dialog, by its number
    // from 1: "100mA" is sent as 4.
    std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH2", "MANUAL", s.current_range);
    comms_send(command, link);
    // The link is closed before the dialog ends, so it is not left open for whatever the owner
    // does next.
    comms_open_close(LINK_CLOSE, link);
    EndDialog(dialog, 1);
}

// send_setup builds a Specify command for classes C and D alone. Moving to class A or B therefore
// greys Specify and, if it was checked, puts the choice back to Measure.
void class_clicked(HWND dialog) {
    const int cls = first_checked(dialog, CLASS_A, CLASS_D_BUTTON) + 1;
    const bool specify_allowed = cls == CLASS_C || cls == CLASS_D;
    enable(dialog, SPECIFY, specify_allowed);
    if (!specify_allowed && IsDlgButtonChecked(dialog, SPECIFY) == BST_CHECKED)
        CheckRadioButton(dialog, MEASURE, SPECIFY, MEASURE);
    enable_values(dialog, cls, 1);
}

// Filled by position, so the order must follow SetupFamily. The final true makes a rename refill
// the whole dialog.
const SetupFamily FAMILY{&g_harm_custom_setups, harm_setup_read_dialog, harm_setup_save_section,
                         harm_setup_load_section, harm_setup_reset_section, harm_custom_setup_save,
                         harm_custom_setup_load, fill_dialog, true};

} // namespace

INT_PTR CALLBACK harm_setup_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        // The empty bar is attached before fill_dialog, whose menu building needs one. It belongs
        // to the dialog from then on and is destroyed with it.
        HMENU bar = CreateMenu();
        SetMenu(dialog, bar);
        for (const char* range : RANGES)
            SendDlgItemMessageA(dialog, RANGE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(range));
        fill_dialog(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id >= CLASS_A && id <= CLASS_D_BUTTON) {
            class_clicked(dialog);
        } else if (id == MEASURE) {
            // The clicked mode is passed as a number, while the class is read from its buttons, as
            // both decide which edits open.
            enable_values(dialog, first_checked(dialog, CLASS_A, CLASS_D_BUTTON) + 1, 1);
        } else if (id == SPECIFY) {
            enable_values(dialog, first_checked(dialog, CLASS_A, CLASS_D_BUTTON) + 1, MODE_SPECIFY);
        } else if (id == SETUP_BUTTON) {
            if (harm_setup_read_dialog(dialog)) send_setup(dialog);
        } else if (id == DETAILS_BUTTON) {
            DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(DUT_DETAILS_DIALOG), dialog, dlg_dut_details, 0);
        } else if (id == IDCANCEL) {
            EndDialog(dialog, 0);
        } else {
            // No range test is needed: setup_menu_command ignores ids it does not know, such as
            // notifications from the edits.
            setup_menu_command(dialog, FAMILY, id);
        }
        return TRUE;
    }
    case WM_CLOSE:
    case WM_DESTROY:
        // WM_DESTROY shares the return value but must not call EndDialog, since the window is
        // already being destroyed.
        if (message == WM_CLOSE) EndDialog(dialog, 0);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR harm_setup_run(HWND owner) {
    // The result is the value given to EndDialog: 1 from send_setup, 0 from Cancel or closing.
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(110), owner, harm_setup_dlgproc, 0);
}
