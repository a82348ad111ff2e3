// The flicker workbook's verdict colours and inrush flags.
#include <gtest/gtest.h>

#include <string>

#include "app/neighbour_services.h"
#include "panes/inrush_data.h"
#include "reports/flicker_excel_rules.h"

namespace {

constexpr int kGreen = 146 + 256 * 208 + 65536 * 80;
constexpr int kRed = 215 + 256 * 83 + 65536 * 73;
constexpr int kPurple = 112 + 256 * 48 + 65536 * 160;

// The workbook colours a verdict by its tone, as every view of the test does.
TEST(FlickerReportVerdict, EachToneHasItsColour) {
    EXPECT_EQ(flicker_verdict_colour(FlickerVerdictTone::pass), kGreen);
    EXPECT_EQ(flicker_verdict_colour(FlickerVerdictTone::fail), kRed);
    EXPECT_EQ(flicker_verdict_colour(FlickerVerdictTone::undecided), kPurple);
}

class FlickerWorkbookFlagsTest : public ::testing::Test {
protected:
    void TearDown() override {
        g_inrush_summary = InrushSummary{};
        g_inrush_eval_current = g_inrush_eval_ripple = 0.0;
    }
};

// One exemption rule: current at most 20 A and ripple below 1.5 A.
TEST_F(FlickerWorkbookFlagsTest, TheExemptionRuleAndTheInrushOnlyForm) {
    struct Case {
        double current, ripple;
        bool exempt;
    } const cases[] = {{20.0, 1.49, true}, {20.0, 1.5, false}, {20.01, 0.1, false}, {12.0, 0.0, true}};
    for (const Case& c : cases) {
        g_inrush_eval_current = c.current;
        g_inrush_eval_ripple = c.ripple;
        const FlickerWorkbookFlags f = flicker_workbook_flags(3);
        EXPECT_TRUE(f.eval_entered);
        EXPECT_EQ(f.eval_exempt, c.exempt) << c.current << " " << c.ripple;
        EXPECT_FALSE(f.inrush_only);
    }
    EXPECT_TRUE(flicker_workbook_flags(0).inrush_only);
    g_inrush_eval_current = g_inrush_eval_ripple = 0.0;
    EXPECT_FALSE(flicker_workbook_flags(0).inrush_only);
    g_inrush_summary.test_count = 1;
    const FlickerWorkbookFlags f = flicker_workbook_flags(0);
    EXPECT_TRUE(f.inrush_present && f.inrush_only);
    // An inrush-only workbook has no results pages, even for a test that ended in its first period.
    EXPECT_FALSE(flicker_results_written(f, 0, true));
    EXPECT_TRUE(flicker_results_written(flicker_workbook_flags(2), 2, false));
    g_inrush_summary.test_count = 0;
    EXPECT_TRUE(flicker_results_written(flicker_workbook_flags(0), 0, true));
    EXPECT_FALSE(flicker_results_written(flicker_workbook_flags(0), 0, false));
}

} // namespace
