// The flicker workbook's verdict colours and inrush flags.
#include <gtest/gtest.h>

#include <string>

#include "app/neighbour_services.h"
#include "panes/inrush_data.h"
#include "reports/flicker_excel_rules.h"
#include "reports/inrush_eval_look.h"
#include "testrun/flicker_records.h"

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
        g_flicker_invalid = false;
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

// The evaluation's verdict as the flicker reports print it: the window's words, and an invalid
// result purple whatever its verdict.
TEST_F(FlickerWorkbookFlagsTest, TheEvaluationsVerdictIsPrintedInTheWindowsWordsAndItsTonesColour) {
    constexpr int kOrange = 250 + 256 * 150 + 65536 * 30;
    struct Case {
        double current, ripple;
        bool invalid;
        const char* words;
        int colour;
    } const cases[] = {
        {20.0, 1.49, false, "Exempt", kGreen},
        {20.0, 1.5, false, "Not Exempt", kOrange},
        {20.01, 0.1, false, "Not Exempt", kOrange},
        {12.0, 0.2, true, "INVALID - Exempt", kPurple},
        {25.0, 0.2, true, "INVALID - Not Exempt", kPurple},
    };
    for (const Case& c : cases) {
        g_inrush_eval_current = c.current;
        g_inrush_eval_ripple = c.ripple;
        g_flicker_invalid = c.invalid;
        const InrushEvalPrinted printed = inrush_eval_printed();
        EXPECT_EQ(printed.words, c.words) << c.current << " " << c.ripple;
        EXPECT_EQ(printed.spreadsheet_colour(), c.colour) << c.words;
    }
}

} // namespace
