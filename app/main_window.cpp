// The hidden main window: its creation work, its commands and the classic panes' mode display.
#include "app/main_window.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "app/app_dialogs.h"
#include "app/bitmap_files.h"
#include "app/control_builders.h"
#include "app/control_constants.h"
#include "app/layout.h"
#include "app/neighbour_services.h"
#include "panes/flicker_pane.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/config_window.h"
#include "comms/connect_dialog.h"
#include "comms/instrument_config.h"
#include "comms/connection_record.h"
#include "export/text_exports.h"

// Handles the messages and commands of the main window and keeps its display in step with the
// current mode and the analyser link. Messages enter through main_wndproc, which hands WM_COMMAND
// to main_command and from there to the helpers. g_main_mode and g_analyser_link.connected are the
// state most paths share: set_mode and main_connect change them, and ui_update_main_mode turns
// them into shown, hidden and enabled controls. main_window_state_at_start must run before the
// window is created, because on_create displays the mode it finds without setting one.
int g_main_mode = MAIN_MODE_FLICKER;
// Both paths are filled by write_maker_logo. An empty one means that the full path did not fit in
// MAX_PATH.
char g_logo_path[MAX_PATH];
char g_user_logo_path[MAX_PATH];

namespace {

constexpr int CMD_FLICKER = 40008;
constexpr int CMD_HARMONICS = 40009;
constexpr int CMD_ABOUT = 40010;
constexpr int CMD_SUPPORT = 40011;
constexpr int CMD_CONNECT = 40014;
constexpr int CMD_IMPORT_CSV = 40024;
constexpr int CMD_EXPORT_CSV = 40025;
constexpr int CMD_EXPORT_EXCEL = 40026;
constexpr int CMD_ENGINEERING = 40027;
constexpr int CMD_SCIENTIFIC = 40028;
constexpr int CMD_SIMPLE_MODE = 40029;
constexpr int CMD_EXPORT_LOGO = 40034;
// The ids from here to CMD_LOGO_BUTTON are also looked up with ui_find_control, so each number
// must stay the same for the command and for its button.
constexpr int CMD_READ_LMQ = 11000;
constexpr int CMD_SETUP_LMQ = 11001;
constexpr int CMD_HIDE_SETTINGS = 11002;
constexpr int CMD_LOGO_BUTTON = 11003;
constexpr int CMD_OPEN_RANGE_PAGE = 12013;
constexpr int CMD_REFRESH_PANE = 1043;

// The TEXT_ values are indexes into g_ui_text, so they must move with that table.
constexpr int TEXT_MAKER_SITE = 8;
constexpr int TEXT_MAKER_SUPPORT = 9;
constexpr int TEXT_FLICKER_RESULTS_HEAD = 987;
// The BAR_ values are positions in the menu bar counted from 0, not command ids: 2 is the third
// entry. Adding an entry to the left of them shifts both.
constexpr UINT BAR_HARMONICS = 2;
constexpr UINT BAR_FLICKER = 3;
constexpr int IMPORT_LINE_SIZE = 2047;
// The dialog reads pairs of label and pattern until it meets an empty string. The last written \0
// and the literal's own terminator together form that end.
constexpr const char* kCsvFilter = "CSV Files\0*.csv\0All Files\0*.*\0";

constexpr int LOGO_BUTTON_BITMAP = 112;
constexpr int RANGE_BUTTON_BITMAP = 116;
constexpr int MAKER_LOGO_BITMAP = 132;
constexpr int RANGE_BITMAP_CONTROL = 16017;
constexpr int RANGE_PAGE_CONTROL = 12011;

// Main table records: the configuration pane, the flicker pane and the harmonics pane, each
// followed by the design they take while the configuration pane is hidden.
constexpr int CONFIG_PANE_RECORD = 0;
// Records 1 and 3 are the live panes. Records 2 and 4 only lend their design to them in
// ui_toggle_settings_panel, so the order of the main table matters here.
constexpr int FLICKER_PANE_RECORD = 1;
constexpr int FLICKER_PANE_HIDDEN_SETTINGS = 2;
constexpr int HARM_PANE_RECORD = 3;
constexpr int HARM_PANE_HIDDEN_SETTINGS = 4;

bool g_settings_hidden = false;
HBITMAP g_logo_button_bitmap = nullptr;
HBITMAP g_range_button_bitmap = nullptr;

// Reads the flag that main_connect stored; it does not probe the link.
bool analyser_connected() {
    return g_analyser_link.connected != 0;
}

void show_main_control(int id, bool on) {
    ShowWindow(ui_find_control(id), on ? SW_SHOW : SW_HIDE);
}

void enable_main_control(int id, bool on) {
    EnableWindow(ui_find_control(id), on ? TRUE : FALSE);
}

// Each command gets its own open and close, so two commands in a row open the link twice and
// nothing holds it in between.
void send_to_analyser(const char* command) {
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_send(command, &g_analyser_link);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
}

// A path that does not fit is left empty rather than cut to another file's name.
void set_path(char (&out)[MAX_PATH], const char* name) {
    // The size test below is strict to leave room for the terminator: with a MAX_PATH of 260, a
    // path of 259 characters is copied and one of 260 leaves the result empty.
    const std::string path = std::string(g_app_data_dir) + "/" + name;
    out[0] = '\0';
    if (path.size() < sizeof out) std::memcpy(out, path.c_str(), path.size() + 1);
}

// Sets both menu entries on every call, so the highlight of the previous mode is cleared without
// remembering which it was. It reads g_main_mode, which must therefore be set beforehand.
void show_mode(HWND window) {
    HMENU bar = GetMenu(window);
    const bool flicker = g_main_mode == MAIN_MODE_FLICKER;
    HiliteMenuItem(window, bar, BAR_FLICKER, MF_BYPOSITION | (flicker ? MF_HILITE : MF_UNHILITE));
    HiliteMenuItem(window, bar, BAR_HARMONICS, MF_BYPOSITION | (flicker ? MF_UNHILITE : MF_HILITE));
    DrawMenuBar(window);
    ui_update_main_mode();
}

void on_create(HWND window) {
    // The common-control classes are always registered in this layer.
    ui_create_main_controls(window);
    // The handles stay in globals because the buttons go on drawing from these bitmaps after this
    // function returns.
    g_logo_button_bitmap = LoadBitmapA(g_hinstance, MAKEINTRESOURCEA(LOGO_BUTTON_BITMAP));
    g_range_button_bitmap = LoadBitmapA(g_hinstance, MAKEINTRESOURCEA(RANGE_BUTTON_BITMAP));
    SendMessageA(ui_find_control(RANGE_BITMAP_CONTROL), BM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(g_range_button_bitmap));
    SendMessageA(ui_find_control(CMD_LOGO_BUTTON), BM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(g_logo_button_bitmap));
    // Start-up read the settings and set the mode; a window made when first needed shows that
    // mode and tells the analyser nothing, as a test may be running.
    show_mode(window);
    // Posted rather than sent, so the range page opens from the message loop, after the creation
    // work here has finished.
    PostMessageA(GetParent(ui_find_control(RANGE_PAGE_CONTROL)), WM_COMMAND, CMD_OPEN_RANGE_PAGE, 0);
}

// The mode is stored first because show_mode reads it back. Without a link only the display
// changes; main_connect sends the mode command again once a link exists, so the analyser then
// learns the mode.
void set_mode(HWND window, int mode) {
    g_main_mode = mode;
    if (analyser_connected()) {
        send_to_analyser(kDc4Command);
        send_to_analyser(mode == MAIN_MODE_FLICKER ? "APPLIC,IEC610,FLICKE\n" : "APPLIC,IEC610,HARMON\n");
    }
    show_mode(window);
}

// The returned structure points into the caller's path buffer, which must outlive the dialog call
// and hold a terminated string, since the dialog takes it as the initial name. Passing the array
// by reference keeps sizeof path at MAX_PATH instead of the size of a pointer.
OPENFILENAMEA csv_dialog(HWND window, char (&path)[MAX_PATH], const char* title, DWORD flags) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.lpstrFilter = kCsvFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = title;
    ofn.Flags = flags;
    return ofn;
}

