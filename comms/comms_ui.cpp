// The window services of the comms room. The defaults show nothing and say on the debugger output
// what they could not do; the program installs the window layer's services at start.
#include "comms/comms_ui.h"

#include <cstring>
#include <mutex>

#include "app/startup.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/comms_internal.h"
#include "comms/firmware_dialog.h"
#include "wizard/test_kinds.h"

namespace {

void say_not_shown(const std::string& what) {
    comms_debug_output(("comms: not shown, the window layer has no " + what + " yet\n").c_str());
}

CommsUi placeholder_ui() {
    CommsUi ui;
    ui.message_box = [](HWND, const std::string& text, const std::string& title, UINT) {
        say_not_shown("message box: \"" + title + "\": " + text);
        return 0;  // no button was pressed
    };
    // Dialog 169 needs the dialog machinery (templates, DialogBoxParamA, the link control).
    ui.firmware_dialog = [](HWND, bool analyser, const std::string& version) {
        say_not_shown("dialog box for dialog 169 \"Out of date firmware\": " + firmware_old_text(analyser, version));
    };
    // Without a box to ask, nothing is taken as agreed.
    ui.ok_cancel_box = [](HWND, const std::string& text, const std::string& title) {
        say_not_shown("OK/Cancel box: \"" + title + "\": " + text);
        return false;
    };
    ui.wait_cursor = [](bool) {};
    ui.send_command = [](HWND window, int command) {
        if (window) SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(command), 0);
    };
    ui.set_control_text = [](int control_id, const std::string& text) {
        if (HWND control = ui_find_control(control_id)) SetWindowTextA(control, text.c_str());
    };
    ui.main_window = []() -> HWND { return nullptr; };
    ui.combo_fill = [](HWND, const std::vector<std::string>& items) {
        say_not_shown("combo box for " + std::to_string(items.size()) + " COM ports");
    };
    ui.combo_items = [](HWND) { return std::vector<std::string>(); };
    ui.list_clear = [](HWND) {};
    ui.list_append_row = [](HWND, const std::string& row) { say_not_shown("device list for the row " + row); };
    ui.phases_needed = []() {
        if (kind_is_three_phase(g_test_kind)) return 3;
        if (kind_is_two_phase(g_test_kind)) return 2;
        return 1;
    };
    // Without the instrument page there is no auto-detect box to tick: the record as set.
    ui.auto_detect_selection = [](std::string&) { return -1; };
    return ui;
}

// The instrument page's choice: its auto-detect option and the selected device row's address.
int auto_detect_selection(std::string& address) {
    constexpr int kAutoDetectOption = 17202;
    constexpr int kDeviceList = 17206;
    constexpr int kAddressColumn = 4;
    constexpr int kAddressMax = 126;
    HWND option = ui_find_control(kAutoDetectOption);
    if (!option || SendMessageA(option, BM_GETCHECK, 0, 0) != BST_CHECKED) return -1;
    HWND list = ui_find_control(kDeviceList);
    const LRESULT row = list ? SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) : -1;
    if (row < 0) return 0;
    char text[kAddressMax + 1] = {};
    LVITEMA item{};
    item.iSubItem = kAddressColumn;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    address = text;
    return 1;
}

} // namespace

CommsUi comms_window_ui() {
    CommsUi ui = placeholder_ui();
    ui.message_box = [](HWND owner, const std::string& text, const std::string& title, UINT icon) {
        return MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | icon);
    };
    ui.ok_cancel_box = [](HWND owner, const std::string& text, const std::string& title) {
        return MessageBoxA(owner, text.c_str(), title.c_str(), MB_OKCANCEL) == IDOK;
    };
    ui.firmware_dialog = firmware_old_dialog;
    ui.wait_cursor = [](bool on) { SetCursor(LoadCursorA(nullptr, on ? IDC_WAIT : IDC_ARROW)); };
    ui.main_window = []() { return ui_main_window(); };
    ui.combo_fill = [](HWND combo, const std::vector<std::string>& items) {
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : items) {
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        }
    };
    ui.combo_items = [](HWND combo) {
        std::vector<std::string> items;
        const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
            if (length < 0) continue;
            std::string text(static_cast<std::size_t>(length) + 1, '\0');
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            text.resize(std::strlen(text.c_str()));
            items.push_back(text);
        }
        return items;
    };
    ui.list_clear = [](HWND list) { SendMessageA(list, LVM_DELETEALLITEMS, 0, 0); };
    ui.list_append_row = [](HWND list, const std::string& row) { listview_append_row(list, row.c_str(), 0, false); };
    ui.auto_detect_selection = auto_detect_selection;
    return ui;
}

CommsUi& comms_ui() {
    static CommsUi ui = placeholder_ui();
    return ui;
}

CommsUi set_comms_ui(CommsUi ui) {
    CommsUi previous = comms_ui();
    comms_ui() = std::move(ui);
    return previous;
}
