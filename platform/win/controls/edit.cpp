// The "Edit" class: single-line (QLineEdit) and multi-line (QPlainTextEdit) text boxes. The
// program sees multi-line text with "\r\n" line ends and counts positions the same way. The text
// limit counts the bytes of the program's text, as an ANSI program's edits count it, so what a
// box shows always fits the field the program keeps it in. What a full box keeps of a typing is
// always its beginning: once a letter does not fit, the letters typed after it are refused too,
// until the user does something else than type (deletes, moves the caret, selects, pastes or
// leaves the box).
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <climits>
#include <cstring>

#include "platform/win/ansi_text.h"
#include "platform/win/controls/control_support.h"

namespace platform::detail {
namespace {

constexpr UINT kDefaultLimit = 30000;  // before EM_LIMITTEXT, as Windows has it

// What the class procedure asks of either kind of edit box.
class EditBox {
public:
    virtual ~EditBox() = default;
    virtual QString program_text() const = 0;  // "\r\n" line ends
    virtual void set_program_text(const QString& text) = 0;
    virtual void selection(int& start, int& end) const = 0;
    virtual void select(int start, int end) = 0;
    virtual void replace_selection(const QString& text) = 0;
    virtual int line_count() const = 0;
    virtual QString line(int index) const = 0;
    virtual void set_read_only(bool on) = 0;
    virtual void scroll_caret() = 0;
    virtual bool modified() const = 0;
    virtual void set_modified(bool on) = 0;

    UINT limit = kDefaultLimit;
    bool quiet = false;  // a change made by the program, not the user

    // The user did something else than type letters: a cut typing is over.
    void end_typing() { typing_cut_ = false; }

protected:
    explicit EditBox(HWND hwnd, bool multi_line) : hwnd_(hwnd), multi_line_(multi_line) {}

    // The text as the widget holds it ("\n" line ends), its selected part, and putting back a
    // text the program or the user gave it before.
    virtual QString shown() const = 0;
    virtual QString selected_shown() const = 0;
    virtual void restore(const QString& shown) = 0;

    QString to_program(QString shown) const {
        return multi_line_ ? shown.replace(QLatin1Char('\n'), QLatin1String("\r\n")) : shown;
    }
    QString to_shown(QString program) const {
        return multi_line_ ? program.replace(QLatin1String("\r\n"), QLatin1String("\n")) : program;
    }
    qsizetype bytes_of(const QString& shown_text) const { return ansi_bytes(to_program(shown_text)); }

    // The bytes a user's insertion may add in place of the selected text.
    qsizetype room() const {
        return static_cast<qsizetype>(limit) - bytes_of(shown()) + bytes_of(selected_shown());
    }

    // A user's edit: the window text follows, then the parent hears of it. Typing and pasting
    // are held to the limit before they reach the widget; text that came in any other way (a
    // drop, an input method) and grew the box past its limit is taken back.
    void user_changed() {
        if (quiet) return;
        const QString now = shown();
        const qsizetype bytes = bytes_of(now);
        if (bytes > static_cast<qsizetype>(limit) && bytes > bytes_of(accepted_)) {
            quiet = true;
            restore(accepted_);
            quiet = false;
            notify_command(hwnd_, EN_MAXTEXT);
            return;
        }
        accepted_ = now;
        DefWindowProcA(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(program_text().toLocal8Bit().constData()));
        notify_command(hwnd_, EN_UPDATE);
        notify_command(hwnd_, EN_CHANGE);
    }

    // A change the program made: a refused user's change goes back to it, and a cut typing is over.
    void program_changed() {
        accepted_ = shown();
        typing_cut_ = false;
    }

    // A key press: the text it types, refused when the limit or ES_NUMBER refuses it (EN_MAXTEXT
    // when the limit is what refused it, or an earlier letter of the typing that did not fit). A
    // key that types nothing ends the typing, unless it only prepares a letter (a modifier, a dead
    // key).
    bool refuses_key(int key, const QString& typed) {
        if (!types_letter(typed)) {
            if (!prepares_letter(key)) end_typing();
            return false;
        }
        const bool line_break = typed.at(0) == QLatin1Char('\n');
        if (!line_break && (control_style(hwnd_) & ES_NUMBER) && !typed.at(0).isDigit()) return true;
        if (typing_cut_ || bytes_of(typed) > room()) {
            typing_cut_ = true;
            notify_command(hwnd_, EN_MAXTEXT);
            return true;
        }
        return false;
    }

