#include "tests/platform/controls_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>

#include <algorithm>
#include <cstring>

using namespace controls_test;

namespace {

class EditTest : public ControlsTest {
protected:
    static void type(HWND edit, Qt::Key k, const QString& text) { key(edit, k, text); }
    // Letters without a key code of their own reach the widget as the keyboard gives them.
    static void type_letters(HWND edit, const QString& letters) {
        for (QChar c : letters) key(edit, Qt::Key_unknown, QString(c));
    }
    static void paste(HWND edit, const QString& clip) {
        QApplication::clipboard()->setText(clip);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(platform::detail::window_widget(edit), &press);
        pump_messages();
    }
    static std::string utf8(const QString& text) { return text.toStdString(); }
};

TEST_F(EditTest, TextSelectionAndLinesFollowTheProgram) {
    const HWND edit = make("Edit", ES_MULTILINE | WS_VSCROLL | ES_WANTRETURN, 10, 10, 10, 200, 80, "one\r\ntwo");
    EXPECT_EQ(window_text(edit), "one\r\ntwo");
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
    char line[16];
    std::memset(line, 'x', sizeof line);
    *reinterpret_cast<WORD*>(line) = 2;
    EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 2) << "clipped to the buffer's WORD";
    EXPECT_EQ(std::string(line, 3), "twx") << "no NUL after the line";

    SendMessageA(edit, EM_SETSEL, 5, -1);
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 5u) << "\"\\r\\n\" counts two characters";
    EXPECT_EQ(end, 8u);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("2\r\n3"));
    EXPECT_EQ(window_text(edit), "one\r\n2\r\n3");
    EXPECT_EQ(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0), 9);
    EXPECT_EQ(commands_from(edit), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
}

TEST_F(EditTest, UserTypingNotifiesAndTheLimitHolds) {
    const HWND edit = make("Edit", ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER, 11, 10, 10, 120, 24, "");
    SendMessageA(edit, EM_LIMITTEXT, 2, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 2);
    SetWindowTextA(edit, "toolong");
    EXPECT_EQ(window_text(edit), "toolong") << "the limit binds the user only";
    EXPECT_EQ(commands_from(edit), (std::vector<int>{EN_UPDATE, EN_CHANGE})) << "WM_SETTEXT notifies";
    SetWindowTextA(edit, "");
    focus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    EXPECT_TRUE(commands.empty()) << "selecting is no change";
    type(edit, Qt::Key_A, "a");
    type(edit, Qt::Key_B, "b");
    type(edit, Qt::Key_C, "c");
    EXPECT_EQ(window_text(edit), "ab");
    EXPECT_EQ(commands_from(edit), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
}

// The limit counts the bytes the program keeps of the text, so a box never shows more than the
// field it is read into holds; a letter is never cut in two, nor parted from its accent.
TEST_F(EditTest, TheLimitCountsTheProgramsBytesAndCutsBetweenLetters) {
    const HWND line = make("Edit", ES_AUTOHSCROLL | WS_BORDER, 15, 10, 10, 200, 24, "");
    SendMessageA(line, EM_LIMITTEXT, 5, 0);
    focus(line);
    type_letters(line, QStringLiteral(u"\u00e9\u00e9\u00e9a"));  // 2 + 2, a third 2 refused, and the 1 after it
    EXPECT_EQ(window_text(line), utf8(QStringLiteral(u"\u00e9\u00e9")));
    EXPECT_EQ(GetWindowTextLengthA(line), 4);
    const std::vector<int> typed = commands_from(line);
    EXPECT_EQ(std::count(typed.begin(), typed.end(), EN_MAXTEXT), 2);
    EXPECT_EQ(std::count(typed.begin(), typed.end(), EN_CHANGE), 2);

    struct Case {
        const char* name;
        DWORD style;
        UINT limit;
        QString pasted;
        QString kept;  // as the program reads it
    };
    const Case cases[] = {
        {"two-byte letters", 0, 6, QStringLiteral(u"a\u00e9\u00e9\u00e9"), QStringLiteral(u"a\u00e9\u00e9")},
        {"an accent after its letter", 0, 6, QStringLiteral(u"ae\u0301e\u0301"), QStringLiteral(u"ae\u0301")},
        {"four-byte letters", 0, 7, QStringLiteral(u"\U0001F600\U0001F600"), QStringLiteral(u"\U0001F600")},
        {"East Asian letters", 0, 8, QStringLiteral(u"\u6771\u4eac\u90fd"), QStringLiteral(u"\u6771\u4eac")},
        {"line ends count two", ES_MULTILINE, 9, QStringLiteral(u"ab\ncd\nef"), QStringLiteral(u"ab\r\ncd\r\ne")},
        {"a line end is never split", ES_MULTILINE, 7, QStringLiteral(u"ab\ncd\nef"), QStringLiteral(u"ab\r\ncd")},
        {"what fits goes in whole", ES_MULTILINE, 30, QStringLiteral(u"Z\u00fcrich\nM\u00fcller"),
         QStringLiteral(u"Z\u00fcrich\r\nM\u00fcller")},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND edit = make("Edit", c.style | WS_BORDER, ++id, 10, 50, 200, 60, "");
        SendMessageA(edit, EM_LIMITTEXT, c.limit, 0);
        focus(edit);
        paste(edit, c.pasted);
        EXPECT_EQ(window_text(edit), utf8(c.kept));
        const bool cut = c.kept.size() < c.pasted.size() + c.pasted.count(QLatin1Char('\n'));
        const std::vector<int> codes = commands_from(edit);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), cut ? 1 : 0);
        EXPECT_EQ(codes.back(), EN_CHANGE);
        DestroyWindow(edit);
    }
}

