// The harmonics pane of the wizard test window: its procedure, commands, range controls, menu,
// hints and the choice of painter for the screen and for Print Screen.
#include "graphs/harm_graph_window.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/comment_table.h"
#include "app/neighbour_services.h"
#include "app/focus_nav.h"
#include "app/ui_text.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "testrun/harm_run.h"
#include "graphs/harm_bars.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_results_panel.h"
#include "graphs/harm_time_plot.h"
#include "graphs/scroll_bar_moves.h"
#include "testrun/harm_test_record.h"

namespace {

// Runs the harmonics pane: messages reach the window procedure, which hands commands, scrolling,
// hover hints and the right-click menu to helpers that change the shared graph state and then ask
// for a repaint. Painting reads that state back to choose between the results panel, the bar chart
// and the time plot. Range changes follow a fixed order: flags first, then the x range, then the y
// scale, then the repaint. The hover cells in g_harm_cells are created with the window and looked
// up by the hint code.
constexpr int PANE_MARGIN = 6;
constexpr int SIZE_EXTRA_BOTTOM = 100;
constexpr int CELL_COUNT = 112;
constexpr int HINT_LINE_ID = 17602;
// Subtracted from a control's id to get its index in g_ui_text: id 17701 gives text 1981.
constexpr int HINT_TEXT_OFFSET = 15720;
constexpr int VIEW_COMBO_ID = 17615;

// The range functions in graphs/harm_graph_state.cpp find the edits and the record scroll bar by
// the same numbers, so a change here must be made there too.
enum PaneControl : int {
    ID_Y_GROUP = 17700,
    ID_Y_AUTO = 17701,
    ID_Y_MAX_LABEL = 17702,
    ID_Y_MAX = 17703,
    ID_X_AUTO = 17705,
    ID_X_MIN_LABEL = 17706,
    ID_X_MAX = 17709,
    ID_REDRAW = 17710,
    ID_PREVIOUS_ORDER = 17711,
    ID_NEXT_ORDER = 17712,
    ID_RECORD_SCROLL = 17713,
    ID_TIME_SCROLL = 17714,
    ID_COMMENT_MARKER = 17715,
};

enum MenuCommand : int {
    MENU_CURRENT = 51001,
    MENU_AVERAGE = 51002,
    MENU_MINIMUM = 51003,
    MENU_PEAK = 51004,
    MENU_RESULTS_COLOUR = 51101,
};

// SendMessageA returns after the command has been handled, so callers may rely on its effects in
// their next line.
void send_command(HWND window, int id, LPARAM lparam = 0) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), lparam); }

void enable_control(int id, bool on) {
    if (HWND control = ui_find_control(id)) EnableWindow(control, on ? TRUE : FALSE);
}

// Commands 1043: a repaint, after a layout change when lparam is not 0.
void repaint(HWND window, LPARAM lparam) {
    RECT area{};
    harm_graph_client_rect(window, &area, nullptr);
    if (lparam != 0) {
        g_results_panel_rect = RECT{};
        InvalidateRect(window, &area, FALSE);
        return;
    }
    if (g_test_view == HTV_GRAPH) {
        InvalidateRect(window, &area, FALSE);
        return;
    }
    // The results panel: only its values change between records.
    for (int i = 0; i < RESULTS_CELL_COUNT; ++i) {
        // Value rectangles are relative to the painted area, so they are moved by its margin. The
        // top is then raised by the height of the first value cell: a 14-high cell at 40 to 54
        // moves to 46 to 60 and is invalidated from 32 to 60.
        RECT cell = g_results_value_rects[i];
        OffsetRect(&cell, area.left, area.top);
        cell.top -= g_results_value_rects[0].bottom - g_results_value_rects[0].top;
        InvalidateRect(window, &cell, FALSE);
    }
}

// Scroll bars: the record scroll bar picks the data point, the time scroll bar the plot's window.
void on_hscroll(HWND window, WPARAM wparam, LPARAM lparam) {
    HWND bar = reinterpret_cast<HWND>(lparam);
    const int code = LOWORD(wparam);
    // The drag flag is updated before the early return below, so it follows the thumb even when no
    // new position comes of the message.
    if (code == SB_THUMBPOSITION) g_harm_scroll_dragging = false;
    if (code == SB_THUMBTRACK) g_harm_scroll_dragging = true;
    int position = 0;
    if (!scroll_bar_asked_position(bar, code, 1, &position)) return;
    scroll_bar_move_to(bar, position, false);
    // Posted, not sent, so the repaint is handled after this scroll message has finished.
    PostMessageA(window, WM_COMMAND, HARM_GRAPH_REPAINT, 0);

    HWND marker = ui_find_control(ID_COMMENT_MARKER);
    char comment[128] = {};
    const bool found = g_test_comments.lookup(position, comment);
    const bool shown = found && (g_harm_graph_mode == HGM_ABSOLUTE || g_harm_graph_mode == HGM_PERCENTAGE);
    if (marker) {
        ShowWindow(marker, shown ? SW_SHOW : SW_HIDE);
        EnableWindow(marker, shown ? TRUE : FALSE);
    }
    if (found) harm_comment_tooltip(position);
}

