// The records behind drawing handles and device contexts, shared by the drawing files only.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/win/gdi.h"

namespace platform::detail {
struct SolidSurface;
}

namespace platform::gdi {

enum class Kind { pen, brush, font, bitmap, region, dc };

// Every handle points at one of these. Stock objects survive DeleteObject.
struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    const Kind kind;
    bool stock = false;
    std::atomic<void*> handle{nullptr};  // set once, when the object is registered
};

// The handle an object was registered under (null for none).
inline void* handle_of(const std::shared_ptr<Object>& object) { return object ? object->handle.load() : nullptr; }

struct Pen : Object {
    Pen() : Object(Kind::pen) {}
    int style = PS_SOLID;         // PS_SOLID ... PS_NULL
    int width = 1;
    COLORREF colour = 0;
    bool extended = false;        // made by ExtCreatePen
    DWORD ext_style = 0;          // the full ExtCreatePen style
};

struct Brush : Object {
    Brush() : Object(Kind::brush) {}
    int style = BS_SOLID;         // BS_SOLID, BS_NULL or BS_HATCHED
    COLORREF colour = 0;
    int hatch = 0;
};

struct Font : Object {
    Font() : Object(Kind::font) {}
    LOGFONTA logfont{};
};

struct Region : Object {
    Region() : Object(Kind::region) {}
    QRegion region;
};

// A bitmap draws into a top-down RGB32 image. A DIB section whose memory cannot be that image
// (24-bit, or rows stored bottom-up) keeps its own memory in Windows' layout, brought into the
// image before each use and written back after each change, so both views always agree.
struct Bitmap : Object {
    Bitmap() : Object(Kind::bitmap) {}
    ~Bitmap() override;
    QImage image;
    int bits_pixel = 32;          // what callers see: 1, 24 or 32
    bool dib = false;
    bool bottom_up = false;
    std::uint8_t* dib_bits = nullptr;  // owned memory of a DIB section
    int dib_stride = 0;
    bool dib_separate = false;    // dib_bits is not the image's own memory
    std::vector<std::uint8_t> memory_shadow;  // dib_bits and image as of the last copy between them
    QImage image_shadow;
    // Pixels the image was made over and may still read (a resource's read-only data): never
    // handed to another bitmap.
    const void* given_pixels = nullptr;
    std::atomic<const void*> selected_in{nullptr};

    int width() const { return image.width(); }
    int height() const { return image.height(); }
    void pull();                  // DIB memory -> image
    void push();                  // image -> DIB memory
};

// Per-DC drawing state; SaveDC pushes a copy.
struct DcState {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    std::shared_ptr<Bitmap> bitmap;   // memory DCs only
    COLORREF text_colour = RGB(0, 0, 0);
    COLORREF bk_colour = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    UINT text_align = TA_LEFT | TA_TOP;
    int rop2 = R2_COPYPEN;
    int stretch_mode = BLACKONWHITE;
    POINT position{0, 0};
    POINT viewport_origin{0, 0};
    POINT window_origin{0, 0};
    std::optional<QRegion> clip;      // device coordinates; none: the whole surface
};

struct Dc : Object {
    Dc() : Object(Kind::dc) {}
    QImage* window_image = nullptr;   // the surface of a window DC (owned by the window core)
    detail::SolidSurface* window_solid = nullptr;  // window_image's colour while it has no pixels
    HWND owner = nullptr;
    std::shared_ptr<void> owner_record;  // keeps window_image valid after the window went
    bool memory = false;
    DcState state;
    std::vector<DcState> saved;

    // The image drawing goes to: the window's surface (given its pixels if it had none) or the
    // selected bitmap; null when a memory DC holds only its default bitmap.
    QImage* surface();
    // The surface's size without making its pixels; empty when there is no surface.
    QSize surface_size();
    // Fills area (logical) with one colour as a plain copy when that leaves a surface without
    // pixels one colour all over; false, with nothing done, when the fill needs the pixels.
    bool fill_solid(const QRect& area, COLORREF colour);
    std::shared_ptr<Bitmap> surface_bitmap() const;
    // Logical to device offset.
    QPoint offset() const;
};

// ---- Handle registry (gdi_objects.cpp) ----

void* register_object(std::shared_ptr<Object> object);
std::shared_ptr<Object> find_object(const void* handle);
template <class T>
std::shared_ptr<T> find(const void* handle, Kind kind) {
    auto object = find_object(handle);
    if (!object || object->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(object);
}
std::shared_ptr<Object> unregister_object(const void* handle);
// The DC of a handle; null for a window DC whose window has gone, so every call on it fails.
std::shared_ptr<Dc> find_dc(HDC hdc);

// Held by every call that reads or draws a window DC's surface (see window_surface_lock).
class SurfaceLock {
public:
    explicit SurfaceLock(const Dc& dc);

private:
    std::unique_lock<std::recursive_mutex> hold_;
};

std::shared_ptr<Pen> stock_pen(int index);
std::shared_ptr<Brush> stock_brush(int index);
std::shared_ptr<Font> stock_font(int index);
std::shared_ptr<Bitmap> default_bitmap();
// A brush handle, or, as Windows allows, a system colour index plus one standing for that colour.
std::shared_ptr<Brush> resolve_brush(HBRUSH brush);
void reset_dc_state(DcState& state);

// The pixels of a rectangle given by its edges in either order, right and bottom excluded.
inline QRect pixel_rect(int left, int top, int right, int bottom) {
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
}
inline QRect pixel_rect(const RECT& r) { return pixel_rect(r.left, r.top, r.right, r.bottom); }

// ---- Colours ----

inline QColor to_qcolor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF from_qrgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
QBrush to_qbrush(const Brush& brush);

// ---- Painting on a DC's surface (dc.cpp) ----

// A painter on a DC's surface for one call, with its clip and origin applied; writes a DIB
// section's memory back when done.
class Canvas {
public:
    explicit Canvas(Dc& dc);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool ok() const { return painter_ != nullptr; }
    QPainter& painter() { return *painter_; }

private:
    SurfaceLock surface_lock_;
    std::shared_ptr<Bitmap> bitmap_;
    std::unique_ptr<QPainter> painter_;
};

// Applies the DC's foreground mix mode; false when nothing is to be drawn (R2_NOP).
bool apply_rop2(QPainter& painter, int rop2, QColor& colour);

// ---- Lines (shapes.cpp), shared with text drawing ----

// Draws the open path through points with the DC's pen, as GDI does: one-pixel pens leave out
// the last point and step their styles in pixels.
void stroke_path(Dc& dc, QPainter& painter, const std::vector<QPoint>& points, bool closed);

// ---- Text (fonts.cpp) ----

QString decode_text(const char* text, int length);
QFont qfont_of(const Font& font);

// A thread's own store of toolkit fonts and text: released with its thread while the application
// runs, left alone at exit, after the toolkit's font machinery has gone.
template <class T>
class ThreadFontStore {
public:
    ThreadFontStore() = default;
    ThreadFontStore(const ThreadFontStore&) = delete;
    ThreadFontStore& operator=(const ThreadFontStore&) = delete;
    ~ThreadFontStore() {
        if (QCoreApplication::instance()) delete store_;
    }
    T& get() { return *store_; }

private:
    T* store_ = new T;
};
// Changes whenever a face is registered or aliased, so fonts made before may map differently.
unsigned face_generation();
const Font& font_or_default(const std::shared_ptr<Font>& font);

} // namespace platform::gdi
