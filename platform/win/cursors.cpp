// Cursors, the mouse position and mouse capture.
#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

// Maps the Windows cursor and mouse calls onto Qt. LoadCursorA turns a system cursor id into a
// handle, SetCursor finds that handle's Qt shape and lays it over the whole application, and the
// capture calls tie one window to Qt's mouse grab. The current cursor, the override flag and the
// capture window are shared without a lock, so they are touched only inside ui_thread::call.
struct SystemCursor {
    WORD id;
    Qt::CursorShape shape;
};

// The system cursors; a cursor handle is the address of its entry.
constexpr SystemCursor kCursors[] = {
    {32512, Qt::ArrowCursor},   {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},   {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor}, {32645, Qt::SizeVerCursor},
    {32646, Qt::SizeAllCursor}, {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
    {32650, Qt::BusyCursor},    {32651, Qt::WhatsThisCursor},
};

// Compares addresses and never reads through cursor, so a handle from outside the table, null
// included, simply yields null.
const SystemCursor* entry_of(HCURSOR cursor) {
    for (const SystemCursor& c : kCursors)
        if (reinterpret_cast<HCURSOR>(const_cast<SystemCursor*>(&c)) == cursor) return &c;
    return nullptr;
}

HCURSOR g_cursor = nullptr;
// True while SetCursor has an override cursor on Qt's stack; it keeps at most one there.
bool g_overriding = false;
HWND g_capture = nullptr;

} // namespace

Qt::CursorShape cursor_shape(HCURSOR cursor) {
    const SystemCursor* c = entry_of(cursor);
    return c ? c->shape : Qt::ArrowCursor;
}

} // namespace platform::detail

using namespace platform;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // Only system cursors can be loaded: an instance or a string name gives null, and so does a
    // number missing from the table.
    if (instance || !name || !IS_INTRESOURCE(name)) return nullptr;
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    for (const auto& c : detail::kCursors)
        if (c.id == id) return reinterpret_cast<HCURSOR>(const_cast<detail::SystemCursor*>(&c));
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    return ui_thread::call([&]() -> HCURSOR {
        const HCURSOR old = detail::g_cursor;
        detail::g_cursor = cursor;
        // The arrow (or no cursor) gives the windows their own cursors back.
        const bool plain = !cursor || detail::cursor_shape(cursor) == Qt::ArrowCursor;
        // Qt stacks override cursors, so a second shape must replace the first. Arrow to cross
        // pushes one, cross to wait changes it, and wait to arrow pops it once; pushing each time
        // would leave the cross showing after that pop.
        if (plain) {
            if (detail::g_overriding) QApplication::restoreOverrideCursor();
            detail::g_overriding = false;
        } else if (detail::g_overriding) {
            QApplication::changeOverrideCursor(QCursor(detail::cursor_shape(cursor)));
        } else {
            QApplication::setOverrideCursor(QCursor(detail::cursor_shape(cursor)));
            detail::g_overriding = true;
        }
        return old;
    });
}

HCURSOR GetCursor() {
    return ui_thread::call([] { return detail::g_cursor; });
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        const QPoint p = QCursor::pos();
        *point = POINT{p.x(), p.y()};
        return TRUE;
    });
}

BOOL SetCursorPos(int x, int y) {
    ui_thread::run([&] { QCursor::setPos(x, y); });
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    if (!hwnd) return nullptr;
    return ui_thread::call([&]() -> HWND {
        auto* w = detail::find_window(hwnd);
        if (!w || !w->widget) return nullptr;
        // The capturing window may have been destroyed since; its stale handle counts as no
        // capture.
        const HWND old = IsWindow(detail::g_capture) ? detail::g_capture : nullptr;
        if (old && old != hwnd) {
            if (auto* o = detail::find_window(old); o && o->widget) o->widget->releaseMouse();
            SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
        }
        detail::g_capture = hwnd;
        w->widget->grabMouse();
        return old;
    });
}

BOOL ReleaseCapture() {
    return ui_thread::call([]() -> BOOL {
        const HWND old = detail::g_capture;
        // Cleared before the message goes out, so a handler that calls GetCapture already sees
        // null.
        detail::g_capture = nullptr;
        if (auto* w = detail::find_window(old)) {
            if (w->widget) w->widget->releaseMouse();
            SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
        }
        return TRUE;
    });
}

HWND GetCapture() {
    return ui_thread::call([] { return IsWindow(detail::g_capture) ? detail::g_capture : nullptr; });
}

HWND WindowFromPoint(POINT point) {
    return ui_thread::call([&]() -> HWND {
        QWidget* at = QApplication::widgetAt(QPoint(point.x, point.y));
        return detail::widget_window(at);
    });
}
