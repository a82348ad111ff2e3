// What the window core needs of device contexts and GDI objects.
// Implemented by the device-context code; used by the window core and the control classes.
#pragma once

#include <memory>
#include <mutex>

#include "platform/win/types.h"

class QImage;
class QFont;

namespace platform::detail {

struct SolidSurface;

// A device context drawing into image, which stays owned by the caller. owner is the window
// the DC belongs to (null for memory DCs); its font, colours and objects start at the defaults.
// A DC with an owner serves only while the owner lives; keep_alive (the owner's record) keeps the
// image valid for calls already under way when the window goes. With solid, the image may stand
// for one colour without pixels until a call needs them.
HDC dc_create_for_image(QImage* image, HWND owner, std::shared_ptr<void> keep_alive = nullptr,
                        SolidSurface* solid = nullptr);

// Frees a DC made by dc_create_for_image (the image is left alone), also after its window went.
void dc_destroy(HDC dc);

// Held while window surfaces are drawn on, read, resized or shown: a window DC may draw from any
// thread while the user-interface thread resizes and paints the window.
std::recursive_mutex& window_surface_lock();

// The window a DC was made for, or null.
HWND dc_owner(HDC dc);

// The Qt font of a font handle (the default GUI font for null or a non-font handle).
QFont font_to_qfont(HFONT font);

// Makes logical fonts of face name draw with family (installed or registered from memory), for a
// shipped font whose own family name differs from the face name the program asks for.
void add_face_alias(const char* face, const char* family);

// The colour of a brush handle (or a system colour index plus one) as RGB(r,g,b); false when
// the handle is not a solid brush.
bool brush_colour(HBRUSH brush, COLORREF* colour);

// A bitmap's pixels as they are now (a null image for a null or non-bitmap handle), for showing
// a bitmap on a control: later drawing into the bitmap does not change them.
QImage bitmap_to_qimage(HBITMAP bitmap);

// A new device bitmap showing image, for bitmaps loaded from resources or files; image may be
// over read-only memory, which the bitmap's first drawing copies. bits_pixel (24 or 32) is the
// depth GetObject and GetBitmapBits report.
HBITMAP bitmap_from_qimage(const QImage& image, int bits_pixel = 32);

} // namespace platform::detail
