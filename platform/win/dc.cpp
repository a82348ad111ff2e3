// Device contexts: creation, drawing state, object selection, saved states, origins and clipping.
#include "platform/win/dc_internal.h"
#include "platform/win/gdi_records.h"
#include "platform/win/surface.h"

namespace platform::detail {

// Keeps the record behind each HDC and turns it into something to draw on. find_dc resolves a
// handle, the API calls read or change the state in its record, and a Canvas combines surface,
// clip and origins into a QPainter for the length of one drawing. A window DC draws on the
// window's image under this lock; a memory DC draws on the bitmap selected into it. Such a bitmap
// carries a selected_in mark, which selecting, restoring and deleting must keep in step with the
// state.
std::recursive_mutex& window_surface_lock() {
    static auto* lock = new std::recursive_mutex;  // never destroyed (platform/forever.h)
    return *lock;
}

} // namespace platform::detail

namespace platform::gdi {

// A DC whose window is gone counts as a bad handle here, which is how the API calls come to fail
// for it. The shared pointer keeps the record alive for the caller even if another thread deletes
// the DC meanwhile.
std::shared_ptr<Dc> find_dc(HDC hdc) {
    auto dc = find<Dc>(hdc, Kind::dc);
    if (dc && dc->owner && !detail::window_is_live(dc->owner)) return nullptr;
    return dc;
}

// Locks for window DCs only. The mutex has to be recursive because the holders nest: surface_size
// and Canvas take it and then call surface, which takes it again.
SurfaceLock::SurfaceLock(const Dc& dc) {
    if (dc.window_image) hold_ = std::unique_lock<std::recursive_mutex>(detail::window_surface_lock());
}

QImage* Dc::surface() {
    if (window_image) {
        SurfaceLock hold(*this);
        // A window held as one colour gets real pixels now, because the caller is about to use the
        // image itself. The lock ends with this method, so code that goes on using the returned
        // pointer needs its own SurfaceLock, as Canvas has.
        if (window_solid) detail::make_pixels(*window_image, *window_solid);
        return window_image->isNull() ? nullptr : window_image;
    }
    // A memory DC still on the default bitmap has no surface, so drawing on it does nothing.
    if (!state.bitmap || state.bitmap == default_bitmap()) return nullptr;
    return &state.bitmap->image;
}

QSize Dc::surface_size() {
    SurfaceLock hold(*this);
    // Answered from the record while the window is one colour; asking surface() would create the
    // pixels just to measure them.
    if (window_solid && window_solid->held) return window_solid->size;
    const QImage* image = surface();
    return image ? image->size() : QSize();
}

// Recolours a window held as one colour without creating pixels. It works only if the fill reaches
// every pixel; otherwise it returns false with nothing changed.
bool Dc::fill_solid(const QRect& area, COLORREF colour) {
    if (!window_solid) return false;
    SurfaceLock hold(*this);
    if (!window_solid->held) return false;
    const QRect all(QPoint(0, 0), window_solid->size);
    // area is logical, so the offset is added before the comparison. For a 100 by 50 window, a
    // fill of exactly that size passes at offset 0, but at offset 10 it starts at column 10,
    // leaves ten columns bare and is refused.
    if (!area.isValid() || !area.translated(offset()).contains(all)) return false;
    // A clip that leaves out even one pixel of the surface rules the shortcut out.
    if (state.clip && !QRegion(all).subtracted(*state.clip).isEmpty()) return false;
    window_solid->colour = to_qcolor(colour);
    return true;
}

std::shared_ptr<Bitmap> Dc::surface_bitmap() const {
    if (window_image || state.bitmap == default_bitmap()) return nullptr;
    return state.bitmap;
}

// What to add to a logical point to get a device pixel. With the viewport origin at (10, 5) and
// the window origin at (2, 1) it is (8, 4), so logical (0, 0) lands on pixel (8, 4).
QPoint Dc::offset() const {
    return QPoint(state.viewport_origin.x - state.window_origin.x, state.viewport_origin.y - state.window_origin.y);
}

// The lock is taken before the surface is looked up and held until the Canvas goes, so a window
// image cannot be resized under the painter by code that holds the same lock. Without a surface
// painter_ stays null, and the destructor then has nothing to finish.
Canvas::Canvas(Dc& dc) : surface_lock_(dc) {
    QImage* image = dc.surface();
    if (!image) return;
    bitmap_ = dc.surface_bitmap();
    if (bitmap_) bitmap_->pull();
    painter_ = std::make_unique<QPainter>(image);
    // The clip is in device pixels and must be set before the translation; QPainter would
    // otherwise shift it by the offset as well.
    if (dc.state.clip) painter_->setClipRegion(*dc.state.clip);
    painter_->translate(dc.offset());
}

Canvas::~Canvas() {
    if (!painter_) return;
    // The painter ends first, so that push runs when nothing is painting on the image any more.
    painter_->end();
    if (bitmap_) bitmap_->push();
}

// Prepares painter and colour for a raster operation. False means the operation leaves the pixels
// alone and the caller can skip drawing; black and white need no mode, only a replaced colour.
bool apply_rop2(QPainter& painter, int rop2, QColor& colour) {
    switch (rop2) {
    case R2_NOP: return false;
    case R2_BLACK: colour = Qt::black; break;
    case R2_WHITE: colour = Qt::white; break;
    case R2_NOT: painter.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case R2_XORPEN: painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case R2_NOTXORPEN: painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
    case R2_MASKPEN: painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case R2_MERGEPEN: painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case R2_NOTCOPYPEN: painter.setCompositionMode(QPainter::RasterOp_NotSource); break;
    case R2_NOTMASKPEN: painter.setCompositionMode(QPainter::RasterOp_NotSourceOrNotDestination); break;
    case R2_NOTMERGEPEN: painter.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination); break;
    // The two similar names differ in which side is inverted. With pen 0x3C on pixel 0xF0,
    // R2_MASKPENNOT gives 0x3C & 0x0F = 0x0C, while R2_MASKNOTPEN gives 0xC3 & 0xF0 = 0xC0.
    case R2_MASKPENNOT: painter.setCompositionMode(QPainter::RasterOp_SourceAndNotDestination); break;
    case R2_MERGENOTPEN: painter.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination); break;
    case R2_MASKNOTPEN: painter.setCompositionMode(QPainter::RasterOp_NotSourceAndDestination); break;
    default: break;  // R2_COPYPEN and the rest draw plainly
    }
    return true;
}

} // namespace platform::gdi

