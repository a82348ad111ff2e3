// Where windows are: outer and client rectangles, moving, sizing, showing and coordinate mapping.
#include <QWidget>

#include <algorithm>

#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

int width_of(const RECT& r) {
    return r.right - r.left;
}
int height_of(const RECT& r) {
    return r.bottom - r.top;
}

// The point (0,0) of a child's coordinates: its parent's client origin on the screen.
POINT parent_origin(const Window& w) {
    if (!w.is_child()) return POINT{0, 0};
    Window* p = find_window(w.parent);
    return p ? client_origin_on_screen(*p) : POINT{0, 0};
}

RECT screen_rect(const Window& w) {
    const POINT o = parent_origin(w);
    return RECT{w.rect.left + o.x, w.rect.top + o.y, w.rect.right + o.x, w.rect.bottom + o.y};
}

void raise_or_lower(Window& w, HWND insert_after) {
    if (!w.widget) return;
    if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
        w.widget->raise();
    } else if (insert_after == HWND_BOTTOM) {
        w.widget->lower();
    } else if (Window* other = find_window(insert_after); other && other->widget) {
        if (!w.is_child() && !other->is_child()) {
            // Just behind another top-level window: on top of the rest, then that one above it.
            w.widget->raise();
            other->widget->raise();
        } else if (other->widget->parentWidget() == w.widget->parentWidget()) {
            w.widget->stackUnder(other->widget);
        }
    }
}

// Showing and hiding is a change of position too: the procedure may pick the window it goes behind.
bool send_position_changing(Window& w, UINT flags, WINDOWPOS* wp) {
    const HWND hwnd = w.handle;
    *wp = WINDOWPOS{hwnd, HWND_TOP, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE};
    if (w.is_child()) wp->flags |= SWP_NOZORDER;
    SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(wp));
    return find_window(hwnd) != nullptr;
}

void send_position_changed(HWND hwnd, WINDOWPOS* wp) {
    if (!find_window(hwnd)) return;
    wp->flags |= SWP_NOMOVE | SWP_NOSIZE;
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(wp));
}

void show_state(Window& w, int cmd) {
    switch (cmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        w.minimized = true;
        break;
    case SW_SHOWMAXIMIZED:
        if (!w.maximized && !w.is_child()) {
            w.restore_rect = w.rect;
            MONITORINFO mi{};
            mi.cbSize = sizeof(mi);
            GetMonitorInfoA(MonitorFromWindow(w.handle, MONITOR_DEFAULTTONEAREST), &mi);
            const Insets in = nonclient_insets(w.style, w.ex_style);
            // The frame lies just outside the work area, as on the desktop.
            w.rect = RECT{mi.rcWork.left - in.left, mi.rcWork.top - in.bottom,
                          mi.rcWork.right + in.right, mi.rcWork.bottom + in.bottom};
            w.maximized = true;
        }
        w.minimized = false;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        // A minimised window comes back as it was before, maximised or not.
        if (w.minimized) {
            w.minimized = false;
        } else if (w.maximized) {
            w.rect = w.restore_rect;
            w.maximized = false;
        }
        break;
    default:
        break;
    }
}

BOOL show_window(HWND hwnd, int cmd) {
    auto hold = hold_window(hwnd);
    if (!hold) return FALSE;
    Window& w = *hold;
    const bool was_visible = (w.style & WS_VISIBLE) != 0;
    if (cmd == SW_HIDE) {
        if (!was_visible) return FALSE;
        SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
        WINDOWPOS wp;
        if (!find_window(hwnd) || !send_position_changing(w, SWP_HIDEWINDOW | SWP_NOACTIVATE, &wp)) return TRUE;
        w.style &= ~static_cast<DWORD>(WS_VISIBLE);
        take_keys_from(hwnd, w.is_child() ? w.parent : nullptr);
        if (!find_window(hwnd)) return TRUE;
        if (w.widget) w.widget->hide();
        if (tracked_active() == hwnd) set_tracked_active(nullptr);
        send_position_changed(hwnd, &wp);
        return TRUE;
    }
    const bool was_min = w.minimized, was_max = w.maximized;
    const RECT before = w.rect;
    show_state(w, cmd);
    if (!was_visible) {
        SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!find_window(hwnd)) return FALSE;
        w.style |= WS_VISIBLE;
        if (!w.is_child()) query_min_max(w);
    }
    const bool activate = !w.is_child() && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE;
    WINDOWPOS wp{};
    if (!was_visible) {
        if (!send_position_changing(w, SWP_SHOWWINDOW | (activate ? 0u : static_cast<UINT>(SWP_NOACTIVATE)), &wp))
            return FALSE;
    }
    if (w.rect.left != before.left || w.rect.top != before.top || w.rect.right != before.right ||
        w.rect.bottom != before.bottom)
        apply_geometry(w);
    if (w.widget) {
        w.widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        if (w.minimized && !w.is_child()) {
            w.widget->showMinimized();
        } else {
            if (w.widget->isMinimized()) w.widget->setWindowState(Qt::WindowNoState);
            w.widget->show();
        }
        // Showing puts a window on top already; only another place needs restacking.
        if (!was_visible && !(wp.flags & SWP_NOZORDER) && wp.hwndInsertAfter != HWND_TOP)
            raise_or_lower(w, wp.hwndInsertAfter);
    }
    if (!was_visible || was_min != w.minimized || was_max != w.maximized) {
        resize_surfaces(w);
        invalidate_all(w, true);
        w.frame_dirty = true;
    }
    if (was_min != w.minimized || was_max != w.maximized) send_size_and_move(hwnd);
    if (activate && find_window(hwnd)) {
        set_tracked_active(hwnd);
        if (w.widget) w.widget->activateWindow();
    }
    if (!was_visible) send_position_changed(hwnd, &wp);
    return was_visible;
}