void on_mouse_move(HWND window, LPARAM lparam) {
    (void)window;
    std::vector<HitCell> cells;
    cells.reserve(g_harm_cells.size());
    // The map is walked in key order. With the keys 0 to 111 made in WM_CREATE, a cell's place in
    // the vector equals its key, which harm_graph_show_hint relies on to find the text.
    for (const auto& [key, cell] : g_harm_cells) cells.push_back(HitCell{cell.active, cell.rect});
    const int target = ui_hit_test_test_harmonics(lparam, cells);
    // A target of 0 clears the line each time; any other target is written once, until it changes.
    if (target == 0 || target != g_harm_last_hint) harm_graph_show_hint(target);
    g_harm_last_hint = target;
}

void flip(bool& flag, HWND window) {
    flag = !flag;
    send_command(window, HARM_GRAPH_REPAINT);
}

} // namespace

// The margin is taken off the left and top, not the right and bottom. full may be null, area may
// not.
void harm_graph_client_rect(HWND window, RECT* area, RECT* full) {
    RECT client{};
    GetClientRect(window, &client);
    if (full) *full = client;
    client.left += PANE_MARGIN;
    client.top += PANE_MARGIN;
    *area = client;
}

// A positive target is a control id, a negative one a hover cell and 0 clears the line. Cells are
// coded as -key - 1, so -1 is key 0 and -5 is key 4, which keeps key 0 apart from "nothing".
void harm_graph_show_hint(int target) {
    HWND line = ui_find_control(HINT_LINE_ID);
    if (!line) return;
    std::string text;
    if (target > 0) {
        const int number = target - HINT_TEXT_OFFSET;
        if (number >= 0 && number < UI_TEXT_COUNT) text = g_ui_text[static_cast<std::size_t>(number)];
    } else if (target < 0) {
        const auto cell = g_harm_cells.find(-target - 1);
        if (cell != g_harm_cells.end()) text = cell->second.text;
    }
    SetWindowTextA(line, text.c_str());
}

void harm_view_mode_from_combo(bool restore) {
    HWND combo = ui_find_control(VIEW_COMBO_ID);
    if (!combo || g_test_view == HTV_DATA) return;
    const bool graph = g_test_view == HTV_GRAPH;
    // The mode value is used as the list index, so the combo's entries must stand in the order of
    // the enum. This comes first because the mode is then read back from the selected text.
    if (restore) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(graph ? g_harm_graph_mode : g_harm_table_mode), 0);
    char text[512] = {};
    GetWindowTextA(combo, text, sizeof text);
    const std::string s = text;
    auto has = [&s](const char* word) { return s.find(word) != std::string::npos; };
    if (graph) {
        // The first matching word wins, and text with none of them means Absolute.
        g_harm_graph_mode = has("Percentage") ? HGM_PERCENTAGE
                            : has("Individual") ? HGM_INDIVIDUAL
                            : has("Results")    ? HGM_RESULTS
                            : has("Source")     ? HGM_SOURCE
                                                : HGM_ABSOLUTE;
        if (HWND group = ui_find_control(ID_Y_GROUP))
            SetWindowTextA(group, g_harm_graph_mode == HGM_SOURCE ? "Volt Range" : "Amp Range");
    } else {
        g_harm_table_mode = has("Results") ? HTM_RESULTS : has("Difference") ? HTM_DIFFERENCE : has("Source") ? HTM_SOURCE
                                                                                                        : HTM_ABSOLUTE;
    }
}

void harm_graph_enable_controls() {
    const int mode = g_harm_graph_mode;
    const bool automatic_mode = mode == HGM_PERCENTAGE || mode == HGM_INDIVIDUAL;
    enable_control(ID_Y_AUTO, !automatic_mode);
    enable_control(ID_Y_MAX, !g_harm_graph_y_auto && !automatic_mode);
    enable_control(ID_Y_MAX_LABEL, !g_harm_graph_y_auto && !automatic_mode);
    for (int id = ID_X_MIN_LABEL; id <= ID_X_MAX; ++id) enable_control(id, !g_harm_graph_x_auto);
    // Redraw is off while it would have nothing typed to read. In Percentage mode the y scale is
    // automatic anyway, so the x flag alone decides.
    const bool redraw_off = (mode == HGM_PERCENTAGE && g_harm_graph_x_auto) || (mode == HGM_INDIVIDUAL && g_harm_graph_y_auto) ||
                            (g_harm_graph_x_auto && g_harm_graph_y_auto);
    enable_control(ID_REDRAW, !redraw_off);
}

