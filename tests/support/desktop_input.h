// Mouse clicks and keys as the desktop delivers them: through the window system to a top-level
// window, which hands a click to the widget under the pointer and a key to the widget that holds
// its keys. Events sent to a widget directly skip what Qt does on the way (the click's focus, the
// choice of the key's receiver), and with it the faults of that way.
#pragma once

#include <QString>
#include <functional>
#include <Qt>

#include "platform/winapi.h"

namespace desktop_input {

// A left click at the centre of the control, or at a point of its client area, as the pointer
// gives it to the control's top-level window.
void click(HWND control);
void click_at(HWND control, POINT client_point);

// The window the keys typed now go to: the window the desktop gives them to (the active one),
// and in it the widget Qt hands them to. Null when no window of the layer would get them. (Qt
// hands none to a hidden widget; the layer passes them on to a hidden control that holds them.)
HWND keys_go_to();

// Delivers the messages queued so far: translated and dispatched, as a plain message loop does.
void deliver_queued();

// A key pressed and released where the keys go now; the key messages it queues are delivered
// before it returns, by deliver (a loop of the program's own, with its accelerators, say).
void type_key(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const std::function<void()>& deliver = deliver_queued);

// Tab (Shift+Tab backwards) and a space where the keys go now.
void tab(bool backwards = false);
void space();

// Runs Qt's events until top_level is the window the desktop gives the keys to (false when it
// never becomes so).
bool wait_until_keys_reach(HWND top_level);

}  // namespace desktop_input
