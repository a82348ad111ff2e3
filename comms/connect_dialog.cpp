// The "Connect" dialog: how the analyser or the AC source is reached, a LAN search, a test
// identification, the connection itself and saving the choice as the default.
#include "comms/connect_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"

LPARAM g_connect_source_mode = 0;
ConnectionRecord* g_connect_record = nullptr;

namespace {

constexpr int kInterfaceLabel = 1020;
constexpr int kAddressLabel = 1021;
constexpr int kBaudLabel = 1022;
constexpr int kInterfaceCombo = 1023;
constexpr int kComPortCombo = 1024;
constexpr int kBaudCombo = 1025;
constexpr int kIpControl = 1026;
constexpr int kConnectButton = 1027;
constexpr int kSearchButton = 1028;
constexpr int kTestButton = 1019;
constexpr int kSaveButton = 1018;
constexpr int kCancelButton = 8;

constexpr int kFirstInterfaceText = 38;  // "USB", "LAN", "Serial"
constexpr int kInterfaceCount = 3;
constexpr int kFirstBaudText = 42;  // "1200" ... "38400"
constexpr int kBaudCount = 6;
constexpr char kDefaultBaudText[] = "19200";
constexpr int kUsbBaud = 19200;

constexpr int kLanRows = 256;
constexpr int kChooserDialog = 114;

// INI keys by text number, shared with the settings loader.
constexpr int kKeyInterface = 570;
constexpr int kKeyComport = 571;
constexpr int kKeyIpAddress = 572;
constexpr int kKeyBaudrate = 573;
constexpr int kKeyUsingSource = 1660;

constexpr char kCheckTitle[] = "Test Connect";

// The IP control's own copy of font 0, freed with the dialog.
HFONT g_ip_font = nullptr;

HWND item(HWND dialog, int id) {
    return GetDlgItem(dialog, id);
}

void combo_add(HWND combo, const char* text) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// The entry whose text is exactly text, or -1.
int combo_find(HWND combo, const char* text) {
    return static_cast<int>(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text)));
}

// The selected entry's text; false when nothing is selected.
bool combo_selected_text(HWND combo, std::string& out) {
    const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (selected < 0) return false;
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length < 0) return false;
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    out = text.data();
    return true;
}

void copy_text(char* out, std::size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
}

