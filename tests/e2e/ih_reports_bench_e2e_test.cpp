// Harmonics and interharmonics immunity tests finished in their window against the bench's AC
// source, exported through the window's Export dialog as a workbook and as a PDF, and read back
// as readers do: openpyxl and LibreOffice for the workbooks, poppler for the documents.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "export/export_job.h"
#include "immunity/ih_settings.h"
#include "immunity/immunity_records.h"
#include "platform/automation/automation.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/immunity/ih_window_fixture.h"
#include "tests/platform/automation_test_support.h"
#include "tests/reports/workbook_report_fixture.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using pdf_reading::line_with;
using workbook_cell::value;

constexpr int ID_EXPORT = 18946;
constexpr int ID_DIALOG_EXCEL = 1104;
constexpr int ID_DIALOG_PDF = 1387;
constexpr int ID_DIALOG_FILE_BROWSE = 1111;
constexpr int ID_DIALOG_EXCEL_BROWSE = 1160;

class IhReportsOnBench : public immunity_bench::ImmunityOnBench<ih_test::IhWindowFixture> {
protected:
    void TearDown() override {
        ImmunityOnBench::TearDown();
        platform::reset_spreadsheet_install();
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
    }

    // The window set up for a class, its stages then judged as the engineer judges them.
    void finish(const char* personality, int kind, int test_class, bool sixty_hz, const int (&verdicts)[4]) {
        start_bench(personality, 1.0);
        std::strcpy(g_eut_details.brand, "Lumen");
        std::strcpy(g_eut_details.rated_voltage, "230");
        open_ih(kind);
        set_up(test_class, sixty_hz);
        for (int i = 0; i < IH_STAGE_COUNT; ++i) ih_stage(g_immunity_settings, i).verdict = verdicts[i];
        g_test_date = test_date_local_now();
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
                    [] { return press_ih(ID_EXPORT); });
            },
            {});
        deliver_posted();
        EXPECT_EQ(w.status, "Export Completed") << name;
        return stem + (excel ? ".xlsx" : ".pdf");
    }
};

// A single-phase Class 1 test with its three stages judged: a sheet and a page for each (two for
// the individual harmonics), the levels of the class, the verdicts in their places; the Meister
// stage, which Class 1 does not run, has none.
TEST_F(IhReportsOnBench, ASinglePhaseTestIsExportedAsWorkbookAndDocument) {
    finish("TQA02", KIND_HARM_IMMUNITY, IH_CLASS_1, false, {2, 3, 1, 2});
    const std::string book = export_as(true, "ih_report");
    ASSERT_TRUE(fs::exists(book)) << book;
    const auto lines = automation_test::read_back(book);
    EXPECT_EQ(line_of(lines, "sheets "),
              "sheets Caldrix Report|Harmonic Combination|Sweep In Frequency|Harmonics and Interharmonics");
    EXPECT_EQ(value(lines, "Caldrix Report!G1"), "s '            Page 1/4'");
    EXPECT_EQ(value(lines, "Caldrix Report!F21"), "s 'Fail'");
    EXPECT_EQ(value(lines, "Harmonic Combination!D17"), "s '9.20V (4.00%)'");  // Class 1: H3 at 4 %
    EXPECT_EQ(value(lines, "Sweep In Frequency!I18"), "s '11.50V (5.00%)'");
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!C23"), "s '10.35V (4.50%)'");
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!D39"), "s 'Undetermined'");

    const std::string pdf = export_as(false, "ih_report");
    ASSERT_EQ(pdf_reading::page_count(pdf), 4);
    const auto pages = pdf_reading::pages(pdf);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_NE(line_with(pages[0], "H3 Overswing").find("9.2V (4%)"), std::string::npos);
    EXPECT_NE(line_with(pages[1], "100.00Hz to 500.00Hz").find("11.50V (5.00%)"), std::string::npos);
    EXPECT_NE(line_with(pages[3], "H5 ").find("10.35V (4.50%)"), std::string::npos);
    EXPECT_NE(line_with(pages[1], "Results").find("Fail"), std::string::npos);
    EXPECT_NE(pages[3].find("Page 4/4"), std::string::npos);
    EXPECT_EQ(pages[3].find("Meister"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 4, "ih_e2e_pdf_levels_page"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
}

// A three-phase Class 3 test at 60 Hz whose sweep the sequence made unnecessary: the sweep keeps
// its sheet and page without a verdict word; the Meister stage, not part of Class 3, has none.
TEST_F(IhReportsOnBench, AThreePhaseTestWithStagesNotRequiredIsExported) {
    finish("TQA18", KIND_HARM_IMMUNITY_3PH, IH_CLASS_3, true, {2, IH_VERDICT_NOT_REQUIRED, 3, IH_VERDICT_NOT_REQUIRED});
    const std::string book = export_as(true, "ih3_report");
    const auto lines = automation_test::read_back(book);
    EXPECT_EQ(line_of(lines, "sheets "),
              "sheets Caldrix Report|Harmonic Combination|Sweep In Frequency|Harmonics and Interharmonics");
    EXPECT_EQ(value(lines, "Caldrix Report!F21"), "b -");
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!A17"), "s '20.00Hz to 120.00Hz'");
    EXPECT_EQ(value(lines, "Harmonics and Interharmonics!I18"), "s '17.25V (7.50%)'");

    const std::string pdf = export_as(false, "ih3_report");
    const auto pages = pdf_reading::pages(pdf);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_NE(pages[0].find("3 Phase Harmonics"), std::string::npos);
    EXPECT_EQ(line_with(pages[1], "Results").find("Pass"), std::string::npos);
    EXPECT_NE(line_with(pages[2], "Results").find("Fail"), std::string::npos);
    EXPECT_NE(line_with(pages[3], "20.00Hz to 120.00Hz").find("6.00Hz"), std::string::npos);
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
}

} // namespace
