// The inrush builder's enabled states, with program windows standing in for its controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "app/control_builders.h"
#include "app/neighbour_services.h"
#include "app/window_records.h"
#include "tests/platform/window_test_support.h"
#include "wizard/test_kinds.h"

namespace {

using namespace window_test;

bool enabled(int id) {
    return IsWindowEnabled(ui_find_control(id)) != FALSE;
}

TEST(ControlBuildersTest, InrushControlsFollowConnectionSeriesAndPhase) {
    WindowRecord saved[INRUSH_CONTROL_COUNT];
    std::copy(std::begin(g_inrush_controls), std::end(g_inrush_controls), saved);
    register_class("BuilderHost");
    // The inrush window's own table is not filled yet: give it one control per id.
    for (int i = 0; i < INRUSH_CONTROL_COUNT; ++i)
        g_inrush_controls[i] =
            design_record(0, "BuilderHost", "", WS_CHILD | WS_VISIBLE, {i * 10, 0, 8, 8}, 17900 + i);
    HWND window = make_top_level("BuilderHost");
    const int saved_kind = g_test_kind;
    g_test_kind = 8;  // three phases
    g_inrush_shown_phase = 0;

    ui_create_inrush_controls(window, false, false);
    EXPECT_FALSE(enabled(17904));  // Start
    EXPECT_TRUE(enabled(17905));   // Pre-Test
    EXPECT_FALSE(enabled(17906));
    EXPECT_FALSE(enabled(17902));
    EXPECT_FALSE(enabled(17910));  // "<" on the first phase
    EXPECT_TRUE(enabled(17911));
    EXPECT_FALSE(IsWindowVisible(ui_find_control(17915)));
    // The status strip and the pause edit were subclassed.
    EXPECT_NE(GetWindowLongPtrA(ui_find_control(17916), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(recording_proc));
    EXPECT_NE(GetWindowLongPtrA(ui_find_control(17913), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(recording_proc));

    // Shown again: the table is not created twice, the states follow the new arguments.
    HWND start = ui_find_control(17904);
    g_inrush_shown_phase = 3;
    g_inrush_filters_settled = true;
    ui_create_inrush_controls(window, true, true);
    EXPECT_EQ(ui_find_control(17904), start);
    EXPECT_FALSE(enabled(17904));  // series complete
    EXPECT_TRUE(enabled(17906));
    EXPECT_TRUE(enabled(17910));
    EXPECT_FALSE(enabled(17911));  // on the last phase
    EXPECT_FALSE(g_inrush_filters_settled);

    g_test_kind = 1;  // single phase, no phases to step through
    ui_create_inrush_controls(window, false, true);
    EXPECT_TRUE(enabled(17904));
    EXPECT_FALSE(enabled(17910));
    EXPECT_FALSE(enabled(17911));

    g_test_kind = saved_kind;
    DestroyWindow(window);
    std::copy(std::begin(saved), std::end(saved), g_inrush_controls);
}

} // namespace
