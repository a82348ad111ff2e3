// "SysIPAddress32": four number fields of an IPv4 address, each kept within its range.
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QWidget>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win/controls/notify.h"
#include "platform/win/dc_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_records.h"
#include "platform/win/system_class.h"

namespace platform::detail {
namespace {

// Shows an IPv4 address as four small line edits in a row and answers the window messages that
// read, write and limit it. Messages enter through the message method, which works on the fields
// directly; the user's typing arrives through Qt signals and the event filter. Both paths share
// the field widgets and a low and high limit for each. A change of text is reported to the parent
// with WM_COMMAND, and leaving a field with IPN_FIELDCHANGED, whose answer may replace the value.
// An empty field is kept distinct from 0 until the address is put together as a number or text.
constexpr WORD kEnChange = 0x0300;  // the edit notification the control forwards to its parent
constexpr int kFields = 4;

// A text box's ground behind the fields and the dots while it takes typing; the face, as a
// disabled edit shows it, while it is disabled.
QPalette text_box_palette(QPalette p) {
    // The frame and its labels fill themselves with the Window role and line edits with Base, so
    // giving both roles one colour makes the control look like a single box.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Window, p.color(group, QPalette::Base));
    const QColor face = gdi::to_qcolor(GetSysColor(COLOR_3DFACE));
    p.setColor(QPalette::Disabled, QPalette::Window, face);
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    return p;
}

class IpAddress : public QFrame {
public:
    IpAddress(HWND hwnd, const CREATESTRUCTA& create, QWidget* parent) : QFrame(parent), hwnd_(hwnd) {
        if ((create.dwExStyle & WS_EX_CLIENTEDGE) || (create.style & WS_BORDER)) setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setAutoFillBackground(true);
        setPalette(text_box_palette(palette()));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(2, 0, 2, 0);
        row->setSpacing(0);
        for (int i = 0; i < kFields; ++i) {
            auto* field = new QLineEdit(this);
            field->setFrame(false);
            field->setAlignment(Qt::AlignCenter);
            field->setMaxLength(3);
            // The pattern only keeps non-digits out. A number past the range, such as 300, has to
            // get in so that field_edited can correct it and tell the user. An empty field also
            // matches, so editingFinished fires for it too.
            field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), field));
            QObject::connect(field, &QLineEdit::textEdited, this, [this, i] { field_edited(i); });
            QObject::connect(field, &QLineEdit::editingFinished, this, [this, i] { field_left(i); });
            field->installEventFilter(this);
            row->addWidget(field, 1);
            fields_[static_cast<size_t>(i)] = field;
            if (i < kFields - 1) row->addWidget(new QLabel(QStringLiteral("."), this));
        }
        setFocusProxy(fields_[0]);
        // Comes after the loop, because apply_font goes through all four field pointers.
        apply_font(nullptr);
    }

    // A focused field reports leaving while the children are torn down, after this object is
    // gone; it must not reach us then.
    ~IpAddress() override {
        for (QLineEdit* f : fields_)
            if (f) QObject::disconnect(f, nullptr, this, nullptr);
    }

    LRESULT message(UINT msg, WPARAM wp, LPARAM lp);

protected:
    // '.' moves on to the next field, and a click into a field selects its text, as on Windows.
    bool eventFilter(QObject* watched, QEvent* e) override {
        const int i = index_of(watched);
        if (i < 0) return QFrame::eventFilter(watched, e);
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->text() == QStringLiteral(".")) {
            // A selection holds the move back: after "192" the focus has already jumped on and
            // selected the next field, so a '.' typed out of habit must not skip that one. The key
            // is swallowed even when nothing moves.
            if (!blank(i) && i < kFields - 1 && !field(i)->hasSelectedText()) focus_field(i + 1);
            return true;
        }
        // Taking the click keeps the line edit from placing its caret and dropping the new
        // selection. Once the field has the focus, clicks pass through and place the caret as
        // usual.
        if (e->type() == QEvent::MouseButtonPress && !field(i)->hasFocus()) {
            focus_field(i);
            return true;
        }
        return QFrame::eventFilter(watched, e);
    }

