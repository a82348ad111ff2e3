// The keyboard focus: which window the keys go to, the desktop's rules for moving it when that
// window can no longer take them, and whether a window shows the focus yet: as desktops do, a
// window marks the control that holds its keys once the keyboard has been used in it.
//
// The layer keeps its own record of the focus (GetFocus) and keeps Qt's focus widget on the same
// window, since Qt's focus widget is where the keys go. Qt moves the focus by itself when a focused
// widget is disabled or hidden, or a window is activated with none: it hands it to the next tab
// stop. The layer moves it first, by the desktop's rules, so that Qt never has to.
#include <QApplication>
#include <QWidget>

#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

HWND g_focus = nullptr;

// Qt gave the focus to a widget itself (a click, an activation): the layer follows.
void qt_focus_changed(QWidget*, QWidget* now) {
    const HWND hwnd = widget_window(now);
    if (!hwnd || hwnd == g_focus) return;
    // Qt may activate a window after the layer hid it (a dialog that just ended) and hand its
    // first tab stop the keys: a hidden window takes none.
    if (!now->window()->isVisible()) {
        now->clearFocus();
        return;
    }
    const HWND old = window_is_live(g_focus) ? g_focus : nullptr;
    g_focus = hwnd;
    if (old) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (g_focus == hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

bool holds_focus(HWND hwnd, HWND focus) {
    return focus && (focus == hwnd || contains(hwnd, focus));
}

// A disabled window, or one inside a disabled window, takes no keys, as on the desktop.
bool can_take_keys(HWND hwnd) {
    for (Window* w = find_window(hwnd); w; w = w->is_child() ? find_window(w->parent) : nullptr)
        if (w->style & WS_DISABLED) return false;
    return true;
}

// Qt keeps a focus widget per top-level widget, active or not, and restores it on activation:
// the one inside widget is forgotten.
void forget_qt_focus_within(QWidget* widget) {
    QWidget* focus = widget->window()->focusWidget();
    if (focus && (focus == widget || widget->isAncestorOf(focus))) focus->clearFocus();
}

} // namespace

void install_focus_tracking() {
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) { qt_focus_changed(old, now); });
}

HWND tracked_focus() {
    return window_is_live(g_focus) ? g_focus : nullptr;
}

void forget_focus_of(HWND hwnd) {
    if (g_focus == hwnd) g_focus = nullptr;
}

void take_keys_from(HWND hwnd, HWND heir) {
    Window* w = find_window(hwnd);
    if (!w) return;
    if (holds_focus(hwnd, tracked_focus())) SetFocus(heir && can_take_keys(heir) ? heir : nullptr);
    if (w->widget) forget_qt_focus_within(w->widget);
}

void sync_qt_focus() {
    Window* w = find_window(tracked_focus());
    if (!w || !w->widget || !w->widget->isEnabled()) return;
    const QWidget* current = w->widget->window()->focusWidget();
    if (current && (current == w->widget || w->widget->isAncestorOf(current))) return;
    w->widget->setFocus(Qt::OtherFocusReason);
}

HWND hidden_holder_of_keys(HWND window) {
    const HWND focus = tracked_focus();
    if (!focus || !contains(window, focus)) return nullptr;
    const Window* w = find_window(focus);
    return w->widget && !w->widget->isVisible() ? focus : nullptr;
}

void keys_to_activated_window(QWidget* window) {
    const QWidget* focus = window->focusWidget();
    if (!window->isVisible() || (focus && focus->isVisible() && focus->isEnabled())) return;
    window->setFocus(Qt::ActiveWindowFocusReason);
}

void keyboard_used_in(QWidget* widget) {
    QWidget* window = widget->window();
    if (window->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    // Qt's own mark of the same thing, which its styles draw from too.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* focus = window->focusWidget()) focus->update();
}

bool shows_focus_mark(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace platform::detail

using namespace platform;
using detail::find_window;

HWND GetFocus() {
    return ui_thread::call([] { return detail::tracked_focus(); });
}

HWND SetFocus(HWND hwnd) {
    return ui_thread::call([&]() -> HWND {
        const HWND old = detail::tracked_focus();
        if (hwnd == old) return old;
        detail::Window* w = find_window(hwnd);
        if (hwnd && (!w || !detail::can_take_keys(hwnd))) return nullptr;
        detail::g_focus = hwnd;
        if (w) {
            const HWND top = detail::top_level_of(hwnd);
            detail::set_tracked_active(top);
            if (auto* t = find_window(top); t && t->widget) t->widget->activateWindow();
            // Qt gives a hidden widget no focus and leaves it where it was; the keys go to the
            // hidden control all the same (hidden_holder_of_keys), as on the desktop.
            if (w->widget && w->widget->isHidden())
                if (QWidget* f = QApplication::focusWidget(); f && detail::widget_window(f)) f->clearFocus();
            if (w->widget) w->widget->setFocus(Qt::OtherFocusReason);
        } else {
            if (QWidget* f = QApplication::focusWidget(); f && detail::widget_window(f)) f->clearFocus();
            if (auto* o = find_window(old); o && o->widget) detail::forget_qt_focus_within(o->widget);
        }
        if (old) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        if (hwnd && detail::g_focus == hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        return old;
    });
}
