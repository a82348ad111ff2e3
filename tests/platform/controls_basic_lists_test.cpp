#include "tests/platform/controls_test_support.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <cstring>

using namespace controls_test;

namespace {

class ListsTest : public ControlsTest {};

struct ListMessages {
    const char* cls;
    DWORD style;
    UINT add, insert, remove, reset, set_cur, get_cur, get_text, get_len, count, set_data, get_data, find_exact, find;
};

constexpr ListMessages kLists[] = {
    {"Combobox", CBS_DROPDOWNLIST | WS_VSCROLL, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
     CB_SETCURSEL, CB_GETCURSEL, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETCOUNT, CB_SETITEMDATA, CB_GETITEMDATA,
     CB_FINDSTRINGEXACT, CB_FINDSTRING},
    {"ListBox", LBS_NOTIFY | WS_BORDER, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_SETCURSEL,
     LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN, LB_GETCOUNT, LB_SETITEMDATA, LB_GETITEMDATA, LB_FINDSTRINGEXACT,
     LB_FINDSTRING},
};

TEST_F(ListsTest, ItemsSetAndReadBackWithoutNotifying) {
    for (const ListMessages& m : kLists) {
        SCOPED_TRACE(m.cls);
        const HWND list = make(m.cls, m.style, 10, 10, 10, 150, 120);
        ASSERT_NE(list, nullptr);
        const auto text = [](const char* s) { return reinterpret_cast<LPARAM>(s); };
        EXPECT_EQ(SendMessageA(list, m.add, 0, text("Alpha")), 0);
        EXPECT_EQ(SendMessageA(list, m.add, 0, text("Beta")), 1);
        EXPECT_EQ(SendMessageA(list, m.add, 0, text("alpha")), 2);
        EXPECT_EQ(SendMessageA(list, m.insert, 0, text("Zero")), 0);
        EXPECT_EQ(SendMessageA(list, m.insert, 9, text("Far")), -1) << "past the end";
        EXPECT_EQ(SendMessageA(list, m.count, 0, 0), 4);
        EXPECT_EQ(SendMessageA(list, m.find_exact, static_cast<WPARAM>(-1), text("ALPHA")), 1);
        EXPECT_EQ(SendMessageA(list, m.find_exact, 1, text("ALPHA")), 3) << "searches after the start";
        EXPECT_EQ(SendMessageA(list, m.find_exact, 3, text("ALPHA")), 1) << "and wraps round";
        EXPECT_EQ(SendMessageA(list, m.find_exact, static_cast<WPARAM>(-1), text("Alp")), -1);
        EXPECT_EQ(SendMessageA(list, m.find, static_cast<WPARAM>(-1), text("be")), 2);
        EXPECT_EQ(SendMessageA(list, m.set_data, 2, 0x00FF00), 0);
        EXPECT_EQ(SendMessageA(list, m.get_data, 2, 0), 0x00FF00);
        EXPECT_EQ(SendMessageA(list, m.get_data, 7, 0), -1);
        char buffer[32] = {};
        EXPECT_EQ(SendMessageA(list, m.get_len, 2, 0), 4);
        EXPECT_EQ(SendMessageA(list, m.get_text, 2, reinterpret_cast<LPARAM>(buffer)), 4);
        EXPECT_STREQ(buffer, "Beta");
        EXPECT_EQ(SendMessageA(list, m.get_cur, 0, 0), -1);
        EXPECT_EQ(SendMessageA(list, m.set_cur, 2, 0), 2);
        EXPECT_EQ(SendMessageA(list, m.get_cur, 0, 0), 2);
        EXPECT_EQ(SendMessageA(list, m.set_cur, static_cast<WPARAM>(-1), 0), -1);
        EXPECT_EQ(SendMessageA(list, m.get_cur, 0, 0), -1);
        EXPECT_EQ(SendMessageA(list, m.remove, 0, 0), 3);
        EXPECT_EQ(SendMessageA(list, m.remove, 5, 0), -1);
        SendMessageA(list, m.reset, 0, 0);
        EXPECT_EQ(SendMessageA(list, m.count, 0, 0), 0);
        EXPECT_TRUE(commands_from(list).empty()) << "programmatic changes notify nobody";
    }
}

TEST_F(ListsTest, ComboShowsTheSelectedItemAndReportsTheUsersChoice) {
    const HWND combo = make("COMBOBOX", CBS_DROPDOWNLIST, 20, 10, 10, 150, 200);
    RECT r{};
    GetWindowRect(combo, &r);
    EXPECT_LT(r.bottom - r.top, 60) << "the window is the field; the height asked for is the list's";
    for (const char* s : {"One", "Two", "Three"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(window_text(combo), "Two");
    EXPECT_EQ(SendMessageA(combo, CB_SETDROPPEDWIDTH, 400, 0), 400);
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDWIDTH, 0, 0), 400);
    EXPECT_TRUE(commands.empty());
    focus(combo);
    key(combo, Qt::Key_Down);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(window_text(combo), "Three");
    EXPECT_EQ(commands_from(combo), (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK}));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().id, 20);
}

