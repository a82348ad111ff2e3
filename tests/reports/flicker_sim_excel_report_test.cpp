// The flicker simulation workbook built from the live records, read back with a real workbook
// reader and opened in a spreadsheet application.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/settings.h"
#include "comms/connection_record.h"
#include "export/excel_automation.h"
#include "export/export_outcome.h"
#include "export/export_job.h"
#include "export/report_generators.h"
#include "immunity/flicker_sim_window.h"
#include "panes/inrush_window.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/reports/workbook_report_fixture.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;

// The fields run in the order of struct tm: 33 seconds, 5 minutes, 14 hours, day 9, month 7
// counted from zero and year 126 counted from 1900. The page header must therefore read "09th
// August 2026 - 14:05:33".
constexpr TestDate kFsimExcelDate = {33, 5, 14, 9, 7, 126, 3, 189, 0};

// The exporter takes its input from global records, so this fixture fills them before each test
// and clears them after it. A test changes only the fields it is about, calls export_workbook()
// and compares the cells read back from the saved file.
class FlickerSimExcelReportTest : public ReportSheetTest {
protected:
    void SetUp() override {
        ReportSheetTest::SetUp();
        g_test_kind = KIND_FLICKER_SIMULATION;
        g_eut_details = {};
        // The typed details are picked for their edge cases: "007" and "0042" would lose their
        // zeros if stored as numbers, "230V" already carries its unit, "1.5k" has a multiplier,
        // "abc" is no number at all, and the notes hold a carriage return that has to become a
        // line break in the cell.
        std::strcpy(g_eut_details.brand, "n/a");
        std::strcpy(g_eut_details.model, "Lamp 7");
        std::strcpy(g_eut_details.serial, "007");
        std::strcpy(g_eut_details.rated_voltage, "230V");
        std::strcpy(g_eut_details.rated_current, "0.5");
        std::strcpy(g_eut_details.rated_frequency, "abc");
        std::strcpy(g_eut_details.rated_power, "1.5k");
        std::strcpy(g_eut_details.operator_name, "0042");
        std::strcpy(g_eut_details.lab_name, "N/A");
        std::strcpy(g_eut_details.notes, "Lamp warm\rSecond run");
        g_source_link = ConnectionRecord{};
        // The reply is split at its commas into maker, model, serial and firmware. The serial
        // "01234" starts with a zero, so a cell that took it as a number would show 1234.
        std::strcpy(g_source_link.id_reply, "ORVANTA,TQA30,01234,1_40");
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,55021,2_170");
        g_flicker_simulation_settings = {};
        g_flicker_sim_final_pst = 0.0;
        // The number format is a program-wide setting, so it is kept here and put back in
        // TearDown; otherwise the decimal comma one test chooses would carry over into the next.
        saved_format_ = g_num_format_type;
    }

    // This also resets the simulation state and the skipped-filter flag, which SetUp leaves alone.
    // Without that, a finished run from the judged test could give a verdict to a test that
    // expects "No Result". The base class is torn down last, the reverse of SetUp.
    void TearDown() override {
        g_source_link = ConnectionRecord{};
        g_analyser_link = ConnectionRecord{};
        g_flicker_simulation_settings = {};
        g_flicker_sim_final_pst = 0.0;
        g_flicker_sim_state = FSIM_IDLE;
        g_filter_skipped = false;
        g_num_format_type = saved_format_;
        ReportSheetTest::TearDown();
    }

    // Exports to the same Sim.xlsx on every call and returns its path whether or not the export
    // worked. A test that exports more than once removes the file first, so that it cannot read
    // back the workbook of an earlier pass.
    std::string export_workbook(bool read_only = false, int page_format = 0) {
        ExportOptions o;
        o.read_only = read_only;
        o.page_format = page_format;
        const std::u16string wide = (dir_ / "Sim.xlsx").u16string();
        std::copy(wide.begin(), wide.end(), o.excel_save_path);
        flicker_sim_export_excel(nullptr, 0, kFsimExcelDate, o, nullptr);
        return (dir_ / "Sim.xlsx").string();
    }

    int saved_format_ = 0;
};