BOOL set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    auto hold = hold_window(hwnd);
    if (!hold) return FALSE;
    Window& w = *hold;
    WINDOWPOS wp{hwnd, insert_after, x, y, cx, cy, flags};
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!find_window(hwnd)) return FALSE;
    }
    const RECT old = w.rect;
    RECT r = old;
    if (!(wp.flags & SWP_NOMOVE)) r = RECT{wp.x, wp.y, wp.x + width_of(old), wp.y + height_of(old)};
    if (!(wp.flags & SWP_NOSIZE)) {
        r.right = r.left + wp.cx;
        r.bottom = r.top + wp.cy;
    }
    const bool moved = r.left != old.left || r.top != old.top;
    // A changed frame (styles set since) changes the client area even at the same outer size.
    const bool sized = width_of(r) != width_of(old) || height_of(r) != height_of(old) || (wp.flags & SWP_FRAMECHANGED);
    w.rect = r;
    if (moved || sized) apply_geometry(w);
    if (sized) {
        resize_surfaces(w);
        if (!(wp.flags & SWP_NOREDRAW)) invalidate_all(w, true);
        w.frame_dirty = true;
    }
    if (!(wp.flags & SWP_NOZORDER)) raise_or_lower(w, wp.hwndInsertAfter);
    if (wp.flags & SWP_SHOWWINDOW) show_window(hwnd, (wp.flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (wp.flags & SWP_HIDEWINDOW) show_window(hwnd, SW_HIDE);
    if (!find_window(hwnd)) return TRUE;
    wp.x = r.left;
    wp.y = r.top;
    wp.cx = width_of(r);
    wp.cy = height_of(r);
    if (!moved) wp.flags |= SWP_NOMOVE;
    if (!sized) wp.flags |= SWP_NOSIZE;
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

} // namespace

Insets nonclient_insets(DWORD style, DWORD ex_style) {
    int edge = 0;
    if (style & WS_THICKFRAME) edge = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) edge = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER) edge = GetSystemMetrics(SM_CXBORDER);
    if (ex_style & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
    if (ex_style & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
    Insets in{edge, edge, edge, edge};
    if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
    return in;
}

QSize client_size(const Window& w) {
    const Insets in = nonclient_insets(w.style, w.ex_style);
    return QSize(std::max(0, width_of(w.rect) - in.left - in.right), std::max(0, height_of(w.rect) - in.top - in.bottom));
}

QPoint client_offset_in_widget(const Window& w) {
    const Insets in = nonclient_insets(w.style, w.ex_style);
    return QPoint(in.left, in.top);
}

QRect close_box(const Window& w) {
    if (w.is_child() || (w.style & WS_CAPTION) != WS_CAPTION || !(w.style & WS_SYSMENU)) return QRect();
    const Insets in = nonclient_insets(w.style, w.ex_style);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int side = caption - 6;
    const int right = width_of(w.rect) - in.right - 3;
    return QRect(right - side, in.top - caption + 3, side, side);
}

QRect maximise_box(const Window& w) {
    const QRect close = close_box(w);
    if (close.isEmpty() || !(w.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) return QRect();
    constexpr int kGapBeforeClose = 2;
    return close.translated(-(close.width() + kGapBeforeClose), 0);
}

QRect minimise_box(const Window& w) {
    const QRect maximise = maximise_box(w);
    return maximise.isEmpty() ? QRect() : maximise.translated(-maximise.width(), 0);
}

POINT client_origin_on_screen(const Window& w) {
    const Insets in = nonclient_insets(w.style, w.ex_style);
    const POINT o = parent_origin(w);
    return POINT{o.x + w.rect.left + in.left, o.y + w.rect.top + in.top};
}

void apply_geometry(Window& w) {
    if (!w.widget) return;
    QPoint offset(0, 0);
    if (w.is_child())
        if (Window* p = find_window(w.parent)) offset = client_offset_in_widget(*p);
    const QRect target(offset.x() + w.rect.left, offset.y() + w.rect.top, std::max(0, width_of(w.rect)),
                       std::max(0, height_of(w.rect)));
    // The minimum tracking size limits the user's sizing, never the program's.
    if (!w.is_child())
        w.widget->setMinimumSize(std::min(w.min_track.width(), target.width()),
                                 std::min(w.min_track.height(), target.height()));
    w.widget->setGeometry(target);
}

MINMAXINFO query_min_max(Window& w) {
    MINMAXINFO mmi{};
    const int frame_x = GetSystemMetrics(SM_CXFRAME), frame_y = GetSystemMetrics(SM_CYFRAME);
    mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN) + 2 * frame_x, GetSystemMetrics(SM_CYSCREEN) + 2 * frame_y};
    mmi.ptMaxPosition = POINT{-frame_x, -frame_y};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    const HWND hwnd = w.handle;
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (find_window(hwnd) && w.widget && !w.is_child()) {
        w.min_track = QSize(std::max(0, static_cast<int>(mmi.ptMinTrackSize.x)), std::max(0, static_cast<int>(mmi.ptMinTrackSize.y)));
        w.widget->setMinimumSize(std::min(w.min_track.width(), width_of(w.rect)),
                                 std::min(w.min_track.height(), height_of(w.rect)));
    }
    return mmi;
}