// A drop-down list is made only when first needed; a font given before then still reaches it,
// and the field is as tall for each font as a stock combo given that font.
TEST_F(ListsTest, ComboFieldAndItsLaterListFollowTheFont) {
    struct Case {
        int height;
        int weight;
    };
    const Case cases[] = {{-9, FW_NORMAL}, {-12, FW_BOLD}, {-19, FW_NORMAL}, {-28, FW_BOLD}, {-40, FW_NORMAL}};
    int id = 30;
    for (const Case& c : cases) {
        const HWND combo = make("ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, id++, 10, 10, 150, 200);
        for (const char* s : {"One", "Two"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        LOGFONTA lf{};
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        std::strcpy(lf.lfFaceName, "Arial");
        HFONT font = CreateFontIndirectA(&lf);
        SendMessageA(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        auto* widget = dynamic_cast<QComboBox*>(platform::detail::window_widget(combo));
        ASSERT_NE(widget, nullptr);
        QComboBox stock;
        stock.setFont(widget->font());
        stock.addItems({"One", "Two"});
        RECT r{};
        GetWindowRect(combo, &r);
        EXPECT_EQ(r.bottom - r.top, stock.sizeHint().height()) << "font height " << c.height;
        SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
        EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_EQ(widget->view()->font(), widget->font()) << "font height " << c.height;
        SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
        DestroyWindow(combo);
        DeleteObject(font);
    }
}

TEST_F(ListsTest, DropDownComboEditsReportEditChanges) {
    const HWND combo = make("ComboBox", CBS_DROPDOWN, 21, 10, 10, 150, 200);
    SetWindowTextA(combo, "typed");
    EXPECT_EQ(window_text(combo), "typed");
    EXPECT_TRUE(commands.empty());
    focus(combo);
    key(combo, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(window_text(combo), "typedx");
    EXPECT_EQ(commands_from(combo), (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
}

TEST_F(ListsTest, ListBoxKeyboardSelectionNotifies) {
    const HWND list = make("ListBox", LBS_NOTIFY, 22, 10, 10, 150, 100);
    const HWND quiet = make("ListBox", 0, 23, 200, 10, 150, 100);
    for (HWND l : {list, quiet})
        for (const char* s : {"a", "b"}) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(quiet, LB_SETCURSEL, 0, 0);
    focus(list);
    key(list, Qt::Key_Down);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(commands_from(list), std::vector<int>{LBN_SELCHANGE});
    focus(quiet);
    key(quiet, Qt::Key_Down);
    EXPECT_EQ(SendMessageA(quiet, LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(commands_from(quiet).empty()) << "without LBS_NOTIFY";
}

// Not a timed test: prints how long filling a combo box and a list box with many rows takes.
TEST_F(ListsTest, ThousandsOfRowsFillQuickly) {
    for (const ListMessages& m : kLists) {
        const HWND list = make(m.cls, m.style, 30, 10, 10, 150, 120);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 5000; ++i) {
            const std::string s = "Row " + std::to_string(i);
            SendMessageA(list, m.add, 0, reinterpret_cast<LPARAM>(s.c_str()));
        }
        SendMessageA(list, m.set_cur, 4999, 0);
        std::printf("%s: 5000 rows in %lld ms\n", m.cls, static_cast<long long>(timer.elapsed()));
        EXPECT_EQ(SendMessageA(list, m.count, 0, 0), 5000);
    }
}

} // namespace
