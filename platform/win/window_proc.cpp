// Window procedures: sending messages, chaining subclass procedures and the default procedure.
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "platform/win/ansi_text.h"
#include "platform/win/gdi.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

LRESULT copy_text(const std::string& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out || size == 0) return 0;
    const std::string fitting = ansi_prefix(text, static_cast<size_t>(size) - 1);
    const size_t n = fitting.size();
    std::memcpy(out, fitting.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

void set_text(Window& w, LPCSTR text) {
    w.text = text ? text : "";
    if (!w.is_child() && w.widget) {
        w.widget->setWindowTitle(QString::fromLocal8Bit(w.text.c_str()));
        if (!w.is_system()) w.widget->update();  // the caption shows it
    }
}

LRESULT hit_test(const Window& w, LPARAM lparam) {
    const POINT origin = client_origin_on_screen(w);
    const QSize size = client_size(w);
    const int x = GET_X_LPARAM(lparam) - origin.x, y = GET_Y_LPARAM(lparam) - origin.y;
    if (x >= 0 && y >= 0 && x < size.width() && y < size.height()) return HTCLIENT;
    RECT outer{};
    GetWindowRect(w.handle, &outer);
    const QPoint at(GET_X_LPARAM(lparam) - outer.left, GET_Y_LPARAM(lparam) - outer.top);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    if (at.x() < 0 || at.y() < 0 || at.x() >= width || at.y() >= height) return HTNOWHERE;
    if (w.is_child()) return HTBORDER;
    if (close_box(w).contains(at)) return HTCLOSE;
    // A disabled box is part of the caption.
    if ((w.style & WS_MINIMIZEBOX) && minimise_box(w).contains(at)) return HTMINBUTTON;
    if ((w.style & WS_MAXIMIZEBOX) && maximise_box(w).contains(at)) return HTMAXBUTTON;
    if ((w.style & WS_THICKFRAME) && !w.maximized) {
        const int edge = GetSystemMetrics(SM_CXFRAME);
        const bool left = at.x() < edge, right = at.x() >= width - edge;
        const bool top = at.y() < edge, bottom = at.y() >= height - edge;
        if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
    }
    if ((w.style & WS_CAPTION) == WS_CAPTION && at.y() < client_offset_in_widget(w).y()) return HTCAPTION;
    return HTBORDER;
}

LRESULT system_command(HWND hwnd, WPARAM wparam) {
    switch (wparam & 0xFFF0) {
    case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    default: break;
    }
    return 0;
}

// The system's colours for a control about to draw: window colours for text boxes and lists,
// face colours for the rest.
LRESULT control_colours(UINT msg, HDC dc) {
    const bool text_box = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    const int background = msg == WM_CTLCOLORSCROLLBAR ? COLOR_SCROLLBAR : text_box ? COLOR_WINDOW : COLOR_3DFACE;
    if (dc) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(background));
    }
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

LRESULT default_procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto hold = hold_window(hwnd);
    if (!hold) return 0;
    Window& w = *hold;
    const bool handed = pass_to_widget(hwnd, msg);
    switch (msg) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) set_text(w, cs->lpszName);
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT:
        set_text(w, reinterpret_cast<LPCSTR>(lparam));
        return TRUE;
    case WM_GETTEXT:
        return copy_text(w.text, wparam, lparam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w.text.size());
    case WM_SETFONT:
        w.font = reinterpret_cast<HFONT>(wparam);
        if (LOWORD(lparam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w.font);
    case WM_ERASEBKGND:
        return erase_with_class_brush(hwnd, reinterpret_cast<HDC>(wparam));
    case WM_PAINT:
        if (!handed) {
            PAINTSTRUCT ps;
            if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        }
        return 0;
    case WM_NCHITTEST:
        return hit_test(w, lparam);
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lparam);
        if (!wp) return 0;
        if (!(wp->flags & SWP_NOSIZE) || !(wp->flags & SWP_NOMOVE)) {
            const QSize size = w.minimized ? QSize(0, 0) : client_size(w);
            const POINT origin = client_origin_on_screen(w);
            POINT base{0, 0};
            if (w.is_child())
                if (Window* p = find_window(w.parent)) base = client_origin_on_screen(*p);
            if (!(wp->flags & SWP_NOMOVE)) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x - base.x, origin.y - base.y));
            if (!(wp->flags & SWP_NOSIZE) && find_window(hwnd))
                SendMessageA(hwnd, WM_SIZE, size_type(w), MAKELPARAM(size.width(), size.height()));
        }
        return 0;
    }
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window, as the system menu would.
        if (wparam == VK_F4) {
            SendMessageA(top_level_of(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        if (!handed) key_default(hwnd, msg, wparam, lparam);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        if (!handed) key_default(hwnd, msg, wparam, lparam);
        return 0;
    case WM_SETREDRAW:
        if (w.widget) w.widget->setUpdatesEnabled(wparam != 0);
        return 0;
    case WM_SYSCOMMAND:
        return system_command(hwnd, wparam);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
        return control_colours(msg, reinterpret_cast<HDC>(wparam));
    case WM_MOUSEACTIVATE:
        return 1;  // MA_ACTIVATE
    default:
        return 0;
    }
}

// Tells of a window procedure that ended in an exception: on standard error always, and in a
// message box unless one such box is already up on this thread.
void report_procedure_failure(UINT msg, const char* what, bool out_of_memory) {
    std::fprintf(stderr, "A window procedure failed on message 0x%04X (%s); the message was dropped.\n", msg, what);
    thread_local bool reporting = false;
    if (reporting) return;
    reporting = true;
    const char* text = out_of_memory ? "There is not enough memory for this action; it was not done."
                                     : "An internal error stopped this action; it was not done.";
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
    reporting = false;
}

} // namespace

// The toolkit calls procedures from its event handlers, which no exception may cross: the
// message is dropped, the user hears of it and the program goes on.
LRESULT call_procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto hold = hold_window(hwnd);
    if (!hold || !hold->proc) return 0;
    try {
        return hold->proc(hwnd, msg, wparam, lparam);
    } catch (const std::bad_alloc& e) {
        report_procedure_failure(msg, e.what(), true);
    } catch (const std::exception& e) {
        report_procedure_failure(msg, e.what(), false);
    } catch (...) {
        report_procedure_failure(msg, "not a standard exception", false);
    }
    return 0;
}

} // namespace platform::detail

using namespace platform;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!hwnd) return 0;
    return ui_thread::call([&] { return detail::call_procedure(hwnd, msg, wparam, lparam); });
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!proc || !hwnd) return 0;
    return ui_thread::call([&] { return proc(hwnd, msg, wparam, lparam); });
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!hwnd) return 0;
    return ui_thread::call([&] { return detail::default_procedure(hwnd, msg, wparam, lparam); });
}
