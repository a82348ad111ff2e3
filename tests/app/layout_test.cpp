// Layout engine: anchor and resize modes against real windows, and the pass over the tables.
#include <gtest/gtest.h>

#include "app/layout.h"
#include "app/startup.h"
#include "app/window_records.h"
#include "test_windows.h"

namespace {

// A top-level window grown 100 x 50 beyond its design size, holding a 600 x 400 pane.
class AnchorTest : public testing::Test {
protected:
    void SetUp() override {
        top_.hwnd = test_windows::make_top(800, 600);
        top_.current = {0, 0, 800, 600};
        ASSERT_NE(top_.hwnd, nullptr);
        MoveWindow(top_.hwnd, 0, 0, 900, 650, FALSE);
        pane_ = test_windows::make_child(top_.hwnd, 0, 0, 600, 400);
        ASSERT_NE(pane_, nullptr);
    }
    void TearDown() override { DestroyWindow(top_.hwnd); }

    WindowRecord control(int anchor, int resize) const {
        WindowRecord r = design_record(0, "Button", "", WS_CHILD, {20, 30, 100, 40}, 1, 0, anchor, resize);
        r.base = r.current = r.design;
        r.parent = pane_;
        return r;
    }

    WindowRecord top_{};
    HWND pane_ = nullptr;
};

} // namespace

TEST_F(AnchorTest, ModesPlaceAndSizeAgainstTheParentAndTheWindowGrowth) {
    struct Case {
        int anchor, resize;
        RecordRect expected;
    };
    const Case cases[] = {
        {0, 0, {20, 30, 100, 40}},   // nothing moves
        {1, 0, {180, 30, 100, 40}},  // right edge 20 left of the centre line, 30 from the top
        {2, 0, {480, 30, 100, 40}},  // 20 from the right edge
        {3, 0, {20, 330, 100, 40}},  // 30 from the bottom edge
        {4, 0, {480, 330, 100, 40}},
        {5, 0, {180, 330, 100, 40}},
        {0, 1, {20, 30, 200, 40}},   // the window's 100 extra pixels of width
        {0, 2, {20, 30, 100, 90}},   // its 50 extra pixels of height
        {2, 1, {380, 30, 200, 40}},  // anchored with the grown width
        {4, 3, {380, 280, 200, 90}},
        {4, 4, {380, 280, 200, 90}},
        {4, 5, {380, 280, 200, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor << " resize " << c.resize);
        WindowRecord record = control(c.anchor, c.resize);
        EXPECT_EQ(ui_apply_anchor(&record, &top_), c.anchor != 0 || c.resize != 0);
        EXPECT_EQ(record.current.x, c.expected.x);
        EXPECT_EQ(record.current.y, c.expected.y);
        EXPECT_EQ(record.current.width, c.expected.width);
        EXPECT_EQ(record.current.height, c.expected.height);
    }
}

TEST_F(AnchorTest, CentringTruncatesAnOddParentWidth) {
    MoveWindow(pane_, 0, 0, 601, 400, FALSE);
    WindowRecord record = control(1, 0);
    ui_apply_anchor(&record, &top_);
    EXPECT_EQ(record.current.x, 300 - 20 - 100);
}

TEST_F(AnchorTest, AWindowNarrowerThanDesignShrinksResizedControls) {
    MoveWindow(top_.hwnd, 0, 0, 750, 600, FALSE);
    WindowRecord record = control(0, 1);
    ui_apply_anchor(&record, &top_);
    EXPECT_EQ(record.current.width, 50);
}

TEST_F(AnchorTest, ATopLevelWindowNotCreatedAddsNoGrowth) {
    WindowRecord missing_top = top_;
    missing_top.hwnd = nullptr;
    WindowRecord record = control(0, 3);
    EXPECT_TRUE(ui_apply_anchor(&record, &missing_top));  // still reported as a change
    EXPECT_EQ(record.current.width, 100);
    EXPECT_EQ(record.current.height, 40);
}

// The main window's own table, laid out by the pass that walks every table.
TEST(LayoutPass, MainWindowControlsFollowTheWindowAndReturnWithIt) {
    register_window_classes(nullptr);
    ui_layout_startup();
    WindowRecord& main_record = g_top_windows[TOP_MAIN];
    HWND main = ui_create_record(&main_record);
    ASSERT_NE(main, nullptr);
    ui_create_table(main, g_main_controls, MAIN_CONTROL_COUNT);
    // The button class may not exist yet: a plain window stands in for "HIDE SETTINGS".
    WindowRecord& hide_settings = g_main_controls[7];
    if (!hide_settings.hwnd) hide_settings.hwnd = test_windows::make_child(main, 240, 6, 127, 25, 11002);
    WindowRecord& config_pane = g_main_controls[0];
    ASSERT_NE(config_pane.hwnd, nullptr);

    ui_layout_all();
    RECT client{};
    GetClientRect(main, &client);
    EXPECT_EQ(test_windows::rect_in_parent(hide_settings.hwnd).left, client.right - 240 - 127);
    EXPECT_EQ(test_windows::rect_in_parent(config_pane.hwnd).right -
                  test_windows::rect_in_parent(config_pane.hwnd).left,
              1010);

    RECT outer{};
    GetWindowRect(main, &outer);
    MoveWindow(main, outer.left, outer.top, main_record.current.width + 100, main_record.current.height, TRUE);
    ui_layout_all();
    RECT pane = test_windows::rect_in_parent(config_pane.hwnd);
    EXPECT_EQ(pane.right - pane.left, 1110);
    GetClientRect(main, &client);
    EXPECT_EQ(test_windows::rect_in_parent(hide_settings.hwnd).left, client.right - 367);

    MoveWindow(main, outer.left, outer.top, main_record.current.width, main_record.current.height, TRUE);
    ui_layout_all();
    pane = test_windows::rect_in_parent(config_pane.hwnd);
    EXPECT_EQ(pane.left, 6);
    EXPECT_EQ(pane.right - pane.left, 1010);
    EXPECT_EQ(pane.bottom - pane.top, 158);
}

TEST(LayoutStartup, CurrentAndBaseStartAsDesign) {
    ui_layout_startup();
    EXPECT_EQ(g_main_controls[7].current.x, 240);  // anchored controls start at their margins
    EXPECT_EQ(g_main_controls[7].base.width, 127);
    EXPECT_EQ(g_top_windows[TOP_WIZARD].current.x, CW_USEDEFAULT);
    // The never-created window's records are left alone.
    EXPECT_EQ(g_top_windows[TOP_SOURCE_QUALIFICATION].current.width, 0);
    EXPECT_EQ(g_source_qualification_controls[0].current.width, 0);
}
