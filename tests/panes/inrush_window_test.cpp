// The inrush window driven by its messages: the cycle's states, the samples of the measurement
// thread, each test's result, the grid's layout and hints, the phase buttons, closing, and a
// rendering of the whole window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "panes/inrush_data.h"
#include "panes/inrush_window.h"
#include "platform/platform.h"
#include "testrun/flicker_records.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/test_kinds.h"

namespace {

class InrushWindow : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        g_test_kind = KIND_FLICKER_2013;
        g_inrush_shown_phase = 0;
        g_inrush_display_state = INRUSH_STATE_NONE;
        ShowWindow(ui_inrush_window(), SW_SHOW);
        inrush_reset(ui_inrush_window());
        deliver_posted();
    }
    void TearDown() override {
        inrush_reset(ui_inrush_window());
        ShowWindow(ui_inrush_window(), SW_HIDE);
        WizardFixture::TearDown();
    }

    static void command(int id, LPARAM lparam = 0) { SendMessageA(ui_inrush_window(), WM_COMMAND, id, lparam); }

    // A cycle-timer tick at an elapsed time of the real 80 s cycle.
    static void tick(std::uint64_t elapsed_ms) {
        static CountdownTimer record{};
        record.elapsed = elapsed_ms;
        command(CMD_INRUSH_TICK, reinterpret_cast<LPARAM>(&record));
    }

    static FlickerResultRecord reading(double dmax, double dc = 0.0, double tmax = 0.0) {
        FlickerResultRecord r;
        r.frequency = 50.0;
        r.vrms = 230.0;
        r.dmax = dmax;
        r.dc = dc;
        r.tmax = tmax;
        return r;
    }

    // One single-phase test: its samples, then the end of its measurement.
    static void run_test(std::initializer_list<double> dmax_values) {
        ++g_inrush_summary.test_count;
        g_inrush_samples = InrushSampleTable{};
        for (const double d : dmax_values) {
            FlickerResultRecord r = reading(d);
            command(INRUSH_MSG_ONE_PHASE, reinterpret_cast<LPARAM>(&r));
        }
        tick(75000);
    }

    static bool enabled(int id) { return IsWindowEnabled(ui_find_control(id)) != FALSE; }
};

TEST_F(InrushWindow, TheCycleStatesFollowTheElapsedTime) {
    struct Case { std::uint64_t elapsed; int state; };
    for (const Case c : {Case{0, 1}, Case{9999, 1}, Case{10000, 3}, Case{19999, 3}, Case{20000, 0}, Case{59999, 0},
                         Case{60000, 4}, Case{69999, 4}, Case{70000, 0}, Case{70001, 2}, Case{79999, 2},
                         Case{80000, 0}}) {
        tick(c.elapsed);
        EXPECT_EQ(g_inrush_display_state, c.state) << c.elapsed;
        EXPECT_EQ(g_inrush_elapsed_ms, c.elapsed);
    }
    // The thread started at 10 s was stopped and forgotten when the measurement ended.
    EXPECT_EQ(g_inrush_run.thread, nullptr);
    EXPECT_FALSE(g_inrush_run.running);
}

TEST_F(InrushWindow, EachTestKeepsItsLastSampleAndTheExtremesMoveOnlyOnAStrictChange) {
    run_test({0.2, 0.7, 1.0});
    EXPECT_DOUBLE_EQ(g_inrush_summary.dmax[0][0], 1.0);
    EXPECT_EQ(g_inrush_summary.highest_test[0], 0);
    EXPECT_EQ(g_inrush_summary.lowest_test[0], 0);
    run_test({2.0});
    run_test({0.5});
    EXPECT_EQ(g_inrush_summary.highest_test[0], 1);
    EXPECT_EQ(g_inrush_summary.lowest_test[0], 2);
    run_test({2.0});
    EXPECT_EQ(g_inrush_summary.highest_test[0], 1);
    EXPECT_EQ(g_inrush_summary.lowest_test[0], 2);
    EXPECT_DOUBLE_EQ(inrush_average_without_extremes(g_inrush_summary, 0), 1.5);
    EXPECT_EQ(g_inrush_summary.sample_count, 6);
    // Later ticks of the same stretch and late samples change nothing.
    FlickerResultRecord late = reading(9.0);
    command(INRUSH_MSG_ONE_PHASE, reinterpret_cast<LPARAM>(&late));
    tick(76000);
    EXPECT_DOUBLE_EQ(g_inrush_summary.dmax[0][3], 2.0);
    EXPECT_EQ(g_inrush_summary.highest_test[0], 1);
    // A test that received no sample keeps 0 and moves nothing.
    run_test({});
    EXPECT_DOUBLE_EQ(g_inrush_summary.dmax[0][4], 0.0);
    EXPECT_EQ(g_inrush_summary.lowest_test[0], 2);
}

