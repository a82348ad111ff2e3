// Painting windows: update regions, WM_ERASEBKGND/WM_PAINT, window DCs and the images behind them.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <unordered_map>

#include "platform/platform.h"
#include "platform/win/dc_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/surface.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

// The record behind each DC opened here, keyed by its handle. close_dc and ReleaseDC act only on
// handles found in the table, and ReleaseDC takes the window to refresh from hwnd, which is null
// for a screen DC.
struct OpenDc {
    HWND hwnd;
    std::unique_ptr<QImage> own_image;  // screen DCs draw into an image of their own
};
// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::unordered_map<HDC, OpenDc>& g_open_dcs = *new std::unordered_map<HDC, OpenDc>;

QRect client_rect(const Window& w) {
    return QRect(QPoint(0, 0), client_size(w));
}

// A RECT's right and bottom lie just outside it, while QRect's corner constructor takes the last
// pixel inside, hence the -1. {0, 0, 10, 5} gives corners (0,0) and (9,4), a width of 10 and a
// height of 5; a RECT with right equal to left gives an empty QRect.
QRect to_qrect(const RECT& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Adds width and height to the origin because QRect::right() and bottom() are one less than the
// exclusive edges a RECT needs.
RECT to_rect(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The window's phase picks the surface, so a caller that wants the erase layer must set the phase
// first. The DC is also given a hold on the record, since the image it draws into is a member of
// that record. Null when the window is gone.
HDC open_dc(HWND hwnd) {
    const WindowSurface surface = window_surface(hwnd);
    if (!surface.image) return nullptr;
    HDC dc = dc_create_for_image(surface.image, hwnd, hold_window(hwnd), surface.solid);
    if (dc) g_open_dcs[dc] = OpenDc{hwnd, nullptr};
    return dc;
}

// Handles not in the table are ignored, so closing one twice does nothing. The DC is destroyed
// before its entry is erased because the entry may own the image the DC draws into.
void close_dc(HDC dc) {
    auto it = g_open_dcs.find(dc);
    if (it == g_open_dcs.end()) return;
    dc_destroy(dc);
    g_open_dcs.erase(it);
}

// Sends WM_ERASEBKGND with a DC on the erase surface and returns the procedure's answer, or 0 when
// no DC could be made. The procedure may destroy the window, so callers keep w alive with
// hold_window.
LRESULT send_erase(Window& w) {
    const HWND hwnd = w.handle;
    // Cleared before the message goes out, so that a BeginPaint or GetUpdateRect inside the
    // handler does not send a second erase.
    w.erase_pending = false;
    const auto previous = w.phase;
    w.phase = Window::PaintPhase::erase;
    if (w.is_system()) {
        // The erase layer has alpha, so what an earlier erase drew would show through wherever the
        // new one draws nothing.
        std::lock_guard<std::recursive_mutex> hold(window_surface_lock());
        w.under.fill(Qt::transparent);
    }
    LRESULT erased = 0;
    if (HDC dc = open_dc(hwnd)) {
        erased = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        close_dc(dc);
    }
    // An erase often runs inside a paint, through BeginPaint. Putting the earlier phase back sends
    // the drawing that follows to the right surface again.
    if (find_window(hwnd)) w.phase = previous;
    return erased;
}

QColor sys_colour(int index) {
    const DWORD c = GetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A raised (or, with sunken, a sunken) two-pixel edge inside r; returns what is left inside.
QRect draw_edge(QPainter& p, QRect r, bool sunken) {
    const std::pair<int, int> outer = sunken ? std::pair{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT} : std::pair{COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    const std::pair<int, int> inner = sunken ? std::pair{COLOR_3DDKSHADOW, COLOR_3DLIGHT} : std::pair{COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    // Each pass draws a one-pixel ring and shrinks r by one on every side, so two passes leave r
    // two pixels smaller all round. The bottom and right lines come second and so own the corners
    // they share with the top and left ones.
    for (const auto& [top_left, bottom_right] : {outer, inner}) {
        p.setPen(sys_colour(top_left));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sys_colour(bottom_right));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

// A caption box's face and edge; returns the area for its glyph with the pen set to draw it.
QRect caption_button(QPainter& p, const QRect& box, bool enabled) {
    p.fillRect(box, sys_colour(COLOR_BTNFACE));
    const QRect inside = draw_edge(p, box.adjusted(0, 0, -1, -1), false).adjusted(3, 3, -3, -3);
    // The pen stays set on the painter as part of the result: the caller has to draw the glyph
    // before it draws another box or edge.
    p.setPen(QPen(sys_colour(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT), 1.5));
    return inside;
}

// Paints the bar from the back forwards: gradient, boxes at the right, then the title in the width
// they leave. The colours depend on whether tracked_active names this window.
void paint_caption(const Window& w, QPainter& p, const QRect& bar) {
    const bool active = tracked_active() == w.handle;
    QLinearGradient fill(bar.topLeft(), bar.topRight());
    fill.setColorAt(0, sys_colour(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    fill.setColorAt(1, sys_colour(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION));
    p.fillRect(bar, fill);
    const QRect box = close_box(w);
    if (!box.isEmpty()) {
        const QRect inside = caption_button(p, box, true);
        p.drawLine(inside.topLeft(), inside.bottomRight());
        p.drawLine(inside.topRight(), inside.bottomLeft());
    }
    // The two boxes come as a pair, so an empty maximise box means there is no minimise box
    // either. The style bits only decide whether each glyph is drawn enabled or grey.
    const QRect maximise = maximise_box(w);
    if (!maximise.isEmpty()) {
        p.drawRect(caption_button(p, maximise, w.style & WS_MAXIMIZEBOX).adjusted(0, 0, -1, -1));
        const QRect minimise = caption_button(p, minimise_box(w), w.style & WS_MINIMIZEBOX);
        p.drawLine(minimise.bottomLeft(), minimise.bottomRight());
    }
    const QRect leftmost = maximise.isEmpty() ? box : minimise_box(w);
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(sys_colour(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // The title keeps four pixels clear on both sides. With the bar at 3 and the leftmost box at
    // 200, right is 196 and the text area starts at 7 and is 189 wide, ending just before 196. The
    // max with 0 covers a bar too narrow for any title.
    const int right = leftmost.isEmpty() ? bar.right() : leftmost.left() - 4;
    const QRect text_area(bar.left() + 4, bar.top(), std::max(0, right - bar.left() - 4), bar.height());
    const QString title = p.fontMetrics().elidedText(QString::fromLocal8Bit(w.text.c_str()), Qt::ElideRight, text_area.width());
    p.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter, title);
}

// The non-client area of a window of a registered class: frame, caption, border, client edge.
void paint_frame(const Window& w, QPainter& p, const QSize& widget_size) {
    const Insets in = nonclient_insets(w.style, w.ex_style);
    // No insets means the client area fills the widget, so there is nothing to paint around it.
    if (!in.left && !in.top) return;
    QRect r(QPoint(0, 0), widget_size);
    p.fillRect(r, sys_colour(COLOR_BTNFACE));
    if (!w.is_child() && (w.style & (WS_THICKFRAME | WS_DLGFRAME))) {
        draw_edge(p, r.adjusted(0, 0, -1, -1), false);
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. Testing for any overlap
        // would give a caption to a window that has only one of them.
        const int caption = (w.style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
        if (caption) {
            // The left inset includes the client edge when there is one; taking it off leaves the
            // width of the outer frame, where the caption begins. An inset of 5 with an edge of 2
            // puts the caption at 3.
            const int edge = in.left - ((w.ex_style & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0);
            paint_caption(w, p, QRect(edge, in.top - caption - ((w.ex_style & WS_EX_CLIENTEDGE) ? 2 : 0), widget_size.width() - 2 * edge, caption - 1));
        }
        return;
    }
    // drawRect puts its right and bottom lines one pixel past the rectangle's last column and row.
    // For a widget 100 wide the rectangle is made 99 wide, and the border's right line lands on
    // column 99, the last one.
    r.adjust(0, 0, -1, -1);
    if (w.style & WS_BORDER) {
        p.setPen(sys_colour(COLOR_WINDOWFRAME));
        p.drawRect(r);
        r.adjust(1, 1, -1, -1);
    }
    if (w.ex_style & WS_EX_CLIENTEDGE) draw_edge(p, r, true);
}

// A class background this small is a system colour index plus one, not a brush.
constexpr ULONG_PTR kLastSysColourBrush = 64;

// The colour a class background amounts to. has_colour must be checked before the result is used,
// since 0 is also black: it is false for a class without a background and for a brush that
// brush_colour finds no colour for.
COLORREF class_background_colour(const Window& w, bool* has_colour) {
    *has_colour = false;
    const HBRUSH brush = w.window_class->background;
    if (!brush) return 0;
    const auto value = reinterpret_cast<ULONG_PTR>(brush);
    if (value <= kLastSysColourBrush) {
        *has_colour = true;
        // Programs pass a system colour as its index plus one, so that index 0 does not look like
        // a null brush. COLOR_WINDOW + 1 is 6 and gives colour 5.
        return GetSysColor(static_cast<int>(value) - 1);
    }
    COLORREF c = 0;
    *has_colour = brush_colour(brush, &c);
    return c;
}

// Falls back to the button face colour when the class background has no single colour, so a new
// backing always starts opaque and defined.
QColor backing_colour(const Window& w) {
    bool has = false;
    const COLORREF c = class_background_colour(w, &has);
    const COLORREF shown = has ? c : GetSysColor(COLOR_BTNFACE);
    return QColor(GetRValue(shown), GetGValue(shown), GetBValue(shown));
}

// No alpha here: the backing is the whole client picture. The layers of system controls need alpha
// instead, because the native look has to show between them.
constexpr QImage::Format kBackingFormat = QImage::Format_RGB32;

// Keeps a surface without pixels so at size s where it can: a new one, or one whose new size shows
// no colour but its own. False when the image has to be fitted (given its pixels first if it had none).
bool fit_solid(const Window& w, QImage& image, SolidSurface& solid, const QSize& s) {
    // With pixels present and no colour held, the image itself is what counts and only fit_surface
    // can resize it.
    if (!solid.held && !image.isNull()) return false;
    const QColor background = backing_colour(w);
    if (!solid.held) {
        solid = SolidSurface{true, s, background};
        return true;
    }
    // Growing shows the class background beside what was there, as fitting an image does.
    if (solid.colour == background || solid.size.expandedTo(s) == solid.size) {
        // The recorded size can simply change when no new area of another colour appears. From
        // 100x100 to 80x60 the union is still 100x100, so the colour stays enough; to 120x50 the
        // union is 120x100, and that works only if the colour equals the present background.
        solid.size = s;
        return true;
    }
    // The old area and the newly shown one differ in colour, which one record cannot express. The
    // old area becomes pixels at its old size, and fit_surface then enlarges them over the new
    // background.
    make_pixels(image, solid);
    return false;
}

// Gives the image the client area's size, keeping what was drawn. A surface that has a solid
// record is made as its colour alone.
void fit_surface(const Window& w, QImage& image, SolidSurface* solid) {
    // The lock is recursive because make_pixels, reached through fit_solid, takes it again.
    std::lock_guard<std::recursive_mutex> hold(window_surface_lock());
    // At least one pixel each way: a zero-sized QImage is null, and a null image here means a
    // surface not made yet.
    const QSize s = client_size(w).expandedTo(QSize(1, 1));
    if (solid && fit_solid(w, image, *solid, s)) return;
    if (image.size() == s) return;
    QImage next(s, w.is_system() ? QImage::Format_ARGB32_Premultiplied : kBackingFormat);
    next.fill(w.is_system() ? QColor(Qt::transparent) : backing_colour(w));
    // The old picture is copied to the top left at its own scale. Growing leaves the fill colour
    // beside it, shrinking cuts it off.
    if (!image.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, image);
    }
    // Replaces the contents of the record's own QImage, so the address drawing_surface hands out
    // stays the same across a resize.
    image = next;
}

// The surface drawing goes into now, made when first needed.
WindowSurface drawing_surface(Window& w) {
    // A registered class's window has one backing for erase and paint alike, so its phase does not
    // matter here.
    if (!w.is_system()) {
        fit_surface(w, w.backing, &w.backing_solid);
        return WindowSurface{&w.backing, &w.backing_solid};
    }
    // Only the erase phase draws below the native look; painting, and drawing outside any paint,
    // goes above it.
    QImage& image = w.phase == Window::PaintPhase::erase ? w.under : w.over;
    fit_surface(w, image, nullptr);
    return WindowSurface{&image, nullptr};
}

} // namespace

// Turns a surface kept as a colour into real pixels of the same size and look. From then on held
// is false and the image is what counts; calling it again changes nothing.
void make_pixels(QImage& image, SolidSurface& solid) {
    std::lock_guard<std::recursive_mutex> hold(window_surface_lock());
    if (!solid.held) return;
    image = QImage(solid.size, kBackingFormat);
    image.fill(solid.colour);
    solid.held = false;
}

// A surface exists only once something was drawn into it: most windows never draw through a DC,
// and a window made at the default size would otherwise hold images far larger than it shows.
void resize_surfaces(Window& w) {
    // A worker drawing on a window DC may be giving the backing its pixels right now.
    std::lock_guard<std::recursive_mutex> hold(window_surface_lock());
    // Surfaces that were never drawn into stay unmade.
    if (!w.backing.isNull() || w.backing_solid.held) fit_surface(w, w.backing, &w.backing_solid);
    for (QImage* image : {&w.under, &w.over})
        if (!image->isNull()) fit_surface(w, *image, nullptr);
}

// Only marks and schedules: Qt paints later, from its event loop. An erase already pending stays
// pending when erase is false.
void invalidate_all(Window& w, bool erase) {
    w.update = QRegion(client_rect(w));
    if (erase) w.erase_pending = true;
    if (w.widget) w.widget->update();
}

// A result of 0, as for a class without a background, tells BeginPaint to set fErase and leave the
// background to the program.
LRESULT erase_with_class_brush(HWND hwnd, HDC dc) {
    Window* w = find_window(hwnd);
    if (!w || !dc) return 0;
    HBRUSH brush = w->window_class->background;
    if (!brush) return 0;
    const auto value = reinterpret_cast<ULONG_PTR>(brush);
    if (value <= kLastSysColourBrush) brush = GetSysColorBrush(static_cast<int>(value) - 1);
    const RECT all = to_rect(client_rect(*w));
    return FillRect(dc, &all, brush) ? 1 : 0;
}

// Runs the procedure now, drawing into the backing, but shows nothing on screen by itself:
// paint_class_widget draws the result, and UpdateWindow schedules a widget update for it.
void deliver_paint(HWND hwnd) {
    Window* w = find_window(hwnd);
    if (!w || w->is_system()) return;
    // The procedure may destroy the window while handling WM_PAINT. The hold keeps w valid for the
    // writes after each message.
    auto hold = hold_window(hwnd);
    // While the phase is not none, window_surface_changed ignores drawing. Otherwise each paint
    // would ask for the next one.
    w->phase = Window::PaintPhase::paint;
    if (!w->update.isEmpty()) {
        SendMessageA(hwnd, WM_PAINT, 0, 0);
        // A procedure that did not validate would be asked again and again; once is enough here.
        w->update = QRegion();
        w->erase_pending = false;
    }
    if (w->frame_dirty && find_window(hwnd)) {
        // Cleared first, so a frame change made while the message is handled marks it again. The
        // wparam of 1 stands for the whole frame.
        w->frame_dirty = false;
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    }
    w->phase = Window::PaintPhase::none;
}

// The procedure runs before the painter is opened, since it may destroy the window; the record is
// therefore looked up again. Frame and client picture are then drawn in one pass.
void paint_class_widget(HWND hwnd, QWidget* widget) {
    deliver_paint(hwnd);
    Window* w = find_window(hwnd);
    if (!w) return;
    QPainter p(widget);
    paint_frame(*w, p, widget->size());
    // Held across the test and the drawing, because a worker's DC may turn the solid colour into
    // pixels in between.
    std::lock_guard<std::recursive_mutex> hold(window_surface_lock());
    const QPoint offset = client_offset_in_widget(*w);
    if (w->backing_solid.held) p.fillRect(QRect(offset, w->backing_solid.size), w->backing_solid.colour);
    else p.drawImage(offset, w->backing);
}

// Builds the control from three layers: what the erase drew, the native look Qt paints, then what
// the program drew. hwnd must be a live window on entry. The result is true on every path,
// including those where the window was destroyed on the way.
bool paint_control_widget(HWND hwnd, QWidget* widget, QEvent* e) {
    auto hold = hold_window(hwnd);
    Window& w = *hold;
    const QPoint offset = client_offset_in_widget(w);
    const bool send_paint = !w.update.isEmpty();
    // A due WM_PAINT redraws the program's layer, so the old one is wiped first. Drawing done
    // outside a paint is what asked for this event, so it is kept for this one pass.
    if (send_paint && !w.over_drawn_outside_paint) {
        std::lock_guard<std::recursive_mutex> hold(window_surface_lock());
        w.over.fill(Qt::transparent);
    }
    w.over_drawn_outside_paint = false;
    if (w.erase_pending) send_erase(w);
    if (!find_window(hwnd)) return true;
    {
        // The scope ends the painter before the control paints itself, as a widget can have only
        // one active painter at a time. The top layer opens another one below.
        QPainter p(widget);
        std::lock_guard<std::recursive_mutex> hold(window_surface_lock());
        p.drawImage(offset, w.under);
    }
    w.phase = Window::PaintPhase::paint;
    if (send_paint) {
        // Emptied before the message, so what the procedure invalidates while it runs stays due
        // for the next paint. BeginPaint then finds an empty region and reports the whole client
        // area.
        w.update = QRegion();
        // The native look is painted only if the message reaches its default handling, so a
        // procedure that keeps WM_PAINT to itself replaces it. The cast is needed because event is
        // protected in QWidget but public in QObject.
        send_for_event(hwnd, WM_PAINT, 0, 0, e, [widget, e] { static_cast<QObject*>(widget)->event(e); });
    } else {
        // Nothing is due from the program, for instance when the window was merely uncovered: the
        // native look is redrawn and the kept layers go round it.
        static_cast<QObject*>(widget)->event(e);
    }
    if (find_window(hwnd) && w.frame_dirty) {
        w.frame_dirty = false;
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    }
    w.phase = Window::PaintPhase::none;
    if (!find_window(hwnd)) return true;
    QPainter p(widget);
    std::lock_guard<std::recursive_mutex> hold_surface(window_surface_lock());
    p.drawImage(offset, w.over);
    return true;
}

// Works from any thread, by looking the window up on the UI thread. The pointers returned lead
// into the window's record and are good only while it lives, so a caller that keeps them needs
// hold_window too.
WindowSurface window_surface(HWND hwnd) {
    if (!hwnd) return WindowSurface{};
    return ui_thread::call([&]() -> WindowSurface {
        Window* w = find_window(hwnd);
        if (!w) return WindowSurface{};
        return drawing_surface(*w);
    });
}

void window_surface_changed(HWND hwnd, const RECT* rect) {
    if (!hwnd) return;
    const bool whole = rect == nullptr;
    // Copied because the lambda may run later, when the caller's RECT is gone.
    const RECT r = rect ? *rect : RECT{};
    auto show = [hwnd, whole, r] {
        Window* w = find_window(hwnd);
        // Inside an erase or a paint the surface is shown at the end of that paint anyway. The
        // window is looked up here, not by the caller, because it may be destroyed before a queued
        // call runs.
        if (!w || w->phase != Window::PaintPhase::none || !w->widget) return;
        // Tells paint_control_widget not to wipe this drawing in the paint it is about to cause.
        if (w->is_system()) w->over_drawn_outside_paint = true;
        const QPoint offset = client_offset_in_widget(*w);
        if (whole) w->widget->update(QRect(offset, client_size(*w)));
        else w->widget->update(to_qrect(r).translated(offset));
    };
    // A worker only queues the refresh and goes on, without waiting for the UI thread.
    if (ui_thread::is_current()) show();
    else QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
}

} // namespace platform::detail

using namespace platform;
using detail::find_window;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!hwnd || !ps) return nullptr;
    return ui_thread::call([&]() -> HDC {
        auto hold = detail::hold_window(hwnd);
        if (!hold) return nullptr;
        detail::Window& w = *hold;
        *ps = PAINTSTRUCT{};
        ps->fErase = FALSE;
        // fErase is true only when an erase was due and the procedure answered 0, so that the
        // program must fill the background itself.
        if (w.erase_pending) ps->fErase = detail::send_erase(w) == 0;
        if (!find_window(hwnd)) return nullptr;
        // The bounds can cover more than the region: 10x10 squares at (0,0) and (50,50) give {0,
        // 0, 60, 60}.
        const QRect bounds = w.update.isEmpty() ? detail::client_rect(w) : w.update.boundingRect();
        ps->rcPaint = detail::to_rect(bounds);
        // Beginning the paint validates the window, after the bounds are taken and before the
        // program draws.
        w.update = QRegion();
        // Opened after the erase, when the phase is back, so on a system control it draws above
        // the native look and not into the erase layer.
        ps->hdc = detail::open_dc(hwnd);
        return ps->hdc;
    });
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!hwnd || !ps) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        detail::close_dc(ps->hdc);
        // Outside a paint cycle nothing else would bring the drawing to the screen, so a refresh
        // is asked for here.
        if (auto* w = find_window(hwnd); w && w->phase == detail::Window::PaintPhase::none)
            detail::window_surface_changed(hwnd, &ps->rcPaint);
        return TRUE;
    });
}

HDC GetDC(HWND hwnd) {
    return ui_thread::call([&]() -> HDC {
        if (!hwnd) {
            // The screen: what is drawn on it goes nowhere, but it measures and selects like any DC.
            auto image = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
            HDC dc = detail::dc_create_for_image(image.get(), nullptr);
            // The table owns the image until close_dc. Moving the pointer does not move the image,
            // so the DC's target stays in place.
            if (dc) detail::g_open_dcs[dc] = detail::OpenDc{nullptr, std::move(image)};
            return dc;
        }
        return detail::open_dc(hwnd);
    });
}

HDC GetWindowDC(HWND hwnd) {
    return GetDC(hwnd);
}

int ReleaseDC(HWND hwnd, HDC dc) {
    if (!dc) return 0;
    return ui_thread::call([&]() -> int {
        auto it = detail::g_open_dcs.find(dc);
        if (it == detail::g_open_dcs.end()) return 0;
        // Read before close_dc erases the entry. The window recorded when the DC was opened
        // decides what is refreshed, not the hwnd argument.
        const HWND owner = it->second.hwnd;
        detail::close_dc(dc);
        (void)hwnd;
        // What was drawn is not tracked, so the whole client area is refreshed.
        if (owner) detail::window_surface_changed(owner, nullptr);
        return 1;
    });
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        // Clipped to the client area; a rectangle wholly outside it counts as success and leaves
        // the region as it was.
        const QRect r = rect ? detail::to_qrect(*rect) & detail::client_rect(*w) : detail::client_rect(*w);
        if (r.isEmpty()) return TRUE;
        w->update += r;
        if (erase) w->erase_pending = true;
        if (w->widget) w->widget->update(r.translated(detail::client_offset_in_widget(*w)));
        return TRUE;
    });
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        if (rect) w->update -= detail::to_qrect(*rect);
        else w->update = QRegion();
        // With nothing left to paint, a pending erase has no purpose and is dropped too.
        if (w->update.isEmpty()) w->erase_pending = false;
        return TRUE;
    });
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto hold = detail::hold_window(hwnd);
        if (!hold) return FALSE;
        const QRect bounds = hold->update.boundingRect();
        if (rect) *rect = hold->update.isEmpty() ? RECT{0, 0, 0, 0} : detail::to_rect(bounds);
        if (hold->update.isEmpty()) return FALSE;
        // The region itself stays due: this call reports it and may erase, but does not validate.
        // The hold above keeps the record through the erase handler.
        if (erase && hold->erase_pending) detail::send_erase(*hold);
        return TRUE;
    });
}

