// The inrush builder's enabled states, with program windows standing in for its controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "app/control_builders.h"
#include "app/neighbour_services.h"
#include "app/subclass_procs.h"
#include "app/window_records.h"
#include "panes/inrush_window.h"
#include "tests/platform/window_test_support.h"
#include "wizard/test_kinds.h"

namespace {

using namespace window_test;

bool enabled(int id) {
    return IsWindowEnabled(ui_find_control(id)) != FALSE;
}

TEST(ControlBuildersTest, InrushControlsFollowConnectionSeriesAndPhase) {
    const SubclassRegistrationsSetAside registrations_before;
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
    g_inrush_shown_phase = 2;  // the last of three
    g_flicker_filter_done = true;
    ui_create_inrush_controls(window, true, true);
    EXPECT_EQ(ui_find_control(17904), start);
    EXPECT_FALSE(enabled(17904));  // series complete
    EXPECT_TRUE(enabled(17906));
    EXPECT_TRUE(enabled(17910));
    EXPECT_FALSE(enabled(17911));  // on the last phase
    EXPECT_FALSE(g_flicker_filter_done);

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

namespace {

TEST(ControlBuildersTest, WizardStepButtonsStartDisabledWithOneSharedFlatStyle) {
    WindowRecord saved_frame[WIZARD_FRAME_CONTROL_COUNT];
    WindowRecord saved_steps[STEP_BAR_CONTROL_COUNT];
    std::copy(std::begin(g_wizard_frame_controls), std::end(g_wizard_frame_controls), saved_frame);
    std::copy(std::begin(g_step_bar_controls), std::end(g_step_bar_controls), saved_steps);
    register_class("WizardBuilderHost");
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    g_wizard_frame_controls[0] = design_record(0, "WizardBuilderHost", "", child, {0, 0, 200, 400}, 17850);
    g_wizard_frame_controls[1] = design_record(0, "WizardBuilderHost", "", child, {200, 0, 400, 400}, 17851);
    // Step buttons 17000 to 17006 (17007 has no record); 17005 starts with a style of its own.
    for (int i = 0; i < STEP_BAR_CONTROL_COUNT - 1; ++i)
        g_step_bar_controls[i] =
            design_record(0, "WizardBuilderHost", "", child | (i == 5 ? 0x9 : 0x1), {0, i * 40, 180, 36}, 17000 + i);
    g_step_bar_controls[STEP_BAR_CONTROL_COUNT - 1] = {};

    HWND wizard = window_test::make_top_level("WizardBuilderHost");
    ui_create_wizard_controls(wizard);

    const LONG_PTR flat = WS_BORDER | 0x8000;  // BS_FLAT
    const LONG_PTR first_style = GetWindowLongPtrA(ui_find_control(17000), GWL_STYLE);
    EXPECT_EQ(first_style & flat, flat);
    // The builder ends by redrawing the current step (the Welcome page here), which leaves
    // only the Welcome button enabled.
    EXPECT_FALSE(enabled(17000));
    EXPECT_FALSE(enabled(17001));
    EXPECT_FALSE(enabled(17002));
    const LONG_PTR shared = GetWindowLongPtrA(ui_find_control(17003), GWL_STYLE);
    EXPECT_EQ(shared & flat, flat);
    for (const int id : {17003, 17004, 17005, 17006}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(enabled(id), id == 17006);
        // The stored style is 17003's own (disabled bit included), whatever the button had.
        EXPECT_EQ(GetWindowLongPtrA(ui_find_control(id), GWL_STYLE) & ~WS_DISABLED, shared & ~WS_DISABLED);
    }

    DestroyWindow(wizard);
    std::copy(std::begin(saved_frame), std::end(saved_frame), g_wizard_frame_controls);
    std::copy(std::begin(saved_steps), std::end(saved_steps), g_step_bar_controls);
}

} // namespace
