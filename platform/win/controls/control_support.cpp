// Shared plumbing of the basic control classes.
#include "platform/win/controls/control_support.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/win/ansi_text.h"
#include "platform/win/dc_internal.h"

namespace platform::detail {

// The size includes the terminating NUL; the result does not count it. A null buffer or a size of
// 0 writes nothing and gives 0.
LRESULT copy_to_buffer(const QString& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out || size == 0) return 0;
    // One byte is held back for the NUL: a size of 5 asks for at most 4 bytes. The copy below
    // relies on ansi_prefix keeping to that limit.
    const QByteArray bytes = ansi_prefix(text, static_cast<qsizetype>(std::min<WPARAM>(size - 1, INT_MAX)));
    const size_t n = static_cast<size_t>(bytes.size());
    std::memcpy(out, bytes.constData(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

// For messages that carry no buffer size: the caller must have made room for the whole text and
// its NUL. A null buffer gives -1.
LRESULT copy_unbounded(const QString& text, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out) return -1;
    const QByteArray bytes = text.toLocal8Bit();
    // The extra byte is the NUL that QByteArray keeps after its data.
    std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return bytes.size();
}

void paint_focus_mark(QPainter& p, const QRect& frame, const QColor& colour) {
    if (frame.width() < 2 || frame.height() < 2) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // A pen of width 0 stays one pixel wide under any scaling of the painter.
    p.setPen(QPen(colour, 0));
    // Every second pixel gets a dot, which makes the dotted line.
    for (int x = frame.left(); x <= frame.right(); x += 2) {
        p.drawPoint(x, frame.top());
        p.drawPoint(x, frame.bottom());
    }
    for (int y = frame.top(); y <= frame.bottom(); y += 2) {
        p.drawPoint(frame.left(), y);
        p.drawPoint(frame.right(), y);
    }
    p.restore();
}

// The control's id goes in the low word and the code in the high word: id 5 with code 1 gives
// 0x00010005. The parent's handler runs before this returns, so callers bring their state up to
// date first.
void notify_command(HWND control, int code) {
    const HWND parent = GetParent(control);
    if (!parent) return;
    const WPARAM wparam = MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), static_cast<WORD>(code));
    SendMessageA(parent, WM_COMMAND, wparam, reinterpret_cast<LPARAM>(control));
}

// Callers pass the header inside a larger structure such as NMBCHOTITEM. It has to be the first
// member, since the parent gets only its address and finds the rest from there.
LRESULT notify_parent(HWND control, NMHDR& hdr, UINT code) {
    hdr.hwndFrom = control;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    hdr.code = code;
    const HWND parent = GetParent(control);
    if (!parent) return 0;
    return SendMessageA(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

namespace {

QColor to_qcolor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// The parent answers by setting colours on the device context and returning a brush. The one pixel
// image exists only to give it a context to set them on.
ParentColours ask_parent_colours(HWND control, UINT msg) {
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    const HDC dc = dc_create_for_image(&scratch, control);
    const HWND parent = GetParent(control);
    const LRESULT answer = parent ? SendMessageA(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control))
                                  : DefWindowProcA(control, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    // The colours must be read after the message and before the context is destroyed.
    ParentColours colours{to_qcolor(GetTextColor(dc)), to_qcolor(GetBkColor(dc)), std::nullopt};
    COLORREF brush = 0;
    // With no answer, or a brush that yields no colour, brush stays empty and the caller decides
    // what lies behind the control.
    if (answer && brush_colour(reinterpret_cast<HBRUSH>(answer), &brush)) colours.brush = to_qcolor(brush);
    dc_destroy(dc);
    return colours;
}

LRESULT set_control_font(HWND hwnd, QWidget* widget, WPARAM wparam, LPARAM lparam) {
    if (widget) widget->setFont(font_to_qfont(reinterpret_cast<HFONT>(wparam)));
    return DefWindowProcA(hwnd, WM_SETFONT, wparam, lparam);
}

// The context lives only for the length of the message. Without a parent nothing is drawn and the
// image stays as the caller filled it.
void ask_owner_draw(HWND control, UINT type, UINT state, QImage& image) {
    const HDC dc = dc_create_for_image(&image, control);
    DRAWITEMSTRUCT item{};
    item.CtlType = type;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(control));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = control;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, image.width(), image.height()};
    if (const HWND parent = GetParent(control)) SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    dc_destroy(dc);
}

} // namespace platform::detail
