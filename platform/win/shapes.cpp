// Lines, shapes, rectangle fills and single pixels, with GDI's pixel rules: right and bottom
// edges excluded, the last point of a line left out, pen styles stepped in pixels.
#include <QPolygon>

#include <array>
#include <cmath>

#include "platform/win/dc_internal.h"
#include "platform/win/gdi_records.h"

using namespace platform::gdi;

namespace {

// Lengths, in pixels, of the on and off runs of one-pixel styled pens.
struct DashPattern {
    // Only the first count entries of runs are used. Even indexes are on runs and odd ones off
    // runs, so count has to be even for the pattern to repeat cleanly.
    int count;
    std::array<int, 6> runs;
};

// Null means no gaps: PS_SOLID and any style not listed end up there, and DashWalker then reports
// each pixel as on.
const DashPattern* cosmetic_pattern(int style) {
    static constexpr DashPattern dash{2, {18, 6}};
    static constexpr DashPattern dot{2, {3, 3}};
    static constexpr DashPattern dash_dot{4, {9, 6, 3, 6}};
    static constexpr DashPattern dash_dot_dot{6, {9, 3, 3, 3, 3, 3}};
    static constexpr DashPattern alternate{2, {1, 1}};
    switch (style) {
    case PS_DASH: return &dash;
    case PS_DOT: return &dot;
    case PS_DASHDOT: return &dash_dot;
    case PS_DASHDOTDOT: return &dash_dot_dot;
    case PS_ALTERNATE: return &alternate;
    default: return nullptr;
    }
}

// Walks a dash pattern one pixel at a time; the phase carries over from segment to segment.
class DashWalker {
public:
    explicit DashWalker(const DashPattern* pattern) : pattern_(pattern) {}
    // Answers for the current pixel and then advances, so it must be called exactly once per
    // pixel, in drawing order. With PS_DASH it returns true 18 times, false 6 times, then starts
    // again at run 0.
    bool next_is_on() {
        if (!pattern_) return true;
        const bool on = run_ % 2 == 0;
        if (++step_ >= pattern_->runs[static_cast<std::size_t>(run_)]) {
            step_ = 0;
            run_ = (run_ + 1) % pattern_->count;
        }
        return on;
    }

private:
    const DashPattern* pattern_;
    int run_ = 0;
    int step_ = 0;
};

// The pixels of the segment from a to b, b left out (Bresenham, as GDI steps them).
template <class Plot>
void walk_segment(QPoint a, QPoint b, Plot plot) {
    // Each pass plots the current pixel, then decides whether the minor axis steps along with the
    // major one. From (0,0) to (4,2) the error starts at 0 and the pixels are (0,0), (1,1), (2,1),
    // (3,2); walked back from (4,2) they are (4,2), (3,2), (2,1), (1,1), so the shared ones agree.
    const int dx = std::abs(b.x() - a.x());
    const int dy = std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1;
    const int sy = a.y() < b.y() ? 1 : -1;
    const bool x_major = dx >= dy;
    const int major = x_major ? dx : dy;
    const int minor = x_major ? dy : dx;
    // Ties break the same way whichever end the line starts from.
    const bool forward = x_major ? sx > 0 : sy > 0;
    int x = a.x();
    int y = a.y();
    int error = 2 * minor - major;
    // The loop runs once per major step, which is what leaves b out. When a equals b, major is 0
    // and nothing is plotted.
    for (int i = 0; i < major; ++i) {
        plot(x, y);
        if (error > 0 || (error == 0 && forward)) {
            (x_major ? y : x) += x_major ? sy : sx;
            error -= 2 * major;
        }
        error += 2 * minor;
        (x_major ? x : y) += x_major ? sx : sy;
    }
}

// Plots the collected pixels in one call. The pen is built after apply_rop2 so that it takes
// whatever colour that call leaves, and save/restore keeps the mix mode from reaching later
// drawing on the same painter.
void draw_pixels(QPainter& painter, const QPolygon& pixels, QColor colour, int rop2) {
    if (pixels.isEmpty()) return;
    painter.save();
    if (apply_rop2(painter, rop2, colour)) {
        painter.setPen(QPen(colour, 1));
        painter.drawPoints(pixels);
    }
    painter.restore();
}

// Used for wide lines and for curves; one-pixel straight lines take their runs from
// cosmetic_pattern instead. Qt has no every-other-pixel style, so PS_ALTERNATE is drawn dotted.
Qt::PenStyle qt_dash_style(int style) {
    switch (style) {
    case PS_DASH: return Qt::DashLine;
    case PS_DOT:
    case PS_ALTERNATE: return Qt::DotLine;
    case PS_DASHDOT: return Qt::DashDotLine;
    case PS_DASHDOTDOT: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// A Qt pen for wide lines and curves; round ends and joins unless an extended pen says otherwise.
QPen qt_pen(const Pen& pen, QColor colour) {
    QPen result(colour, pen.width, qt_dash_style(pen.style), Qt::RoundCap, Qt::RoundJoin);
    if (pen.extended) {
        // The flat, square, bevel and miter bits are tested by name; any other value falls back to
        // round, the same as a pen that is not extended.
        const DWORD cap = pen.ext_style & PS_ENDCAP_MASK;
        const DWORD join = pen.ext_style & PS_JOIN_MASK;
        result.setCapStyle(cap == PS_ENDCAP_FLAT ? Qt::FlatCap : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap);
        result.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    }
    return result;
}

bool pen_draws(const Pen& pen) {
    return pen.style != PS_NULL;
}

// QRect's two-point constructor counts both corners as inside, hence the -1. A RECT of {0, 0, 10,
// 5} becomes 10 by 5 pixels; one with right <= left or bottom <= top comes out empty, and its
// edges are not swapped.
QRect exclusive_rect(const RECT& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Fills area with the brush under the DC's mix mode (shapes) or plainly (rectangle fills).
void fill_area(QPainter& painter, const QRect& area, const Brush& brush, int rop2) {
    if (brush.style == BS_NULL || area.isEmpty()) return;
    painter.save();
    QColor colour = to_qcolor(brush.colour);
    if (apply_rop2(painter, rop2, colour)) {
        QBrush qbrush = to_qbrush(brush);
        // Setting the colour keeps the brush's pattern and replaces only its colour with the one
        // apply_rop2 left.
        qbrush.setColor(colour);
        painter.fillRect(area, qbrush);
    }
    painter.restore();
}

// Fills and outlines a shape that Qt draws itself (ellipses, rounded rectangles, pies).
template <class Draw>
void draw_closed_shape(Dc& dc, int left, int top, int right, int bottom, Draw draw) {
    Canvas canvas(dc);
    if (!canvas.ok()) return;
    QPainter& p = canvas.painter();
    const QRect bounds = pixel_rect(left, top, right, bottom);
    const Pen& pen = *dc.state.pen;
    const Brush& brush = *dc.state.brush;
    QColor pen_colour = to_qcolor(pen.colour);
    QColor brush_colour = to_qcolor(brush.colour);
    // The painter has a single composition mode, so fill and outline share it. A false result for
    // the pen's colour skips the whole shape, fill included.
    if (!apply_rop2(p, dc.state.rop2, pen_colour)) return;
    apply_rop2(p, dc.state.rop2, brush_colour);
    QBrush qbrush = to_qbrush(brush);
    qbrush.setColor(brush_colour);
    p.setBrush(qbrush);
    if (pen_draws(pen)) {
        p.setPen(pen.width > 1 ? qt_pen(pen, pen_colour) : QPen(pen_colour, 1, qt_dash_style(pen.style)));
        // Qt's outline of a rectangle reaches one pixel past its width and height, so the shape is
        // handed over one smaller each way: bounds 10 pixels wide are passed as 9, and a one-pixel
        // outline covers all 10.
        draw(p, bounds.adjusted(0, 0, -1, -1));
    } else {
        p.setPen(Qt::NoPen);
        draw(p, bounds.adjusted(0, 0, -1, -1));
    }
}

// Angle of the ray from the centre of bounds through (x, y), in Qt's sixteenths of a degree,
// counter-clockwise from three o'clock. The y difference is reversed because y grows downwards.
// With a centre of (50, 50), the point (50, 0) gives 90 degrees, or 1440.
int arc_angle(const QRect& bounds, int x, int y) {
    const QPointF centre = QRectF(bounds).center();
    const double degrees = std::atan2(centre.y() - y, x - centre.x()) * 180.0 / M_PI;
    return static_cast<int>(std::lround(degrees * 16.0));
}

// The sweep is made positive so that it runs counter-clockwise from start to end. From 1440 to 0
// it is -1440 + 5760 = 4320, three quarters of a turn; equal angles give the full 5760.
int arc_span(int start, int end) {
    int span = end - start;
    while (span <= 0) span += 360 * 16;
    return span;
}

// Device point of a logical one, when it lies on the surface and inside the clip.
bool visible_device_point(Dc& dc, int x, int y, QPoint* device) {
    QImage* image = dc.surface();
    if (!image) return false;
    *device = QPoint(x, y) + dc.offset();
    if (!image->rect().contains(*device)) return false;
    // The clip is tested in device coordinates, after the offset was added; no clip means the
    // whole surface is open.
    return !dc.state.clip || dc.state.clip->contains(*device);
}

} // namespace

namespace platform::gdi {

// Wide pens are left to Qt, while widths of 1 or less are stepped pixel by pixel to get GDI's
// exact pixels. With closed set, the edge from the last point back to the first is added, so
// callers must not repeat the first point.
void stroke_path(Dc& dc, QPainter& painter, const std::vector<QPoint>& points, bool closed) {
    const Pen& pen = *dc.state.pen;
    if (!pen_draws(pen) || points.size() < 2) return;
    QColor colour = to_qcolor(pen.colour);
    if (pen.width > 1) {
        painter.save();
        if (apply_rop2(painter, dc.state.rop2, colour)) {
            painter.setPen(qt_pen(pen, colour));
            painter.setBrush(Qt::NoBrush);
            const QPolygon polygon(QList<QPoint>(points.begin(), points.end()));
            if (closed) painter.drawPolygon(polygon);
            else painter.drawPolyline(polygon);
        }
        painter.restore();
        return;
    }
    // One walker serves all segments, so the dash pattern runs on around corners instead of
    // starting afresh at each one.
    DashWalker dashes(cosmetic_pattern(pen.style));
    QPolygon on;
    QPolygon off;
    auto plot = [&](int x, int y) { (dashes.next_is_on() ? on : off) << QPoint(x, y); };
    // Each segment leaves out its end and the next one starts there, so a joint is plotted once.
    // Under an XOR mix a second plot would cancel the first.
    for (std::size_t i = 1; i < points.size(); ++i) walk_segment(points[i - 1], points[i], plot);
    // The closing segment stops just before the first point, which the first segment has already
    // plotted.
    if (closed) walk_segment(points.back(), points.front(), plot);
    // Styled pens fill their gaps with the background colour in opaque mode.
    if (dc.state.bk_mode == OPAQUE) draw_pixels(painter, off, to_qcolor(dc.state.bk_colour), dc.state.rop2);
    draw_pixels(painter, on, colour, dc.state.rop2);
}

} // namespace platform::gdi

// ---- Lines ----

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    // The old position has to be copied out before it is overwritten; previous may be null.
    if (previous) *previous = dc->state.position;
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT position) {
    auto dc = find_dc(hdc);
    if (!dc || !position) return FALSE;
    *position = dc->state.position;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    // As a one-point PolylineTo, this also moves the current position. The end pixel it leaves out
    // is the first one the next LineTo plots.
    const POINT points[] = {{x, y}};
    return PolylineTo(hdc, points, 1);
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
    auto dc = find_dc(hdc);
    if (!dc || !points) return FALSE;
    // The path begins at the current position. With a count of 0 it holds that single point,
    // stroke_path draws nothing, and the position stays put.
    std::vector<QPoint> path{QPoint(dc->state.position.x, dc->state.position.y)};
    for (DWORD i = 0; i < count; ++i) path.emplace_back(points[i].x, points[i].y);
    Canvas canvas(*dc);
    if (canvas.ok()) stroke_path(*dc, canvas.painter(), path, false);
    // The position moves even when there is no canvas to draw on, so later calls still start from
    // the right place.
    if (count > 0) dc->state.position = points[count - 1];
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = find_dc(hdc);
    // Unlike PolylineTo, this neither reads nor moves the current position, so it needs two points
    // of its own.
    if (!dc || !points || count < 2) return FALSE;
    std::vector<QPoint> path;
    for (int i = 0; i < count; ++i) path.emplace_back(points[i].x, points[i].y);
    Canvas canvas(*dc);
    if (canvas.ok()) stroke_path(*dc, canvas.painter(), path, false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    auto dc = find_dc(hdc);
    if (!dc || !points || count < 2) return FALSE;
    std::vector<QPoint> path;
    for (int i = 0; i < count; ++i) path.emplace_back(points[i].x, points[i].y);
    Canvas canvas(*dc);
    if (!canvas.ok()) return TRUE;
    QPainter& p = canvas.painter();
    const Brush& brush = *dc->state.brush;
    if (brush.style != BS_NULL) {
        p.save();
        QColor colour = to_qcolor(brush.colour);
        if (apply_rop2(p, dc->state.rop2, colour)) {
            QBrush qbrush = to_qbrush(brush);
            qbrush.setColor(colour);
            p.setPen(Qt::NoPen);
            p.setBrush(qbrush);
            // Odd-even filling leaves areas that the outline encloses twice unfilled, such as the
            // middle of a five-pointed star drawn in one stroke.
            p.drawPolygon(QPolygon(QList<QPoint>(path.begin(), path.end())), Qt::OddEvenFill);
        }
        p.restore();
    }
    // The outline comes after the fill so that it lies on top, and after the restore so that the
    // fill's mix mode and null pen do not affect it.
    stroke_path(*dc, p, path, true);
    return TRUE;
}

// ---- Shapes ----

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    Canvas canvas(*dc);
    if (!canvas.ok()) return TRUE;
    const QRect bounds = pixel_rect(left, top, right, bottom);
    const Pen& pen = *dc->state.pen;
    if (!pen_draws(pen)) {
        // Without a pen the filled area is one pixel narrower and shorter.
        fill_area(canvas.painter(), bounds.adjusted(0, 0, -1, -1), *dc->state.brush, dc->state.rop2);
        return TRUE;
    }
    // A one-pixel frame takes the outer ring and the fill keeps inside it, so the mix mode hits
    // each pixel once: 10 x 10 bounds get an 8 x 8 fill. A wide pen straddles the edge, so its
    // fill runs right up to the bounds.
    const QRect inside = pen.width > 1 ? bounds : bounds.adjusted(1, 1, -1, -1);
    fill_area(canvas.painter(), inside, *dc->state.brush, dc->state.rop2);
    // QRect's corners are the last pixels inside, so bounds of 10 x 10 at the origin give (0,0),
    // (9,0), (9,9), (0,9). Dashes start at the top left and run clockwise.
    const std::vector<QPoint> frame{bounds.topLeft(), bounds.topRight(), bounds.bottomRight(), bounds.bottomLeft()};
    stroke_path(*dc, canvas.painter(), frame, true);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    draw_closed_shape(*dc, left, top, right, bottom, [](QPainter& p, const QRect& r) { p.drawEllipse(r); });
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int corner_width, int corner_height) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    draw_closed_shape(*dc, left, top, right, bottom, [=](QPainter& p, const QRect& r) {
        // The corner sizes are full widths and heights of the corner ellipse, while Qt wants
        // radii. Dividing by 2.0 keeps the half pixel of odd sizes: 5 gives 2.5.
        p.drawRoundedRect(r, corner_width / 2.0, corner_height / 2.0);
    });
    return TRUE;
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end, int y_end) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    const QRect bounds = pixel_rect(left, top, right, bottom);
    // The start and end points only give directions from the centre, so they need not lie on the
    // ellipse.
    const int start = arc_angle(bounds, x_start, y_start);
    const int span = arc_span(start, arc_angle(bounds, x_end, y_end));
    draw_closed_shape(*dc, left, top, right, bottom,
                      [=](QPainter& p, const QRect& r) { p.drawPie(r, start, span); });
    return TRUE;
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end, int y_end) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    const QRect bounds = pixel_rect(left, top, right, bottom);
    const int start = arc_angle(bounds, x_start, y_start);
    const int span = arc_span(start, arc_angle(bounds, x_end, y_end));
    Canvas canvas(*dc);
    const Pen& pen = *dc->state.pen;
    // An arc has no inside to fill, so with a null pen there is nothing to draw and the call still
    // succeeds.
    if (!canvas.ok() || !pen_draws(pen)) return TRUE;
    QPainter& p = canvas.painter();
    QColor colour = to_qcolor(pen.colour);
    if (!apply_rop2(p, dc->state.rop2, colour)) return TRUE;
    p.setPen(pen.width > 1 ? qt_pen(pen, colour) : QPen(colour, 1, qt_dash_style(pen.style)));
    p.drawArc(bounds.adjusted(0, 0, -1, -1), start, span);
    return TRUE;
}