private:
    int index_of(QObject* object) const {
        for (int i = 0; i < kFields; ++i)
            if (fields_[static_cast<size_t>(i)] == object) return i;
        return -1;
    }

    // Windows answers a value outside the field's range with this message, then puts the limit in.
    void refuse_value(int i, int typed) {
        char text[128];
        std::snprintf(text, sizeof text, "%d is not a valid entry. Please specify a value between %d and %d.", typed,
                      low_[static_cast<size_t>(i)], high_[static_cast<size_t>(i)]);
        MessageBoxA(hwnd_, text, "Error", MB_OK | MB_ICONEXCLAMATION);
    }

    QLineEdit* field(int i) const { return fields_[static_cast<size_t>(i)]; }
    bool blank(int i) const { return field(i)->text().isEmpty(); }
    // Blank counts as 0 here, so callers that must tell the two apart ask blank first. Three
    // digits at most keep the number below 1000.
    int value(int i) const { return blank(i) ? 0 : field(i)->text().toInt(); }
    DWORD address() const {
        return MAKEIPADDRESS(value(0), value(1), value(2), value(3));
    }

    void set_field(int i, const QString& text) {
        // setText does not emit textEdited, so a value set here never comes back through
        // field_edited. Skipping an equal text leaves the caret and selection alone.
        if (field(i)->text() != text) field(i)->setText(text);
    }

    // The first field is the highest byte: 0xC0A80001 becomes 192.168.0.1. The parent hears one
    // change for the whole address, not one for each field.
    void set_address(DWORD a) {
        const std::array<int, kFields> parts{static_cast<int>(FIRST_IPADDRESS(a)), static_cast<int>(SECOND_IPADDRESS(a)),
                                             static_cast<int>(THIRD_IPADDRESS(a)), static_cast<int>(FOURTH_IPADDRESS(a))};
        for (int i = 0; i < kFields; ++i) set_field(i, QString::number(parts[static_cast<size_t>(i)]));
        changed();
    }

    void clear() {
        for (int i = 0; i < kFields; ++i) set_field(i, QString());
        changed();
    }

    std::string text() const {
        std::string out;
        for (int i = 0; i < kFields; ++i) out += (i ? "." : "") + std::to_string(value(i));
        return out;
    }

    // "a.b.c.d"; what does not parse leaves its field blank.
    void set_text(LPCSTR text) {
        const QStringList parts = QString::fromLatin1(text ? text : "").split(QLatin1Char('.'));
        for (int i = 0; i < kFields; ++i) {
            bool ok = false;
            // With the default range, "10.x.300" gives 10, blank, 255, blank: a missing part is
            // treated like one that does not parse, and parts after the fourth are ignored.
            const int v = i < parts.size() ? parts[i].trimmed().toInt(&ok) : 0;
            set_field(i, ok ? QString::number(clamped(i, v)) : QString());
        }
        changed();
    }

    int clamped(int i, int v) const {
        return std::clamp(v, static_cast<int>(low_[static_cast<size_t>(i)]), static_cast<int>(high_[static_cast<size_t>(i)]));
    }

    // A typed value past the field's range is refused and becomes its limit; three digits move on.
    void field_edited(int i) {
        // Only the high limit is checked while typing, since a low number may be the start of a
        // larger one: with a range of 100 to 200, "1" may become "150". The low limit waits for
        // field_left.
        if (!blank(i) && value(i) > high_[static_cast<size_t>(i)]) {
            // Kept for the message, because the field already holds the limit when the box opens.
            const int typed = value(i);
            set_field(i, QString::number(high_[static_cast<size_t>(i)]));
            refuse_value(i, typed);
        }
        changed();
        // Looks at the corrected text: 300 turned into 255 moves on, while 51 turned into 50 stays
        // in its field.
        if (field(i)->text().size() == 3 && i < kFields - 1) {
            field(i + 1)->setFocus();
            field(i + 1)->selectAll();
        }
    }

    void field_left(int i) {
        if (!blank(i) && value(i) < low_[static_cast<size_t>(i)]) set_field(i, QString::number(low_[static_cast<size_t>(i)]));
        NMIPADDRESS nm{};
        nm.iField = i;
        // A blank field is reported as -1, and a negative answer from the owner blanks it.
        nm.iValue = blank(i) ? -1 : value(i);
        notify_parent(hwnd_, nm.hdr, IPN_FIELDCHANGED);
        // The owner may put another value in the field.
        const int now = blank(i) ? -1 : value(i);
        if (nm.iValue != now) {
            // The owner's value is held to the range as well: with 10 to 50, an answer of 99 puts
            // in 50.
            set_field(i, nm.iValue < 0 ? QString() : QString::number(clamped(i, nm.iValue)));
            changed();
        }
    }

    void changed() {
        const int id = GetDlgCtrlID(hwnd_);
        if (const HWND parent = GetParent(hwnd_))
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), kEnChange), reinterpret_cast<LPARAM>(hwnd_));
    }

    void apply_font(HFONT font) {
        const QFont f = font_to_qfont(font);
        setFont(f);
        for (QLineEdit* e : fields_) e->setFont(f);
    }

    void focus_field(int i) {
        if (i < 0 || i >= kFields) {
            // An index outside the fields picks the first blank one, or the first field when all
            // are filled.
            i = 0;
            for (int k = 0; k < kFields; ++k)
                if (blank(k)) {
                    i = k;
                    break;
                }
        }
        field(i)->setFocus();
        field(i)->selectAll();
    }

    HWND hwnd_;
    std::array<QLineEdit*, kFields> fields_{};
    // Inclusive limits for each field. Low must never exceed high, as std::clamp requires;
    // IPM_SETRANGE refuses a pair that would break this.
    std::array<BYTE, kFields> low_{0, 0, 0, 0};
    std::array<BYTE, kFields> high_{255, 255, 255, 255};
};

