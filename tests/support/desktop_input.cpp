/*
 * Feeds mouse and key events into Qt's window system entry points and runs the message queue, for
 * tests that address controls by HWND. A click maps the control's point to the screen and from
 * there into its top-level window. A key goes to whichever window has the focus at that moment and
 * is dropped when none has, so wait for the activation first. Typing a key ends by running the
 * given delivery function, while a click leaves queued messages to the caller.
 */
#include "tests/support/desktop_input.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/win/system_class.h"

// The window system's entry points, which Qt's own test library drives too.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace desktop_input {
namespace {

// Only ends a broken run: a window shown is activated within one pass of the event loop.
constexpr qint64 kActivationBoundMs = 60'000;
// Far enough apart that no two clicks make a double click.
constexpr int kClickSpacingMs = 10'000;
// Shared by all clicks and only ever raised: the first press is at 10000 and its release at 10001,
// the second press at 20000.
int g_timestamp = 0;

QWidget* top_level_widget(const QWindow* window) {
    if (!window) return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) return top;
    return nullptr;
}

}  // namespace

void deliver_queued() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has already taken it off the queue, so a quit message is dropped here and
        // those behind it are still delivered.
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void click_at(HWND control, POINT client_point) {
    QWidget* widget = platform::detail::window_widget(control);
    if (!widget) return;
    QWindow* window = widget->window()->windowHandle();
    if (!window) return;
    POINT screen = client_point;
    ClientToScreen(control, &screen);
    const QPointF global(screen.x, screen.y);
    const QPointF local = window->mapFromGlobal(global.toPoint());
    g_timestamp += kClickSpacingMs;
    qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                        g_timestamp);
    // The state holds the buttons still down after the event, so none here, while the left one is
    // named as the button that changed.
    qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, g_timestamp + 1);
}

void click(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    click_at(control, POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2});
}

HWND keys_go_to() {
    QWidget* top = top_level_widget(QGuiApplication::focusWindow());
    if (!top) return nullptr;
    QWidget* receiver = top->focusWidget() ? top->focusWidget() : top;
    return platform::detail::widget_window(receiver);
}

void type_key(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers, const std::function<void()>& deliver) {
    QWindow* window = QGuiApplication::focusWindow();
    if (!window) return;
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text, false, 1);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text, false, 1);
    deliver();
}

void tab(bool backwards) {
    // Shift+Tab reaches Qt as a key of its own, Backtab, with the Shift modifier still set.
    if (backwards) type_key(Qt::Key_Backtab, QString(), Qt::ShiftModifier);
    else type_key(Qt::Key_Tab, QStringLiteral("\t"));
}

void space() { type_key(Qt::Key_Space, QStringLiteral(" ")); }

bool wait_until_keys_reach(HWND top_level) {
    QWidget* widget = platform::detail::window_widget(top_level);
    QElapsedTimer t;
    t.start();
    // The widget is looked up once, before the loop, so a handle without one runs to the 60 s
    // bound and gives false.
    while (!widget || QGuiApplication::focusWindow() != widget->windowHandle()) {
        if (t.elapsed() > kActivationBoundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace desktop_input