// The length is tested first so the pointer never starts before the text: "a.c" has 3 characters
// and is refused at once, while "A.CSV" passes.
bool ends_with_csv(const std::string& path) {
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".csv") == 0;
}

void export_csv(HWND window) {
    const char* results = g_main_mode == MAIN_MODE_HARMONICS ? g_harm_results_path : g_flicker_results_path;
    // The existence of the current mode's results file is the test for having data; its content is
    // not looked at here.
    if (GetFileAttributesA(results) == INVALID_FILE_ATTRIBUTES) {
        MessageBoxA(window, "There is no data to export", "Export", MB_ICONINFORMATION);
        return;
    }
    char chosen[MAX_PATH] = "";
    OPENFILENAMEA ofn = csv_dialog(window, chosen, "Export", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
    // Cancel ends here: an error box for a choice the user withdrew helps nobody.
    if (!GetSaveFileNameA(&ofn) || !chosen[0]) return;
    std::string path = chosen;
    if (!ends_with_csv(path)) path += ".csv";  // "name.csv" stays itself, not "name.csv.csv"
    if (g_main_mode == MAIN_MODE_FLICKER)
        export_flicker_text_entry(path.c_str(), g_flicker_results_path, 0);
    else
        export_harmonics_text(path.c_str(), g_harm_results_path, 0);
}

bool same_ignoring_case(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

// Only flicker results have an import format, and nothing is imported from it yet.
void import_csv(HWND window) {
    char path[MAX_PATH] = "";
    OPENFILENAMEA ofn =
        csv_dialog(window, path, "Import", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    if (!GetOpenFileNameA(&ofn) || !path[0]) return;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        const std::string text = std::string("Unable to open the file\n\"") + path + "\"";
        MessageBoxA(window, text.c_str(), "Import", MB_ICONERROR);
        return;
    }
    char line[IMPORT_LINE_SIZE] = "";
    // fgets keeps the line end, and binary mode keeps a carriage return before it, so the heading
    // in g_ui_text has to carry the same ending to match a complete line.
    if (!std::fgets(line, sizeof line, file)) line[0] = '\0';
    std::rewind(file);
    if (!same_ignoring_case(line, g_ui_text[TEXT_FLICKER_RESULTS_HEAD]))
        MessageBoxA(window, "Harmonic CSV Import is Not Yet Implemented", "Import", MB_ICONWARNING);
    else if (g_flicker_pane_run_state != 0)
        MessageBoxA(window, "You need to clear the current results before importing", "Import", MB_ICONWARNING);
    std::fclose(file);
}

// Writes both marks each time, so the two entries behave as a pair and choosing one clears the
// other.
void set_number_style_mark(HWND window, int chosen) {
    HMENU bar = GetMenu(window);
    CheckMenuItem(bar, CMD_ENGINEERING, MF_BYCOMMAND | (chosen == CMD_ENGINEERING ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(bar, CMD_SCIENTIFIC, MF_BYCOMMAND | (chosen == CMD_SCIENTIFIC ? MF_CHECKED : MF_UNCHECKED));
}

void open_maker_page(HWND window, int text) {
    ShellExecuteA(window, "open", g_ui_text[text], nullptr, nullptr, SW_SHOWNORMAL);
}

// The menu's Connect: the analyser through dialog 104, then its application and configuration.
void main_connect(HWND window) {
    const INT_PTR result = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(104), window, connect_dlgproc, 0);
    // Only a result of 1 counts as connected. Cancelling the dialog, or a dialog that fails to
    // open with -1, also clears the flag of an earlier connection.
    g_analyser_link.connected = result == 1 ? 1 : 0;
    if (analyser_connected()) {
        HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        // Sent, not posted, so set_mode has finished with the analyser before the configuration is
        // read below. The flag must already be set, or set_mode would send nothing.
        SendMessageA(window, WM_COMMAND, g_main_mode == MAIN_MODE_FLICKER ? CMD_FLICKER : CMD_HARMONICS, 0);
        MessageBoxA(window, "Connection Successful", "Caldrix", MB_OK | MB_ICONINFORMATION);
        instrument_read_config(window, false);
        config_show_current_page(ui_config_pane());
        SetCursor(previous);
    } else {
        MessageBoxA(window, "No Connection has been established", "Caldrix", MB_OK | MB_ICONWARNING);
    }
    // Runs on failure too, so that controls which need the link are disabled again.
    ui_update_main_mode();
}

void on_close() {
    // The handle is cleared after the release, so a second WM_CLOSE does not free the font twice.
    if (g_font_resource) RemoveFontMemResourceEx(g_font_resource);
    g_font_resource = nullptr;
    if (analyser_connected() && comms_log_is_enabled()) {
        comms_log_write("***\tLOG FILE CLOSED\t***\n");
        send_to_analyser("keyboa,enable\n");
    }
    // Ends the message loop with exit code 0. WM_CLOSE is not passed on to DefWindowProcA, so the
    // window is not destroyed by this message.
    PostQuitMessage(0);
}

} // namespace

// The mode is assigned last, so the program starts in harmonics whatever g_main_mode held before,
// including its flicker initial value.
void main_window_state_at_start() {
    g_flicker_pane_run.running = false;
    harm_results_reset_ranges();
    settings_load();
    write_maker_logo();
    g_main_mode = MAIN_MODE_HARMONICS;
}

// Loads the logo from the resources, converts it to 24-bit rows and writes it as a file. Both
// paths are set before the first return, so the user logo's path is ready even when the maker logo
// cannot be produced.
void write_maker_logo() {
    set_path(g_logo_path, "zor_logo.bmp");
    set_path(g_user_logo_path, "user_logo.bmp");
    if (!g_logo_path[0]) return;
    // The old file goes first, so if a later step gives up, a logo from an earlier run is not
    // taken for the current one.
    if (GetFileAttributesA(g_logo_path) != INVALID_FILE_ATTRIBUTES) DeleteFileA(g_logo_path);
    HBITMAP logo = LoadBitmapA(g_hinstance, MAKEINTRESOURCEA(MAKER_LOGO_BITMAP));
    if (!logo) return;
    BITMAP description{};
    GetObjectA(logo, sizeof description, &description);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = description.bmWidth;
    info.bmiHeader.biHeight = -description.bmHeight;  // top row first, as the writer takes it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows of a device-independent bitmap are padded to a multiple of 4 bytes. A width of 5 needs
    // 15 bytes and gets (15 + 3) & ~3 = 16; a width of 4 needs 12 and stays at 12.
    const LONG stride = (description.bmWidth * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * description.bmHeight);
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, logo, 0, static_cast<UINT>(description.bmHeight), pixels.data(), &info,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // GetDIBits returns the number of rows it copied, so a failed or partial conversion writes no
    // file.
    if (rows == description.bmHeight) {
        // The description still holds the depth and row size of the loaded bitmap. Both must match
        // the converted pixels before the writer uses them.
        description.bmBitsPixel = 24;
        description.bmWidthBytes = stride;
        write_bitmap_file(g_logo_path, &description, pixels.data());
    }
    DeleteObject(logo);
}

LRESULT CALLBACK main_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        on_create(window);
        return 0;
    case WM_SIZE:
        // A minimised window has no useful client area to lay controls out in, so the last layout
        // is kept until it is restored.
        if (wparam != SIZE_MINIMIZED) {
            ui_layout_all();
            // The results windows refresh after the layout, so that they work with their new
            // sizes.
            SendMessageA(ui_harmonics_results_window(), WM_COMMAND, CMD_REFRESH_PANE, 1);
            SendMessageA(ui_flicker_results_window(), WM_COMMAND, CMD_REFRESH_PANE, 1);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // The empty BeginPaint and EndPaint pair marks the area as painted; without it Windows
        // would keep sending WM_PAINT.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // The smallest size is read from the window's record each time Windows asks, so a change
        // to the record counts from the next query.
        info->ptMinTrackSize.x = g_top_windows[TOP_MAIN].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_MAIN].current.height;
        return 0;
    }
    case WM_CLOSE:
        on_close();
        return 0;
    case WM_COMMAND:
        return main_command(window, message, wparam, lparam);
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

// Looks only at the low word, the id, so a menu choice, an accelerator and a button click with the
// same id take the same path. Unlisted ids go to the default procedure.
LRESULT main_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (LOWORD(wparam)) {
    case CMD_FLICKER:
        set_mode(window, MAIN_MODE_FLICKER);
        return 0;
    case CMD_HARMONICS:
        set_mode(window, MAIN_MODE_HARMONICS);
        return 0;
    case CMD_ABOUT:
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(105), window, about_dlgproc, 0);
        return 0;
    case CMD_EXPORT_LOGO:
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(138), window, import_logo_dlgproc, 0);
        return 0;
    case CMD_SUPPORT:
        open_maker_page(window, TEXT_MAKER_SUPPORT);
        return 0;
    case CMD_LOGO_BUTTON:
        open_maker_page(window, TEXT_MAKER_SITE);
        return 0;
    case CMD_CONNECT:
        main_connect(window);
        return 0;
    case CMD_IMPORT_CSV:
        import_csv(window);
        return 0;
    case CMD_EXPORT_CSV:
        export_csv(window);
        return 0;
    case CMD_EXPORT_EXCEL:
        return 0;
    case CMD_ENGINEERING:
    case CMD_SCIENTIFIC:
        set_number_style_mark(window, LOWORD(wparam));
        return 0;
    case CMD_SIMPLE_MODE:
        ShowWindow(window, SW_HIDE);
        ShowWindow(g_wizard_window, SW_SHOW);
        return 0;
    case CMD_READ_LMQ:
        instrument_read_config(window, false);
        config_show_current_page(ui_config_pane());
        return 0;
    case CMD_SETUP_LMQ:
        instrument_write_config(window);
        return 0;
    case CMD_HIDE_SETTINGS:
        g_settings_hidden = !g_settings_hidden;
        // The flag has just been flipped, and the caption names what the next press will do: once
        // the settings are hidden it reads "SHOW SETTINGS".
        SetWindowTextA(ui_find_control(CMD_HIDE_SETTINGS), g_settings_hidden ? "SHOW SETTINGS" : "HIDE SETTINGS");
        ui_toggle_settings_panel(g_settings_hidden);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

