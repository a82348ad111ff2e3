// The voltage dips and DC dips Excel reports built from the test records, read back with a real
// workbook reader and opened in a spreadsheet application.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "comms/connection_record.h"
#include "export/excel_automation.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "immunity/immunity_records.h"
#include "platform/automation/automation.h"
#include "platform/platform.h"
#include "tests/reports/dips_test_records.h"
#include "tests/reports/printed_pages.h"
#include "tests/reports/typed_ratings.h"
#include "tests/reports/workbook_report_fixture.h"
#include "tests/platform/automation_test_support.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;
using dips_records::dc_row;
using dips_records::event;
using automation_test::line_of;
using automation_test::read_back;

// Fields run seconds, minutes, hours, day, month from 0, years since 1900, weekday, day of the
// year from 0 and the summer time flag: 19:05:00 on Monday 14 December 2026. Weekday 1 and day 347
// belong to that date, so a new day or month has to change them too.
constexpr TestDate kDipsExcelDate = {0, 5, 19, 14, 11, 126, 1, 347, 0};

// Sets no event and no verdict, so a test adds just the rows it wants. class_index counts from 0
// and is shown one higher: index 1 is read back as class 2, and index 0, the custom sequence, as
// class 1.
DipsConfig dips_excel_config(double frequency, int class_index) {
    DipsConfig c;
    c.nominal_voltage = 230.0;
    c.frequency = frequency;
    c.class_index = class_index;
    // Fills these six texts first, so a field no test names still prints something; the copies
    // below then replace the EUT type and the cables.
    for (char* text : {c.description.eut_type, c.description.input_port, c.description.operation_mode,
                       c.description.connection, c.description.cables, c.description.peripherals})
        std::strcpy(text, "N/A");
    std::strcpy(c.description.eut_type, "Power supply");
    // Lower case, unlike the other fields. Cell D16 of the configuration sheet shows this text and
    // is checked for the grey fill, which proves that the greying does not depend on case.
    std::strcpy(c.description.cables, "n/a");
    std::strcpy(c.description.setup_notes, "Bench 2");
    return c;
}

// The exports take the date and the options as arguments but read the records from globals. A test
// therefore fills g_dips_configs or g_dcdips_setup after SetUp, calls an export helper and reads
// the saved workbook back cell by cell.
class DipsExcelReportTest : public WorkbookReportTest {
protected:
    void SetUp() override {
        // The base class sets up first and tears down last, so its state is in place the whole
        // time this fixture's globals are being filled or emptied.
        WorkbookReportTest::SetUp();
        g_test_kind = KIND_DIPS_2004;
        g_eut_details = {};
        std::strcpy(g_eut_details.brand, "Lumen");
        std::strcpy(g_eut_details.serial, "n/a");
        // The ratings take different forms to show how the summary treats each: 230 becomes
        // 230.000V, 1.5k becomes 1.500kW, fifty stays as typed, and N/A stays as typed on a grey
        // fill.
        std::strcpy(g_eut_details.rated_voltage, "230");
        std::strcpy(g_eut_details.rated_current, "N/A");
        std::strcpy(g_eut_details.rated_frequency, "fifty");
        std::strcpy(g_eut_details.rated_power, "1.5k");
        g_source_link = ConnectionRecord{};
        // Fields are split at the commas: the second is read back from F7 of the summary and the
        // third from F8.
        std::strcpy(g_source_link.id_reply, "ORVANTA,TQA02,S9876,v1.20");
        g_dips_configs.clear();
        g_dcdips_setup = DcDipsSetup{};
        // The outcome outlives a test; without the reset, a failure recorded earlier would break
        // the comparisons with an empty text.
        export_outcome_reset();
    }

    void TearDown() override {
        // These globals outlive the fixture, so records left here would reach the next test in the
        // same process.
        g_source_link = ConnectionRecord{};
        g_dips_configs.clear();
        g_dcdips_setup = DcDipsSetup{};
        WorkbookReportTest::TearDown();
    }

    ExportOptions options(const fs::path& path, bool read_only) const {
        ExportOptions o;
        o.read_only = read_only;
        // The save path field takes UTF-16 units, whatever the path's native encoding is.
        const std::u16string wide = path.u16string();
        std::copy(wide.begin(), wide.end(), o.excel_save_path);
        return o;
    }

