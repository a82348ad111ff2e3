// The length a harmonics test measured from its records' stamps, whether a timed test ended
// before its time, and the duration texts the reports print.
#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "app/number_format.h"
#include "testrun/harm_run.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_test_length.h"
#include "tests/testrun/harm_series_fixture.h"
#include "wizard/multipart_settings.h"

namespace {

constexpr std::uint64_t kWindowMs = 200;
constexpr std::uint64_t kNineThirty = (9 * 60 + 30) * 60 * 1000ULL;

class HarmTestLength : public HarmSeries {
protected:
    void SetUp() override {
        HarmSeries::SetUp();
        saved_parts_ = g_multi_part_settings;
        saved_state_ = g_harm_run_state;
        g_multi_part_settings = MultiPartSettings{};
        g_harm_run_state = HARM_IDLE;
        g_harmonics_settings.Timed = SETTING_TICKED;
        g_harmonics_settings.Duration = 1.0f;
        program_reader_ = harm_set_private_test_reader([](int n, HarmTestRecord& out) {
            const auto it = store().find(n);
            if (it == store().end()) return false;
            out = it->second;
            return true;
        });
    }
    void TearDown() override {
        harm_set_private_test_reader(program_reader_);
        g_multi_part_settings = saved_parts_;
        g_harm_run_state = saved_state_;
        HarmSeries::TearDown();
    }

    // A test of `windows` windows every 200 ms of `phases` records each, the first stamped
    // `first_ms` after half past nine.
    static HarmTestRecord test_of(std::size_t windows, int phases = 1, std::uint64_t first_ms = kWindowMs) {
        HarmTestRecord t;
        for (std::size_t w = 0; w < windows; ++w)
            for (int p = 0; p < phases; ++p) {
                HarmonicSample s;
                s.time_ms = kNineThirty + first_ms + w * kWindowMs;
                t.records.push_back(s);
            }
        t.record_count = static_cast<std::int32_t>(windows);
        t.start_time = kNineThirty + first_ms;
        return t;
    }

