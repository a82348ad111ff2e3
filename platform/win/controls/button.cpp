// The "Button" class: push buttons, check boxes, radio buttons and group boxes.
#include <QAbstractButton>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "platform/win/controls/control_support.h"
#include "platform/win/dc_internal.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/resources.h"
#include "platform/win/resources_internal.h"

namespace platform::detail {
namespace {

// The focus mark lies this far inside a push button's edge, clear of its bevel.
constexpr int kFocusInset = 3;

// The argument must already be masked with BS_TYPEMASK. The types are compared as whole values, so
// any other style bit left in would make the test fail.
bool is_check_box(LONG type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// Takes a masked type, like is_check_box. It covers both the radio button the program checks
// itself and the automatic one.
bool is_radio(LONG type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Captions may break lines with "\r\n", "\n" or a lone "\r".
QString caption_lines(QString text) {
    // The pair must go first. If the lone "\r" were replaced before it, "a\r\nb" would become
    // "a\n\nb" and gain an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so it serves as the mask as well as one of
// the values. With neither bit set the caller's fallback applies: centred for push buttons, left
// for check boxes and group boxes.
Qt::Alignment horizontal_alignment(LONG style, Qt::Alignment fallback) {
    switch (style & BS_CENTER) {
    case BS_LEFT: return Qt::AlignLeft;
    case BS_RIGHT: return Qt::AlignRight;
    case BS_CENTER: return Qt::AlignHCenter;
    default: return fallback;
    }
}

// Works like the horizontal case, with BS_VCENTER as the mask of the BS_TOP and BS_BOTTOM bits.
// Both bits or neither mean centred.
Qt::Alignment vertical_alignment(LONG style) {
    switch (style & BS_VCENTER) {
    case BS_TOP: return Qt::AlignTop;
    case BS_BOTTOM: return Qt::AlignBottom;
    default: return Qt::AlignVCenter;
    }
}

// A group box is a frame round other controls and never takes the keys, not even by a click.
Qt::FocusPolicy focus_policy(LONG style) {
    return (style & BS_TYPEMASK) == BS_GROUPBOX ? Qt::NoFocus : Qt::StrongFocus;
}

// The Qt side of one button window. button_proc turns messages into changes of the public fields,
// and paintEvent draws from them. The style is read from the window each time it is needed, so a
// style change needs only a repaint; the focus policy is the exception and is reset on
// WM_STYLECHANGED.
class ButtonWidget : public QAbstractButton {
public:
    ButtonWidget(HWND hwnd, QWidget* parent, LONG style) : QAbstractButton(parent), hwnd_(hwnd) {
        setFocusPolicy(focus_policy(style));
        // Mouse clicks, the space key and BM_CLICK all end in this signal, so the check state and
        // the notification are handled in one place.
        QObject::connect(this, &QAbstractButton::clicked, this, [this] { clicked_by_user(); });
    }

    // The check state is kept here and not in Qt's own checked flag, which has no third state.
    // Painting, BM_GETCHECK and BM_GETSTATE all read this field.
    int check = BST_UNCHECKED;
    bool hot = false;
    UINT image_type = IMAGE_BITMAP;
    // The program's handle, kept to be handed back by BM_GETIMAGE and BM_SETIMAGE. This class
    // never frees it. Painting uses the converted picture in image instead.
    HANDLE image_handle = nullptr;
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override {
        const LONG style = control_style(hwnd_);
        const LONG type = style & BS_TYPEMASK;
        QPainter p(this);
        if (type == BS_OWNERDRAW) {
            paint_owner_drawn(p);
        } else if (type == BS_GROUPBOX) {
            paint_group_box(p, style);
        } else if ((is_check_box(type) || is_radio(type)) && !(style & BS_PUSHLIKE)) {
            paint_check(p, style, type);
        } else {
            // Takes the push button types and also check boxes and radio buttons with BS_PUSHLIKE,
            // which show their check as a pressed bevel.
            paint_push(p, style, type);
        }
    }

    // Arrow keys move between a dialog's buttons by the dialog keyboard, which sees them first. In
    // a window without one a radio button moves the choice within its group as a dialog would;
    // another button ignores them, as on the desktop, where Qt's would hand the keys on.
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (is_radio(control_style(hwnd_) & BS_TYPEMASK)) {
                // Left and Up go backwards through the group, Right and Down forwards.
                move_choice(e->key() == Qt::Key_Left || e->key() == Qt::Key_Up);
                e->accept();
                return;
            }
            e->ignore();
            return;
        default: QAbstractButton::keyPressEvent(e);
        }
    }

    void enterEvent(QEnterEvent* e) override {
        hot_changed(true);
        QAbstractButton::enterEvent(e);
    }

    void leaveEvent(QEvent* e) override {
        hot_changed(false);
        QAbstractButton::leaveEvent(e);
    }

private:
    // To the next radio button of the group: a window has no dialog keyboard to take the keys to
    // its other controls.
    void move_choice(bool previous) {
        const HWND parent = GetParent(hwnd_);
        constexpr int kMostSteps = 256;  // a group wraps round to this button long before
        HWND next = dialog::next_in_group_taking_keys(parent, hwnd_, previous);
        // Steps over controls that are not radio buttons. The walk ends at a radio button, at no
        // window, back at this button, or at the step limit, which stops a walk that never returns
        // here.
        for (int step = 0; step < kMostSteps && next && next != hwnd_ && !is_radio(GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK); ++step)
            next = dialog::next_in_group_taking_keys(parent, next, previous);
        // The loop can end for several reasons, so its result is tested again. The class is
        // checked too, because the low style bits mean something different in each window class.
        if (!next || next == hwnd_ || !dialog::class_is(next, "Button") || !is_radio(GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK))
            return;
        SetFocus(next);
        // Only an automatic radio button is chosen by the move. BM_CLICK takes the same path as a
        // user's click, so the old choice is cleared and the parent gets BN_CLICKED. A plain
        // BS_RADIOBUTTON just receives the focus.
        if ((GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
    }

    // Only the automatic types change their own state; for the others the program sets the check
    // in answer to BN_CLICKED. The notification comes last, so that a handler asking for
    // BM_GETCHECK gets the new state.
    void clicked_by_user() {
        const LONG type = control_style(hwnd_) & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX) check = check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        // Goes round unchecked 0, checked 1, indeterminate 2 and back to 0.
        if (type == BS_AUTO3STATE) check = (check + 1) % 3;
        if (type == BS_AUTORADIOBUTTON) check_in_group();
        update();
        notify_command(hwnd_, BN_CLICKED);
    }

    // An automatic radio button unchecks the other automatic radio buttons of its group: the
    // siblings from the last WS_GROUP window at or before it up to the next one.
    void check_in_group() {
        HWND first = hwnd_;
        // Walks back to the window that starts the group, or to the first sibling if none has
        // WS_GROUP. With siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on C goes back to
        // A, then the loop below visits A, B and C and stops at D.
        while (!(GetWindowLongA(first, GWL_STYLE) & WS_GROUP)) {
            const HWND prev = GetWindow(first, GW_HWNDPREV);
            if (!prev) break;
            first = prev;
        }
        for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
            // The first window usually has WS_GROUP itself, so it must not end the loop.
            if (h != first && (GetWindowLongA(h, GWL_STYLE) & WS_GROUP)) break;
            if (h == hwnd_ || (GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
            // Windows of other classes may have the same low style bits, so a ButtonWidget is
            // asked for as well. BM_SETCHECK stores and repaints without a notification, so the
            // siblings send no BN_CLICKED.
            if (control_widget<ButtonWidget>(h)) SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        check = BST_CHECKED;
    }

    void hot_changed(bool entering) {
        // The parent hears of real changes only: a second enter or leave in a row sends nothing.
        if (hot == entering) return;
        hot = entering;
        NMBCHOTITEM item{};
        item.dwFlags = entering ? HICF_ENTERING : HICF_LEAVING;
        notify_parent(hwnd_, item.hdr, BCN_HOTITEMCHANGE);
    }

    // Joins alignment, mnemonic and line handling into the flags for drawText. Without
    // BS_MULTILINE the text is kept to one line, so line breaks in the caption do not start new
    // ones.
    int text_flags(LONG style, Qt::Alignment fallback) const {
        int flags = int(horizontal_alignment(style, fallback) | vertical_alignment(style)) | Qt::TextShowMnemonic;
        flags |= (style & BS_MULTILINE) ? Qt::TextWordWrap : Qt::TextSingleLine;
        return flags;
    }

    // An image given without BS_BITMAP or BS_ICON goes beside the caption, the two placed as one
    // by the alignment, as common controls 6 draw it.
    void paint_image_and_caption(QPainter& p, const QRect& area, LONG style, Qt::Alignment fallback) {
        constexpr int kImageTextGap = 4;
        const QString caption = caption_lines(text());
        const Qt::Alignment h = horizontal_alignment(style, fallback);
        // The horizontal alignment is used up in placing image and caption as a unit, so the
        // caption itself is drawn from the left of its own space.
        const int caption_flags = (text_flags(style, fallback) & ~int(Qt::AlignHorizontal_Mask)) | Qt::AlignLeft;
        const int caption_width = caption.isEmpty() ? 0 : p.fontMetrics().boundingRect(area, caption_flags, caption).width();
        const int total = image.width() + (caption.isEmpty() ? 0 : kImageTextGap + caption_width);
        // QRect::right() is the last pixel inside, hence the + 1. In an area from 0, 100 wide, a
        // 16 pixel image and a 40 pixel caption make a total of 60: centred they start at 20,
        // right-aligned at 99 + 1 - 60 = 40. Centred, the caption then starts at 20 + 16 + 4 = 40.
        const int left = h == Qt::AlignLeft    ? area.left()
                         : h == Qt::AlignRight ? area.right() + 1 - total
                                               : area.left() + (area.width() - total) / 2;
        if (!isEnabled()) p.setOpacity(0.5);
        p.drawImage(QPoint(left, area.top() + (area.height() - image.height()) / 2), image);
        // Only the image is faded. The caption already has the disabled colour from the pen set in
        // paint_label, so the opacity must be back at full before it is drawn.
        p.setOpacity(1.0);
        const int text_left = left + image.width() + kImageTextGap;
        p.drawText(QRect(text_left, area.top(), std::max(0, area.right() + 1 - text_left), area.height()), caption_flags,
                   caption);
    }

    // The picture of BS_BITMAP/BS_ICON, or the caption (beside an image set without those styles);
    // where it went.
    QRect paint_label(QPainter& p, const QRect& area, LONG style, Qt::Alignment fallback, const QColor& colour) {
        if ((style & (BS_BITMAP | BS_ICON)) && !image.isNull()) {
            QRect at(QPoint(0, 0), image.size());
            // Centred both ways first; BS_LEFT or BS_RIGHT then moves the picture sideways only.
            at.moveCenter(area.center());
            const Qt::Alignment h = horizontal_alignment(style, Qt::AlignHCenter);
            if (h == Qt::AlignLeft) at.moveLeft(area.left());
            if (h == Qt::AlignRight) at.moveRight(area.right());
            if (!isEnabled()) p.setOpacity(0.5);
            p.drawImage(at.topLeft(), image);
            p.setOpacity(1.0);
            return at;
        }
        p.setPen(isEnabled() ? colour : palette().color(QPalette::Disabled, QPalette::WindowText));
        if (!image.isNull()) {
            paint_image_and_caption(p, area, style, fallback);
            return area;
        }
        QRect drawn;
        // For an empty caption nothing is drawn and the rectangle stays empty, which paint_check
        // takes as the sign to put the focus mark round the whole area.
        p.drawText(area, text_flags(style, fallback), caption_lines(text()), &drawn);
        return drawn;
    }

    void paint_push(QPainter& p, LONG style, LONG type) {
        // Only the brush of the parent's answer is used here; the caption keeps the palette's
        // button colour. The fill comes before the bevel so that it lies behind it.
        const ParentColours colours = ask_parent_colours(hwnd_, WM_CTLCOLORBTN);
        if (colours.brush) p.fillRect(rect(), *colours.brush);
        QStyleOptionButton option;
        option.initFrom(this);
        if (isDown() || ((style & BS_PUSHLIKE) && check == BST_CHECKED)) option.state |= QStyle::State_Sunken;
        else option.state |= QStyle::State_Raised;
        if (style & BS_FLAT) option.features |= QStyleOptionButton::Flat;
        if (type == BS_DEFPUSHBUTTON) option.features |= QStyleOptionButton::DefaultButton;
        // A flat button is a plain filled face until it is held down, when it gets the bevel like
        // any other.
        if (!(style & BS_FLAT) || isDown()) QWidget::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
        else p.fillRect(rect(), palette().color(QPalette::Button));
        if (style & BS_FLAT) {
            p.setPen(palette().color(QPalette::WindowText));
            // A one pixel outline is drawn one pixel beyond the rectangle's right and bottom, so
            // the rectangle is shrunk to keep it inside the widget.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        QRect area = rect().adjusted(4, 2, -4, -2);
        // The label moves with the press. A push-like button that is merely checked looks sunken
        // but keeps its label in place.
        if (isDown()) area.translate(1, 1);
        paint_label(p, area, style, Qt::AlignHCenter, palette().color(QPalette::ButtonText));
        if (shows_focus_mark(this)) {
            const QRect frame = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
            paint_focus_mark(p, frame, palette().color(QPalette::ButtonText));
        }
    }

    void paint_check(QPainter& p, LONG style, LONG type) {
        // Check boxes and radio buttons ask with the static message, as on Windows. Unlike a push
        // button, they also use the text colour of the answer, for caption and focus mark.
        const ParentColours colours = ask_parent_colours(hwnd_, WM_CTLCOLORSTATIC);
        if (colours.brush) p.fillRect(rect(), *colours.brush);
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= check == BST_CHECKED ? QStyle::State_On
                        : check == BST_INDETERMINATE ? QStyle::State_NoChange : QStyle::State_Off;
        if (isDown()) option.state |= QStyle::State_Sunken;
        const bool radio = is_radio(type);
        const QStyle::PixelMetric metric = radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth;
        const int box = QWidget::style()->pixelMetric(metric, &option, this);
        const bool text_left = (style & BS_LEFTTEXT) != 0;
        const int box_x = text_left ? width() - box : 0;
        QRect box_rect(box_x, (height() - box) / 2, box, box);
        if (style & BS_TOP) box_rect.moveTop(0);
        // initFrom set the rectangle to the whole widget; the indicator must be drawn in its own
        // box only.
        option.rect = box_rect;
        QWidget::style()->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &option, &p, this);
        // Four pixels separate box and caption. With a 13 pixel box the caption starts at x = 17,
        // or with BS_LEFTTEXT it ends 17 pixels before the right edge.
        const QRect area = text_left ? rect().adjusted(0, 0, -box - 4, 0) : rect().adjusted(box + 4, 0, 0, 0);
        const QRect label = paint_label(p, area, style, Qt::AlignLeft, colours.text);
        // Round the caption, a pixel clear of it.
        if (shows_focus_mark(this))
            paint_focus_mark(p, (label.isEmpty() ? area : label.adjusted(-1, 0, 1, 1)).intersected(rect()), colours.text);
    }

    void paint_group_box(QPainter& p, LONG style) {
        const ParentColours colours = ask_parent_colours(hwnd_, WM_CTLCOLORSTATIC);
        const QFontMetrics metrics(font());
        // Half the text height, so that the frame's top line runs through the middle of the
        // caption.
        const int top = metrics.height() / 2;
        // An etched frame: a dark line with a light one inside it.
        const QRect box = rect().adjusted(0, top, -1, -1);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        // In a widget 100 wide the dark sides fall on x = 0 and 98 and the light ones on 1 and 99,
        // so the two outlines together just fill the width.
        p.drawRect(box.adjusted(1, 1, 0, 0));
        const QString caption = caption_lines(text());
        if (caption.isEmpty()) return;
        // The "&" that marks a mnemonic takes no room on screen, so it is left out of the measure.
        // The extra 4 pixels leave a small gap in the frame on either side of the text.
        const int text_width = metrics.horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) + 4;
        QRect label(8, 0, std::min(text_width, width() - 16), metrics.height());
        const Qt::Alignment h = horizontal_alignment(style, Qt::AlignLeft);
        // The right edge is counted inclusively: at width 100 the label ends at 91, leaving the
        // same 8 pixels free as on the left.
        if (h == Qt::AlignRight) label.moveRight(width() - 9);
        if (h == Qt::AlignHCenter) label.moveLeft((width() - label.width()) / 2);
        // Wipes out the frame line behind the caption, so it has to come after the frame and
        // before the text.
        p.fillRect(label, colours.brush ? *colours.brush : colours.background);
        p.setPen(isEnabled() ? colours.text : palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(label, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, caption);
    }

    // The parent draws into an image, which is then copied to the widget. A new QImage has
    // undefined contents, so it is filled first and whatever the parent leaves alone shows the
    // button colour.
    void paint_owner_drawn(QPainter& p) {
        QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(palette().color(QPalette::Button));
        UINT state = 0;
        if (isDown()) state |= ODS_SELECTED;
        if (hasFocus()) state |= ODS_FOCUS;
        if (!isEnabled()) state |= ODS_DISABLED;
        ask_owner_draw(hwnd_, ODT_BUTTON, state, canvas);
        p.drawImage(0, 0, canvas);
    }

    HWND hwnd_;
};

QImage image_of(UINT type, HANDLE handle) {
    if (type == IMAGE_BITMAP) return bitmap_to_qimage(static_cast<HBITMAP>(handle));
    if (type == IMAGE_ICON) return icon_image(static_cast<HICON>(handle));
    return QImage();
}

// Returns the replaced handle only if it was of the same type, otherwise 0. There is a single
// slot, so an icon takes the place of a bitmap. Any other type is refused with 0 and changes
// nothing.
LRESULT set_image(ButtonWidget& b, WPARAM type, LPARAM handle) {
    if (type != IMAGE_BITMAP && type != IMAGE_ICON) return 0;
    const HANDLE previous = b.image_type == type ? b.image_handle : nullptr;
    b.image_type = static_cast<UINT>(type);
    b.image_handle = reinterpret_cast<HANDLE>(handle);
    b.image = image_of(b.image_type, b.image_handle);
    b.update();
    return reinterpret_cast<LRESULT>(previous);
}

// Adds the passing states to the check state as separate bits: a checked button with the focus
// gives 1 | 8 = 9.
LRESULT button_state(const ButtonWidget& b) {
    LRESULT state = b.check;
    if (b.isDown()) state |= BST_PUSHED;
    if (b.hasFocus()) state |= BST_FOCUS;
    if (b.hot) state |= BST_HOT;
    return state;
}

LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* b = control_widget<ButtonWidget>(hwnd);
    // Without a widget there is no state to act on, so the message gets the default handling.
    if (!b) return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_NCCREATE: {
        const LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        // The name may be a resource number in place of a pointer, and reading that as a string
        // would access an invalid address.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) b->setText(from_ansi(cs->lpszName));
        return r;
    }
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        // The widget holds its own copy of the caption, the one that is painted, so it has to
        // follow the window text.
        b->setText(from_ansi(reinterpret_cast<LPCSTR>(lparam)));
        b->update();
        return r;
    }
    case WM_SETFONT:
        return set_control_font(hwnd, b, wparam, lparam);
    case WM_STYLECHANGED:
        // The message also reports changes of the extended style, which do not matter here. The
        // button may have become a group box or ceased to be one, so the focus policy is worked
        // out again.
        if (wparam == static_cast<WPARAM>(GWL_STYLE))
            b->setFocusPolicy(focus_policy(static_cast<LONG>(reinterpret_cast<const STYLESTRUCT*>(lparam)->styleNew)));
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        // Focus notifications go only to parents that asked for them with BS_NOTIFY. The repaint
        // below is needed either way, for the focus mark.
        if (control_style(hwnd) & BS_NOTIFY) notify_command(hwnd, msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        b->update();
        return r;
    }
    case BM_GETCHECK:
        return b->check;
    case BM_SETCHECK:
        b->check = static_cast<int>(wparam) & (BST_CHECKED | BST_INDETERMINATE);
        b->update();
        return 0;
    case BM_GETSTATE:
        return button_state(*b);
    case BM_SETSTATE:
        // Changes only the pressed look; no click follows and the parent is not told.
        b->setDown(wparam != 0);
        b->update();
        return 0;
    case BM_SETSTYLE: {
        const LONG style = control_style(hwnd);
        // Replaces the button's half of the style and keeps the window's half: 0x50010000 with a
        // wparam of 1 becomes 0x50010001. Visibility and WS_GROUP thus survive.
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFL) | (wparam & 0xFFFF)));
        if (LOWORD(lparam)) b->update();
        return 0;
    }
    case BM_CLICK:
        // Runs clicked_by_user through the clicked signal. Qt ignores the call on a disabled
        // button.
        b->click();
        return 0;
    case BM_GETIMAGE:
        return wparam == b->image_type ? reinterpret_cast<LRESULT>(b->image_handle) : 0;
    case BM_SETIMAGE:
        return set_image(*b, wparam, lparam);
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace

// Ties the procedure to the widget it works on: button_proc looks for a ButtonWidget, so the type
// made here and the one expected there must change together.
SystemClass button_class() {
    return {"Button", button_proc,
            [](HWND hwnd, const CREATESTRUCTA& cs, QWidget* parent) -> QWidget* {
                return new ButtonWidget(hwnd, parent, cs.style);
            },
            CS_DBLCLKS, nullptr};
}

} // namespace platform::detail
