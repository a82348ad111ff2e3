// The inrush window: its geometry, showing and closing with the analyser settings it changes and
// restores, double-buffered painting of its content area, the hint line and the source status.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/float_convert.h"
#include "app/control_builders.h"
#include "app/focus_nav.h"
#include "app/layout.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "files/demo_test_file.h"
#include "panes/inrush_data.h"
#include "panes/inrush_window.h"
#include "wizard/test_settings.h"

// Turns window messages into short handler calls, leaving the test logic to inrush_on_command and
// the drawing to inrush_paint_graph and inrush_paint_grid. WM_SIZE converts the client area into
// g_inrush_geometry and three fitted fonts, which must exist before WM_PAINT draws with them.
// Showing the window changes the analyser's config 126 and closing rewrites it from
// g_flicker_settings, so the two belong together. While the evaluation window is visible it is
// kept in front, and commands arriving here are dropped.
std::map<int, TextCell> g_inrush_hint_cells;
InrushGeometry g_inrush_geometry;
HFONT g_inrush_count_font = nullptr;
HFONT g_inrush_state_font = nullptr;
HFONT g_inrush_average_font = nullptr;

namespace {

constexpr int HINT_CELLS = 2 * INRUSH_TESTS;
constexpr int CONTENT_MARGIN = 6;
constexpr int SERIES_FILTER_PERIOD = 2;  // "config,126,2" while the window shows
constexpr int PERIOD_FIELD_TENS = 32;     // config 126 counts tens of seconds above 32
constexpr DWORD AUTOSTART_MS = 1000;
constexpr DWORD AUTOSTART_FIRST_MS = 100;
constexpr const char* FONT_FACE = "Industry-Medium";
constexpr COLORREF OUTPUT_ON_COLOUR = RGB(250, 50, 50);
constexpr COLORREF OUTPUT_OFF_COLOUR = RGB(50, 250, 50);

int g_last_hint = 0;
HBRUSH g_output_on_brush = nullptr;
HBRUSH g_output_off_brush = nullptr;
// Kept at file scope because the timer queue holds its address after arm_autostart has returned.
CountdownTimer g_autostart{};
HANDLE g_autostart_timer = nullptr;

bool eval_window_visible() {
    const HWND eval = ui_window_if_made(TOP_INRUSH_EVAL);
    return eval && IsWindowVisible(eval);
}

void send_analyser(const char* command) { comms_send(command, &g_analyser_link); }

// Deletes the previous font before making its replacement, so the result must be stored back in
// the same global and the old handle must not be selected in a DC at that moment.
HFONT refit(HFONT old, HDC dc, const char* text, const RECT* rect) {
    if (old) DeleteObject(old);
    return create_fitting_font(dc, nullptr, text, rect, -1, true, FONT_FACE);
}

// The drawing areas of the content area, and the fonts fitted to them.
void layout(HWND window) {
    RECT content{};
    inrush_content_rect(window, &content, true, nullptr);
    const int w = content.right - content.left;
    const int h = content.bottom - content.top - INRUSH_STATUS_STRIP;
    // For a content height of 625, h is 600 and g is 386: the graph ends at 386 and the grid
    // starts at 391, a gap of 5 pixels. The boxes below take their fractions from g, so they move
    // with the graph.
    const int g = h / 2 + 86;
    InrushGeometry& a = g_inrush_geometry;
    a.grid = RECT{0, h / 2 + 91, w, h};
    a.graph = RECT{0, 0, w, g};
    a.test_count = RECT{w / 4, 10, w - w / 4, g / 2};
    a.state = RECT{w / 5, g / 2 + 5, w - w / 5, g / 2 + g / 4};
    a.average = RECT{10, g - g / 4 + 5, w - 10, g - g / 6};
    a.current = RECT{5, g - g / 4 + 5, w / 8, g - 5};
    a.peak = RECT{w - w / 8, g - g / 4 + 5, w - 5, g - 5};
    HDC dc = GetDC(window);
    g_inrush_count_font = refit(g_inrush_count_font, dc, "888", &a.test_count);
    g_inrush_state_font = refit(g_inrush_state_font, dc, "  START DUT  ", &a.state);
    g_inrush_average_font = refit(g_inrush_average_font, dc, " (Phase %d) Running Average: 888.88888 ", &a.average);
    ReleaseDC(window, dc);
    // Added after the font is fitted, so the extra height gives the text room without enlarging
    // it.
    a.average.bottom += 20;
}

void on_size(HWND window) {
    ui_layout_all();
    layout(window);
    RECT area{};
    inrush_content_rect(window, &area, true, nullptr);
    // The status strip is left out, so a resize does not ask for it to be redrawn here.
    area.bottom -= INRUSH_STATUS_STRIP;
    InvalidateRect(window, &area, TRUE);
}

void on_paint(HWND window) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    RECT content{};
    inrush_content_rect(window, &content, true, nullptr);
    const int width = content.right - content.left;
    const int height = content.bottom - content.top;
    // A client area shorter than the control band gives a negative height. The drawing is then
    // skipped, but EndPaint must still run or Windows would keep sending WM_PAINT.
    if (width > 0 && height > 0) {
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The geometry is relative to the content area, so drawing starts at 0,0 in the bitmap and
        // BitBlt adds the offset below the control band.
        RECT local{0, 0, width, height};
        inrush_paint(window, memory, &local);
        BitBlt(dc, content.left, content.top, width, height, memory, 0, 0, SRCCOPY);
        // GDI does not delete a bitmap that is still selected in a DC, so the original one goes
        // back first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(window, &ps);
}

// Copies the hint cells in key order, so a cell's position in the vector equals its map key as
// long as the keys run from 0 without gaps.
void on_mouse_move(LPARAM point) {
    std::vector<HitCell> cells;
    cells.reserve(g_inrush_hint_cells.size());
    for (const auto& [key, cell] : g_inrush_hint_cells) cells.push_back(HitCell{cell.active, cell.rect});
    const int hit = ui_hit_test_inrush(point, cells);
    // A hit of 0 clears the line even when the last hit was also 0: WM_NOTIFY shows button hints
    // without updating g_last_hint, so comparing alone would leave such a hint standing.
    if (hit == 0 || hit != g_last_hint) inrush_show_hint(hit);
    g_last_hint = hit;
}

LRESULT on_static_colour(HWND window, WPARAM wparam, LPARAM lparam) {
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) != ID_INRUSH_SOURCE_STATUS)
        return DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
    HDC dc = reinterpret_cast<HDC>(wparam);
    SetBkMode(dc, TRANSPARENT);
    const bool on = g_source_output_on;
    SetTextColor(dc, on ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // Windows uses the returned brush but does not take ownership, so both brushes must outlive
    // the painting.
    return reinterpret_cast<LRESULT>(on ? g_output_on_brush : g_output_off_brush);
}

