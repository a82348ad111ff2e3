// Flicker tests run through the wizard test window against the bench's analyser: set-up, a short
// two-period run to its verdict, and the runs that end early.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/neighbour_services.h"
#include "app/setting_up.h"
#include "app/settings.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "files/flicker_file.h"
#include "panes/inrush_window.h"
#include "platform/platform.h"
#include "sim/bench.h"
#include "sim/lab.h"
#include "sim/measure/session.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/harm_run.h"
#include "testrun/processing_filters.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/e2e/settled_filters.h"
#include "wizard/test_settings.h"

namespace {

constexpr std::uint64_t FLICKER_RUN_DEADLINE_MS = 90000;

// A switching load that stays within the limits, and one whose changes fail Pst and dmax.
constexpr const char* passing_eut = "eut switching power=1000 step=100 rate=1\n";
constexpr const char* failing_eut = "eut switching power=1000 step=7000 rate=120\n";

using test_window_bench::FILTERS_CANCEL_BUTTON;
using test_window_bench::FILTERS_SKIP_BUTTON;
using test_window_bench::press_filters_button;

class FlickerRun : public test_window_bench::Fixture {
protected:
    void TearDown() override {
        close_flicker_window();
        WizardFixture::TearDown();
    }

    void start_bench(const std::string& lab) { Fixture::start_bench(lab, "ORVANTA,LMQ5531,1,2_170"); }

    static void settings(int kind) {
        flicker_settings(kind);
        g_flicker_filter_step = settled_filters::passed;
    }

    void begin() {
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
        ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING);
    }

    // Message boxes answered Yes (the stop question, Zmax, the filters' skip), the others OK.
    void answer_yes() {
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return (request.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
        });
    }

    // A single-phase test begun and started through the "Processing Filters" dialog, whose
    // `button` is pressed.
    void start_through_filters(int button) {
        start_bench(std::string("supply mains\n") + passing_eut);
        settings(KIND_FLICKER_2013);
        g_flicker_filter_step = nullptr;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        wizard_test::AnsweredThread presser = press_filters_button(button);
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
        presser.join();
    }

    static bool finished() { return g_flicker_run_state == FLICKER_FINISHED && !g_flicker_measure.thread; }

    template <typename Condition>
    static void wait_until(Condition done) { Fixture::wait_until(done, FLICKER_RUN_DEADLINE_MS); }

    static int readings_kept(int phase) {
        int n = 0;
        for (const PstEntry& e : g_flicker_phase_data[phase].pst_list) n += e.sample_count;
        return n;
    }

    bool sent(const std::string& command) const {
        const std::vector<std::string> all = bench->commands(0);
        return std::find(all.begin(), all.end(), command) != all.end();
    }

    // The Pst of each period and phase as the bench's flickermeter computes it for this lab: the
    // same lab measured offline, window by window, for two ten-second periods.
    static std::vector<std::vector<double>> bench_pst(const std::string& lab_text, int phases) {
        sim::Lab lab(sim::Scenario::parse("device LMQ5531\n" + lab_text));
        lab.rig().use_reference_impedance(true);
        sim::measure::Session session(lab.rig());
        const auto start = sim::measure::SteadyClock::now();
        session.start(start, phases, 10.0, sim::measure::Lamp::v230_50hz);
        for (int second = 1; second <= 21; ++second) session.advance(start + std::chrono::seconds(second));
        std::vector<std::vector<double>> pst;
        for (int p = 0; p < phases; ++p) pst.push_back(session.pst_values(p));
        return pst;
    }

    // Runs a test of `kind` on the lab to its natural end and checks the verdict of every phase,
    // its rows, the readings kept and each Pst against the bench's flickermeter. The finished
    // test stays in the window.
    void run_to_verdict(int kind, const std::string& eut, bool passes) {
        const std::string lab = "supply mains\n" + eut;
        const int phases = flicker_phase_count(kind);
        start_bench(lab);
        settings(kind);
        begin();
        wait_until(finished);
        EXPECT_TRUE(sent("IEC610,VOLTAG,NORMAL,33,2"));
        EXPECT_FALSE(g_flicker_cancelled);
        const std::vector<std::vector<double>> expected = bench_pst(lab, phases);
        for (int p = 0; p < phases; ++p) {
            SCOPED_TRACE(p + 1);
            ASSERT_EQ(g_flicker_series[p].first.size(), 2u);
            ASSERT_GE(expected[static_cast<std::size_t>(p)].size(), 2u);
            for (std::size_t s = 0; s < 2; ++s) {
                const double bench_value = expected[static_cast<std::size_t>(p)][s];
                EXPECT_GT(g_flicker_series[p].first[s], 0.0);
                EXPECT_NEAR(g_flicker_series[p].first[s], bench_value, 0.05 * bench_value) << "period " << s + 1;
            }
            EXPECT_EQ(g_flicker_phase_verdict[p] == FLICKER_PASS, passes) << g_flicker_phase_verdict[p];
            EXPECT_GE(readings_kept(p), 20);
            EXPECT_EQ(readings_kept(p), readings_kept(0));
        }
        EXPECT_EQ(list_rows(ID_FLICKER_RESULTS), 2 * phases);
        const int kept = readings_kept(0);
        EXPECT_EQ(list_rows(ID_FLICKER_TABLE), phases * kept);
        EXPECT_EQ(flicker_cache_entry_count(), kept);
        char caption[16] = {};
        GetWindowTextA(ui_find_control(ID_FLICKER_START), caption, sizeof caption);
        EXPECT_STREQ(caption, "Clear");
    }

    // Clears the finished test and closes the window, ready for the next case.
    void clear_run() {
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_RUN_ENDED, 1);  // nothing more to end
        flicker_test_clear(ui_wizard_test_window(), false);
        g_flicker_run_state = FLICKER_IDLE;
        g_flicker_filter_done = false;
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        bench->stop();
    }
};

