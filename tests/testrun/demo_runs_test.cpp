// Harmonics and flicker runs in demo mode without an analyser, served from an older-layout test
// file that opening remembered: the harmonics run replays the stored test into the live one, the
// flicker run ends with the stored series, and a file without data refuses the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings.h"
#include "app/timer_services.h"
#include "files/demo_test_file.h"
#include "files/test_file_open.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_demo.h"
#include "testrun/harm_run.h"
#include "tests/files/legacy_file_builders.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/multipart_settings.h"

namespace {

using namespace legacy_files;

constexpr long long FLICKER_MAGIC = 79344126;  // layout A: the full head
// In the milliseconds of clock_ms; a wait that passes it fails the test.
constexpr std::uint64_t RUN_DEADLINE_MS = 20000;

// Starts each test from known settings with no stored test loaded, and ends whatever run the test
// left going. The run state lives in globals shared by the whole process, so a new global that a
// run changes needs its reset here too.
class DemoRuns : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder.
        folder_ = program_folder() / ("demo-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        g_source_settings = SourceSettings{};
        g_multi_part_settings = MultiPartSettings{};
        g_harmonics_settings.Timed = 1;  // untimed: the test ends it
        g_harmonics_settings.Repeatability = 2;
        g_harmonics_settings.Class = 1;
        // Both back to zero, so that the first start of a test is number 1 of its series.
        g_harm_test_count = 0;
        g_harm_current_test_index = 0;
        g_flicker_settings.PLT = 3;
        g_flicker_settings.IgnorePLT = 1;
        g_flicker_settings.IgnorePST = 1;
        g_show_test_complete = false;
        g_flicker_filter_done = true;
        g_sim_test_path.clear();
        g_sim_source_test = HarmTestRecord{};
        g_sim_source_phase_count = 0;
        for (int p = 0; p < FLICKER_PHASES; ++p) g_sim_flicker_phase[p] = FlickerPhaseData{};
    }
    // A test that failed halfway can leave a run going, so runs are ended first, then the results
    // are cleared and the window closed, and only then do the demo globals and the folder go.
    void TearDown() override {
        if (g_harm_run_state == HARM_RUNNING) stop_harmonics();
        if (g_flicker_measure.thread) SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_RUN_ENDED, 1);
        flicker_test_clear(ui_wizard_test_window(), false);
        harm_test_clear(ui_wizard_test_window(), false);
        g_flicker_run_state = FLICKER_IDLE;
        g_test_exported = true;
        if (IsWindowVisible(ui_wizard_test_window())) SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        // Messages still queued are handled here, while the demo state and the fixture are still
        // in place.
        deliver_posted();
        g_simulation_mode = false;
        g_sim_test_path.clear();
        std::filesystem::remove_all(folder_);
        WizardFixture::TearDown();
    }

    static std::filesystem::path program_folder() { return std::filesystem::path(wizard_test::program_start().home); }

    // A failed ASSERT leaves only this helper; the test itself goes on. The same holds for
    // open_for and wait_until.
    void remember(const std::string& bytes) {
        ASSERT_TRUE(remember_in_demo_mode((folder_ / "demo.vavozo").string(), bytes));
    }

    void open_for(int kind) {
        g_test_kind = kind;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        // Boxes shown while the window opened are dropped, so a test sees only those of its own
        // start.
        boxes.clear();
    }

    // A plain id has 0 in its high word, which is BN_CLICKED, so this reads as a click on the
    // button.
    static void press(int id, LPARAM lparam = 0) { SendMessageA(ui_wizard_test_window(), WM_COMMAND, id, lparam); }

    // Delivers the posted messages between looks, since a plain sleep on this thread would leave
    // them waiting in the queue and a condition that depends on them would not come true.
    template <typename Condition>
    static void wait_until(Condition done) {
        const std::uint64_t end = clock_ms() + RUN_DEADLINE_MS;
        while (!done()) {
            ASSERT_LT(clock_ms(), end) << "the run did not get there in time";
            deliver_posted();
            Sleep(10);
        }
        // Once more, for messages posted just before the condition came true.
        deliver_posted();
    }

    // The start button also stops a run. The wait returns once the measuring thread is gone, so
    // the caller can read the results or start the next test.
    static void stop_harmonics() {
        press(ID_HARM_START, 1);  // silent: no question
        wait_until([] { return !g_harm_measure.thread; });
    }

    // The one message box of a refused start; nothing was started.
    void expect_refused(const char* text, const char* caption) const {
        // Fatal, because the lines below index the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, caption);
        EXPECT_EQ(g_harm_measure.thread, nullptr);
        EXPECT_EQ(g_flicker_measure.thread, nullptr);
    }

    std::vector<std::string> box_texts() const {
        std::vector<std::string> texts;
        for (const auto& b : boxes) texts.push_back(b.text);
        return texts;
    }

    std::filesystem::path folder_;
};

