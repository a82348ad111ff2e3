// The inrush switching test run through the inrush window against the bench's analyser, over a
// short cycle, for an EUT whose switch-on inrush the bench predicts: auto-run with a pause, its
// stop, the reset, a three-phase test, the close sequence and replies that must be refused. Then
// on the whole cycle under the time scale, the EUT fed by the bench's source: every Start switches
// the output on at the test's supply, and a switching measured with the output off never counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "app/startup.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "panes/inrush_data.h"
#include "panes/inrush_window.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "sim/measure/prediction.h"
#include "tests/e2e/bench_devices.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/platform/window_test_support.h"
#include "tests/e2e/settled_filters.h"
#include "tests/platform/gdi_canvas.h"
#include "tests/support/texts_drawn.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr std::uint64_t SHORT_CYCLE_MS = 8000;  // measures from 1 s to 7 s
constexpr std::uint64_t INRUSH_RUN_DEADLINE_MS = 60000;
constexpr int DMAX = 8;
// The EUT switches on 1.5 s after the analyser's start (its reference needs one steady second)
// and off again 2.5 s later, both inside the short cycle's measuring stretch.
constexpr const char* INRUSH_LAB = "supply mains\neut inrush power=1000 peak=8 decay=100 on=1.5 off=4\n";

class InrushRun : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        g_test_kind = KIND_FLICKER_2013;
        g_flicker_settings = FlickerSettings{};
        g_flicker_settings.Minutes = 1.0f;
        g_flicker_settings.PLT = 12;
        g_flicker_settings.Autostart = SETTING_CLEAR;
        g_source_settings = SourceSettings{};
        g_inrush_cycle.length_ms = SHORT_CYCLE_MS;
        g_inrush_filter_step = settled_filters::settled;
        g_flicker_filter_done = false;
    }

    void TearDown() override {
        wait_until([] { return IsWindowEnabled(ui_find_control(ID_INRUSH_CLOSE)) && !g_inrush_run.thread; });
        inrush_reset(ui_inrush_window());
        ShowWindow(ui_inrush_window(), SW_HIDE);
        g_inrush_cycle = InrushCycle{};
        g_inrush_filter_step = nullptr;
        g_flicker_filter_done = false;
        stop_bench();
        WizardFixture::TearDown();
    }

    void open(const std::string& lab) {
        lab_text = lab;
        start_bench(lab);
        inrush_window_open();
        deliver_posted();
        ASSERT_TRUE(IsWindowVisible(ui_inrush_window()));
        ASSERT_TRUE(IsWindowEnabled(ui_find_control(ID_INRUSH_START)));
    }

    // What the bench's analyser reports to a poll some seconds after its start.
    double predicted_dmax(int phases, int phase) const {
        const sim::Scenario scenario = sim::Scenario::parse("device LMQ5531\n" + lab_text);
        return sim::measure::predicted_flicker_readings(scenario.eut, scenario.supply.mains_model, 5.0, phases,
                                                        phase)[DMAX];
    }

    static void command(int id) { SendMessageA(ui_inrush_window(), WM_COMMAND, id, 0); }
    static void tick_box(int id, bool on) {
        SendMessageA(ui_find_control(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    static std::string text_of(int id) {
        char text[128] = {};
        GetWindowTextA(ui_find_control(id), text, sizeof text);
        return text;
    }
    static bool enabled(int id) { return IsWindowEnabled(ui_find_control(id)) != FALSE; }
    static bool visible(int id) { return IsWindowVisible(ui_find_control(id)) != FALSE; }

    template <typename Condition>
    static void wait_until(Condition done) { Fixture::wait_until(done, INRUSH_RUN_DEADLINE_MS); }

    static void wait_answering_for(std::uint64_t ms) {
        const std::uint64_t end = clock_ms() + ms;
        wait_until([end] { return clock_ms() >= end; });
    }

    static bool test_ended(int n) { return g_inrush_ended_test == n && !g_inrush_run.thread; }

    // Waits until the bench has received the command n times, then checks it came no more.
    void arrived(const std::string& command, long n) const {
        wait_until([&] { return count_of(command) >= n; });
        EXPECT_EQ(count_of(command), n) << command;
    }

    long count_of(const std::string& command) const {
        const std::vector<std::string> all = bench->commands(0);
        return std::count(all.begin(), all.end(), command);
    }

    std::string lab_text;

    // The grid of test cells as the window draws it: each value cell's fill, words and hint.
    struct Grid {
        std::vector<COLORREF> fills;
        std::vector<std::string> values;
        std::vector<std::string> hints;
    };
    static Grid drawn_grid() {
        const RECT& area = g_inrush_geometry.grid;
        gdi_test::Canvas canvas(area.right + 1, area.bottom + 1);
        texts_drawn::Listener heard;
        inrush_paint_grid(canvas.dc(), &area);
        const std::vector<std::string> texts = heard.texts();  // the titles, then the values
        const gdi_test::Canvas::Pixels pixels = canvas.pixels();
        Grid grid;
        for (int i = 0; i < INRUSH_TESTS; ++i) {
            const TextCell& cell = g_inrush_hint_cells[INRUSH_TESTS + i];
            grid.fills.push_back(pixels(cell.rect.left + 2, cell.rect.top - INRUSH_CONTROL_BAND + 2));
            const std::size_t at = static_cast<std::size_t>(INRUSH_TESTS + i);
            grid.values.push_back(at < texts.size() ? texts[at] : "");
            grid.hints.push_back(cell.text);
        }
        return grid;
    }
};

constexpr COLORREF HIGHEST_CELL = RGB(255, 80, 80);
constexpr COLORREF ACTIVE_CELL = RGB(255, 255, 80);
constexpr const char* NO_VALUE = "-.----- %";

TEST_F(InrushRun, AutoRunWithAPauseMeasuresEachSwitchOnAsTheBenchPredictsUntilStopped) {
    open(INRUSH_LAB);
    tick_box(ID_INRUSH_AUTO_RUN, true);
    tick_box(ID_INRUSH_BEEPS, true);
    tick_box(ID_INRUSH_PAUSE, true);
    SetWindowTextA(ui_find_control(ID_INRUSH_PAUSE_SECONDS), "2");
    command(ID_INRUSH_START);
    EXPECT_EQ(g_inrush_summary.test_count, 1);
    EXPECT_FALSE(enabled(ID_INRUSH_CLOSE));
    EXPECT_EQ(text_of(ID_INRUSH_TEST_NUMBER), "Test No.\n1/24");

    // Test 1 ends; the pause counts down in place of its controls, then test 2 starts by itself.
    wait_until([] { return test_ended(1) && visible(ID_INRUSH_PAUSE_COUNTDOWN); });
    EXPECT_FALSE(visible(ID_INRUSH_PAUSE));
    wait_until([] { return text_of(ID_INRUSH_PAUSE_COUNTDOWN).rfind("Test begins in: \n", 0) == 0; });
    wait_until([] { return g_inrush_summary.test_count == 2; });
    EXPECT_EQ(text_of(ID_INRUSH_TEST_NUMBER), "Test No.\n2/24");
    wait_until([] { return g_inrush_samples.sample_count >= 20; });
    RedrawWindow(ui_inrush_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(platform::render_window_png(ui_inrush_window(), "inrush_run.png"));  // beside the test binary

    // Test 2 ends; unticking Auto-Run during its pause stops the series when the pause is over.
    wait_until_message([] { return test_ended(2) && visible(ID_INRUSH_PAUSE_COUNTDOWN); }, INRUSH_RUN_DEADLINE_MS);
    tick_box(ID_INRUSH_AUTO_RUN, false);
    wait_until([] { return enabled(ID_INRUSH_START); });
    EXPECT_EQ(g_inrush_summary.test_count, 2);
    EXPECT_TRUE(visible(ID_INRUSH_PAUSE));
    EXPECT_FALSE(enabled(ID_INRUSH_PAUSE));
    EXPECT_TRUE(enabled(ID_INRUSH_CLOSE));

    const double predicted = predicted_dmax(1, 0);
    ASSERT_GT(predicted, 1.0);  // the inrush is far above the steady step (0.76 %)
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(g_inrush_summary.dmax[0][t], predicted, 1e-4 * predicted);
    }
    EXPECT_GT(g_inrush_summary.peak_tmax[0], 0.0);
    EXPECT_GT(g_inrush_summary.sample_count, 20);
    EXPECT_NEAR(inrush_average_vrms(g_inrush_summary, 0), 229.0, 2.0);
    // A single-phase test polls FLICKER? alone and starts and stops the analyser once a test.
    arrived("stop", 3);  // one after the filters' trigger, one a test
    EXPECT_EQ(count_of("NEWLOC"), 0);
    EXPECT_EQ(count_of("SUSPEND,OFF"), 0);
    EXPECT_EQ(count_of("start"), 6);
    EXPECT_GT(count_of("FLICKER?"), 20);

    // Clear, confirmed, starts the series afresh.
    std::vector<std::string> asked;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& request) {
        asked.push_back(request.text);
        return IDYES;
    });
    command(ID_INRUSH_CLEAR);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Are you sure you want to clear the inrush data?");
    EXPECT_EQ(g_inrush_summary.test_count, 0);
    EXPECT_DOUBLE_EQ(g_inrush_summary.dmax[0][0], 0.0);
    EXPECT_EQ(text_of(ID_INRUSH_TEST_NUMBER), "Test No.\n0/24");
    EXPECT_TRUE(enabled(ID_INRUSH_START));
    EXPECT_FALSE(g_flicker_filter_done);
}