TEST_F(FlickerRun, ASinglePhaseTestRunsBothPeriodsToItsVerdict) {
    for (const auto& [eut, passes] : {std::pair{passing_eut, true}, std::pair{failing_eut, false}}) {
        SCOPED_TRACE(eut);
        run_to_verdict(KIND_FLICKER_2013, eut, passes);
        clear_run();
    }
}

TEST_F(FlickerRun, AThreePhaseTestRunsBothPeriodsToItsVerdictOnEveryPhase) {
    for (const auto& [eut, passes] : {std::pair{passing_eut, true}, std::pair{failing_eut, false}}) {
        SCOPED_TRACE(eut);
        run_to_verdict(KIND_FLICKER_2013_3PH, eut, passes);
        clear_run();
    }
}

// The Real Time panel's D is the change in volts ("D - The absolute voltage change in volts"),
// Dmax the same change in percent of 230 V: 1200 W switched through the reference impedance is
// about 2.1 V, 0.9 %.
TEST_F(FlickerRun, ThePanelsDReadsInVoltsWhereDmaxReadsInPercent) {
    start_bench("supply mains\neut switching power=300 step=1200 rate=30\n");
    settings(KIND_FLICKER_2013);
    begin();
    wait_until(finished);
    double largest_d = 0.0, largest_dmax = 0.0;
    for (const PstEntry& e : g_flicker_phase_data[0].pst_list)
        for (const FlickerResultRecord& r : e.samples) {
            largest_d = std::max(largest_d, r.value(7));
            largest_dmax = std::max(largest_dmax, r.value(8));
        }
    const double step_volts = 1200.0 / 230.0 * 0.4;
    EXPECT_NEAR(largest_dmax, 100.0 * step_volts / 230.0, 0.1);
    EXPECT_NEAR(largest_d, step_volts, 0.15 * step_volts);
    EXPECT_NEAR(largest_d, 230.0 * largest_dmax / 100.0, 0.05 * largest_d);
}