    // As much of a pasted text as the limit leaves room for, cut between letters, with
    // EN_MAXTEXT when it had to be cut; empty when nothing of it may go in. A paste is a new
    // typing; one that was cut ends as a refused key does.
    QString fitting_paste(const QString& pasted) {
        end_typing();
        if (pasted.isEmpty() || ((control_style(hwnd_) & ES_NUMBER) && !pasted.at(0).isDigit())) return {};
        return fitting(pasted);
    }

    // An input method's letters are typed letters: refused after a cut, cut where they do not fit.
    void hold_to_limit(QInputMethodEvent& e) {
        if (e.commitString().isEmpty()) return;
        QString committed;
        if (!typing_cut_) committed = fitting(e.commitString());
        else notify_command(hwnd_, EN_MAXTEXT);
        e.setCommitString(committed, e.replacementStart(), e.replacementLength());
    }

    // A read-only or disabled box lies on the ground its parent answers for a static control. A
    // disabled one's text is the system's grey whatever text colour the parent answered, as
    // Windows draws it, so it never looks like a box that takes typing.
    void ask_colours(QWidget* widget, bool read_only) {
        const bool quiet_look = read_only || !widget->isEnabled();
        const ParentColours c = ask_parent_colours(hwnd_, quiet_look ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, c.brush ? *c.brush : c.background);
        palette.setColor(QPalette::Active, QPalette::Text, c.text);
        palette.setColor(QPalette::Inactive, QPalette::Text, c.text);
        palette.setColor(QPalette::Disabled, QPalette::Text, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        if (palette != widget->palette()) widget->setPalette(palette);
    }

    HWND hwnd_;

private:
    static bool types_letter(const QString& typed) {
        return !typed.isEmpty() && (typed.at(0) == QLatin1Char('\n') || typed.at(0).isPrint());
    }
    static bool prepares_letter(int key) {
        switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Mode_switch:
        case Qt::Key_Multi_key:
        case Qt::Key_unknown: return true;
        default: return key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
        }
    }

    // The part of a text put in at once that the limit leaves room for, cut between letters;
    // a cut ends the typing with EN_MAXTEXT.
    QString fitting(const QString& text) {
        const qsizetype space = room();
        if (bytes_of(text) <= space) return text;
        typing_cut_ = true;
        notify_command(hwnd_, EN_MAXTEXT);
        QString program = to_program(text);  // "\r\n" is one letter: never cut in two
        program.truncate(ansi_fitting_chars(program, space));
        return to_shown(program);
    }

    bool multi_line_;
    QString accepted_;
    bool typing_cut_ = false;  // a letter of this typing did not fit
};

class LineEdit : public QLineEdit, public EditBox {
public:
    LineEdit(HWND hwnd, LONG style, DWORD ex_style, QWidget* parent) : QLineEdit(parent), EditBox(hwnd, false) {
        setFrame((style & WS_BORDER) || (ex_style & WS_EX_CLIENTEDGE));
        setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
        if (style & ES_PASSWORD) setEchoMode(QLineEdit::Password);
        setReadOnly(style & ES_READONLY);
        setMaxLength(INT_MAX);
        QObject::connect(this, &QLineEdit::textEdited, this, [this] { user_changed(); });
    }

    QString program_text() const override { return text(); }
    void set_program_text(const QString& t) override {
        quiet = true;
        setText(t);
        quiet = false;
        program_changed();
    }
    void selection(int& start, int& end) const override {
        if (hasSelectedText()) {
            start = selectionStart();
            end = selectionEnd();
        } else {
            start = end = cursorPosition();
        }
    }
    void select(int start, int end) override {
        if (start < 0) {
            deselect();
            return;
        }
        const int length = static_cast<int>(text().size());
        if (end < 0 || end > length) end = length;
        start = std::min(start, length);
        setSelection(start, end - start);
    }
    void replace_selection(const QString& t) override {
        quiet = true;
        insert(t);
        quiet = false;
        program_changed();
    }
    int line_count() const override { return 1; }
    QString line(int) const override { return text(); }
    void set_read_only(bool on) override { setReadOnly(on); }
    void scroll_caret() override { end(false); }
    bool modified() const override { return isModified(); }
    void set_modified(bool on) override { setModified(on); }

protected:
    QString shown() const override { return text(); }
    QString selected_shown() const override { return selectedText(); }
    void restore(const QString& t) override {
        const int at = cursorPosition();
        setText(t);
        setCursorPosition(std::min(at, static_cast<int>(t.size())));
    }

    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Paste)) {
            if (!isReadOnly()) paste_fitting(QApplication::clipboard()->text());
            return;
        }
        if (refuses_key(e->key(), e->text())) return;
        QLineEdit::keyPressEvent(e);
    }

    void mousePressEvent(QMouseEvent* e) override {
        end_typing();
        QLineEdit::mousePressEvent(e);
    }

    void inputMethodEvent(QInputMethodEvent* e) override {
        hold_to_limit(*e);
        QLineEdit::inputMethodEvent(e);
    }

    void paste_fitting(const QString& clip) {
        const QString fitting = fitting_paste(clip);
        if (fitting.isEmpty()) return;
        quiet = true;
        insert(fitting);
        quiet = false;
        user_changed();
    }

    void paintEvent(QPaintEvent* e) override {
        ask_colours(this, isReadOnly());
        QLineEdit::paintEvent(e);
    }
};

