// Tab and Shift+Tab among a page's controls, and the hit tests of the windows with hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "app/focus_nav.h"
#include "app/window_records.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/desktop_input.h"

namespace {

using namespace window_test;

constexpr int kEutFirstId = 17800;

// The Equipment Under Test page made of program windows, restored after each test.
class FocusTest : public testing::Test {
protected:
    void SetUp() override {
        std::copy(std::begin(g_eut_controls), std::end(g_eut_controls), saved);
        register_class("FocusHost");
        top = make_top_level("FocusHost", WS_POPUP | WS_VISIBLE);
        for (int i = 0; i < EUT_CONTROL_COUNT; ++i) {
            g_eut_controls[i].id = kEutFirstId + i;
            g_eut_controls[i].hwnd = make_child("FocusHost", top, kEutFirstId + i, 0, 0, 5, 5, WS_CHILD | WS_VISIBLE);
        }
    }
    void TearDown() override {
        std::copy(std::begin(saved), std::end(saved), g_eut_controls);
        DestroyWindow(top);
    }
    HWND control(int index) { return g_eut_controls[index].hwnd; }
    // A button of the given style in place of the page's control `index`.
    void button_at(int index, DWORD style) {
        DestroyWindow(control(index));
        g_eut_controls[index].hwnd =
            make_child("Button", top, kEutFirstId + index, 0, 0, 5, 5, WS_CHILD | WS_VISIBLE | style);
    }
    void radio(int index, DWORD style) { button_at(index, BS_AUTORADIOBUTTON | style); }
    void tab_stops(const std::set<int>& indices) {
        for (const int i : indices)
            SetWindowLongPtrA(control(i), GWL_STYLE, GetWindowLongPtrA(control(i), GWL_STYLE) | WS_TABSTOP);
    }

    WindowRecord saved[EUT_CONTROL_COUNT];
    HWND top = nullptr;
};

struct FocusCase {
    int focused;  // -1: none of the page's controls
    bool backwards;
    int expected;  // -1: the focus does not move
};

TEST_F(FocusTest, MovesToNextQualifyingControlAndWraps) {
    // 0 disabled, 29 hidden, 27 no tab stop.
    tab_stops({0, 2, 24, 26, 28, 29});
    EnableWindow(control(0), FALSE);
    ShowWindow(control(29), SW_HIDE);
    const FocusCase cases[] = {
        {26, false, 28}, {26, true, 24}, {28, false, 2}, {2, true, 28}, {-1, false, 2}, {-1, true, 28},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.focused << (c.backwards ? " back" : " forward"));
        SetFocus(c.focused < 0 ? top : control(c.focused));
        ui_focus_next_wizard(1, c.backwards);
        EXPECT_EQ(GetFocus(), control(c.expected));
    }
}

TEST_F(FocusTest, FocusStaysWhenNothingQualifies) {
    // Only the last control is a tab stop: from outside the page, forwards never tries it.
    tab_stops({EUT_CONTROL_COUNT - 1});
    SetFocus(top);
    ui_focus_next_wizard(1, false);
    EXPECT_EQ(GetFocus(), top);
    ui_focus_next_wizard(1, true);
    EXPECT_EQ(GetFocus(), control(EUT_CONTROL_COUNT - 1));

    // A page whose tab stops are all disabled keeps the focus where it is.
    tab_stops({3, 4});
    EnableWindow(control(3), FALSE);
    EnableWindow(control(4), FALSE);
    EnableWindow(control(EUT_CONTROL_COUNT - 1), FALSE);
    SetFocus(control(10));
    ui_focus_next_wizard(1, false);
    EXPECT_EQ(GetFocus(), control(10));
    ui_focus_next_wizard(7, false);  // no such page
    EXPECT_EQ(GetFocus(), control(10));
}

// Radio buttons in place of the page's controls, as the immunity windows lay them out: the first
// of a group carries WS_GROUP and the tab stop.
TEST_F(FocusTest, TabEntersARadioGroupAtItsCheckedButton) {
    radio(5, WS_GROUP | WS_TABSTOP);
    radio(6, 0);
    radio(7, 0);
    radio(10, WS_GROUP | WS_TABSTOP);  // a group with none checked
    radio(11, 0);
    tab_stops({2, 8, 12});
    for (const int i : {8, 12}) SetWindowLongPtrA(control(i), GWL_STYLE, GetWindowLongPtrA(control(i), GWL_STYLE) | WS_GROUP);
    SendMessageA(control(6), BM_SETCHECK, BST_CHECKED, 0);
    const FocusCase cases[] = {
        {2, false, 6},   // Tab in
        {8, true, 6},    // Shift+Tab in
        {6, false, 8},   // out past the unchecked buttons
        {6, true, 2},
        {5, false, 6},   // from an unchecked button the checked one is next
        {8, false, 10},  // none checked: the group's own tab stop
        {12, true, 10},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.focused << (c.backwards ? " back" : " forward"));
        SetFocus(control(c.focused));
        ui_focus_next_wizard(1, c.backwards);
        EXPECT_EQ(GetFocus(), control(c.expected));
    }
    // A checked button that cannot take the keys leaves the group its tab stop.
    EnableWindow(control(6), FALSE);
    SetFocus(control(2));
    ui_focus_next_wizard(1, false);
    EXPECT_EQ(GetFocus(), control(5));
}

