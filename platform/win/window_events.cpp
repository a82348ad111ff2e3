// Qt events of window widgets become messages through the window's current procedure.
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <vector>

#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

struct EventInProgress {
    HWND hwnd;
    UINT msg;
    QEvent* event;
    std::function<void()> default_action;
    bool handed;
};
thread_local std::vector<EventInProgress*> t_events;

HWND g_active = nullptr;

// Mouse tracking is one request at a time, as on the desktop.
struct MouseTracking {
    HWND hwnd = nullptr;
    DWORD flags = 0;
    DWORD hover_ms = 400;
    QPoint anchor;
    QTimer* timer = nullptr;
};
MouseTracking g_tracking;
HWND g_mouse_window = nullptr;
QPoint g_mouse_pos;
Qt::MouseButtons g_mouse_buttons;
Qt::KeyboardModifiers g_mouse_modifiers;

constexpr int kHoverSlack = 2;  // half of SM_CXMOUSEHOVER

WPARAM mouse_keys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

void hover_timeout() {
    if (!(g_tracking.flags & TME_HOVER) || !window_is_live(g_tracking.hwnd)) return;
    g_tracking.flags &= ~static_cast<DWORD>(TME_HOVER);
    PostMessageA(g_tracking.hwnd, WM_MOUSEHOVER, mouse_keys(g_mouse_buttons, g_mouse_modifiers),
                 MAKELPARAM(g_tracking.anchor.x(), g_tracking.anchor.y()));
}

void start_hover_timer(const QPoint& at) {
    if (!g_tracking.timer) {
        g_tracking.timer = new QTimer(qApp);
        g_tracking.timer->setSingleShot(true);
        QObject::connect(g_tracking.timer, &QTimer::timeout, [] { hover_timeout(); });
    }
    g_tracking.anchor = at;
    g_tracking.timer->start(static_cast<int>(g_tracking.hover_ms));
}

void mouse_moved(HWND hwnd, const QPoint& client_pos) {
    g_mouse_window = hwnd;
    g_mouse_pos = client_pos;
    if (g_tracking.hwnd == hwnd && (g_tracking.flags & TME_HOVER)) {
        const QPoint d = client_pos - g_tracking.anchor;
        if (std::abs(d.x()) > kHoverSlack || std::abs(d.y()) > kHoverSlack) start_hover_timer(client_pos);
    }
}

void mouse_left(HWND hwnd) {
    if (g_mouse_window == hwnd) g_mouse_window = nullptr;
    if (g_tracking.hwnd != hwnd) return;
    const bool wants_leave = (g_tracking.flags & TME_LEAVE) != 0;
    g_tracking.flags = 0;
    if (g_tracking.timer) g_tracking.timer->stop();
    if (wants_leave) PostMessageA(hwnd, WM_MOUSELEAVE, 0, 0);
}