// In demo mode without an analyser the remembered file's flicker results are read first; the
// controls then work as with an analyser when phase 1 of the file holds readings.
bool simulation_flag() {
    if (demo_without_analyser()) testfile_read_flicker_test();
    // Gives false outside simulation mode, even with an analyser connected.
    return g_simulation_mode && (g_analyser_link.connected || g_sim_flicker_phase[0].sample_count > 0);
}

// Made when first used: showing reads the demo file and readies the controls for the run, so
// creation leaves the test's state alone.
void on_inrush_create(HWND window) {
    g_output_on_brush = CreateSolidBrush(OUTPUT_ON_COLOUR);
    g_output_off_brush = CreateSolidBrush(OUTPUT_OFF_COLOUR);
    ui_make_inrush_controls(window);
    for (int key = 0; key < HINT_CELLS; ++key) g_inrush_hint_cells.emplace(key, TextCell{});
}

// With the evaluation window visible, a show or a hide ends in both windows being shown again,
// this one without activation. ShowWindow can send WM_SHOWWINDOW back into this handler, and the
// static flag stops that recursion. The set-up further down is skipped in this case.
void on_show(HWND window, bool shown) {
    static bool keeping_eval_in_front = false;
    if (eval_window_visible()) {
        if (keeping_eval_in_front) return;
        keeping_eval_in_front = true;
        ShowWindow(window, SW_SHOWNA);
        ShowWindow(ui_inrush_eval_window(), SW_SHOW);
        keeping_eval_in_front = false;
        return;
    }
    if (!shown) return;
    g_inrush_shown_phase = 0;
    SetWindowTextA(ui_find_control(ID_INRUSH_PHASE), "Phase 1");
    ui_create_inrush_controls(window, g_inrush_summary.test_count >= INRUSH_TESTS, simulation_flag());
    if (g_analyser_link.connected) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        char command[32];
        // The 2 is sent as it stands, without the offset of 32 that closing adds to its period.
        std::snprintf(command, sizeof command, "config,126,%d\n", SERIES_FILTER_PERIOD);
        send_analyser(command);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    }
    center_window_on_monitor(window, ui_wizard_test_window());
}

