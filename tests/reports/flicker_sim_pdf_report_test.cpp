// The flicker simulation PDF built from the live records and read back with poppler.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/number_format.h"
#include "app/settings.h"
#include "comms/connection_record.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "immunity/flicker_sim_window.h"
#include "tests/export/pdf_reading.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using pdf_reading::line_with;

// In struct tm order, with the month counted from zero and the year from 1900: month 7 and year
// 123 make August 2023.
constexpr TestDate kFsimPdfDate = {33, 5, 14, 9, 7, 123, 3, 220, 0};

// Sets the global records the exporter reads and gives each test its own folder. The tests adjust
// a few fields, then call page() and search the text it returns.
class FlickerSimPdfReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs at the same time from sharing a folder, and
        // removing it first clears what a broken-off run with the same id may have left.
        dir_ = fs::temp_directory_path() / ("fsim_pdf_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        g_test_kind = KIND_FLICKER_SIMULATION;
        g_eut_details = {};
        std::strcpy(g_eut_details.brand, "N/A");
        std::strcpy(g_eut_details.rated_voltage, "230V");
        std::strcpy(g_eut_details.rated_current, "0.5");
        std::strcpy(g_eut_details.rated_power, "abc");
        // Four lines of notes, one more than the page prints, so that the cut can be seen.
        std::strcpy(g_eut_details.notes, "One\rTwo\rThree\rFour");
        g_source_link = ConnectionRecord{};
        std::strcpy(g_source_link.id_reply, "ORVANTA,TQA02,S9876,1_40");
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,55021,2_170");
        // The calibration text starts with a control byte and the date follows from the second
        // character. The page must show "12 Mar 2024", without that byte and with spaces for the
        // underscores.
        g_analyser_link.cal_text[0] = '\x01';
        std::strcpy(g_analyser_link.cal_text + 1, "12_Mar_2024");
        g_flicker_simulation_settings = {};
        g_flicker_sim_final_pst = 0.0;
        // page() expects an empty failure text, so a failure recorded by an earlier test must be
        // cleared here.
        export_outcome_reset();
    }
    void TearDown() override {
        g_source_link = ConnectionRecord{};
        g_analyser_link = ConnectionRecord{};
        g_flicker_simulation_settings = {};
        g_flicker_sim_final_pst = 0.0;
        g_num_format_type = NUM_FORMAT_DEFAULT;
        fs::remove_all(dir_);
    }

    // Exports the PDF, checks that it has exactly one page and returns that page's text. The file
    // stays in the test's folder until TearDown, so a test can still render it afterwards.
    std::string page() {
        ExportJob job;
        const std::string path = (dir_ / "Sim.pdf").string();
        std::snprintf(job.path, sizeof job.path, "%s", path.c_str());
        flicker_sim_export_pdf(&job, kFsimPdfDate, ExportOptions{}, nullptr);
        EXPECT_EQ(export_outcome_failure(), "");
        EXPECT_EQ(pdf_reading::page_count(path), 1);
        return pdf_reading::pages(path).at(0);
    }

    fs::path dir_;
};

// The analyser measured, numbers under a decimal-comma format: every line in place, the notes cut
// at three lines, and no verdict: no run was judged, and the result says so.
TEST_F(FlickerSimPdfReportTest, AMeasuredRunShowsItsInstrumentsAndPstValues) {
    g_num_format_type = NUM_FORMAT_FRENCH;
    // The source's model is printed only when it is connected. The next test keeps the same reply
    // but leaves this at 0, and gets "Controlled manually".
    g_source_link.connected = 1;
    g_flicker_simulation_settings.pst_index = 1;
    // Rounded to three decimals this prints as 0.813, clearly apart from the simulated 0.800 that
    // pst_index 1 selects.
    g_flicker_sim_final_pst = 0.8126;
    const std::string p = page();
    SCOPED_TRACE(p);
    EXPECT_NE(line_with(p, "14:05:33").find("09th August 2023 - 14:05:33"), std::string::npos);
    EXPECT_NE(p.find("Page 1/1"), std::string::npos);
    EXPECT_NE(p.find("Flicker PST Simulation"), std::string::npos);
    EXPECT_NE(line_with(p, "Measurement Equipment").find("Orvanta LMQ5531"), std::string::npos);
    EXPECT_NE(line_with(p, "SN: 55021").find("Firmware: v2_170"), std::string::npos);
    EXPECT_NE(line_with(p, "Last calibration date:").find("12 Mar 2024"), std::string::npos);
    EXPECT_NE(line_with(p, "AC Source").find("Orvanta TQA02"), std::string::npos);
    EXPECT_NE(line_with(p, "User Rated Voltage").find("230.000V"), std::string::npos);
    EXPECT_NE(line_with(p, "User Rated Current").find("500.000mA"), std::string::npos);
    EXPECT_NE(line_with(p, "User Rated Power").find("abc"), std::string::npos);
    EXPECT_NE(line_with(p, "EUT Details").find("Brand: N/A"), std::string::npos);
    EXPECT_NE(p.find("Three"), std::string::npos);
    EXPECT_EQ(p.find("Four"), std::string::npos);
    EXPECT_NE(line_with(p, "Output").find("50Hz at 230V"), std::string::npos);
    EXPECT_NE(line_with(p, "Simulated PST Value").find("0.800"), std::string::npos);
    EXPECT_NE(line_with(p, "Measured PST Value").find("0.813"), std::string::npos);
    // The whole page is searched, not just the results line, so a verdict printed anywhere fails
    // the test.
    for (const char* verdict : {"Pass", "Fail", "PASS", "FAIL"}) EXPECT_EQ(p.find(verdict), std::string::npos) << verdict;
    EXPECT_NE(line_with(p, "Results").find("No Result"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at((dir_ / "Sim.pdf").string(), 1, "flicker_sim_pdf_measured"));
}

// An external unit and a source controlled by hand: no equipment line, "Controlled manually",
// the measured value's label alone and a result that says there is none.
TEST_F(FlickerSimPdfReportTest, AnExternalUnitAndAManualSourceLeaveTheirLinesOut) {
    // The analyser's reply is still filled in from SetUp, so its model would appear if the report
    // did not heed this setting.
    g_flicker_simulation_settings.external_unit = 1;
    g_flicker_simulation_settings.output_index = 1;
    g_flicker_sim_final_pst = 1.0;
    const std::string p = page();
    SCOPED_TRACE(p);
    EXPECT_EQ(p.find("Measurement Equipment"), std::string::npos);
    EXPECT_EQ(p.find("LMQ5531"), std::string::npos);
    EXPECT_NE(line_with(p, "AC Source").find("Controlled manually"), std::string::npos);
    EXPECT_NE(line_with(p, "Output").find("60Hz at 120V"), std::string::npos);
    // The label's line may hold no digit at all, although the final Pst is 1.0; a printed zero
    // would fail as well.
    const std::string measured = line_with(p, "Measured PST Value");
    EXPECT_EQ(measured.find_first_of("0123456789"), std::string::npos) << measured;
    EXPECT_NE(line_with(p, "Results").find("No Result - External Unit"), std::string::npos);
}

} // namespace
