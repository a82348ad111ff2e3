// The desktop's focus rules, with clicks and keys delivered as the desktop delivers them: a
// control that can no longer take the keys hands them to no other control, a group box never
// takes them, GetFocus names the window they go to, and a control that holds them shows it once
// the keyboard has been used in its window.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win/controls_basic.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/desktop_input.h"
#include "tests/support/drawn_colours.h"

using namespace window_test;

namespace {

const char* kFocusTop = "FocusTestTop";
const char* kFocusPanel = "FocusTestPanel";

enum { kFirst = 1, kNext = 2, kGroup = 3, kCheck = 4, kRadio = 5, kPicture = 6 };

// A window with a panel holding two push buttons, as the test windows hold theirs: the keys of
// the first go to the second when Qt hands them on.
class FocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        answer() = nullptr;
        register_class(kFocusTop);
        register_class(kFocusPanel);
    }
    void TearDown() override { destroy_made_windows(); }

    void make_window(bool group_box_first = false) {
        top = make_top_level(kFocusTop, WS_POPUP, 0, 0, 420, 300);
        panel = make_child(kFocusPanel, top, 10, 10, 10, 400, 280);
        if (group_box_first) group = control("Button", BS_GROUPBOX, kGroup, 10, 100, 380, 170, "Settings");
        first = control("Button", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, kFirst, 10, 10, 120, 30, "Start Source");
        next = control("Button", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, kNext, 150, 10, 120, 30, "Stop Source");
        if (!group) group = control("Button", BS_GROUPBOX, kGroup, 10, 100, 380, 170, "Settings");
        ShowWindow(top, SW_SHOW);
        ASSERT_TRUE(desktop_input::wait_until_keys_reach(top));
    }

    HWND control(const char* cls, DWORD style, int id, int x, int y, int w, int h, const char* text,
                 HWND parent = nullptr) {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent ? parent : panel,
                               reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
    }

    // The buttons that told the panel of a notification, in order.
    std::vector<int> notifying(int code) const {
        std::vector<int> ids;
        for (const Seen& s : seen())
            if (s.hwnd == panel && s.msg == WM_COMMAND && HIWORD(s.wparam) == code) ids.push_back(LOWORD(s.wparam));
        return ids;
    }
    std::vector<int> clicks() const { return notifying(BN_CLICKED); }

    // A space where the keys go: it presses the button that holds them, and nothing else.
    void space() { desktop_input::type_key(Qt::Key_Space, QStringLiteral(" ")); }

    HWND top = nullptr;
    HWND panel = nullptr;
    HWND first = nullptr;
    HWND next = nullptr;
    HWND group = nullptr;
};

struct LosingRule {
    const char* what;
    std::function<void(HWND focused, HWND panel)> act;
    enum Heir { none, parent_of_target } heir;
    bool on_panel;  // acts on the panel that holds the focused button, not the button
};

// The focused button, or the panel holding it, can no longer take the keys: they go to no
// control (disabled) or to the parent of what was hidden or destroyed, never to the next button.
TEST_F(FocusTest, AControlThatCanNoLongerTakeTheKeysHandsThemToNoOtherControl) {
    const LosingRule rules[] = {
        {"disabling the button", [](HWND b, HWND) { EnableWindow(b, FALSE); }, LosingRule::none, false},
        {"disabling its panel", [](HWND, HWND p) { EnableWindow(p, FALSE); }, LosingRule::none, true},
        {"hiding the button", [](HWND b, HWND) { ShowWindow(b, SW_HIDE); }, LosingRule::parent_of_target, false},
        {"hiding its panel", [](HWND, HWND p) { ShowWindow(p, SW_HIDE); }, LosingRule::parent_of_target, true},
        {"destroying the button", [](HWND b, HWND) { DestroyWindow(b); }, LosingRule::parent_of_target, false},
        {"destroying its panel", [](HWND, HWND p) { DestroyWindow(p); }, LosingRule::parent_of_target, true},
    };
    for (const LosingRule& rule : rules) {
        SCOPED_TRACE(rule.what);
        make_window();
        desktop_input::click(first);
        ASSERT_EQ(GetFocus(), first) << "a click gives the button the keys";
        ASSERT_EQ(desktop_input::keys_go_to(), first);
        seen().clear();
        rule.act(first, panel);
        const HWND target = rule.on_panel ? panel : first;
        const HWND heir = rule.heir == LosingRule::none ? nullptr : (target == panel ? top : panel);
        EXPECT_EQ(GetFocus(), heir);
        // With no window holding them, the keys go to the active window itself.
        EXPECT_EQ(desktop_input::keys_go_to(), heir ? heir : top) << "GetFocus names where the keys go";
        if (IsWindow(next)) {
            EXPECT_TRUE(notifying(BN_SETFOCUS).empty()) << "the next button never held the keys";
            space();
            EXPECT_TRUE(clicks().empty()) << "a space pressed no button";
        }
        destroy_made_windows();
        group = nullptr;
    }
}