void set_ip_control(HWND dialog, const char* dotted) {
    std::uint32_t address = 0;
    parse_dotted_ip(dotted, &address);
    SendMessageA(item(dialog, kIpControl), IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void fill_combos(HWND dialog) {
    HWND interfaces = item(dialog, kInterfaceCombo);
    for (int i = 0; i < kInterfaceCount; ++i) combo_add(interfaces, g_ui_text[kFirstInterfaceText + i]);
    comms_list_com_ports(item(dialog, kComPortCombo));
    HWND bauds = item(dialog, kBaudCombo);
    for (int i = 0; i < kBaudCount; ++i) combo_add(bauds, g_ui_text[kFirstBaudText + i]);
}

void select_from_record(HWND dialog, const ConnectionRecord* conn) {
    const int interface_entry = conn->interface > 0 ? conn->interface - 1 : 0;
    SendMessageA(item(dialog, kInterfaceCombo), CB_SETCURSEL, static_cast<WPARAM>(interface_entry), 0);

    HWND bauds = item(dialog, kBaudCombo);
    int baud_entry = -1;
    if (conn->baud_rate > 0) baud_entry = combo_find(bauds, std::to_string(conn->baud_rate).c_str());
    if (baud_entry < 0) baud_entry = combo_find(bauds, kDefaultBaudText);
    SendMessageA(bauds, CB_SETCURSEL, static_cast<WPARAM>(baud_entry), 0);

    HWND ports = item(dialog, kComPortCombo);
    char port[kComPortSize + 1] = {};
    std::memcpy(port, conn->com_port, kComPortSize);
    const int port_entry = combo_find(ports, port);
    SendMessageA(ports, CB_SETCURSEL, static_cast<WPARAM>(port_entry < 0 ? 0 : port_entry), 0);
}

void set_fonts(HWND dialog) {
    const auto font = reinterpret_cast<WPARAM>(g_fonts[0]);
    for (int id : {kConnectButton, kCancelButton, kSearchButton}) SendMessageA(item(dialog, id), WM_SETFONT, font, TRUE);
    for (int id = kSaveButton; id <= kBaudCombo; ++id) SendMessageA(item(dialog, id), WM_SETFONT, font, TRUE);
    if (!g_fonts[0]) return;
    LOGFONTA copy{};
    GetObjectA(g_fonts[0], sizeof copy, &copy);
    if (g_ip_font) DeleteObject(g_ip_font);
    g_ip_font = CreateFontIndirectA(&copy);
    SendMessageA(item(dialog, kIpControl), WM_SETFONT, reinterpret_cast<WPARAM>(g_ip_font), TRUE);
}

void show(HWND dialog, int id, bool visible) {
    ShowWindow(item(dialog, id), visible ? SW_SHOW : SW_HIDE);
}

// USB and serial pick a COM port (serial also its baud rate); LAN an address and the search.
void show_interface_controls(HWND dialog) {
    const LRESULT entry = SendMessageA(item(dialog, kInterfaceCombo), CB_GETCURSEL, 0, 0);
    if (entry == LINK_USB - 1 || entry == LINK_SERIAL - 1) {
        show(dialog, kComPortCombo, true);
        show(dialog, kBaudCombo, true);
        EnableWindow(item(dialog, kBaudCombo), entry == LINK_SERIAL - 1);
        show(dialog, kBaudLabel, true);
        show(dialog, kIpControl, false);
        show(dialog, kSearchButton, false);
        SetDlgItemTextA(dialog, kAddressLabel, "COM Port: ");
    } else if (entry == LINK_LAN - 1) {
        show(dialog, kComPortCombo, false);
        show(dialog, kBaudCombo, false);
        show(dialog, kBaudLabel, false);
        show(dialog, kIpControl, true);
        EnableWindow(item(dialog, kIpControl), TRUE);
        show(dialog, kSearchButton, true);
        SetDlgItemTextA(dialog, kAddressLabel, "IP Address:");
    }
}

void search(HWND dialog) {
    std::vector<LanDiscoveryRow> rows(kLanRows);
    {
        CommsWaitCursor wait;
        lan_find_instruments(rows.data(), kLanRows);
    }
    if (rows[0].address[0] == '\0') {
        comms_ui().message_box(dialog, "No Instruments found on this subnet", "LAN Find Instrument", 0);
        return;
    }
    const INT_PTR chosen = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kChooserDialog), dialog,
                                           lan_chooser_dlgproc, reinterpret_cast<LPARAM>(rows.data()));
    if (chosen >= 0 && chosen < kLanRows) set_ip_control(dialog, rows[static_cast<std::size_t>(chosen)].address);
}

void identify(HWND dialog, bool connect) {
    ConnectionRecord* conn = g_connect_record;
    if (!conn) return;
    if (connect) {
        conn->connected = 0;
        conn->model = MODEL_NONE;
        conn->option_word = 0;
    }
    {
        CommsWaitCursor wait;
        if (connect_dlg_read(dialog, conn))
            conn->connected = instrument_identify(dialog, conn, true, g_connect_source_mode != 0) ? 1 : 0;
    }
    if (connect && conn->connected) EndDialog(dialog, conn->connected);
}

void write_key(const char* section, int key_text, const std::string& value) {
    WritePrivateProfileStringA(section, g_ui_text[key_text], value.c_str(), g_settings_ini_path);
}

void save_as_default(HWND dialog) {
    ConnectionRecord* conn = g_connect_record;
    if (!conn || !connect_dlg_read(dialog, conn)) return;
    const bool source = g_connect_source_mode != 0;
    const char* section = source ? "SourceConnect" : "Connect";
    if (source) write_key(section, kKeyUsingSource, "1");
    write_key(section, kKeyInterface, std::to_string(conn->interface));
    write_key(section, kKeyComport, std::string(conn->com_port, strnlen(conn->com_port, kComPortSize)));
    write_key(section, kKeyBaudrate, std::to_string(conn->baud_rate));
    write_key(section, kKeyIpAddress, std::string(conn->ip_address, strnlen(conn->ip_address, kIpAddressSize)));
}

