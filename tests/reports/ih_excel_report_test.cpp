// The harmonics and interharmonics immunity workbook, exported through the export worker from
// finished tests, read back with a real workbook reader, opened in a spreadsheet application and
// printed to pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/main_window.h"
#include "comms/connection_record.h"
#include "export/excel_automation.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/export_progress_dialog.h"
#include "immunity/ih_settings.h"
#include "immunity/immunity_records.h"
#include "platform/automation/automation.h"
#include "platform/platform.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/reports/ih_report_records.h"
#include "tests/reports/workbook_report_fixture.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;
using ih_records::fixed2;

// The date each job carries is a constant, so the exports do not take it from the clock.
constexpr TestDate kIhExcelDate = {9, 5, 14, 9, 7, 123, 3, 220, 0};
// Sheet names in stage order. The order matters: the index is turned into the expected page
// number, entry i standing on page i + 2 because the summary sheet is page 1.
const char* const kStageSheets[4] = {"Harmonic Combination", "Sweep In Frequency", "Harmonics and Interharmonics",
                                     "Meister Curve"};

// The exporter takes its input from globals, so SetUp gives each test the same equipment details
// and connection record. A test must then fill g_immunity_settings, and change g_test_kind if it
// needs another kind, before it calls export_workbook. What comes out is checked through the
// read-back lines and export_outcome_failure().
class IhExcelReportTest : public WorkbookReportTest {
protected:
    // The base SetUp runs first, and the globals are set over whatever it leaves. Several detail
    // strings are chosen as awkward input: a serial with leading zeros, a current that is not a
    // number, a power with a k suffix and notes that look like a formula.
    void SetUp() override {
        WorkbookReportTest::SetUp();
        g_standard_set = STANDARD_IEC;
        g_test_kind = KIND_HARM_IMMUNITY;
        g_eut_details = {};
        std::strcpy(g_eut_details.brand, "Lumen");
        std::strcpy(g_eut_details.model, "PSU-9");
        std::strcpy(g_eut_details.serial, "00123");
        std::strcpy(g_eut_details.rated_voltage, "230");
        std::strcpy(g_eut_details.rated_current, "n/a");
        std::strcpy(g_eut_details.rated_power, "1.5k");
        std::strcpy(g_eut_details.operator_name, "A. Tester");
        std::strcpy(g_eut_details.notes, "=SUM(A1:A3)");
        g_source_link = ConnectionRecord{};
        std::strcpy(g_source_link.id_reply, "ORVANTA,TQA02,S9876,v1.20");
        // Clears the outcome of an earlier test, so that a failure text read later belongs to this
        // test's own exports.
        export_outcome_reset();
    }

    // Puts the link record and the immunity settings back before the base class tears down, so
    // later tests in the same process do not inherit them.
    void TearDown() override {
        g_source_link = ConnectionRecord{};
        ih_settings_defaults();
        WorkbookReportTest::TearDown();
    }

    // Exports the live test as the Export dialog's Excel choice does, through the worker.
    std::string export_workbook(const fs::path& path, bool read_only = false, int page_format = PAGE_A4) {
        // read_only and page_format reach the exporter through the job's options, while the
        // measured data stays in the globals.
        ExportJob job;
        job.kind = EXPORT_IH_EXCEL;
        job.test_date = kIhExcelDate;
        job.options.read_only = read_only;
        job.options.page_format = page_format;
        // A title left by an earlier export of another test must not reach this one.
        std::snprintf(job.options.report_title, sizeof job.options.report_title, "%s", "Voltage Dips");
        const std::u16string wide = path.u16string();
        std::copy(wide.begin(), wide.end(), job.options.excel_save_path);
        // The worker is called directly on the test's thread. It hands nothing back here: the path
        // is returned whether or not the save worked, so a caller has to look at
        // export_outcome_failure().
        export_worker(&job);
        return path.string();
    }

    // Builds the read-back form of a string cell, such as s '00123'. Numbers read back as "n 0.9"
    // and empty cells as "b -", so a comparison with text() checks the cell's type as well as its
    // content.
    static std::string text(const std::string& t) { return "s '" + t + "'"; }

