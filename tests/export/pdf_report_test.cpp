// The PDF report frame: the names documents are saved under, the texts it hands the fonts, the
// cells of the page body, and the failures it reports.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "comms/connection_record.h"
#include "export/export_outcome.h"
#include "export/pdf_library.h"
#include "export/pdf_report.h"
#include "platform/platform.h"
#include "tests/export/pdf_reading.h"

namespace {

namespace fs = std::filesystem;

class PdfReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pdf_report_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_link_ = g_analyser_link;
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ55,A1234,3.10");
        export_outcome_reset();
    }
    void TearDown() override {
        g_analyser_link = saved_link_;
        fs::remove_all(dir_);
    }
    void touch(const std::string& name) const { std::ofstream(dir_ / name) << "x"; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    ConnectionRecord saved_link_;
};

TEST_F(PdfReportTest, APhaseDocumentTakesTheFirstFreeNameAndNeverReplacesOne) {
    EXPECT_EQ(pdf_phase_file_name(path("Lamp.pdf"), 0), path("Lamp_ph1.pdf"));
    touch("Lamp_ph1.pdf");
    touch("Lamp_ph1(2).pdf");
    EXPECT_EQ(pdf_phase_file_name(path("Lamp.pdf"), 0), path("Lamp_ph1(3).pdf"));
    EXPECT_EQ(pdf_phase_file_name(path("Lamp.pdf"), 2), path("Lamp_ph3.pdf"));
    fs::create_directories(dir_ / "Folder_ph1.pdf");  // a folder of that name counts as taken
    EXPECT_EQ(pdf_phase_file_name(path("Folder.pdf"), 0), path("Folder_ph1(2).pdf"));
    fs::create_directories(dir_ / "Lab.Reports");
    EXPECT_EQ(pdf_phase_file_name(path("Lab.Reports/Lamp.pdf"), 0), path("Lab.Reports/Lamp_ph1.pdf"));
    for (int k = 3; k <= 100; ++k) touch("Lamp_ph1(" + std::to_string(k) + ").pdf");
    EXPECT_EQ(pdf_phase_file_name(path("Lamp.pdf"), 0), "") << "the hundredth report is kept";
}

TEST_F(PdfReportTest, TheCalibrationLineSaysWhatTheAnalyserStored) {
    EXPECT_EQ(pdf_calibration_text(""), "N/A");
    EXPECT_EQ(pdf_calibration_text("\x01" "A_B_C"), "A B C");
    EXPECT_EQ(pdf_calibration_text("09_AUG_2023"), "09th August 2023");
    EXPECT_EQ(pdf_calibration_text("09_AUG_2023\r\n"), "09th August 2023");  // a line end a link left on it
}

// A one-page report whose body is drawn by `body`, saved under `job` (phase 1).
bool one_page(const std::string& job, const std::function<void(PdfReport&)>& body) {
    PdfReport r(PDF_FORM_HARMONICS, 0, TestDate{5, 7, 9, 14, 8, 123, 0, 0, 0});
    return r.run(job.c_str(), [&] { r.page_total = 1; }, [&] {
        r.body_start();
        body(r);
    });
}

TEST_F(PdfReportTest, AWordWiderThanItsCellIsDrawnAsFarAsItFits) {
    const std::string long_word(80, 'W');
    ASSERT_TRUE(one_page(path("Wide.pdf"), [&](PdfReport& r) {
        r.section_heading("Instrumentation Details");
        r.label_text("Notes", long_word + " after");
        r.label_value("Operator", "Ann");
    }));
    EXPECT_EQ(export_outcome_failure(), "");
    const auto pages = pdf_reading::pages(path("Wide_ph1.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    // The word fills the value cell's line, and the rest of the text follows on the next lines.
    EXPECT_NE(pages[0].find("WWWWWWWWWWWWWWWWWWWW"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("after"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Ann"), std::string::npos) << pages[0];
}

TEST_F(PdfReportTest, FailuresAreReportedAndLeaveNoFile) {
    // A save into a folder that does not exist.
    EXPECT_FALSE(one_page(path("missing/Run.pdf"), [](PdfReport&) {}));
    EXPECT_NE(export_outcome_failure().find("could not be saved"), std::string::npos) << export_outcome_failure();
    EXPECT_FALSE(fs::exists(path("missing")));

    // An analyser without a stored identification.
    export_outcome_reset();
    g_analyser_link = ConnectionRecord{};
    EXPECT_FALSE(one_page(path("Run.pdf"), [](PdfReport&) {}));
    EXPECT_EQ(export_outcome_failure(), "the analyser has no stored identification");
    EXPECT_FALSE(fs::exists(path("Run_ph1.pdf")));

    // Every name up to the hundredth taken.
    export_outcome_reset();
    std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ55,A1234,3.10");
    touch("Full_ph1.pdf");
    for (int k = 2; k <= 100; ++k) touch("Full_ph1(" + std::to_string(k) + ").pdf");
    EXPECT_FALSE(one_page(path("Full.pdf"), [](PdfReport&) {}));
    EXPECT_NE(export_outcome_failure().find("(100)"), std::string::npos) << export_outcome_failure();
    std::ifstream kept(path("Full_ph1(100).pdf"));
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "x");
}

} // namespace
