// "Flicker Setup" (dialog 103): the flicker pane's measurement, d(t) testing, range, Pst period
// and count, kept in the settings INI sections "Flicker" and "flickerCustom<i>" and sent to the
// analyser, followed by the filters' settling.
#include <cstdio>
#include <cstdlib>

#include "app/neighbour_services.h"
#include "app/settings.h"
#include "comms/comms.h"
#include "panes/saved_setups.h"
#include "testrun/finished_test_dialogs.h"
#include "testrun/processing_filters.h"

namespace {

// Runs the flicker pane's set-up dialog and moves one shared set-up between the controls, the
// settings INI and the analyser. fill_dialog copies the set-up to the controls and
// flicker_setup_read_dialog copies it back, refusing a period or count not above zero; saving and
// sending both depend on that read. Menu commands reach these functions through FAMILY and the
// shared setup_menu_command. A successful send ends the dialog with 1, while cancelled filtering
// leaves it open.
enum Control : int {
    AUTO_START = 1008,
    VOLTAGE = 1010,
    INPUT = 1012,
    NONE = 1013,
    ATTEND = 1016,
    PST_EDIT = 1033,
    PLT_EDIT = 1035,
    TOTAL_LABEL = 1040,
    RANGE_LIST = 1042,
    SETUP_BUTTON = 1007,
    DETAILS_BUTTON = 1137,
};

constexpr const char* SECTION = "Flicker";
constexpr const char* CUSTOM_FORMAT = "flickerCustom%d";
constexpr const char* RANGES[] = {"30mA", "100mA", "300mA", "1A", "3A", "10A", "30A", "100A", "300A"};
constexpr const char* TYPE_WORDS[] = {"VOLTAG", "CURREN", "INPUT"};
constexpr const char* MODE_WORDS[] = {"NONE", "NORMAL", "MANUAL", "ATTEND"};
// Counted from 0, so this entry is "30A".
constexpr int DEFAULT_RANGE_ENTRY = 6;
constexpr int AUTOSTART_OFF = 1;
constexpr int AUTOSTART_ON = 2;
constexpr int ONE_MINUTE = 1;

// Ties an INI key to its set-up field, so that reading and writing work from one table and cannot
// drift apart. The fallback serves an absent key; a stored 0 is read as 0.
struct Key {
    const char* name;
    std::int32_t FlickerPaneSetup::*field;
    int fallback;
};
// In the order they are written.
constexpr Key KEYS[] = {
    {"MeasureType", &FlickerPaneSetup::measure_type, 1}, {"MeasureMode", &FlickerPaneSetup::measure_mode, 1},
    {"Voltage", &FlickerPaneSetup::voltage_range, 7},     {"Current", &FlickerPaneSetup::current_range, 7},
    {"PST", &FlickerPaneSetup::minutes_per_pst, 10},       {"PLT", &FlickerPaneSetup::psts_per_plt, 5},
    {"Autostart", &FlickerPaneSetup::autostart, 1},
};

// Makes the first fill load the default section. Later openings in the same run show the set-up as
// it stands in memory.
bool g_filled_once = false;

const char* ini() { return g_settings_ini_path; }

// Turns a run of consecutive radio button ids into an offset: with 1012 checked, the run from
// VOLTAGE gives 2. With none checked the result is 0, the first choice.
int first_checked(HWND dialog, int first, int last) {
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id - first;
    return 0;
}

// atoi stops at a decimal point, so "10.0" gives 10 and "0.5" gives 0. present tells an empty edit
// from one that holds 0.
int read_whole(HWND dialog, int id, bool* present) {
    char text[32] = {};
    *present = GetDlgItemTextA(dialog, id, text, sizeof text) > 0;
    return std::atoi(text);
}

void read_section(const char* section) {
    for (const Key& k : KEYS)
        g_flicker_pane_setup.*k.field = static_cast<int>(GetPrivateProfileIntA(section, k.name, k.fallback, ini()));
}

void write_section(const char* section) {
    for (const Key& k : KEYS) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", g_flicker_pane_setup.*k.field);
        WritePrivateProfileStringA(section, k.name, text, ini());
    }
}

void update_total(HWND dialog) {
    bool pst_present = false;
    bool plt_present = false;
    const int minutes = read_whole(dialog, PST_EDIT, &pst_present);
    const int count = read_whole(dialog, PLT_EDIT, &plt_present);
    char text[128];
    // An empty edit is passed as 0, which turns the total into "Unknown" while the user is still
    // typing.
    flicker_total_time_text(pst_present ? minutes : 0, plt_present ? count : 0, text, sizeof text);
    SetDlgItemTextA(dialog, TOTAL_LABEL, text);
}

