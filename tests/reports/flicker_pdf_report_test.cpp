// The flicker PDF report built from the records a flicker and inrush run leave: its page plan, the
// per-period rows, the Inrush Data table and the verdict line, read back with poppler.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "comms/connection_record.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "panes/inrush_data.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "tests/export/pdf_reading.h"
#include "tests/reports/flicker_verdict_periods.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using pdf_reading::line_with;

class FlickerPdfReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("flicker_pdf_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        g_test_kind = KIND_FLICKER_2013;
        g_flicker_settings = FlickerSettings{};
        g_flicker_settings.MeasureType = 1;
        g_flicker_settings.MeasureMode = 2;  // a dmax limit of 4 %
        g_flicker_settings.IgnorePLT = 1;
        g_flicker_settings.IgnorePST = 1;
        g_eut_details = {};
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,A1234,v3.10");  // a three-phase analyser
        g_analyser_link.model = MODEL_LMQ55;
        clear_records();
        export_outcome_reset();
    }

    void TearDown() override {
        clear_records();
        g_analyser_link = ConnectionRecord{};
        fs::remove_all(dir_);
    }

    static void clear_records() {
        for (int p = 0; p < FLICKER_PHASES; ++p) {
            g_flicker_phase_data[p] = FlickerPhaseData{};
            g_flicker_series[p] = ExportSeriesPair{};
            g_flicker_phase_verdict[p] = FLICKER_NO_RESULTS;
            g_flicker_zmax_done[p] = false;
            g_flicker_zmax[p] = 0.0;
        }
        g_flicker_cancelled = false;
        g_flicker_invalid = false;
        g_inrush_summary = InrushSummary{};
        g_inrush_eval_current = g_inrush_eval_ripple = 0.0;
    }

    // `count` finished Pst periods of phase 1, period n with dc n/100 %, dmax n/50 % and Tmax
    // n/1000 s, a Pst of 0.5 and a Plt of 0.4.
    static void periods(int count) {
        g_flicker_settings.PLT = count;
        FlickerPhaseData& d = g_flicker_phase_data[0];
        d.pst_list.resize(static_cast<std::size_t>(count));
        for (int n = 1; n <= count; ++n) {
            FlickerResultRecord r;
            r.dc = n / 100.0;
            r.dmax = n / 50.0;
            r.tmax = n / 1000.0;
            PstEntry& e = d.pst_list[static_cast<std::size_t>(n - 1)];
            e.samples.push_back(r);
            e.sample_count = 1;
            g_flicker_series[0].first.push_back(0.5);
            g_flicker_series[0].second.push_back(0.4);
        }
        d.current_period = count;
        d.sample_count = 1;
        d.vrms_sum = 230.0;
        d.frequency_sum = 50.0;
    }

    // `tests` inrush switchings of phase 1 with dmax 1 %, 2 %, ...; the first the lowest, the
    // last the highest.
    static void inrush(int tests) {
        g_inrush_summary.test_count = tests;
        for (int j = 0; j < tests; ++j) g_inrush_summary.dmax[0][j] = 1.0 + j * 0.1;
        g_inrush_summary.lowest_test[0] = 0;
        g_inrush_summary.highest_test[0] = tests - 1;
    }

    std::vector<std::string> export_phase_1() {
        ExportJob job;
        std::snprintf(job.path, sizeof job.path, "%s", (dir_ / "Flicker.pdf").c_str());
        flicker_export_pdf(&job, TestDate{0, 0, 8, 2, 3, 124, 0, 0, 0}, ExportOptions{}, nullptr, 0);
        EXPECT_EQ(export_outcome_failure(), "");
        saved_ = (dir_ / "Flicker_ph1.pdf").string();
        EXPECT_TRUE(fs::exists(saved_));
        return pdf_reading::pages(saved_);
    }

    fs::path dir_;
    std::string saved_;
};

