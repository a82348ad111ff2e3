// The flicker set-up's measurement command and the row texts of the flicker lists.
#include <gtest/gtest.h>

#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "wizard/test_settings.h"

namespace {

TEST(FlickerMeasureCommand, TheFirmwareChoosesThePeriodField) {
    const FlickerSettings saved = g_flicker_settings;
    const std::uint8_t saved_ztest = g_ztest_enabled;
    g_ztest_enabled = 0;
    g_flicker_settings = FlickerSettings{};
    g_flicker_settings.PLT = 12;
    g_flicker_settings.MeasureType = 1;
    g_flicker_settings.MeasureMode = 2;
    struct Case { float minutes; int major; int minor; int ignore_plt; const char* command; };
    const Case cases[] = {
        {10.0f, 2, 107, 1, "IEC610,VOLTAG,NORMAL,92,12\n"},
        {10.0f, 3, 0, 1, "IEC610,VOLTAG,NORMAL,92,12\n"},
        {10.0f, 2, 106, 1, "IEC610,VOLTAG,NORMAL,10,12\n"},
        {10.0f, 0, 0, 1, "IEC610,VOLTAG,NORMAL,10,12\n"},
        {0.5f, 2, 170, 1, "IEC610,VOLTAG,NORMAL,35,12\n"},
        {10.0f, 2, 107, 2, "IEC610,VOLTAG,NORMAL,92,-12\n"},
    };
    for (const Case& c : cases) {
        g_flicker_settings.Minutes = c.minutes;
        g_flicker_settings.IgnorePLT = c.ignore_plt;
        EXPECT_EQ(flicker_measure_command(c.major, c.minor), c.command) << c.major << "." << c.minor;
    }
    g_flicker_settings = saved;
    g_ztest_enabled = saved_ztest;
}

TEST(FlickerRows, PstRowsShowNotApplicableAndTheInvalidMark) {
    EXPECT_EQ(flicker_pst_row(2, 0, FLICKER_PASS, 0.5, 0.4, false, false), "3\t1\tPASS\t0.5000\t0.4000");
    EXPECT_EQ(flicker_pst_row(0, 1, FLICKER_FAIL_DMAX, 0.5, -1.0, false, true), "1\t2\tFAIL DMAX\t0.5000\tN/A");
    EXPECT_EQ(flicker_pst_row(0, 0, FLICKER_FAIL, 1.5, 0.4, true, false), "1\t1\tFAIL\tN/A\t0.4000");
    EXPECT_EQ(flicker_pst_row(0, 0, FLICKER_PASS, 0.5, 0.4, true, true), "1\t1\tPASS\tN/A\tN/A");
    g_flicker_invalid = true;
    EXPECT_EQ(flicker_pst_row(0, 0, FLICKER_PASS, 0.5, 0.4, true, true), "1\t1\tINVALID - PASS\tN/A\tN/A");
    g_flicker_invalid = false;
}

TEST(FlickerRows, TheFirstDataRowShowsTheTimeOfDayAndLaterOnesTheTimeSince) {
    FlickerResultRecord r;
    r.frequency = 50.0;
    r.vrms = 230.0;
    const std::string later = flicker_data_row(2, 0, r, false, 25LL * 3600000 + 61001);
    EXPECT_EQ(later.rfind("2\t1\t+01:01:01.001\t50.0000\t230.0000\t", 0), 0u) << later;
    const std::string first = flicker_data_row(1, 2, r, true, 0);
    EXPECT_EQ(first.find('+'), std::string::npos);
    EXPECT_EQ(first.rfind("1\t3\t", 0), 0u);
}

} // namespace
