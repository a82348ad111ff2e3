// What the drawing code needs of windows: the image a window's painting goes into.
// Implemented by the window core; used by the device-context code.
#pragma once

#include <QColor>
#include <QSize>

#include "platform/win/types.h"

class QImage;

namespace platform::detail {

// A surface that is one colour all over keeps only that colour and its size: most windows of a
// registered class are erased with their class brush and draw nothing else, and their pixels would
// cost a page fault for every page of the image. Guarded by window_surface_lock().
struct SolidSurface {
    bool held = false;  // true: the image has no pixels yet and stands for size pixels of colour
    QSize size;
    QColor colour;
};

// The surface of a window: its image and, for a surface that may be one colour without pixels,
// the record of that colour (null otherwise).
struct WindowSurface {
    QImage* image = nullptr;
    SolidSurface* solid = nullptr;
};

// The surface painting of hwnd goes into, sized to its client area and created on demand:
// the backing image of a window of a registered class, the overlay image of a system control.
// Null for a null or destroyed window.
WindowSurface window_surface(HWND hwnd);

// Gives a solid surface its pixels, the recorded colour all over; does nothing to one that holds
// pixels. Safe from any thread.
void make_pixels(QImage& image, SolidSurface& solid);

// True while hwnd is a live window. Safe from any thread.
bool window_is_live(HWND hwnd);

// Shows what was drawn into the window's surface in rect (null: the whole client area).
// Safe from any thread: the repaint happens on the user-interface thread.
void window_surface_changed(HWND hwnd, const RECT* rect);

} // namespace platform::detail
