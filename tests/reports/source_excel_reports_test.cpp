// The DC ripple, voltage fluctuation and frequency variation workbooks built from their test
// records, read back with a real workbook reader and opened in a spreadsheet application.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/number_format.h"
#include "app/settings.h"
#include "export/excel_automation.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "reports/source_report_texts.h"
#include "tests/platform/automation_test_support.h"
#include "tests/reports/source_test_reports.h"
#include "tests/reports/workbook_report_fixture.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;

// Exports the three source test workbooks from global settings records and checks what a reader
// finds in them. A test sets the test kind and its settings record, calls export_with() to write a
// file into the fixture's folder, then compares the lines from read_back() with expected values,
// looks and merged ranges. The settings, source identification, number format and export outcome
// are globals shared with the generators, so they have to be in place before the export runs. The
// plain text functions behind durations, types and classes are tested without a workbook.
constexpr TestDate kSourceExcelDate = {0, 5, 19, 14, 11, 126, 1, 347, 0};

// Adds the source equipment, the export call and the common head checks to ReportSheetTest, whose
// dir_ receives the workbooks. The three generators share one signature, so the same helper serves
// them all.
class SourceExcelReportTest : public ReportSheetTest {
protected:
    void SetUp() override {
        ReportSheetTest::SetUp();
        // The head rows are read from global equipment and source records, so these are filled
        // before a test exports. Resetting the outcome here makes a later empty
        // export_outcome_failure() speak for this test's own exports.
        source_records::equipment();
        export_outcome_reset();
    }

    // These globals outlive the fixture. Without the reset, the French or German format chosen by
    // one test would still be set when the next one starts.
    void TearDown() override {
        g_source_link = ConnectionRecord{};
        g_num_format_type = NUM_FORMAT_DEFAULT;
        ReportSheetTest::TearDown();
    }

    // Runs one generator with no job and no window and returns the path of the file to read back.
    // The date is fixed, so the header text can be compared exactly; page format and protection
    // are the only options that vary.
    std::string export_with(void (*report)(ExportJob*, int, TestDate, ExportOptions, HWND), const std::string& name,
                            bool read_only = false, int page_format = PAGE_A4) {
        ExportOptions o;
        o.read_only = read_only;
        o.page_format = page_format;
        // The options hold the save path as wide characters, so the path is converted to UTF-16
        // units for them, while the return value names the same file as a narrow string for the
        // reader.
        const std::u16string wide = (dir_ / name).u16string();
        std::copy(wide.begin(), wide.end(), o.excel_save_path);
        report(nullptr, 0, kSourceExcelDate, o, nullptr);
        return (dir_ / name).string();
    }

    // Takes the width from the reader's line for one column, or 0.0 when there is no such line.
    // The number follows "col Caldrix Report ", the column letters and a space: 19 + 1 + 1 = 21
    // characters for column J, which is the offset 20 + column.size().
    static double column_width(const std::vector<std::string>& lines, const std::string& column) {
        const std::string l = line_of(lines, "col Caldrix Report " + column + " ");
        return l.empty() ? 0.0 : std::atof(l.c_str() + 20 + column.size());
    }