// Derives the whole display from the mode and the link flag, so it can be called again after
// either changes. The pane of the other mode is hidden in the same pass.
void ui_update_main_mode() {
    enable_main_control(CMD_READ_LMQ, analyser_connected());
    enable_main_control(CMD_SETUP_LMQ, analyser_connected());
    const bool flicker = g_main_mode == MAIN_MODE_FLICKER;
    const bool harmonics = g_main_mode == MAIN_MODE_HARMONICS;
    ShowWindow(ui_flicker_pane(), flicker ? SW_SHOW : SW_HIDE);
    ShowWindow(ui_flicker_results_window(), flicker ? SW_SHOW : SW_HIDE);
    ShowWindow(ui_harmonics_pane(), harmonics ? SW_SHOW : SW_HIDE);
    ShowWindow(ui_harmonics_results_window(), harmonics ? SW_SHOW : SW_HIDE);
    ui_show_flicker_controls(flicker);
    ui_show_harmonics_controls(harmonics);
}

void ui_show_flicker_controls(bool on) {
    for (const int id : {13003, 13005, 13006, 13007, 13010, 13009, 13012, 13011, 13016, 13015, 13014, 13013, 13002,
                         13004, 13000, 13001})
        show_main_control(id, on);
    // Enabled states are worked out only when the controls are shown; hidden ones keep their old
    // state until the next call with on set.
    if (on) {
        const bool running = g_flicker_pane_run_state != 0;
        enable_main_control(13003, analyser_connected() && !running);
        for (const int id : {13005, 13006, 13007}) enable_main_control(id, true);
        // With a link, a finished setup or a run enables this control; without one, only a run
        // does. So losing the link during a run leaves it enabled, while an idle pane without a
        // link disables it even after setup.
        enable_main_control(13010, analyser_connected() ? (g_flicker_setup_done || running) : running);
    }
    ui_show_flicker_view(on);
}