// ---- Rectangle fills ----

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = find_dc(hdc);
    auto fill = resolve_brush(brush);
    if (!dc || !rect || !fill) return 0;
    // Erasing a whole window with its background brush need not make the window's pixels.
    if (fill->style == BS_SOLID && dc->fill_solid(exclusive_rect(*rect), fill->colour)) return 1;
    Canvas canvas(*dc);
    // R2_COPYPEN makes the fill ignore the DC's mix mode, and the brush is the one passed in, not
    // the DC's own.
    if (canvas.ok()) fill_area(canvas.painter(), exclusive_rect(*rect), *fill, R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = find_dc(hdc);
    auto fill = resolve_brush(brush);
    if (!dc || !rect || !fill) return 0;
    const QRect r = exclusive_rect(*rect);
    if (r.isEmpty()) return 1;
    Canvas canvas(*dc);
    if (!canvas.ok()) return 1;
    QPainter& p = canvas.painter();
    // The frame is four strips that do not overlap: full-width top and bottom rows, then sides
    // without their corners. A 10 x 5 rectangle takes 10 + 10 + 3 + 3 = 26 pixels. The size tests
    // keep thin rectangles from painting a strip twice or with no height.
    fill_area(p, QRect(r.left(), r.top(), r.width(), 1), *fill, R2_COPYPEN);
    if (r.height() > 1) fill_area(p, QRect(r.left(), r.bottom(), r.width(), 1), *fill, R2_COPYPEN);
    if (r.height() > 2) {
        fill_area(p, QRect(r.left(), r.top() + 1, 1, r.height() - 2), *fill, R2_COPYPEN);
        if (r.width() > 1) fill_area(p, QRect(r.right(), r.top() + 1, 1, r.height() - 2), *fill, R2_COPYPEN);
    }
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    auto dc = find_dc(hdc);
    if (!dc || !rect) return FALSE;
    Canvas canvas(*dc);
    if (!canvas.ok()) return TRUE;
    // This mode flips the destination and takes no account of the source colour, so the black
    // below is only a placeholder. Inverting the same rectangle twice restores it.
    canvas.painter().setCompositionMode(QPainter::RasterOp_NotDestination);
    canvas.painter().fillRect(exclusive_rect(*rect), Qt::black);
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    const QRect area = pixel_rect(x, y, x + width, y + height);
    Canvas canvas(*dc);
    if (!canvas.ok()) return TRUE;
    QPainter& p = canvas.painter();
    const Brush& brush = *dc->state.brush;
    switch (rop) {
    // The raster operation chooses the mix here, so the DC's own mix mode plays no part; only its
    // brush is used.
    case PATCOPY: fill_area(p, area, brush, R2_COPYPEN); break;
    case PATINVERT: fill_area(p, area, brush, R2_XORPEN); break;
    case DSTINVERT:
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(area, Qt::black);
        break;
    case BLACKNESS: p.fillRect(area, Qt::black); break;
    case WHITENESS: p.fillRect(area, Qt::white); break;
    default: return FALSE;
    }
    return TRUE;
}

// ---- Pixels ----

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    auto dc = find_dc(hdc);
    if (!dc) return CLR_INVALID;
    // Held until return, so that the visibility test and the drawing work on the same surface.
    SurfaceLock hold(*dc);
    QPoint device;
    if (!visible_device_point(*dc, x, y, &device)) return CLR_INVALID;
    Canvas canvas(*dc);
    // The painter is given the logical point; the device point serves only for the visibility
    // test.
    canvas.painter().fillRect(QRect(x, y, 1, 1), to_qcolor(colour));
    // Dropping the high byte keeps a successful result apart from CLR_INVALID, which has all bits
    // set. SetPixelV relies on that, even for white.
    return colour & 0xFFFFFF;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour) {
    return SetPixel(hdc, x, y, colour) != CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = find_dc(hdc);
    if (!dc) return CLR_INVALID;
    SurfaceLock hold(*dc);
    QPoint device;
    if (!visible_device_point(*dc, x, y, &device)) return CLR_INVALID;
    if (auto bitmap = dc->surface_bitmap()) bitmap->pull();
    // The image is read directly, without a painter, so it needs the device point. The surface is
    // known to be non-null here because visible_device_point has checked it under the same lock.
    return from_qrgb(dc->surface()->pixel(device));
}