// The flicker test starts by itself about a second after the window closes.
void arm_autostart() {
    if (g_autostart_timer) DeleteTimerQueueTimer(nullptr, g_autostart_timer, nullptr);
    g_autostart_timer = nullptr;
    g_autostart = CountdownTimer{};
    g_autostart.duration = AUTOSTART_MS;
    g_autostart.target_window = ui_wizard_test_window();
    g_autostart.end_command = CMD_TEST_WINDOW_START;
    if (!CreateTimerQueueTimer(&g_autostart_timer, nullptr, countdown_timer_post_record, &g_autostart,
                               AUTOSTART_FIRST_MS, AUTOSTART_MS, 0))
        g_autostart_timer = nullptr;
}

// Needs a connected analyser, which on_close checks before calling.
void restore_analyser_flicker_settings() {
    comms_open_close(LINK_OPEN, &g_analyser_link);
    send_analyser(kDc4Command);
    char command[48];
    // Converts minutes to tens of seconds and adds the offset: 10 minutes give 60, sent as 92. The
    // lower clamp keeps the sum from going below 0, and the upper one keeps the addition from
    // overflowing and the text within the buffer.
    const int period = std::clamp(clamp_to<int>(g_flicker_settings.Minutes * 60.0f / 10.0f), -PERIOD_FIELD_TENS, 1 << 20) + PERIOD_FIELD_TENS;
    std::snprintf(command, sizeof command, "config,126,%d\n", period);
    send_analyser(command);
    std::snprintf(command, sizeof command, "config,127,%d\n", static_cast<int>(g_flicker_settings.PLT));
    send_analyser(command);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    g_flicker_filter_done = false;
}

// Hides the window instead of destroying it, so its controls and brushes remain for the next
// showing. The enabled state of the Close button decides whether closing is allowed.
void on_close(HWND window) {
    if (!IsWindowEnabled(ui_find_control(ID_INRUSH_CLOSE))) {
        MessageBoxA(window, "Unable to close window while a test is running", "Inrush Test", MB_OK | MB_ICONWARNING);
        return;
    }
    const int tests = g_inrush_summary.test_count;
    // Asks only about a partly finished series; with no tests or the full number it closes without
    // a question. Cancel leaves before the source, the analyser or the timer has been touched,
    // while No closes and keeps the results.
    if (tests > 0 && tests != INRUSH_TESTS) {
        const int answer = MessageBoxA(window, g_ui_text[1370], "Inrush Test", MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer == IDCANCEL) return;
        // The operator has just answered the clearing question: clear here rather than ask again
        // over a window that is about to hide.
        if (answer == IDYES) inrush_reset(window);
    }
    // Checked after the possible clearing, so it judges what is left. It can enable the export
    // button but does not disable it.
    if (g_inrush_summary.test_count != 0 || g_inrush_eval_current > 0.0 || g_inrush_eval_ripple > 0.0)
        EnableWindow(ui_find_control(ID_TEST_WINDOW_EXPORT), TRUE);
    if (g_source_settings.using_source && g_source_link.connected && !g_source_settings.output_on_after_test)
        source_output_off(false);
    if (g_analyser_link.connected) restore_analyser_flicker_settings();
    // A queue timer does not stop when a window is hidden, so it is deleted here, and the null
    // handle records that there is none.
    if (g_inrush_cycle_timer) DeleteTimerQueueTimer(nullptr, g_inrush_cycle_timer, nullptr);
    g_inrush_cycle_timer = nullptr;
    ShowWindow(window, SW_HIDE);
    if (ui_wizard_test_window()) {
        ShowWindow(ui_wizard_test_window(), SW_RESTORE);
        ShowWindow(ui_wizard_test_window(), SW_SHOW);
    }
    if (g_flicker_settings.Autostart == SETTING_TICKED && g_flicker_run_state == 0 && g_analyser_link.connected)
        arm_autostart();
}

} // namespace

