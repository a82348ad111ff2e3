// The "Static" class: labels, icons, bitmaps and etched lines and frames.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/win/controls/control_support.h"
#include "platform/win/dc_internal.h"
#include "platform/win/resources.h"
#include "platform/win/resources_internal.h"

namespace platform::detail {
namespace {

// Paints labels, images, rectangles, frames and etched lines, reading the style bits at each paint
// to choose which. static_proc takes the window's messages and stores the caption or, through
// set_image, the image in the StaticWidget; after a later change update() leads to paintEvent.
// Clicks are passed on to notify_command only when the style has SS_NOTIFY. The image handle is
// kept to answer queries, while painting uses the QImage made from it.
class StaticWidget : public QWidget {
public:
    StaticWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {}

    QString caption;
    UINT image_type = IMAGE_ICON;
    HANDLE image_handle = nullptr;
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override {
        const LONG style = control_style(hwnd_);
        const LONG type = style & SS_TYPEMASK;
        QPainter p(this);
        const ParentColours colours = ask_parent_colours(hwnd_, WM_CTLCOLORSTATIC);
        // The parent's brush fills the whole control, except for etched lines, which paint just
        // their two rows or columns and leave the rest as it is.
        if (colours.brush && type != SS_ETCHEDHORZ && type != SS_ETCHEDVERT) p.fillRect(rect(), *colours.brush);
        switch (type) {
        case SS_ICON:
        case SS_BITMAP:
            paint_image(p, style);
            break;
        case SS_BLACKRECT: p.fillRect(rect(), palette().color(QPalette::WindowText)); break;
        case SS_GRAYRECT: p.fillRect(rect(), palette().color(QPalette::Mid)); break;
        case SS_WHITERECT: p.fillRect(rect(), palette().color(QPalette::Light)); break;
        case SS_BLACKFRAME: frame(p, palette().color(QPalette::WindowText)); break;
        case SS_GRAYFRAME: frame(p, palette().color(QPalette::Mid)); break;
        case SS_WHITEFRAME: frame(p, palette().color(QPalette::Light)); break;
        case SS_ETCHEDHORZ: etched_line(p, true); break;
        case SS_ETCHEDVERT: etched_line(p, false); break;
        case SS_ETCHEDFRAME: etched_frame(p); break;
        case SS_OWNERDRAW: {
            // The owner draws on a separate canvas that starts transparent, so pixels it leaves
            // alone show the background already painted.
            QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            ask_owner_draw(hwnd_, ODT_STATIC, isEnabled() ? 0 : ODS_DISABLED, canvas);
            p.drawImage(0, 0, canvas);
            break;
        }
        default:
            paint_text(p, style, type, colours.text);
            break;
        }
        // Comes last so that the edge lies over the content.
        if (style & SS_SUNKEN) sunken_edge(p);
    }

private:
    void paint_text(QPainter& p, LONG style, LONG type, const QColor& colour) {
        QString text = caption;
        // drawText breaks a line at the newline character, so each pair is reduced to that one
        // character.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // With SS_NOPREFIX an ampersand is shown as itself; otherwise it is hidden and underlines
        // the letter after it.
        int flags = (style & SS_NOPREFIX) ? 0 : int(Qt::TextShowMnemonic);
        switch (type) {
        case SS_CENTER: flags |= Qt::AlignHCenter | Qt::TextWordWrap; break;
        case SS_RIGHT: flags |= Qt::AlignRight | Qt::TextWordWrap; break;
        // SS_LEFTNOWORDWRAP still breaks at newlines, while SS_SIMPLE treats them as spaces and
        // stays on one line.
        case SS_LEFTNOWORDWRAP: flags |= Qt::AlignLeft; break;
        case SS_SIMPLE: flags |= Qt::AlignLeft | Qt::TextSingleLine; break;
        default: flags |= Qt::AlignLeft | Qt::TextWordWrap; break;
        }
        flags |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
        // The colour from the parent counts only while the control is enabled.
        p.setPen(isEnabled() ? colour : palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(rect(), flags, text);
    }

    void paint_image(QPainter& p, LONG style) {
        if (image.isNull()) return;
        QPoint at(0, 0);
        // A 32 pixel wide image in a 100 pixel wide control starts at (100 - 32) / 2 = 34. An
        // image larger than the control gets a negative start and is cropped on both sides.
        if (style & SS_CENTERIMAGE) at = QPoint((width() - image.width()) / 2, (height() - image.height()) / 2);
        p.drawImage(at, image);
    }

    void frame(QPainter& p, const QColor& colour) {
        p.setPen(colour);
        // A one pixel pen draws the right and bottom sides one pixel beyond the given size, so
        // without the -1 they would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    // A dark line with a light one next to it, below or to the right, looks like a groove. The
    // control needs two pixels in that direction to show both.
    void etched_line(QPainter& p, bool horizontal) {
        const QColor dark = palette().color(QPalette::Mid), light = palette().color(QPalette::Light);
        if (horizontal) {
            p.setPen(dark);
            p.drawLine(0, 0, width() - 1, 0);
            p.setPen(light);
            p.drawLine(0, 1, width() - 1, 1);
        } else {
            p.setPen(dark);
            p.drawLine(0, 0, 0, height() - 1);
            p.setPen(light);
            p.drawLine(1, 0, 1, height() - 1);
        }
    }

    // Two frames lie one pixel apart: in a 100 by 50 control the light one spans 1..99 and 1..49,
    // the dark one 0..98 and 0..48. The dark one is drawn second and so wins where they cross.
    void etched_frame(QPainter& p) {
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -2, -2));
    }