void harm_graph_reset() {
    g_harm_graph_x_auto = g_harm_graph_y_auto = true;
    g_harm_graph_x_fixed = g_harm_graph_y_fixed = false;
    harm_graph_reset_controls();
}

void harm_graph_reset_controls() {
    // Setting the check mark by message sends no click, so the commands that toggle the auto flags
    // do not run.
    for (const auto& [id, automatic] : {std::pair{ID_X_AUTO, g_harm_graph_x_auto}, {ID_Y_AUTO, g_harm_graph_y_auto}})
        if (HWND box = ui_find_control(id)) SendMessageA(box, BM_SETCHECK, automatic ? BST_CHECKED : BST_UNCHECKED, 0);
    const std::pair<int, const char*> texts[] = {{ID_Y_MAX, "0.1"}, {17707, "2"}, {ID_X_MAX, "40"}};
    for (const auto& [id, text] : texts)
        if (HWND edit = ui_find_control(id)) SetWindowTextA(edit, text);
    for (const int id : {ID_RECORD_SCROLL, ID_TIME_SCROLL}) {
        HWND bar = ui_find_control(id);
        if (!bar) continue;
        // The zeroed structure sets range, page and position to 0, which takes
        // harm_graph_data_point back to the first record.
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
    }
}

void harm_paint_screen(HWND window, HDC dc, const RECT* rect) {
    // Only the size of rect is used. Drawing starts at 0, 0 because the target is the memory
    // bitmap that WM_PAINT copies into place afterwards.
    RECT area{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    char class_name[128] = {};
    int colour = COLOR_BTNFACE;
    // A window class may give its background as a system colour number plus one; taking one off
    // recovers the number. Without a class brush the button face colour is kept.
    if (GetClassNameA(window, class_name, sizeof class_name) && GetClassInfoExA(GetModuleHandleA(nullptr), class_name, &wc) &&
        wc.hbrBackground)
        colour = static_cast<int>(reinterpret_cast<INT_PTR>(wc.hbrBackground)) - 1;
    FillRect(dc, &area, GetSysColorBrush(colour));
    if (g_test_view != HTV_GRAPH) {
        harm_results_panel_draw(dc, &area);
        return;
    }
    if (g_harm_graph_mode == HGM_INDIVIDUAL)
        harm_time_plot_draw(dc, &area);
    else
        harm_bars_paint(dc, &area);
}

// Draws at the coordinates given in rect and fills no background, unlike harm_paint_screen.
void harm_paint_for_print(HDC dc, const RECT* rect) {
    if (g_test_view != HTV_GRAPH) {
        harm_results_panel_draw(dc, rect);
        return;
    }
    if (g_harm_graph_mode == HGM_INDIVIDUAL)
        harm_time_plot_print(dc, rect);
    else
        harm_bars_print(dc, rect);
}

// The caller owns the menu and must destroy it, which also destroys the attached submenu. Null
// means that the current view has no menu: the table, and the graph outside Absolute and
// Percentage modes.
HMENU harm_graph_build_menu() {
    if (g_test_view == HTV_GRAPH && (g_harm_graph_mode == HGM_ABSOLUTE || g_harm_graph_mode == HGM_PERCENTAGE)) {
        HMENU menu = CreatePopupMenu();
        HMENU display = CreatePopupMenu();
        const std::pair<int, int> items[] = {{MENU_CURRENT, HS_CURRENT}, {MENU_AVERAGE, HS_AVERAGE}, {MENU_PEAK, HS_PEAK},
                                             {MENU_MINIMUM, HS_MINIMUM}};
        static constexpr const char* k_names[HS_COUNT] = {"Current", "Average", "Minimum", "Peak"};
        for (const auto& [id, series] : items)
            AppendMenuA(display, MF_STRING | (g_harm_series_shown[series] ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(id),
                        k_names[series]);
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(display), "Display...");
        return menu;
    }
    if (g_test_view == HTV_DATA) {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING | (g_harm_results_colour ? MF_CHECKED : MF_UNCHECKED), MENU_RESULTS_COLOUR,
                    "Harmonics Results Colour");
        return menu;
    }
    return nullptr;
}

