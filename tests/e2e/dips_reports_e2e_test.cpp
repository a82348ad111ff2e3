// Voltage dips tests judged in the voltage dips window against the bench's AC source, exported
// through the window's Export dialog as a workbook and as a PDF, and read back as readers do:
// openpyxl and LibreOffice for the workbooks, poppler for the documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "comms/comms_ui.h"
#include "comms/source_settings.h"
#include "export/export_job.h"
#include "export/export_progress_dialog.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window.h"
#include "platform/automation/automation.h"
#include "sim/bench.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/immunity/dips_window_fixture.h"
#include "tests/platform/automation_test_support.h"
#include "tests/support/isolation.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
// Cells are looked up as "Sheet!A1" and come back as a type letter and the text in single quotes,
// so an expected value such as "s 'Fail'" checks the type and the whole text, leading spaces
// included.
constexpr auto value = automation_test::cell_value;
using pdf_reading::line_with;

constexpr int ID_EXPORT = 18266;

// How many cells of a workbook read back hold `text`.
int workbook_cells_with(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    // A line counts once however often it holds the text. The match is on a substring, so callers
    // pass the quotes too: "'Testing Series'" counts only cells whose entire text is that.
    for (const std::string& l : lines) n += l.rfind("cell ", 0) == 0 && l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// No dips are played here: the tests write verdicts straight into g_dips_configs, refill the
// Schedule and export, so only the path from stored verdicts to the finished reports is exercised.
class DipsReportsOnBench : public immunity_bench::ImmunityOnBench<dips_test::DipsWindowFixture> {
protected:
    void TearDown() override {
        // The export options and path are globals that outlive the fixture; left as they are, one
        // test's choices would carry over into the next.
        ImmunityOnBench::TearDown();
        platform::reset_spreadsheet_install();
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
    }

    void start(const char* personality, int kind) {
        // Real-time scale is enough, since no test in this fixture waits for a sequence to run.
        start_bench(personality, 1.0);
        std::strcpy(g_eut_details.brand, "Lumen");
        std::strcpy(g_eut_details.rated_voltage, "230");
        open(kind);
        press(18154);  // to the Schedule, the source set up
        ASSERT_EQ(text(18101), "Schedule");
    }

    // Returns the path of the report written, a workbook when `excel` is true and a PDF otherwise;
    // the lambda is the press that opens the Export dialog.
    std::string export_as(bool excel, const std::string& name) {
        return export_report(excel, name, [] { return press(ID_EXPORT); });
    }
};

// A single-phase test of two configurations, the second a custom sequence: both reports carry one
// page per judged event with its verdict.
TEST_F(DipsReportsOnBench, ASinglePhaseTestOfTwoConfigurationsIsExportedAsWorkbookAndDocument) {
    start("TQA02", KIND_DIPS_2004);
    ASSERT_FALSE(g_dips_configs.empty());
    // Copied before any verdict is given, so the second configuration starts without those of the
    // first.
    DipsConfig custom = g_dips_configs[0];
    custom.class_index = 0;
    std::snprintf(custom.row_label[0], IMMUNITY_NOTES_SIZE, "%s", "MySequence");
    g_dips_configs.push_back(custom);
    // This reference is taken only after push_back, which may move the vector's elements and leave
    // an earlier one dangling.
    DipsConfig& first = g_dips_configs[0];
    // In the reports 1 reads Undetermined, 2 Pass and 3 Fail. Three events are judged across the
    // two configurations, and events left without a verdict get no page.
    first.verdict[0] = 2;
    first.verdict[1] = 3;
    std::snprintf(first.event_notes[1], IMMUNITY_NOTES_SIZE, "%s", "Relay dropped out");
    g_dips_configs[1].verdict[0] = 1;
    g_test_date = test_date_local_now();
    dips_schedule_fill();

    const std::string book = export_as(true, "dips_report");
    ASSERT_TRUE(fs::exists(book)) << book;
    const auto lines = automation_test::read_back(book);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Configuration 1|Configuration 2");
    // The workbook counts its front sheet as a page: 1 for the front, 2 for the judged events of
    // Configuration 1, side by side from columns A and M, and 1 for Configuration 2 make 4. The
    // PDF has only the 3 event pages.
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), "s '            Page 1/4'");
    EXPECT_EQ(value(lines, "Configuration 1!A28"), "s 'Test Results 1/2'");
    EXPECT_EQ(value(lines, "Configuration 1!M28"), "s 'Test Results 2/2'");
    EXPECT_EQ(value(lines, "Configuration 1!P36"), "s 'Fail'");
    // A custom sequence puts its name in row 28, where Configuration 1 has its results heading.
    EXPECT_EQ(value(lines, "Configuration 2!A28"), "s 'Sequence Name'");
    EXPECT_EQ(value(lines, "Configuration 2!D28"), "s 'MySequence'");
    EXPECT_EQ(value(lines, "Configuration 2!F1"), "s 'Page 4/4'");

    const std::string pdf = export_as(false, "dips_report");
    ASSERT_EQ(pdf_reading::page_count(pdf), 3);
    const auto pages = pdf_reading::pages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Config 1 Sequence 1"), std::string::npos);
    EXPECT_NE(pages[0].find("Pass"), std::string::npos);
    EXPECT_NE(pages[1].find("Config 1 Sequence 2"), std::string::npos);
    EXPECT_NE(line_with(pages[1], "Test Notes").find("Relay dropped out"), std::string::npos);
    EXPECT_NE(pages[1].find("Fail"), std::string::npos);
    EXPECT_NE(pages[2].find("Page 3/3"), std::string::npos);
    EXPECT_NE(line_with(pages[2], "Class").find("1 (MySequence)"), std::string::npos) << pages[2];
    EXPECT_NE(pages[2].find("Undetermined"), std::string::npos);
    // A single-phase test steps through no phases: neither report names a testing series.
    EXPECT_EQ(workbook_cells_with(lines, "'Testing Series'"), 0);
    for (const std::string& page : pages) EXPECT_EQ(page.find("Testing Series"), std::string::npos) << page;
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 2, "dips_e2e_pdf_page"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
}