    void sunken_edge(QPainter& p) {
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        // The light sides come second, so the corners they share with the dark ones, top right and
        // bottom left, end up light.
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }

    HWND hwnd_;
};

// Sets the shown image; returns the previous handle of that kind.
LRESULT set_image(StaticWidget& s, UINT type, HANDLE handle) {
    if (type != IMAGE_BITMAP && type != IMAGE_ICON) return 0;
    // A change of kind, such as a bitmap in place of an icon, answers 0 although a handle was
    // held. The old handle is not freed here.
    const HANDLE previous = s.image_type == type ? s.image_handle : nullptr;
    s.image_type = type;
    s.image_handle = handle;
    s.image = type == IMAGE_BITMAP ? bitmap_to_qimage(static_cast<HBITMAP>(handle)) : icon_image(static_cast<HICON>(handle));
    s.update();
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* s = control_widget<StaticWidget>(hwnd);
    if (!s) return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_NCCREATE: {
        const LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        // lpszName can carry a resource number in place of a pointer, and such a value must not be
        // read as text.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->caption = from_ansi(cs->lpszName);
        return r;
    }
    case WM_SETTEXT: {
        // DefWindowProcA sees the text as well and supplies the answer; caption is the copy that
        // gets painted.
        const LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        s->caption = from_ansi(reinterpret_cast<LPCSTR>(lparam));
        s->update();
        return r;
    }
    case WM_SETFONT:
        return set_control_font(hwnd, s, wparam, lparam);
    case WM_NCHITTEST:
        // Without SS_NOTIFY the mouse goes through to the window underneath.
        if (!(control_style(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_LBUTTONDOWN:
        if (control_style(hwnd) & SS_NOTIFY) notify_command(hwnd, STN_CLICKED);
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_LBUTTONDBLCLK:
        if (control_style(hwnd) & SS_NOTIFY) notify_command(hwnd, STN_DBLCLK);
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case STM_SETICON:
        // STM_SETICON carries the handle in wParam, whereas STM_SETIMAGE has the kind there and
        // the handle in lParam.
        return set_image(*s, IMAGE_ICON, reinterpret_cast<HANDLE>(wparam));
    case STM_GETICON:
        return s->image_type == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image_handle) : 0;
    case STM_SETIMAGE:
        return set_image(*s, static_cast<UINT>(wparam), reinterpret_cast<HANDLE>(lparam));
    case STM_GETIMAGE:
        // Asking for the kind that is not held answers 0.
        return s->image_type == wparam ? reinterpret_cast<LRESULT>(s->image_handle) : 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace

// CS_DBLCLKS is what makes a double click arrive as WM_LBUTTONDBLCLK; without it static_proc would
// see a second WM_LBUTTONDOWN and send no STN_DBLCLK.
SystemClass static_class() {
    return {"Static", static_proc,
            [](HWND hwnd, const CREATESTRUCTA&, QWidget* parent) -> QWidget* { return new StaticWidget(hwnd, parent); },
            CS_DBLCLKS, nullptr};
}

} // namespace platform::detail