    // A configuration of three results: a dip that passed, an interruption that failed, a
    // variation not judged.
    static DipsConfig three_results() {
        // The third and fourth arguments of event() are half cycles at 50 Hz and at 60 Hz. At 50
        // Hz the first row therefore lasts 50 / 2 = 25 cycles and the second 1 / 2 = 0.5. The
        // sixth argument is the level a variation goes to, here from 100% to 40%.
        DipsConfig c = dips_excel_config(50.0, 1);
        c.events[0] = event(1, 0.7, 50, 60, 90);
        c.events[1] = event(2, 0.0, 1, 1, 0);
        c.events[2] = event(3, 1.0, 50, 60, 0, 0.4);
        // Verdict codes as the reports show them: 2 is Pass, 3 is Fail and 1 is Undetermined. A
        // verdict left at 0 means the row has no result and gets no page, so 1 still counts as a
        // result.
        c.verdict[0] = 2;
        c.verdict[1] = 3;
        c.verdict[2] = 1;
        return c;
    }

    // Returns the path asked for, not the one the save settled on. If Dips.xlsx is already there,
    // the workbook goes to a numbered name instead, so a test exporting twice has to move the
    // first file away before it reads this path.
    std::string export_dips(bool read_only = true, int page_format = 0) {
        ExportOptions o = options(dir_ / "Dips.xlsx", read_only);
        o.page_format = page_format;
        dips_export_excel(nullptr, 0, kDipsExcelDate, o, nullptr);
        return (dir_ / "Dips.xlsx").string();
    }

    // The DC counterpart reads g_dcdips_setup and saves under its own name; the page format stays
    // at its default.
    std::string export_dc_dips(bool read_only = true) {
        dcdips_export_excel(nullptr, 0, kDipsExcelDate, options(dir_ / "DcDips.xlsx", read_only), nullptr);
        return (dir_ / "DcDips.xlsx").string();
    }
};

