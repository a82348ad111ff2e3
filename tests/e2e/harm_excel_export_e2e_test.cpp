// A harmonics test run against the bench's analyser and exported as the harmonics workbook of a
// phase, read back as a reader sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/settings.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "sim/bench.h"
#include "testrun/harm_run.h"
#include "tests/platform/automation_test_support.h"
#include "tests/e2e/test_window_bench.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;

constexpr std::uint64_t RUN_DEADLINE_MS = 60000;

class HarmExcelExport : public test_window_bench::Fixture {
protected:
    void TearDown() override {
        g_harm_measure.running = false;
        harm_measure_thread_join();
        harm_test_clear(g_wizard_test_window, false);
        g_harm_results_final = false;
        g_test_exported = true;
        SendMessageA(g_wizard_test_window, WM_CLOSE, 0, 0);
        stop_bench();
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    // Runs a three-second class A test of `kind` on the bench's lab to its verdict.
    void run(const std::string& lab, int kind) {
        start_bench(lab);
        harmonics_settings(kind, 0.05);
        std::strcpy(g_eut_details.brand, "=1+1");
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(g_wizard_test_window, WM_COMMAND, ID_HARM_START, 0);
        wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final; },
                   RUN_DEADLINE_MS);
    }

    // Exports phase index `phase` and reads the workbook back.
    std::vector<std::string> export_phase(int phase) {
        out_ = fs::temp_directory_path() / ("harm_excel_e2e_" + std::to_string(::getpid()));
        fs::create_directories(out_);
        ExportOptions o;
        const std::u16string path = (out_ / "Run.xlsx").u16string();
        std::copy(path.begin(), path.end(), o.excel_save_path);
        export_outcome_reset();
        harm_export_excel(nullptr, 0, g_current_test->test_date, o, 0, nullptr, phase);
        EXPECT_EQ(export_outcome_failure(), "");
        saved_ = (out_ / ("Run_ph" + std::to_string(phase + 1) + ".xlsx")).string();
        EXPECT_TRUE(fs::exists(saved_));
        EXPECT_WORKBOOK_PACKAGE_OK(saved_);
        return read_back(saved_);
    }

    static bool any(const std::vector<std::string>& lines, const std::string& a, const std::string& b = "") {
        for (const auto& l : lines)
            if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
        return false;
    }

    fs::path out_;
    std::string saved_;
};

TEST_F(HarmExcelExport, APassingRunGivesAPassingWorkbook) {
    run("supply mains\neut resistive power=500\n", KIND_HARM_2014);
    const auto lines = export_phase(0);
    std::string all;
    for (const auto& l : lines) all += l.substr(0, 90) + "\n";
    SCOPED_TRACE(all);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Harmonics Results");
    EXPECT_TRUE(any(lines, "'Phase 1: PASS'", "font=92D050"));
    EXPECT_TRUE(any(lines, "cell Caldrix Report!F13 ", "'Class A'"));
    EXPECT_TRUE(any(lines, " s '=1+1'"));  // typed text stays text
    EXPECT_TRUE(any(lines, "cell Harmonics Results!A18 ", "'Harmonics Results 1/1'"));
    EXPECT_TRUE(any(lines, "image Harmonics Results from=A71"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

TEST_F(HarmExcelExport, AFailingRunShowsTheFailingOrder) {
    run("supply mains\neut over-limit class=A order=5 margin=60\n", KIND_HARM_2014);
    const auto lines = export_phase(0);
    EXPECT_TRUE(any(lines, "'Phase 1: FAIL - AVG", "font=D75349"));
    EXPECT_TRUE(any(lines, "cell Harmonics Results!B24 ", "FAIL"));  // order 5
    EXPECT_TRUE(any(lines, "cell Harmonics Results!B22 ", "'PASS'"));  // order 3
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

TEST_F(HarmExcelExport, AThreePhaseRunIsExportedPerPhase) {
    run("supply mains\neut resistive power=3000\n", KIND_HARM_2014_3PH);
    const auto lines = export_phase(1);
    EXPECT_TRUE(any(lines, "cell Caldrix Report!G1 ", "Ph:2  Page 1/3"));
    EXPECT_TRUE(any(lines, "'Phase 2: PASS'"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

} // namespace