    // The rows every one of these workbooks opens with: header, source and equipment.
    static void expect_head(const std::vector<std::string>& lines) {
        EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report");
        // Follows from kSourceExcelDate, laid out like struct tm: month 11 counts from zero and is
        // December, year 126 counts from 1900 and is 2026, and the time is hour 19, minute 5,
        // second 0.
        EXPECT_EQ(value(lines, "A1"), "s '14th December 2026 - 19:05:00'");
        EXPECT_EQ(value(lines, "G1"), "s '            Page 1/1'");
        EXPECT_EQ(value(lines, "J1"), "s 'Caldrix v2_7'");
        EXPECT_EQ(value(lines, "A6"), "s 'Source Details'");
        EXPECT_EQ(value(lines, "F7"), "s 'TQA02'");
        EXPECT_EQ(value(lines, "F8"), "s 'S9876'");
        EXPECT_EQ(value(lines, "A10"), "s 'Equipment Under Test'");
        EXPECT_EQ(value(lines, "F11"), "s 'Lumen'");
        EXPECT_EQ(value(lines, "F14"), "s 'IMP-3'");
        // A rating that reads as a number gets three decimals and its unit, while n/a and abc stay
        // as typed with no unit. The n/a cell is also filled grey.
        EXPECT_EQ(value(lines, "F15"), "s '230.000V'");
        EXPECT_EQ(value(lines, "F16"), "s 'n/a'");
        EXPECT_NE(look(lines, "F16").find("fill=EBEBEB"), std::string::npos);
        EXPECT_EQ(value(lines, "F17"), "s '-5.000Hz'");  // a negative rating keeps its number
        EXPECT_EQ(value(lines, "F18"), "s 'abc'");
    }
};

// Milliseconds are cut down to whole seconds, never rounded up: 59999 gives 59 s. Parts that are
// zero are left out, so 600000 is just 10 m, except that a zero duration still reads 0 s. Hours do
// not roll over into days: 90061000 ms is 90061 s, or 25 h, 1 m, 1 s.
TEST(SourceReportTextsTest, DurationsInWordsAndCodesOutsideTheirTables) {
    const struct {
        std::uint64_t ms;
        const char* text;
    } durations[] = {{0, "0 s"},           {999, "0 s"},           {1500, "1 s"},          {59999, "59 s"},
                     {600000, "10 m"},     {3723000, "1 h, 2 m, 3 s"}, {5415000, "1 h, 30 m, 15 s"},
                     {86400000, "24 h"},   {90061000, "25 h, 1 m, 1 s"}};
    for (const auto& d : durations) EXPECT_EQ(source_duration_text(d.ms), d.text) << d.ms;
    EXPECT_STREQ(ripple_type_text(1), "3 Phase, Half wave");
    // A code outside its table has to give an empty string and not a null pointer, since
    // EXPECT_STREQ tells the two apart. The tables differ in length and content: code 2 is Class X
    // for voltage fluctuation but Class 4 for frequency variation, where Class X is code 3.
    EXPECT_STREQ(ripple_type_text(3), "");
    EXPECT_STREQ(ripple_class_text(0), "Class 1");
    EXPECT_STREQ(ripple_class_text(4), "Class X");
    EXPECT_STREQ(vfluct_class_text(0), "Class 2");
    EXPECT_STREQ(vfluct_class_text(2), "Class X");
    EXPECT_STREQ(vfluct_class_text(3), "");
    EXPECT_STREQ(fvar_class_text(2), "Class 4");
    EXPECT_STREQ(fvar_class_text(3), "Class X");
    EXPECT_STREQ(fvar_class_text(-1), "");
}