// Three configurations of a three-phase test, the second without a verdict: one sheet for each
// configuration with results, their pages side by side and numbered on from the summary.
TEST_F(DipsExcelReportTest, ConfigurationsWithResultsGetOneSheetEachAndOnePagePerVerdict) {
    // The three-phase kind is what brings in the Testing Series row, which moves the rows below it
    // down by one.
    g_test_kind = KIND_DIPS_2004_3PH;
    DipsConfig first = three_results();
    // Series 1 reads back as "Phase to Phase only"; the third configuration leaves the field alone
    // and reads "Phase to Phase and Phase to Neutral".
    first.testing_series = 1;
    std::strcpy(first.event_notes[1], "Relay dropped out");
    DipsConfig second = dips_excel_config(50.0, 1);
    // Has an event but no verdict, so it gets no sheet. The next sheet is still called
    // Configuration 3, because sheets are named by position in the list and not by a running
    // count.
    second.events[0] = event(1, 0.4, 10, 12, 0);
    DipsConfig third = dips_excel_config(60.0, 0);
    // With class index 0 the label of the first row is used as the name of the whole sequence, and
    // a Sequence Name row is added for it.
    std::strcpy(third.row_label[0], "MySequence");
    third.events[0] = event(4, 0.4, 10, 12, 90);  // shown half a cycle on: 270
    third.verdict[0] = 2;
    g_dips_configs = {first, second, third};

    const std::string saved = export_dips();
    EXPECT_EQ(export_outcome_failure(), "");
    // Counts refused automation calls, which need not stop the export: a workbook can be saved and
    // still lack what such a call should have set.
    EXPECT_EQ(g_excel_error_count, 0);
    const auto lines = read_back(saved);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Configuration 1|Configuration 3");
    EXPECT_EQ(line_of(lines, "active "), "active Caldrix Report");
    EXPECT_EQ(line_of(lines, "final "), "final yes");
    EXPECT_NE(line_of(lines, "sheet Configuration 1 protected=1"), "");
    EXPECT_NE(line_of(lines, "sheet Caldrix Report protected=1"), "");
    // Five pages: the summary, three results of configuration 1 and one of configuration 3.
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), "s '            Page 1/5'");
    // Pages at A, M and Y of configuration 1, A of configuration 3.
    EXPECT_EQ(value(lines, "Configuration 1!F1"), "s 'Page 2/5'");
    // Pages on a sheet are 12 columns wide and start at A, M and Y. The page number stands five
    // columns in, at F, R and AD, and the values three columns in, at D, P and AB.
    EXPECT_EQ(value(lines, "Configuration 1!R1"), "s 'Page 3/5'");
    EXPECT_EQ(value(lines, "Configuration 1!AD1"), "s 'Page 4/5'");
    EXPECT_EQ(value(lines, "Configuration 3!F1"), "s 'Page 5/5'");
    // The third page's band spans its full 12 columns, Y to AJ.
    EXPECT_NE(line_of(lines, "merge Configuration 1 Y11:AJ11"), "");

    // A dip of a three-phase test shows its testing series; the interruption beside it does not.
    EXPECT_EQ(value(lines, "Configuration 1!A12"), "s 'EUT Type'");
    EXPECT_EQ(value(lines, "Configuration 1!D12"), "s 'Power supply'");
    EXPECT_NE(look(lines, "Configuration 1!D16").find("fill=EBEBEB"), std::string::npos);  // "n/a" greyed
    EXPECT_EQ(value(lines, "Configuration 1!D25"), "s '230.000V'");
    EXPECT_EQ(value(lines, "Configuration 1!D26"), "s '50.000Hz'");
    // Texts that read as numbers become numbers, as the spreadsheet application makes them.
    EXPECT_EQ(value(lines, "Configuration 1!D27"), "n 2");
    EXPECT_EQ(value(lines, "Configuration 1!A28"), "s 'Testing Series'");
    EXPECT_EQ(value(lines, "Configuration 1!D28"), "s 'Phase to Phase only'");
    // The page's row number depends on what stands above it: with the Testing Series row at 28
    // this heading falls on 29, while the two pages beside it have theirs on 28.
    EXPECT_EQ(value(lines, "Configuration 1!A29"), "s 'Test Results 1/3'");
    // The level stays a number and its format makes it a percentage, so 0.7 is displayed as 70%. A
    // variation has two levels and is written as text instead.
    EXPECT_EQ(value(lines, "Configuration 1!D31"), "n 0.7");
    EXPECT_NE(look(lines, "Configuration 1!D31").find("fmt=0% "), std::string::npos);
    EXPECT_EQ(value(lines, "Configuration 1!D32"), "n 25");
    EXPECT_EQ(value(lines, "Configuration 1!D33"), "s '90 Degrees'");
    EXPECT_EQ(value(lines, "Configuration 1!D37"), "s 'Pass'");
    // The verdict's colour is part of the result: green for Pass here, red for Fail and purple for
    // Undetermined on the pages beside it.
    EXPECT_NE(look(lines, "Configuration 1!D37").find("bold=1 size=20.0 font=92D050"), std::string::npos)
        << look(lines, "Configuration 1!D37");
    EXPECT_EQ(value(lines, "Configuration 1!M28"), "s 'Test Results 2/3'");
    EXPECT_EQ(value(lines, "Configuration 1!P29"), "s 'Interrupt'");
    // One half cycle, kept as a fraction and not rounded to a whole cycle.
    EXPECT_EQ(value(lines, "Configuration 1!P31"), "n 0.5");
    EXPECT_EQ(value(lines, "Configuration 1!P33"), "s 'Relay dropped out'");
    EXPECT_EQ(value(lines, "Configuration 1!P36"), "s 'Fail'");
    EXPECT_NE(look(lines, "Configuration 1!P36").find("font=D75349"), std::string::npos);
    // The variation has no phase angle row.
    EXPECT_EQ(value(lines, "Configuration 1!AB30"), "s '100% to 40%'");
    // Notes follow the duration directly, on row 32 instead of the interruption's 33, and the
    // verdict moves up with them from 36 to 35.
    EXPECT_EQ(value(lines, "Configuration 1!Y32"), "s 'Test Notes'");
    EXPECT_EQ(value(lines, "Configuration 1!AB35"), "s 'Undetermined'");
    EXPECT_NE(look(lines, "Configuration 1!AB35").find("font=7030A0"), std::string::npos);

    // The custom sequence at 60 Hz: its name row, the 60 Hz column and the negative dip's text.
    EXPECT_EQ(value(lines, "Configuration 3!D27"), "n 1");
    EXPECT_EQ(value(lines, "Configuration 3!A28"), "s 'Sequence Name'");
    // The extra name row pushes Testing Series to 29 and the event type to 31, one lower than on
    // the dip page of configuration 1.
    EXPECT_EQ(value(lines, "Configuration 3!D28"), "s 'MySequence'");
    EXPECT_EQ(value(lines, "Configuration 3!D29"), "s 'Phase to Phase and Phase to Neutral'");
    EXPECT_EQ(value(lines, "Configuration 3!D31"), "s 'Dip (negative 1/2 cycle)'");
    // 12 half cycles from the 60 Hz column make 6; the 50 Hz column would have given 5.
    EXPECT_EQ(value(lines, "Configuration 3!D33"), "n 6");
    EXPECT_EQ(value(lines, "Configuration 3!D34"), "s '270 Degrees'");

    // The summary: source, rated values and the greyed "N/A".
    EXPECT_EQ(value(lines, "Caldrix Report!F7"), "s 'TQA02'");
    EXPECT_EQ(value(lines, "Caldrix Report!F8"), "s 'S9876'");
    EXPECT_EQ(value(lines, "Caldrix Report!F13"), "s 'n/a'");
    EXPECT_NE(look(lines, "Caldrix Report!F13").find("fmt=General"), std::string::npos);
    EXPECT_EQ(value(lines, "Caldrix Report!F15"), "s '230.000V'");
    EXPECT_EQ(value(lines, "Caldrix Report!F16"), "s 'N/A'");
    EXPECT_NE(look(lines, "Caldrix Report!F16").find("fill=EBEBEB"), std::string::npos);
    EXPECT_EQ(value(lines, "Caldrix Report!F17"), "s 'fifty'");
    EXPECT_EQ(value(lines, "Caldrix Report!F18"), "s '1.500kW'");
    EXPECT_EQ(value(lines, "Caldrix Report!A26"), "s 'Signature'");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// A configuration of three results on each paper, the Korean page's narrower columns too: every
