// The waveform window: shown from the test window's waveform button, it captures phase 1's
// scope picture, judges it and paints the graph; each capture ends with the harmonics set-up again.
#include "panes/waveform_window.h"

#include <cstring>
#include <mutex>

#include "app/control_builders.h"
#include "app/focus_nav.h"
#include "app/layout.h"
#include "app/startup.h"
#include "app/ui_text.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "files/demo_test_file.h"
#include "panes/waveform_analysis.h"
#include "panes/waveform_capture.h"
#include "panes/waveform_graph.h"
#include "testrun/harm_run.h"
#include "testrun/run_waits.h"

// Runs the waveform window on the user-interface thread. waveform_wndproc sorts the messages; the
// analysis button leads to perform_analysis, which captures, restores the harmonics set-up and
// posts WAVEFORM_CMD_ANALYSE, whose handler judges the block and repaints the graph. The pauses of
// a capture let messages in, so g_capturing holds off a second capture, a close or a print until
// it ends. Printing runs on its own thread, which hands its handle back through
// waveform_print_finished.
unsigned char g_waveform_file_block[WAVEFORM_BLOCK_SIZE] = {};
int g_waveform_phase = 0;
bool g_waveform_show_results = true;
bool g_waveform_white_background = false;
// Not null while a print is under way, which is how start_print refuses a second one.
std::atomic<HANDLE> g_waveform_print_thread{nullptr};
// Guards on_close against being entered again while it hides one window and shows the other.
bool g_waveform_closing = false;
int g_waveform_last_hint = 0;

namespace {

constexpr int HINT_TEXT_OFFSET = 16120;
constexpr int CONTROLS_HEIGHT = 106;  // the controls sit above the graph
constexpr int PHASE_PREVIOUS = 18003;
constexpr int PHASE_NEXT = 18006;
constexpr int SOURCE_STATUS = 18015;
constexpr COLORREF OUTPUT_ON = RGB(250, 50, 50);
constexpr COLORREF OUTPUT_OFF = RGB(50, 250, 50);
constexpr DWORD RESTORE_PAUSE_MS = 100;
constexpr int HARMONICS_MODE_REPEATS = 5;

// A capture pumps messages in its pauses; a second capture, a close or a print then waits.
bool g_capturing = false;
// Made at first use and then kept: a brush returned for WM_CTLCOLORSTATIC stays owned by the
// program and must outlive the message.
HBRUSH g_output_on_brush = nullptr;
HBRUSH g_output_off_brush = nullptr;

// The remembered test file's waveform block, in demo mode without an analyser.
void load_file_block() {
    if (demo_without_analyser()) testfile_read_harmonics_test_waveform();
}

bool file_block_captured() { return g_waveform_file_block[WFB_CAPTURED] == 1; }

void create_controls(HWND window) {
    // Has to come first, because file_block_captured looks at the block this may fill.
    load_file_block();
    ui_create_waveform_controls(window, g_simulation_mode && (g_analyser_link.connected || file_block_captured()));
}

void on_show(HWND window, WPARAM showing) {
    // The message also arrives when the window is hidden, and then nothing needs setting up.
    if (!showing) return;
    create_controls(window);
    EnableWindow(ui_find_control(PHASE_PREVIOUS), FALSE);
    EnableWindow(ui_find_control(PHASE_NEXT), FALSE);
    center_window_on_monitor(window, ui_wizard_test_window());
}

void on_paint(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    const RECT area = waveform_graph_area(window);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // An empty graph area is skipped, yet BeginPaint and EndPaint still run; otherwise Windows
    // would keep sending WM_PAINT.
    if (width > 0 && height > 0) {
        HDC memory = CreateCompatibleDC(dc);
        // Made from the window's DC: a fresh memory DC holds a one-pixel monochrome bitmap and
        // would give a bitmap without colours.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        // Drawing in memory and copying once keeps the graph from flickering as its layers are
        // built up.
        waveform_paint_screen(window, memory, &area);
        BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
        // The bitmap must be deselected before it can be deleted.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(window, &paint);
}

void on_erase(HWND window, HDC dc) {
    RECT client{};
    GetClientRect(window, &client);
    const RECT graph = waveform_graph_area(window);
    ui_fill_background(window, dc, &client, &graph, nullptr);
}

// After every capture, read or not: the scope's settings undone (time base, noise filter, power
// mode), then the harmonics application and the test's whole set-up again, its ranges among them.
void restore_harmonics_mode() {
    // The link is open just for these commands and is closed again before wizard_begin_test starts
    // the test's set-up.
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_send("config,106,5.000E-3\n", &g_analyser_link);
    comms_send("noisef,off\n", &g_analyser_link);
    comms_send("MODE,POWER\n", &g_analyser_link);
    // Messages are handled during this pause, so g_capturing must still be set here;
    // perform_analysis clears it only afterwards.
    wait_answering(RESTORE_PAUSE_MS);
    for (int i = 0; i < HARMONICS_MODE_REPEATS; ++i) comms_send("APPLIC,IEC610,HARMON\n", &g_analyser_link);
    wait_answering(RESTORE_PAUSE_MS);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    wizard_begin_test(false);
}

// Each capture has put the analyser back as the test set it up: closing sends nothing.
LRESULT on_close(HWND window) {
    // A close that arrives in a capture's pause is dropped, so the window is not hidden halfway
    // through the commands.
    if (g_waveform_closing || g_capturing) return -1;
    g_waveform_closing = true;
    // The window is hidden and not destroyed, so it can be shown again with its state. WM_CLOSE is
    // not passed on to DefWindowProcA, which would destroy it.
    ShowWindow(window, SW_HIDE);
    if (ui_wizard_test_window()) {
        // Restoring comes first in case the test window was minimised.
        ShowWindow(ui_wizard_test_window(), SW_RESTORE);
        ShowWindow(ui_wizard_test_window(), SW_SHOW);
    }
    g_waveform_closing = false;
    return 0;
}

LRESULT on_static_colour(HWND window, WPARAM wparam, LPARAM lparam) {
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) != SOURCE_STATUS)
        return DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
    HDC dc = reinterpret_cast<HDC>(wparam);
    // Lets the returned brush show behind the letters.
    SetBkMode(dc, TRANSPARENT);
    const bool on = g_source_output_on;
    SetTextColor(dc, on ? RGB(255, 255, 255) : RGB(0, 0, 0));
    if (!g_output_on_brush) g_output_on_brush = CreateSolidBrush(OUTPUT_ON);
    if (!g_output_off_brush) g_output_off_brush = CreateSolidBrush(OUTPUT_OFF);
    return reinterpret_cast<LRESULT>(on ? g_output_on_brush : g_output_off_brush);
}

