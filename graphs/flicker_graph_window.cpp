// The flicker pane of the wizard test window: its procedure, commands, scrolling, hints and the
// choice of painter for the screen and for Print Screen.
#include <algorithm>
#include <string>
#include <vector>

#include "app/focus_nav.h"
#include "app/ui_text.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "graphs/flicker_graph_state.h"
#include "graphs/flicker_graphs.h"
#include "graphs/scroll_bar_moves.h"
#include "testrun/flicker_records.h"
#include "wizard/test_settings.h"

namespace {

constexpr int PANE_MARGIN = 6;
constexpr int CELL_COUNT = 24;
constexpr int HINT_LINE_ID = 17602;
constexpr int HINT_TEXT_OFFSET = 15720;
constexpr int REPAINT = 1043;
constexpr int LEFT_SELECTOR = 17716;
constexpr int RIGHT_SELECTOR = 17717;
constexpr int PREVIOUS_PST = 17720;
constexpr int NEXT_PST = 17721;
constexpr int SCROLL_STEP = 2;

RECT drawing_area(HWND window) {
    RECT area{};
    GetClientRect(window, &area);
    area.left += PANE_MARGIN;
    area.top += PANE_MARGIN;
    return area;
}

void repaint(HWND window, LPARAM lparam) {
    if (lparam != 0) {
        RECT area = drawing_area(window);
        InvalidateRect(window, &area, TRUE);
        return;
    }
    if (g_flicker_view == FV_IFS || g_flicker_view == FV_PST) {
        RECT area{};
        GetClientRect(window, &area);
        InflateRect(&area, -PANE_MARGIN, -PANE_MARGIN);
        InvalidateRect(window, &area, TRUE);
        return;
    }
    const int cells = flicker_phase_judged() ? 12 : 11;
    for (int i = 0; i < cells; ++i) {
        RECT cell = g_realtime_value_rects[i];
        OffsetRect(&cell, PANE_MARGIN, PANE_MARGIN);
        InvalidateRect(window, &cell, FALSE);
    }
}

void on_hscroll(HWND window, WPARAM wparam, LPARAM lparam) {
    HWND bar = reinterpret_cast<HWND>(lparam);
    if (!bar) return;
    const int code = LOWORD(wparam);
    // A step back or a drag holds the graph where it is; a page or an end leaves that as it was.
    switch (code) {
    case SB_LINELEFT:
    case SB_THUMBTRACK: g_flicker_scrolling = true; break;
    case SB_PAGELEFT:
    case SB_PAGERIGHT:
    case SB_LEFT:
    case SB_RIGHT: break;
    default: g_flicker_scrolling = false; break;
    }
    int position = 0;
    if (!scroll_bar_asked_position(bar, code, SCROLL_STEP, &position)) return;
    scroll_bar_move_to(bar, position, true);
    flicker_graph_time_range();
    PostMessageA(window, WM_COMMAND, REPAINT, 0);
}

void on_mouse_move(LPARAM lparam) {
    std::vector<HitCell> cells;
    cells.reserve(g_flicker_cells.size());
    for (const auto& [key, cell] : g_flicker_cells) cells.push_back(HitCell{cell.active, cell.rect});
    const int target = ui_hit_test_test_flicker(lparam, cells);
    if (target == 0 || target != g_flicker_last_hint) flicker_graph_show_hint(target);
    g_flicker_last_hint = target;
}

int class_background(HWND window) {
    static int colour = -1;  // looked up once
    if (colour < 0) {
        char name[128] = {};
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        colour = COLOR_BTNFACE;
        if (GetClassNameA(window, name, sizeof name) && GetClassInfoExA(GetModuleHandleA(nullptr), name, &wc) && wc.hbrBackground)
            colour = static_cast<int>(reinterpret_cast<INT_PTR>(wc.hbrBackground)) - 1;
    }
    return colour;
}

} // namespace