// page the header bands count prints on a sheet of the paper of its own, and nothing of the page
// beside it runs onto it.
TEST_F(DipsExcelReportTest, EveryPagePrintsOnTheSheetOfPaperItsHeaderCounts) {
    g_test_kind = KIND_DIPS_2004_3PH;
    // One summary page and three results make the four pages expected of each PDF.
    g_dips_configs = {three_results()};
    const struct {
        const char* name;
        int page_format;
        const char* paper;
    } papers[] = {{"A4", PAGE_A4, "A4"}, {"Letter", PAGE_LETTER, "letter"}, {"Korean", PAGE_KOREAN_A4, "A4"}};
    std::vector<printed_pages::Book> books;
    for (const auto& p : papers) {
        const fs::path book = dir_ / (std::string(p.name) + ".xlsx");
        // Moving the workbook away frees the name Dips.xlsx. Otherwise the next export would save
        // as a numbered copy and this rename would pick up the wrong file.
        fs::rename(export_dips(true, p.page_format), book);
        books.push_back({book.string(), p.paper});
    }
    EXPECT_EQ(export_outcome_failure(), "");
    for (const std::string& pdf : printed_pages::print_each_page_on_its_own_paper(books, dir_.string(), "14th December")) {
        // An empty entry stands for a workbook with no PDF to examine, so its page count is
        // skipped.
        if (!pdf.empty()) {
            EXPECT_EQ(pdf_reading::page_count(pdf), 4) << "the summary and a page for each result";
        }
    }
}

// A verdict left behind an empty row is no result: counted nowhere and shown nowhere.
TEST_F(DipsExcelReportTest, AVerdictBehindAnEmptyRowIsNeitherCountedNorShown) {
    DipsConfig c = dips_excel_config(50.0, 1);
    c.events[0] = event(1, 0.7, 50, 60, 0);
    c.verdict[0] = 2;
    // The event itself decides whether a row exists; the verdict is looked at just for rows that
    // do. Counting this one would give page 1/3 and results 1/2.
    c.verdict[4] = 3;  // row 5 is empty
    g_dips_configs = {c};
    const auto lines = read_back(export_dips());
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), "s '            Page 1/2'");
    EXPECT_EQ(value(lines, "Configuration 1!A28"), "s 'Test Results 1/1'");
    // M1 is where a second result page would begin.
    EXPECT_EQ(value(lines, "Configuration 1!M1"), "");
}

// Nothing judged yet: the summary alone, page 1 of 1, without a refused call.
TEST_F(DipsExcelReportTest, ATestWithoutVerdictsGivesTheSummaryAlone) {
    DipsConfig c = dips_excel_config(50.0, 1);
    c.events[0] = event(1, 0.7, 50, 60, 0);
    g_dips_configs = {c};
    // Also covers the export that is not read-only: the workbook is then not marked final, where
    // the default of this helper reads "final yes".
    const auto lines = read_back(export_dips(false));
    EXPECT_EQ(g_excel_error_count, 0);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report");
    EXPECT_EQ(line_of(lines, "final "), "final no");
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), "s '            Page 1/1'");
}