UINT button_message(QEvent::Type type, Qt::MouseButton button, bool double_clicks) {
    const bool dbl = type == QEvent::MouseButtonDblClick && double_clicks;
    const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    switch (button) {
    case Qt::LeftButton: return dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Qt::RightButton: return dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Qt::MiddleButton: return dbl ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

// Dragging the caption or the frame of a top-level window, and the close box, as the desktop does.
struct FrameDrag {
    HWND hwnd = nullptr;
    LRESULT hit = HTNOWHERE;
    QPoint start;
    RECT start_rect{};
};
FrameDrag g_drag;

RECT dragged_rect(const Window& w, const QPoint& delta) {
    RECT r = g_drag.start_rect;
    const int min_w = std::max(w.min_track.width(), 1), min_h = std::max(w.min_track.height(), 1);
    switch (g_drag.hit) {
    case HTCAPTION: return RECT{r.left + delta.x(), r.top + delta.y(), r.right + delta.x(), r.bottom + delta.y()};
    case HTLEFT: case HTTOPLEFT: case HTBOTTOMLEFT: r.left = std::min(r.left + delta.x(), r.right - min_w); break;
    case HTRIGHT: case HTTOPRIGHT: case HTBOTTOMRIGHT: r.right = std::max(r.right + delta.x(), r.left + min_w); break;
    default: break;
    }
    switch (g_drag.hit) {
    case HTTOP: case HTTOPLEFT: case HTTOPRIGHT: r.top = std::min(r.top + delta.y(), r.bottom - min_h); break;
    case HTBOTTOM: case HTBOTTOMLEFT: case HTBOTTOMRIGHT: r.bottom = std::max(r.bottom + delta.y(), r.top + min_h); break;
    default: break;
    }
    return r;
}

void frame_mouse(Window& w, LRESULT hit, QMouseEvent* me) {
    const HWND hwnd = w.handle;
    const QPoint global = me->globalPosition().toPoint();
    switch (me->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() != Qt::LeftButton) return;
        g_drag = FrameDrag{hwnd, hit, global, w.rect};
        SetActiveWindow(hwnd);
        break;
    case QEvent::MouseButtonDblClick:
        if (hit == HTCAPTION && (w.style & WS_MAXIMIZEBOX))
            SendMessageA(hwnd, WM_SYSCOMMAND, w.maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
        break;
    case QEvent::MouseMove:
        if (g_drag.hwnd != hwnd || !(me->buttons() & Qt::LeftButton) || w.maximized) return;
        if (g_drag.hit == HTCAPTION || (g_drag.hit >= HTLEFT && g_drag.hit <= HTBOTTOMRIGHT)) {
            const RECT r = dragged_rect(w, global - g_drag.start);
            SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case QEvent::MouseButtonRelease: {
        const FrameDrag drag = g_drag;
        g_drag = FrameDrag{};
        // A box acts when the button is released over the box it was pressed on.
        if (drag.hwnd != hwnd || drag.hit != hit) break;
        if (hit == HTCLOSE) SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (hit == HTMINBUTTON) SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else if (hit == HTMAXBUTTON) SendMessageA(hwnd, WM_SYSCOMMAND, w.maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
        break;
    }
    default:
        break;
    }
}

// A mouse event becomes its message; a window that answers HTTRANSPARENT lets it through to its parent.
bool mouse_event(Window& w, QMouseEvent* me, const std::function<void()>& default_action) {
    const HWND hwnd = w.handle;
    const QPoint pos = me->position().toPoint() - client_offset_in_widget(w);
    const POINT origin = client_origin_on_screen(w);
    const LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(origin.x + pos.x(), origin.y + pos.y()));
    if (hit == HTTRANSPARENT) {
        me->ignore();
        return true;
    }
    if (!find_window(hwnd)) return true;
    // The frame and caption of a registered class's window belong to the layer.
    if (!w.is_system() && (g_drag.hwnd == hwnd || hit != HTCLIENT)) {
        if (!w.is_child()) frame_mouse(w, hit, me);
        me->accept();
        return true;
    }
    g_mouse_buttons = me->buttons();
    g_mouse_modifiers = me->modifiers();
    UINT msg = WM_MOUSEMOVE;
    if (me->type() == QEvent::MouseMove) {
        mouse_moved(hwnd, pos);
    } else {
        msg = button_message(me->type(), me->button(), (w.window_class->style & CS_DBLCLKS) != 0);
        if (!msg) return false;
    }
    const EventResult r = send_for_event(hwnd, msg, mouse_keys(me->buttons(), me->modifiers()),
                                         MAKELPARAM(pos.x(), pos.y()), me, default_action);
    // A registered class's window keeps its mouse messages, as a window does.
    if (!r.handed || !w.is_system()) me->accept();
    return true;
}

bool wheel_event(Window& w, QWheelEvent* we, const std::function<void()>& default_action) {
    const QPoint global = we->globalPosition().toPoint();
    const int delta = we->angleDelta().y();
    const WPARAM wparam = MAKEWPARAM(static_cast<WORD>(mouse_keys(we->buttons(), we->modifiers())), static_cast<WORD>(static_cast<short>(delta)));
    const EventResult r = send_for_event(w.handle, WM_MOUSEWHEEL, wparam, MAKELPARAM(global.x(), global.y()), we, default_action);
    if (!r.handed || !w.is_system()) we->accept();
    return true;
}

void activated(HWND hwnd) {
    if (hwnd == g_active) return;
    set_tracked_active(hwnd);
}

// A disabled top-level window, the owner of a modal dialog above all, takes no mouse input and
// cannot be closed from its frame or the desktop; nor can anything inside it.
bool takes_no_input(HWND hwnd) {
    const HWND root = GetAncestor(hwnd, GA_ROOT);
    return root && !IsWindowEnabled(root);
}

// The shared conversion for registered classes' widgets and system controls' widgets.
bool window_event(HWND hwnd, QWidget* widget, QEvent* e, const std::function<void()>& default_action) {
    auto hold = hold_window(hwnd);
    if (!hold || hold->destroying) return false;
    Window& w = *hold;
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (!takes_no_input(hwnd)) break;
        e->accept();
        return true;
    case QEvent::Close:
        if (w.is_child() || !takes_no_input(hwnd)) break;
        e->ignore();
        return true;
    default:
        break;
    }
    switch (e->type()) {
    case QEvent::Paint:
        if (w.is_system()) return paint_control_widget(hwnd, widget, e);
        paint_class_widget(hwnd, widget);
        return true;
    case QEvent::Resize:
    case QEvent::Move:
        if (!w.is_child() && widget->isVisible()) adopt_widget_geometry(w);
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return mouse_event(w, static_cast<QMouseEvent*>(e), default_action);
    case QEvent::Wheel:
        return wheel_event(w, static_cast<QWheelEvent*>(e), default_action);
    case QEvent::Enter:
        g_mouse_window = hwnd;
        return false;
    case QEvent::Leave:
        mouse_left(hwnd);
        return false;
    case QEvent::Close:
        if (w.is_child()) return false;
        e->ignore();
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return true;
    case QEvent::WindowActivate:
        if (w.is_child()) return false;
        activated(hwnd);
        if (window_is_live(hwnd) && w.widget) keys_to_activated_window(w.widget);
        return false;
    case QEvent::WindowStateChange:
        // The layer places maximised windows itself; only the desktop's minimising is taken over.
        if (!w.is_child() && widget->isMinimized() != w.minimized) {
            w.minimized = widget->isMinimized();
            send_size_and_move(hwnd);
        }
        return false;
    default:
        return false;
    }
}

// The widget of a window of a registered class.
class WindowWidget : public QWidget {
public:
    WindowWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {}

protected:
    bool event(QEvent* e) override {
        if (window_event(hwnd_, this, e, [this, e] { QWidget::event(e); })) return true;
        return QWidget::event(e);
    }

private:
    HWND hwnd_;
};

// Turns a system control's Qt events into messages; the control's own handling runs when the
// class procedure passes the message to DefWindowProcA. One per control, owned by its widget, so
// each event finds its window without a look-up by property name.
class ControlEvents : public QObject {
public:
    ControlEvents(HWND hwnd, QWidget* widget) : QObject(widget), hwnd_(hwnd) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != parent()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        return window_event(hwnd_, widget, e, [widget, e] { static_cast<QObject*>(widget)->event(e); });
    }

private:
    HWND hwnd_;
};

// The layer draws the frame and caption of its top-level windows, so the outer rectangle the
// program sees is the Qt window itself on any desktop, or none.
Qt::WindowFlags top_level_flags(DWORD ex_style) {
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (ex_style & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    if (ex_style & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
    return flags;
}

void mark_widget(QWidget* widget, HWND hwnd) {
    mark_widget_window(widget, hwnd);
    widget->setMouseTracking(true);
}

} // namespace

QWidget* make_class_widget(Window& w, QWidget* parent) {
    auto* widget = new WindowWidget(w.handle, parent);
    if (!w.is_child()) widget->setWindowFlags(top_level_flags(w.ex_style));
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setFocusPolicy(Qt::NoFocus);
    if (w.window_class->cursor) widget->setCursor(QCursor(cursor_shape(w.window_class->cursor)));
    mark_widget(widget, w.handle);
    w.widget = widget;
    return widget;
}

void attach_control_widget(Window& w, QWidget* widget) {
    mark_widget(widget, w.handle);
    widget->installEventFilter(new ControlEvents(w.handle, widget));
    w.widget = widget;
}

EventResult send_for_event(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, QEvent* e,
                           std::function<void()> default_action) {
    EventInProgress entry{hwnd, msg, e, std::move(default_action), false};
    t_events.push_back(&entry);
    struct Pop {
        ~Pop() { t_events.pop_back(); }
    } pop;
    EventResult r;
    r.result = SendMessageA(hwnd, msg, wparam, lparam);
    r.handed = entry.handed;
    return r;
}

QEvent* current_qt_event(HWND hwnd, UINT msg) {
    for (auto it = t_events.rbegin(); it != t_events.rend(); ++it)
        if ((*it)->hwnd == hwnd && (*it)->msg == msg) return (*it)->event;
    return nullptr;
}

bool pass_to_widget(HWND hwnd, UINT msg) {
    for (auto it = t_events.rbegin(); it != t_events.rend(); ++it) {
        EventInProgress& entry = **it;
        if (entry.hwnd != hwnd || entry.msg != msg) continue;
        if (entry.handed) return false;
        entry.handed = true;
        if (entry.default_action) entry.default_action();
        return true;
    }
    return false;
}

void forget_window_events(HWND hwnd) {
    forget_focus_of(hwnd);
    if (g_active == hwnd) g_active = nullptr;
    if (g_mouse_window == hwnd) g_mouse_window = nullptr;
    if (g_drag.hwnd == hwnd) g_drag = FrameDrag{};
    if (g_tracking.hwnd == hwnd) {
        g_tracking.hwnd = nullptr;
        g_tracking.flags = 0;
        if (g_tracking.timer) g_tracking.timer->stop();
    }
    if (GetCapture() == hwnd) ReleaseCapture();
}

HWND tracked_active() {
    return window_is_live(g_active) ? g_active : nullptr;
}

void set_tracked_active(HWND hwnd) {
    const HWND old = tracked_active();
    if (old == hwnd) return;
    g_active = hwnd;
    // Captions show which window is active.
    for (HWND h : {old, hwnd})
        if (Window* w = find_window(h); w && w->widget) w->widget->update();
    if (old) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    if (hwnd) SendMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
}

} // namespace platform::detail

using namespace platform;
using detail::find_window;

HWND GetActiveWindow() {
    return ui_thread::call([] { return detail::tracked_active(); });
}

HWND GetForegroundWindow() {
    return GetActiveWindow();
}

HWND SetActiveWindow(HWND hwnd) {
    return ui_thread::call([&]() -> HWND {
        const HWND old = detail::tracked_active();
        const HWND top = detail::top_level_of(hwnd);
        auto* w = find_window(top);
        if (!w) return nullptr;
        detail::set_tracked_active(top);
        if (w->widget) {
            w->widget->raise();
            w->widget->activateWindow();
        }
        return old;
    });
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        if (!find_window(hwnd)) return FALSE;
        SetActiveWindow(hwnd);
        return TRUE;
    });
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    if (!tme) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto& t = detail::g_tracking;
        if (tme->dwFlags & TME_QUERY) {
            tme->hwndTrack = t.flags ? t.hwnd : nullptr;
            tme->dwFlags = t.flags;
            tme->dwHoverTime = t.hover_ms;
            return TRUE;
        }
        const HWND hwnd = tme->hwndTrack;
        if (!find_window(hwnd)) return FALSE;
        const DWORD wanted = tme->dwFlags & (TME_HOVER | TME_LEAVE);
        if (tme->dwFlags & TME_CANCEL) {
            if (t.hwnd == hwnd) {
                t.flags &= ~wanted;
                if (!(t.flags & TME_HOVER) && t.timer) t.timer->stop();
            }
            return TRUE;
        }
        if (t.hwnd != hwnd) {
            t.flags = 0;
            if (t.timer) t.timer->stop();
            t.hwnd = hwnd;
        }
        // A window the mouse is not over is left at once.
        if (detail::g_mouse_window != hwnd) {
            t.flags = 0;
            if (wanted & TME_LEAVE) PostMessageA(hwnd, WM_MOUSELEAVE, 0, 0);
            return TRUE;
        }
        if (wanted & TME_LEAVE) t.flags |= TME_LEAVE;
        if (wanted & TME_HOVER) {
            t.flags |= TME_HOVER;
            t.hover_ms = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
            detail::start_hover_timer(detail::g_mouse_pos);
        }
        return TRUE;
    });
}
