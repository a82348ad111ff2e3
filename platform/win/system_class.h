// How the system control classes ("Button", "Edit", "ComboBox", ...) plug into the window core.
//
// A system class is a class procedure plus a factory for the Qt widget that shows the control.
// CreateWindowExA on such a class makes the window record, asks the factory for the widget, then
// sends WM_NCCREATE and WM_CREATE through the class procedure like any window.
//
// Messages from Qt events (mouse, focus, paint, ...) run through the window's current procedure
// chain: subclass procedures first, then the class procedure. When the class procedure passes a
// message to DefWindowProcA, the Qt event it came from is handed to the widget right there, so the
// control's own Qt behaviour happens at the point the default is asked for, as on Windows. A
// message a subclass procedure answers without passing it on never reaches Qt. Key messages
// dispatched from the message loop work the same way (WM_KEYDOWN for keys without text, WM_CHAR
// for keys with text, WM_KEYUP).
//
// Drawing: GetDC/BeginPaint on a system control draw into images shown with the native look.
// What WM_ERASEBKGND draws goes under the native look; what WM_PAINT, WM_NCPAINT or GetDC outside
// painting draw goes over it. The over-image is cleared at each repaint unless it was drawn since
// the last one. DefWindowProcA(WM_ERASEBKGND) fills with the class background brush, and draws
// nothing when the class has none.
//
// DefWindowProcA keeps the window text (WM_SETTEXT/WM_GETTEXT, set from CREATESTRUCTA at
// WM_NCCREATE) and the font handle (WM_SETFONT/WM_GETFONT); a class procedure that shows text or
// fonts updates its widget and passes the message on so both agree.
#pragma once

#include <functional>

#include "platform/win/types.h"
#include "platform/win/user.h"

class QEvent;
class QWidget;

namespace platform::detail {

// Makes the widget of a new control. parent is the Qt widget the control goes into: the parent
// window's widget for a child, the owner's widget (or null) for a top-level control such as a
// tooltip, which the factory makes a window (Qt::ToolTip, Qt::Window). The core owns the widget
// after this call, places it from the window's rectangle and shows it with ShowWindow. The window
// text is not yet set: WM_NCCREATE (through DefWindowProcA) sets it from create.lpszName.
using WidgetFactory = std::function<QWidget*(HWND hwnd, const CREATESTRUCTA& create, QWidget* parent)>;

struct SystemClass {
    const char* name;           // compared case-insensitively, as class names are
    WNDPROC proc;               // the class procedure
    WidgetFactory make_widget;  // must not return null
    UINT style = 0;             // CS_ styles (CS_DBLCLKS for double-click messages)
    HBRUSH background = nullptr;  // a system colour index + 1 or a brush; null: no erase fill
};

// Adds a system class; a later registration of the same name replaces the earlier one.
void register_system_class(const SystemClass& system_class);

// Registers every system class the layer has (defined in system_class_list.cpp, where each
// control's file adds its registration call). Called once, before the first class lookup.
void register_system_classes();

// The Qt widget of a window (null for a null or destroyed window) and the window of a widget
// (the nearest enclosing window's for a widget inside a control). Events of widgets inside a
// control (a combo box's list, a spin box's editor) reach the control's procedure only as far as
// Qt passes them on to the control's own widget.
QWidget* window_widget(HWND hwnd);
HWND widget_window(const QWidget* widget);

// Whether a control's widget draws its focus mark: it holds the keys, and the keyboard has been
// used in its window. Until then a window opened and used by the mouse shows none, as on the
// desktop.
bool shows_focus_mark(const QWidget* widget);

// The Qt event the message being handled for hwnd came from, or null.
QEvent* current_qt_event(HWND hwnd, UINT msg);

// Hands the Qt event behind message msg of hwnd to the widget's own behaviour, once.
// DefWindowProcA calls it; false when the message did not come from a Qt event or was handed on.
bool pass_to_widget(HWND hwnd, UINT msg);

} // namespace platform::detail