// The finished test, saved and loaded back into a cleared window, shows the same rows and verdicts.
TEST_F(FlickerRun, ATwoPhaseTestRunsToItsVerdictAndLoadsBackFromItsFile) {
    run_to_verdict(KIND_FLICKER_2013_2PH, failing_eut, false);
    // The end of a test lists the Pst rows phase by phase, a loaded test period by period.
    auto sorted = [](std::vector<std::string> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const std::vector<std::string> results = sorted(list_text(ID_FLICKER_RESULTS, 5));
    const std::vector<std::string> table = list_text(ID_FLICKER_TABLE, 14);
    const int verdicts[2] = {g_flicker_phase_verdict[0], g_flicker_phase_verdict[1]};
    const std::string file = (std::filesystem::path(wizard_test::program_start().home) / "two-phase.vavozo").string();
    ASSERT_TRUE(flicker_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                   g_standard_set));

    flicker_test_clear(ui_wizard_test_window(), false);
    ASSERT_EQ(list_rows(ID_FLICKER_RESULTS), 0);
    ASSERT_EQ(list_rows(ID_FLICKER_TABLE), 0);
    g_flicker_phase_verdict[0] = g_flicker_phase_verdict[1] = FLICKER_NO_RESULTS - 1;
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    std::atomic<std::int32_t> status{0};
    SettingUpTask task{};
    task.status = &status;
    flicker_load_thread(&task);
    EXPECT_EQ(status.load(), 1);
    EXPECT_EQ(sorted(list_text(ID_FLICKER_RESULTS, 5)), results);
    EXPECT_EQ(list_text(ID_FLICKER_TABLE, 14), table);
    EXPECT_EQ(g_flicker_phase_verdict[0], verdicts[0]);
    EXPECT_EQ(g_flicker_phase_verdict[1], verdicts[1]);
}

// A failed phase of a test above 16 A offers Zmax; the engineer's Yes works it out and shows it.
TEST_F(FlickerRun, AFailedTestAbove16AOffersZmaxAndShowsIt) {
    answer_yes();
    run_to_verdict(KIND_FLICKER_HC_2017, failing_eut, false);
    auto box = [this](const char* title) {
        return std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.caption == title; });
    };
    const auto question = box("Calculate Zmax?");
    ASSERT_NE(question, boxes.end());
    EXPECT_EQ(question->text, "Testing on phase 1 has failed, would you like to calculate Zmax for this phase?");
    ASSERT_TRUE(g_flicker_zmax_done[0]);
    EXPECT_GT(g_flicker_zmax[0], 0.0);
    EXPECT_LT(g_flicker_zmax[0], flicker_reference_impedance());  // it failed at the reference impedance
    char shown[64];
    std::snprintf(shown, sizeof shown, "Zmax has been calculated as: %0.3f Ohms", g_flicker_zmax[0]);
    const auto answer = box("Zmax");
    ASSERT_NE(answer, boxes.end());
    EXPECT_EQ(answer->text, shown);
}

TEST_F(FlickerRun, CancellingTheFilterWaitAbandonsTheStart) {
    start_through_filters(FILTERS_CANCEL_BUTTON);
    EXPECT_EQ(g_flicker_run_state, FLICKER_IDLE);
    EXPECT_FALSE(g_flicker_filter_done);
    EXPECT_EQ(g_flicker_measure.thread, nullptr);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Filtering Cancelled");
}

TEST_F(FlickerRun, SkippingTheFilterWaitMarksEveryResultInvalid) {
    answer_yes();
    start_through_filters(FILTERS_SKIP_BUTTON);
    ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING);
    EXPECT_TRUE(g_flicker_invalid);
    wait_until([] { return readings_kept(0) >= 3; });
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);  // stop, confirmed
    wait_until(finished);
    const std::vector<std::string> rows = list_text(ID_FLICKER_RESULTS, 5);
    ASSERT_FALSE(rows.empty());
    for (const std::string& row : rows) EXPECT_NE(row.find("\tINVALID - "), std::string::npos) << row;
}

TEST_F(FlickerRun, ANewTestWithAutostartStartsByItself) {
    start_bench(std::string("supply mains\n") + passing_eut);
    settings(KIND_FLICKER_2013);
    g_flicker_settings.Autostart = 2;
    ASSERT_TRUE(wizard_begin_test(false));
    EXPECT_NE(g_test_autostart_timer, nullptr);
    EXPECT_EQ(g_flicker_run_state, FLICKER_IDLE);
    wait_until([] { return g_flicker_run_state == FLICKER_RUNNING; });
    EXPECT_EQ(g_test_autostart_timer, nullptr);
    EXPECT_NE(g_flicker_measure.thread, nullptr);
}