    // Prints the workbook with the spreadsheet application and leaves each page as a picture.
    void render(const std::string& xlsx, const std::string& name, int sheets) {
        const std::string pdf = pdf_reading::workbook_as_pdf(xlsx, dir_.string());
        if (pdf.empty()) return;  // no spreadsheet application: EXPECT_WORKBOOKS_OPEN_IN_OFFICE says so
        const int pages = pdf_reading::page_count(pdf);
        // A lower bound, because one sheet may spread over several printed pages.
        EXPECT_GE(pages, sheets);
        // Pages are numbered from 1, and the number goes into the picture's name so that pages do
        // not overwrite each other.
        for (int p = 1; p <= pages; ++p)
            EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, p, name + "_" + std::to_string(p)));
    }

    // The three head rows of a level table row r on a stage sheet.
    void expect_table_row(const std::vector<std::string>& lines, const std::string& sheet, int r,
                          const std::string& range, const std::string& step, const std::string& level) {
        // A table row has its range in column A, its step in F and its level in I. Row 17 of the
        // 50 Hz sweep, for example, has "16.50Hz to 100.00Hz" in A17 and "5.00Hz" in F17.
        const std::string row = std::to_string(r);
        EXPECT_EQ(value(lines, sheet + "!A" + row), text(range)) << sheet << " row " << r;
        EXPECT_EQ(value(lines, sheet + "!F" + row), text(step)) << sheet << " row " << r;
        EXPECT_EQ(value(lines, sheet + "!I" + row), text(level)) << sheet << " row " << r;
    }

    // Checks the large verdict word in column D of row r. An empty verdict means the cell must be
    // blank, and then colour is not looked at; otherwise the word must also be bold, size 20 and
    // in the given hexadecimal font colour.
    void expect_verdict(const std::vector<std::string>& lines, const std::string& sheet, int r,
                        const std::string& verdict, const char* colour) {
        const std::string cell = sheet + "!D" + std::to_string(r);
        EXPECT_EQ(value(lines, cell), verdict.empty() ? "b -" : text(verdict)) << cell;
        if (!verdict.empty()) {
            EXPECT_NE(look(lines, cell).find(std::string("bold=1 size=20.0 font=") + colour), std::string::npos)
                << cell << look(lines, cell);
        }
    }
};

