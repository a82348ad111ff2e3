// What the drawing code needs of windows: the image a window's painting goes into.
// Implemented by the window core; used by the device-context code.
#pragma once

#include "platform/win/types.h"

class QImage;

namespace platform::detail {

// The image painting of hwnd goes into, sized to its client area and created on demand:
// the backing image of a window of a registered class, the overlay image of a system control.
// Null for a null or destroyed window.
QImage* window_surface(HWND hwnd);

// True while hwnd is a live window. Safe from any thread.
bool window_is_live(HWND hwnd);

// Shows what was drawn into the window's surface in rect (null: the whole client area).
// Safe from any thread: the repaint happens on the user-interface thread.
void window_surface_changed(HWND hwnd, const RECT* rect);

} // namespace platform::detail