using namespace platform::gdi;

namespace {

HDC register_dc(std::shared_ptr<Dc> dc) {
    return static_cast<HDC>(register_object(std::move(dc)));
}

// Selects bitmap into dc, refusing one that another DC holds, as Windows does.
bool select_bitmap(Dc& dc, const std::shared_ptr<Bitmap>& bitmap) {
    const bool is_default = bitmap == default_bitmap();
    if (!is_default) {
        // Claims the bitmap in one atomic step, so two DCs on different threads cannot both get
        // it. If the exchange fails, expected holds the present holder, and finding this DC there
        // means the bitmap is merely being selected again. The default bitmap is shared between
        // DCs and skips this.
        const void* expected = nullptr;
        if (!bitmap->selected_in.compare_exchange_strong(expected, &dc) && expected != &dc) return false;
    }
    // The old bitmap is given up only after the new one is claimed, so a refusal leaves the DC as
    // it was.
    if (dc.state.bitmap && dc.state.bitmap != bitmap && dc.state.bitmap != default_bitmap())
        dc.state.bitmap->selected_in.store(nullptr);
    dc.state.bitmap = bitmap;
    return true;
}

// Clears the mark only, leaving state.bitmap in place; callers replace the state or drop the DC
// straight afterwards.
void release_bitmap(Dc& dc) {
    if (dc.state.bitmap && dc.state.bitmap != default_bitmap()) dc.state.bitmap->selected_in.store(nullptr);
}

// A clip rectangle in logical coordinates, as device pixels.
QRect device_rect(const Dc& dc, int left, int top, int right, int bottom) {
    return pixel_rect(left, top, right, bottom).translated(dc.offset());
}

// Without a clip the whole surface counts as the clip, which gives the intersect and exclude calls
// a region to start from.
QRegion current_clip(Dc& dc) {
    if (dc.state.clip) return *dc.state.clip;
    const QSize size = dc.surface_size();
    return size.isEmpty() ? QRegion() : QRegion(QRect(QPoint(0, 0), size));
}

int clip_kind(const Dc& dc) {
    if (!dc.state.clip) return SIMPLEREGION;
    if (dc.state.clip->isEmpty()) return NULLREGION;
    return dc.state.clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// which picks the viewport or the window origin. The old value is stored before the change:
// offsetting (5, 5) by (3, -2) reports (5, 5) and leaves (8, 3).
BOOL set_origin(HDC hdc, POINT DcState::*which, int x, int y, LPPOINT previous, bool relative) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    POINT& origin = dc->state.*which;
    if (previous) *previous = origin;
    if (relative) {
        origin.x += x;
        origin.y += y;
    } else {
        origin = POINT{x, y};
    }
    return TRUE;
}

BOOL get_origin(HDC hdc, POINT DcState::*which, LPPOINT origin) {
    auto dc = find_dc(hdc);
    if (!dc || !origin) return FALSE;
    *origin = dc->state.*which;
    return TRUE;
}

// Replaces one DC setting and returns the old one, or fail_value for a bad handle.
template <class T, class V>
T exchange_setting(HDC hdc, T DcState::*which, V value, T fail_value) {
    auto dc = find_dc(hdc);
    if (!dc) return fail_value;
    T old = dc->state.*which;
    dc->state.*which = static_cast<T>(value);
    return old;
}

template <class T>
T read_setting(HDC hdc, T DcState::*which, T fail_value) {
    auto dc = find_dc(hdc);
    return dc ? dc->state.*which : fail_value;
}

} // namespace