// The average leaves out the highest and the lowest test: until a test is left beside them the
// line says there is none, never 0.
TEST_F(InrushWindow, TheRunningAverageIsNotApplicableUntilATestIsLeftBesideTheExtremes) {
    EXPECT_EQ(inrush_average_line(), "(Phase 1) Running Average: N/A");
    run_test({3.02514});
    EXPECT_EQ(inrush_average_line(), "(Phase 1) Running Average: N/A");
    RedrawWindow(ui_inrush_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(platform::render_window_png(ui_inrush_window(), "inrush_window_one_test.png"));
    run_test({2.0});  // now the lowest: both tests left out
    EXPECT_EQ(inrush_average_line(), "(Phase 1) Running Average: N/A");
    run_test({2.5});
    EXPECT_EQ(inrush_average_line(), "(Phase 1) Running Average: 2.50000 %");
    // Two equal tests are one extreme: the other counts.
    inrush_reset(ui_inrush_window());
    run_test({1.25});
    run_test({1.25});
    EXPECT_EQ(inrush_average_line(), "(Phase 1) Running Average: 1.25000 %");
}

TEST_F(InrushWindow, AThreePhaseSampleWithAMissingPointerIsIgnoredWhole) {
    g_test_kind = KIND_FLICKER_2013_3PH;
    g_inrush_summary.test_count = 1;
    FlickerResultRecord r[3] = {reading(1.0, -0.5, 0.2), reading(2.0), reading(3.0)};
    const FlickerResultRecord* broken[3] = {&r[0], nullptr, &r[2]};
    command(INRUSH_MSG_THREE_PHASES, reinterpret_cast<LPARAM>(broken));
    command(INRUSH_MSG_THREE_PHASES, 0);
    EXPECT_EQ(g_inrush_samples.sample_count, 0);
    EXPECT_EQ(g_inrush_summary.sample_count, 0);
    const FlickerResultRecord* whole[3] = {&r[0], &r[1], &r[2]};
    command(INRUSH_MSG_THREE_PHASES, reinterpret_cast<LPARAM>(whole));
    ASSERT_EQ(g_inrush_samples.sample_count, 1);
    EXPECT_DOUBLE_EQ(g_inrush_samples.slots[2][0].dmax, 3.0);
    EXPECT_DOUBLE_EQ(g_inrush_samples.slots[0][0].dc, 0.0);  // a negative dc stays at the fresh 0
    EXPECT_DOUBLE_EQ(g_inrush_samples.slots[0][0].tmax, 0.2);
    EXPECT_DOUBLE_EQ(g_inrush_summary.dmax[1][0], 2.0);  // the grid shows the running value
}

TEST_F(InrushWindow, ThePhaseButtonsNeverPassThePhaseCount) {
    g_test_kind = KIND_FLICKER_2013_3PH;
    for (int i = 0; i < 4; ++i) command(ID_INRUSH_NEXT);
    EXPECT_EQ(g_inrush_shown_phase, 2);
    EXPECT_FALSE(enabled(ID_INRUSH_NEXT));
    EXPECT_TRUE(enabled(ID_INRUSH_PREVIOUS));
    char label[16] = {};
    GetWindowTextA(ui_find_control(ID_INRUSH_PHASE), label, sizeof label);
    EXPECT_STREQ(label, "Phase 3");
    for (int i = 0; i < 4; ++i) command(ID_INRUSH_PREVIOUS);
    EXPECT_EQ(g_inrush_shown_phase, 0);
    EXPECT_FALSE(enabled(ID_INRUSH_PREVIOUS));
    g_test_kind = KIND_FLICKER_2013;
    command(ID_INRUSH_NEXT);
    EXPECT_EQ(g_inrush_shown_phase, 0);
    EXPECT_FALSE(enabled(ID_INRUSH_NEXT));
}

TEST_F(InrushWindow, TheGridStandsSixByFourWhenWideAndFourBySixWhenTall) {
    struct Case { RECT area; int columns; };
    for (const Case c : {Case{{0, 0, 600, 300}, 6}, Case{{0, 0, 300, 600}, 4}}) {
        ASSERT_TRUE(inrush_grid_layout(&c.area));
        EXPECT_FALSE(inrush_grid_layout(&c.area));  // the same area lays nothing out again
        const RECT first = g_inrush_hint_cells[INRUSH_TESTS].rect;
        const RECT last_of_row = g_inrush_hint_cells[INRUSH_TESTS + c.columns - 1].rect;
        const RECT next_row = g_inrush_hint_cells[INRUSH_TESTS + c.columns].rect;
        EXPECT_EQ(last_of_row.top, first.top);
        EXPECT_GT(next_row.top, first.top);
        EXPECT_EQ(next_row.left, first.left);
        EXPECT_EQ(first.top, INRUSH_CONTROL_BAND + c.area.bottom / (24 / c.columns) / 2 + 1);  // in client coordinates
    }
}

TEST_F(InrushWindow, ValueCellsCarryTheirRoleAsAHint) {
    UpdateWindow(ui_inrush_window());
    RedrawWindow(ui_inrush_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(g_inrush_hint_cells[INRUSH_TESTS].text, "This test has not been run yet");
    EXPECT_TRUE(g_inrush_hint_cells[INRUSH_TESTS].active);
    EXPECT_FALSE(g_inrush_hint_cells[0].active);  // title cells are never hit
    run_test({1.0});
    run_test({3.0});
    run_test({0.5});
    RedrawWindow(ui_inrush_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(g_inrush_hint_cells[INRUSH_TESTS + 1].text, "The maximum result so far, this is excluded from the average");
    EXPECT_EQ(g_inrush_hint_cells[INRUSH_TESTS + 0].text, "This test is contributing towards the average");
    EXPECT_EQ(g_inrush_hint_cells[INRUSH_TESTS + 2].text, "The active test");  // until the next starts
    EXPECT_EQ(g_inrush_hint_cells[INRUSH_TESTS + 3].text, "This test has not been run yet");
    // Moving over a value cell shows its hint on the hint line.
    const RECT cell = g_inrush_hint_cells[INRUSH_TESTS + 1].rect;
    SendMessageA(ui_inrush_window(), WM_MOUSEMOVE, 0, MAKELPARAM(cell.left + 3, cell.top + 3));
    char hint[128] = {};
    GetWindowTextA(ui_find_control(ID_INRUSH_HINT), hint, sizeof hint);
    EXPECT_STREQ(hint, "The maximum result so far, this is excluded from the average");
}

TEST_F(InrushWindow, ClosingAnIncompleteSeriesAsksAndCancelKeepsEverything) {
    run_test({1.0});
    int asked = 0;
    int answer = IDCANCEL;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& request) {
        ++asked;
        EXPECT_EQ(request.caption, "Inrush Test");
        return answer;
    });
    SendMessageA(ui_inrush_window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(IsWindowVisible(ui_inrush_window()));
    EXPECT_EQ(g_inrush_summary.test_count, 1);
    answer = IDYES;
    SendMessageA(ui_inrush_window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(IsWindowVisible(ui_inrush_window()));
    EXPECT_EQ(g_inrush_summary.test_count, 0);
    // With no test, closing asks nothing.
    ShowWindow(ui_inrush_window(), SW_SHOW);
    SendMessageA(ui_inrush_window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(IsWindowVisible(ui_inrush_window()));
}

TEST_F(InrushWindow, RendersItsGraphGridAndControls) {
    g_test_kind = KIND_FLICKER_2013_3PH;
    for (int t = 0; t < 5; ++t) {
        ++g_inrush_summary.test_count;
        g_inrush_samples = InrushSampleTable{};
        for (int k = 0; k < 40; ++k) {
            const double rise = k < 10 ? 0.0 : 1.0 + 0.2 * t;
            FlickerResultRecord r[3] = {reading(rise, 0.8, 0.1), reading(rise * 0.8, 0.6), reading(rise * 0.6, 0.4)};
            const FlickerResultRecord* table[3] = {&r[0], &r[1], &r[2]};
            command(INRUSH_MSG_THREE_PHASES, reinterpret_cast<LPARAM>(table));
            g_inrush_samples.slots[0][k].time_ms = g_inrush_samples.slots[1][k].time_ms =
                g_inrush_samples.slots[2][k].time_ms = g_inrush_samples.first_sample_ms + 1000 * k;
        }
        if (t < 4) tick(75000);
    }
    g_inrush_display_state = INRUSH_STATE_START_DUT;
    g_inrush_elapsed_ms = 15000;
    RedrawWindow(ui_inrush_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const std::string path = "inrush_window.png";  // beside the test binary, for a look
    ASSERT_TRUE(platform::render_window_png(ui_inrush_window(), path));
    std::printf("rendered %s\n", path.c_str());
    g_inrush_display_state = INRUSH_STATE_NONE;
}

} // namespace
