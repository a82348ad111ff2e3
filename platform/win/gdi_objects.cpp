// Drawing handles: the registry that validates them, stock objects, pens, brushes, regions and
// system colours.
#include <array>
#include <cstring>
#include <mutex>

#include "platform/win/dc_internal.h"
#include "platform/slot_table.h"
#include "platform/win/gdi_records.h"

namespace platform::gdi {
namespace {

// Handles carry a generation, so a deleted object's handle is refused even once its slot holds
// a new object. Never destroyed: static destructors and threads still running may free handles.
SlotTable<Object>& registry() {
    static auto* r = new SlotTable<Object>(HandleTag::gdi);
    return *r;
}

template <class T>
std::shared_ptr<T> make_stock(std::shared_ptr<T> object) {
    object->stock = true;
    register_object(object);
    return object;
}

std::shared_ptr<Pen> make_pen(int style, int width, COLORREF colour) {
    auto pen = std::make_shared<Pen>();
    pen->style = style;
    pen->width = width;
    pen->colour = colour & 0xFFFFFF;
    return pen;
}

std::shared_ptr<Brush> make_brush(int style, COLORREF colour, int hatch = 0) {
    auto brush = std::make_shared<Brush>();
    brush->style = style;
    brush->colour = colour & 0xFFFFFF;
    brush->hatch = hatch;
    return brush;
}

std::shared_ptr<Font> make_font(const char* face, LONG height, LONG weight) {
    auto font = std::make_shared<Font>();
    font->logfont.lfHeight = height;
    font->logfont.lfWeight = weight;
    font->logfont.lfCharSet = ANSI_CHARSET;
    std::strncpy(font->logfont.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

struct StockObjects {
    std::array<std::shared_ptr<Object>, DC_PEN + 1> objects;
    std::shared_ptr<Bitmap> bitmap;
};

const StockObjects& stock() {
    static const StockObjects* s = [] {
        auto* st = new StockObjects;
        auto& o = st->objects;
        o[WHITE_BRUSH] = make_stock(make_brush(BS_SOLID, RGB(255, 255, 255)));
        o[LTGRAY_BRUSH] = make_stock(make_brush(BS_SOLID, RGB(192, 192, 192)));
        o[GRAY_BRUSH] = make_stock(make_brush(BS_SOLID, RGB(128, 128, 128)));
        o[DKGRAY_BRUSH] = make_stock(make_brush(BS_SOLID, RGB(64, 64, 64)));
        o[BLACK_BRUSH] = make_stock(make_brush(BS_SOLID, RGB(0, 0, 0)));
        o[NULL_BRUSH] = make_stock(make_brush(BS_NULL, 0));
        o[WHITE_PEN] = make_stock(make_pen(PS_SOLID, 1, RGB(255, 255, 255)));
        o[BLACK_PEN] = make_stock(make_pen(PS_SOLID, 1, RGB(0, 0, 0)));
        o[NULL_PEN] = make_stock(make_pen(PS_NULL, 1, 0));
        o[OEM_FIXED_FONT] = make_stock(make_font("Terminal", 12, FW_NORMAL));
        o[ANSI_FIXED_FONT] = make_stock(make_font("Courier", 13, FW_NORMAL));
        o[ANSI_VAR_FONT] = make_stock(make_font("MS Sans Serif", 13, FW_NORMAL));
        o[SYSTEM_FONT] = make_stock(make_font("System", 16, FW_BOLD));
        o[DEVICE_DEFAULT_FONT] = o[SYSTEM_FONT];
        o[SYSTEM_FIXED_FONT] = make_stock(make_font("Fixedsys", 15, FW_NORMAL));
        o[DEFAULT_GUI_FONT] = make_stock(make_font("MS Shell Dlg", -11, FW_NORMAL));
        o[DC_BRUSH] = o[WHITE_BRUSH];
        o[DC_PEN] = o[BLACK_PEN];
        // A memory DC starts with a 1x1 bitmap that nothing can usefully draw into.
        st->bitmap = std::make_shared<Bitmap>();
        st->bitmap->image = QImage(1, 1, QImage::Format_RGB32);
        st->bitmap->image.fill(Qt::black);
        make_stock(st->bitmap);
        return st;
    }();
    return *s;
}

// Windows' default colour scheme.
constexpr std::array<COLORREF, COLOR_MENUBAR + 1> k_sys_colours = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25: unused
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),    // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

bool valid_sys_colour(int index) {
    return index >= 0 && index < static_cast<int>(k_sys_colours.size());
}

int copy_out(LPVOID buffer, int size, const void* data, int data_size) {
    if (!buffer) return data_size;
    if (size <= 0) return 0;
    const int n = size < data_size ? size : data_size;
    std::memcpy(buffer, data, static_cast<std::size_t>(n));
    return n;
}

Qt::BrushStyle hatch_style(int hatch) {
    switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;
    case HS_BDIAGONAL: return Qt::BDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
    }
}

} // namespace

// ---- Registry ----

void* register_object(std::shared_ptr<Object> object) {
    Object& record = *object;
    void* handle = registry().add(std::move(object));
    record.handle.store(handle);
    return handle;
}

std::shared_ptr<Object> find_object(const void* handle) {
    return registry().find(handle);
}

std::shared_ptr<Object> unregister_object(const void* handle) {
    return registry().take(handle);
}

std::shared_ptr<Pen> stock_pen(int index) {
    return std::static_pointer_cast<Pen>(stock().objects[static_cast<std::size_t>(index)]);
}

std::shared_ptr<Brush> stock_brush(int index) {
    return std::static_pointer_cast<Brush>(stock().objects[static_cast<std::size_t>(index)]);
}

std::shared_ptr<Font> stock_font(int index) {
    return std::static_pointer_cast<Font>(stock().objects[static_cast<std::size_t>(index)]);
}

std::shared_ptr<Bitmap> default_bitmap() {
    return stock().bitmap;
}

std::shared_ptr<Brush> resolve_brush(HBRUSH brush) {
    const auto value = reinterpret_cast<ULONG_PTR>(brush);
    if (value >= 1 && value <= COLOR_MENUBAR + 1) brush = GetSysColorBrush(static_cast<int>(value - 1));
    return find<Brush>(brush, Kind::brush);
}

void reset_dc_state(DcState& state) {
    state = DcState{};
    state.pen = stock_pen(BLACK_PEN);
    state.brush = stock_brush(WHITE_BRUSH);
    state.font = stock_font(SYSTEM_FONT);
}

QBrush to_qbrush(const Brush& brush) {
    switch (brush.style) {
    case BS_SOLID: return QBrush(to_qcolor(brush.colour));
    case BS_HATCHED: return QBrush(to_qcolor(brush.colour), hatch_style(brush.hatch));
    default: return QBrush(Qt::NoBrush);
    }
}

} // namespace platform::gdi

