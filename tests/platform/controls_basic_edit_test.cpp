#include "tests/platform/controls_test_support.h"

using namespace controls_test;

namespace {

class EditTest : public ControlsTest {
protected:
    static void type(HWND edit, Qt::Key k, const QString& text) { key(edit, k, text); }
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
