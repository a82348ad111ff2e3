// The wizard's AC-source page (step 3): manual supply or a programmable source, its connection
// fields, identification, the refusals and the way on to the next step.
#include "comms/source_page.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/connect_dialog.h"
#include "comms/source_dialogs.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

int g_source_frequency_mode = 0;
void (*g_source_page_set_step)(int step) = wizard_set_step;

namespace {

// Combo items by UI text number.
constexpr int kInterfaceTexts[] = {38, 39, 40};
constexpr int kBaudTexts[] = {42, 43, 44, 45, 46, 47};
constexpr int kVoltageRangeTexts[] = {2695, 2696};
constexpr int kFrequencyModeTexts[] = {1795, 1796, 1797};
constexpr int kUiTextPacificThreePhase = 1730;
constexpr int kUiTextPacificSinglePhase = 1731;

constexpr int kInterfaceItemLan = 1;
constexpr int kInterfaceItemSerial = 2;
constexpr int kBaudItem19200 = 4;
constexpr int kVoltageItemAbove150 = 1;
constexpr int kUsbBaudRate = 19200;
constexpr int kLanRowCount = 256;

// Steps of the wizard this page leads to.
constexpr int kStepInstrument = 4;
constexpr int kStepDips = 6;
constexpr int kStepDcDips = 7;
constexpr int kStepHarmonicsImmunity = 8;
constexpr int kStepFlickerSimulation = 9;
constexpr int kStepDcRipple = 11;
constexpr int kStepVoltageFluctuation = 12;
constexpr int kStepFrequencyVariation = 13;
constexpr int kStepSetupAfterLoad = 20;
constexpr int kRedrawStep = -1;

// What the test-file open dialog reports for the immunity files the page opens.
constexpr int kLoadedDipsFile = 2;
constexpr int kLoadedDcDipsFile = 4;

constexpr int kDialogSourceSetup = 186;
constexpr int kDialogSourceOutput = 225;
constexpr INT_PTR kDialogSetup = 1;
// The output choice only matters for the largest source's special build.
constexpr int kOutputChoiceOption = 99;

constexpr char kSection[] = "SourceConnect";
constexpr char kTestConnectTitle[] = "Test Connect";
constexpr char kUnsupportedTitle[] = "Unsupported Test";
constexpr char kPacificRefusal[] =
    "Voltage Dips, Interruption and Immunity testing cannot be performed on a Pacific Source";
constexpr char kThreePhaseRefusal[] = "3 Phase EMC testing cannot be performed on a single phase source";
constexpr char kManualHarmonicsText[] =
    "Please ensure that the output of your AC Source is turned ON now to ensure that before the test begins the "
    "EUT has enough time to settle as required by section 6.2.3.3 of the IEC61000-3-2 standard";
constexpr char kManualOtherText[] =
    "Please ensure that the output of your AC Source is turned ON now to ensure that before the test begins the "
    "EUT has enough time to filter as required by the IEC61000-4-15 standard";

// The interface list that got the first fill: a page made again gets its own.
HWND s_filled_list = nullptr;

HWND control(int id) {
    return ui_find_control(id);
}

void info_box(HWND owner, const char* text, const char* title) {
    MessageBoxA(owner, text, title, MB_OK | MB_ICONINFORMATION);
}

bool is_checked(int id) {
    return SendMessageA(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void set_checked(int id, bool checked) {
    SendMessageA(control(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int selected_item(int id) {
    return static_cast<int>(SendMessageA(control(id), CB_GETCURSEL, 0, 0));
}

void select_item(int id, int item) {
    SendMessageA(control(id), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

std::string item_text(int id, int item) {
    const LRESULT length = SendMessageA(control(id), CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(control(id), CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The selected item's text; empty when nothing is selected.
std::string selected_text(int id) {
    const int item = selected_item(id);
    return item < 0 ? std::string() : item_text(id, item);
}

// The item whose text is exactly text, or fallback.
int item_with_text(int id, const std::string& text, int fallback) {
    const LRESULT count = SendMessageA(control(id), CB_GETCOUNT, 0, 0);
    for (int item = 0; item < count; ++item)
        if (item_text(id, item) == text) return item;
    return fallback;
}

template <std::size_t N>
void fill_list(int id, const int (&texts)[N]) {
    SendMessageA(control(id), CB_RESETCONTENT, 0, 0);
    for (int text : texts) SendMessageA(control(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_ui_text[text]));
}

void copy_field(char* field, std::size_t size, const std::string& text) {
    std::snprintf(field, size, "%s", text.c_str());
}

void show(int id, bool visible) {
    ShowWindow(control(id), visible ? SW_SHOW : SW_HIDE);
}

void enable(int id, bool enabled) {
    EnableWindow(control(id), enabled ? TRUE : FALSE);
}

void show_range(int first, int last, bool visible) {
    for (int id = first; id <= last; ++id) show(id, visible);
}

void enable_range(int first, int last, bool enabled) {
    for (int id = first; id <= last; ++id) enable(id, enabled);
}

// ---- Filling ----

void fill_lists_once() {
    g_source_settings.using_source = 0;
    fill_list(SOURCE_PAGE_INTERFACE, kInterfaceTexts);
    fill_list(SOURCE_PAGE_BAUD, kBaudTexts);
    fill_list(SOURCE_PAGE_VOLTAGE_RANGE, kVoltageRangeTexts);
    fill_list(SOURCE_PAGE_FREQUENCY_MODE, kFrequencyModeTexts);
    select_item(SOURCE_PAGE_VOLTAGE_RANGE, kVoltageItemAbove150);
    select_item(SOURCE_PAGE_FREQUENCY_MODE, 0);
}

void fill_supply_choice() {
    if (kind_is_immunity(g_test_kind)) {
        enable(SOURCE_PAGE_OTHER, false);
        set_checked(SOURCE_PAGE_OTHER, false);
        set_checked(SOURCE_PAGE_AC_SOURCE, true);
        return;
    }
    const bool using_source = g_source_settings.using_source == 1;
    set_checked(SOURCE_PAGE_OTHER, !using_source);
    set_checked(SOURCE_PAGE_AC_SOURCE, using_source);
}

void fill_connection_fields() {
    const ConnectionRecord& link = g_source_link;
    std::uint32_t address = 0;
    const std::string ip(link.ip_address, strnlen(link.ip_address, kIpAddressSize));
    if (!ip.empty()) parse_dotted_ip(ip.c_str(), &address);
    SendMessageA(control(SOURCE_PAGE_IP_ADDRESS), IPM_SETADDRESS, 0, static_cast<LPARAM>(address));

    select_item(SOURCE_PAGE_INTERFACE, link.interface > 0 ? link.interface - 1 : 0);
    const int baud_item = link.baud_rate > 0
                              ? item_with_text(SOURCE_PAGE_BAUD, std::to_string(link.baud_rate), kBaudItem19200)
                              : kBaudItem19200;
    select_item(SOURCE_PAGE_BAUD, baud_item);
    const std::string port(link.com_port, strnlen(link.com_port, kComPortSize));
    select_item(SOURCE_PAGE_COM_PORT, item_with_text(SOURCE_PAGE_COM_PORT, port, 0));
}

// ---- Going on ----

void manual_supply(HWND hwnd) {
    g_source_voltage_range =
        selected_item(SOURCE_PAGE_VOLTAGE_RANGE) == kVoltageItemAbove150 ? kVoltageRangeAbove150 : kVoltageRangeUpTo150;
    g_source_frequency_mode = selected_item(SOURCE_PAGE_FREQUENCY_MODE) + 1;
    g_source_settings.using_source = 0;
    info_box(hwnd, kind_is_harmonics(g_test_kind) ? kManualHarmonicsText : kManualOtherText,
             "Manual AC Source Setup");
    g_source_page_set_step(kStepInstrument);
}

// The immunity window step of the test kind; 0 for the kinds that go elsewhere.
int immunity_step(int kind) {
    if (kind_is_dips(kind)) return kStepDips;
    if (kind_is_dc_dips(kind)) return kStepDcDips;
    if (kind_is_harmonics_immunity(kind)) return kStepHarmonicsImmunity;
    if (kind_is_dc_ripple(kind)) return kStepDcRipple;
    if (kind_is_voltage_fluctuation(kind)) return kStepVoltageFluctuation;
    if (kind_is_frequency_variation(kind)) return kStepFrequencyVariation;
    return 0;
}

bool wants_output_choice(int kind) {
    return kind_is_dips(kind) || kind_is_voltage_fluctuation(kind) || kind_is_frequency_variation(kind) ||
           kind_is_harmonics_immunity(kind);
}

bool is_pacific() {
    return g_source_link.model == MODEL_PACIFIC_UPC;
}

// True (after a box) when the connected source cannot drive this immunity test.
bool refuse_immunity(HWND hwnd) {
    if (is_pacific()) {
        info_box(hwnd, kPacificRefusal, kUnsupportedTitle);
        return true;
    }
    if (kind_is_three_phase(g_test_kind) && !is_three_phase_source(g_source_link.model)) {
        info_box(hwnd, kThreePhaseRefusal, kUnsupportedTitle);
        return true;
    }
    return false;
}

INT_PTR open_dialog(HWND owner, int id, DLGPROC proc, LPARAM param = 0) {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), owner, proc, param);
}

// A connected source: the test kind decides where the wizard goes.
void after_connection(HWND hwnd) {
    const int kind = g_test_kind;
    if (g_source_link.option_word == kOutputChoiceOption && wants_output_choice(kind) &&
        open_dialog(hwnd, kDialogSourceOutput, source_output_dlgproc) != kDialogSetup) {
        g_source_link.connected = 0;
        return;
    }
    if (const int step = immunity_step(kind)) {
        if (!refuse_immunity(hwnd)) g_source_page_set_step(step);
        return;
    }
    if (kind_is_flicker_simulation(kind)) {
        if (is_pacific()) {
            info_box(hwnd, kPacificRefusal, kUnsupportedTitle);
            return;
        }
        g_source_page_set_step(g_flicker_simulation_settings.external_unit ? kStepFlickerSimulation : kStepInstrument);
        return;
    }
    if (is_pacific()) {
        const int text = kind_is_three_phase(kind) ? kUiTextPacificThreePhase : kUiTextPacificSinglePhase;
        info_box(hwnd, g_ui_text[text], "Pacific Source Setup information");
    }
    if (open_dialog(hwnd, kDialogSourceSetup, source_setup_dlgproc) != kDialogSetup) {
        g_source_link.connected = 0;
        return;
    }
    g_source_page_set_step(kStepInstrument);
}

// Demo mode without a source: a harmonics or flicker test goes on as if a single-phase source
// had answered; an immunity test may continue from a test file instead.
void simulate_connection(HWND hwnd) {
    if (!kind_is_immunity(g_test_kind)) {
        g_source_link.connected = 1;
        g_source_link.model = MODEL_TQA_SINGLE_PHASE;
        return;
    }
    const int loaded = testfile_open_dialog(hwnd);
    if (loaded != kLoadedDipsFile && loaded != kLoadedDcDipsFile) return;
    g_test_from_file = true;
    g_source_page_set_step(loaded == kLoadedDipsFile ? kStepDips : kStepDcDips);
}

void connect_source(HWND hwnd, bool test_only) {
    comms_log_write("***\tSOURCE CONNECT START\t***\n");
    // A test attempt too starts from a clear result, so a failure never counts as connected.
    g_source_link.connected = 0;
    g_source_link.model = MODEL_NONE;
    g_source_link.option_word = 0;
    if (!test_only) {
        g_source_settings.using_source = 0;
        g_source_transformer = false;
    }
    {
        CursorGuard wait;
        if (source_panel_read(hwnd)) g_source_link.connected = source_identify(hwnd, &g_source_link, test_only) ? 1 : 0;
        comms_log_write("***\tSOURCE CONNECT END\t***\n");
    }
    if (test_only) return;
    if (g_source_link.connected) after_connection(hwnd);
    else if (g_simulation_mode) simulate_connection(hwnd);
}

void go_on(HWND hwnd, bool test_only) {
    if (is_checked(SOURCE_PAGE_AC_SOURCE)) connect_source(hwnd, test_only);
    else manual_supply(hwnd);
}

// ---- Search and Save as Default ----

void search_lan(HWND hwnd) {
    // One more row than the search may fill, so the chooser always finds the empty end row.
    std::vector<LanDiscoveryRow> rows(kLanRowCount + 1, LanDiscoveryRow{});
    int found = 0;
    {
        CursorGuard wait;
        found = lan_find_instruments(rows.data(), kLanRowCount);
    }
    if (found <= 0) {
        info_box(hwnd, "No Instruments found on this subnet", "LAN Find Instrument");
        return;
    }
    const INT_PTR chosen = lan_chooser_open(hwnd, rows.data(), g_source_prefixes);
    if (chosen < 0 || chosen >= kLanRowCount) return;
    const LanDiscoveryRow& row = rows[static_cast<std::size_t>(chosen)];
    std::uint32_t address = 0;
    parse_dotted_ip(std::string(row.address, strnlen(row.address, sizeof row.address)).c_str(), &address);
    SendMessageA(control(SOURCE_PAGE_IP_ADDRESS), IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void write_key(const char* key, const std::string& value) {
    WritePrivateProfileStringA(kSection, key, value.c_str(), g_settings_ini_path);
}

void save_as_default(HWND hwnd) {
    if (!source_panel_read(hwnd)) return;
    const ConnectionRecord& link = g_source_link;
    write_key("UsingSource", g_source_settings.using_source == 1 ? "1" : "0");
    write_key("Interface", std::to_string(link.interface));
    write_key("Comport", std::string(link.com_port, strnlen(link.com_port, kComPortSize)));
    write_key("Baudrate", std::to_string(link.baud_rate));
    write_key("IP Address", std::string(link.ip_address, strnlen(link.ip_address, kIpAddressSize)));
}

} // namespace

LRESULT source_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) {
        source_page_command(hwnd, wparam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

void source_page_command(HWND hwnd, WPARAM wparam) {
    switch (LOWORD(wparam)) {
    case SOURCE_PAGE_OTHER:
    case SOURCE_PAGE_AC_SOURCE:
        g_source_page_set_step(kRedrawStep);
        break;
    case SOURCE_PAGE_INTERFACE:
        if (HIWORD(wparam) == CBN_SELENDOK) g_source_page_set_step(kRedrawStep);
        break;
    case SOURCE_PAGE_SEARCH:
        search_lan(hwnd);
        break;
    case SOURCE_PAGE_BACK:
        g_source_page_set_step(kStepSetupAfterLoad);
        break;
    case SOURCE_PAGE_SAVE_DEFAULT:
        save_as_default(hwnd);
        break;
    case SOURCE_PAGE_GO_ON:
        go_on(hwnd, false);
        break;
    case SOURCE_PAGE_TEST_CONNECTION:
        go_on(hwnd, true);
        break;
    default:
        break;
    }
}

void source_panel_fill() {
    if (s_filled_list != control(SOURCE_PAGE_INTERFACE)) {
        s_filled_list = control(SOURCE_PAGE_INTERFACE);
        fill_lists_once();
    }
    comms_list_com_ports(control(SOURCE_PAGE_COM_PORT));
    fill_supply_choice();
    fill_connection_fields();
}

void source_panel_show(bool visible) {
    if (!visible) {
        for (const WindowRecord& record : g_source_page_controls) ShowWindow(record.hwnd, SW_HIDE);
        return;
    }
    const bool ac = is_checked(SOURCE_PAGE_AC_SOURCE);
    const int interface_item = selected_item(SOURCE_PAGE_INTERFACE);
    const bool lan = interface_item == kInterfaceItemLan;

    show_range(SOURCE_PAGE_TITLE, SOURCE_PAGE_AC_SOURCE, true);
    show_range(SOURCE_PAGE_GO_ON, SOURCE_PAGE_TEST_CONNECTION, true);
    for (int id : {SOURCE_PAGE_CONNECTION_GROUP, SOURCE_PAGE_INTERFACE_LABEL, SOURCE_PAGE_ADDRESS_LABEL,
                   SOURCE_PAGE_INTERFACE})
        show(id, ac);
    for (int id : {SOURCE_PAGE_BAUD_LABEL, SOURCE_PAGE_COM_PORT, SOURCE_PAGE_BAUD}) show(id, ac && !lan);
    for (int id : {SOURCE_PAGE_IP_ADDRESS, SOURCE_PAGE_SEARCH}) show(id, ac && lan);
    show_range(SOURCE_PAGE_RANGE_GROUP, SOURCE_PAGE_FREQUENCY_MODE, !ac);

    enable(SOURCE_PAGE_OTHER, !kind_is_immunity(g_test_kind));
    enable(SOURCE_PAGE_AC_SOURCE, true);
    enable(SOURCE_PAGE_BACK, true);
    enable(SOURCE_PAGE_CONNECTION_GROUP, ac);
    enable_range(SOURCE_PAGE_INTERFACE_LABEL, SOURCE_PAGE_COM_PORT, ac);
    for (int id : {SOURCE_PAGE_IP_ADDRESS, SOURCE_PAGE_SEARCH, SOURCE_PAGE_SAVE_DEFAULT, SOURCE_PAGE_TEST_CONNECTION})
        enable(id, ac);
    enable(SOURCE_PAGE_BAUD, ac && interface_item == kInterfaceItemSerial);
    enable_range(SOURCE_PAGE_RANGE_GROUP, SOURCE_PAGE_FREQUENCY_MODE, !ac);

    SetWindowTextA(control(SOURCE_PAGE_ADDRESS_LABEL), lan ? "IP Address" : "Com Port");
    SetWindowTextA(control(SOURCE_PAGE_GO_ON), ac ? "Connect && Setup" : "Next >>");
}

bool source_panel_read(HWND hwnd) {
    ConnectionRecord& link = g_source_link;
    const int interface_item = selected_item(SOURCE_PAGE_INTERFACE);
    if (interface_item >= 0) link.interface = static_cast<LinkInterface>(interface_item + 1);

    copy_field(link.com_port, kComPortSize, selected_text(SOURCE_PAGE_COM_PORT));
    link.baud_rate = std::atoi(selected_text(SOURCE_PAGE_BAUD).c_str());
    if (link.interface == LINK_USB) link.baud_rate = kUsbBaudRate;

    DWORD address = 0;
    SendMessageA(control(SOURCE_PAGE_IP_ADDRESS), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    char dotted[kIpAddressSize] = {};
    if (address != 0)
        std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", static_cast<int>(FIRST_IPADDRESS(address)),
                      static_cast<int>(SECOND_IPADDRESS(address)), static_cast<int>(THIRD_IPADDRESS(address)),
                      static_cast<int>(FOURTH_IPADDRESS(address)));
    copy_field(link.ip_address, kIpAddressSize, dotted);

    const bool lan = link.interface == LINK_LAN;
    if (lan && link.ip_address[0] == '\0') {
        info_box(hwnd, "Enter an IP Address", kTestConnectTitle);
        return false;
    }
    if (!lan && link.com_port[0] == '\0') {
        info_box(hwnd, "Incorrect Comport Selected", kTestConnectTitle);
        return false;
    }
    if (!lan && link.baud_rate == 0) {
        info_box(hwnd, "Incorrect Baud Rate Selected", kTestConnectTitle);
        return false;
    }
    return true;
}