// ---- Creation ----

HDC CreateCompatibleDC(HDC hdc) {
    // The handle is only checked; the new DC takes nothing from it, and null is accepted.
    if (hdc && !find_dc(hdc)) return nullptr;
    auto dc = std::make_shared<Dc>();
    dc->memory = true;
    reset_dc_state(dc->state);
    dc->state.bitmap = default_bitmap();
    return register_dc(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    // Without this the bitmap would stay marked as held, and no other DC could select it.
    release_bitmap(*dc);
    unregister_object(hdc);
    return TRUE;
}

namespace platform::detail {

HDC dc_create_for_image(QImage* image, HWND owner, std::shared_ptr<void> keep_alive, SolidSurface* solid) {
    auto dc = std::make_shared<Dc>();
    dc->window_image = image;
    dc->window_solid = solid;
    dc->owner = owner;
    // The DC holds the owner's record, and a call under way holds the DC, so the image outlasts a
    // window that closes in the middle of drawing.
    dc->owner_record = std::move(keep_alive);
    reset_dc_state(dc->state);
    return register_dc(std::move(dc));
}

void dc_destroy(HDC hdc) {
    // Uses find rather than find_dc, which would reject a DC whose window is gone and leave it
    // registered.
    auto dc = find<Dc>(hdc, Kind::dc);
    if (!dc) return;
    release_bitmap(*dc);
    unregister_object(hdc);
}

HWND dc_owner(HDC hdc) {
    auto dc = find<Dc>(hdc, Kind::dc);
    return dc ? dc->owner : nullptr;
}

} // namespace platform::detail

// ---- Objects ----

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = find_dc(hdc);
    auto found = find_object(object);
    // Both handles must be good before anything changes. For pens, brushes and fonts the old
    // handle is read first, because the assignment may drop the DC's hold on that object.
    if (!dc || !found) return nullptr;
    DcState& s = dc->state;
    switch (found->kind) {
    case Kind::pen: {
        HGDIOBJ old = handle_of(s.pen);
        s.pen = std::static_pointer_cast<Pen>(found);
        return old;
    }
    case Kind::brush: {
        HGDIOBJ old = handle_of(s.brush);
        s.brush = std::static_pointer_cast<Brush>(found);
        return old;
    }
    case Kind::font: {
        HGDIOBJ old = handle_of(s.font);
        s.font = std::static_pointer_cast<Font>(found);
        return old;
    }
    case Kind::bitmap: {
        // Only memory DCs take bitmaps; a window DC keeps drawing on its window's image.
        if (!dc->memory) return nullptr;
        HGDIOBJ old = handle_of(s.bitmap);
        return select_bitmap(*dc, std::static_pointer_cast<Bitmap>(found)) ? old : nullptr;
    }
    case Kind::region: {
        // Selecting a region sets the clip; the result is the region kind.
        const int kind = SelectClipRgn(hdc, static_cast<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(kind == ERROR ? GDI_ERROR : kind));
    }
    case Kind::dc:
        return nullptr;
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = find_dc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN: return handle_of(dc->state.pen);
    case OBJ_BRUSH: return handle_of(dc->state.brush);
    case OBJ_FONT: return handle_of(dc->state.font);
    case OBJ_BITMAP: return dc->memory ? handle_of(dc->state.bitmap) : nullptr;
    default: return nullptr;
    }
}

