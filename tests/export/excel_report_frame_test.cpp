// The Excel report frame with the shared page heads: a whole report read back with a real reader,
// the save-name search, the version question and the report-ending failure.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "comms/connection_record.h"
#include "export/excel_blocks.h"
#include "export/excel_operations.h"
#include "export/excel_report_frame.h"
#include "export/export_outcome.h"
#include "platform/automation/automation.h"
#include "tests/platform/automation_test_support.h"
#include "wizard/eut_details.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;

class ExcelReportFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("excel_frame_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        platform::reset_spreadsheet_install();
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r);
            return answer_;
        });
        export_outcome_reset();
        saved_link_ = g_analyser_link;
        saved_eut_ = g_eut_details;
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ55,A1234,v3.10");
        g_eut_details = {};
        std::strcpy(g_eut_details.brand, "=HYPERLINK(\"http://x\")");
        std::strcpy(g_eut_details.model, "n/a");
        std::strcpy(g_eut_details.serial, "-0042");
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        platform::reset_spreadsheet_install();
        g_analyser_link = saved_link_;
        g_eut_details = saved_eut_;
        fs::remove_all(dir_);
    }

    ExportOptions options(const std::string& save_name, bool read_only) {
        ExportOptions o;
        o.read_only = read_only;
        if (!save_name.empty()) {
            const std::u16string path = (dir_ / save_name).u16string();
            std::copy(path.begin(), path.end(), o.excel_save_path);
        }
        return o;
    }

    // A flicker-like report: two further sheets and one page head with the logos.
    bool flicker_like(const ExportOptions& o, int phase) {
        const std::string logo = (dir_ / "logo.bmp").string();
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(qRgb(200, 10, 10));
        image.save(QString::fromStdString(logo), "BMP");
        ExcelReportFrame frame(EXPORT_FLICKER_EXCEL, o, nullptr, phase);
        return frame.run({"Flicker Results", "Inrush Results"}, [&](ExcelReportFrame& f) {
            f.progress_total(1);
            f.progress_step();
            IDispatch* sheet = f.report_sheet();
            excel_row_heights_header(sheet, f.options(), f.rows_per_page, 1);
            excel_column_layout_a(sheet, 1, f.options().page_format);
            TestDate date = {33, 5, 14, 9, 7, 123, 0, 0, 0};
            char version[8];
            excel_write_instrument_block(sheet, f.options(), date, f.page_counter, f.page_total, version, 1, 1, phase);
            DispatchPtr logo_cells(excel_range(sheet, 11, 2, 14, 5));
            excel_add_picture(sheet, logo_cells.get(), 1, logo.c_str());
            fs::remove(logo);
        });
    }

    fs::path dir_;
    std::vector<platform::MessageBoxRequest> boxes_;
    int answer_ = IDOK;
    ConnectionRecord saved_link_;
    EutDetails saved_eut_;
};

