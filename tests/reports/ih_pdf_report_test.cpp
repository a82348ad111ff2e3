// The harmonics and interharmonics immunity PDF report, exported through the export worker from
// finished tests and read as a reader does with poppler.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "app/number_format.h"
#include "app/settings.h"
#include "comms/connection_record.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/export_progress_dialog.h"
#include "immunity/ih_settings.h"
#include "immunity/immunity_records.h"
#include "tests/export/pdf_reading.h"
#include "tests/reports/report_test_folder.h"
#include "tests/reports/ih_report_records.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;
using ih_records::fixed2;
using pdf_reading::line_with;

constexpr TestDate kIhPdfDate = {9, 5, 14, 9, 7, 123, 3, 220, 0};

// The words of a line with their spacing folded, as a reader takes them in.
std::string folded(const std::string& line) {
    return std::regex_replace(std::regex_replace(line, std::regex("\\s+"), " "), std::regex("^ | $"), "");
}

class IhPdfReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = report_test::fresh_folder("ih_pdf_");
        g_standard_set = STANDARD_IEC;
        g_test_kind = KIND_HARM_IMMUNITY;
        report_test::identify_equipment_and_source();
        std::strcpy(g_eut_details.notes, "Line one\rLine two");
        g_source_link.connected = 1;
        g_num_format_type = NUM_FORMAT_GERMAN;
        export_outcome_reset();
    }
    void TearDown() override {
        g_source_link = ConnectionRecord{};
        g_num_format_type = NUM_FORMAT_DEFAULT;
        ih_settings_defaults();
        fs::remove_all(dir_);
    }

    // Exports the live test as the Export dialog's PDF choice does, through the worker.
    std::string export_pdf(const fs::path& path) {
        ExportJob job;
        job.kind = EXPORT_IH_PDF;
        job.test_date = kIhPdfDate;
        std::snprintf(job.path, sizeof job.path, "%s", path.c_str());
        export_worker(&job);
        return path.string();
    }

    // The page's line that holds `part`, folded.
    static std::string row(const std::string& page, const std::string& part) { return folded(line_with(page, part)); }

    void expect_range_rows(const std::string& page, const double (&ranges)[5][3], int count, const double* levels,
                           double f, double un, double first_from = 0) {
        for (int i = 0; i < count; ++i) {
            const double from = i == 0 && first_from > 0 ? first_from : ranges[i][0] * f;
            const std::string range = ih_records::range(from, ranges[i][1] * f);
            EXPECT_EQ(row(page, range), range + " " + fixed2(ranges[i][2] * f) + "Hz " + ih_records::level(levels[i], un))
                << "row " << i;
        }
    }

    fs::path dir_;
};