TEST_F(InrushRun, AThreePhaseTestLocksEachPollAndJudgesEveryPhase) {
    open(INRUSH_LAB);
    g_test_kind = KIND_FLICKER_2013_3PH;
    // The test set-up before the inrush window wires the analyser for three phases.
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_send("WIRING,3PHASE\n", &g_analyser_link);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    command(ID_INRUSH_START);
    wait_until([] { return test_ended(1); });
    EXPECT_TRUE(enabled(ID_INRUSH_START));
    arrived("stop", 2);
    EXPECT_EQ(count_of("SUSPEND,OFF"), 1);
    EXPECT_EQ(count_of("NEWLOC"), count_of("FLICKER,PHASE1?"));
    EXPECT_EQ(count_of("FLICKER,PHASE3?"), count_of("FLICKER,PHASE1?"));
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const double predicted = predicted_dmax(3, p);
        EXPECT_GT(predicted, 1.0);
        EXPECT_NEAR(g_inrush_summary.dmax[p][0], predicted, 1e-4 * predicted);
    }
}

TEST_F(InrushRun, ShowingAndClosingSetAndRestoreTheFlickerPeriod) {
    open(INRUSH_LAB);
    arrived("config,126,2", 1);
    g_flicker_filter_done = true;
    SendMessageA(ui_inrush_window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(ui_inrush_window()));
    arrived("config,127,12", 1);
    const std::vector<std::string> all = bench->commands(0, true);
    const auto period = std::find(all.begin(), all.end(), "config,126,38");
    ASSERT_NE(period, all.end());
    ASSERT_NE(period, all.begin());
    EXPECT_EQ(*(period - 1), "\x14");
    ASSERT_NE(period + 1, all.end());
    EXPECT_EQ(*(period + 1), "config,127,12");
    EXPECT_FALSE(g_flicker_filter_done);
}

