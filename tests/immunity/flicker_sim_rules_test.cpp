// The flicker simulation's modulation lines, its verdict band and the analyser's period command.
#include <gtest/gtest.h>

#include "immunity/flicker_sim_window.h"

namespace {

// The lowered level is (1 - Pst x k) x U; each level lasts the half-periods of 110 changes a
// minute at the output's frequency.
TEST(FlickerSimModulation, TheSecondLevelIsLoweredByTheExpectedPstTimesTheChange) {
    const struct {
        int output, pst;
        const char* first;
        const char* second;
    } cases[] = {
        {0, 0, "sequen,1,230.000,50.000,55\n", "sequen,2,228.333,50.000,55\n"},
        {0, 1, "sequen,1,230.000,50.000,55\n", "sequen,2,228.666,50.000,55\n"},
        {0, 2, "sequen,1,230.000,50.000,55\n", "sequen,2,229.166,50.000,55\n"},
        {1, 0, "sequen,1,120.000,60.000,65\n", "sequen,2,118.991,60.000,65\n"},
        {1, 1, "sequen,1,120.000,60.000,65\n", "sequen,2,119.193,60.000,65\n"},
        {1, 2, "sequen,1,120.000,60.000,65\n", "sequen,2,119.495,60.000,65\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fsim_sequence_line(1, c.output, c.pst), c.first) << c.output << " " << c.pst;
        EXPECT_EQ(fsim_sequence_line(2, c.output, c.pst), c.second) << c.output << " " << c.pst;
    }
    // 55 half-periods at 50 Hz and 65 at 60 Hz are within one percent of 110 changes a minute.
    for (int output : {0, 1}) {
        const FsimModulation& m = fsim_modulation(output);
        const double changes_per_minute = 60.0 / (m.half_periods / (2.0 * m.hertz));
        EXPECT_NEAR(changes_per_minute, 110.0, 1.1) << output;
    }
}

TEST(FlickerSimVerdict, TheBandIsNinetyToHundredAndTenPercentBothIncluded) {
    const struct {
        double final_pst;
        int pst_index;
        bool pass;
    } cases[] = {
        {0.900, 0, true},  {1.100, 0, true},  {0.899, 0, false}, {1.101, 0, false}, {1.0, 0, true},
        {0.450, 2, true},  {0.550, 2, true},  {0.449, 2, false}, {0.551, 2, false},
        {0.880, 1, true},  {0.720, 1, false},  // 0.8 x 0.9 lies just above 0.72 in double precision
        {0.0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fsim_pst_passes(c.final_pst, fsim_expected_pst(c.pst_index)), c.pass)
            << c.final_pst << " against " << fsim_pst_text(c.pst_index);
}

TEST(FlickerSimTexts, StoredIndexesOutsideTheirTablesReadAsTheFirstEntry) {
    EXPECT_STREQ(fsim_pst_text(1), "0.800");
    EXPECT_STREQ(fsim_pst_text(7), "1.000");
    EXPECT_STREQ(fsim_pst_text(-1), "1.000");
    EXPECT_STREQ(fsim_output_text(1), "60Hz at 120V");
    EXPECT_STREQ(fsim_output_text(2), "50Hz at 230V");
    EXPECT_DOUBLE_EQ(fsim_expected_pst(2), 0.5);
}

TEST(FlickerSimSetup, AnalysersFrom2107OnGetTheirPeriodInTensOfSeconds) {
    const struct {
        int major, minor, code;
    } cases[] = {{2, 107, 38}, {2, 106, 1}, {0, 0, 1}, {3, 0, 38}, {2, 170, 38}, {1, 999, 1}};
    for (const auto& c : cases) EXPECT_EQ(flicker_sim_period_code(c.major, c.minor), c.code) << c.major << "." << c.minor;
}

} // namespace