void ui_show_harmonics_controls(bool on) {
    for (const int id : {15002, 15004, 15005, 15006, 15010, 15009, 15001, 15003, 15000}) show_main_control(id, on);
    if (on) {
        enable_main_control(15002, analyser_connected());
        for (const int id : {15004, 15005, 15006}) enable_main_control(id, true);
        // Unlike its flicker counterpart, this control needs the link in every case, together with
        // a finished setup.
        enable_main_control(15010, analyser_connected() && g_harm_setup_done);
    }
    ui_show_harmonics_view(on);
}

// Swaps the live panes between their two designs, resets the views inside them, and then lays
// everything out once. The order matters: the layout must come after all record changes.
void ui_toggle_settings_panel(bool hide) {
    ShowWindow(g_main_controls[CONFIG_PANE_RECORD].hwnd, hide ? SW_HIDE : SW_SHOW);
    // The visible pane is hidden while the layout moves it, so it is not drawn half-moved.
    HWND hidden_pane = nullptr;
    if (!hide) {
        // At most one pane is remembered, the flicker pane being tried first. If neither is
        // visible, the handle stays null.
        for (const int record : {FLICKER_PANE_RECORD, HARM_PANE_RECORD})
            if (IsWindowVisible(g_main_controls[record].hwnd)) {
                hidden_pane = g_main_controls[record].hwnd;
                break;
            }
        ShowWindow(hidden_pane, SW_HIDE);
    }
    ui_init_record_rect(g_main_controls, FLICKER_PANE_RECORD, hide ? FLICKER_PANE_HIDDEN_SETTINGS : FLICKER_PANE_RECORD);
    ui_init_record_rect(g_main_controls, HARM_PANE_RECORD, hide ? HARM_PANE_HIDDEN_SETTINGS : HARM_PANE_RECORD);
    // The views go back to their own records before any growth is added, so that repeated hiding
    // does not pile one growth on another.
    for (const int record : {0, 1, 2}) ui_init_record_rect(g_flicker_view_controls, record, record);
    for (const int record : {0, 1}) ui_init_record_rect(g_harm_view_controls, record, record);
    if (hide) ui_grow_pane_views();
    ui_layout_all();
    // Brings back only the pane hidden above. When the settings are being hidden the handle is
    // null and there is no window to show.
    ShowWindow(hidden_pane, SW_SHOW);
}

// Adds to the present heights, so it must run once after the records are reset and before the
// layout; a second call would add the distance again.
void ui_grow_pane_views() {
    // The distance is how much higher the pane starts without the settings: designs at y = 300 and
    // y = 100 would give 200 more height. The flicker records supply it for both panes, so the
    // harmonics designs need the same offset.
    const int d = g_main_controls[FLICKER_PANE_RECORD].design.y - g_main_controls[FLICKER_PANE_HIDDEN_SETTINGS].design.y;
    for (const int record : {0, 1, 2}) g_flicker_view_controls[record].base.height += d;
    for (const int record : {0, 1}) g_harm_view_controls[record].base.height += d;
    // The base heights feed the layout, while record 0 of each table also has its current height
    // raised here directly.
    g_flicker_view_controls[0].current.height += d;
    g_harm_view_controls[0].current.height += d;
}