TEST_F(InrushRun, ClosingWithAutostartStartsTheFlickerTestAboutASecondLater) {
    open(INRUSH_LAB);
    g_flicker_settings.Autostart = SETTING_TICKED;
    g_flicker_run_state = 0;
    // A stand-in for the test window records the start command it is sent.
    const HWND test_window = ui_wizard_test_window();
    g_wizard_test_window = window_test::make_top_level(window_test::register_class("InrushAutostartTarget"));
    window_test::seen().clear();
    const auto started = [] {
        return std::any_of(window_test::seen().begin(), window_test::seen().end(), [](const window_test::Seen& m) {
            return m.hwnd == ui_wizard_test_window() && m.msg == WM_COMMAND && LOWORD(m.wparam) == CMD_TEST_WINDOW_START;
        });
    };
    const std::uint64_t closed = clock_ms();
    SendMessageA(ui_inrush_window(), WM_CLOSE, 0, 0);
    wait_until(started);
    EXPECT_GE(clock_ms() - closed, 900u);
    wait_answering_for(1500);
    EXPECT_EQ(std::count_if(window_test::seen().begin(), window_test::seen().end(),
                            [](const window_test::Seen& m) { return m.msg == WM_COMMAND; }),
              1);  // once, not again
    DestroyWindow(ui_wizard_test_window());
    g_wizard_test_window = test_window;
}

