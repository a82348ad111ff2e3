// The "Export Progress" dialog and its worker: the phase, the page count, a completion that says
// how the export ended, the log lines of one export, and the launchers that start nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "comms/comms.h"
#include "export/excel_report_frame.h"
#include "export/export_job.h"
#include "export/export_progress_dialog.h"
#include "platform/platform.h"
#include "tests/support/dialog_items.h"

namespace {

using namespace dialog_items;

namespace fs = std::filesystem;

struct Seen {
    std::string status_at_start, pages_after_steps, status_at_end;
    bool close_visible_at_start = true, close_visible_at_end = false;
};
Seen g_seen;
std::string g_png;

// Drives the real procedure: after its own handling, looks at the dialog and closes it at the end.
INT_PTR CALLBACK watching_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    const INT_PTR result = export_progress_dlgproc(dialog, message, wparam, lparam);
    if (message == WM_INITDIALOG) {
        g_seen.status_at_start = item_text(dialog, IDC_EXPORT_STATUS);
        g_seen.close_visible_at_start = IsWindowVisible(GetDlgItem(dialog, IDC_EXPORT_CLOSE));
        // A report's page messages, as an Excel report posts them.
        PostMessageA(dialog, WM_COMMAND, EXPORT_PAGE_TOTAL, 3);
        for (int i = 0; i < 4; ++i) PostMessageA(dialog, WM_COMMAND, EXPORT_PAGE_STEP, 0);
    }
    if (message == WM_COMMAND && LOWORD(wparam) == EXPORT_PAGE_STEP)
        g_seen.pages_after_steps = item_text(dialog, IDC_EXPORT_PAGES);
    if (message == WM_COMMAND && LOWORD(wparam) == EXPORT_COMPLETE) {
        g_seen.status_at_end = item_text(dialog, IDC_EXPORT_STATUS);
        g_seen.close_visible_at_end = IsWindowVisible(GetDlgItem(dialog, IDC_EXPORT_CLOSE));
        if (!g_png.empty()) platform::render_window_png(dialog, g_png);
        PostMessageA(dialog, WM_COMMAND, IDC_EXPORT_CLOSE, 0);
    }
    return result;
}

class ExportProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("export_progress_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_ = (dir_ / "comms.log").string();
        comms_log_set_path(log_.c_str());
        if (!comms_log_is_enabled()) comms_log_toggle();
        g_seen = {};
    }
    void TearDown() override {
        if (comms_log_is_enabled()) comms_log_toggle();
        comms_log_set_path("");
        g_png.clear();
        fs::remove_all(dir_);
    }
    std::string log_text() const {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
    std::string log_;
};

TEST_F(ExportProgressDialogTest, AFailedReportEndsOnAFailureThatSaysWhy) {
    const char* keep = std::getenv("CALDRIX_KEEP_PNG");
    g_png = keep ? std::string(keep) : (dir_ / "export_progress.png").string();
    ExportJob job;
    job.kind = EXPORT_DC_RIPPLE_PDF;
    job.phase = 2;
    // A folder that is not there: the report cannot be saved.
    std::strcpy(job.path, (dir_ / "missing" / "out%d.pdf").c_str());
    DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(EXPORT_PROGRESS_DIALOG), nullptr, watching_proc,
                    reinterpret_cast<LPARAM>(&job));
    EXPECT_EQ(g_seen.status_at_start, "Exporting Phase 3...");
    EXPECT_FALSE(g_seen.close_visible_at_start);
    EXPECT_EQ(g_seen.pages_after_steps, "Pages Exported: 3/3");
    EXPECT_EQ(g_seen.status_at_end.rfind("Export Failed: the report could not be saved", 0), 0u) << g_seen.status_at_end;
    EXPECT_TRUE(g_seen.close_visible_at_end);
    EXPECT_STREQ(g_export_job.path, job.path);  // a '%' in a path is an ordinary character
    EXPECT_TRUE(fs::exists(g_png));

    const std::string log = log_text();
    std::size_t at = 0;
    for (const char* line : {"PDF: Thread\n", "PDF: Thread End\n", "PDF: Closing Thread\n", "PDF: Thread Joined \n",
                             "PDF: Complete\n", "PDF: End Dialog\n"}) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << log;
        at = found;
    }
}

TEST_F(ExportProgressDialogTest, AnUnknownKindIsSaidAndStillCompletes) {
    std::vector<platform::MessageBoxRequest> boxes;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    ExportJob job;
    job.kind = 42;
    DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(EXPORT_PROGRESS_DIALOG), nullptr, watching_proc,
                    reinterpret_cast<LPARAM>(&job));
    platform::set_message_box_handler(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to export to excel");
    EXPECT_EQ(boxes[0].caption, "Error: Excel");
    EXPECT_EQ(g_seen.status_at_end, "Export Failed: unknown export kind 42");
}

TEST_F(ExportProgressDialogTest, LaunchersWithoutTheirPathStartNothing) {
    TestDate date = {};
    ExportOptions options;
    export_start_harmonics_pdf(nullptr, "", date, options, 0);
    export_start_harmonics_excel(nullptr, "", 0, date, options, 1, 0);
    export_start_flicker_excel(nullptr, nullptr, 0, ExportSeriesPair{}, date, options, 1, 0);
    export_start_dc_dips_pdf(nullptr, "", date, options);
    EXPECT_EQ(log_text().find("PDF: request"), std::string::npos);
    EXPECT_EQ(log_text().find("PDF: Thread"), std::string::npos);
}

} // namespace