void fill_dialog(HWND dialog) {
    if (!g_filled_once) {
        g_filled_once = true;
        flicker_setup_load_section();
    }
    const FlickerPaneSetup& s = g_flicker_pane_setup;
    // Values out of range, such as the zeros of a reset section, fall back to the first button in
    // both groups and to "30A" in the list.
    CheckRadioButton(dialog, VOLTAGE, INPUT, s.measure_type >= 1 && s.measure_type <= 3 ? VOLTAGE + s.measure_type - 1 : VOLTAGE);
    CheckRadioButton(dialog, NONE, ATTEND, s.measure_mode >= 1 && s.measure_mode <= 4 ? NONE + s.measure_mode - 1 : NONE);
    const int entry = s.current_range >= 1 && s.current_range <= 9 ? s.current_range - 1 : DEFAULT_RANGE_ENTRY;
    SendDlgItemMessageA(dialog, RANGE_LIST, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    char text[32];
    // With both fallback texts the total is 10 x 12 = 120 minutes, shown as 2 hours.
    if (s.minutes_per_pst > 0) std::snprintf(text, sizeof text, "%d", s.minutes_per_pst);
    else std::snprintf(text, sizeof text, "%s", "10.0");
    SetDlgItemTextA(dialog, PST_EDIT, text);
    if (s.psts_per_plt > 0) std::snprintf(text, sizeof text, "%d", s.psts_per_plt);
    else std::snprintf(text, sizeof text, "%s", "12");
    SetDlgItemTextA(dialog, PLT_EDIT, text);
    CheckDlgButton(dialog, AUTO_START, s.autostart == AUTOSTART_OFF ? BST_UNCHECKED : BST_CHECKED);
    // The total is worked out from the edits, so both must be filled by now.
    update_total(dialog);
    // The names are collected before the menus that list them are built.
    flicker_custom_setup_names(0);
    setup_build_menu(dialog, g_flicker_custom_setups);
}

} // namespace

// Writes straight into the shared set-up and stops at the first refused value, so after false the
// period may be new while the other fields are old. A caller must not store or send the set-up
// then.
bool flicker_setup_read_dialog(HWND dialog) {
    FlickerPaneSetup& s = g_flicker_pane_setup;
    bool present = false;
    s.minutes_per_pst = read_whole(dialog, PST_EDIT, &present);
    if (s.minutes_per_pst <= 0) return false;
    s.psts_per_plt = read_whole(dialog, PLT_EDIT, &present);
    if (s.psts_per_plt <= 0) return false;
    s.measure_type = first_checked(dialog, VOLTAGE, INPUT) + 1;
    s.measure_mode = first_checked(dialog, NONE, ATTEND) + 1;
    s.voltage_range = 1;
    // The list counts from 0 and the set-up from 1, so "30mA" is stored as 1. With nothing
    // selected, CB_ERR gives -1 + 1 = 0, which fill_dialog shows as the default entry.
    s.current_range = static_cast<int>(SendDlgItemMessageA(dialog, RANGE_LIST, CB_GETCURSEL, 0, 0)) + 1;
    s.autostart = IsDlgButtonChecked(dialog, AUTO_START) == BST_CHECKED ? AUTOSTART_ON : AUTOSTART_OFF;
    return true;
}

void flicker_setup_load_section() {
    // A missing section is created with zeros first, so the read gives zeros, not the fallbacks of
    // KEYS, and fill_dialog supplies what is shown.
    if (!setup_section_present(SECTION)) flicker_setup_reset_section();
    read_section(SECTION);
}

void flicker_setup_save_section(HWND dialog) {
    // A refused value leaves the stored section as it was.
    if (flicker_setup_read_dialog(dialog)) write_section(SECTION);
}

void flicker_setup_reset_section() {
    for (const Key& k : KEYS) WritePrivateProfileStringA(SECTION, k.name, "0", ini());
}

void flicker_custom_setup_names(int) { custom_setup_collect(g_flicker_custom_setups, CUSTOM_FORMAT); }

int flicker_custom_setup_find(const char* name) { return custom_setup_find(g_flicker_custom_setups, name); }