bool refuse(const char* text) {
    comms_ui().message_box(comms_ui().main_window(), text, kCheckTitle, 0);
    return false;
}

} // namespace

INT_PTR CALLBACK connect_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        g_connect_source_mode = lparam;
        g_connect_record = lparam ? &g_source_link : &g_analyser_link;
        connect_dlg_init(hwnd, g_connect_record);
        return TRUE;
    case WM_COMMAND:
        connect_dlg_command(hwnd, LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
        return TRUE;
    case WM_CLOSE:
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        if (g_ip_font) DeleteObject(g_ip_font);
        g_ip_font = nullptr;
        return FALSE;
    }
    return FALSE;
}

void connect_dlg_init(HWND hwnd, ConnectionRecord* conn) {
    fill_combos(hwnd);
    if (conn->ip_address[0] != '\0') {
        char address[kIpAddressSize + 1] = {};
        std::memcpy(address, conn->ip_address, kIpAddressSize);
        set_ip_control(hwnd, address);
    } else {
        SendMessageA(item(hwnd, kIpControl), IPM_CLEARADDRESS, 0, 0);
    }
    select_from_record(hwnd, conn);
    // Shows the controls of the stored interface once the dialog is up.
    PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(kInterfaceCombo, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(item(hwnd, kInterfaceCombo)));
    set_fonts(hwnd);
}

void connect_dlg_command(HWND hwnd, int id, int code, HWND) {
    switch (id) {
    case kInterfaceCombo:
        if (code == CBN_SELENDOK) show_interface_controls(hwnd);
        break;
    case kSearchButton:
        if (code == BN_CLICKED) search(hwnd);
        break;
    case kTestButton:
    case kConnectButton:
        if (code == BN_CLICKED) identify(hwnd, id == kConnectButton);
        break;
    case kSaveButton:
        if (code == BN_CLICKED) save_as_default(hwnd);
        break;
    case IDCANCEL:
    case kCancelButton:
        EndDialog(hwnd, IDCANCEL);
        break;
    }
}

bool connect_dlg_read(HWND hwnd, ConnectionRecord* conn) {
    const LRESULT entry = SendMessageA(item(hwnd, kInterfaceCombo), CB_GETCURSEL, 0, 0);
    if (entry >= 0) conn->interface = static_cast<LinkInterface>(entry + 1);
    std::string text;
    if (combo_selected_text(item(hwnd, kComPortCombo), text)) copy_text(conn->com_port, kComPortSize, text);
    if (combo_selected_text(item(hwnd, kBaudCombo), text)) conn->baud_rate = std::atoi(text.c_str());
    if (conn->interface == LINK_USB) conn->baud_rate = kUsbBaud;

    DWORD address = 0;
    SendMessageA(item(hwnd, kIpControl), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    if (address == 0) {
        conn->ip_address[0] = '\0';
    } else {
        std::snprintf(conn->ip_address, kIpAddressSize, "%d.%d.%d.%d", static_cast<int>(FIRST_IPADDRESS(address)),
                      static_cast<int>(SECOND_IPADDRESS(address)), static_cast<int>(THIRD_IPADDRESS(address)),
                      static_cast<int>(FOURTH_IPADDRESS(address)));
    }

    const bool port_link = conn->interface == LINK_USB || conn->interface == LINK_SERIAL;
    if (conn->interface == LINK_LAN && conn->ip_address[0] == '\0') return refuse("Enter an IP Address");
    if (port_link && conn->com_port[0] == '\0') return refuse("Incorrect Comport Selected");
    if (port_link && conn->baud_rate == 0) return refuse("Incorrect Baud Rate Selected");
    return true;
}