TEST_F(InrushRun, AReplyThatIsShortGarbledOrOutOfRangeIsRefusedAndTheCycleGoesOn) {
    g_inrush_cycle.length_ms = SHORT_CYCLE_MS / 2;  // the faults fire before the EUT switches on
    struct Case { const char* fault; };
    for (const Case c : {Case{"fault garbage block=3 times=1\n"}, Case{"fault miscount block=3 values=10 times=1\n"},
                         Case{"fault replace word=flicker? at=0 times=1 text=50,230,0,0,0,0,0,0,500,0,0\n"}}) {
        SCOPED_TRACE(c.fault);
        open(std::string(INRUSH_LAB) + c.fault);
        command(ID_INRUSH_START);
        wait_until([] { return test_ended(1); });
        EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                                [](const auto& b) { return b.text == "Error getting Inrush data"; }),
                  1);
        // The thread stopped at the bad reply; the test ended with what came before it.
        arrived("stop", 2);
        EXPECT_LE(count_of("FLICKER?"), 3);
        EXPECT_LT(g_inrush_summary.dmax[0][0], 1.0);
        EXPECT_TRUE(enabled(ID_INRUSH_START));
        boxes.clear();
        inrush_reset(ui_inrush_window());
        stop_bench();
    }
}

using bench_devices::kAnalyser;
using bench_devices::kSource;

// The whole 80 s cycle in about two seconds.
constexpr double kCycleScale = 40.0;
// Generous in real time, on the scaled clock the waits read.
constexpr std::uint64_t kScaledDeadlineMs = static_cast<std::uint64_t>(30000 * kCycleScale);
// The EUT switches on 1.5 s after the analyser's start, inside the measuring stretch; the bench's
// source feeds it, so with the output off it draws nothing.
constexpr const char* kSourceLab = "device TQA06\neut inrush power=1000 peak=8 decay=100 on=1.5 off=4\n";
constexpr const char* kNotCounted =
    "The source output was off during this test, so it is not counted. Press Start to run it again.";

class InrushOnSource : public InrushRun {
protected:
    void SetUp() override {
        InrushRun::SetUp();
        g_inrush_cycle = InrushCycle{};
        saved_ui = set_comms_ui(comms_window_ui());
        g_source_settings.using_source = 1;
        g_source_settings.frequency_hz = 50.0;
        g_source_settings.voltage_v = 230.0;
    }

    void TearDown() override {
        wait_for([] { return IsWindowEnabled(ui_find_control(ID_INRUSH_CLOSE)) && !g_inrush_run.thread; });
        InrushRun::TearDown();
        platform::set_time_scale(1.0);
        comms_open_close(LINK_CLOSE, &g_source_link);
        g_source_link = ConnectionRecord{};
        g_source_output_on = false;
        g_source_settings = SourceSettings{};
        set_comms_ui(saved_ui);
    }

    // The bench's analyser and, when the lab has one, its source on the program's links; the
    // inrush window open under the time scale.
    void open_scaled(const std::string& lab, bool source_connected) {
        sim::BenchOptions options;
        options.time_scale = kCycleScale;
        lab_text = lab;
        start_bench(lab, nullptr, "", options);
        platform::set_time_scale(kCycleScale);
        if (source_connected) immunity_bench::wire(g_source_link, *bench, kSource, MODEL_TQA_SINGLE_PHASE);
        inrush_window_open();
        deliver_posted();
        ASSERT_TRUE(IsWindowEnabled(ui_find_control(ID_INRUSH_START)));
    }

    template <typename Condition>
    static void wait_for(Condition done) { Fixture::wait_until(done, kScaledDeadlineMs); }
    template <typename Condition>
    static void wait_for_message(Condition done) { Fixture::wait_until_message(done, kScaledDeadlineMs); }

    static bool ticked(int id) { return SendMessageA(ui_find_control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

    long boxes_saying(const std::string& text) const {
        return std::count_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.text == text; });
    }

    CommsUi saved_ui;
};

