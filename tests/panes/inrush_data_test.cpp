#include <gtest/gtest.h>

#include <vector>

#include "panes/inrush_data.h"
#include "testrun/flicker_records.h"

namespace {

struct AverageCase {
    const char* name;
    int test_count;
    std::vector<double> dmax;
    int highest;
    int lowest;
    double expected;
};

InrushSummary summary_of(const AverageCase& c) {
    InrushSummary s;
    s.test_count = c.test_count;
    for (std::size_t t = 0; t < c.dmax.size(); ++t) s.dmax[1][t] = c.dmax[t];
    s.highest_test[1] = c.highest;
    s.lowest_test[1] = c.lowest;
    return s;
}

std::vector<double> one_to_24() {
    std::vector<double> v;
    for (int t = 1; t <= 24; ++t) v.push_back(t);
    return v;
}

TEST(InrushAverage, LeavesOutHighestAndLowestTest) {
    const AverageCase cases[] = {
        {"no test", 0, {}, 0, 0, 0.0},
        {"one test", 1, {5.0}, 0, 0, 0.0},
        {"equal dmax, both indices at test 0", 3, {2.0, 2.0, 2.0}, 0, 0, 2.0},
        {"same test highest and lowest", 3, {1.0, 2.0, 3.0}, 2, 2, 1.5},
        {"two tests, both left out", 2, {1.0, 3.0}, 1, 0, 0.0},
        {"24 tests, 22 contribute", 24, one_to_24(), 23, 0, 12.5},
        {"tests not run do not count", 4, {4.0, 1.0, 2.0, 3.0, 99.0}, 0, 1, 2.5},
        {"damaged count held to 24", 1000, one_to_24(), 23, 0, 12.5},
        {"negative count", -3, {7.0}, 0, 0, 0.0},
    };
    for (const AverageCase& c : cases)
        EXPECT_DOUBLE_EQ(inrush_average_without_extremes(summary_of(c), 1), c.expected) << c.name;
}

TEST(InrushAverage, PhaseOutOfRangeGivesZero) {
    InrushSummary s;
    s.test_count = 3;
    for (int p : {-1, 3, 1000}) EXPECT_EQ(inrush_average_without_extremes(s, p), 0.0) << p;
}

TEST(InrushAverage, MeasuredVoltageAndFrequencyOverAllSamples) {
    InrushSummary s;
    EXPECT_EQ(inrush_average_vrms(s, 0), 0.0);
    EXPECT_EQ(inrush_average_frequency(s, 0), 0.0);
    s.sample_count = 4;
    s.sums[2] = {200.0, 920.0};
    EXPECT_DOUBLE_EQ(inrush_average_vrms(s, 2), 230.0);
    EXPECT_DOUBLE_EQ(inrush_average_frequency(s, 2), 50.0);
}

TEST(InrushPhases, KindFamiliesAndSampleMessages) {
    const struct {
        int kind, phases, message;
    } cases[] = {
        {2, 1, 1068}, {97, 1, 1068}, {0, 1, 1068},    {13, 3, 1150},
        {99, 3, 1150}, {11, 2, 1327}, {98, 2, 1327}, {12345, 1, 1068},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inrush_phase_count(c.kind), c.phases) << c.kind;
        EXPECT_EQ(inrush_sample_message(c.kind), c.message) << c.kind;
    }
}

TEST(InrushSampleMessages, TableTakenOnlyWithEveryPointerItReads) {
    FlickerResultRecord p1, p2, p3;
    const FlickerResultRecord* all[3] = {&p1, &p2, &p3};
    const FlickerResultRecord* no_p2[3] = {&p1, nullptr, &p3};
    const FlickerResultRecord* no_p3[3] = {&p1, &p2, nullptr};
    const FlickerResultRecord* no_p1[3] = {nullptr, &p2, &p3};
    const struct {
        const char* name;
        const FlickerResultRecord* const* table;
        int phases;
        bool usable;
    } cases[] = {
        {"no table", nullptr, 3, false},
        {"three set", all, 3, true},
        {"two-phase table", no_p3, 2, true},
        {"phase 2 missing ignores phase 1 too", no_p2, 2, false},
        {"phase 3 missing", no_p3, 3, false},
        {"phase 1 missing", no_p1, 3, false},
    };
    for (const auto& c : cases) EXPECT_EQ(inrush_sample_table_usable(c.table, c.phases), c.usable) << c.name;
}

} // namespace