void on_mouse_move(LPARAM point) {
    const int id = ui_hit_test_waveform(point);
    // The hint is set only when the control under the mouse changes, so plain movement does not
    // rewrite the line.
    if (id != g_waveform_last_hint) ui_show_waveform_hint(id);
    g_waveform_last_hint = id;
}

void perform_analysis(HWND window) {
    g_capturing = true;
    // When the settling was ended first, nothing was sent and there is nothing to restore. After a
    // failed read the restore still runs, because the analyser had already been set up for the
    // scope.
    if (waveform_capture(window) && g_analyser_link.connected) restore_harmonics_mode();
    g_capturing = false;
    // Posted and not called, so the analysis runs from the message loop after this handler has
    // returned and g_capturing is clear.
    PostMessageA(window, WM_COMMAND, WAVEFORM_CMD_ANALYSE, 0);
}

bool waveform_box_checked(int id) { return SendMessageA(ui_find_control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The handle is kept before the thread can reach its end, where it lets it go.
std::mutex g_print_thread_guard;

void start_print(HWND window) {
    // Held until the handle is stored. Without it a thread ending at once could clear the handle
    // first, and the store after it would leave a finished print that blocks later ones.
    std::lock_guard<std::mutex> hold(g_print_thread_guard);
    if (g_waveform_print_thread.load() || g_capturing) return;
    // If the thread cannot be made the handle stays null, so the next press tries again.
    g_waveform_print_thread = CreateThread(nullptr, 0, waveform_print_thread, window, 0, nullptr);
}

} // namespace

RECT waveform_graph_area(HWND window) {
    RECT area{};
    GetClientRect(window, &area);
    area.top += CONTROLS_HEIGHT;
    // In a client area 80 high the top of 106 lies below the bottom; the height becomes 0 instead
    // of negative and on_paint draws nothing.
    if (area.bottom < area.top) area.bottom = area.top;
    return area;
}

void ui_show_waveform_hint(int control_id) {
    // Control 18003, for example, looks up text 1883. Control 0 and numbers outside the text table
    // clear the line.
    const int text = control_id - HINT_TEXT_OFFSET;
    const char* hint = control_id != 0 && text >= 0 && text < UI_TEXT_COUNT ? g_ui_text[text] : "";
    SetWindowTextA(ui_find_control(WAVEFORM_HINT_LINE), hint);
}

void waveform_print_finished() {
    std::lock_guard<std::mutex> hold(g_print_thread_guard);
    // Called on the print thread itself; closing the handle does not end the thread. The exchange
    // takes the handle and clears it in one step, so it is closed once.
    if (HANDLE thread = g_waveform_print_thread.exchange(nullptr)) CloseHandle(thread);
}

LRESULT waveform_command(HWND window, UINT, WPARAM wparam, LPARAM) {
    switch (LOWORD(wparam)) {
    case WAVEFORM_PERFORM_ANALYSIS:
        // A press that arrives during a capture's pauses is dropped, not queued.
        if (!g_capturing) perform_analysis(window);
        break;
    case WAVEFORM_CMD_ANALYSE: {
        waveform_analyse();
        RECT area = waveform_graph_area(window);
        InvalidateRect(window, &area, TRUE);
        break;
    }
    case WAVEFORM_DISPLAY_RESULTS:
        // The state is read from the control and not toggled here, so flag and tick cannot drift
        // apart.
        g_waveform_show_results = waveform_box_checked(WAVEFORM_DISPLAY_RESULTS);
        InvalidateRect(window, nullptr, FALSE);
        break;
    // Both buttons lead to the same reading of the white one, so it does not matter which of them
    // sent the command.
    case WAVEFORM_BLACK:
    case WAVEFORM_WHITE:
        g_waveform_white_background = waveform_box_checked(WAVEFORM_WHITE);
        InvalidateRect(window, nullptr, FALSE);
        break;
    case WAVEFORM_PRINT:
        start_print(window);
        break;
    case WAVEFORM_SHUTDOWN_SOURCE:
        source_output_off_quick();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CALLBACK waveform_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        // Made when first used: showing reads the demo file and enables the capture.
        ui_create_waveform_controls(window, false);
        return 0;
    case WM_SHOWWINDOW:
        on_show(window, wparam);
        return 0;
    case WM_SIZE: {
        ui_layout_all();
        RECT area = waveform_graph_area(window);
        // No erase is needed, as on_paint covers the whole graph area.
        InvalidateRect(window, &area, FALSE);
        return 0;
    }
    case WM_PAINT:
        on_paint(window);
        return 0;
    case WM_ERASEBKGND:
        on_erase(window, reinterpret_cast<HDC>(wparam));
        // Tells Windows the background is done, so it does not erase again.
        return 1;
    case WM_CLOSE:
        return on_close(window);
    case WM_GETMINMAXINFO: {
        const WindowRecord& top = g_top_windows[TOP_WAVEFORM];
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // The recorded current size is the smallest the engineer can drag the window to.
        info->ptMinTrackSize.x = top.current.width;
        info->ptMinTrackSize.y = top.current.height;
        return 0;
    }
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
        // Mouse moves over an enabled button go to the button and not to this window, so its hint
        // comes with this notice instead of WM_MOUSEMOVE.
        if (header->code == BCN_HOTITEMCHANGE) ui_show_waveform_hint(static_cast<int>(header->idFrom));
        return 0;
    }
    case WM_MOUSEMOVE:
        on_mouse_move(lparam);
        return 0;
    case WM_CTLCOLORSTATIC:
        return on_static_colour(window, wparam, lparam);
    case WM_COMMAND:
        waveform_command(window, message, wparam, lparam);
        return DefWindowProcA(window, message, wparam, lparam);
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}