void harm_graph_context_menu(HWND window, LPARAM position) {
    HMENU menu = harm_graph_build_menu();
    if (!menu) return;
    // The button message gives the point in the pane's client area; the menu opens on the screen.
    POINT at{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ClientToScreen(window, &at);
    // Without TPM_RETURNCMD the choice arrives as a WM_COMMAND message for this window, so
    // harm_graph_command carries it out and the result is not needed here.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, window, nullptr);
    DestroyMenu(menu);
}

LRESULT harm_graph_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (LOWORD(wparam)) {
    case HARM_GRAPH_REPAINT: repaint(window, lparam); return 0;
    case ID_Y_AUTO:
        g_harm_graph_y_auto = !g_harm_graph_y_auto;
        send_command(window, ID_REDRAW);
        harm_graph_enable_controls();
        return 0;
    case ID_X_AUTO:
        // Turning auto off keeps the current range until the redraw reads the edits. Turning it on
        // restores the range first, because the redraw computes the y scale over it.
        if (g_harm_graph_x_auto) {
            g_harm_graph_x_auto = false;
        } else {
            g_harm_graph_x_auto = true;
            harm_graph_set_x_range();
        }
        send_command(window, ID_REDRAW);
        harm_graph_enable_controls();
        return 0;
    case ID_REDRAW:
        // Read before scaling: an automatic y scale is sought over the x range just typed. If y is
        // manual too, harm_graph_scale_y reads the edits again, to the same effect.
        harm_graph_read_ranges();
        harm_graph_scale_y();
        send_command(window, HARM_GRAPH_REPAINT);
        return 0;
    case ID_PREVIOUS_ORDER:
    case ID_NEXT_ORDER:
        // The order stays within 1 to HARM_ORDERS. The y scale is redone afterwards because in
        // Individual mode it follows this one order.
        if (LOWORD(wparam) == ID_PREVIOUS_ORDER && g_harm_individual_order > 1) --g_harm_individual_order;
        if (LOWORD(wparam) == ID_NEXT_ORDER && g_harm_individual_order < HARM_ORDERS) ++g_harm_individual_order;
        harm_graph_scale_y();
        send_command(window, HARM_GRAPH_REPAINT);
        return 0;
    case MENU_CURRENT: flip(g_harm_series_shown[HS_CURRENT], window); return 0;
    case MENU_AVERAGE: flip(g_harm_series_shown[HS_AVERAGE], window); return 0;
    case MENU_MINIMUM: flip(g_harm_series_shown[HS_MINIMUM], window); return 0;
    case MENU_PEAK: flip(g_harm_series_shown[HS_PEAK], window); return 0;
    case MENU_RESULTS_COLOUR: flip(g_harm_results_colour, window); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

LRESULT CALLBACK harm_graph_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        // emplace leaves existing keys alone, so creating the window again does not wipe cells
        // already filled in.
        for (int key = 0; key < CELL_COUNT; ++key) g_harm_cells.emplace(key, TextCell{});
        return 0;
    case WM_SIZE: {
        RECT area{};
        harm_graph_client_rect(window, &area, nullptr);
        area.bottom += SIZE_EXTRA_BOTTOM;
        InvalidateRect(window, &area, TRUE);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT area{};
        RECT full{};
        harm_graph_client_rect(window, &area, &full);
        ui_fill_background(window, reinterpret_cast<HDC>(wparam), &full, &area, nullptr);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        RECT area{};
        harm_graph_client_rect(window, &area, nullptr);
        const int width = area.right - area.left;
        const int height = area.bottom - area.top;
        // The picture is built in memory and copied in one step to avoid flicker. A pane no larger
        // than its margin skips this, but EndPaint still runs so that the region is validated.
        if (width > 0 && height > 0) {
            HDC memory = CreateCompatibleDC(dc);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
            HGDIOBJ old = SelectObject(memory, bitmap);
            harm_paint_screen(window, memory, &area);
            BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
            // The bitmap must be deselected before it is deleted, since GDI does not delete one
            // still selected into a device context.
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_COMMAND: return harm_graph_command(window, message, wparam, lparam);
    case WM_HSCROLL: on_hscroll(window, wparam, lparam); return 0;
    case WM_MOUSEMOVE: on_mouse_move(window, lparam); return 0;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
        // idFrom is the button's id, a positive target, so the hint comes from g_ui_text.
        if (header && header->code == BCN_HOTITEMCHANGE) harm_graph_show_hint(static_cast<int>(header->idFrom));
        return 0;
    }
    case WM_RBUTTONUP:
        harm_graph_context_menu(window, lparam);
        return 1;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}