WPARAM size_type(const Window& w) {
    if (w.minimized) return SIZE_MINIMIZED;
    if (w.maximized) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

void send_size_and_move(HWND hwnd) {
    Window* w = find_window(hwnd);
    if (!w) return;
    const QSize size = w->minimized ? QSize(0, 0) : client_size(*w);
    const POINT origin = client_origin_on_screen(*w);
    const POINT base = parent_origin(*w);
    SendMessageA(hwnd, WM_SIZE, size_type(*w), MAKELPARAM(size.width(), size.height()));
    if (find_window(hwnd))
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x - base.x, origin.y - base.y));
}

void adopt_widget_geometry(Window& w) {
    if (w.is_child() || !w.widget || w.destroying) return;
    const QRect g = w.widget->geometry();
    const RECT r{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    if (r.left == w.rect.left && r.top == w.rect.top && r.right == w.rect.right && r.bottom == w.rect.bottom) return;
    const bool sized = width_of(r) != width_of(w.rect) || height_of(r) != height_of(w.rect);
    const bool moved = r.left != w.rect.left || r.top != w.rect.top;
    w.rect = r;
    if (sized) {
        resize_surfaces(w);
        invalidate_all(w, true);
    }
    WINDOWPOS wp{w.handle, nullptr, r.left, r.top, width_of(r), height_of(r), SWP_NOZORDER | SWP_NOACTIVATE};
    if (!moved) wp.flags |= SWP_NOMOVE;
    if (!sized) wp.flags |= SWP_NOSIZE;
    SendMessageA(w.handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
}

} // namespace platform::detail

using namespace platform;
using detail::find_window;

BOOL ShowWindow(HWND hwnd, int cmd) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&] { return detail::show_window(hwnd, cmd); });
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    if (!hwnd) return FALSE;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<UINT>(SWP_NOREDRAW));
    return SetWindowPos(hwnd, nullptr, x, y, width, height, flags);
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&] { return detail::set_window_pos(hwnd, insert_after, x, y, cx, cy, flags); });
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!hwnd || !rect) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        *rect = detail::screen_rect(*w);
        return TRUE;
    });
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (!hwnd || !rect) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        const QSize s = w->minimized ? QSize(0, 0) : detail::client_size(*w);
        *rect = RECT{0, 0, s.width(), s.height()};
        return TRUE;
    });
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    if (!hwnd || !point) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        const POINT o = detail::client_origin_on_screen(*w);
        point->x += o.x;
        point->y += o.y;
        return TRUE;
    });
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    if (!hwnd || !point) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        const POINT o = detail::client_origin_on_screen(*w);
        point->x -= o.x;
        point->y -= o.y;
        return TRUE;
    });
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    return ui_thread::call([&]() -> int {
        POINT a{0, 0}, b{0, 0};
        if (from) {
            auto* w = find_window(from);
            if (!w) return 0;
            a = detail::client_origin_on_screen(*w);
        }
        if (to) {
            auto* w = find_window(to);
            if (!w) return 0;
            b = detail::client_origin_on_screen(*w);
        }
        const LONG dx = a.x - b.x, dy = a.y - b.y;
        for (UINT i = 0; points && i < count; ++i) {
            points[i].x += dx;
            points[i].y += dy;
        }
        return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
    });
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD ex_style) {
    if (!rect) return FALSE;
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
    const detail::Insets in = detail::nonclient_insets(style, ex_style);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}