// A three-phase test: the dip pages name their testing series; an interruption steps through no
// phases, and neither report names one on its page.
TEST_F(DipsReportsOnBench, AThreePhaseTestNamesTheTestingSeriesOfItsDips) {
    start("TQA18", KIND_DIPS_2004_3PH);
    DipsConfig& c = g_dips_configs[0];
    // -1 means not found; the loop keeps the first row of each type.
    int dip = -1, interruption = -1;
    for (int j = 0; j < DIPS_EVENT_ROWS; ++j) {
        if (dip < 0 && dips_is_dip(c.events[j].type)) dip = j;
        if (interruption < 0 && dips_is_interrupt(c.events[j].type)) interruption = j;
    }
    ASSERT_GE(dip, 0);
    // Pages follow row order, so the checks below need the dip first: it is pages[0] and the
    // interruption pages[1]. This also proves that an interruption was found.
    ASSERT_GT(interruption, dip);
    c.testing_series = 2;
    c.verdict[dip] = 2;
    c.verdict[interruption] = 3;
    g_test_date = test_date_local_now();
    dips_schedule_fill();

    const std::string book = export_as(true, "three_phase");
    const auto lines = automation_test::read_back(book);
    EXPECT_EQ(value(lines, "Configuration 1!A28"), "s 'Testing Series'");
    EXPECT_EQ(value(lines, "Configuration 1!D28"), "s 'Phase to Neutral only'");
    // The series line takes row 28 and moves the dip's results down one: its verdict is in row 37,
    // against row 36 in the single-phase report. The interruption has no such line, so its heading
    // stays in M28.
    EXPECT_EQ(value(lines, "Configuration 1!D37"), "s 'Pass'");
    EXPECT_EQ(value(lines, "Configuration 1!M28"), "s 'Test Results 2/2'");
    EXPECT_EQ(workbook_cells_with(lines, "'Testing Series'"), 1);

    const std::string pdf = export_as(false, "three_phase");
    const auto pages = pdf_reading::pages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(line_with(pages[0], "Testing Series").find("Phase to Neutral only"), std::string::npos);
    EXPECT_NE(pages[0].find("Pass"), std::string::npos);
    EXPECT_NE(line_with(pages[1], "Test Type").find("Interrupt"), std::string::npos) << pages[1];
    EXPECT_EQ(pages[1].find("Testing Series"), std::string::npos) << pages[1];
    EXPECT_NE(pages[1].find("Fail"), std::string::npos);
    // The page number counts from one, so 2 is the interruption checked above as pages[1].
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 2, "dips_e2e_pdf_three_phase_interruption"));
}

} // namespace
