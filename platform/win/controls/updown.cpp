// The "msctls_updown32" class: two arrows that step a number, shown in a buddy edit box.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include <algorithm>

#include "platform/win/controls/control_support.h"

namespace platform::detail {
namespace {

constexpr int kDefaultUpper = 0, kDefaultLower = 100;  // Windows starts with the range 100..0

// "1,234": the buddy shows thousands separated unless UDS_NOTHOUSANDS.
QString with_thousands(int value) {
    // Commas go in from the right, so an insertion never shifts the places still to be visited.
    // For 1234567 they go in at index 4, then 1, giving "1,234,567".
    QString digits = QString::number(value);
    // Skips the minus sign: "-123" has its next group boundary at index 1, right after the sign,
    // so the loop stops instead of producing "-,123".
    const int first = value < 0 ? 1 : 0;
    for (int i = static_cast<int>(digits.size()) - 3; i > first; i -= 3) digits.insert(i, QLatin1Char(','));
    return digits;
}

class UpDownWidget : public QWidget {
public:
    UpDownWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {}
    ~UpDownWidget() override {
        // buddy_widget is a QPointer, so it reads as null if the buddy's widget was destroyed
        // first.
        if (buddy_widget) buddy_widget->removeEventFilter(this);
    }

    // lower may be greater than upper. Code that clamps must order the two first, and step()
    // counts towards upper, so with the default 100..0 the up arrow lowers the number.
    int lower = kDefaultLower;
    int upper = kDefaultUpper;
    int pos = 0;
    // The handle and its widget describe the same buddy; set_buddy() changes them together.
    HWND buddy = nullptr;
    QPointer<QWidget> buddy_widget;

    bool horizontal() const { return (control_style(hwnd_) & UDS_HORZ) != 0; }

    // One arrow press: delta +1 for up (or right), -1 for down (or left).
    void step(int delta) {
        // Starts from the text in the buddy, so a number the user has just typed is what gets
        // stepped.
        int value = current_value();
        NMUPDOWN change{};
        change.iPos = value;
        change.iDelta = delta;
        if (notify_parent(hwnd_, change.hdr, UDN_DELTAPOS)) return;  // the parent refused
        // iDelta is read only after the notification, so the parent can change the size or sign of
        // the step in its handler. Changes to iPos have no effect, because value was copied
        // before. With the range 100..0, up turns 50 into 49.
        const int towards_upper = upper >= lower ? change.iDelta : -change.iDelta;
        const int low = std::min(lower, upper), high = std::max(lower, upper);
        value += towards_upper;
        if (value > high || value < low) {
            // Wrapping lands exactly on the opposite end and drops any excess: in 0..100, a step
            // of 5 from 98 gives 0. Without UDS_WRAP it stops at 100.
            if (!(control_style(hwnd_) & UDS_WRAP)) value = std::clamp(value, low, high);
            else value = value > high ? low : high;
        }
        // The position must be stored before scroll(), which sends pos to the parent.
        set_position(value);
        scroll(SB_THUMBPOSITION);
    }

    void set_position(int value) {
        // Stored as given, without a range check; step() and the UDM_SETPOS messages clamp before
        // calling.
        pos = value;
        if (buddy && (control_style(hwnd_) & UDS_SETBUDDYINT)) {
            const bool grouped = !(control_style(hwnd_) & UDS_NOTHOUSANDS);
            const QString text = grouped ? with_thousands(value) : QString::number(value);
            SetWindowTextA(buddy, text.toLocal8Bit().constData());
        }
    }

    // The position, read back from the buddy's text when it shows the number.
    int current_value(bool* error = nullptr) {
        if (error) *error = false;
        if (buddy && (control_style(hwnd_) & UDS_SETBUDDYINT)) {
            char text[64] = {};
            GetWindowTextA(buddy, text, sizeof text);
            bool ok = false;
            // Grouping commas are stripped so that the output of with_thousands() parses again.
            // Text that is not a number leaves pos as it was and sets the error flag. The result
            // is not clamped to the range.
            const int value = QString::fromLocal8Bit(text).remove(QLatin1Char(',')).trimmed().toInt(&ok);
            if (ok) pos = value;
            else if (error) *error = true;
        }
        return pos;
    }

    void scroll(int code) {
        const HWND parent = GetParent(hwnd_);
        // The message has only 16 bits for the position: 70000 arrives as 4464. A parent with a
        // larger range has to ask with UDM_GETPOS32.
        if (parent)
            SendMessageA(parent, horizontal() ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                         reinterpret_cast<LPARAM>(hwnd_));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (const bool up : {true, false}) {
            QStyleOptionButton button;
            // initFrom() fills in rect and state from the whole widget, so the arrow's own
            // rectangle and sunken or raised look are set after it.
            button.initFrom(this);
            button.rect = arrow_rect(up);
            button.state |= pressed_ == (up ? 1 : -1) ? QStyle::State_Sunken : QStyle::State_Raised;
            style()->drawControl(QStyle::CE_PushButtonBevel, &button, &p, this);
            QStyleOption arrow;
            arrow.initFrom(this);
            arrow.rect = button.rect.adjusted(2, 2, -2, -2);
            const QStyle::PrimitiveElement element = horizontal() ? (up ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft)
                                                                  : (up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown);
            style()->drawPrimitive(element, &arrow, &p, this);
        }
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // Anything outside the up arrow counts as down. The same value picks the sunken button in
        // paintEvent() and serves as the delta for step().
        pressed_ = arrow_rect(true).contains(e->position().toPoint()) ? 1 : -1;
        update();
        step(pressed_);
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        // Without a recorded press there is no scrolling to end, so the parent gets no stray
        // SB_ENDSCROLL.
        if (e->button() != Qt::LeftButton || !pressed_) return;
        pressed_ = 0;
        update();
        scroll(SB_ENDSCROLL);
    }