// What a full box keeps of a typing is its beginning: once a letter does not fit, the letters
// typed after it are refused too, even those that would fit, until the user does something else
// than type (a key that deletes or moves, a click, a paste, leaving the box). A paste or an input
// method's letters are cut the same way.
TEST_F(EditTest, AFullBoxKeepsTheBeginningOfWhatWasTyped) {
    const QString unit = QStringLiteral(u"B\u00e4\u4e2d\u20ac\u00df");  // 1 + 2 + 3 + 3 + 2 bytes
    const QString typed = unit.repeated(6);
    struct Case {
        const char* name;
        DWORD style;
    };
    const Case cases[] = {{"one line", ES_AUTOHSCROLL}, {"notes", ES_MULTILINE | WS_VSCROLL}};
    int id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND edit = make("Edit", c.style | WS_BORDER, ++id, 10, 10, 300, 60, "");
        SendMessageA(edit, EM_LIMITTEXT, 49, 0);
        focus(edit);
        type_letters(edit, typed);
        const QString kept = QString::fromStdString(window_text(edit));
        EXPECT_TRUE(typed.startsWith(kept)) << utf8(kept);
        EXPECT_EQ(kept, typed.left(kept.size()));
        EXPECT_EQ(kept.size(), 22) << "4 units, B and \u00e4: \u4e2d is the first letter that does not fit";

        // A deletion ends the typing: the next letters go in while they fit.
        type(edit, Qt::Key_Backspace, QString());
        type_letters(edit, QStringLiteral(u"xy"));
        EXPECT_EQ(QString::fromStdString(window_text(edit)), kept.chopped(1) + QStringLiteral(u"xy"));
        // A modifier on its own is part of typing the next letter, not something else.
        type_letters(edit, QStringLiteral(u"\u4e2d"));
        type(edit, Qt::Key_Shift, QString());
        type_letters(edit, QStringLiteral(u"z"));
        EXPECT_EQ(QString::fromStdString(window_text(edit)), kept.chopped(1) + QStringLiteral(u"xy"));
        // Leaving the box ends it too.
        focus(top);
        focus(edit);
        type_letters(edit, QStringLiteral(u"z"));
        EXPECT_EQ(QString::fromStdString(window_text(edit)), kept.chopped(1) + QStringLiteral(u"xyz"));

        // A pasted text is cut where a letter does not fit, and ends the typing as a refused key does.
        SetWindowTextA(edit, "");
        paste(edit, typed);
        EXPECT_EQ(QString::fromStdString(window_text(edit)), kept);
        type_letters(edit, QStringLiteral(u"a"));
        EXPECT_EQ(QString::fromStdString(window_text(edit)), kept);
        // A click (placing the caret) ends it.
        click(edit, QPoint(5, 5));
        type(edit, Qt::Key_End, QString());
        type_letters(edit, QStringLiteral(u"a"));
        EXPECT_EQ(QString::fromStdString(window_text(edit)), kept + QStringLiteral(u"a"));

        // An input method's letters are typed letters.
        SetWindowTextA(edit, "");
        QWidget* widget = platform::detail::window_widget(edit);
        for (int n = 0; n < 6; ++n) {
            QInputMethodEvent event(QString(), {});
            event.setCommitString(unit);
            QCoreApplication::sendEvent(widget, &event);
            pump_messages();
        }
        EXPECT_EQ(QString::fromStdString(window_text(edit)), kept);
        DestroyWindow(edit);
    }
}