// Sixty rows fill a data page; the 61st starts the second, whose few rows leave room for the
// Inrush Data table below them.
TEST_F(FlickerPdfReportTest, SixtyOnePeriodsTakeTwoDataPagesAndTheInrushTableSharesTheLast) {
    periods(61);
    inrush(24);
    g_flicker_phase_verdict[0] = FLICKER_PASS;
    const auto pages = export_phase_1();
    ASSERT_EQ(pdf_reading::page_count(saved_), 4);
    ASSERT_EQ(pages.size(), 4u);
    const char* const headings[] = {"Phase1: PASS", "Test Data Page 1", "Test Data Page 2", "PST Sum Graph"};
    for (int k = 0; k < 4; ++k) {
        const std::string& page = pages[static_cast<std::size_t>(k)];
        EXPECT_NE(page.find("Ph:1 Page " + std::to_string(k + 1) + "/4"), std::string::npos) << page;
        EXPECT_NE(page.find(headings[k]), std::string::npos) << headings[k];
    }
    EXPECT_NE(pdf_reading::numbered_row(pages[1], 60), "");
    EXPECT_EQ(pdf_reading::numbered_row(pages[1], 61), "");
    const std::string last = pdf_reading::numbered_row(pages[2], 61);
    SCOPED_TRACE(pages[2]);
    EXPECT_NE(last.find("0.61000%"), std::string::npos) << last;
    EXPECT_NE(last.find("1.22000%"), std::string::npos) << last;
    EXPECT_NE(last.find("0.06100s"), std::string::npos) << last;
    EXPECT_NE(last.find("0.650"), std::string::npos) << "the Plt limit stands on the last period: " << last;
    EXPECT_EQ(pdf_reading::numbered_row(pages[1], 60).find("0.650"), std::string::npos) << pdf_reading::numbered_row(pages[1], 60);
    EXPECT_NE(last.find("PASS"), std::string::npos) << last;

    // The Inrush Data table under the last rows: 24 switchings, the extremes left out and named.
    EXPECT_NE(pages[2].find("Inrush Data"), std::string::npos);
    EXPECT_NE(line_with(pages[2], "Test Number").find("Running Average"), std::string::npos);
    EXPECT_NE(line_with(pages[2], "Lowest").find("--"), std::string::npos);
    // The first switching is the lowest: until a test counts there is no running average.
    EXPECT_NE(line_with(pages[2], "Lowest").find("N/A"), std::string::npos) << line_with(pages[2], "Lowest");
    EXPECT_EQ(line_with(pages[2], "Lowest").find("0.00000%"), std::string::npos) << line_with(pages[2], "Lowest");
    EXPECT_NE(line_with(pages[2], "Highest").find("--"), std::string::npos);
    EXPECT_NE(line_with(pages[2], "OK"), "");
    EXPECT_NE(line_with(pages[0], "Inrush Results").find("Phase1: Pass"), std::string::npos);
    EXPECT_EQ(line_with(pages[0], "Inrush Results").find("INCOMPLETE"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 3, "flicker_pdf_last_data_and_inrush"));
}

// With all 24 switchings done, the newer editions show the smaller of the flicker and inrush
// maxima as "DC max" and "T max", as their evaluation has it.
TEST_F(FlickerPdfReportTest, AFullInrushTestCapsTheDcAndTmaxOfTheNewerEditions) {
    periods(2);
    inrush(24);
    g_flicker_phase_verdict[0] = FLICKER_PASS;
    g_inrush_summary.peak_dc[0] = 0.005;
    g_inrush_summary.peak_tmax[0] = 0.0015;
    for (int kind : {KIND_FLICKER_2013, KIND_FLICKER_2013_A1}) {
        SCOPED_TRACE(kind);
        g_test_kind = kind;
        const auto pages = export_phase_1();
        ASSERT_GE(pages.size(), 1u);
        const bool capped = kind != KIND_FLICKER_2013;
        EXPECT_NE(line_with(pages[0], "DC max").find(capped ? "0.0050%" : "0.0200%"), std::string::npos)
            << line_with(pages[0], "DC max");
        EXPECT_NE(line_with(pages[0], "T max").find(capped ? "0.0015 s" : "0.0020 s"), std::string::npos)
            << line_with(pages[0], "T max");
        fs::remove(saved_);
    }
}

