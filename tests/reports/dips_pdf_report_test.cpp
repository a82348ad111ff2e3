// The voltage dips and DC dips PDF reports built from the test records, read as a reader does with
// poppler, and their failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/number_format.h"
#include "app/settings.h"
#include "comms/connection_record.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "immunity/immunity_records.h"
#include "tests/reports/dips_test_records.h"
#include "tests/export/pdf_reading.h"
#include "tests/reports/report_test_folder.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;
using dips_records::dc_row;
using dips_records::event;
using pdf_reading::line_with;

// Month 11 counts from 0 and year 126 from 1900, so the pages print "14th December 2026 -
// 19:05:00"; a change here has to be matched in that expected text.
constexpr TestDate kDipsPdfDate = {0, 5, 19, 14, 11, 126, 1, 347, 0};

// Texts not set here keep the defaults of DipsConfig. The operation mode is set because the long
// text test looks for its label right after the EUT type.
DipsConfig dips_pdf_config(double frequency, int class_index) {
    DipsConfig c;
    c.nominal_voltage = 230.0;
    c.frequency = frequency;
    c.class_index = class_index;
    std::strcpy(c.description.eut_type, "Power supply");
    std::strcpy(c.description.operation_mode, "N/A");
    std::strcpy(c.description.setup_notes, "Bench 2");
    return c;
}

// Each test fills the globals the generators read, exports through export_with and then reads the
// file named by saved_ as text, page by page.
class DipsPdfReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = report_test::fresh_folder("dips_pdf_");
        g_test_kind = KIND_DIPS_2004;
        report_test::identify_equipment_and_source();
        // Has to follow the call above, which fills in the equipment. The power is then no number,
        // and the report is expected to print it as typed.
        std::strcpy(g_eut_details.rated_power, "abc");
        g_dips_configs.clear();
        g_dcdips_setup = DcDipsSetup{};
        export_outcome_reset();
    }
    void TearDown() override {
        g_source_link = ConnectionRecord{};
        g_dips_configs.clear();
        g_dcdips_setup = DcDipsSetup{};
        // The number format is a global setting that one test changes; the next test must not
        // inherit it.
        g_num_format_type = NUM_FORMAT_DEFAULT;
        // Removes the exported PDFs. Pictures made by render() go to another folder and stay.
        fs::remove_all(dir_);
    }

    // Both PDF generators have this signature, so one helper runs either. saved_ is set before the
    // report runs and names the intended file even when the export fails, which lets a test check
    // that nothing was written there.
    std::string export_with(void (*report)(ExportJob*, TestDate, ExportOptions, HWND), const std::string& name) {
        ExportJob job;
        saved_ = (dir_ / name).string();
        // Cuts a path longer than the job's buffer and still ends it with a zero, where a plain
        // copy would run over.
        std::snprintf(job.path, sizeof job.path, "%s", saved_.c_str());
        report(&job, kDipsPdfDate, ExportOptions{}, nullptr);
        return saved_;
    }

    // Renders page n where CALDRIX_TEST_PNG_DIR says, else beside the test binary.
    void render(int n, const std::string& name) const {
        const char* dir = std::getenv("CALDRIX_TEST_PNG_DIR");
        const fs::path base = (dir ? fs::path(dir) : fs::current_path()) / name;
        // A picture from an earlier run must not remain and pass for the new one if rendering
        // fails.
        fs::remove(base.string() + ".png");
        EXPECT_TRUE(pdf_reading::render_page(saved_, n, base.string())) << name;
    }

    fs::path dir_;
    // The file render() draws from; each export replaces it.
    std::string saved_;
};

