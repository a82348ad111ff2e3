// The Welcome page: start a new configuration, load a saved one or a finished test, and the
// row of links (About, support, web site) with the communications log switch.
#include <cstring>
#include <string>

#include "app/app_dialogs.h"
#include "app/startup.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "wizard/eut_details.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard.h"

namespace {

constexpr int WELCOME_FIRST_ID = 17100;
constexpr int ABOUT_TEMPLATE = 105;
constexpr int WEB_SITE_TEXT = 8;
constexpr int SUPPORT_PAGE_TEXT = 9;
constexpr int LOG_FOLDER_TITLE_TEXT = 1330;
constexpr int LOADED_CONFIGURATION = 1;
constexpr int LOADED_TEST_FILE = 1;

// The four link controls, in subclassing order, each with the procedure it had before.
struct LinkSlot {
    int id;
    WNDPROC previous;
};
LinkSlot g_links[] = {
    {WELCOME_WEB_LINK, nullptr},
    {WELCOME_SUPPORT_LINK, nullptr},
    {WELCOME_ABOUT_LINK, nullptr},
    {WELCOME_LOG_SWITCH, nullptr},
};

LinkSlot* link_slot(int id) {
    for (LinkSlot& slot : g_links)
        if (slot.id == id) return &slot;
    return nullptr;
}

void new_configuration() {
    g_wizard_source_step_reached = false;
    std::memset(&g_eut_details, 0, sizeof g_eut_details);
    g_harmonics_settings = HarmonicsSettings{};
    g_flicker_settings = FlickerSettings{};
    g_test_kind = KIND_NONE;
    wizard_set_step(WIZARD_STEP_EUT);
}

// From_dialog: the engineer picks the file; otherwise path names it (from the command line).
void load_configuration(bool from_dialog, const char* path) {
    TestHeaderRecord header{};
    MultiPartSettings multi_part{};
    const int loaded = from_dialog ? testfile_config_open_dialog(&header, &multi_part)
                                   : testfile_config_load(&header, &multi_part, path);
    if (loaded != LOADED_CONFIGURATION) return;  // the loader has told the engineer why
    wizard_set_step(WIZARD_STEP_TEST_SETUP);
    welcome_take_over_configuration(header, multi_part);
    wizard_set_step(WIZARD_STEP_LOADED_SETUP);
}

// Opens the test window that fits the loaded test's kind.
void open_loaded_test(bool immunity_only) {
    g_test_from_file = true;
    const int step = welcome_step_for_loaded_test(g_test_kind);
    if (step == 0) return;
    if (immunity_only && step == WIZARD_STEP_HARMONICS_FLICKER_TEST) return;
    wizard_set_step(step);
}

// An empty folder name that is not a file-system folder, or a folder too long to hold the
// log file's name, cannot take the log.
void ask_for_log_folder(HWND page) {
    char selection[MAX_PATH] = {};
    const std::string current = comms_log_get_path();
    std::strncpy(selection, current.c_str(), sizeof selection - 1);
    char display_name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = page;
    info.pszDisplayName = display_name;
    info.lpszTitle = g_ui_text[LOG_FOLDER_TITLE_TEXT];
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    info.lpfn = browse_folder_callback;
    info.lParam = reinterpret_cast<LPARAM>(selection);
    PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
    char folder[MAX_PATH] = {};
    const bool has_path = item && SHGetPathFromIDListA(item, folder);
    std::string log_path;
    if (has_path) {
        log_path = folder;
        if (log_path.empty() || log_path.back() != '/') log_path += '/';
        log_path += kCommsLogFileName;
    }
    if (has_path && log_path.size() < MAX_PATH) {
        comms_log_toggle();
        DeleteFileA(log_path.c_str());  // each switch-on starts a new log
        comms_log_set_path(log_path.c_str());
    } else if (has_path || display_name[0] != '\0') {
        MessageBoxA(page, "Invalid Directory Selected", "Error", MB_OK | MB_ICONINFORMATION);
    }
    if (item) CoTaskMemFree(item);
}

void switch_log(HWND page) {
    if (comms_log_is_enabled())
        comms_log_toggle();
    else
        ask_for_log_folder(page);
    SendMessageA(ui_find_control(WELCOME_LOG_SWITCH), BM_SETCHECK,
                 comms_log_is_enabled() ? BST_CHECKED : BST_UNCHECKED, 0);
    SetFocus(ui_find_control(WELCOME_NEW_CONFIG));
}

LRESULT open_link(HWND page, int text) {
    return reinterpret_cast<LRESULT>(ShellExecuteA(page, "open", g_ui_text[text], nullptr, nullptr, SW_SHOWNORMAL));
}

LRESULT on_command(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    const char* path = reinterpret_cast<const char*>(lparam);
    switch (LOWORD(wparam)) {
    case WELCOME_NEW_CONFIG:
        new_configuration();
        return 0;
    case WELCOME_LOAD_CONFIG:
        load_configuration(true, nullptr);
        return 0;
    case WELCOME_OPEN_CONFIG_FILE:
        if (path) load_configuration(false, path);
        return 0;
    case WELCOME_LOAD_TEST:
        if (testfile_open_dialog(page) > 0) open_loaded_test(false);
        return 0;
    case WELCOME_OPEN_TEST_FILE:
        if (path && testfile_load_harmonics_flicker(page, path) == LOADED_TEST_FILE) {
            g_test_from_file = true;
            wizard_set_step(WIZARD_STEP_HARMONICS_FLICKER_TEST);
        }
        return 0;
    case WELCOME_OPEN_IMMUNITY_FILE:
        if (path && testfile_load_immunity(page, path) > 0) open_loaded_test(true);
        return 0;
    case WELCOME_WEB_LINK:
        return open_link(page, WEB_SITE_TEXT);
    case WELCOME_SUPPORT_LINK:
        return open_link(page, SUPPORT_PAGE_TEXT);
    case WELCOME_ABOUT_LINK:
        return DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(ABOUT_TEMPLATE), page, about_dlgproc, 0);
    case WELCOME_LOG_SWITCH:
        switch_log(page);
        return 0;
    default:
        return DefWindowProcA(page, message, wparam, lparam);
    }
}

} // namespace