// Each rating as typed where it is no one number, as a number where it is one.
TEST_F(DipsExcelReportTest, ARatingIsANumberOnlyWhereTheWholeTextIsOne) {
    // Replaces the ratings SetUp typed; the table in kRatings holds what each of them should print
    // as.
    typed_ratings::type_ratings(g_eut_details);
    DipsConfig c = dips_excel_config(50.0, 1);
    c.events[0] = event(1, 0.7, 50, 60, 0);
    g_dips_configs = {c};
    const auto lines = read_back(export_dips(false));
    for (const typed_ratings::Rating& r : typed_ratings::kRatings) {
        // Finds the row by its label, so the check holds if the summary's rows move.
        const std::string row = typed_ratings::labelled_row(lines, "Caldrix Report", r.label);
        EXPECT_EQ(value(lines, "Caldrix Report!F" + row), std::string("s '") + r.printed + "'") << r.label;
    }
}

// A long serial without blanks, a note of several lines and the Korean page.
TEST_F(DipsExcelReportTest, NotesKeepEveryLineAndTheKoreanPageNarrowsTheTitle) {
    std::strcpy(g_eut_details.serial, "SN0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // The carriage return is dropped on the way: the cell is read back with a single line feed
    // between the two lines.
    std::strcpy(g_eut_details.notes, "First line\r\nSecond line");
    DipsConfig c = dips_excel_config(50.0, 1);
    c.events[0] = event(1, 0.7, 50, 60, 0);
    c.verdict[0] = 2;
    std::strcpy(c.event_notes[0], "Flicker seen\nthen recovered");
    g_dips_configs = {c};
    // With this page format the title in E2 is set at size 13; the DC test, which leaves the
    // format alone, reads 15 there.
    const auto lines = read_back(export_dips(true, 4));
    EXPECT_EQ(value(lines, "Caldrix Report!F13"), "s 'SN0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'");
    EXPECT_EQ(value(lines, "Configuration 1!D10"), "s 'SN0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'");
    EXPECT_EQ(value(lines, "Caldrix Report!F23"), "s 'First line\\nSecond line'");
    // Without wrapping, a cell shows its line breaks on one row although the text holds them.
    EXPECT_NE(look(lines, "Caldrix Report!F23").find("wrap=1"), std::string::npos);
    EXPECT_EQ(value(lines, "Configuration 1!D33"), "s 'Flicker seen\\nthen recovered'");
    EXPECT_NE(look(lines, "Caldrix Report!E2").find("size=13.0"), std::string::npos) << look(lines, "Caldrix Report!E2");
    EXPECT_NE(line_of(lines, "col Caldrix Report J "), "");
}

// The save: a free "(n)" name beside existing workbooks, and a folder that cannot be written says
// why the export failed.
TEST_F(DipsExcelReportTest, SavesUnderAFreeNameAndAnUnwritableFolderFailsTheExport) {
    DipsConfig c = dips_excel_config(50.0, 1);
    c.events[0] = event(1, 0.7, 50, 60, 0);
    c.verdict[0] = 2;
    g_dips_configs = {c};
    // Two names are taken, so the search has to go past (2) and stop at (3). The content does not
    // matter, only that the files exist.
    std::ofstream(dir_ / "Dips.xlsx") << "x";
    std::ofstream(dir_ / "Dips(2).xlsx") << "x";
    export_dips(false);
    EXPECT_TRUE(fs::exists(dir_ / "Dips(3).xlsx"));
    EXPECT_EQ(export_outcome_failure(), "");

    // Clears the outcome before each further export, so the failure read afterwards belongs to
    // that export and not to the one before.
    export_outcome_reset();
    dips_export_excel(nullptr, 0, kDipsExcelDate, options(dir_ / "missing" / "Dips.xlsx", false), nullptr);
    EXPECT_NE(export_outcome_failure(), "");
    // The export reports the missing folder and does not create it.
    EXPECT_FALSE(fs::exists(dir_ / "missing"));

    export_outcome_reset();
    dips_export_excel(nullptr, 0, kDipsExcelDate, options(dir_ / "NoExtension", false), nullptr);
    // An assertion that ends the test, since back() on an empty list is undefined.
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().caption, "Invalid Path");
    EXPECT_EQ(boxes_.back().text, "Unable to save Excel document: Invalid save path");
    EXPECT_NE(export_outcome_failure(), "");
}