void flicker_graph_show_hint(int target) {
    HWND line = ui_find_control(HINT_LINE_ID);
    if (!line) return;
    std::string text;
    if (target > 0) {
        const int number = target - HINT_TEXT_OFFSET;
        if (number >= 0 && number < UI_TEXT_COUNT) text = g_ui_text[static_cast<std::size_t>(number)];
    } else if (target < 0) {
        const auto cell = g_flicker_cells.find(~target);
        if (cell != g_flicker_cells.end()) text = cell->second.text;
    }
    SetWindowTextA(line, text.c_str());
}

void flicker_paint_screen(HWND window, HDC dc, const RECT* rect) {
    const RECT area{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    FillRect(dc, &area, GetSysColorBrush(class_background(window)));
    switch (g_flicker_view) {
    case FV_IFS: flicker_paint_ifs(dc, &area); break;
    case FV_PST: flicker_paint_pst(dc, &area); break;
    default: flicker_paint_realtime(dc, &area); break;
    }
}

void flicker_paint_for_print(HWND, HDC dc, const RECT* rect) {
    const RECT area{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    switch (g_flicker_view) {
    case FV_IFS: flicker_paint_ifs_print(dc, &area); break;
    case FV_PST: flicker_paint_pst_print(dc, &area); break;
    default: flicker_paint_realtime(dc, &area); break;
    }
}

LRESULT flicker_graph_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    switch (id) {
    case REPAINT: repaint(window, lparam); return 0;
    case LEFT_SELECTOR:
    case RIGHT_SELECTOR:
        if (HIWORD(wparam) != CBN_SELENDOK) break;
        g_flicker_pst_selection[id == LEFT_SELECTOR ? 0 : 1] =
            static_cast<int>(SendMessageA(ui_find_control(id), CB_GETCURSEL, 0, 0));
        flicker_graph_value_range();
        SendMessageA(window, WM_COMMAND, REPAINT, 0);
        return 0;
    case PREVIOUS_PST:
        if (g_flicker_shown_pst >= 1) --g_flicker_shown_pst;
        PostMessageA(window, WM_COMMAND, REPAINT, 0);
        return 0;
    case NEXT_PST: {
        const FlickerPhaseData& phase = g_flicker_phase_data[g_shown_phase];
        if (g_flicker_shown_pst < std::min(phase.current_period, phase.period_count)) ++g_flicker_shown_pst;
        PostMessageA(window, WM_COMMAND, REPAINT, 0);
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK flicker_graph_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        for (int key = 0; key < CELL_COUNT; ++key) g_flicker_cells.emplace(key, TextCell{});
        return 0;
    case WM_SIZE: {
        RECT area = drawing_area(window);
        InvalidateRect(window, &area, TRUE);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT full{};
        GetClientRect(window, &full);
        RECT area = drawing_area(window);
        ui_fill_background(window, reinterpret_cast<HDC>(wparam), &full, &area, nullptr);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        const RECT area = drawing_area(window);
        const int width = area.right - area.left;
        const int height = area.bottom - area.top;
        if (width > 0 && height > 0) {
            HDC memory = CreateCompatibleDC(dc);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
            HGDIOBJ old = SelectObject(memory, bitmap);
            flicker_paint_screen(window, memory, &area);
            if (g_flicker_view == FV_IFS)
                for (const int id : {RIGHT_SELECTOR, LEFT_SELECTOR})
                    if (HWND selector = ui_find_control(id)) InvalidateRect(selector, nullptr, FALSE);
            BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_HSCROLL: on_hscroll(window, wparam, lparam); return 0;
    case WM_CTLCOLOREDIT: {
        HWND parent = GetParent(reinterpret_cast<HWND>(lparam));
        if (parent && parent != window) {
            SetTextColor(reinterpret_cast<HDC>(wparam), static_cast<COLORREF>(GetWindowLongPtrA(parent, GWLP_USERDATA)));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    }
    case WM_MOUSEMOVE: on_mouse_move(lparam); return 0;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header && header->code == BCN_HOTITEMCHANGE) {
            flicker_graph_show_hint(static_cast<int>(header->idFrom));
            return 0;
        }
        break;
    }
    case WM_COMMAND: return flicker_graph_command(window, message, wparam, lparam);
    default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