// An input method hands its letters over without a key press: what grows the box past its limit
// is taken back. A text the program set past the limit may still be shortened by the user.
TEST_F(EditTest, TextThatCameAnotherWayIsHeldToTheLimitToo) {
    const HWND edit = make("Edit", ES_AUTOHSCROLL | WS_BORDER, 16, 10, 10, 200, 24, "");
    SendMessageA(edit, EM_LIMITTEXT, 4, 0);
    focus(edit);
    QWidget* widget = platform::detail::window_widget(edit);
    const auto commit = [&](const QString& text) {
        QInputMethodEvent event(QString(), {});
        event.setCommitString(text);
        QCoreApplication::sendEvent(widget, &event);
        pump_messages();
    };
    commit(QStringLiteral(u"\u00f8"));
    EXPECT_EQ(window_text(edit), utf8(QStringLiteral(u"\u00f8")));
    commit(QStringLiteral(u"\u6771"));  // 2 + 3 bytes: refused
    EXPECT_EQ(window_text(edit), utf8(QStringLiteral(u"\u00f8")));
    EXPECT_EQ(commands_from(edit).back(), EN_MAXTEXT);

    SetWindowTextA(edit, "toolong");
    focus(edit);
    type(edit, Qt::Key_End, QString());
    type(edit, Qt::Key_Backspace, QString());
    EXPECT_EQ(window_text(edit), "toolon");
    type(edit, Qt::Key_X, "x");
    EXPECT_EQ(window_text(edit), "toolon");
}

// A caller's buffer too short for the whole text gets the letters that fit, never half of one.
TEST_F(EditTest, TextReadIntoAShortBufferEndsBetweenLetters) {
    const std::string cote = utf8(QStringLiteral(u"C\u00f4te-d'Or"));
    const HWND edit = make("Edit", ES_MULTILINE | WS_BORDER, 17, 10, 10, 200, 60, cote.c_str());
    const HWND label = make("Static", 0, 18, 10, 80, 200, 20, cote.c_str());
    for (const HWND hwnd : {edit, label}) {
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(GetWindowTextA(hwnd, buffer, 3), 1);
        EXPECT_STREQ(buffer, "C");
        EXPECT_EQ(GetWindowTextA(hwnd, buffer, 4), 3);
        EXPECT_EQ(std::string(buffer), cote.substr(0, 3));
    }
    char line[8] = {};
    *reinterpret_cast<WORD*>(line) = 2;
    EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 1);
    EXPECT_EQ(line[0], 'C');
}

TEST_F(EditTest, NumberAndReadOnlyEditsRefuseWhatTheyShould) {
    const HWND number = make("Edit", ES_NUMBER, 12, 10, 10, 120, 24, "");
    type(number, Qt::Key_X, "x");
    type(number, Qt::Key_7, "7");
    EXPECT_EQ(window_text(number), "7");
    SendMessageA(number, EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(GetWindowLongA(number, GWL_STYLE) & ES_READONLY);
    type(number, Qt::Key_8, "8");
    EXPECT_EQ(window_text(number), "7");
}

TEST_F(EditTest, ReadOnlyEditsAskForStaticColours) {
    const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const HWND normal = make("Edit", 0, 13, 10, 10, 120, 24, "");
    const HWND fixed = make("Edit", ES_READONLY, 14, 10, 50, 120, 24, "");
    parent_answer = [&](HWND, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (msg != WM_CTLCOLOREDIT && msg != WM_CTLCOLORSTATIC) return 0;
        handled = true;
        return reinterpret_cast<LRESULT>(msg == WM_CTLCOLOREDIT ? green : blue);
    };
    const QImage image = render();
    EXPECT_EQ(pixel(image, normal, 100, 12), 0x00FF00u);
    EXPECT_EQ(pixel(image, fixed, 100, 12), 0x0000FFu);
    DeleteObject(green);
    DeleteObject(blue);
}

} // namespace