    MultiPartSettings saved_parts_{};
    int saved_state_ = HARM_IDLE;
    HarmPrivateTestReader program_reader_ = nullptr;
};

TEST_F(HarmTestLength, TheSetLengthCountsEveryPartAndNothingForAnUntimedTest) {
    struct Case {
        const char* name;
        std::int32_t timed;
        float minutes;
        std::uint8_t multi_part, fourth_part;
        std::uint64_t expected_ms;
    } cases[] = {
        {"one minute", SETTING_TICKED, 1.0f, 0, 0, 60000},
        {"a twentieth", SETTING_TICKED, 0.05f, 0, 0, 3000},
        {"untimed", SETTING_CLEAR, 1.0f, 0, 0, 0},
        {"three parts", SETTING_TICKED, 2.0f, 1, 0, 360000},
        {"four parts", SETTING_TICKED, 2.0f, 1, 1, 480000},
    };
    for (const Case& c : cases) {
        g_harmonics_settings.Timed = c.timed;
        g_harmonics_settings.Duration = c.minutes;
        g_multi_part_settings.multi_part = c.multi_part;
        g_multi_part_settings.fourth_part = c.fourth_part;
        EXPECT_EQ(harm_set_length_ms(), c.expected_ms) << c.name;
    }
}

// A run's timer starts before the analyser's first window: a whole minute is 300 windows, their
// first stamped one window (or a busy second) after the start, the last one just before the end.
TEST_F(HarmTestLength, ATimedTestEndedBeforeItsTimeIsToldFromItsRecords) {
    struct Case {
        const char* name;
        std::size_t windows;
        int phases;
        std::uint64_t first_ms;
        std::uint64_t measured_ms;
        bool early;
    } cases[] = {
        {"a whole minute", 300, 1, kWindowMs, 60000, false},
        {"a whole minute whose first window came late", 295, 1, 1200, 59000, false},
        {"a whole minute of three phases", 300, 3, kWindowMs, 60000, false},
        {"stopped at 48.975 s", 244, 1, kWindowMs, 48800, true},
        {"stopped at 48.975 s, three phases", 244, 3, kWindowMs, 48800, true},
        {"stopped three seconds short", 285, 1, kWindowMs, 57000, true},
        {"a single window", 1, 1, kWindowMs, 0, true},
        {"no record at all", 0, 1, kWindowMs, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_test_kind = c.phases == 3 ? KIND_HARM_2014_3PH : KIND_HARM_2014;
        const HarmTestRecord t = test_of(c.windows, c.phases, c.first_ms);
        EXPECT_EQ(harm_measured_length_ms(t), c.measured_ms);
        EXPECT_EQ(harm_test_ended_early(t), c.early);
    }
}

// One length per test, which the graph reaches at its last data point: what the records measured,
// or the set time for a finished timed test whose records come within 1 % of it.
TEST_F(HarmTestLength, ATestHasOneLengthAndItsGraphReachesItAtTheLastPoint) {
    struct Case {
        const char* name;
        std::size_t windows;
        bool timed;
        bool running;  // the live test while its run measures
        std::uint64_t length_ms;
        std::vector<std::pair<int, std::uint64_t>> through;  // window, length measured to its end
    } cases[] = {
        {"a whole minute", 300, true, false, 60000, {{0, 200}, {149, 30000}, {299, 60000}}},
        {"a minute whose records ran over", 302, true, false, 60000, {{0, 200}, {298, 59800}, {300, 60000}, {301, 60000}}},
        {"a minute whose first window came late", 298, true, false, 60000, {{296, 59400}, {297, 60000}}},
        {"stopped at 48.8 s", 244, true, false, 48800, {{0, 200}, {242, 48600}, {243, 48800}, {400, 48800}}},
        {"untimed, stopped at 48.8 s", 244, false, false, 48800, {{243, 48800}}},
        {"a minute's run still measuring", 302, true, true, 60400, {{300, 60200}, {301, 60400}}},
        {"a single window", 1, true, false, 0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_harmonics_settings.Timed = c.timed ? SETTING_TICKED : SETTING_CLEAR;
        g_harm_live_test = test_of(c.windows);
        g_harm_run_state = c.running ? HARM_RUNNING : HARM_IDLE;
        EXPECT_EQ(harm_test_length_ms(g_harm_live_test), c.length_ms);
        for (const auto& [window, through] : c.through)
            EXPECT_EQ(harm_length_through_ms(g_harm_live_test, window), through) << "window " << window;
        EXPECT_EQ(harm_length_through_ms(g_harm_live_test, -1), 0u);
    }
    g_harm_live_test = HarmTestRecord{};
}

TEST_F(HarmTestLength, OnlyAFinishedTimedTestWithStampsToGoByIsJudged) {
    const HarmTestRecord short_test = test_of(50);
    ASSERT_TRUE(harm_test_ended_early(short_test));

    g_harmonics_settings.Timed = SETTING_CLEAR;
    EXPECT_FALSE(harm_test_ended_early(short_test)) << "an untimed test runs until it is stopped";
    g_harmonics_settings.Timed = SETTING_TICKED;

    // The live test while a run measures it, or before it measured anything, is short of its time
    // by nature; once the run ended, or when a file put a test there, it is judged.
    g_harm_live_test = HarmTestRecord{};
    EXPECT_FALSE(harm_test_ended_early(g_harm_live_test));
    g_harm_live_test = short_test;
    for (const int state : {HARM_RUNNING, HARM_BETWEEN_PARTS}) {
        g_harm_run_state = state;
        EXPECT_FALSE(harm_test_ended_early(g_harm_live_test)) << state;
    }
    for (const int state : {HARM_IDLE, HARM_TESTS_DONE}) {
        g_harm_run_state = state;
        EXPECT_TRUE(harm_test_ended_early(g_harm_live_test)) << state;
    }

    // A clock set back during the test: its stamps cannot tell the length.
    HarmTestRecord set_back = test_of(300);
    HarmonicSample last = set_back.records.back();
    last.time_ms = kNineThirty - 3600 * 1000ULL;
    set_back.records.set(set_back.records.size() - 1, last);
    EXPECT_EQ(harm_measured_length_ms(set_back), 0u);
    EXPECT_FALSE(harm_test_ended_early(set_back));
}

TEST_F(HarmTestLength, LengthsReadInTheStreamsNumberFormatAndLeaveItsNotation) {
    struct Case {
        std::uint64_t ms;
        const char* uk;
        const char* french;
    } cases[] = {
        {48975, "48.975 s", "48,975 s"},
        {128500, "2 min 8.500 s", "2 min 8,500 s"},
        {3605000, "1 h 0 min 5.000 s", "1 h 0 min 5,000 s"},
        {0, "0.000 s", "0,000 s"},
    };
    for (const Case& c : cases) {
        for (const int format : {NUM_FORMAT_UK, NUM_FORMAT_FRENCH}) {
            std::ostringstream out;
            imbue_number_format(out, format);
            out.setf(std::ios::scientific, std::ios::floatfield);
            out.precision(5);
            harm_write_length(out, c.ms);
            out << ' ' << 0.5;
            const bool uk = format == NUM_FORMAT_UK;
            EXPECT_EQ(out.str(), std::string(uk ? c.uk : c.french) + (uk ? " 5.00000e-01" : " 5,00000e-01"));
        }
    }
}

// The reports' Test Duration: the set time as it always read, then what stopped early and when.
TEST_F(HarmTestLength, TheTestDurationNamesTheTestsThatStoppedEarly) {
    struct Case {
        const char* name;
        std::vector<std::size_t> windows;  // per test of the series
        const char* expected;
    } cases[] = {
        {"a whole test", {300}, "1.0 minute"},
        {"a test stopped early", {244}, "1.0 minute; stopped early after 48.800 s"},
        {"the third of a series", {300, 300, 3}, "1.0 minute; test 3 stopped early after 0.600 s"},
        {"two of a series", {100, 300, 3}, "1.0 minute; 2 tests stopped early, the shortest after 0.600 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().clear();
        g_harm_test_count = static_cast<int>(c.windows.size());
        for (std::size_t n = 0; n < c.windows.size(); ++n) store()[static_cast<int>(n + 1)] = test_of(c.windows[n]);
        HarmPrivateTests stored;
        stored.load(1);
        std::ostringstream out;
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(5);
        harm_write_test_duration(out, stored, g_harm_test_count);
        EXPECT_EQ(out.str(), c.expected);
        EXPECT_EQ(stored.held, 1) << "the report goes on with the test it held";
        EXPECT_EQ(out.precision(), 5);
    }
}

TEST_F(HarmTestLength, TheSetDurationReadsAsItAlwaysDid) {
    struct Case {
        float minutes;
        std::uint8_t multi_part, fourth_part;
        const char* expected;
    } cases[] = {
        {1.0f, 0, 0, "1.0 minute"},
        {2.5f, 0, 0, "2.5 minutes "},
        {10.0f, 1, 0, "30.0 minutes (3 parts, 10.0 minutes each)"},
        {1.0f, 1, 1, "4.0 minutes (4 parts, 1.0 minute each)"},
    };
    for (const Case& c : cases) {
        g_harmonics_settings.Duration = c.minutes;
        g_multi_part_settings.multi_part = c.multi_part;
        g_multi_part_settings.fourth_part = c.fourth_part;
        std::ostringstream out;
        harm_write_set_duration(out);
        EXPECT_EQ(out.str(), c.expected);
    }
}

} // namespace
