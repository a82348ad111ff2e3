// The flicker workbook's verdict line and inrush flags.
#include <gtest/gtest.h>

#include <string>

#include "app/neighbour_services.h"
#include "panes/inrush_data.h"
#include "reports/flicker_excel_rules.h"

namespace {

constexpr int kGreen = 146 + 256 * 208 + 65536 * 80;
constexpr int kRed = 215 + 256 * 83 + 65536 * 73;
constexpr int kPurple = 112 + 256 * 48 + 65536 * 160;

TEST(FlickerReportVerdict, WordsAndColoursOfAFlickerPhase) {
    struct Case {
        const char* name;
        FlickerVerdictInputs in;
        const char* text;
        int colour;
    };
    auto with = [](auto change) {
        FlickerVerdictInputs in;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"pass", with([](auto& i) { i.code = 1; }), "PASS", kGreen},
        {"dc failed", with([](auto& i) { i.code = -2; }), "FAIL DC", kRed},
        // A phase without results is undecided, as on the PDF, not coloured as a failure.
        {"no results", with([](auto& i) { i.code = -4; }), "NO RESULTS", kPurple},
        {"inrush failed", with([](auto& i) { i.code = 1; i.inrush_failed = true; }), "FAIL INRUSH", kRed},
        {"in doubt", with([](auto& i) { i.code = 1; i.in_doubt = true; }), "INVALID - PASS", kPurple},
        {"failed in doubt", with([](auto& i) { i.code = 0; i.in_doubt = true; }), "INVALID - FAIL", kPurple},
        {"failed with Zmax", with([](auto& i) { i.code = 0; i.zmax_done = true; }), "PASS*", kGreen},
        {"dmax failed with Zmax", with([](auto& i) { i.code = -1; i.zmax_done = true; }), "PASS*", kGreen},
        // A Zmax never turns an invalid, missing or inrush-failed result into a pass.
        {"invalid with Zmax", with([](auto& i) { i.code = 0; i.zmax_done = true; i.invalid = true; }),
         "INVALID - FAIL", kPurple},
        {"no results with Zmax", with([](auto& i) { i.code = -4; i.zmax_done = true; }), "NO RESULTS", kPurple},
        {"inrush failed with Zmax", with([](auto& i) { i.code = -3; i.zmax_done = true; i.inrush_failed = true; }),
         "FAIL TMAX", kRed},
    };
    for (const Case& c : cases) {
        const FlickerVerdictLine line = flicker_report_verdict(c.in);
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.colour, c.colour) << c.name;
    }
}

TEST(FlickerReportVerdict, AnInrushOnlyWorkbookJudgesTheInrush) {
    FlickerVerdictInputs in;
    in.inrush_only = true;
    in.inrush_present = true;
    in.inrush_count = 10;
    in.inrush_passes = true;
    in.code = 0;
    in.zmax_done = true;  // the footnote may show, the verdict has no star
    EXPECT_EQ(flicker_report_verdict(in).text, "PASS - INCOMPLETE");
    in.inrush_count = 24;
    EXPECT_EQ(flicker_report_verdict(in).text, "PASS");
    in.inrush_passes = false;
    in.invalid = true;
    EXPECT_EQ(flicker_report_verdict(in).text, "INVALID - FAIL");
    EXPECT_EQ(flicker_report_verdict(in).colour, kPurple);
    in = FlickerVerdictInputs{};
    in.inrush_only = true;  // an entered evaluation alone, not exempt
    EXPECT_EQ(flicker_report_verdict(in).text, "FAIL");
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
