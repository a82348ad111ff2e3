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
#include "tests/e2e/export_watch.h"
#include "tests/export/pdf_reading.h"
#include "tests/immunity/dips_window_fixture.h"
#include "tests/platform/automation_test_support.h"
#include "tests/support/isolation.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using pdf_reading::line_with;

constexpr int ID_EXPORT = 18266;
constexpr int ID_DIALOG_EXCEL = 1104;
constexpr int ID_DIALOG_PDF = 1387;
constexpr int ID_DIALOG_FILE_BROWSE = 1111;
constexpr int ID_DIALOG_EXCEL_BROWSE = 1160;

class DipsReportsOnBench : public dips_test::DipsWindowFixture {
protected:
    void TearDown() override {
        DipsWindowFixture::TearDown();
        set_comms_ui(saved_ui_);
        g_lan_timeout_ms = 5000;
        if (bench_) bench_->stop();
        platform::reset_spreadsheet_install();
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
        test_isolation::restore_com_dir();
    }

    void start(const char* personality, int kind) {
        bench_ = std::make_unique<sim::Bench>(sim::Scenario::with_devices({personality}), sim::BenchOptions{});
        bench_->start();
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 500;
        g_source_link = ConnectionRecord{};
        g_source_link.interface = LINK_LAN;
        std::strcpy(g_source_link.ip_address, bench_->tcp_address(0).c_str());
        g_source_link.connected = 1;
        g_source_link.model = std::string(personality) == "TQA02" ? MODEL_TQA_SINGLE_PHASE : MODEL_TQA_THREE_PHASE;
        std::snprintf(g_source_link.id_reply, sizeof g_source_link.id_reply, "%s",
                      bench_->device_state(0).id_reply.c_str());
        std::strcpy(g_eut_details.brand, "Lumen");
        std::strcpy(g_eut_details.rated_voltage, "230");
        open(kind);
        press(18154);  // to the Schedule, the source set up
        ASSERT_EQ(text(18101), "Schedule");
    }

    // Chooses Excel or PDF in the Export dialog, names the file and runs the export to its end.
    std::string export_as(bool excel, const std::string& name) {
        const std::string stem = data_dir_ + "/" + name;
        answer_dialog = [stem](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer a;
            a.accepted = true;
            a.path = stem;
            return a;
        };
        const export_watch::Watch w = export_watch::run(
            [excel] {
                with_dialog(
                    "Export",
                    [excel](HWND dialog) {
                        SendMessageA(GetDlgItem(dialog, excel ? ID_DIALOG_EXCEL : ID_DIALOG_PDF), BM_CLICK, 0, 0);
                        SendMessageA(dialog, WM_COMMAND, excel ? ID_DIALOG_EXCEL_BROWSE : ID_DIALOG_FILE_BROWSE, 0);
                        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                    },
                    [] { return press(ID_EXPORT); });
            },
            {});
        deliver_posted();
        EXPECT_EQ(w.status, "Export Completed") << name;
        return stem + (excel ? ".xlsx" : ".pdf");
    }

    static std::string value(const std::vector<std::string>& lines, const std::string& cell) {
        const std::string l = line_of(lines, "cell " + cell + " ");
        if (l.empty()) return {};
        const std::size_t from = l.find(' ', 5 + cell.size()) + 1;
        return l.substr(from, l.find(" fmt=") - from);
    }

    // Renders page n of a document where CALDRIX_TEST_PNG_DIR says, else beside the test binary.
    static void render(const std::string& pdf, int n, const std::string& name) {
        const char* dir = std::getenv("CALDRIX_TEST_PNG_DIR");
        const fs::path base = (dir ? fs::path(dir) : fs::current_path()) / name;
        fs::remove(base.string() + ".png");
        EXPECT_TRUE(pdf_reading::render_page(pdf, n, base.string())) << name;
    }

    std::unique_ptr<sim::Bench> bench_;
    CommsUi saved_ui_ = comms_ui();
};

// A single-phase test of two configurations, the second a custom sequence: both reports carry one
// page per judged event with its verdict.
TEST_F(DipsReportsOnBench, ASinglePhaseTestOfTwoConfigurationsIsExportedAsWorkbookAndDocument) {
    start("TQA02", KIND_DIPS_2004);
    ASSERT_FALSE(g_dips_configs.empty());
    DipsConfig custom = g_dips_configs[0];
    custom.class_index = 0;
    std::snprintf(custom.row_label[0], IMMUNITY_NOTES_SIZE, "%s", "MySequence");
    g_dips_configs.push_back(custom);
    DipsConfig& first = g_dips_configs[0];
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
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), "s '            Page 1/4'");
    EXPECT_EQ(value(lines, "Configuration 1!A28"), "s 'Test Results 1/2'");
    EXPECT_EQ(value(lines, "Configuration 1!M28"), "s 'Test Results 2/2'");
    EXPECT_EQ(value(lines, "Configuration 1!P36"), "s 'Fail'");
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
    render(pdf, 2, "dips_e2e_pdf_page");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
}

// A three-phase test: the dip pages name their testing series.
TEST_F(DipsReportsOnBench, AThreePhaseTestNamesTheTestingSeriesOfItsDips) {
    start("TQA18", KIND_DIPS_2004_3PH);
    DipsConfig& c = g_dips_configs[0];
    int dip = -1;
    for (int j = 0; j < DIPS_EVENT_ROWS && dip < 0; ++j)
        if (dips_is_dip(c.events[j].type)) dip = j;
    ASSERT_GE(dip, 0);
    c.testing_series = 2;
    c.verdict[dip] = 2;
    g_test_date = test_date_local_now();
    dips_schedule_fill();

    const std::string book = export_as(true, "three_phase");
    const auto lines = automation_test::read_back(book);
    EXPECT_EQ(value(lines, "Configuration 1!A28"), "s 'Testing Series'");
    EXPECT_EQ(value(lines, "Configuration 1!D28"), "s 'Phase to Neutral only'");
    EXPECT_EQ(value(lines, "Configuration 1!D37"), "s 'Pass'");

    const std::string pdf = export_as(false, "three_phase");
    const auto pages = pdf_reading::pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(line_with(pages[0], "Testing Series").find("Phase to Neutral only"), std::string::npos);
    EXPECT_NE(pages[0].find("Pass"), std::string::npos);
}

} // namespace