using namespace platform::gdi;

// ---- Objects ----

BOOL DeleteObject(HGDIOBJ object) {
    auto found = find_object(object);
    if (!found || found->kind == Kind::dc) return FALSE;
    if (found->stock) return TRUE;
    // A bitmap still selected into a DC stays, as Windows keeps it.
    if (found->kind == Kind::bitmap && static_cast<Bitmap&>(*found).selected_in.load()) return FALSE;
    unregister_object(object);
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > DC_PEN) return nullptr;
    return handle_of(stock().objects[static_cast<std::size_t>(index)]);
}

DWORD GetObjectType(HGDIOBJ object) {
    auto found = find_object(object);
    if (!found) return 0;
    switch (found->kind) {
    case Kind::pen: return static_cast<Pen&>(*found).extended ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::brush: return OBJ_BRUSH;
    case Kind::font: return OBJ_FONT;
    case Kind::bitmap: return OBJ_BITMAP;
    case Kind::region: return OBJ_REGION;
    case Kind::dc: return static_cast<Dc&>(*found).memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

int GetObjectA(HANDLE object, int size, LPVOID buffer) {
    auto found = find_object(object);
    if (!found) return 0;
    switch (found->kind) {
    case Kind::pen: {
        const auto& pen = static_cast<Pen&>(*found);
        if (pen.extended) {
            EXTLOGPEN ext{};
            ext.elpPenStyle = pen.ext_style;
            ext.elpWidth = static_cast<DWORD>(pen.width);
            ext.elpBrushStyle = BS_SOLID;
            ext.elpColor = pen.colour;
            return copy_out(buffer, size, &ext, sizeof ext);
        }
        LOGPEN lp{static_cast<UINT>(pen.style), {pen.width, 0}, pen.colour};
        return copy_out(buffer, size, &lp, sizeof lp);
    }
    case Kind::brush: {
        const auto& brush = static_cast<Brush&>(*found);
        LOGBRUSH lb{static_cast<UINT>(brush.style), brush.colour, static_cast<ULONG_PTR>(brush.hatch)};
        return copy_out(buffer, size, &lb, sizeof lb);
    }
    case Kind::font: {
        const auto& font = static_cast<Font&>(*found);
        return copy_out(buffer, size, &font.logfont, sizeof font.logfont);
    }
    case Kind::bitmap: {
        const auto& bitmap = static_cast<Bitmap&>(*found);
        DIBSECTION ds{};
        ds.dsBm.bmWidth = bitmap.width();
        ds.dsBm.bmHeight = bitmap.height();
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(bitmap.bits_pixel);
        if (bitmap.dib) {
            ds.dsBm.bmWidthBytes = bitmap.dib_stride;
            ds.dsBm.bmBits = bitmap.dib_bits;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = bitmap.width();
            ds.dsBmih.biHeight = bitmap.bottom_up ? bitmap.height() : -bitmap.height();
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = static_cast<WORD>(bitmap.bits_pixel);
            ds.dsBmih.biCompression = BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(bitmap.dib_stride) * static_cast<DWORD>(bitmap.height());
            if (buffer && size >= static_cast<int>(sizeof(DIBSECTION))) return copy_out(buffer, size, &ds, sizeof ds);
        } else {
            // Device bitmaps keep rows of an even number of bytes.
            ds.dsBm.bmWidthBytes = ((bitmap.width() * bitmap.bits_pixel + 15) / 16) * 2;
        }
        return copy_out(buffer, size, &ds.dsBm, sizeof ds.dsBm);
    }
    case Kind::region:
    case Kind::dc:
        return 0;
    }
    return 0;
}

DWORD GetSysColor(int index) {
    return valid_sys_colour(index) ? k_sys_colours[static_cast<std::size_t>(index)] : 0;
}

HBRUSH GetSysColorBrush(int index) {
    if (!valid_sys_colour(index)) return nullptr;
    static const std::array<std::shared_ptr<Brush>, k_sys_colours.size()>* brushes = [] {
        auto* all = new std::array<std::shared_ptr<Brush>, k_sys_colours.size()>;
        for (std::size_t i = 0; i < all->size(); ++i) (*all)[i] = make_stock(make_brush(BS_SOLID, k_sys_colours[i]));
        return all;
    }();
    return static_cast<HBRUSH>(handle_of((*brushes)[static_cast<std::size_t>(index)]));
}

// ---- Pens and brushes ----

HPEN CreatePen(int style, int width, COLORREF colour) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    return static_cast<HPEN>(register_object(make_pen(style, width < 1 ? 1 : width, colour)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count, const DWORD* style_entries) {
    (void)style_entries;
    if (!brush || style_count != 0) return nullptr;  // user-defined dash lengths are not supported
    const int line_style = static_cast<int>(style & PS_STYLE_MASK);
    if (line_style > PS_INSIDEFRAME && line_style != PS_ALTERNATE) return nullptr;
    auto pen = make_pen(brush->lbStyle == BS_NULL ? PS_NULL : line_style, width < 1 ? 1 : static_cast<int>(width),
                        brush->lbColor);
    pen->extended = true;
    pen->ext_style = style;
    return static_cast<HPEN>(register_object(pen));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    return static_cast<HBRUSH>(register_object(make_brush(BS_SOLID, colour)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    return static_cast<HBRUSH>(register_object(make_brush(BS_HATCHED, colour, hatch)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(register_object(make_brush(BS_NULL, 0)));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    default: return nullptr;
    }
}

// ---- Regions ----

namespace {
int region_kind(const QRegion& region) {
    if (region.isEmpty()) return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto region = std::make_shared<Region>();
    region->region = QRegion(pixel_rect(left, top, right, bottom));
    return static_cast<HRGN>(register_object(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode) {
    auto dest = find<Region>(destination, Kind::region);
    auto a = find<Region>(first, Kind::region);
    auto b = mode == RGN_COPY ? a : find<Region>(second, Kind::region);
    if (!dest || !a || !b) return ERROR;
    switch (mode) {
    case RGN_AND: dest->region = a->region.intersected(b->region); break;
    case RGN_OR: dest->region = a->region.united(b->region); break;
    case RGN_XOR: dest->region = a->region.xored(b->region); break;
    case RGN_DIFF: dest->region = a->region.subtracted(b->region); break;
    case RGN_COPY: dest->region = a->region; break;
    default: return ERROR;
    }
    return region_kind(dest->region);
}

int GetRgnBox(HRGN region, LPRECT rect) {
    auto found = find<Region>(region, Kind::region);
    if (!found || !rect) return ERROR;
    const QRect box = found->region.boundingRect();
    *rect = found->region.isEmpty() ? RECT{0, 0, 0, 0} : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return region_kind(found->region);
}

// ---- Services for the window core ----

namespace platform::detail {

bool brush_colour(HBRUSH brush, COLORREF* colour) {
    auto found = resolve_brush(brush);
    if (!found || found->style != BS_SOLID) return false;
    if (colour) *colour = found->colour;
    return true;
}

} // namespace platform::detail