BOOL UpdateWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        // A hidden window keeps its update region for when it is shown.
        if (!IsWindowVisible(hwnd)) return TRUE;
        if (w->is_system()) {
            // repaint paints at once, where update would only schedule it.
            if (!w->update.isEmpty() && w->widget) w->widget->repaint();
        } else {
            detail::deliver_paint(hwnd);
            // The procedure has just run and may have destroyed the window. The widget still has
            // to show the new backing, which can wait for Qt's next paint.
            if (auto* again = find_window(hwnd); again && again->widget) again->widget->update();
        }
        return TRUE;
    });
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
    if (!hwnd) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        auto* w = find_window(hwnd);
        if (!w) return FALSE;
        if (flags & RDW_FRAME) w->frame_dirty = true;
        // Marking comes before the update at the end, so RDW_INVALIDATE with RDW_UPDATENOW paints
        // the new area in the same call.
        if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
        if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
        if (flags & RDW_ALLCHILDREN) {
            // The list is copied because painting a child runs program code that may create or
            // destroy windows. Children get the same flags with no rectangle, so each is treated
            // whole, and with RDW_UPDATENOW they paint before their parent.
            if (auto* again = find_window(hwnd))
                for (HWND child : std::vector<HWND>(again->children)) RedrawWindow(child, nullptr, nullptr, flags);
        }
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
        return TRUE;
    });
}

namespace platform {

bool render_window_png(HWND top_level, const std::string& path) {
    return ui_thread::call([&]() -> bool {
        auto* w = find_window(top_level);
        // Only top-level windows: the picture is taken from the widget, with the child widgets in
        // it.
        if (!w || w->is_child() || !w->widget) return false;
        // Everything is painted afresh, as for a window shown for the first time.
        std::function<void(HWND)> invalidate_tree = [&](HWND h) {
            auto* r = find_window(h);
            if (!r) return;
            detail::invalidate_all(*r, true);
            r->frame_dirty = true;
            for (HWND c : std::vector<HWND>(r->children)) invalidate_tree(c);
        };
        invalidate_tree(top_level);
        // grab renders at once and so runs the paint handlers of the tree just invalidated. w is
        // not used after it, as those handlers may destroy the window.
        const QImage image = w->widget->grab().toImage();
        return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
    });
}

} // namespace platform