// Test 1 leaves the output on; the engineer shuts the source down; the next Start sends the
// test's supply and reads it back, switches the output on and confirms it before the analyser
// starts test 2, which measures the same switching as test 1.
TEST_F(InrushOnSource, AStartAfterAShutdownSwitchesTheSourceOnAtTheTestsSupplyBeforeMeasuring) {
    g_source_settings.output_on_after_test = 1;
    ASSERT_NO_FATAL_FAILURE(open_scaled(kSourceLab, true));
    command(ID_INRUSH_START);
    wait_for([] { return test_ended(1); });
    ASSERT_TRUE(bench->device_state(kSource).output_on);
    ASSERT_TRUE(g_flicker_filter_done);  // the filter wait is not run again

    command(ID_INRUSH_SHUTDOWN);
    EXPECT_EQ(text_of(ID_INRUSH_SOURCE_STATUS), "OFF");
    wait_for([this] { return !bench->device_state(kSource).output_on; });
    const std::size_t shut_down = bench->exchanges().size();
    command(ID_INRUSH_START);
    EXPECT_EQ(text_of(ID_INRUSH_SOURCE_STATUS), "ON");
    wait_for([] { return test_ended(2); });
    EXPECT_EQ(boxes.size(), 0u);

    // What the devices received after the shutdown, and the source's replies, in one order.
    std::vector<std::string> log;
    const std::vector<sim::Exchange> all = bench->exchanges();
    for (std::size_t i = shut_down; i < all.size(); ++i) {
        const sim::Exchange& e = all[i];
        std::string text = e.text;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const bool source = e.device == kSource;
        if (e.direction == sim::Exchange::Direction::received) log.push_back((source ? "source: " : "analyser: ") + text);
        else if (source) log.push_back("source said: " + text);
    }
    const auto at = [&log](const std::string& line, std::size_t from = 0) {
        return std::find(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end(), line) -
               log.begin();
    };
    const std::size_t measuring = at("analyser: start");
    const std::size_t on = at("source: Output,on");
    ASSERT_LT(measuring, log.size()) << testing::PrintToString(log);
    EXPECT_LT(on, measuring) << testing::PrintToString(log);
    struct ReadBack {
        const char* sent;
        const char* asked;
        const char* answered;
    };
    for (const ReadBack r : {ReadBack{"source: Frequency,50.00", "source: config,38?", "source said: 50.00"},
                             ReadBack{"source: amplitude,ch1a,230.00", "source: config,39?", "source said: 230.00"}}) {
        SCOPED_TRACE(r.sent);
        const std::size_t sent = at(r.sent);
        const std::size_t asked = at(r.asked, sent);
        EXPECT_LT(sent, asked) << testing::PrintToString(log);
        EXPECT_LT(at(r.answered, asked), on) << testing::PrintToString(log);
    }
    const std::size_t confirmed = at("source: relay?", on);
    EXPECT_LT(confirmed, measuring) << testing::PrintToString(log);
    EXPECT_LT(at("source said: 1", confirmed), measuring) << testing::PrintToString(log);

    EXPECT_EQ(g_inrush_summary.test_count, 2);
    EXPECT_GT(g_inrush_summary.dmax[0][0], 1.0);  // far above the steady step
    EXPECT_NEAR(g_inrush_summary.dmax[0][1], g_inrush_summary.dmax[0][0], 0.05 * g_inrush_summary.dmax[0][0]);
    EXPECT_NEAR(inrush_average_vrms(g_inrush_summary, 0), 229.0, 2.0);
}

// The engineer shuts the source down while test 2 of an automatic series waits for the EUT: the
// test runs out but is not counted (the series stands as after test 1), they are told, and the
// series does not go on to switch the source on again by itself.
TEST_F(InrushOnSource, AShutdownDuringATestLeavesItUncountedAndStopsTheAutoRun) {
    ASSERT_NO_FATAL_FAILURE(open_scaled(kSourceLab, true));
    tick_box(ID_INRUSH_AUTO_RUN, true);
    command(ID_INRUSH_START);
    wait_for_message([] { return test_ended(1); });
    const InrushSummary after_test_1 = g_inrush_summary;
    ASSERT_GT(after_test_1.dmax[0][0], 1.0);

    wait_for_message([] { return g_inrush_summary.test_count == 2 && g_inrush_display_state == INRUSH_STATE_START_DUT; });
    command(ID_INRUSH_SHUTDOWN);
    EXPECT_FALSE(ticked(ID_INRUSH_AUTO_RUN));
    wait_for([this] { return boxes_saying(kNotCounted) == 1 && enabled(ID_INRUSH_START); });
    wait_answering_for(20000);  // no further test starts by itself

    EXPECT_EQ(g_inrush_summary.test_count, 1);
    EXPECT_EQ(text_of(ID_INRUSH_TEST_NUMBER), "Test No.\n1/24");
    EXPECT_DOUBLE_EQ(g_inrush_summary.dmax[0][1], 0.0);
    EXPECT_DOUBLE_EQ(g_inrush_summary.dmax[0][0], after_test_1.dmax[0][0]);
    EXPECT_EQ(g_inrush_summary.sample_count, after_test_1.sample_count);
    EXPECT_DOUBLE_EQ(inrush_average_vrms(g_inrush_summary, 0), inrush_average_vrms(after_test_1, 0));
    EXPECT_DOUBLE_EQ(g_inrush_summary.peak_tmax[0], after_test_1.peak_tmax[0]);
    EXPECT_EQ(g_inrush_summary.highest_test[0], after_test_1.highest_test[0]);
    EXPECT_EQ(g_inrush_summary.lowest_test[0], after_test_1.lowest_test[0]);
    EXPECT_TRUE(enabled(ID_INRUSH_CLOSE));
    EXPECT_FALSE(bench->device_state(kSource).output_on);
}