LRESULT IpAddress::message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case IPM_SETADDRESS: set_address(static_cast<DWORD>(lp)); return TRUE;
    case IPM_GETADDRESS: {
        if (auto* out = reinterpret_cast<DWORD*>(lp)) *out = address();
        int filled = 0;
        for (int i = 0; i < kFields; ++i) filled += blank(i) ? 0 : 1;
        return filled;
    }
    case IPM_CLEARADDRESS: clear(); return 0;
    case IPM_ISBLANK:
        for (int i = 0; i < kFields; ++i)
            if (!blank(i)) return FALSE;
        return TRUE;
    case IPM_SETFOCUS: focus_field(static_cast<int>(wp)); return 0;
    case IPM_SETRANGE: {
        if (wp >= kFields) return FALSE;
        // The low byte is the lower limit and the next byte the upper: 0x320A means 10 to 50.
        const BYTE low = LOBYTE(lp), high = LOBYTE(lp >> 8);
        if (low > high) return FALSE;
        low_[wp] = low;
        high_[wp] = high;
        const int i = static_cast<int>(wp);
        // A value already present is pulled into the new range, while a blank field stays blank.
        if (!blank(i) && clamped(i, value(i)) != value(i)) set_field(i, QString::number(clamped(i, value(i))));
        return TRUE;
    }
    case WM_SETFONT:
        apply_font(reinterpret_cast<HFONT>(wp));
        return DefWindowProcA(hwnd_, msg, wp, lp);
    case WM_SETTEXT:
        set_text(reinterpret_cast<LPCSTR>(lp));
        return TRUE;
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<char*>(lp);
        if (!out || wp == 0) return 0;
        const std::string t = text();
        const size_t n = std::min(t.size(), static_cast<size_t>(wp) - 1);
        std::memcpy(out, t.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text().size());
    default: return DefWindowProcA(hwnd_, msg, wp, lp);
    }
}

} // namespace

SystemClass ipaddress_class() {
    return SystemClass{WC_IPADDRESSA, widget_procedure<IpAddress>,
                       [](HWND hwnd, const CREATESTRUCTA& create, QWidget* parent) -> QWidget* {
                           return new IpAddress(hwnd, create, parent);
                       },
                       0, nullptr};
}

} // namespace platform::detail