void welcome_take_over_configuration(const TestHeaderRecord& header, const MultiPartSettings& multi_part) {
    test_header_apply_to_live(header);
    g_multi_part_settings = multi_part;
}

int welcome_step_for_loaded_test(int kind) {
    if (kind_is_harmonics(kind) || kind_is_flicker(kind)) return WIZARD_STEP_HARMONICS_FLICKER_TEST;
    if (kind_is_dips(kind)) return WIZARD_STEP_DIPS;
    if (kind_is_dc_dips(kind)) return WIZARD_STEP_DC_DIPS;
    if (kind_is_harmonics_immunity(kind)) return WIZARD_STEP_HARMONICS_IMMUNITY;
    if (kind_is_dc_ripple(kind)) return WIZARD_STEP_DC_RIPPLE;
    if (kind_is_voltage_fluctuation(kind)) return WIZARD_STEP_VOLTAGE_FLUCTUATION;
    if (kind_is_frequency_variation(kind)) return WIZARD_STEP_FREQUENCY_VARIATION;
    return 0;
}

LRESULT welcome_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_COMMAND:
        return on_command(hwnd, message, wparam, lparam);
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

void welcome_page_show(bool show) {
    for (int i = 0; i < WELCOME_CONTROL_COUNT; ++i)
        ShowWindow(ui_find_control(WELCOME_FIRST_ID + i), show ? SW_SHOW : SW_HIDE);
}

void ui_subclass_welcome_links() {
    for (LinkSlot& slot : g_links) {
        HWND control = ui_find_control(slot.id);
        if (!control) continue;
        slot.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(link_static_proc)));
    }
}

LRESULT CALLBACK link_static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = GetDlgCtrlID(hwnd);
    switch (message) {
    case WM_LBUTTONUP:
        PostMessageA(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(ui_find_control(id)));
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
        return 1;
    case WM_MOUSEMOVE:
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
        return 1;
    case WM_NCHITTEST:
        return HTCLIENT;
    default: {
        const LinkSlot* slot = link_slot(id);
        if (!slot || !slot->previous) return DefWindowProcA(hwnd, message, wparam, lparam);
        return CallWindowProcA(slot->previous, hwnd, message, wparam, lparam);
    }
    }
}