void flicker_custom_setup_load(int index) {
    char section[64];
    std::snprintf(section, sizeof section, CUSTOM_FORMAT, index);
    // Returning here keeps the set-up in memory, so the refill that follows in setup_menu_command
    // shows the former values.
    if (!setup_section_present(section)) {
        MessageBoxA(nullptr, "Error loading setup", "Caldrix", MB_OK | MB_ICONINFORMATION);
        return;
    }
    read_section(section);
}

void flicker_custom_setup_save(HWND dialog, int index) {
    // The index must belong to a name already in the list, because that name is stored with the
    // values. The dialog is read again here, so the values written are those on screen.
    if (index < 0 || index >= g_flicker_custom_setups.count || !flicker_setup_read_dialog(dialog)) return;
    char section[64];
    std::snprintf(section, sizeof section, CUSTOM_FORMAT, index);
    WritePrivateProfileStringA(section, "SetupName", g_flicker_custom_setups.names[index], ini());
    write_section(section);
}

namespace {

void send_setup(HWND dialog) {
    const FlickerPaneSetup& s = g_flicker_pane_setup;
    ConnectionRecord* link = &g_analyser_link;
    comms_open_close(LINK_OPEN, link);
    comms_send(kDc4Command, link);
    // Type 1, mode 2, 10 minutes and a count of 12 give "IEC610,VOLTAG,NORMAL,10,12". The table
    // positions are in range because the dialog was read just before, which leaves the type at 1
    // to 3 and the mode at 1 to 4.
    char command[160];
    std::snprintf(command, sizeof command, "IEC610,%s,%s,%d,%d\n", TYPE_WORDS[s.measure_type - 1],
                  MODE_WORDS[s.measure_mode - 1], s.minutes_per_pst, s.psts_per_plt);
    comms_send(command, link);
    comms_send("STOP\n", link);
    std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH1", "MANUAL", 7);
    comms_send(command, link);
    std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH2", "MANUAL", s.current_range);
    comms_send(command, link);
    // For a one-minute period "zero" goes out before the filters run and "trigger" after them, so
    // the link has to stay open across that call.
    if (s.minutes_per_pst == ONE_MINUTE) comms_send("zero\n", link);
    g_flicker_pane_pst_minutes = s.minutes_per_pst;
    const int filters = processing_filters_run(dialog, FILTERS_CMD_END_CLOSE);
    if (s.minutes_per_pst == ONE_MINUTE) comms_send("trigger\n", link);
    comms_open_close(LINK_CLOSE, link);
    if (filters == FILTERS_CANCELLED) {
        MessageBoxA(dialog, "Filtering Cancelled", "Caldrix", MB_OK | MB_ICONWARNING);
        return;
    }
    EndDialog(dialog, 1);
}

// Filled by position, so the order must follow the members of SetupFamily.
const SetupFamily FAMILY{&g_flicker_custom_setups, flicker_setup_read_dialog, flicker_setup_save_section,
                         flicker_setup_load_section, flicker_setup_reset_section, flicker_custom_setup_save,
                         flicker_custom_setup_load, fill_dialog, false};

} // namespace

INT_PTR CALLBACK flicker_setup_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // The bar must exist before fill_dialog, since setup_build_menu returns without one. The
        // range entries must be there too, or CB_SETCURSEL has nothing to select.
        SetMenu(dialog, CreateMenu());
        for (const char* range : RANGES)
            SendDlgItemMessageA(dialog, RANGE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(range));
        fill_dialog(dialog);
        return TRUE;
    case WM_COMMAND: {
        // The menu test at the end of this chain covers 26502 to 26526, the last of ten "Load"
        // ids.
        const int id = LOWORD(wparam);
        if ((id == PST_EDIT || id == PLT_EDIT) && HIWORD(wparam) == EN_CHANGE) update_total(dialog);
        else if (id == SETUP_BUTTON && flicker_setup_read_dialog(dialog)) send_setup(dialog);
        else if (id == DETAILS_BUTTON)
            DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(DUT_DETAILS_DIALOG), dialog, dlg_dut_details, 0);
        else if (id == IDCANCEL) EndDialog(dialog, 0);
        else if (id >= SETUP_SAVE_DEFAULT && id < SETUP_LOAD_FIRST + MAX_CUSTOM_SETUPS) setup_menu_command(dialog, FAMILY, id);
        return TRUE;
    }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

INT_PTR flicker_setup_run(HWND owner) {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(103), owner, flicker_setup_dlgproc, 0);
}