// Windows and controls that cannot take the keys are refused them; a hidden one takes them, and
// they go to it, as on the desktop.
TEST_F(FocusTest, SetFocusGivesTheKeysOnlyWhereTheyCanGo) {
    make_window();
    SetFocus(first);
    EnableWindow(next, FALSE);
    EXPECT_EQ(SetFocus(next), nullptr) << "a disabled button is refused";
    EXPECT_EQ(GetFocus(), first);
    EnableWindow(next, TRUE);
    EnableWindow(panel, FALSE);
    EXPECT_EQ(SetFocus(next), nullptr) << "so is a button in a disabled panel";
    EXPECT_EQ(GetFocus(), nullptr) << "disabling the panel took the keys from its button";
    EnableWindow(panel, TRUE);
    ShowWindow(next, SW_HIDE);
    EXPECT_EQ(SetFocus(next), nullptr);
    EXPECT_EQ(GetFocus(), next);
    seen().clear();
    space();
    EXPECT_EQ(clicks(), std::vector<int>{kNext}) << "the keys went to the hidden button that holds them";
}

TEST_F(FocusTest, AGroupBoxNeverTakesTheKeys) {
    // Its frame comes first in the window, where Qt looks for the control to give the keys to
    // when the window opens: the window itself holds them.
    make_window(true);
    EXPECT_EQ(GetFocus(), top);
    EXPECT_EQ(desktop_input::keys_go_to(), top);
    // A click on the frame, with no control holding the keys and with one holding them.
    const POINT on_frame{200, 100};
    desktop_input::click_at(group, on_frame);
    EXPECT_EQ(GetFocus(), top);
    desktop_input::click(first);
    desktop_input::click_at(group, on_frame);
    EXPECT_EQ(GetFocus(), first);
    EXPECT_EQ(desktop_input::keys_go_to(), first);
    // Hiding the focused button gives the keys to the panel, not to the frame.
    ShowWindow(first, SW_HIDE);
    EXPECT_EQ(GetFocus(), panel);
    seen().clear();
    space();
    EXPECT_TRUE(clicks().empty());
}

// An activated window whose control lost the keys holds them itself; Qt would give them to its
// first tab stop.
TEST_F(FocusTest, AWindowActivatedWithNoControlHoldingTheKeysHoldsThemItself) {
    make_window();
    desktop_input::click(first);
    EnableWindow(first, FALSE);
    const HWND other = make_top_level(kFocusTop, WS_POPUP, 450, 0, 100, 100);
    ShowWindow(other, SW_SHOW);
    ASSERT_TRUE(desktop_input::wait_until_keys_reach(other));
    SetActiveWindow(top);
    ASSERT_TRUE(desktop_input::wait_until_keys_reach(top));
    EXPECT_EQ(desktop_input::keys_go_to(), top);
    EXPECT_EQ(GetFocus(), top);
    seen().clear();
    space();
    EXPECT_TRUE(clicks().empty());
}

// ---- The focus mark ----

class FocusMarkTest : public FocusTest {
protected:
    QImage draw(const std::string& name) {
        const std::string path = dir_.filePath(QString::fromStdString(name + ".png")).toStdString();
        EXPECT_TRUE(platform::render_window_png(top, path));
        return QImage(QString::fromStdString(path));
    }

    QRect place(HWND control) const { return drawn_colours::place(top, control); }

    QTemporaryDir dir_;
};

struct MarkedKind {
    const char* name;
    DWORD style;
    int width, height;
    const char* text;
    int min_dots;   // a dotted frame round the face, or round the caption
    int indicator;  // the width of a check or radio box, whose look a click changes
};

// Each kind of button that takes the keys shows it once a key has been pressed in its window, and
// not before: a window used by the mouse alone marks no control.
TEST_F(FocusMarkTest, AButtonThatHoldsTheKeysIsMarkedOnceTheKeyboardIsUsed) {
    const MarkedKind kinds[] = {
        {"push_button", BS_PUSHBUTTON | WS_TABSTOP, 120, 30, "Begin", 100, 0},
        {"default_button", BS_DEFPUSHBUTTON | WS_TABSTOP, 120, 30, "Next", 100, 0},
        {"check_box", BS_AUTOCHECKBOX | WS_TABSTOP, 160, 24, "Pst limits", 40, 16},
        {"radio_button", BS_AUTORADIOBUTTON | WS_TABSTOP, 160, 24, "Class 3", 40, 16},
        {"picture_button", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 99, 99, "", 150, 0},
    };
    for (const MarkedKind& k : kinds) {
        SCOPED_TRACE(k.name);
        make_window();
        const HWND b = control("Button", k.style, 40, 10, 60, k.width, k.height, k.text);
        HBITMAP picture = nullptr;
        if (k.style & BS_BITMAP) {
            picture = CreateBitmap(64, 64, 1, 32, nullptr);
            SendMessageA(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
        }
        const QImage unfocused = draw(std::string(k.name) + "_unfocused");
        desktop_input::click(b);
        ASSERT_EQ(GetFocus(), b);
        const QImage clicked = draw(std::string(k.name) + "_clicked");
        desktop_input::type_key(Qt::Key_Right);
        ASSERT_EQ(GetFocus(), b) << "an arrow key moves no focus in a plain window";
        const QImage keyed = draw(std::string(k.name) + "_keyed");
        const QRect face = place(b).adjusted(k.indicator, 0, 0, 0);
        EXPECT_GE(drawn_colours::dark_pixels_added(clicked, keyed, face), k.min_dots) << "the mark shows once a key is pressed";
        EXPECT_EQ(drawn_colours::dark_pixels_added(unfocused, clicked, face), 0) << "no mark before the keyboard is used";
        SetFocus(first);
        EXPECT_EQ(drawn_colours::dark_pixels_added(unfocused, draw(std::string(k.name) + "_let_go"), face), 0)
            << "nor once the keys went elsewhere";
        if (picture) DeleteObject(picture);
        destroy_made_windows();
        group = nullptr;
    }
}

}  // namespace