// Positions the program sees count "\r\n" as two characters.
int to_program_position(const QString& plain, int position) {
    return position + static_cast<int>(plain.left(position).count(QLatin1Char('\n')));
}

int to_widget_position(const QString& plain, int position) {
    int program = 0;
    for (int i = 0; i < plain.size(); ++i) {
        const int step = plain.at(i) == QLatin1Char('\n') ? 2 : 1;
        if (program + step > position) return i;
        program += step;
    }
    return static_cast<int>(plain.size());
}

class TextEdit : public QPlainTextEdit, public EditBox {
public:
    TextEdit(HWND hwnd, LONG style, DWORD ex_style, QWidget* parent) : QPlainTextEdit(parent), EditBox(hwnd, true) {
        if (!(style & WS_BORDER) && !(ex_style & WS_EX_CLIENTEDGE)) setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // Without a horizontal scroll bar or ES_AUTOHSCROLL, lines wrap at the window's edge.
        setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        setReadOnly(style & ES_READONLY);
        QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] { user_changed(); });
    }

    QString plain() const { return toPlainText(); }
    QString program_text() const override {
        QString t = plain();
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return t;
    }
    void set_program_text(const QString& t) override {
        quiet = true;
        setPlainText(to_shown(t));
        quiet = false;
        program_changed();
    }
    void selection(int& start, int& end) const override {
        const QTextCursor c = textCursor();
        const QString p = plain();
        start = to_program_position(p, c.selectionStart());
        end = to_program_position(p, c.selectionEnd());
    }
    void select(int start, int end) override {
        QTextCursor c = textCursor();
        const QString p = plain();
        if (start < 0) {
            c.clearSelection();
        } else {
            const int length = static_cast<int>(p.size());
            const int from = std::min(to_widget_position(p, start), length);
            const int to = end < 0 ? length : std::min(to_widget_position(p, end), length);
            c.setPosition(from);
            c.setPosition(to, QTextCursor::KeepAnchor);
        }
        setTextCursor(c);
    }
    void replace_selection(const QString& t) override {
        quiet = true;
        textCursor().insertText(to_shown(t));
        quiet = false;
        program_changed();
    }
    int line_count() const override { return document()->blockCount(); }
    QString line(int index) const override { return document()->findBlockByNumber(index).text(); }
    void set_read_only(bool on) override { setReadOnly(on); }
    void scroll_caret() override { ensureCursorVisible(); }
    bool modified() const override { return document()->isModified(); }
    void set_modified(bool on) override { document()->setModified(on); }

protected:
    QString shown() const override { return plain(); }
    QString selected_shown() const override {
        return textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    void restore(const QString& t) override {
        const int at = textCursor().position();
        setPlainText(t);
        QTextCursor c = textCursor();
        c.setPosition(std::min(at, static_cast<int>(t.size())));
        setTextCursor(c);
    }

    void keyPressEvent(QKeyEvent* e) override {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter && !isReadOnly() && refuses_key(e->key(), QStringLiteral("\n"))) return;
        if (!enter && refuses_key(e->key(), e->text())) return;
        QPlainTextEdit::keyPressEvent(e);
    }

    void mousePressEvent(QMouseEvent* e) override {
        end_typing();
        QPlainTextEdit::mousePressEvent(e);
    }

    void inputMethodEvent(QInputMethodEvent* e) override {
        hold_to_limit(*e);
        QPlainTextEdit::inputMethodEvent(e);
    }

    // Paste and drop both come here.
    void insertFromMimeData(const QMimeData* source) override {
        if (!source || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        const QString fitting = fitting_paste(source->text());
        if (!fitting.isEmpty()) textCursor().insertText(fitting);
    }

    // The viewport filled its ground before the colours were asked; a changed ground is filled
    // again, or the box would show the old one until its next paint.
    void paintEvent(QPaintEvent* e) override {
        const QBrush before = palette().brush(QPalette::Base);
        ask_colours(this, isReadOnly());
        if (palette().brush(QPalette::Base) != before) QPainter(viewport()).fillRect(e->rect(), palette().brush(QPalette::Base));
        QPlainTextEdit::paintEvent(e);
    }
};