// Pushes a copy of the whole state and returns its level, counted from 1, so 0 is free to mean
// failure.
int SaveDC(HDC hdc) {
    auto dc = find_dc(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // A negative number counts back from the newest. With three saved states, -1 is level 3 and -3
    // is level 1; 0 and anything beyond the stack fail.
    const int level = saved < 0 ? count + 1 + saved : saved;
    if (level < 1 || level > count) return FALSE;
    // Copied out first, since the resize discards this level together with those above it.
    // Restoring level 2 of 3 leaves one saved state.
    DcState restored = dc->saved[static_cast<std::size_t>(level - 1)];
    dc->saved.resize(static_cast<std::size_t>(level - 1));
    // The marks follow the bitmap: the current one is released and the restored one is marked as
    // held by this DC.
    if (dc->memory && restored.bitmap != dc->state.bitmap) {
        release_bitmap(*dc);
        if (restored.bitmap != default_bitmap()) restored.bitmap->selected_in.store(dc.get());
    }
    dc->state = std::move(restored);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    auto dc = find_dc(hdc);
    if (!dc) return 0;
    const QSize size = dc->surface_size();
    switch (index) {
    // A DC without a surface reports a size of 1 by 1 rather than 0.
    case HORZRES: return size.isEmpty() ? 1 : size.width();
    case VERTRES: return size.isEmpty() ? 1 : size.height();
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;  // drawing is in pixels at the classic 96 dots per inch
    default: return 0;
    }
}

BOOL GdiFlush() {
    return TRUE;  // drawing is never batched
}

// ---- Settings ----

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
    // Keeps the low 24 bits, so 0x02FF8040 is stored as 0xFF8040. A stored colour therefore never
    // equals CLR_INVALID, and callers can tell it from a failure.
    return exchange_setting(hdc, &DcState::text_colour, colour & 0xFFFFFF, CLR_INVALID);
}
COLORREF GetTextColor(HDC hdc) { return read_setting(hdc, &DcState::text_colour, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF colour) {
    return exchange_setting(hdc, &DcState::bk_colour, colour & 0xFFFFFF, CLR_INVALID);
}
COLORREF GetBkColor(HDC hdc) { return read_setting(hdc, &DcState::bk_colour, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return exchange_setting(hdc, &DcState::bk_mode, mode, 0);
}
int GetBkMode(HDC hdc) { return read_setting(hdc, &DcState::bk_mode, 0); }

UINT SetTextAlign(HDC hdc, UINT align) { return exchange_setting(hdc, &DcState::text_align, align, GDI_ERROR); }
UINT GetTextAlign(HDC hdc) { return read_setting(hdc, &DcState::text_align, static_cast<UINT>(GDI_ERROR)); }

int SetROP2(HDC hdc, int mode) {
    // The raster operations are numbered without gaps from R2_BLACK to R2_WHITE, so a range check
    // is enough.
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return exchange_setting(hdc, &DcState::rop2, mode, 0);
}
int GetROP2(HDC hdc) { return read_setting(hdc, &DcState::rop2, 0); }

int SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return exchange_setting(hdc, &DcState::stretch_mode, mode, 0);
}
int GetStretchBltMode(HDC hdc) { return read_setting(hdc, &DcState::stretch_mode, 0); }

// Only the pixel mapping mode exists: every caller draws in pixels.
int SetMapMode(HDC hdc, int mode) {
    // Nothing is stored: the previous mode reported is MM_TEXT because there is no other.
    if (!find_dc(hdc) || mode != MM_TEXT) return 0;
    return MM_TEXT;
}
int GetMapMode(HDC hdc) { return find_dc(hdc) ? MM_TEXT : 0; }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    return set_origin(hdc, &DcState::viewport_origin, x, y, previous, false);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin) { return get_origin(hdc, &DcState::viewport_origin, origin); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
    return set_origin(hdc, &DcState::viewport_origin, dx, dy, previous, true);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    return set_origin(hdc, &DcState::window_origin, x, y, previous, false);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin) { return get_origin(hdc, &DcState::window_origin, origin); }

// ---- Clipping ----

int SelectClipRgn(HDC hdc, HRGN region) {
    auto dc = find_dc(hdc);
    if (!dc) return ERROR;
    if (!region) {
        // No region removes the clip altogether, which differs from an empty region, where nothing
        // would be drawn.
        dc->state.clip.reset();
        return SIMPLEREGION;
    }
    auto found = find<Region>(region, Kind::region);
    if (!found) return ERROR;
    dc->state.clip = found->region;  // a copy: later changes to the region do not reach the DC
    return clip_kind(*dc);
}

// The rectangle is logical, but the clip is kept in device pixels, so moving an origin later does
// not move the clip. A clip can only shrink here; SelectClipRgn is the way to widen it.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = find_dc(hdc);
    if (!dc) return ERROR;
    dc->state.clip = current_clip(*dc).intersected(device_rect(*dc, left, top, right, bottom));
    return clip_kind(*dc);
}

// Cutting a hole from the middle of a rectangle leaves several rectangles, which clip_kind reports
// as COMPLEXREGION.
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = find_dc(hdc);
    if (!dc) return ERROR;
    dc->state.clip = current_clip(*dc).subtracted(device_rect(*dc, left, top, right, bottom));
    return clip_kind(*dc);
}

int GetClipBox(HDC hdc, LPRECT rect) {
    auto dc = find_dc(hdc);
    if (!dc || !rect) return ERROR;
    const QRegion clip = current_clip(*dc);
    if (clip.isEmpty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // Back to logical coordinates, the reverse of device_rect. QRect's right and bottom are the
    // last pixels inside, RECT's lie one past them: pixels 10 to 49 at offset 8 become left 2 and
    // right 42, still 40 wide.
    const QRect box = clip.boundingRect().translated(-dc->offset());
    *rect = RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return clip_kind(*dc);
}