TEST_F(ExcelReportFrameTest, ReadOnlyReportIsSavedUnderAFreeNameWithEveryPropertyOfItsHead) {
    std::ofstream(dir_ / "Test_ph1.xlsx") << "taken";
    ASSERT_TRUE(flicker_like(options("Test.xlsx", true), 0));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(export_outcome_failure(), "");
    const fs::path saved = dir_ / "Test_ph1(2).xlsx";
    ASSERT_TRUE(fs::exists(saved));
    const auto lines = read_back(saved.string());
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    SCOPED_TRACE(all);

    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Inrush Results|Flicker Results");
    EXPECT_EQ(line_of(lines, "active "), "active Caldrix Report");
    EXPECT_EQ(line_of(lines, "final "), "final yes");
    for (const char* name : {"Caldrix Report ", "Inrush Results ", "Flicker Results "})
        EXPECT_EQ(line_of(lines, std::string("sheet ") + name),
                  std::string("sheet ") + name + "protected=1 password=- view=pageLayout");

    // Page layout A and the row heights of an A4 page of 59 rows.
    EXPECT_EQ(line_of(lines, "col Caldrix Report A "), "col Caldrix Report A 9.2852 hidden=0");
    EXPECT_EQ(line_of(lines, "col Caldrix Report B "), "col Caldrix Report B 6.8555 hidden=0");
    EXPECT_NE(line_of(lines, "col Caldrix Report M ").find("hidden=1"), std::string::npos);
    EXPECT_EQ(line_of(lines, "row Caldrix Report 1 "), "row Caldrix Report 1 14.25");
    EXPECT_EQ(line_of(lines, "row Caldrix Report 2 "), "row Caldrix Report 2 12.00");
    EXPECT_EQ(line_of(lines, "row Caldrix Report 60 "), "row Caldrix Report 60 12.75");

    const struct { const char* merge; } merges[] = {{"A1:E1"}, {"F1:I1"}, {"J1:L1"}, {"A2:L2"}, {"A4:C4"}, {"D4:L4"}};
    for (const auto& m : merges) {
        bool found = false;
        for (const auto& l : lines) found |= l == std::string("merge Caldrix Report ") + m.merge;
        EXPECT_TRUE(found) << m.merge;
    }
    const struct { const char* cell; const char* text; } cells[] = {
        {"A1", "s '09th August 2023 - 14:05:33'"},
        {"F1", "s 'Ph:1  Page 1/1'"},
        {"J1", "s 'Caldrix v2_7'"},
        {"A3", "s 'Instrument Details' fmt=General bold=1 size=10.0 font=- fill=DBEEF3 h=center v=center"},
        {"A4", "s 'Instrument Model' fmt=General bold=0 size=11.0 font=- fill=F2F2F2 h=left"},
        {"D4", "s 'LMQ55' fmt=@"},
        {"D5", "s 'A1234' fmt=@"},
        {"D6", "s 'v3.10' fmt=@"},
        {"A7", "s 'Equipment Under Test'"},
        {"D8", "s '=HYPERLINK(\"http://x\")' fmt=General"},  // a formula-like text stays text
        {"D9", "s 'n/a' fmt=@ bold=0 size=11.0 font=505050 fill=EBEBEB h=center"},
        {"D10", "s '-0042' fmt=@"},
    };
    for (const auto& c : cells) {
        const std::string prefix = std::string("cell Caldrix Report!") + c.cell + " ";
        const std::string line = line_of(lines, prefix);
        EXPECT_EQ(line.substr(prefix.size(), std::strlen(c.text)), c.text) << line;
    }
    EXPECT_NE(line_of(lines, "cell Caldrix Report!A1 ").find("fill=EEECE1"), std::string::npos);
    EXPECT_NE(line_of(lines, "cell Caldrix Report!D5 ").find("border=dashed,dashed,dashed,dashed"), std::string::npos);
    EXPECT_EQ(line_of(lines, "image Caldrix Report "), "image Caldrix Report from=K2+1,1 to=N5+62,14 pixels=64x64");
}

TEST_F(ExcelReportFrameTest, SavePathsWithoutADotAreRefusedAndSaid) {
    ASSERT_TRUE(flicker_like(options("no_extension", false), 1));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Invalid Path");
    EXPECT_EQ(boxes_[0].text, "Unable to save Excel document: Invalid save path");
    EXPECT_EQ(export_outcome_failure(), "Unable to save Excel document: Invalid save path");
}

TEST_F(ExcelReportFrameTest, NoAtTheVersionQuestionEndsTheReportAndSaysSo) {
    platform::SpreadsheetInstall install;
    install.curver = "Excel.Application.11";
    platform::set_spreadsheet_install(install);
    answer_ = IDNO;
    EXPECT_FALSE(flicker_like(options("Test.xlsx", false), 0));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Unsupported Excel Version");
    EXPECT_NE(boxes_[0].text.find("compatable with Excel 2007"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "Test_ph1.xlsx"));
    EXPECT_NE(export_outcome_failure(), "");
}