// Due times begin at 0 and add up the gaps between neighbouring stamps, where a gap that goes back
// counts as 0 and a long one is cut to HARM_DEMO_LONGEST_GAP_MS.
TEST(DemoReplayPace, StoredWindowsAreDueAtTheirRecordedDistance) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> stamps;
        std::vector<std::uint64_t> due;
    };
    const std::uint64_t hour = 3600000;
    // In the third case 4000 lies before 5000 and adds 0, and 4300 is then measured from 4000, not
    // from 5000, which gives 300. In the last the hour is cut to the longest gap and the next 200
    // ms are added in full.
    const Case cases[] = {
        {"none", {}, {}},
        {"a window every 200 ms", {5000, 5200, 5400}, {0, 200, 400}},
        {"a stamp that goes back", {5000, 4000, 4300}, {0, 0, 300}},
        {"a long break", {5000, 5000 + hour, 5200 + hour}, {0, HARM_DEMO_LONGEST_GAP_MS, HARM_DEMO_LONGEST_GAP_MS + 200}},
    };
    for (const Case& c : cases) EXPECT_EQ(harm_demo_due_times(c.stamps), c.due) << c.name;
}

class DemoHarmonicsReplay : public DemoRuns, public testing::WithParamInterface<int> {};

TEST_P(DemoHarmonicsReplay, EachTestOfASeriesReplaysItsStoredTestIntoTheLiveTest) {
    const int kind = GetParam();
    const int phases = kind_is_three_phase(kind) ? 3 : 1;
    // The file holds three tests and the loop below runs two, so the stored tests don't run out.
    remember(harmonics_file(harm_layout("C"), 3, kind));
    open_for(kind);
    for (int test = 1; test <= 2; ++test) {
        SCOPED_TRACE(test);
        press(ID_HARM_START);
        ASSERT_EQ(g_harm_run_state, HARM_RUNNING);
        // record_count counts windows, while records holds one sample for each phase of a window:
        // two windows are 2 samples for one phase and 6 for three.
        wait_until([] { return g_harm_live_test.record_count == 2; });
        // Test t of the file measured 49 + t Hz; the run took the one of its own number.
        ASSERT_EQ(g_harm_live_test.records.size(), 2u * phases);
        for (std::size_t i = 0; i < g_harm_live_test.records.size(); ++i) {
            const HarmonicSample& r = g_harm_live_test.records[i];
            // Samples lie phase by phase within a window, and each phase adds 0.1 Hz: in test 2 of
            // a three-phase kind, record 4 is phase index 1 and reads 49 + 2 + 0.1 = 51.1 Hz.
            EXPECT_DOUBLE_EQ(r.values[HV_FREQUENCY], 49.0 + test + static_cast<double>(i % phases) / 10.0) << i;
            EXPECT_EQ(r.values[harm_order_value(1)], 1.5);
            EXPECT_EQ(r.test_number, test);
            EXPECT_GT(r.time_ms, 0u) << "stamped when replayed";
        }
        EXPECT_EQ(g_sim_source_test.records[0].values[HV_FREQUENCY], 49.0 + test);
        // Stopped before the checks below, which look at the finished test, and before the next
        // turn presses the same button to start.
        stop_harmonics();
        EXPECT_EQ(g_harm_test_count, test) << "the reads leave the series count alone";
        EXPECT_TRUE(g_harm_results_final) << "judged on its own records";
    }
    // Only the settling reminders: nothing asked the missing analyser for results.
    for (const std::string& text : box_texts()) EXPECT_EQ(text, "Ensure AC Source is stabilised before continuing");
}

