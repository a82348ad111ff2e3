// Wizard step 4, "Connect to Instrument": finds, identifies and connects the power analyser,
// then starts the harmonics or flicker test.
#include "comms/analyser_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "testrun/harm_run.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/connect_dialog.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

namespace {

constexpr int kTextInterfaceFirst = 38;  // "USB", "LAN", "Serial"
constexpr int kInterfaceCount = 3;
constexpr int kTextBaudFirst = 42;  // "1200" ... "38400"
constexpr int kBaudCount = 6;
constexpr int kDefaultBaudItem = 4;  // "19200"
constexpr int kUsbBaud = 19200;
constexpr int kTextAutoHeading = 1078;
constexpr int kTextManualHeading = 1079;
constexpr int kTextComPortLabel = 1081;
constexpr int kTextIpAddressLabel = 1082;
constexpr int kTextFirstColumn = 1100;
constexpr int kColumnCount = 5;
constexpr int kLanItem = LINK_LAN - 1;
constexpr int kLanRows = 256;
constexpr int kStepSource = 3;
constexpr int kStepFlickerSimulation = 9;
constexpr DWORD kAfterTestConnectPauseMs = 1000;
constexpr char kTestConnect[] = "Test Connect";

bool g_busy = false;
// The device list that got the first fill: a page made again gets its own.
HWND g_filled_list = nullptr;

HWND control(int id) { return ui_find_control(id); }

void show(int id, bool on) { ShowWindow(control(id), on ? SW_SHOW : SW_HIDE); }

bool auto_detect_ticked() {
    return SendMessageA(control(ANALYSER_AUTO_DETECT), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool lan_selected() {
    return SendMessageA(control(ANALYSER_INTERFACE), CB_GETCURSEL, 0, 0) == kLanItem;
}

void fill_combo(int id, int first_text, int count) {
    HWND combo = control(id);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_ui_text[first_text + i]));
}

// The selected item's text; empty when nothing is selected.
std::string combo_selection(int id) {
    HWND combo = control(id);
    const LRESULT item = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (item < 0) return {};
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
    if (length < 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

void select_text_or(int id, const char* text, int fallback) {
    HWND combo = control(id);
    LRESULT item = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (item < 0) item = fallback;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

void copy_field(char* out, std::size_t size, const std::string& text, std::size_t max) {
    const std::size_t n = std::min({text.size(), max, size - 1});
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), n);
}

void find_devices() {
    comms_find_devices(control(ANALYSER_DEVICE_LIST), control(ANALYSER_COM_PORT), g_analyser_prefixes,
                       &g_analyser_link);
}

// The record's stored choices shown in the manual fields.
void show_record() {
    std::uint32_t address = 0;
    if (g_analyser_link.ip_address[0]) parse_dotted_ip(g_analyser_link.ip_address, &address);
    SendMessageA(control(ANALYSER_IP_ADDRESS), IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
    const int interface_item = g_analyser_link.interface > 0 ? g_analyser_link.interface - 1 : 0;
    SendMessageA(control(ANALYSER_INTERFACE), CB_SETCURSEL, static_cast<WPARAM>(interface_item), 0);
    const std::string baud = g_analyser_link.baud_rate > 0 ? std::to_string(g_analyser_link.baud_rate) : "";
    select_text_or(ANALYSER_BAUD, baud.c_str(), kDefaultBaudItem);
    char port[kComPortSize + 1] = {};
    std::memcpy(port, g_analyser_link.com_port, kComPortSize);
    select_text_or(ANALYSER_COM_PORT, port, 0);
    SendMessageA(control(ANALYSER_DEVICE_LIST), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                 LVS_EX_FULLROWSELECT);
}

bool refuse(const char* text) {
    MessageBoxA(g_wizard_window, text, kTestConnect, MB_ICONINFORMATION);
    return false;
}

void save_as_default(HWND hwnd) {
    if (!analyser_panel_read(hwnd)) return;
    char number[16];
    std::snprintf(number, sizeof number, "%d", g_analyser_link.interface);
    WritePrivateProfileStringA("Connect", "Interface", number, g_settings_ini_path);
    char port[kComPortSize + 1] = {};
    std::memcpy(port, g_analyser_link.com_port, kComPortSize);
    WritePrivateProfileStringA("Connect", "Comport", port, g_settings_ini_path);
    std::snprintf(number, sizeof number, "%d", g_analyser_link.baud_rate);
    WritePrivateProfileStringA("Connect", "Baudrate", number, g_settings_ini_path);
    char address[kIpAddressSize + 1] = {};
    std::memcpy(address, g_analyser_link.ip_address, kIpAddressSize);
    WritePrivateProfileStringA("Connect", "IP Address", address, g_settings_ini_path);
}

void search_lan(HWND hwnd) {
    std::vector<LanDiscoveryRow> rows(kLanRows);
    int found = 0;
    {
        CursorGuard cursor;
        found = lan_find_instruments(rows.data(), kLanRows);
    }
    if (found == 0) {
        MessageBoxA(hwnd, "No Instruments found on this subnet", "LAN Find Instrument", MB_ICONINFORMATION);
        return;
    }
    const INT_PTR chosen = lan_chooser_open(hwnd, rows.data(), g_analyser_prefixes);
    if (chosen < 0 || chosen >= kLanRows) return;
    std::uint32_t address = 0;
    parse_dotted_ip(rows[static_cast<std::size_t>(chosen)].address, &address);
    SendMessageA(control(ANALYSER_IP_ADDRESS), IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void refresh_pressed(HWND hwnd) {
    find_devices();
    EnableWindow(control(ANALYSER_REFRESH), FALSE);
    // Re-armed only by the timer, so a second press inside the pause finds the button disabled.
    timer_oneshot_add(timer_oneshot_service(), kRefreshRearmMs, hwnd, static_cast<std::int32_t>(kAnalyserRefreshRearm),
                      false);
}

// A two-phase analyser (an F2 variant) runs the single-phase flicker test as its two-phase kind.
void adapt_flicker_kind() {
    if (g_analyser_link.phase_count != 2) return;
    char digit[kIdReplySize] = {};
    try {
        conn_info(digit, CONN_INFO_PHASE_DIGIT, &g_analyser_link);
    } catch (const std::exception&) {
        digit[0] = '\0';
    }
    if (std::atoi(digit) == 2) return;
    // Kind 10 keeps its code: its two-phase twin 12 belongs to no test family, so the test
    // would start without a title, category or limits.
    if (g_test_kind == KIND_FLICKER_2013) g_test_kind = KIND_FLICKER_2013_2PH;
}

void begin_test(HWND hwnd) {
    const bool harmonics = kind_is_harmonics(g_test_kind);
    const bool flicker = kind_is_flicker(g_test_kind);
    if (!harmonics && !flicker) {
        if (g_test_kind == KIND_FLICKER_SIMULATION) wizard_set_step(kStepFlickerSimulation);
        return;
    }
    adapt_flicker_kind();
    if (comms_open_close(LINK_OPEN, &g_analyser_link) != 0) {
        MessageBoxA(hwnd, "Communication error with the instrument, check cables", "Communication error",
                    MB_ICONWARNING);
        return;
    }
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    // The front panel stays locked while a logged session drives the analyser.
    if (comms_log_is_enabled()) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        comms_send("keyboa,disable\n", &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    }
    wizard_begin_test(g_test_from_file);
}

void connection_steps(HWND hwnd, bool connect) {
    // Every attempt, a test too, starts from a clear result: a refused or failed one must
    // never report the earlier connection's success.
    g_analyser_link.connected = 0;
    g_analyser_link.model = MODEL_NONE;
    g_analyser_link.option_word = 0;
    const bool auto_detect = auto_detect_ticked();
    {
        CursorGuard cursor;
        if (auto_detect || analyser_panel_read(hwnd)) {
            // In auto-detect the device row names the device, and a failure there needs no box.
            const bool show_result = !(connect && auto_detect);
            g_analyser_link.connected = analyser_identify(hwnd, &g_analyser_link, show_result) ? 1 : 0;
        }
    }
    comms_log_write("***\tCONNECTION END\t***\n");
    if (!connect || !g_analyser_link.connected) {
        if (g_analyser_link.connected) {
            MessageBoxA(hwnd, "Connection Successful", kTestConnect, MB_ICONINFORMATION);
            CursorGuard cursor;
            Sleep(kAfterTestConnectPauseMs);
        }
        return;
    }
    begin_test(hwnd);
}

void connection_command(HWND hwnd, bool connect) {
    // Message boxes and waits run nested loops that may deliver a second click.
    if (g_busy) return;
    g_busy = true;
    comms_log_write("***\tCONNECT START\t***\n");
    try {
        connection_steps(hwnd, connect);
    } catch (int code) {
        if (comms_log_is_enabled()) {
            char line[80];
            std::snprintf(line, sizeof line, "***\tUnknown Connection Error: %d\t***\n", code);
            comms_log_write(line);
        }
    }
    g_busy = false;
}

void list_double_clicked(HWND hwnd) {
    HWND list = control(ANALYSER_DEVICE_LIST);
    if (SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) < 0) {
        // Forgetting the analyser must not leave its open link behind.
        if (g_analyser_link.is_open) comms_open_close(LINK_CLOSE, &g_analyser_link);
        g_analyser_link = ConnectionRecord{};
        if (!g_simulation_mode) return;
    }
    SendMessageA(hwnd, WM_COMMAND, ANALYSER_CONNECT, 0);
}

LRESULT page_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    switch (id) {
    case ANALYSER_AUTO_DETECT:
    case ANALYSER_MANUAL:
        SetWindowTextA(control(ANALYSER_HEADING),
                       g_ui_text[id == ANALYSER_AUTO_DETECT ? kTextAutoHeading : kTextManualHeading]);
        wizard_set_step(-1);
        return 0;
    case ANALYSER_INTERFACE:
        if (code == CBN_SELENDOK) wizard_set_step(-1);
        return 0;
    case ANALYSER_SEARCH:
        search_lan(hwnd);
        return 0;
    case ANALYSER_BACK:
        g_source_link.connected = 0;
        wizard_set_step(kStepSource);
        return 0;
    case ANALYSER_SAVE_DEFAULT:
        save_as_default(hwnd);
        return 0;
    case ANALYSER_REFRESH:
        refresh_pressed(hwnd);
        return 0;
    case ANALYSER_CONNECT:
    case ANALYSER_TEST_CONNECTION:
        connection_command(hwnd, id == ANALYSER_CONNECT);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

} // namespace

void analyser_list_columns(HWND list) {
    RECT client{};
    GetClientRect(list, &client);
    const int width = (client.right - client.left - GetSystemMetrics(SM_CXVSCROLL) + 16) / kColumnCount;
    for (int i = 0; i < kColumnCount; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = width;
        column.pszText = const_cast<char*>(g_ui_text[kTextFirstColumn + i]);
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

bool analyser_panel_read(HWND) {
    ConnectionRecord& link = g_analyser_link;
    const LRESULT interface_item = SendMessageA(control(ANALYSER_INTERFACE), CB_GETCURSEL, 0, 0);
    if (interface_item >= 0) link.interface = static_cast<LinkInterface>(interface_item + 1);
    const std::string port = combo_selection(ANALYSER_COM_PORT);
    if (!port.empty()) copy_field(link.com_port, kComPortSize, port, 6);
    const std::string baud = combo_selection(ANALYSER_BAUD);
    if (!baud.empty()) link.baud_rate = std::atoi(baud.c_str());
    if (link.interface == LINK_USB) link.baud_rate = kUsbBaud;

    DWORD address = 0;
    SendMessageA(control(ANALYSER_IP_ADDRESS), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    char text[kIpAddressSize] = {};
    if (address != 0)
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", FIRST_IPADDRESS(address), SECOND_IPADDRESS(address),
                      THIRD_IPADDRESS(address), FOURTH_IPADDRESS(address));
    copy_field(link.ip_address, kIpAddressSize, text, 15);

    if (link.interface == LINK_LAN) {
        if (link.ip_address[0] == '\0') return refuse("Enter an IP Address");
    } else {
        if (link.com_port[0] == '\0') return refuse("Incorrect Comport Selected");
        if (link.baud_rate == 0) return refuse("Incorrect Baud Rate Selected");
    }
    return true;
}

void analyser_panel_refresh() {
    if (g_filled_list != control(ANALYSER_DEVICE_LIST)) {
        g_filled_list = control(ANALYSER_DEVICE_LIST);
        analyser_list_columns(g_filled_list);
        fill_combo(ANALYSER_INTERFACE, kTextInterfaceFirst, kInterfaceCount);
        fill_combo(ANALYSER_BAUD, kTextBaudFirst, kBaudCount);
        // The page opens on its auto-detect view, which its heading's first caption names.
        SendMessageA(control(ANALYSER_AUTO_DETECT), BM_SETCHECK, BST_CHECKED, 0);
    }
    find_devices();
    show_record();
}

void analyser_panel_show(bool shown) {
    constexpr int kAlways[] = {ANALYSER_PAGE_TITLE, ANALYSER_MODE_GROUP,  ANALYSER_AUTO_DETECT, ANALYSER_MANUAL,
                               ANALYSER_SETTINGS_GROUP, ANALYSER_HEADING, ANALYSER_CONNECT, ANALYSER_BACK};
    constexpr int kManual[] = {ANALYSER_INTERFACE_LABEL, ANALYSER_ADDRESS_LABEL, ANALYSER_INTERFACE,
                               ANALYSER_SAVE_DEFAULT, ANALYSER_TEST_CONNECTION};
    const bool automatic = auto_detect_ticked();
    const bool lan = lan_selected();
    for (const int id : kAlways) show(id, shown);
    show(ANALYSER_DEVICE_LIST, shown && automatic);
    show(ANALYSER_REFRESH, shown && automatic);
    for (const int id : kManual) show(id, shown && !automatic);
    show(ANALYSER_BAUD_LABEL, shown && !automatic && !lan);
    show(ANALYSER_COM_PORT, shown && !automatic && !lan);
    show(ANALYSER_BAUD, shown && !automatic && !lan);
    show(ANALYSER_IP_ADDRESS, shown && !automatic && lan);
    show(ANALYSER_SEARCH, shown && !automatic && lan);
    if (shown && !automatic)
        SetWindowTextA(control(ANALYSER_ADDRESS_LABEL), g_ui_text[lan ? kTextIpAddressLabel : kTextComPortLabel]);
}

LRESULT analyser_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header && header->idFrom == ANALYSER_DEVICE_LIST && header->code == static_cast<UINT>(NM_DBLCLK)) {
            list_double_clicked(hwnd);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    case kAnalyserRefreshRearm:
        EnableWindow(control(ANALYSER_REFRESH), TRUE);
        return 0;
    case WM_COMMAND:
        return page_command(hwnd, message, wparam, lparam);
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}