// A single-phase Class 2 test with every stage run: five pages in stage order, the levels of
// each stage as the settings give them, the verdicts in place, every number with a point.
TEST_F(IhPdfReportTest, EveryStageOfASinglePhaseTestGetsItsPagesWithItsLevels) {
    g_immunity_settings = ih_records::finished(IH_CLASS_2, 50.0, {2, 3, 1, 2});
    std::strcpy(g_immunity_settings.meister.notes, "Relay chattered near 1.4 kHz");
    const ImmunitySettings& s = g_immunity_settings;
    const double un = 230.0;
    const std::string saved = export_pdf(dir_ / "ih.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    ASSERT_EQ(pdf_reading::page_count(saved), 5);
    const auto pages = pdf_reading::pages(saved);
    ASSERT_EQ(pages.size(), 5u);

    const char* headings[5] = {"Harmonic Combination", "Sweep In Frequency", "Harmonics and Interharmonics",
                               "Harmonics and Interharmonics Test Levels", "Meister Curve"};
    const char* verdicts[5] = {"Pass", "Fail", "Undetermined", nullptr, "Pass"};
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(pages[p]);
        EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1) + "/5"), std::string::npos);
        EXPECT_NE(pages[p].find("09th August 2023 - 14:05:09"), std::string::npos);
        EXPECT_NE(pages[p].find(headings[p]), std::string::npos);
        const bool front = verdicts[p] != nullptr;
        EXPECT_EQ(pages[p].find("Orvanta TQA02") != std::string::npos, front);
        EXPECT_EQ(pages[p].find("Signature") != std::string::npos, front);
        if (!front) continue;
        EXPECT_EQ(row(pages[p], "Class 2"), "Class Class 2");
        EXPECT_EQ(row(pages[p], "Sequence"), "Sequence In sequence according to Figure 1a/1b of 8.2");
        EXPECT_EQ(row(pages[p], "Nominal Voltage"), "Nominal Voltage (UT) 230.000V");
        EXPECT_EQ(row(pages[p], "50.000Hz"), "Frequency 50.000Hz");
        EXPECT_EQ(row(pages[p], "Results"), std::string("Results ") + verdicts[p]);
        EXPECT_EQ(row(pages[p], "User Rated Voltage"), "User Rated Voltage 230.000V");
        EXPECT_EQ(row(pages[p], "Operator"), "Operator");
        EXPECT_NE(pages[p].find("Line two"), std::string::npos);  // a carriage return starts a line
    }
    // The report's own title heads the first page, the 2009 titles the others.
    EXPECT_NE(pages[0].find("IEC61000-4-13:2002+AMD1:2009 Harmonics and"), std::string::npos);
    EXPECT_NE(pages[1].find("IEC61000-4-13:2009 Harmonics"), std::string::npos);
    EXPECT_NE(pages[3].find("and Interharmonics low frequency immunity tests"), std::string::npos);

    // Harmonic combination: numbers as written by a plain stream.
    EXPECT_EQ(row(pages[0], "Overswing Percentage"), "Overswing Percentage 90%");
    EXPECT_EQ(row(pages[0], "H3 Overswing"), "H3 Overswing 13.8V (6%)");
    EXPECT_EQ(row(pages[0], "H5 Overswing"), "H5 Overswing 9.2V (4%)");

    const double sweep[5][3] = {{0.33, 2, 0.1}, {2, 10, 0.2}, {10, 20, 0.2}, {20, 30, 0.5}, {30, 40, 0.5}};
    // The label stands just above the table's head.
    EXPECT_EQ(row(pages[1], "Test Levels"), "Test Levels");
    EXPECT_EQ(row(pages[1], "Frequency Range"), "Frequency Range Frequency Step Test Level");
    expect_range_rows(pages[1], sweep, 5, s.sweep_levels, 50.0, un);
    EXPECT_EQ(row(pages[1], "1500.00Hz to"), "1500.00Hz to 2000.00Hz 25.00Hz 4.60V (2.00%)");

    // The second harmonics page: the interharmonic ranges from 16 Hz, then every order.
    const double inter[5][3] = {{0, 2, 0.1}, {2, 10, 0.2}, {10, 15, 0.2}, {15, 20, 0.2}, {20, 40, 0.5}};
    expect_range_rows(pages[3], inter, 5, s.interharmonic_levels, 50.0, un, 16.0);
    EXPECT_EQ(row(pages[3], "Harmonic Levels"), "Harmonic Levels");
    EXPECT_EQ(row(pages[3], "Harm "), "Harm Test Level Harm Test Level Harmonic Test Level");
    EXPECT_EQ(row(pages[3], "H5 "), "H5 20.70V (9.00%) H3 18.40V (8.00%) H2 6.90V (3.00%)");
    EXPECT_EQ(row(pages[3], "H19 "), "H19 4.60V (2.00%) H33 N/A Even H12 to H40 N/A");
    EXPECT_EQ(row(pages[3], "H23 "), "H23 4.60V (2.00%) H39 N/A");
    EXPECT_EQ(row(pages[3], "H37 "), "H37 3.45V (1.50%)");
    const int stored_a[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const int orders_a[12] = {5, 7, 11, 13, 17, 19, 23, 25, 29, 31, 35, 37};
    for (int i = 0; i < 12; ++i) {
        const std::string label = "H" + std::to_string(orders_a[i]) + " ";
        EXPECT_EQ(row(pages[3], label).rfind(label + ih_records::level(s.individual_levels[stored_a[i]], un), 0), 0u)
            << label;
    }

    // Meister: two constant levels, then levels falling with each end's own frequency.
    EXPECT_EQ(row(pages[4], "16.50Hz"), "16.50Hz to 100.00Hz 5.00Hz " + ih_records::level(s.meister_levels[0], un));
    EXPECT_EQ(row(pages[4], "100.00Hz to 500.00Hz"),
              "100.00Hz to 500.00Hz 10.00Hz " + ih_records::level(s.meister_levels[1], un));
    EXPECT_EQ(row(pages[4], "500.00Hz to 1000.00Hz"), "500.00Hz to 1000.00Hz 10.00Hz 20.70V to 10.35V (4500.00/f%)");
    EXPECT_EQ(row(pages[4], "1000.00Hz to 2000.00Hz"),
              "1000.00Hz to 2000.00Hz 25.00Hz " + ih_records::falling(4500.0, 1000.0, 2000.0, un));
    EXPECT_EQ(row(pages[4], "Test Notes"), "Test Notes Relay chattered near 1.4 kHz");

    for (int p = 1; p <= 5; ++p)
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved, p, "ih_pdf_single_phase_" + std::to_string(p)));
}