// A run the analyser measured, under a number format with a decimal comma: every row in place,
// the values with "." and the texts that look like numbers kept as typed.
TEST_F(FlickerSimExcelReportTest, AMeasuredRunFillsEveryRowOfThePage) {
    g_num_format_type = 1;
    g_flicker_simulation_settings.pst_index = 1;
    g_flicker_simulation_settings.output_index = 1;
    // Three decimals are kept, so 0.9874 must arrive in F28 as the number 0.987: the stored value
    // itself is rounded, not just its display.
    g_flicker_sim_final_pst = 0.9874;
    // The month comes in capitals with underscores between the parts, and F14 must show it written
    // out as "05th March 2021".
    std::strcpy(g_analyser_link.cal_text, "05_MAR_2021");
    const std::string saved = export_workbook(true);
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_EQ(g_excel_error_count, 0);
    EXPECT_TRUE(boxes_.empty());
    const auto lines = read_back(saved);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report");
    EXPECT_EQ(line_of(lines, "final "), "final yes");
    EXPECT_NE(line_of(lines, "sheet Caldrix Report protected=1"), "");
    EXPECT_EQ(value(lines, "A1"), "s '09th August 2026 - 14:05:33'");
    EXPECT_EQ(value(lines, "G1"), "s '            Page 1/1'");
    EXPECT_EQ(value(lines, "J1"), "s 'Caldrix v2_7'");
    EXPECT_EQ(value(lines, "E2"), "s 'Flicker PST Simulation'");
    EXPECT_NE(look(lines, "E2").find("size=15.0"), std::string::npos) << look(lines, "E2");

    // Each entry gives a label cell with its content, then a value cell with its content; section
    // headings have no value cell and pass nullptr twice. In the contents "s" marks text, "n" a
    // number and "b -" a blank cell. The ratings show the scaling: "0.5" becomes 500.000mA and
    // "1.5k" becomes 1.500kW, while "abc" passes through as typed.
    expect_rows(lines, {
        {"A6", "s 'Source Details'", nullptr, nullptr},
        {"A7", "s 'Source Model'", "F7", "s 'TQA30'"},
        {"A8", "s 'Source Serial'", "F8", "s '01234'"},  // digits only: kept as text
        {"A10", "s 'Instrument Details'", nullptr, nullptr},
        {"A11", "s 'Instrument Model'", "F11", "s 'LMQ5531'"},
        {"A12", "s 'Serial Number'", "F12", "s '55021'"},
        {"A13", "s 'Firmware Version'", "F13", "s '2_170'"},
        {"A14", "s 'ZOR Calibration Date'", "F14", "s '05th March 2021'"},
        {"A15", "s 'Instrument Version'", "F15", "s 'Low Current'"},
        {"A16", "s 'Equipment Under Test'", nullptr, nullptr},
        {"A17", "s 'Brand'", "F17", "s 'n/a'"},
        {"A18", "s 'Model'", "F18", "s 'Lamp 7'"},
        {"A19", "s 'Serial'", "F19", "s '007'"},
        {"A21", "s 'Rated Voltage'", "F21", "s '230.000V'"},  // the typed unit is not doubled
        {"A22", "s 'Rated Current'", "F22", "s '500.000mA'"},
        {"A23", "s 'Rated Frequency'", "F23", "s 'abc'"},
        {"A24", "s 'Rated Power'", "F24", "s '1.500kW'"},
        {"A25", "s 'Test Details'", nullptr, nullptr},
        {"A26", "s 'Frequency'", "F26", "s '60Hz at 120V'"},
        {"A27", "s 'Simulated PST Value'", "F27", "n 0.8"},
        {"A28", "s 'Measured PST Value'", "F28", "n 0.987"},
        {"A29", "s 'Additional Test Details'", nullptr, nullptr},
        {"A30", "s 'Operator'", "F30", "s '0042'"},
        {"A31", "s 'Lab Name'", "F31", "s 'N/A'"},
        {"A33", "s 'Notes'", "F33", "s 'Lamp warm\\nSecond run'"},
        {"A36", "s 'Signature'", "F36", "b -"},
        {"A39", "s 'Results'", "F39", "s 'No Result'"},  // no run judged: said, never left empty
    });
    // The grey fill marks a value that is not available, in either case of letters: "n/a" in F17
    // and "N/A" in F31 get it, while "Lamp 7" and the unreadable frequency "abc" do not.
    EXPECT_NE(look(lines, "F17").find("fill=EBEBEB"), std::string::npos);
    EXPECT_EQ(look(lines, "F18").find("fill=EBEBEB"), std::string::npos);
    EXPECT_NE(look(lines, "F31").find("fill=EBEBEB"), std::string::npos);
    EXPECT_EQ(look(lines, "F23").find("fill=EBEBEB"), std::string::npos);
    // The space after the format belongs to the search: without it a longer format such as 0.0000
    // would match too.
    EXPECT_NE(look(lines, "F27").find("fmt=0.000 "), std::string::npos) << look(lines, "F27");
    EXPECT_NE(look(lines, "F28").find("fmt=0.000 "), std::string::npos);
    EXPECT_NE(look(lines, "F33").find("wrap=1"), std::string::npos);
    EXPECT_NE(look(lines, "A39").find("bold=1 size=24.0"), std::string::npos) << look(lines, "A39");
    EXPECT_NE(line_of(lines, "merge Caldrix Report F39:N41"), "");
    EXPECT_NE(line_of(lines, "merge Caldrix Report F33:N35"), "");
    // The results block ends at row 41, so nothing may be written below it.
    EXPECT_EQ(value(lines, "A42"), "");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// An external unit measured: the analyser's rows and the measured Pst keep their labels and no
// values, and the result says plainly that there is none; an analyser without a calibration shows
// a grey "N/A".
TEST_F(FlickerSimExcelReportTest, AnExternalUnitLeavesTheAnalyserAndMeasuredValuesEmpty) {
    // The analyser's reply from SetUp stays in place and a final Pst of 1.0 is set, so the blank
    // cells below come from the external unit setting and not from a lack of data. The 1 expected
    // in F27 is the simulated value for pst_index 0, not the measured one.
    g_flicker_simulation_settings.external_unit = 1;
    g_flicker_sim_final_pst = 1.0;
    auto lines = read_back(export_workbook());
    EXPECT_EQ(export_outcome_failure(), "");
    for (const char* cell : {"F11", "F12", "F13", "F14", "F15", "F28"}) EXPECT_EQ(value(lines, cell), "b -") << cell;
    EXPECT_EQ(value(lines, "A14"), "s 'Calibration Date'");
    EXPECT_EQ(value(lines, "A28"), "s 'Measured PST Value'");
    EXPECT_EQ(value(lines, "F27"), "n 1");
    EXPECT_EQ(value(lines, "F26"), "s '50Hz at 230V'");
    EXPECT_EQ(value(lines, "F39"), "s 'No Result - External Unit'");

    g_flicker_simulation_settings.external_unit = 0;
    // Back on the analyser, but with an empty reply: the model cell must stay blank without the
    // export failing.
    g_analyser_link.id_reply[0] = '\0';
    g_flicker_sim_final_pst = 0.0;
    fs::remove(dir_ / "Sim.xlsx");
    lines = read_back(export_workbook());
    EXPECT_EQ(value(lines, "A14"), "s 'Last Calibrated'");
    EXPECT_EQ(value(lines, "F14"), "s 'N/A'");
    EXPECT_NE(look(lines, "F14").find("fill=EBEBEB"), std::string::npos);
    EXPECT_EQ(value(lines, "F11"), "b -");  // no identification: an empty value, the report goes on
    // A measured value of zero is written as the number 0; only the external unit leaves this cell
    // blank.
    EXPECT_EQ(value(lines, "F28"), "n 0");
}

// A judged run: the workbook and the PDF both carry the result the window showed, in its colour,
// and name the analyser's version alike, from its model and the option word it gave.
TEST_F(FlickerSimExcelReportTest, BothReportsCarryTheWindowsResultAndNameTheVersionAlike) {
    // Each case pairs a run with what both reports must say. With pst_index 0 the simulated value
    // is 1, so 1.364 fails; with pst_index 1 it is 0.8, so 0.81 passes. The option word does not
    // settle the version alone: 4 gives "High Current" on the LMQ5541 but "Standard" on the
    // LMQ5521.
    struct Case {
        const char* reply;
        int option_word;
        int pst_index;
        double measured;
        bool filter_skipped;
        const char* verdict;
        const char* font;
        const char* version;
    } const cases[] = {
        {"ORVANTA,LMQ5531,55021,2_170", 0, 0, 1.364, false, "Fail", "font=D75349", "Low Current"},
        {"ORVANTA,LMQ5541,55022,2_170", 4, 1, 0.81, false, "Pass", "font=92D050", "High Current"},
        {"ORVANTA,LMQ5521,55023,2_170", 4, 2, 0.5, true, "INVALID - Pass", "font=7030A0", "Standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, c.reply);
        g_analyser_link.option_word = c.option_word;
        g_flicker_simulation_settings.pst_index = c.pst_index;
        g_flicker_sim_final_pst = c.measured;
        // The run has to be finished to be judged; the tests that leave the state idle get "No
        // Result".
        g_flicker_sim_state = FSIM_FINISHED;
        g_filter_skipped = c.filter_skipped;
        // Checks the table against the window's own verdict before any report is read. "INVALID -
        // Pass" contains "Pass" as well, so a skipped filter must leave the verdict itself at
        // passed and change only the wording and the colour.
        ASSERT_EQ(fsim_verdict() == FSIM_PASSED, std::string(c.verdict).find("Pass") != std::string::npos);

        fs::remove(dir_ / "Sim.xlsx");
        const auto lines = read_back(export_workbook());
        EXPECT_EQ(export_outcome_failure(), "");
        EXPECT_EQ(value(lines, "A39"), "s 'Results'");
        EXPECT_EQ(value(lines, "F39"), std::string("s '") + c.verdict + "'");
        // The fonts are the flicker workbook's verdict colours in hexadecimal: D75349 is 215, 83,
        // 73, the red of a fail.
        EXPECT_NE(look(lines, "F39").find(c.font), std::string::npos) << look(lines, "F39");
        EXPECT_EQ(value(lines, "F15"), std::string("s '") + c.version + "'");

        ExportJob job;
        const std::string pdf = (dir_ / "Sim.pdf").string();
        fs::remove(pdf);
        std::snprintf(job.path, sizeof job.path, "%s", pdf.c_str());
        flicker_sim_export_pdf(&job, kFsimExcelDate, ExportOptions{}, nullptr);
        EXPECT_EQ(export_outcome_failure(), "");
        // qpdf checks the structure of the file, which a lenient reader could repair silently.
        // Warnings are looked for separately, so a file that merely draws one fails too.
        const std::string checked = pdf_reading::run("qpdf --check '" + pdf + "'");
        EXPECT_NE(checked.find("No syntax or stream encoding errors found"), std::string::npos) << checked;
        EXPECT_EQ(checked.find("WARNING"), std::string::npos) << checked;
        const std::string page = pdf_reading::pages(pdf).at(0);
        SCOPED_TRACE(page);
        const std::string results = pdf_reading::line_with(page, "Results");
        EXPECT_NE(results.find(c.verdict), std::string::npos) << results;
        // "ORVANTA," takes eight characters, so the seven from position 8 are the model, for
        // example "LMQ5531".
        const std::string model = std::string(c.reply).substr(8, 7);
        EXPECT_NE(pdf_reading::line_with(page, "Measurement Equipment").find("Orvanta " + model + " " + c.version),
                  std::string::npos);
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, std::string("flicker_sim_pdf_") + c.version));
    }
    // Each pass removed the workbook before it, so the one opened here belongs to the last case.
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE((dir_ / "Sim.xlsx").string());
}