TEST_F(SourceExcelReportTest, ADcRippleTestFillsItsFortyTwoRows) {
    g_test_kind = KIND_DC_RIPPLE;
    g_dcripple_settings = source_records::dc_ripple();
    g_dcripple_type = 1;
    g_num_format_type = NUM_FORMAT_FRENCH;  // never reaches the texts
    const std::string saved = export_with(dcripple_export_excel, "Ripple.xlsx", false, PAGE_KOREAN_A4);
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_TRUE(boxes_.empty());
    const auto lines = read_back(saved);
    expect_head(lines);
    EXPECT_LT(column_width(lines, "J"), 15.0);  // 100 pixels on Korean A4
    // Expected readings start with the cell's kind: s for text, n for a number. The ripple level
    // is a real number, 0.025, shown as a percentage by its cell format, while voltage and
    // frequency are finished texts that keep the decimal point under the French format.
    const struct {
        const char* cell;
        const char* expected;
    } cells[] = {
        {"A19", "s 'Test Settings'"},    {"A20", "s 'Test Type'"},       {"F20", "s '3 Phase, Half wave'"},
        {"A21", "s 'Test Level'"},       {"F21", "s 'Class X'"},         {"A22", "s 'Ripple Level'"},
        {"F22", "n 0.025"},              {"A23", "s 'DC Voltage'"},      {"F23", "s '1.200kV'"},
        {"A24", "s 'Frequency'"},        {"F24", "s '100.000Hz'"},       {"A25", "s 'Test Duration'"},
        {"F25", "s '1 h, 30 m, 15 s'"},  {"A26", "s 'Additional Test Details'"},
        {"F27", "s 'Ada'"},              {"F28", "s 'Lab 2'"},           {"F29", "s 'Bay 7'"},
        {"A30", "s 'Notes'"},            {"A33", "s 'Test Results'"},    {"A34", "s 'Test Notes'"},
        {"F34", "s 'No reset seen'"},    {"A37", "s 'Signature'"},       {"A40", "s 'Results'"},
        {"F40", "s 'Pass'"},
    };
    for (const auto& c : cells) EXPECT_EQ(value(lines, c.cell), c.expected) << c.cell;
    EXPECT_NE(value(lines, "F30").find("first"), std::string::npos);
    EXPECT_NE(value(lines, "F30").find("second"), std::string::npos);  // every line of the notes
    EXPECT_NE(look(lines, "F22").find("fmt=0.00%"), std::string::npos) << look(lines, "F22");
    EXPECT_NE(look(lines, "F40").find("bold=1 size=18.0 font=92D050"), std::string::npos) << look(lines, "F40");
    EXPECT_NE(look(lines, "A40").find("bold=1 size=24.0"), std::string::npos) << look(lines, "A40");
    EXPECT_NE(line_of(lines, "merge Caldrix Report F40:N42"), "");
    EXPECT_NE(line_of(lines, "merge Caldrix Report A34:E36"), "");
    // The result block merges rows 40 to 42, so row 43 is the first one that must hold nothing.
    EXPECT_EQ(value(lines, "A43"), "");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// Verdict colours: purple for none and undetermined, green for a pass, red for a fail.
TEST_F(SourceExcelReportTest, EachVerdictHasItsColourAndAReadOnlyWorkbookIsFinal) {
    g_test_kind = KIND_DC_RIPPLE;
    const struct {
        int verdict;
        const char* text;
        const char* colour;
    } verdicts[] = {{0, "b -", "7030A0"}, {1, "s 'Undetermined'", "7030A0"}, {2, "s 'Pass'", "92D050"},
                    {3, "s 'Fail'", "D75349"}};
    for (const auto& v : verdicts) {
        // The record is loaded afresh on each pass, then only the verdict and duration are
        // changed, so no pass depends on the one before.
        g_dcripple_settings = source_records::dc_ripple();
        g_dcripple_settings.verdict = v.verdict;
        g_dcripple_settings.duration_ms = 0;
        const std::string saved = export_with(dcripple_export_excel, "Verdict.xlsx", true);
        const auto lines = read_back(saved);
        EXPECT_EQ(value(lines, "F40"), v.text) << v.verdict;
        EXPECT_EQ(value(lines, "F25"), "s '0 s'");
        // Without a verdict the cell reads back blank, "b -", so the font colour is looked up only
        // where there is a text.
        if (v.verdict != 0) {
            EXPECT_NE(look(lines, "F40").find("font=" + std::string(v.colour)), std::string::npos) << look(lines, "F40");
        }
        // Both marks come from the read-only option passed to export_with(): the workbook is
        // flagged final and its sheet is protected.
        EXPECT_EQ(line_of(lines, "final "), "final yes");
        EXPECT_NE(line_of(lines, "sheet Caldrix Report protected=1"), "");
        EXPECT_GT(column_width(lines, "J"), 20.0);  // 148 pixels
        // Each pass writes the same file name. Removing it means the next pass can't read this
        // workbook by mistake if its own export writes nothing.
        fs::remove(saved);
    }
    EXPECT_EQ(export_outcome_failure(), "");
}

// The level rows are those of the sequences that ran, without gaps; the rows below move with them.
TEST_F(SourceExcelReportTest, AVoltageFluctuationTestListsTheLevelsOfItsSequences) {
    g_test_kind = KIND_VOLT_FLUCT;
    const struct {
        // The flags stand for Un, Un +10% and Un -10%, in that order. With {1, 0, 1} the levels
        // take rows 35 and 36, the second being Un -10%, and the additional details follow on row
        // 37.
        std::uint8_t enabled[3];
        int additional_row;
        std::vector<std::pair<const char*, const char*>> rows;
    } cases[] = {
        {{0, 0, 0}, 35, {}},
        {{0, 0, 1}, 36, {{"Un -10% Un Test Level", "s '+8.5%'"}}},
        {{1, 0, 1}, 37, {{"Un Test Level", "s '+/-8%'"}, {"Un -10% Un Test Level", "s '+8.5%'"}}},
        {{1, 1, 1}, 38, {{"Un Test Level", "s '+/-8%'"}, {"Un +10% Un Test Level", "n -0.12"},
                         {"Un -10% Un Test Level", "s '+8.5%'"}}},
    };
    for (const auto& c : cases) {
        g_vfluct_settings = source_records::vfluct();
        std::memcpy(g_vfluct_settings.sequence_enabled, c.enabled, 3);
        const std::string saved = export_with(vfluct_export_excel, "Fluct.xlsx");
        const auto lines = read_back(saved);
        // The number of level rows, n, shifts everything below them. Levels start on row 35, the
        // results heading is on 45 + n, the notes on 46 + n and the verdict on 49 + n and 50 + n;
        // with three levels the verdict fills rows 52 and 53.
        const int n = static_cast<int>(c.rows.size());
        SCOPED_TRACE(n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(value(lines, "A" + std::to_string(35 + i)), std::string("s '") + c.rows[i].first + "'");
            EXPECT_EQ(value(lines, "F" + std::to_string(35 + i)), c.rows[i].second);
        }
        const std::string r = std::to_string(c.additional_row);
        EXPECT_EQ(value(lines, "A" + r), "s 'Additional Test Details'");
        EXPECT_EQ(value(lines, "A" + std::to_string(45 + n)), "s 'Test Results'");
        EXPECT_EQ(value(lines, "A" + std::to_string(46 + n)), "s 'TestNotes'");
        EXPECT_EQ(value(lines, "F" + std::to_string(46 + n)), "s 'Display reset'");
        EXPECT_EQ(value(lines, "A" + std::to_string(49 + n)), "s 'Test Results'");
        EXPECT_EQ(value(lines, "F" + std::to_string(49 + n)), "s 'Fail'");
        EXPECT_NE(line_of(lines, "merge Caldrix Report F" + std::to_string(49 + n) + ":N" + std::to_string(50 + n)), "");
        EXPECT_EQ(value(lines, "A" + std::to_string(51 + n)), "");
        fs::remove(saved);
    }
    // The loop left its last flags in the settings and deleted its file, so the record is reloaded
    // and exported once more. This workbook stays on disk for the spreadsheet application at the
    // end.
    g_vfluct_settings = source_records::vfluct();
    const std::string saved = export_with(vfluct_export_excel, "Fluct.xlsx");
    const auto lines = read_back(saved);
    expect_head(lines);
    // Rows 19 to 34 lie above the level rows, so their positions hold whichever sequences are
    // enabled.
    const struct {
        const char* cell;
        const char* expected;
    } cells[] = {
        {"A19", "s 'EUT Type'"},       {"F19", "s 'Charger'"},     {"A20", "s 'Input Port'"},
        {"A21", "s 'Operating Mode'"}, {"F21", "s 'n/a'"},         {"A22", "s 'Connections'"},
        {"F22", "s 'L+N+PE'"},         {"A23", "s 'Cables'"},      {"F23", "s 'Shielded'"},
        {"A24", "s 'Peripherals'"},    {"A25", "s 'Setup Notes'"}, {"F25", "s 'Bench 4'"},
        {"A28", "s 'General Notes'"},  {"F28", "s 'Warm start'"},  {"A31", "s 'Test Settings'"},
        {"A32", "s 'Nominal Voltage (Un)'"}, {"F32", "s '230V'"},  {"A33", "s 'Frequency'"},
        {"F33", "s '50Hz'"},           {"A34", "s 'Test Class'"},  {"F34", "s 'Class 3'"},
    };
    for (const auto& c : cells) EXPECT_EQ(value(lines, c.cell), c.expected) << c.cell;
    EXPECT_NE(look(lines, "F21").find("fill=EBEBEB"), std::string::npos);
    // The verdict is on row 51 here because the unchanged record has two sequences enabled: 49 +
    // 2.
    EXPECT_NE(look(lines, "F51").find("font=D75349"), std::string::npos) << look(lines, "F51");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// This layout has a fixed length: the transition time and both limits always take rows 35 to 37.
// The German format is set to show that 115.5V keeps its decimal point.
TEST_F(SourceExcelReportTest, AFrequencyVariationTestEndsOnRowFiftyThree) {
    g_test_kind = KIND_FREQ_VAR;
    g_fvar_settings = source_records::fvar();
    g_num_format_type = NUM_FORMAT_GERMAN;
    const std::string saved = export_with(fvar_export_excel, "Fvar.xlsx");
    EXPECT_EQ(export_outcome_failure(), "");
    const auto lines = read_back(saved);
    expect_head(lines);
    const struct {
        const char* cell;
        const char* expected;
    } cells[] = {
        {"F19", "s 'Charger'"},
        {"A31", "s 'Test Settings'"},
        {"A32", "s 'Nominal Voltage'"},
        {"F32", "s '115.5V'"},
        {"F33", "s '60Hz'"},
        {"F34", "s 'Class 3'"},
        {"A35", "s 'Transition time'"},
        {"F35", "s '10s'"},
        {"A36", "s 'Fluctuation Upper Limit'"},
        {"F36", "n 0.04"},
        {"A37", "s 'Fluctuation Lower Limit'"},
        {"F37", "n -0.06"},
        {"A38", "s 'Additional Test Details'"},
        {"A42", "s 'Notes'"},
        {"A45", "s 'Signature'"},
        {"A48", "s 'Test Results'"},
        {"A49", "s 'TestNotes'"},
        {"F49", "s 'Clock drifted'"},
        {"A52", "s 'Test Results'"},
        {"F52", "s 'Undetermined'"},
        {"A54", ""},
    };
    for (const auto& c : cells) EXPECT_EQ(value(lines, c.cell), c.expected) << c.cell;
    EXPECT_NE(look(lines, "F52").find("bold=1 size=20.0 font=7030A0"), std::string::npos) << look(lines, "F52");
    EXPECT_NE(line_of(lines, "merge Caldrix Report F52:N53"), "");

    // Class X with a typed half percent and Class 4.
    g_fvar_settings.test_class = 3;
    // Limits are kept in percent and written as fractions, so 3.5 becomes 0.035 in the cell.
    g_fvar_settings.upper_limit = 3.5;
    // The variants get file names of their own, so Fvar.xlsx is still the first export when it is
    // opened at the end.
    const auto x = read_back(export_with(fvar_export_excel, "FvarX.xlsx"));
    EXPECT_EQ(value(x, "F34"), "s 'Class X'");
    EXPECT_EQ(value(x, "F36"), "n 0.035");
    g_fvar_settings.test_class = 2;
    const auto four = read_back(export_with(fvar_export_excel, "Fvar4.xlsx"));
    EXPECT_EQ(value(four, "F34"), "s 'Class 4'");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

} // namespace