    // UDS_ARROWKEYS: the buddy's up and down keys step the control.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == buddy_widget && e->type() == QEvent::KeyPress && (control_style(hwnd_) & UDS_ARROWKEYS) && isEnabled()) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                step(key == Qt::Key_Up ? 1 : -1);
                scroll(SB_ENDSCROLL);
                // Consumes the key so that the buddy does not also act on it. A disabled control
                // lets it through.
                return true;
            }
        }
        return false;
    }

private:
    // The up arrow is the top half (the right half of a horizontal control).
    QRect arrow_rect(bool up) const {
        if (horizontal()) {
            // The second half takes the odd pixel, so the two rectangles meet without a gap: a
            // width of 17 splits into 8 and 9.
            const int half = width() / 2;
            return up ? QRect(half, 0, width() - half, height()) : QRect(0, 0, half, height());
        }
        const int half = height() / 2;
        return up ? QRect(0, 0, width(), half) : QRect(0, half, width(), height() - half);
    }

    HWND hwnd_;
    // 1 while the up arrow is held, -1 for the down arrow, 0 when neither is.
    int pressed_ = 0;
};

// Puts the control at the buddy's right (or left) edge and narrows the buddy to make room.
void align_to_buddy(HWND hwnd, HWND buddy) {
    const LONG style = control_style(hwnd);
    if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    RECT b{}, self{};
    GetWindowRect(buddy, &b);
    GetWindowRect(hwnd, &self);
    const HWND parent = GetParent(hwnd);
    // GetWindowRect() answers in screen coordinates but MoveWindow() wants the parent's. The
    // control's own rectangle is not mapped, since only its size is used.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    const int width = self.right - self.left, height = b.bottom - b.top;
    // A buddy 100 wide with a control 16 wide shrinks to 84, and the pair still covers the
    // original 100. A buddy narrower than the control ends at 0, not below.
    const int buddy_width = std::max(0, static_cast<int>(b.right - b.left) - width);
    if (style & UDS_ALIGNRIGHT) {
        MoveWindow(buddy, b.left, b.top, buddy_width, height, TRUE);
        MoveWindow(hwnd, b.left + buddy_width, b.top, width, height, TRUE);
    } else {
        MoveWindow(buddy, b.left + width, b.top, buddy_width, height, TRUE);
        MoveWindow(hwnd, b.left, b.top, width, height, TRUE);
    }
}

LRESULT set_buddy(HWND hwnd, UpDownWidget& u, HWND buddy) {
    const HWND previous = u.buddy;
    // The old buddy has to lose the filter before buddy_widget is overwritten, or its arrow keys
    // would keep reaching this control's filter.
    if (u.buddy_widget) u.buddy_widget->removeEventFilter(&u);
    u.buddy = buddy;
    u.buddy_widget = window_widget(buddy);
    if (u.buddy_widget) u.buddy_widget->installEventFilter(&u);
    if (buddy) {
        align_to_buddy(hwnd, buddy);
        if (control_style(hwnd) & UDS_SETBUDDYINT) u.set_position(u.pos);
    }
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT CALLBACK updown_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* u = control_widget<UpDownWidget>(hwnd);
    if (!u) return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case UDM_SETBUDDY:
        return set_buddy(hwnd, *u, reinterpret_cast<HWND>(wparam));
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETRANGE:
        // The casts to short keep the sign: a word of 0xFFFF becomes -1, not 65535. The upper
        // limit is in the low word, while UDM_SETRANGE32 passes the lower limit first.
        u->upper = static_cast<short>(LOWORD(lparam));
        u->lower = static_cast<short>(HIWORD(lparam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(u->upper, u->lower);
    case UDM_SETRANGE32:
        u->lower = static_cast<int>(wparam);
        u->upper = static_cast<int>(lparam);
        return 0;
    case UDM_GETRANGE32:
        if (auto* out = reinterpret_cast<int*>(wparam)) *out = u->lower;
        if (auto* out = reinterpret_cast<int*>(lparam)) *out = u->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        // Read before set_position() overwrites the buddy's text, so the answer includes what the
        // user typed.
        const int previous = u->current_value();
        const int wanted = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lparam)) : static_cast<int>(lparam);
        // std::clamp needs its bounds in ascending order, and the range may run downwards.
        u->set_position(std::clamp(wanted, std::min(u->lower, u->upper), std::max(u->lower, u->upper)));
        return previous;
    }
    case UDM_GETPOS: {
        bool error = false;
        const int value = u->current_value(&error);
        // The low word is the position and the high word is 1 when the buddy's text was not a
        // number.
        return MAKELONG(value, error ? 1 : 0);
    }
    case UDM_GETPOS32: {
        bool error = false;
        const int value = u->current_value(&error);
        if (auto* out = reinterpret_cast<BOOL*>(lparam)) *out = error;
        return value;
    }
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace

SystemClass updown_class() {
    return {"msctls_updown32", updown_proc,
            [](HWND hwnd, const CREATESTRUCTA&, QWidget* parent) -> QWidget* { return new UpDownWidget(hwnd, parent); },
            0, nullptr};
}

} // namespace platform::detail