// One single-phase and one three-phase kind, so both record layouts are covered.
INSTANTIATE_TEST_SUITE_P(Kinds, DemoHarmonicsReplay, testing::Values(KIND_HARM_2014, KIND_HARM_2014_3PH));

TEST_F(DemoRuns, StartRefusesWithoutAStoredTestForTheKind) {
    struct Case {
        const char* name;
        int kind;
        int tests;
        bool remembered;
    };
    // In the last case nothing is remembered, so its number of tests plays no part.
    const Case cases[] = {
        {"a file without tests", KIND_HARM_2014, 0, true},
        {"a single-phase test for a three-phase kind", KIND_HARM_2014_3PH, 1, true},
        {"no remembered file", KIND_HARM_2014, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so what the case before remembered is cleared by hand;
        // otherwise the last case could find an earlier file.
        g_sim_test_path.clear();
        g_sim_source_test = HarmTestRecord{};
        g_sim_source_phase_count = 0;
        if (c.remembered) remember(harmonics_file(harm_layout("C"), c.tests));
        // Set here for every case, as the last one doesn't go through remember and must still
        // start in demo mode.
        g_simulation_mode = true;
        open_for(c.kind);
        press(ID_HARM_START);
        expect_refused("The loaded test has no Harmonics data to simulate from", "No Data");
        EXPECT_EQ(g_harm_run_state, HARM_IDLE);
        EXPECT_EQ(g_harm_test_count, 0);
    }
}

TEST_F(DemoRuns, TheFlickerRunEndsWithTheStoredSeriesRepeatedOverItsPeriods) {
    remember(flicker_file(FLICKER_MAGIC, Links::current, true));
    open_for(KIND_FLICKER_2013);
    press(ID_FLICKER_START);
    ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING);
    // The stored samples are already loaded when the start returns, before any waiting.
    EXPECT_EQ(g_sim_flicker_phase[0].sample_count, 4);
    // The engineer ends it and confirms: a demo run has no analyser results to cut short.
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
        // This handler takes over from the one before, so it has to record the boxes itself for
        // the check at the end. A yes/no question gets yes and everything else OK.
        boxes.push_back(request);
        return (request.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
    });
    press(ID_FLICKER_START);
    // Waits for the thread as well as the state, so that the series is not read while the run is
    // still winding up.
    wait_until([] { return g_flicker_run_state == FLICKER_FINISHED && !g_flicker_measure.thread; });
    // SetUp asks for 3 periods in PLT, so the one stored pair of 0.7 and 0.4 appears three times,
    // and the results list has three rows.
    EXPECT_EQ(g_flicker_series[0].first, (std::vector<double>{0.7, 0.7, 0.7}));
    EXPECT_EQ(g_flicker_series[0].second, (std::vector<double>{0.4, 0.4, 0.4}));
    EXPECT_FALSE(g_flicker_cancelled);
    EXPECT_EQ(SendMessageA(ui_find_control(ID_FLICKER_RESULTS), LVM_GETITEMCOUNT, 0, 0), 3) << "one row a period";
    EXPECT_TRUE(IsWindowEnabled(ui_find_control(ID_FLICKER_EXPORT)));
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Are you sure you want to cancel the test?"});
}

TEST_F(DemoRuns, FlickerStartRefusesWhenPhaseOneOfTheFileHasNoReading) {
    remember(flicker_file(FLICKER_MAGIC, Links::current, true, false));
    open_for(KIND_FLICKER_2013);
    press(ID_FLICKER_START);
    // Boxes are compared exactly: this caption has a small "d", unlike the "No Data" of the
    // harmonics refusal.
    expect_refused("No flicker data to simulate from", "No data");
    EXPECT_EQ(g_flicker_run_state, FLICKER_IDLE);
}

} // namespace
