// The inrush evaluation workbook, reached through the export worker as a job of its kind: read
// back with a real workbook reader, opened in a spreadsheet application and its page looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "app/neighbour_services.h"
#include "comms/connection_record.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/export_progress_dialog.h"
#include "immunity/inrush_eval_window.h"
#include "testrun/flicker_records.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/reports/workbook_report_fixture.h"
#include "wizard/eut_details.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;

// Fields follow the order of the C library's tm: second, minute, hour, day, month counted from 0,
// year counted from 1900. So 33, 5, 14, 9, 7, 126 has to come out as "09th August 2026 - 14:05:33"
// in cell A1.
constexpr TestDate kInrushEvalDate = {33, 5, 14, 9, 7, 126, 3, 189, 0};

// The job carries only the kind, the date and the options. The equipment details, the instrument
// replies and the measured values reach the report through globals, so SetUp gives each of them a
// known value and a test changes only what it is about.
class InrushEvalExcelReportTest : public ReportSheetTest {
protected:
    void SetUp() override {
        ReportSheetTest::SetUp();
        // Clearing the whole record first leaves any detail not typed below empty, whatever an
        // earlier test put there.
        g_eut_details = {};
        // The brand and the location use capitals and the rated voltage small letters, so the
        // greying check meets both spellings.
        std::strcpy(g_eut_details.brand, "N/A");
        // The leading zeros here and in the serial would be lost if the report wrote these texts
        // as numbers.
        std::strcpy(g_eut_details.model, "0815");
        std::strcpy(g_eut_details.serial, "000123");
        std::strcpy(g_eut_details.impedance_id, "Z-7");
        std::strcpy(g_eut_details.rated_voltage, "n/a");
        std::strcpy(g_eut_details.rated_current, "4.3");
        // Typed with its unit on purpose: the report has to read 1000 W out of it and print
        // "1.000kW".
        std::strcpy(g_eut_details.rated_power, "1000W");
        std::strcpy(g_eut_details.operator_name, "J. Smith");
        std::strcpy(g_eut_details.lab_name, "Bay 3");
        std::strcpy(g_eut_details.location, "N/A");
        // The carriage return has to read back from the cell as a line feed.
        std::strcpy(g_eut_details.notes, "Cold start\rSecond line");
        g_source_link = ConnectionRecord{};
        // The second, third and fourth parts between the commas are expected in the model, serial
        // and firmware rows, for the source and the analyser alike.
        std::strcpy(g_source_link.id_reply, "ORVANTA,TQA06,00042,1_40");
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,01234,2_170");
        std::strcpy(g_analyser_link.cal_text, "05_MAR_2021");
        g_inrush_eval_minutes = 2;
        g_inrush_eval_current = 0.0;
        g_inrush_eval_ripple = 0.0;
        g_flicker_invalid = false;
    }

    // These globals outlive the fixture, so they are put back for whichever test runs next in the
    // process. The base class is torn down last, mirroring SetUp.
    void TearDown() override {
        g_source_link = ConnectionRecord{};
        g_analyser_link = ConnectionRecord{};
        g_eut_details = {};
        g_inrush_eval_current = 0.0;
        g_inrush_eval_ripple = 0.0;
        g_inrush_eval_minutes = 2;
        g_flicker_invalid = false;
        ReportSheetTest::TearDown();
    }

    // An export job of the inrush evaluation's kind, run by the export worker.
    std::string export_workbook(const std::string& name = "Inrush.xlsx", int page_format = 0) {
        ExportJob job;
        job.kind = EXPORT_INRUSH_EVAL_EXCEL;
        job.test_date = kInrushEvalDate;
        job.options.page_format = page_format;
        // A title left by an earlier export of another test must not reach this one.
        std::snprintf(job.options.report_title, sizeof job.options.report_title, "%s", "Voltage Dips");
        // The workbook's path travels in the options as UTF-16 units, not in the job's narrow path
        // that the PDF reports use.
        const std::u16string wide = (dir_ / name).u16string();
        std::copy(wide.begin(), wide.end(), job.options.excel_save_path);
        export_worker(&job);
        // This is the name asked for, not necessarily the one written: when the file already
        // exists the export picks a free name, and this path still leads to the older workbook.
        return (dir_ / name).string();
    }
};