// In a window that moves its own focus the arrows move the choice within a radio group, as in the
// dialogs: the next button of the group takes the keys and is checked, wrapping at its ends, and
// a frame in the group is passed over.
TEST_F(FocusTest, ArrowsMoveTheChoiceWithinARadioGroupOfAWindow) {
    radio(5, WS_GROUP | WS_TABSTOP);
    radio(6, 0);
    button_at(7, BS_GROUPBOX);
    radio(8, 0);
    SetWindowLongPtrA(control(9), GWL_STYLE, GetWindowLongPtrA(control(9), GWL_STYLE) | WS_GROUP);
    SendMessageA(control(6), BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_TRUE(desktop_input::wait_until_keys_reach(top));
    SetFocus(control(6));
    const struct {
        Qt::Key key;
        int expected;
    } steps[] = {{Qt::Key_Down, 8}, {Qt::Key_Down, 5}, {Qt::Key_Up, 8}, {Qt::Key_Left, 6}, {Qt::Key_Right, 8}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.expected);
        desktop_input::type_key(step.key);
        EXPECT_EQ(GetFocus(), control(step.expected));
        for (const int i : {5, 6, 8})
            EXPECT_EQ(SendMessageA(control(i), BM_GETCHECK, 0, 0), i == step.expected ? BST_CHECKED : BST_UNCHECKED) << i;
    }
}

// The harmonics graph group: a group box with a check box on it and a plain control.
class HitTestTest : public testing::Test {
protected:
    void SetUp() override {
        std::copy(std::begin(g_test_harm_group_controls), std::end(g_test_harm_group_controls), saved);
        register_class("HitHost");
        top = make_top_level("HitHost", WS_POPUP | WS_VISIBLE);
        for (WindowRecord& r : g_test_harm_group_controls) r.hwnd = nullptr;
        place(0, 17700, "Button", 0x7, {10, 10, 200, 100});      // group box
        place(1, 17701, "Button", 0x3, {20, 30, 80, 20});        // check box on it
        place(2, 17702, "Static", 0x0, {300, 10, 50, 20});
        place(3, 17703, "Static", 0x0, {300, 40, 50, 20});
        ShowWindow(g_test_harm_group_controls[3].hwnd, SW_HIDE);
    }
    void TearDown() override {
        std::copy(std::begin(saved), std::end(saved), g_test_harm_group_controls);
        DestroyWindow(top);
    }
    void place(int index, int id, const char* cls, DWORD style, RecordRect rect) {
        WindowRecord& r = g_test_harm_group_controls[index];
        r.id = id;
        r.class_name = cls;
        r.style = style;
        r.current = rect;
        r.hwnd = make_child("HitHost", top, id, rect.x, rect.y, rect.width, rect.height);
    }

    WindowRecord saved[TEST_HARM_GROUP_CONTROL_COUNT];
    HWND top = nullptr;
};

struct HitCase {
    int x;
    int y;
    int expected;
};

TEST_F(HitTestTest, FindsInnermostControlWithStrictEdges) {
    const HitCase cases[] = {
        {50, 40, 17701},   // check box inside the group box: the later record wins
        {150, 80, 17700},  // only the group box
        {20, 40, 17700},   // on the check box's left edge: outside it
        {10, 40, 0},       // on the group box's left edge too
        {320, 20, 17702},
        {320, 50, 0},      // hidden control
        {-5, 40, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(ui_hit_test_test_harmonics(MAKELPARAM(c.x, c.y), {}), c.expected);
    }
}

TEST_F(HitTestTest, ActiveCellWinsOverControls) {
    const HitCell cells[] = {
        {true, {40, 35, 60, 45}},   // on the check box
        {false, {140, 70, 160, 90}},
        {true, {140, 70, 170, 95}},
    };
    EXPECT_EQ(ui_hit_test_test_harmonics(MAKELPARAM(50, 40), cells), -1);
    EXPECT_EQ(ui_hit_test_test_harmonics(MAKELPARAM(150, 80), cells), -3);  // inactive cell 1 skipped
    EXPECT_EQ(ui_hit_test_test_harmonics(MAKELPARAM(40, 40), cells), 17701);  // cell edge is outside
}

} // namespace
