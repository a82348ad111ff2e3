// The flicker pane's results window drawn from a made-up run: the value cells and the IFS graph
// with its verdict box, rendered to PNG files for a reader to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "app/window_records.h"
#include "panes/flicker_pane.h"
#include "platform/platform.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

// Fills the flicker pane's globals with one made-up period and renders the main window in two
// views. The run is written straight into g_flicker_pane_periods, and a view command then makes
// the pane show it. Because these globals outlive a test, the fixture empties them afterwards.
constexpr int CMD_FLICKER_MODE = 40008;

class FlickerResultsRender : public wizard_test::WizardFixture {
protected:
    // The run is emptied before the real-time view is chosen again, so the pane returns to that
    // view without the made-up data.
    void TearDown() override {
        g_flicker_pane_periods = FlickerPanePeriods{};
        g_flicker_pane_last_sample = FlickerResultRecord{};
        g_flicker_pane_passed = false;
        SendMessageA(ui_flicker_pane(), WM_COMMAND, FP_VIEW_REAL_TIME, 0);
        flicker_results_reset_scales();
        WizardFixture::TearDown();
    }
};

TEST_F(FlickerResultsRender, CellsAndGraphDrawFromTheRun) {
    SendMessageA(ui_main_window(), WM_COMMAND, CMD_FLICKER_MODE, 0);
    g_flicker_pane_periods.count = 1;
    g_flicker_pane_periods.completed = 1;
    // Creates the single period that the loop reaches as entries[0].
    g_flicker_pane_periods.entries.assign(1, PstEntry{});
    for (int k = 0; k < 50; ++k) {
        FlickerResultRecord r;
        // Samples lie one second apart from 36000000 ms, which is 10 hours, to 36049000 ms.
        r.time_ms = 36000000 + k * 1000;
        r.frequency = 50.0;
        r.vrms = 229.8;
        // Swings between 0.1 and 0.9 for about one and a half waves over the 50 samples.
        r.pinst = 0.5 + 0.4 * std::sin(k / 5.0);
        r.pst = 0.71;
        r.plt = 0.62;
        r.dmax = 2.1;
        r.tmax = 0.1;
        g_flicker_pane_periods.entries[0].samples.push_back(r);
        g_flicker_pane_last_sample = r;
    }
    g_flicker_pane_passed = true;
    SendMessageA(ui_flicker_pane(), WM_COMMAND, FP_VIEW_REAL_TIME, 0);
    deliver_posted();
    EXPECT_TRUE(platform::render_window_png(ui_main_window(), "flicker_results_cells.png"));
    SendMessageA(ui_flicker_pane(), WM_COMMAND, FP_VIEW_REAL_TIME + 1, 0);
    deliver_posted();
    // Reads the control's own style bit, whereas IsWindowVisible would also depend on its parents.
    EXPECT_NE(GetWindowLongPtrA(ui_find_control(FP_LEFT_PST), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_TRUE(platform::render_window_png(ui_main_window(), "flicker_results_graph.png"));
}

} // namespace