// Configuration 1 judged on rows 1 and 3, configuration 2 on row 2, configuration 3 not at all.
TEST_F(DipsPdfReportTest, EveryJudgedEventGetsItsPageInConfigurationAndRowOrder) {
    DipsConfig first = dips_pdf_config(50.1, 1);
    first.events[0] = event(1, 0.7, 50, 60, 135);
    first.events[1] = event(2, 0.0, 1, 1, 0);
    first.events[2] = event(3, 0.8, 50, 60, 0, 1.0);
    // Row 2 keeps no verdict, so it gets no page though it lies between two that do.
    first.verdict[0] = 2;
    first.verdict[2] = 1;
    std::strcpy(first.event_notes[0], "Display flickered");
    // 50.2 Hz is already taken as 60 Hz, while the 50.1 Hz of the first configuration still uses
    // the 50 Hz column: 50 half cycles there print as 25 cycles, where 60 would print as 30.
    DipsConfig second = dips_pdf_config(50.2, 0);
    std::strcpy(second.row_label[0], "MySequence");
    second.events[0] = event(1, 0.4, 10, 12, 0);
    // Two half cycles in either column, which make exactly one cycle, and a level that needs a
    // decimal.
    second.events[1] = event(4, 0.125, 2, 2, 90);
    second.verdict[1] = 3;
    DipsConfig third = dips_pdf_config(50.0, 1);
    third.events[0] = event(1, 0.4, 10, 12, 0);
    g_dips_configs = {first, second, third};
    // Set so that the points read below, as in 230.000V and 12.5%, show that the report does not
    // follow this setting.
    g_num_format_type = NUM_FORMAT_FRENCH;

    export_with(dips_export_pdf, "Dips.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    // Ends the test on a wrong count, because the checks below index the pages directly.
    ASSERT_EQ(pdf_reading::page_count(saved_), 3);
    const auto pages = pdf_reading::pages(saved_);
    ASSERT_EQ(pages.size(), 3u);
    SCOPED_TRACE(pages[0]);
    // The sequence number is the row in its configuration, not a count of judged rows: the second
    // page says 3. The page number runs on over all configurations.
    const char* heads[] = {"Config 1 Sequence 1", "Config 1 Sequence 3", "Config 2 Sequence 2"};
    for (int p = 0; p < 3; ++p) {
        EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1) + "/3"), std::string::npos) << p;
        EXPECT_NE(pages[p].find(heads[p]), std::string::npos) << p;
        EXPECT_NE(pages[p].find("Caldrix v2_7"), std::string::npos) << p;
        EXPECT_NE(pages[p].find("14th December 2026 - 19:05:00"), std::string::npos) << p;
    }
    for (const char* part : {"Instrumentation Details", "Orvanta TQA02", "SN: S9876", "Firmware: v1.20",
                             "Brand: Lumen", "Model: PSU-9", "Serial: S-1", "Operating Conditions",
                             "Test Configuration", "Bench 2", "Signature", "Results"})
        EXPECT_NE(pages[0].find(part), std::string::npos) << part;
    EXPECT_NE(line_with(pages[0], "User Rated Voltage").find("230.000V"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "User Rated Current").find("n/a"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "User Rated Power").find("abc"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "EUT Type").find("Power supply"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Operation Mode").find("N/A"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Class").find("2"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Nominal Voltage (UT)").find("230.000V"), std::string::npos);
    // The line break in front picks the line that begins with the word and passes over labels that
    // merely contain it, such as a rated frequency.
    EXPECT_NE(line_with(pages[0], "\nFrequency").find("50.100Hz"), std::string::npos);
    // A single-phase test steps through no phases: no page names a testing series.
    for (const std::string& page : pages) EXPECT_EQ(page.find("Testing Series"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Test Type").find("Dip"), std::string::npos);
    // Whole percentages print without decimals, unlike the 12.5% of the third page.
    EXPECT_NE(line_with(pages[0], "Test Level").find("70%"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Test Duration").find("25 cycles"), std::string::npos);  // 50.1 Hz: the 50 Hz column
    EXPECT_NE(line_with(pages[0], "Phase Angle Offset").find("135 degrees"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Test Notes").find("Display flickered"), std::string::npos);
    EXPECT_NE(pages[0].find("Pass"), std::string::npos);
    EXPECT_NE(line_with(pages[1], "Test Level").find("80% to 100%"), std::string::npos);
    EXPECT_NE(pages[1].find("Undetermined"), std::string::npos);
    // The custom sequence at 50.2 Hz: its name in the class, the 60 Hz column, the negative dip.
    EXPECT_NE(line_with(pages[2], "Class").find("1 (MySequence)"), std::string::npos) << pages[2];
    EXPECT_NE(line_with(pages[2], "Test Type").find("Dip (negative 1/2 cycle)"), std::string::npos);
    EXPECT_NE(line_with(pages[2], "Test Level").find("12.5%"), std::string::npos);  // a point, whatever the settings
    // Started 90 degrees into the negative half cycle.
    EXPECT_NE(line_with(pages[2], "Phase Angle Offset").find("270 degrees"), std::string::npos) << pages[2];
    // This search would also match "1 cycles", so the check below makes sure that the plural is
    // not used.
    EXPECT_NE(line_with(pages[2], "Test Duration").find("1 cycle"), std::string::npos);
    EXPECT_EQ(line_with(pages[2], "Test Duration").find("cycles"), std::string::npos);
    EXPECT_NE(pages[2].find("Fail"), std::string::npos);
    render(1, "dips_pdf_page");
}

// Without a blank, without a space: pdftotext's layout may leave a narrow gap out.
std::string flat(const std::string& text) {
    // Taking out line breaks as well joins a word that was wrapped over several rows, so it can be
    // searched for in one piece.
    std::string out;
    for (char ch : text)
        if (ch != ' ' && ch != '\n') out += ch;
    return out;
}

// Words wider than their boxes are set by characters and go on in the next row, a note of many
// lines shows three, and a folder that cannot be written fails the export with the reason.
TEST_F(DipsPdfReportTest, LongWordsWrapByCharactersNotesStopAtThreeRowsAndAFailedSaveSaysSo) {
    // Holds no blank to break at, so it can be wrapped between characters alone.
    const std::string serial(49, 'W');  // wider than the value column
    std::snprintf(g_eut_details.serial, sizeof g_eut_details.serial, "%s", serial.c_str());
    // Bare carriage returns have to count as line breaks too; the general notes below use line
    // feeds for the same check.
    std::strcpy(g_eut_details.notes, "one\rtwo\rthree\rfour");
    DipsConfig c = dips_pdf_config(50.0, 1);
    std::string digits;
    // Gives 120 digits without a blank. The repeating order makes a lost or doubled character at a
    // row's end show up in the search.
    for (int i = 0; i < 12; ++i) digits += "0123456789";
    std::snprintf(c.description.eut_type, IMMUNITY_TEXT_SIZE, "%s", digits.substr(0, 60).c_str());
    c.events[0] = event(1, 0.7, 50, 60, 0);
    c.verdict[0] = 2;
    std::snprintf(c.event_notes[0], IMMUNITY_NOTES_SIZE, "%s", digits.c_str());
    std::snprintf(c.description.general_notes, IMMUNITY_NOTES_SIZE, "%s", "alpha\nbeta\ngamma\ndelta");
    g_dips_configs = {c};
    export_with(dips_export_pdf, "Long.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    const auto pages = pdf_reading::pages(saved_);
    ASSERT_EQ(pages.size(), 1u);
    SCOPED_TRACE(pages[0]);
    const std::string all = flat(pages[0]);
    // Found whole once blanks and breaks are gone, so wrapping dropped nothing and put no hyphen
    // in.
    EXPECT_NE(all.find("Serial:" + serial), std::string::npos);
    EXPECT_NE(all.find("TestNotes" + digits), std::string::npos);
    // The next label has to follow at once, which shows that the text ends where it should and
    // runs into nothing else.
    EXPECT_NE(all.find("EUTType" + digits.substr(0, 60) + "OperationMode"), std::string::npos);
    for (const char* shown : {"one", "two", "three", "alpha", "beta", "gamma"})
        EXPECT_NE(pages[0].find(shown), std::string::npos) << shown;
    // The fourth line of either note must be gone, not squeezed in or printed over the next block.
    EXPECT_EQ(pages[0].find("four"), std::string::npos);
    EXPECT_EQ(pages[0].find("delta"), std::string::npos);
    // Notes cut at their rows say so where they stop; notes that fit carry no mark.
    EXPECT_NE(pages[0].find("three\u2026"), std::string::npos);
    EXPECT_NE(pages[0].find("gamma\u2026"), std::string::npos);
    // The 120 digits also wrap, but fit their rows, so wrapping alone must not bring the mark.
    EXPECT_EQ(all.find("TestNotes" + digits + "\u2026"), std::string::npos);
    // Comes before the next export, which points saved_ at a file that will not exist.
    render(1, "dips_pdf_long_texts");

    export_outcome_reset();
    export_with(dips_export_pdf, "missing/Dips.pdf");
    EXPECT_NE(export_outcome_failure().find("could not be saved"), std::string::npos) << export_outcome_failure();
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// Every DC dip with a result gets its page, in set-up order; one not run gets none, as in the
// workbook. Durations in their units.
TEST_F(DipsPdfReportTest, EveryJudgedDcDipGetsItsPageWithItsResult) {
    g_test_kind = KIND_DC_DIPS;
    g_dcdips_setup.dc_voltage = 48.0;
    // The entry with verdict 0 is the one at 70%, a level no other entry has, so searching the
    // pages for "70%" tells whether it slipped in.
    g_dcdips_setup.rows = {dc_row(1, 0.6, 1.2, 100, 2, "Held"), dc_row(3, 0.5, 1.2, 1500, 1),
                           dc_row(1, 0.7, 1.2, 200, 0), dc_row(2, 0.0, 0.0, 3723004, 3, "Restarted")};
    export_with(dcdips_export_pdf, "DcDips.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    // Three judged entries give three pages; the PDF has no summary page of its own, unlike the
    // workbook, which would count four.
    ASSERT_EQ(pdf_reading::page_count(saved_), 3);
    const auto pages = pdf_reading::pages(saved_);
    ASSERT_EQ(pages.size(), 3u);
    for (int p = 0; p < 3; ++p)
        EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1) + "/3"), std::string::npos) << p;
    // DC entries belong to no configuration, so the page heading carries no sequence number.
    EXPECT_EQ(pages[0].find("Sequence"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "DC Voltage").find("48.000V"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Test Type").find("Dip"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Test Level").find("60%"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Duration").find("100 ms"), std::string::npos);
    EXPECT_NE(line_with(pages[0], "Test Notes").find("Held"), std::string::npos);
    EXPECT_NE(pages[0].find("Pass"), std::string::npos);
    EXPECT_NE(line_with(pages[1], "Test Type").find("Variation"), std::string::npos);
    EXPECT_NE(line_with(pages[1], "Test Level").find("50% to 120%"), std::string::npos);
    // 1500 ms is split into units, and those that are zero are left out: no hours or minutes
    // appear.
    EXPECT_NE(line_with(pages[1], "Duration").find("1 s, 500 ms"), std::string::npos);
    EXPECT_NE(pages[1].find("Undetermined"), std::string::npos);
    for (const std::string& page : pages) EXPECT_EQ(page.find("70%"), std::string::npos) << page;
    EXPECT_NE(line_with(pages[2], "Test Type").find("Interrupt"), std::string::npos);
    EXPECT_NE(line_with(pages[2], "Test Level").find("0%"), std::string::npos);
    // 3723004 ms is 3600000 + 120000 + 3000 + 4, one part for each unit.
    EXPECT_NE(line_with(pages[2], "Duration").find("1 h, 2 m, 3 s, 4 ms"), std::string::npos) << pages[2];
    EXPECT_NE(pages[2].find("Fail"), std::string::npos);
    render(2, "dcdips_pdf_page");

    // Without an entry run there is no page to write: the export fails and says why.
    for (const bool no_entry : {false, true}) {
        // The first round has an entry that was not run, the second has no entries at all; both
        // must end in the same failure.
        g_dcdips_setup.rows = {dc_row(1, 0.6, 1.2, 100, 0)};
        if (no_entry) g_dcdips_setup.rows.clear();
        // Without this the second round could pass on the reason left by the first.
        export_outcome_reset();
        export_with(dcdips_export_pdf, "Empty.pdf");
        EXPECT_NE(export_outcome_failure().find("no event to report"), std::string::npos) << no_entry;
        // The failure comes without leaving an empty file behind.
        EXPECT_FALSE(fs::exists(saved_));
    }
}

// A stored code outside its table shows no text rather than reading past the table.
TEST_F(DipsPdfReportTest, CodesOutsideTheirTablesShowNothing) {
    g_test_kind = KIND_DC_DIPS;
    g_dcdips_setup.dc_voltage = 12.0;
    // Type 77 and verdict 9 are in no table. The verdict is still not 0, so the entry counts as
    // run and gets its page, which is what makes the lookups happen.
    g_dcdips_setup.rows = {dc_row(77, 0.6, 1.2, 0, 9)};
    export_with(dcdips_export_pdf, "Odd.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    const auto pages = pdf_reading::pages(saved_);
    ASSERT_EQ(pages.size(), 1u);
    // A duration of zero has no unit to show and prints as "0 s" instead of an empty text. Blanks
    // are removed first because the reader may leave them out.
    EXPECT_NE(flat(line_with(pages[0], "Duration")).find("Duration0s"), std::string::npos) << pages[0];
    for (const char* verdict : {"Pass", "Fail", "Undetermined"})
        EXPECT_EQ(pages[0].find(verdict), std::string::npos) << verdict;
}

} // namespace