// Without a connected source (a stored test continued without connecting it) the engineer powers
// the EUT: Start asks nothing of a source, and the test measures and counts.
TEST_F(InrushOnSource, WithoutAConnectedSourceTheEngineerPowersTheEutAndTheTestCounts) {
    ASSERT_NO_FATAL_FAILURE(open_scaled(INRUSH_LAB, false));
    command(ID_INRUSH_START);
    EXPECT_EQ(g_inrush_summary.test_count, 1);
    wait_for([] { return test_ended(1); });
    EXPECT_EQ(boxes.size(), 0u);
    EXPECT_GT(g_inrush_summary.dmax[0][0], 1.0);
}

// A test not run has no value, so it is never ranked the highest; the test under way is the
// active one from the first switching on, without a value until its first sample.
TEST_F(InrushRun, OnlyATestRunIsRankedAndTheRunningTestIsActiveFromTheFirst) {
    open(INRUSH_LAB);
    const auto expect_unranked = [](const Grid& grid, int from) {
        for (int i = from; i < INRUSH_TESTS; ++i) {
            SCOPED_TRACE("test " + std::to_string(i + 1));
            EXPECT_EQ(grid.fills[static_cast<std::size_t>(i)], RGB(0, 0, 0));
            EXPECT_EQ(grid.values[static_cast<std::size_t>(i)], NO_VALUE);
            EXPECT_EQ(grid.hints[static_cast<std::size_t>(i)], "This test has not been run yet");
        }
    };
    expect_unranked(drawn_grid(), 0);

    command(ID_INRUSH_START);
    ASSERT_EQ(g_inrush_summary.test_count, 1);
    Grid grid = drawn_grid();
    EXPECT_EQ(grid.fills[0], ACTIVE_CELL);
    EXPECT_EQ(grid.values[0], NO_VALUE) << "no sample yet";
    EXPECT_EQ(grid.hints[0], "The active test");
    expect_unranked(grid, 1);
    wait_until([] { return g_inrush_samples.sample_count >= 3; });
    grid = drawn_grid();
    EXPECT_EQ(grid.fills[0], ACTIVE_CELL) << "during its switching";
    EXPECT_NE(grid.values[0], NO_VALUE);
    RedrawWindow(ui_inrush_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(platform::render_window_png(ui_inrush_window(), "inrush_first_switching.png"));  // beside the test binary
    wait_until([] { return test_ended(1); });
    grid = drawn_grid();
    EXPECT_EQ(grid.fills[0], ACTIVE_CELL) << "until the next test starts";
    char measured[32];
    std::snprintf(measured, sizeof measured, "%0.5f %%", g_inrush_summary.dmax[0][0]);
    EXPECT_EQ(grid.values[0], measured);
    expect_unranked(grid, 1);

    command(ID_INRUSH_START);
    wait_until([] { return g_inrush_samples.sample_count >= 3; });
    grid = drawn_grid();
    EXPECT_EQ(grid.fills[1], ACTIVE_CELL);
    EXPECT_EQ(grid.fills[0], HIGHEST_CELL) << "the one test run, now ranked";
    EXPECT_EQ(grid.values[0], measured);
    expect_unranked(grid, 2);
    wait_until([] { return test_ended(2); });

    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDYES; });
    command(ID_INRUSH_CLEAR);
    ASSERT_EQ(g_inrush_summary.test_count, 0);
    expect_unranked(drawn_grid(), 0);
}

} // namespace