QWidget* make_edit(HWND hwnd, const CREATESTRUCTA& cs, QWidget* parent) {
    if (cs.style & ES_MULTILINE) return new TextEdit(hwnd, cs.style, cs.dwExStyle, parent);
    return new LineEdit(hwnd, cs.style, cs.dwExStyle, parent);
}

LRESULT set_text(HWND hwnd, EditBox& box, LPARAM lparam) {
    box.set_program_text(from_ansi(reinterpret_cast<LPCSTR>(lparam)));
    DefWindowProcA(hwnd, WM_SETTEXT, 0, lparam);
    notify_command(hwnd, EN_UPDATE);
    notify_command(hwnd, EN_CHANGE);
    return TRUE;
}

LRESULT get_selection(const EditBox& box, WPARAM wparam, LPARAM lparam) {
    int start = 0, end = 0;
    box.selection(start, end);
    if (auto* out = reinterpret_cast<DWORD*>(wparam)) *out = static_cast<DWORD>(start);
    if (auto* out = reinterpret_cast<DWORD*>(lparam)) *out = static_cast<DWORD>(end);
    return MAKELONG(start, end);
}

// EM_GETLINE: the buffer's first WORD is its size; the line is copied without a NUL.
LRESULT get_line(const EditBox& box, WPARAM index, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out) return 0;
    WORD size = 0;
    std::memcpy(&size, out, sizeof size);
    if (static_cast<int>(index) >= box.line_count()) return 0;
    const QByteArray bytes = ansi_prefix(box.line(static_cast<int>(index)), size);
    const size_t n = static_cast<size_t>(bytes.size());
    std::memcpy(out, bytes.constData(), n);
    return static_cast<LRESULT>(n);
}

LRESULT set_read_only(HWND hwnd, EditBox& box, bool on) {
    box.set_read_only(on);
    const LONG style = control_style(hwnd);
    SetWindowLongA(hwnd, GWL_STYLE, on ? style | ES_READONLY : style & ~ES_READONLY);
    if (auto* w = window_widget(hwnd)) w->update();
    return TRUE;
}

LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    QWidget* widget = window_widget(hwnd);
    auto* box = dynamic_cast<EditBox*>(widget);
    if (!box) return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_NCCREATE: {
        const LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) box->set_program_text(from_ansi(cs->lpszName));
        return r;
    }
    case WM_SETTEXT:
        return set_text(hwnd, *box, lparam);
    case WM_GETTEXT:
        return copy_to_buffer(box->program_text(), wparam, lparam);
    case WM_GETTEXTLENGTH:
        return box->program_text().toLocal8Bit().size();
    case WM_SETFONT:
        return set_control_font(hwnd, widget, wparam, lparam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        box->end_typing();
        const LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        notify_command(hwnd, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        return r;
    }
    case EM_GETSEL:
        return get_selection(*box, wparam, lparam);
    case EM_SETSEL:
        box->select(static_cast<int>(wparam), static_cast<int>(lparam));
        return 0;
    case EM_REPLACESEL:
        box->replace_selection(from_ansi(reinterpret_cast<LPCSTR>(lparam)));
        DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(box->program_text().toLocal8Bit().constData()));
        notify_command(hwnd, EN_UPDATE);
        notify_command(hwnd, EN_CHANGE);
        return 0;
    case EM_GETLINE:
        return get_line(*box, wparam, lparam);
    case EM_GETLINECOUNT:
        return box->line_count();
    case EM_LIMITTEXT:
        box->limit = wparam ? static_cast<UINT>(wparam) : static_cast<UINT>(INT_MAX);
        return 0;
    case EM_GETLIMITTEXT:
        return box->limit;
    case EM_SETREADONLY:
        return set_read_only(hwnd, *box, wparam != 0);
    case EM_SCROLLCARET:
        box->scroll_caret();
        return TRUE;
    case EM_GETMODIFY:
        return box->modified();
    case EM_SETMODIFY:
        box->set_modified(wparam != 0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace

SystemClass edit_class() {
    return {"Edit", edit_proc, make_edit, CS_DBLCLKS, nullptr};
}

} // namespace platform::detail