// The Korean page narrows column J; Letter and the Japanese option size their own rows.
TEST_F(FlickerSimExcelReportTest, ThePageFormatSetsColumnJAndTheRowsSized) {
    // Each case gives the width of column J and the last row with a height of its own. Format 4 is
    // the one with the narrow column, yet it sizes its rows down to 60 just as format 0 does.
    const struct {
        int format;
        const char* column_j;
        int last_sized;
    } cases[] = {{4, "col Caldrix Report J 14.2852", 60},
                 {0, "col Caldrix Report J 21.1406", 60},
                 {3, "col Caldrix Report J 21.1406", 57},
                 {1, "col Caldrix Report J 21.1406", 64}};
    for (const auto& c : cases) {
        fs::remove(dir_ / "Sim.xlsx");
        const auto lines = read_back(export_workbook(false, c.format));
        EXPECT_NE(line_of(lines, c.column_j), "") << c.format << " " << line_of(lines, "col Caldrix Report J");
        const std::string row = "row Caldrix Report ";
        // The space after the number keeps row 60 from matching 600. Finding the last row but not
        // the one after it pins the exact end of the sized range.
        EXPECT_NE(line_of(lines, row + std::to_string(c.last_sized) + " "), "") << c.format;
        EXPECT_EQ(line_of(lines, row + std::to_string(c.last_sized + 1) + " "), "") << c.format;
    }
}

} // namespace