TEST_F(InrushEvalExcelReportTest, AFinishedEvaluationFillsEveryRowOfThePage) {
    // Differs from the 2 minutes of SetUp, so the duration row shows that the value is taken from
    // the global. Both measurements lie under their limits of 20 A and 1.5 A, which makes the
    // verdict "Exempt".
    g_inrush_eval_minutes = 1;
    g_inrush_eval_current = 12.34;
    g_inrush_eval_ripple = 0.8;
    const std::string saved = export_workbook();
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_TRUE(boxes_.empty());
    const auto lines = read_back(saved);
    // Comparing the whole line also proves that the workbook has no second sheet.
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report");
    EXPECT_EQ(value(lines, "A1"), "s '09th August 2026 - 14:05:33'");
    EXPECT_EQ(value(lines, "E2"), "s 'Inrush Evaluation'");
    EXPECT_NE(look(lines, "E2").find("size=16.0"), std::string::npos) << look(lines, "E2");

    // Each entry pairs a label in column A with its value in column F; section headings have no
    // value, hence the null pair. Row numbers are fixed, so a row added to the report shifts every
    // entry below it.
    expect_rows(lines, {
        {"A6", "s 'Source Details'", nullptr, nullptr},
        {"A7", "s 'Source Model'", "F7", "s 'TQA06'"},
        {"A8", "s 'Source Serial'", "F8", "s '00042'"},  // digits only: kept as text, not padded
        {"A9", "s 'Source Firmware'", "F9", "s '1_40'"},
        {"A10", "s 'Instrument Details'", nullptr, nullptr},
        {"A11", "s 'Instrument Model'", "F11", "s 'LMQ5531'"},
        {"A12", "s 'Instrument Serial'", "F12", "s '01234'"},
        {"A13", "s 'Instrument Firmware'", "F13", "s '2_170'"},
        {"A14", "s 'Instrument Last Calibrated'", "F14", "s '05th March 2021'"},
        {"A15", "s 'Instrument Version'", "F15", "s 'Low Current'"},
        {"A16", "s 'Equipment Under Test'", nullptr, nullptr},
        {"A17", "s 'Brand'", "F17", "s 'N/A'"},
        {"A18", "s 'Model'", "F18", "s '0815'"},
        {"A19", "s 'Serial'", "F19", "s '000123'"},
        {"A20", "s 'Impedance Network ID'", "F20", "s 'Z-7'"},
        {"A21", "s 'Rated Voltage'", "F21", "s 'n/a'"},
        {"A24", "s 'Rated Power'", "F24", "s '1.000kW'"},  // the typed unit is not doubled
        {"A25", "s 'Test Details'", nullptr, nullptr},
        {"A26", "s 'Duration'", "F26", "s '1 Minutes'"},
        {"A27", "s 'Inrush Current'", "F27", "s '12.34 A / 20.00 A'"},
        {"A28", "s 'Inrush Ripple'", "F28", "s '0.80 A / 1.50 A'"},
        {"A29", "s 'Additional Test Details'", nullptr, nullptr},
        {"A30", "s 'Operator'", "F30", "s 'J. Smith'"},
        {"A31", "s 'Lab Name'", "F31", "s 'Bay 3'"},
        {"A32", "s 'Location'", "F32", "s 'N/A'"},
        {"A33", "s 'Notes'", "F33", "s 'Cold start\\nSecond line'"},
        {"A36", "s 'Signature'", "F36", "b -"},
        {"A39", "s 'Results'", "F39", "s 'Exempt'"},
    });
    // "N/A" in any letter case is greyed where it was not given, never in the notes.
    for (const char* cell : {"F17", "F21", "F32"})
        EXPECT_NE(look(lines, cell).find("fill=EBEBEB"), std::string::npos) << cell;
    // The counterpart to the loop above: a calibration date that was given must not be greyed.
    EXPECT_EQ(look(lines, "F14").find("fill=EBEBEB"), std::string::npos);
    // The cell keeps a three-decimal number format although it holds text, because the measured
    // value and its limit share it.
    EXPECT_NE(look(lines, "F27").find("fmt=0.000 "), std::string::npos) << look(lines, "F27");
    EXPECT_NE(look(lines, "F8").find("fmt=@ "), std::string::npos) << look(lines, "F8");
    EXPECT_NE(look(lines, "F33").find("wrap=1"), std::string::npos);
    // The verdict spans rows 39 to 41 and the notes rows 33 to 35, which is why the row list jumps
    // there. Row 42 has to be empty, as the verdict block ends the page.
    EXPECT_NE(line_of(lines, "merge Caldrix Report F39:N41"), "");
    EXPECT_NE(line_of(lines, "merge Caldrix Report F33:N35"), "");
    EXPECT_EQ(value(lines, "A42"), "");

    // The page as the spreadsheet application prints it.
    const std::string pdf = pdf_reading::workbook_as_pdf(saved, dir_.string());
    // An empty path means no PDF was made, and the printed page is then left unchecked instead of
    // failing the test.
    if (!pdf.empty()) {
        EXPECT_EQ(pdf_reading::page_count(pdf), 1);
        const std::string page = pdf_reading::pages(pdf).at(0);
        EXPECT_NE(pdf_reading::line_with(page, "Inrush Current").find("12.34 A / 20.00 A"), std::string::npos) << page;
        EXPECT_NE(page.find("Exempt"), std::string::npos);
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "inrush_eval_workbook"));
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// The current limit is included, the ripple limit is not; an invalid test says so in purple.
TEST_F(InrushEvalExcelReportTest, TheVerdictTakesTheWindowsRuleAndItsColour) {
    // A comparison with NaN is false, so a current that is not a number gives "Not Exempt" only if
    // the rule asks whether the value is within the limit, not whether it is above it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The invalid flag adds a prefix and replaces the colour but leaves the verdict itself alone:
    // 5 A still reads "Exempt" and 25 A "Not Exempt" behind it.
    const struct {
        double current, ripple;
        bool invalid;
        const char* verdict;
        const char* colour;
    } cases[] = {
        {20.0, 1.499, false, "s 'Exempt'", "font=92D050"},
        {20.0, 1.5, false, "s 'Not Exempt'", "font=E46D0A"},  // the flicker reports' rule
        {20.01, 0.5, false, "s 'Not Exempt'", "font=E46D0A"},
        {10.0, 1.51, false, "s 'Not Exempt'", "font=E46D0A"},
        {nan, 0.5, false, "s 'Not Exempt'", "font=E46D0A"},
        {5.0, 0.5, true, "s 'INVALID - Exempt'", "font=7030A0"},
        {25.0, 0.5, true, "s 'INVALID - Not Exempt'", "font=7030A0"},
        {0.0, 0.0, false, "s 'Exempt'", "font=92D050"},  // the values at start-up
    };
    // Numbers the files, since a repeated name would be saved under a free one and the loop would
    // read the first case's workbook again.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdict);
        g_inrush_eval_current = c.current;
        g_inrush_eval_ripple = c.ripple;
        g_flicker_invalid = c.invalid;
        const auto lines = read_back(export_workbook("Verdict" + std::to_string(n++) + ".xlsx"));
        EXPECT_EQ(export_outcome_failure(), "");
        EXPECT_EQ(value(lines, "F39"), c.verdict);
        EXPECT_NE(look(lines, "F39").find(c.colour), std::string::npos) << look(lines, "F39");
    }
}

// The Korean page gives column J its own width; a second export of the same name goes beside
// the first.
TEST_F(InrushEvalExcelReportTest, TheKoreanPageWidensColumnJAndASecondExportTakesAFreeName) {
    const auto lines = read_back(export_workbook("Inrush.xlsx", PAGE_KOREAN_A4));
    EXPECT_NE(line_of(lines, "col Caldrix Report J 17.4"), "") << line_of(lines, "col Caldrix Report J");
    // The returned path is ignored because it names the first workbook; the second one is looked
    // for under its numbered name. The page format differs between the two exports, but only the
    // name decides the clash.
    export_workbook("Inrush.xlsx");
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_TRUE(fs::exists(dir_ / "Inrush(2).xlsx"));
}

} // namespace