// Four DC dips of which the second and fourth have not run: two pages on "Test Results".
TEST_F(DipsExcelReportTest, DcDipsEntriesWithResultsGetTheirPagesOnTestResults) {
    g_test_kind = KIND_DC_DIPS;
    g_dcdips_setup.dc_voltage = 48.0;
    // Arguments of dc_row() are the type, the level, the level a variation goes to, the duration
    // in milliseconds, the verdict and the notes. The dip is given 1.2 as its second level too,
    // but its page shows 0.4 alone.
    g_dcdips_setup.rows = {dc_row(1, 0.4, 1.2, 10, 2, "Held"), dc_row(2, 0.0, 0.0, 100, 0),
                           dc_row(3, 0.5, 1.2, 60000, 3, "Reset\nafter 2 s"), dc_row(1, 0.6, 1.2, 100, 0)};
    const std::string saved = export_dc_dips();
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_EQ(g_excel_error_count, 0);
    const auto lines = read_back(saved);
    // DC entries share one sheet, unlike the configurations of the other report.
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Test Results");
    EXPECT_EQ(line_of(lines, "active "), "active Caldrix Report");
    EXPECT_NE(line_of(lines, "sheet Test Results protected=1"), "");
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), "s '            Page 1/3'");
    EXPECT_EQ(value(lines, "Test Results!F1"), "s 'Page 2/3'");
    // Numbered among the entries with results: the third entry is 2/2, because the second has no
    // verdict.
    EXPECT_EQ(value(lines, "Test Results!A11"), "s 'Test Results 1/2'");
    EXPECT_EQ(value(lines, "Test Results!D12"), "s '48.000V'");
    EXPECT_EQ(value(lines, "Test Results!D13"), "s 'Dip'");
    EXPECT_EQ(value(lines, "Test Results!D14"), "n 0.4");
    EXPECT_NE(look(lines, "Test Results!D14").find("fmt=0.00% "), std::string::npos);
    // 10 ms written in seconds with three decimals; 60000 ms becomes 60.000 s on the next page.
    EXPECT_EQ(value(lines, "Test Results!D15"), "s '0.010 s'");
    EXPECT_EQ(value(lines, "Test Results!D16"), "s 'Held'");
    EXPECT_EQ(value(lines, "Test Results!D19"), "s 'Pass'");
    EXPECT_EQ(value(lines, "Test Results!R1"), "s 'Page 3/3'");
    EXPECT_EQ(value(lines, "Test Results!M11"), "s 'Test Results 2/2'");
    EXPECT_EQ(value(lines, "Test Results!P13"), "s 'Variation'");
    EXPECT_EQ(value(lines, "Test Results!P14"), "s '50.00% to 120.00%'");
    EXPECT_EQ(value(lines, "Test Results!P15"), "s '60.000 s'");
    EXPECT_EQ(value(lines, "Test Results!P16"), "s 'Reset\\nafter 2 s'");
    EXPECT_EQ(value(lines, "Test Results!P19"), "s 'Fail'");
    EXPECT_NE(look(lines, "Test Results!P19").find("bold=1 size=20.0 font=D75349"), std::string::npos);
    EXPECT_NE(look(lines, "Caldrix Report!E2").find("size=15.0"), std::string::npos);
    // Y1 is where a third page would begin, so the entries not run left nothing behind.
    EXPECT_EQ(value(lines, "Test Results!Y1"), "");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// The sheet is made and protected before it matters whether an entry has a result, whereas the
// other report leaves out a configuration without any.
TEST_F(DipsExcelReportTest, DcDipsWithoutResultsKeepAnEmptyTestResultsSheet) {
    g_test_kind = KIND_DC_DIPS;
    g_dcdips_setup.dc_voltage = 12.0;
    g_dcdips_setup.rows = {dc_row(1, 0.6, 1.2, 100, 0)};
    const auto lines = read_back(export_dc_dips());
    EXPECT_EQ(g_excel_error_count, 0);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Test Results");
    EXPECT_NE(line_of(lines, "sheet Test Results protected=1"), "");
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), "s '            Page 1/1'");
    EXPECT_EQ(value(lines, "Test Results!A1"), "");
}

} // namespace