void inrush_window_open() {
    if (ui_inrush_window()) ShowWindow(ui_inrush_window(), SW_SHOW);
}

// The sign of the value selects the source. A positive value is a control id: 17904 less 16045
// reads text 1859. A negative value is a hint cell: -1 means key 0 and -5 means key 4. Zero, an
// index outside the table or an unknown key clears the line.
void inrush_show_hint(int value) {
    const char* text = "";
    if (value > 0) {
        const int number = value - INRUSH_HINT_OFFSET;
        if (number >= 0 && number < UI_TEXT_COUNT) text = g_ui_text[static_cast<std::size_t>(number)];
    } else if (value < 0) {
        const auto cell = g_inrush_hint_cells.find(-value - 1);
        if (cell != g_inrush_hint_cells.end()) text = cell->second.text.c_str();
    }
    SetWindowTextA(ui_find_control(ID_INRUSH_HINT), text);
}

// For a client area of 800 by 600, full gives 0,86 to 800,600; otherwise the right and bottom
// edges shrink to 794 and 594. The optional client output receives the untrimmed area. Nothing
// stops top from passing bottom in a very low window, so callers must check the height.
void inrush_content_rect(HWND window, RECT* out, bool full, RECT* client) {
    RECT area{};
    GetClientRect(window, &area);
    if (client) *client = area;
    area.top += INRUSH_CONTROL_BAND;
    if (!full) {
        area.right -= CONTENT_MARGIN;
        area.bottom -= CONTENT_MARGIN;
    }
    *out = area;
}

void inrush_paint(HWND window, HDC dc, const RECT* content) {
    (void)window;
    // A new compatible bitmap has undefined contents, so the whole area is filled before anything
    // is drawn on it.
    FillRect(dc, content, GetSysColorBrush(COLOR_BTNFACE));
    inrush_paint_graph(dc, &g_inrush_geometry.graph);
    inrush_paint_grid(dc, &g_inrush_geometry.grid);
}

LRESULT CALLBACK inrush_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: on_inrush_create(window); return 0;
    case WM_SIZE: on_size(window); return 0;
    case WM_ERASEBKGND: {
        RECT client{};
        RECT content{};
        inrush_content_rect(window, &content, true, &client);
        ui_fill_background(window, reinterpret_cast<HDC>(wparam), &client, &content, nullptr);
        return 1;
    }
    case WM_PAINT: on_paint(window); return 0;
    // Windows sends this during creation, before WM_CREATE, so it must not depend on anything
    // on_inrush_create makes.
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = g_top_windows[TOP_INRUSH].current.width;
        info->ptMinTrackSize.y = g_top_windows[TOP_INRUSH].current.height;
        return 0;
    }
    case WM_COMMAND:
        // Posted timer commands and measurement samples also arrive as WM_COMMAND, so they are
        // discarded here along with button clicks.
        if (eval_window_visible()) return 0;
        return inrush_on_command(window, LOWORD(wparam), lparam);
    case WM_WINDOWPOSCHANGING:
        if (eval_window_visible()) {
            // Naming the evaluation window here places this one directly behind it in the z-order.
            reinterpret_cast<WINDOWPOS*>(lparam)->hwndInsertAfter = ui_inrush_eval_window();
            ShowWindow(ui_inrush_eval_window(), SW_SHOW);
        }
        return DefWindowProcA(window, message, wparam, lparam);
    case WM_SHOWWINDOW:
        on_show(window, wparam != 0);
        return 0;
    // Returning without DefWindowProcA matters, because the default handling of WM_CLOSE would
    // destroy the window.
    case WM_CLOSE: on_close(window); return 0;
    case WM_CTLCOLORSTATIC: return on_static_colour(window, wparam, lparam);
    case WM_MOUSEMOVE: on_mouse_move(lparam); return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        // idFrom is the button's control id, which is positive, so the hint comes from the text
        // table.
        if (header && header->code == BCN_HOTITEMCHANGE) inrush_show_hint(static_cast<int>(header->idFrom));
        return 0;
    }
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}