// A single-phase Class 2 test at 50 Hz with every stage run: five sheets in stage order, each
// level row as the settings give it.
TEST_F(IhExcelReportTest, EveryStageOfASinglePhaseTestGetsItsSheetWithItsLevels) {
    // The four numbers are the stage verdicts in sheet order. As the checks below show, 2 comes
    // out as Pass, 3 as Fail and 1 as Undetermined, so this one test covers all three words.
    g_immunity_settings = ih_records::finished(IH_CLASS_2, 50.0, {2, 3, 1, 2});
    std::strcpy(g_immunity_settings.sweep.notes, "Display flickered at 1.2 kHz");
    const ImmunitySettings& s = g_immunity_settings;
    // Levels are stored as percentages and printed with their voltage, so the expected text needs
    // the nominal voltage: 9 % of 230 V gives "20.70V (9.00%)".
    const double un = s.nominal_voltage;

    // Exported read-only, which is what the "final yes" and protected=1 checks below depend on.
    const std::string saved = export_workbook(dir_ / "ih.xlsx", true);
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_EQ(g_excel_error_count, 0);
    const auto lines = read_back(saved);
    EXPECT_EQ(line_of(lines, "sheets "),
              "sheets Caldrix Report|Harmonic Combination|Sweep In Frequency|Harmonics and Interharmonics|Meister Curve");
    EXPECT_EQ(line_of(lines, "active "), "active Caldrix Report");
    EXPECT_EQ(line_of(lines, "final "), "final yes");
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), text("            Page 1/5"));
    for (int i = 0; i < 4; ++i) {
        const std::string sheet = kStageSheets[i];
        // The first stage sheet is page 2, after the summary, and the total counts the summary
        // too.
        EXPECT_EQ(value(lines, sheet + "!F1"), text("Page " + std::to_string(i + 2) + "/5")) << sheet;
        EXPECT_NE(line_of(lines, "sheet " + sheet + " protected=1"), "") << sheet;
        // The title of the test, not the title an earlier export left in the options.
        EXPECT_EQ(value(lines, sheet + "!A2"),
                  text("IEC61000-4-13:2002+AMD1:2009 Harmonics and Interharmonics Low Frequency Immunity Testing"));
        EXPECT_EQ(value(lines, sheet + "!D12"), text("230.000V")) << sheet;
        EXPECT_EQ(value(lines, sheet + "!D13"), text("50.000Hz")) << sheet;
        EXPECT_EQ(value(lines, sheet + "!D14"), text("Class 2")) << sheet;
        EXPECT_EQ(value(lines, sheet + "!A15"), text("Test Level")) << sheet;
    }

    // The summary: one verdict row per stage in its colour, the run order, the closing rows.
    const struct {
        // The summary's labels are written out here because two of them differ from the sheet
        // names: "Sweep In Frequencies" and "Harmonics + Interharmonics".
        int row;
        const char* label;
        const char* verdict;
        const char* colour;
    } verdicts[] = {{20, "Harmonic Combination", "Pass", "92D050"},
                    {21, "Sweep In Frequencies", "Fail", "D75349"},
                    {22, "Harmonics + Interharmonics", "Undetermined", "7030A0"},
                    {23, "Meister Curve", "Pass", "92D050"}};
    EXPECT_EQ(value(lines, "Caldrix Report!A19"), text("Test Results"));
    for (const auto& v : verdicts) {
        const std::string row = std::to_string(v.row);
        EXPECT_EQ(value(lines, "Caldrix Report!A" + row), text(v.label));
        EXPECT_EQ(value(lines, "Caldrix Report!F" + row), text(v.verdict));
        EXPECT_NE(look(lines, "Caldrix Report!F" + row).find(std::string("font=") + v.colour), std::string::npos) << row;
    }
    // The sequence row comes directly after the last verdict row, so its position depends on how
    // many stages are listed: four stages fill rows 20 to 23 and put it on row 24.
    EXPECT_EQ(value(lines, "Caldrix Report!A24"), text("Test Sequence"));
    EXPECT_EQ(value(lines, "Caldrix Report!F24"), text("In sequence according to Figure 1a/1b of 8.2"));
    EXPECT_EQ(value(lines, "Caldrix Report!A25"), text("Additional Test Details"));
    EXPECT_EQ(value(lines, "Caldrix Report!F26"), text("A. Tester"));
    // Typed text that reads as a formula stays text; a serial keeps its zeros.
    EXPECT_EQ(value(lines, "Caldrix Report!F29"), text("=SUM(A1:A3)"));
    EXPECT_EQ(value(lines, "Caldrix Report!F13"), text("00123"));
    // Ratings typed as plain text are reformatted with three decimals and a unit: "230" becomes
    // "230.000V" and "1.5k" becomes "1.500kW".
    EXPECT_EQ(value(lines, "Caldrix Report!F15"), text("230.000V"));
    EXPECT_EQ(value(lines, "Caldrix Report!F18"), text("1.500kW"));
    EXPECT_EQ(value(lines, "Caldrix Report!A32"), text("Signature"));
    EXPECT_NE(line_of(lines, "merge Caldrix Report F32:N34"), "");

    // Harmonic combination: the flat-curve level and the two overswings.
    EXPECT_EQ(value(lines, "Harmonic Combination!A16"), text("Overswing Percentage"));
    EXPECT_EQ(value(lines, "Harmonic Combination!D16"), "n 0.9");  // "90.00%" as the application reads it
    // The cell holds the number 0.9 and its format makes it a percentage. The space after the
    // format code keeps a longer code that merely starts the same way from matching.
    EXPECT_NE(look(lines, "Harmonic Combination!D16").find("fmt=0.00% "), std::string::npos);
    EXPECT_EQ(value(lines, "Harmonic Combination!D17"), text(ih_records::level(s.HarmCombH3OverSwing, un)));
    EXPECT_EQ(value(lines, "Harmonic Combination!D18"), text(ih_records::level(s.HarmCombH5OverSwing, un)));
    EXPECT_EQ(value(lines, "Harmonic Combination!A19"), text("Harmonic Combination Results"));
    expect_verdict(lines, "Harmonic Combination", 23, "Pass", "92D050");

    // Sweep in frequency: five ranges of f, their steps and levels.
    const double sweep[5][3] = {{0.33, 2, 0.1}, {2, 10, 0.2}, {10, 20, 0.2}, {20, 30, 0.5}, {30, 40, 0.5}};
    EXPECT_EQ(value(lines, "Sweep In Frequency!A16"), text("Frequency Range"));
    // The table holds start, end and step as multiples of the fundamental, so each is multiplied
    // by 50 Hz. The second range, {2, 10, 0.2}, becomes 100 to 500 Hz in steps of 10 Hz.
    for (int i = 0; i < 5; ++i)
        expect_table_row(lines, "Sweep In Frequency", 17 + i, ih_records::range(sweep[i][0] * 50, sweep[i][1] * 50),
                         fixed2(sweep[i][2] * 50) + "Hz", ih_records::level(s.sweep_levels[i], un));
    // A literal beside the computed rows: 0.33 x 50 is 16.5 and 2 x 50 is 100. It would catch a
    // mistake that the range helper and the exporter had in common.
    EXPECT_EQ(value(lines, "Sweep In Frequency!A17"), text("16.50Hz to 100.00Hz"));
    EXPECT_EQ(value(lines, "Sweep In Frequency!D23"), text("Display flickered at 1.2 kHz"));
    expect_verdict(lines, "Sweep In Frequency", 26, "Fail", "D75349");
    EXPECT_NE(line_of(lines, "merge Sweep In Frequency D26:L27"), "");

    // Harmonics and interharmonics: five interharmonic ranges from 16 Hz, then every order.
    const double inter[5][3] = {{16.0 / 50, 2, 0.1}, {2, 10, 0.2}, {10, 15, 0.2}, {15, 20, 0.2}, {20, 40, 0.5}};
    // The first start is written as 16.0 / 50 so that multiplying by 50 gives 16 Hz again. It is
    // not a fixed multiple of the fundamental: the 60 Hz test below expects 20 Hz, where 0.32 x 60
    // would give 19.2.
    for (int i = 0; i < 5; ++i)
        expect_table_row(lines, "Harmonics and Interharmonics", 17 + i,
                         ih_records::range(inter[i][0] * 50, inter[i][1] * 50), fixed2(inter[i][2] * 50) + "Hz",
                         ih_records::level(s.interharmonic_levels[i], un));
    // Stored order: H5..H37 (12), H3..H39 (7), H2..H10 (5), then the even orders 12 to 40.
    const struct {
        const char* label_column;
        const char* level_column;
        // first_slot is where the column starts in the stored order and count is how many rows it
        // fills: slots 0 to 11 in A, 12 to 18 in E and 19 to 24 in I.
        int first_slot, count;
        // An order_step of 0 means the orders follow no constant step and come from
        // column_a_orders instead.
        int first_order, order_step;
    } columns[] = {{"A", "C", 0, 12, 0, 0}, {"E", "G", 12, 7, 3, 6}, {"I", "K", 19, 6, 2, 2}};
    const int column_a_orders[12] = {5, 7, 11, 13, 17, 19, 23, 25, 29, 31, 35, 37};
    const std::string hi = "Harmonics and Interharmonics!";
    EXPECT_EQ(value(lines, hi + "A22"), text("Harmonic"));
    EXPECT_EQ(value(lines, hi + "K22"), text("Test Level"));
    for (const auto& c : columns)
        for (int row = 0; row < 12; ++row) {
            const std::string r = std::to_string(23 + row);
            // The columns have 12, 7 and 6 entries, so the shorter ones must be blank down to row
            // 34.
            if (row >= c.count) {
                EXPECT_EQ(value(lines, hi + c.label_column + r), "b -") << c.label_column << r;
                continue;
            }
            const int slot = c.first_slot + row;
            // Column E's third row, for example, is 3 + 2 x 6, which is H15, and its seventh is
            // H39.
            const int order = c.order_step == 0 ? column_a_orders[row] : c.first_order + row * c.order_step;
            // Slot 24, the last row of column I, stands for a whole group of orders rather than
            // one. The order computed for it, 12, is therefore not used as its label, and its
            // level comes from a setting of its own instead of the array.
            const std::string label = slot == 24 ? "Even H12 to H40" : "H" + std::to_string(order);
            const double stored = slot == 24 ? s.IndividualH12to40Level : s.individual_levels[slot];
            EXPECT_EQ(value(lines, hi + c.label_column + r), text(label)) << c.label_column << r;
            EXPECT_EQ(value(lines, hi + c.level_column + r), text(ih_records::level(stored, un))) << c.level_column << r;
        }
    // Row 23 of column A is slot 0, H5, at 9 % of 230 V.
    EXPECT_EQ(value(lines, hi + "C23"), text("20.70V (9.00%)"));
    EXPECT_EQ(value(lines, hi + "A35"), text("Individual Harmonics and Interharmonics Results"));
    expect_verdict(lines, "Harmonics and Interharmonics", 39, "Undetermined", "7030A0");
    EXPECT_NE(line_of(lines, "col Harmonics and Interharmonics F "), "");

    // Meister curve: two constant levels, then two falling with each end's own frequency.
    const double meister[4][3] = {{0.33, 2, 0.1}, {2, 10, 0.2}, {10, 20, 0.2}, {20, 40, 0.5}};
    for (int i = 0; i < 4; ++i) {
        const double from = meister[i][0] * 50, to = meister[i][1] * 50;
        // The first two ranges have one level each. The last two fall as the frequency rises, so
        // their text needs both ends of the range.
        const std::string level = i < 2 ? ih_records::level(s.meister_levels[i], un)
                                         : ih_records::falling(s.meister_levels[i], from, to, un);
        expect_table_row(lines, "Meister Curve", 17 + i, ih_records::range(from, to), fixed2(meister[i][2] * 50) + "Hz",
                         level);
    }
    // The falling level is 4500 / f percent: 9 % at 500 Hz, or 20.70 V, and 4.5 % at 1000 Hz, or
    // 10.35 V.
    EXPECT_EQ(value(lines, "Meister Curve!I19"), text("20.70V to 10.35V (4500.00/f%)"));
    EXPECT_EQ(value(lines, "Meister Curve!A20"), text("1000.00Hz to 2000.00Hz"));
    // One row higher than on the sweep sheet, because this table has four ranges instead of five.
    expect_verdict(lines, "Meister Curve", 25, "Pass", "92D050");
    EXPECT_NE(line_of(lines, "merge Meister Curve D25:L26"), "");

    render(saved, "ih_excel_single_phase", 5);
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// A three-phase Class 3 test at 60 Hz run out of sequence, whose sweep the sequence made
// unnecessary and whose Meister stage is not part of it: the unnecessary stage keeps its sheet
// with no verdict word, the stage never run and the stage left out get none.
TEST_F(IhExcelReportTest, AThreePhaseTestShowsStagesNotRequiredWithoutAVerdictWord) {
    g_test_kind = KIND_HARM_IMMUNITY_3PH;
    // The Meister stage is given a Pass here and then disabled below, so its absence from the
    // workbook must come from the enabled flag and not from a missing verdict.
    g_immunity_settings = ih_records::finished(IH_CLASS_3, 60.0, {3, IH_VERDICT_NOT_REQUIRED, 2, 2});
    g_immunity_settings.run_order = 0;
    g_immunity_settings.meister.enabled = 0;
    // The line break inside the notes must survive the export; the read-back shows it as a
    // backslash followed by n, which is why the expected strings double the backslash.
    std::strcpy(g_immunity_settings.individual.notes, "Reset at H5\nrecovered");
    const ImmunitySettings& s = g_immunity_settings;

    // Not read-only this time, so the workbook must be neither marked final nor protected.
    const std::string saved = export_workbook(dir_ / "ih3.xlsx", false, PAGE_LETTER);
    EXPECT_EQ(export_outcome_failure(), "");
    const auto lines = read_back(saved);
    EXPECT_EQ(line_of(lines, "sheets "),
              "sheets Caldrix Report|Harmonic Combination|Sweep In Frequency|Harmonics and Interharmonics");
    EXPECT_EQ(line_of(lines, "final "), "final no");
    EXPECT_NE(line_of(lines, "sheet Sweep In Frequency protected=0"), "");
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), text("            Page 1/4"));
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!F1"), text("Page 4/4"));
    EXPECT_EQ(value(lines, "Caldrix Report!E2"),
              text("IEC61000-4-13:2002+AMD1:2009 3 Phase Harmonics \\nand Interharmonics Low Frequency Immunity Testing"));
    EXPECT_EQ(value(lines, "Caldrix Report!F20"), text("Fail"));
    EXPECT_EQ(value(lines, "Caldrix Report!A21"), text("Sweep In Frequencies"));
    // The stage that was not required still takes up its summary row, with the verdict cell blank.
    EXPECT_EQ(value(lines, "Caldrix Report!F21"), "b -");
    EXPECT_EQ(value(lines, "Caldrix Report!A22"), text("Harmonics + Interharmonics"));
    // With three stages listed in rows 20 to 22, the sequence row moves up to 23 and the details
    // heading to 24.
    EXPECT_EQ(value(lines, "Caldrix Report!F23"), text("Not in sequence according to Figure 1a/1b of 8.2"));
    EXPECT_EQ(value(lines, "Caldrix Report!A24"), text("Additional Test Details"));

    expect_verdict(lines, "Sweep In Frequency", 26, "", "");
    // The same multiples as at 50 Hz, now times 60: 30 x 60 is 1800 and 40 x 60 is 2400.
    EXPECT_EQ(value(lines, "Sweep In Frequency!A21"), text("1800.00Hz to 2400.00Hz"));
    EXPECT_EQ(value(lines, "Sweep In Frequency!I21"), text(ih_records::level(s.sweep_levels[4], 230.0)));
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!A17"), text("20.00Hz to 120.00Hz"));
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!F17"), text("6.00Hz"));
    // 7.5 % of 230 V is 17.25 V.
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!I18"), text("17.25V (7.50%)"));  // Class 3 at 60 Hz
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!A21"), text("1200.00Hz to 2400.00Hz"));
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!D36"), text("Reset at H5\\nrecovered"));
    EXPECT_EQ(value(lines, "Harmonic Combination!D16"), "n 0.8");
    EXPECT_EQ(value(lines, "Harmonic Combination!D17"), text("18.40V (8.00%)"));
    render(saved, "ih_excel_three_phase", 4);
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// Class X with nothing run: the summary alone, without the sequence row; and a save into a
// folder that does not exist ends the export as failed, not completed.
TEST_F(IhExcelReportTest, NothingRunGivesTheSummaryAloneAndAFailedSaveFailsTheExport) {
    // Verdict 0 in all four places marks every stage as not run, so no stage sheet may appear.
    g_immunity_settings = ih_records::finished(IH_CLASS_X, 50.0, {0, 0, 0, 0});
    const auto lines = read_back(export_workbook(dir_ / "none.xlsx"));
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report");
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), text("            Page 1/1"));
    // Without four verdict rows and the sequence row, everything below moves up by five compared
    // with the full report: the details heading from 25 to 20 and the signature from 32 to 27.
    EXPECT_EQ(value(lines, "Caldrix Report!A20"), text("Additional Test Details"));
    EXPECT_EQ(value(lines, "Caldrix Report!A27"), text("Signature"));

    // The export before this one was just seen to succeed, so a failure text found now comes from
    // this save. The returned path is ignored because no file is expected there.
    export_workbook(dir_ / "missing" / "none.xlsx");
    EXPECT_NE(export_outcome_failure(), "");
    // The exporter must not create the missing folder on its own to make the save work.
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

} // namespace
