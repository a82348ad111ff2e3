// The "Please Choose Instrument" dialog: probes every LAN device the broadcast found with an
// identification request and lists those of the wanted kind, or why they could not be asked.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/connect_dialog.h"

namespace {

constexpr int kListId = 1070;
constexpr int kMaxRows = 256;
constexpr int kAddressColumnText = 1000;
constexpr int kInstrumentColumnText = 1001;
constexpr int kAddressColumnPercent = 30;
constexpr unsigned kProbeTimeoutMs = 500;
constexpr unsigned kNormalTimeoutMs = 5000;
constexpr int kReplySize = 128;  // replies up to 127 characters

// Set by lan_chooser_open for one opening; null: the Connect dialog's mode picks the table.
const char* const* g_fixed_prefixes = nullptr;

struct Filter {
    const char* const* prefixes;
    bool pacific_rule;  // the Pacific source answers under its own maker's name
};

Filter current_filter() {
    if (g_fixed_prefixes) return {g_fixed_prefixes, false};
    if (g_connect_source_mode) return {g_source_prefixes, true};
    return {g_analyser_prefixes, false};
}

bool begins_with_ignoring_case(const char* text, const char* prefix) {
    for (; *prefix; ++prefix, ++text)
        if (std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

bool admitted(const char* reply, const Filter& filter) {
    for (const char* const* p = filter.prefixes; **p; ++p)
        if (begins_with_ignoring_case(reply, *p)) return true;
    const char* comma = std::strchr(reply, ',');
    return filter.pacific_rule && comma && std::strncmp(comma + 1, "UPC", 3) == 0;
}

void insert_columns(HWND list) {
    RECT client{};
    GetClientRect(list, &client);
    const int width = client.right - client.left;
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<char*>(g_ui_text[kAddressColumnText]);
    column.cx = width * kAddressColumnPercent / 100;
    column.iSubItem = 0;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = const_cast<char*>(g_ui_text[kInstrumentColumnText]);
    column.cx = width - width * kAddressColumnPercent / 100;
    column.iSubItem = 1;
    SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

void list_row(HWND list, int row, const char* address, const char* text) {
    LVITEMA entry{};
    entry.mask = LVIF_TEXT | LVIF_PARAM;
    entry.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    entry.pszText = const_cast<char*>(address);
    entry.lParam = row;
    const int at = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&entry)));
    if (at < 0) return;
    LVITEMA cell{};
    cell.iSubItem = 1;
    cell.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&cell));
}

// One device: listed with its identification, listed with why it failed, or left out.
void probe(HWND list, ConnectionRecord* scratch, LanDiscoveryRow& row, int index, const Filter& filter) {
    std::snprintf(scratch->ip_address, kIpAddressSize, "%.*s", static_cast<int>(sizeof row.address - 1), row.address);
    if (comms_open_close(LINK_OPEN, scratch) != 0) {
        list_row(list, index, scratch->ip_address, "Connection Failed 1");
        comms_open_close(LINK_CLOSE, scratch);
        return;
    }
    char reply[kReplySize] = {};
    comms_send("*IDN?\n", scratch);
    const int length = comms_read_line(reply, sizeof reply, scratch);
    if (length <= 0 || reply[0] == '\0') {
        list_row(list, index, scratch->ip_address, "Connection Failed 2");
    } else if (admitted(reply, filter)) {
        if (std::strchr(reply, ',')) {
            std::snprintf(row.id_reply, sizeof row.id_reply, "%s", reply);
            list_row(list, index, scratch->ip_address, row.id_reply);
        } else {
            list_row(list, index, scratch->ip_address, "Connection Failed 3");
        }
    }
    comms_open_close(LINK_CLOSE, scratch);
}

void probe_all(HWND dialog, LanDiscoveryRow* rows) {
    HWND list = GetDlgItem(dialog, kListId);
    insert_columns(list);
    CommsWaitCursor wait;
    // The record carries an 8 KB receive ring: keep it off the stack.
    auto scratch = std::make_unique<ConnectionRecord>();
    scratch->interface = LINK_LAN;
    comms_set_timeout(kProbeTimeoutMs, scratch.get());
    const Filter filter = current_filter();
    for (int i = 0; rows && i < kMaxRows && rows[i].address[0] != '\0'; ++i) probe(list, scratch.get(), rows[i], i, filter);
    comms_set_timeout(kNormalTimeoutMs, scratch.get());
    if (SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1) {
        LVITEMA state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        SetFocus(list);
    }
}

INT_PTR chosen_row(HWND dialog) {
    HWND list = GetDlgItem(dialog, kListId);
    const LRESULT selected = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (selected < 0) return -1;
    LVITEMA entry{};
    entry.mask = LVIF_PARAM;
    entry.iItem = static_cast<int>(selected);
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&entry))) return -1;
    return entry.lParam;
}

} // namespace

INT_PTR CALLBACK lan_chooser_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        probe_all(hwnd, reinterpret_cast<LanDiscoveryRow*>(lparam));
        // With the single entry focused the dialog must not move the focus again.
        return GetFocus() != GetDlgItem(hwnd, kListId);
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header->idFrom != kListId) break;
        if (header->code == LVN_ITEMCHANGED) EnableWindow(GetDlgItem(hwnd, IDOK), TRUE);
        if (header->code == NM_DBLCLK && reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem >= 0)
            PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) EndDialog(hwnd, chosen_row(hwnd));
        if (LOWORD(wparam) == IDCANCEL) EndDialog(hwnd, -1);
        return TRUE;
    }
    return FALSE;
}

INT_PTR lan_chooser_open(HWND owner, LanDiscoveryRow* rows, const char* const* prefixes) {
    g_fixed_prefixes = prefixes;
    const INT_PTR chosen =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(114), owner, lan_chooser_dlgproc,
                        reinterpret_cast<LPARAM>(rows));
    g_fixed_prefixes = nullptr;
    return chosen;
}