// A three-phase Class 3 test at 60 Hz with its source no longer connected: the sweep the
// sequence made unnecessary keeps its page without a verdict word, the Meister stage never run
// has none, and the pages of the manually run stages say so.
TEST_F(IhPdfReportTest, AThreePhaseTestShowsStagesNotRequiredWithoutAVerdictWord) {
    g_test_kind = KIND_HARM_IMMUNITY_3PH;
    g_immunity_settings = ih_records::finished(IH_CLASS_3, 60.0, {3, IH_VERDICT_NOT_REQUIRED, 2, 0});
    g_immunity_settings.run_order = 0;
    g_source_link.connected = 0;
    const ImmunitySettings& s = g_immunity_settings;
    const std::string saved = export_pdf(dir_ / "ih3.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    ASSERT_EQ(pdf_reading::page_count(saved), 4);
    const auto pages = pdf_reading::pages(saved);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_NE(pages[0].find("3 Phase Harmonics"), std::string::npos);
    EXPECT_NE(pages[1].find("IEC61000-4-13:2009 3 Phase Harmonics"), std::string::npos);
    EXPECT_EQ(row(pages[0], "Results"), "Results Fail");
    EXPECT_EQ(row(pages[1], "Results"), "Results");
    EXPECT_EQ(row(pages[2], "Results"), "Results Pass");
    EXPECT_EQ(row(pages[0], "Sequence"), "Sequence Not in sequence according to Figure 1a/1b of 8.2");
    EXPECT_EQ(row(pages[0], "AC Source"), "AC Source Orvanta TQA02");
    EXPECT_EQ(row(pages[2], "AC Source"), "AC Source Controlled manually");
    EXPECT_EQ(pages[3].find("Meister"), std::string::npos);
    EXPECT_EQ(row(pages[0], "Overswing Percentage"), "Overswing Percentage 80%");
    const double sweep[5][3] = {{0.33, 2, 0.1}, {2, 10, 0.2}, {10, 20, 0.2}, {20, 30, 0.5}, {30, 40, 0.5}};
    expect_range_rows(pages[1], sweep, 5, s.sweep_levels, 60.0, 230.0);
    const double inter[5][3] = {{0, 2, 0.1}, {2, 10, 0.2}, {10, 15, 0.2}, {15, 20, 0.2}, {20, 40, 0.5}};
    expect_range_rows(pages[3], inter, 5, s.interharmonic_levels, 60.0, 230.0, 20.0);
    EXPECT_EQ(row(pages[3], "20.00Hz"), "20.00Hz to 120.00Hz 6.00Hz 9.20V (4.00%)");
    EXPECT_EQ(row(pages[3], "H5 "), "H5 27.60V (12.00%) H3 20.70V (9.00%) H2 11.50V (5.00%)");
    for (int p = 1; p <= 4; ++p)
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved, p, "ih_pdf_three_phase_" + std::to_string(p)));
}

// Class X: no sequence row. A test with nothing run writes no document a reader could not open,
// and a folder that does not exist fails the export; neither is reported as completed.
TEST_F(IhPdfReportTest, ClassXHasNoSequenceRowAndAReportThatCannotBeWrittenFails) {
    g_immunity_settings = ih_records::finished(IH_CLASS_X, 50.0, {0, 0, 0, 1});
    const std::string saved = export_pdf(dir_ / "x.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    const auto pages = pdf_reading::pages(saved);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(line_with(pages[0], "Sequence"), "");
    EXPECT_EQ(row(pages[0], "Class X"), "Class Class X");
    EXPECT_EQ(row(pages[0], "Page 1/1").find("Page 1/1") != std::string::npos, true);

    g_immunity_settings = ih_records::finished(IH_CLASS_X, 50.0, {0, 0, 0, 0});
    export_pdf(dir_ / "none.pdf");
    EXPECT_NE(export_outcome_failure(), "");
    EXPECT_FALSE(fs::exists(dir_ / "none.pdf"));

    g_immunity_settings = ih_records::finished(IH_CLASS_X, 50.0, {2, 0, 0, 0});
    export_pdf(dir_ / "missing" / "x.pdf");
    EXPECT_NE(export_outcome_failure(), "");
}

} // namespace
