// The harmonics and interharmonics immunity test judged in its window and exported through the
// window's Export dialog as a workbook, read back as its readers read it (openpyxl).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "export/export_job.h"
#include "platform/automation/automation.h"
#include "tests/e2e/export_watch.h"
#include "tests/immunity/ih_window_fixture.h"
#include "tests/platform/automation_test_support.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;

constexpr int IH_DIALOG_EXCEL = 1104;
constexpr int IH_DIALOG_EXCEL_BROWSE = 1160;

class IhReportsFromWindow : public ih_test::IhWindowFixture {
protected:
    void TearDown() override {
        IhWindowFixture::TearDown();
        platform::reset_spreadsheet_install();
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
    }

    // Chooses Excel in the window's Export dialog, names the file and runs the export to its end;
    // the dialog's last status.
    std::string export_workbook(const std::string& stem) {
        answer_dialog = [stem](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer a;
            a.accepted = true;
            a.path = stem;
            return a;
        };
        const export_watch::Watch w = export_watch::run(
            [] {
                with_dialog(
                    "Export",
                    [](HWND dialog) {
                        SendMessageA(GetDlgItem(dialog, IH_DIALOG_EXCEL), BM_CLICK, 0, 0);
                        SendMessageA(dialog, WM_COMMAND, IH_DIALOG_EXCEL_BROWSE, 0);
                        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                    },
                    [] { return press_ih(18946); });
            },
            {});
        deliver_posted();
        return w.status;
    }
};

// A Class 2 test with its two stages judged: the workbook has a sheet for each, with the verdict
// and the notes the engineer wrote, and the window offers Export again afterwards.
TEST_F(IhReportsFromWindow, TheExcelChoiceWritesTheJudgedStagesWorkbook) {
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_2);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    ImmunitySettings& s = g_immunity_settings;
    s.combination.verdict = 2;
    s.meister.verdict = 3;
    std::snprintf(s.meister.notes, sizeof s.meister.notes, "%s", "EUT reset at 600 Hz");
    g_test_date = test_date_local_now();
    ih_show_page(IH_PAGE_SCHEDULE);

    const std::string stem = data_dir_ + "/ih_report";
    EXPECT_EQ(export_workbook(stem), "Export Completed");
    ASSERT_TRUE(fs::exists(stem + ".xlsx"));
    const std::vector<std::string> lines = automation_test::read_back(stem + ".xlsx");
    const std::string sheets = line_of(lines, "sheets ");
    EXPECT_NE(sheets.find("Harmonic Combination"), std::string::npos) << sheets;
    EXPECT_NE(sheets.find("Meister Curve"), std::string::npos) << sheets;
    bool notes = false, fail = false;
    for (const std::string& l : lines) {
        notes = notes || l.find("EUT reset at 600 Hz") != std::string::npos;
        fail = fail || l.find("'Fail'") != std::string::npos;
    }
    EXPECT_TRUE(notes);
    EXPECT_TRUE(fail);
    EXPECT_TRUE(enabled(18946));
}

}  // namespace