// With Inrush ticked too, half a second after the window shows only the inrush window opens.
TEST_F(FlickerRun, ANewTestWithInrushTickedOpensOnlyTheInrushWindow) {
    start_bench(std::string("supply mains\n") + passing_eut);
    settings(KIND_FLICKER_2013);
    g_flicker_settings.Autostart = 2;
    g_flicker_settings.Inrush = 2;
    ASSERT_TRUE(wizard_begin_test(false));
    EXPECT_NE(g_test_autostart_timer, nullptr);
    EXPECT_FALSE(IsWindowEnabled(ui_find_control(ID_FLICKER_VIEW_RESULTS)));
    EXPECT_FALSE(IsWindowEnabled(ui_find_control(ID_FLICKER_EXPORT))) << "no inrush results to export yet";
    wait_until([] { return IsWindowVisible(ui_inrush_window()) != FALSE; });
    EXPECT_EQ(g_flicker_run_state, FLICKER_IDLE);
    EXPECT_EQ(g_flicker_measure.thread, nullptr);
    ShowWindow(ui_inrush_window(), SW_HIDE);
}

TEST_F(FlickerRun, ACancelledRunEndsWithTheReadingsItTook) {
    start_bench("supply mains\neut switching power=1000 step=100 rate=6\n");
    settings(KIND_FLICKER_2013);
    begin();
    wait_until([] { return readings_kept(0) >= 5; });
    answer_yes();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
    wait_until(finished);
    EXPECT_TRUE(g_flicker_cancelled);
    const int kept = readings_kept(0);
    EXPECT_GE(kept, 5);
    EXPECT_EQ(list_rows(ID_FLICKER_TABLE), kept);
    EXPECT_EQ(flicker_cache_entry_count(), kept);

    // Shown again as a stored test: the same rows and verdict.
    const int pst_rows = list_rows(ID_FLICKER_RESULTS);
    const int verdict = g_flicker_phase_verdict[0];
    EXPECT_GE(pst_rows, 1);
    g_flicker_phase_verdict[0] = FLICKER_NO_RESULTS - 1;
    std::atomic<std::int32_t> status{0};
    SettingUpTask task{};
    task.status = &status;
    flicker_load_thread(&task);
    EXPECT_EQ(status.load(), 1);
    EXPECT_EQ(list_rows(ID_FLICKER_TABLE), kept);
    EXPECT_EQ(list_rows(ID_FLICKER_RESULTS), pst_rows);
    EXPECT_EQ(g_flicker_phase_verdict[0], verdict);
}

TEST_F(FlickerRun, AnAnalyserThatStopsAnsweringEndsTheRunWithAMessage) {
    start_bench("supply mains\neut switching power=1000 step=100 rate=6\n");
    settings(KIND_FLICKER_2013);
    begin();
    wait_until([] { return readings_kept(0) >= 5; });
    sim::Fault silent;
    silent.kind = sim::FaultKind::silent;
    bench->set_fault(0, silent);
    boxes.clear();
    wait_until(finished);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.front().text.find("Communications with Instrument have been interrupted"), std::string::npos)
        << boxes.front().text;
    const int kept = readings_kept(0);
    EXPECT_GE(kept, 5);
    EXPECT_EQ(list_rows(ID_FLICKER_TABLE), kept);
    EXPECT_EQ(flicker_cache_entry_count(), kept);
}

// The Pst download answered with a labelled reply: the two Psts after the label are the test's,
// the label's index is none of them, and nothing is written past the two asked for.
TEST_F(FlickerRun, ALabelledPstReplyGivesTheValuesAfterItsLabel) {
    start_bench(std::string("supply mains\n") + passing_eut);
    sim::Fault labelled;
    labelled.kind = sim::FaultKind::replace;
    labelled.word = "IEC61000";
    labelled.text = "PSTVALS:00003:0.2000000,0.3000000";
    bench->set_fault(0, labelled);
    settings(KIND_FLICKER_2013);
    begin();
    wait_until(finished);
    ASSERT_EQ(g_flicker_series[0].first.size(), 2u);
    EXPECT_DOUBLE_EQ(g_flicker_series[0].first[0], 0.2);
    EXPECT_DOUBLE_EQ(g_flicker_series[0].first[1], 0.3);
    EXPECT_EQ(g_flicker_phase_verdict[0], FLICKER_PASS);
}

} // namespace