// With version 16 the four clearing passes of a one-sheet workbook all fail; the next one ends it.
TEST_F(ExcelReportFrameTest, TheFifthFailedCallEndsTheReportUnsavedWithItsMessage) {
    platform::SpreadsheetInstall install;
    install.curver = "Excel.Application.16";
    platform::set_spreadsheet_install(install);
    ExportOptions o = options("Sim.xlsx", false);
    ExcelReportFrame frame(EXPORT_FLICKER_SIM_EXCEL, o, nullptr, 0);
    bool pages_ended = false;
    EXPECT_FALSE(frame.run({}, [&](ExcelReportFrame& f) {
        EXPECT_EQ(g_excel_error_count, 4);
        DispatchPtr range(excel_range(f.report_sheet(), 1, 1, 1, 1));
        excel_set_horizontal_alignment(range.get(), 12345);  // rejected
        pages_ended = true;
    }));
    EXPECT_FALSE(pages_ended);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Excel error");
    EXPECT_EQ(boxes_[0].text, "Too many errors exporting to Excel. Excel Export has been cancelled. Please try again");
    EXPECT_FALSE(fs::exists(dir_ / "Sim.xlsx"));
    EXPECT_EQ(export_outcome_failure(), "too many errors exporting to Excel");
}

TEST_F(ExcelReportFrameTest, PerPhaseFailureTextNamesThePhase) {
    ExcelReportFrame frame(EXPORT_HARMONICS_EXCEL, options("", false), nullptr, 1);
    EXPECT_FALSE(frame.run({}, [&](ExcelReportFrame& f) {
        for (int i = 0; i < 5; ++i) excel_delete(f.report_sheet());
    }));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Too many errors exporting to Excel.\nPhase 2's Excel Export has been cancelled. Please try again");
}

} // namespace

namespace {

// The immunity reports' page head: the AC source's rows, "Page n/N" and the test's own title.
TEST_F(ExcelReportFrameTest, ImmunityPageHeadDescribesTheSourceAndCountsThePage) {
    std::strcpy(g_source_link.id_reply, "ORVANTA,TQA30,S-77,2.04");
    ExportOptions o = options("Dips.xlsx", false);
    std::strcpy(o.report_title, "not shown");
    int counter = 2;
    ExcelReportFrame frame(EXPORT_DIPS_EXCEL, o, nullptr, 0);
    ASSERT_TRUE(frame.run({}, [&](ExcelReportFrame& f) {
        const int total = 5, column = 14, row = 1;
        char version[8];
        excel_column_layout_b(f.report_sheet(), column, PAGE_KOREAN_A4);
        excel_page_header_immunity(f.report_sheet(), TestDate{}, counter, total, version, column, row);
    }));
    EXPECT_EQ(counter, 3);
    const auto lines = read_back((dir_ / "Dips.xlsx").string());
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    SCOPED_TRACE(all);
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!N1 ").substr(0, 30), "cell Caldrix Report!N1 s ' - '");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!S1 ").substr(0, 35), "cell Caldrix Report!S1 s 'Page 2/5'");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!N4 ").substr(0, 39), "cell Caldrix Report!N4 s 'Source Model'");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!Q4 ").substr(0, 32), "cell Caldrix Report!Q4 s 'TQA30'");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!Q6 ").substr(0, 31), "cell Caldrix Report!Q6 s '2.04'");
    EXPECT_EQ(all.find("not shown"), std::string::npos);
    // Layout B on Korean A4: 46 px value columns; the 9 px gap column is below one character, which
    // the file stores as 1.0 (7 px, as the application rounds it).
    EXPECT_EQ(line_of(lines, "col Caldrix Report P "), "col Caldrix Report P 6.5703 hidden=0");
    EXPECT_EQ(line_of(lines, "col Caldrix Report T "), "col Caldrix Report T 1.0000 hidden=0");
}

} // namespace