// A phase of inrush switchings only: the summary and the Inrush Data page, no flicker value.
TEST_F(FlickerPdfReportTest, AnInrushOnlyPhaseHasTheSummaryAndTheInrushPage) {
    inrush(3);
    const auto pages = export_phase_1();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Ph:1 Page 1/2"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "D max").find("N/A - Inrush Test Only"), std::string::npos);
    EXPECT_EQ(pages[0].find("Test Data Page"), std::string::npos);
    EXPECT_NE(pages[0].find("Phase1: PASS - INCOMPLETE"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("Inrush Data"), std::string::npos);
    EXPECT_NE(line_with(pages[1], "Highest").find("--"), std::string::npos) << pages[1];
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 1, "flicker_pdf_inrush_only_summary"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 2, "flicker_pdf_inrush_page"));
}

// The verdict line of the summary, from the phase's verdict and the doubts on the run.
TEST_F(FlickerPdfReportTest, TheVerdictLineSaysWhatThePhaseCameTo) {
    struct Case {
        int code;
        bool invalid, zmax_done;
        const char* line;
    } const cases[] = {
        {FLICKER_PASS, false, false, "Phase1: PASS"},
        {FLICKER_PASS, true, false, "Phase1: INVALID - PASS"},
        {FLICKER_FAIL_DMAX, true, false, "Phase1: INVALID - FAIL DMAX"},
        {FLICKER_FAIL_DMAX, false, false, "Phase1: FAIL DMAX"},  // what failed, as the other reports say
        {FLICKER_FAIL, false, true, "Phase1: PASS*"},
        {FLICKER_FAIL, true, true, "Phase1: INVALID - FAIL"},  // a Zmax, but no star to carry its footnote
        {FLICKER_NO_RESULTS, false, false, "Phase1: NO RESULTS"},  // no failure of the equipment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clear_records();
        periods(2);
        g_flicker_phase_verdict[0] = c.code;
        g_flicker_invalid = c.invalid;
        g_flicker_zmax_done[0] = c.zmax_done;
        g_flicker_zmax[0] = 0.123;
        const auto pages = export_phase_1();
        ASSERT_GE(pages.size(), 1u);
        std::string verdict = line_with(pages[0], "Phase1:");
        verdict.erase(verdict.find_last_not_of(' ') + 1);
        EXPECT_EQ(verdict.substr(verdict.find("Phase1:")), c.line);
        // The footnote stands under the star it explains, and nowhere else.
        const bool footnote = pages[0].find("0.123 Ohms") != std::string::npos;
        EXPECT_EQ(footnote, std::string(c.line) == "Phase1: PASS*") << pages[0];
        fs::remove(saved_);
    }
}

// Every verdict a period's Result cell can hold, filters skipped or not, stands whole inside its
// cell, on its row, as poppler places its words.
TEST_F(FlickerPdfReportTest, EveryPeriodsResultStandsWholeInItsCell) {
    using flicker_verdict_periods::kCount;
    using flicker_verdict_periods::kPeriods;
    for (const bool invalid : {false, true}) {
        SCOPED_TRACE(invalid ? "filters skipped" : "filters settled");
        clear_records();
        flicker_verdict_periods::fill_phase_1();
        g_flicker_phase_verdict[0] = FLICKER_FAIL;
        g_flicker_invalid = invalid;
        export_phase_1();
        const auto pages = pdf_reading::page_words(saved_);
        ASSERT_GE(pages.size(), 2u);
        const pdf_reading::PageWords& page = pages[1];
        // The table's columns and rows as the page lays them out, from its top left corner.
        const double column = (page.width - 62) / 9 - 3;
        const double result_left = 31 + (column - 5) + 7 * column, result_right = page.width - 31;
        constexpr double kTableTop = 77, kRowHeight = 11;
        for (int n = 1; n <= kCount; ++n) {
            const double top = kTableTop + kRowHeight * n, bottom = top + kRowHeight;
            std::string shown;
            for (const pdf_reading::WordBox& w : page.words) {
                const double middle = (w.y0 + w.y1) / 2;
                if (middle < top || middle > bottom || w.x1 <= result_left) continue;
                shown += (shown.empty() ? "" : " ") + w.text;
                EXPECT_GE(w.x0, result_left) << w.text;
                EXPECT_LE(w.x1, result_right) << w.text;
            }
            const std::string expected = std::string(invalid ? "INVALID - " : "") + kPeriods[n - 1].verdict;
            EXPECT_EQ(shown, expected) << "period " << n;
        }
        if (invalid) {
            EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 2, "flicker_pdf_every_result_invalid"));
        }
        fs::remove(saved_);
    }
}

} // namespace
