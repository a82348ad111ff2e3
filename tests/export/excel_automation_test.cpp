// The automation core and the spreadsheet operations over the in-process server.
#include <gtest/gtest.h>

#include <filesystem>

#include "export/excel_automation.h"
#include "export/excel_operations.h"
#include "platform/automation/automation.h"
#include "tests/platform/automation_test_support.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;

class ExcelAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::reset_spreadsheet_install();
        dir_ = fs::temp_directory_path() / ("excel_automation_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        platform::reset_spreadsheet_install();
        fs::remove_all(dir_);
    }
    void start() {
        IDispatch *a = nullptr, *b = nullptr, *w = nullptr;
        ASSERT_EQ(excel_start(&a, &b, &w, &version_), 0);
        app_.reset(a);
        books_.reset(b);
        book_.reset(w);
    }
    fs::path dir_;
    int version_ = 0;
    DispatchPtr app_, books_, book_;
};

TEST_F(ExcelAutomationTest, VersionCodesFollowTheTextAfterTheLastDot) {
    const struct { const char* curver; int code; } cases[] = {
        {"Excel.Application.15", 15}, {"Excel.Application.16", 16}, {"Excel.Application.12", 12},
        {"Excel.Application.13", 9013}, {"Excel.Application.17", 9017}, {"Excel.Application.5", 6},
        {"Excel.Application.", 6}, {"Excel.Application.07", 9007}, {"Excel", 9000}, {"a.b.c.14", 14},
    };
    for (const auto& c : cases) {
        platform::SpreadsheetInstall install;
        install.curver = c.curver;
        platform::set_spreadsheet_install(install);
        char buffer[1024];
        EXPECT_EQ(excel_version("Excel.Application", buffer, 255), c.code) << c.curver;
    }
    platform::SpreadsheetInstall install;
    install.curver_readable = false;
    platform::set_spreadsheet_install(install);
    char buffer[1024];
    EXPECT_EQ(excel_version("Excel.Application", buffer, 255), 0);
    install.curver_key = false;
    platform::set_spreadsheet_install(install);
    EXPECT_EQ(excel_version("Excel.Application", buffer, 255), -4);
    install.progid_key = false;
    platform::set_spreadsheet_install(install);
    EXPECT_EQ(excel_version("Excel.Application", buffer, 255), -3);
}

TEST_F(ExcelAutomationTest, StartFailuresReturnTheirCodesWithTheVersionStored) {
    platform::SpreadsheetInstall install;
    install.registered = false;
    install.progid_key = false;
    platform::set_spreadsheet_install(install);
    IDispatch *a = nullptr, *b = nullptr, *w = nullptr;
    int version = 99;
    EXPECT_EQ(excel_start(&a, &b, &w, &version), -1);
    EXPECT_EQ(version, -3);
    CoUninitialize();
    install = {};
    install.startable = false;
    platform::set_spreadsheet_install(install);
    EXPECT_EQ(excel_start(&a, &b, &w, &version), -2);
    EXPECT_EQ(version, 15);
    CoUninitialize();
}

TEST_F(ExcelAutomationTest, TheFifthRejectedCallThrowsAndOthersDoNotCount) {
    start();
    DispatchPtr sheet(excel_active_sheet(app_.get()));
    EXPECT_EQ(excel_invoke(EXCEL_METHOD, nullptr, nullptr, u"Delete"), S_OK);
    EXPECT_EQ(excel_invoke(EXCEL_METHOD, nullptr, sheet.get(), u"Dleete"), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(g_excel_error_count, 0);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(FAILED(excel_invoke(EXCEL_METHOD, nullptr, sheet.get(), u"Delete")));  // the last sheet
        EXPECT_EQ(g_excel_error_count, i);
        excel_set_sheet_name(sheet.get(), "fine");  // successes do not lower the count
    }
    EXPECT_THROW(excel_delete(sheet.get()), ExcelErrorException);
    try {
        excel_delete(sheet.get());
    } catch (const ExcelErrorException& e) {
        EXPECT_STREQ(e.what(), "An Error has occured while exporting to Excel\n");
    }
}

TEST_F(ExcelAutomationTest, ColumnLettersAndRangeAddresses) {
    const struct { int column; const char* letters; } cases[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}};
    for (const auto& c : cases) EXPECT_STREQ(excel_column_letters(c.column), c.letters);
    start();
    DispatchPtr sheet(excel_active_sheet(app_.get()));
    DispatchPtr range(excel_range(sheet.get(), 27, 3, 27, 4));
    ASSERT_TRUE(range.get());
    EXPECT_DOUBLE_EQ(excel_range_left(range.get()), 26 * 48.0);
    EXPECT_DOUBLE_EQ(excel_range_top(range.get()), 30.0);
    EXPECT_DOUBLE_EQ(excel_range_height(range.get()), 30.0);
}

// Values split at tabs and line feeds; sizes, names and the save with its final mark.
TEST_F(ExcelAutomationTest, OperationsReachTheSavedWorkbook) {
    start();
    DispatchPtr sheet(excel_active_sheet(app_.get()));
    DispatchPtr block(excel_range(sheet.get(), 1, 1, 2, 2));
    excel_set_value(block.get(), 2, 2, "a1\tb\r1\tdropped\na2\tb2\nthird");
    DispatchPtr one(excel_range(sheet.get(), 1, 4, 1, 4));
    excel_set_value(one.get(), 1, 1, "Title\rline two\tafter tab");
    EXPECT_EQ(excel_set_number_format(one.get(), ""), 0);
    EXPECT_EQ(excel_set_sheet_name(sheet.get(), ""), 0);
    excel_set_sheet_name(sheet.get(), "Caldrix Report");
    excel_set_column_width(sheet.get(), 65, 3, 3);
    excel_set_column_width(sheet.get(), 5, 4, 4);
    excel_set_row_height(sheet.get(), 17, 5, 6);
    excel_set_view(app_.get());
    excel_protect(sheet.get());
    const std::u16string path = (dir_ / "ops.xlsx").u16string();
    EXPECT_EQ(excel_save_as(book_.get(), path.c_str()), S_OK);
    excel_mark_final(app_.get(), book_.get());
    EXPECT_EQ(g_excel_error_count, 0);

    const auto lines = read_back((dir_ / "ops.xlsx").string());
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!A1 ").substr(0, 30), "cell Caldrix Report!A1 s 'a1' ");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!B1 ").substr(0, 32), "cell Caldrix Report!B1 s 'b\\n1' ");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!A2 ").substr(0, 30), "cell Caldrix Report!A2 s 'a2' ");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!B2 ").substr(0, 30), "cell Caldrix Report!B2 s 'b2' ");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!A3 "), "");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!A4 ").substr(0, 44),
              "cell Caldrix Report!A4 s 'Title\\nline two' f");
    EXPECT_EQ(line_of(lines, "col Caldrix Report C "), "col Caldrix Report C 9.2852 hidden=0");
    EXPECT_NE(line_of(lines, "col Caldrix Report D ").find("hidden=1"), std::string::npos);
    EXPECT_EQ(line_of(lines, "row Caldrix Report 5 "), "row Caldrix Report 5 12.75");
    EXPECT_EQ(line_of(lines, "row Caldrix Report 6 "), "row Caldrix Report 6 12.75");
    EXPECT_EQ(line_of(lines, "sheet Caldrix Report "), "sheet Caldrix Report protected=1 password=- view=pageLayout");
    EXPECT_EQ(line_of(lines, "final "), "final yes");
}

} // namespace
