// The in-process spreadsheet server: values and arrays, calls by name, the sheet rules, and a
// workbook read back with a real reader after SaveAs.
#include <gtest/gtest.h>

#include <QImage>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/automation/automation.h"
#include "platform/automation/server.h"
#include "tests/platform/automation_test_support.h"
#include "tests/support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using namespace automation_test;

class AutomationServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("automation_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        platform::reset_spreadsheet_install();
    }
    void TearDown() override {
        platform::reset_spreadsheet_install();
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(AutomationServerTest, ValueArraysHoldTheirElementsByRowAndColumn) {
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 1}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    ASSERT_NE(array, nullptr);
    VARIANT v = text("b2");
    LONG at[2] = {2, 3};
    EXPECT_EQ(SafeArrayPutElement(array, at, &v), S_OK);
    LONG outside[2] = {3, 1};
    EXPECT_EQ(SafeArrayPutElement(array, outside, &v), DISP_E_BADINDEX);
    VariantClear(&v);
    VARIANT back;
    ASSERT_EQ(SafeArrayGetElement(array, at, &back), S_OK);
    ASSERT_EQ(back.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(back.bstrVal), 2u);
    EXPECT_EQ(std::u16string(back.bstrVal), u"b2");
    VariantClear(&back);
    LONG upper = 0;
    SafeArrayGetUBound(array, 2, &upper);
    EXPECT_EQ(upper, 3);
    SafeArrayDestroy(array);
}

TEST_F(AutomationServerTest, RegistryAnswersTheVersionAndTheSeamChangesIt) {
    HKEY key = nullptr, curver = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Excel.Application", 0, KEY_READ, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(key, "CurVer", 0, KEY_READ, &curver), ERROR_SUCCESS);
    char buffer[256] = {};
    DWORD size = 255;
    ASSERT_EQ(RegQueryValueExA(curver, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "Excel.Application.15");
    RegCloseKey(curver);
    RegCloseKey(key);

    platform::SpreadsheetInstall install;
    install.progid_key = false;
    platform::set_spreadsheet_install(install);
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Excel.Application", 0, KEY_READ, &key), ERROR_SUCCESS);
    install.progid_key = true;
    install.registered = false;
    platform::set_spreadsheet_install(install);
    CLSID clsid;
    EXPECT_TRUE(FAILED(CLSIDFromProgID(u"Excel.Application", &clsid)));
}

TEST_F(AutomationServerTest, UnknownMembersWrongKindsAndBadValuesFailWithTheirCodes) {
    Excel x;
    ASSERT_TRUE(x.book);
    Object sheet = x.active();
    Object range = get(sheet.get(), "Range", {text("A1")});
    ASSERT_TRUE(range);
    EXPECT_EQ(method(x.app.get(), "Quit"), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(invoke(range.get(), DISPATCH_METHOD, "MergeCells", {boolean(true)}), DISP_E_MEMBERNOTFOUND);
    Object font = get(range.get(), "Font");
    EXPECT_EQ(put(font.get(), "Size", text("big")), DISP_E_TYPEMISMATCH);
    Object border = get(range.get(), "Borders", {i4(9)});
    EXPECT_EQ(put(border.get(), "LineStyle", i4(2)), DISP_E_EXCEPTION);  // xlThin is a weight, not a style
    EXPECT_FALSE(get(sheet.get(), "Range", {text("A0:B")}));
    Object shapes = get(sheet.get(), "Shapes");
    EXPECT_EQ(method(shapes.get(), "AddPicture", {text(path("missing.bmp")), boolean(true), boolean(true), r8(1),
                                                   r8(1), r8(10), r8(10)}),
              DISP_E_EXCEPTION);
}

// A picture is kept as the pixels of its file, whatever its colours: flat report graphs, a
// picture of many colours, rows of odd length; at 96 dpi so its pixels alone size it. A file
// with no name is refused without being looked for.
TEST_F(AutomationServerTest, PicturesKeepEveryPixelOfTheirFile) {
    struct Case {
        const char* name;
        int width, height;
        QRgb (*pixel)(int x, int y);
    } cases[] = {
        {"graph", 611, 450,
         [](int x, int y) {
             if (x % 97 == 3 || y == 200) return qRgb(0, 0, 255);
             return (x + y) % 301 == 0 ? qRgb(186, 186, 186) : qRgb(255, 255, 255);
         }},
        {"many colours", 257, 33, [](int x, int y) { return qRgb(x & 0xff, (x * 7 + y) & 0xff, y * 5); }},
        {"one pixel", 1, 1, [](int, int) { return qRgb(12, 34, 56); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.width, c.height, QImage::Format_RGB32);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) image.setPixel(x, y, c.pixel(x, y));
        const std::string file = path("picture.bmp");
        ASSERT_TRUE(image.save(QString::fromStdString(file), "BMP"));
        automation::Picture picture;
        ASSERT_TRUE(automation::load_picture_png(file, picture));
        EXPECT_EQ(picture.pixel_width, c.width);
        EXPECT_EQ(picture.pixel_height, c.height);
        const QImage kept = QImage::fromData(picture.png.data(), static_cast<int>(picture.png.size()), "PNG");
        ASSERT_FALSE(kept.isNull());
        EXPECT_EQ(kept.dotsPerMeterX(), 3780);
        EXPECT_EQ(kept.dotsPerMeterY(), 3780);
        EXPECT_TRUE(kept.convertToFormat(QImage::Format_RGB32) == image);
    }
    automation::Picture picture;
    EXPECT_FALSE(automation::load_picture_png("", picture));
}

TEST_F(AutomationServerTest, SheetsAreAddedBeforeTheActiveOneAndTheLastCannotGo) {
    Excel x;
    Object first = x.active();
    EXPECT_EQ(method(first.get(), "Delete"), DISP_E_EXCEPTION);
    Object sheets = get(x.book.get(), "Worksheets");
    VARIANT added;
    ASSERT_EQ(invoke(sheets.get(), DISPATCH_METHOD, "Add", {null()}, &added), S_OK);
    Object second(added.pdispVal);
    EXPECT_EQ(put(second.get(), "Name", text("Flicker Results")), S_OK);
    EXPECT_EQ(put(first.get(), "Name", text("flicker results")), DISP_E_EXCEPTION);  // names are unique
    EXPECT_EQ(put(first.get(), "Name", text("a:b")), DISP_E_EXCEPTION);
    EXPECT_EQ(put(first.get(), "Name", text(std::string(32, 'x'))), DISP_E_EXCEPTION);
    Object active = x.active();
    EXPECT_EQ(method(active.get(), "Delete"), S_OK);  // the added one; Sheet1 is active again
    EXPECT_EQ(put(x.active().get(), "Name", text("Caldrix Report")), S_OK);
    EXPECT_EQ(method(second.get(), "Select"), DISP_E_EXCEPTION);  // a deleted sheet's object is dead
}

// Everything the reports ask of a workbook, written and read back with openpyxl.
TEST_F(AutomationServerTest, SavedWorkbookCarriesEveryPropertyThatWasSet) {
    const std::string logo = path("logo.bmp");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(image.save(QString::fromStdString(logo), "BMP"));

    Excel x;
    Object report = x.active();
    Object sheets = get(x.book.get(), "Worksheets");
    VARIANT added;
    ASSERT_EQ(invoke(sheets.get(), DISPATCH_METHOD, "Add", {null()}, &added), S_OK);
    Object results(added.pdispVal);
    put(results.get(), "Name", text("Harmonics Results"));
    method(report.get(), "Select");
    put(report.get(), "Name", text("Caldrix Report"));

    // Header band: medium frame, no lines inside, merged date cell.
    Object band = get(report.get(), "Range", {text("A1:D1")});
    put(get(band.get(), "Interior").get(), "Color", i4(14806254));
    put(get(band.get(), "Borders").get(), "Weight", i4(-4138));
    put(get(band.get(), "Borders", {i4(11)}).get(), "LineStyle", i4(-4142));
    Object date = get(report.get(), "Range", {text("A1:B1")});
    put(date.get(), "MergeCells", boolean(true));
    put(date.get(), "Value", cell_array("09th August 2023 - 14:05:33"));
    put(date.get(), "HorizontalAlignment", i4(-4108));
    put(date.get(), "VerticalAlignment", i4(-4160));
    Object date_font = get(date.get(), "Font");
    put(date_font.get(), "Bold", boolean(true));
    put(date_font.get(), "Size", vint(15));
    put(date_font.get(), "Color", i4(255));

    struct Case { const char* cell; const char* format_before; const char* value; };
    const Case values[] = {
        {"A2", "@", "00123"},   {"A3", nullptr, "=SUM(A1:A2)"}, {"A4", nullptr, "-8%"},
        {"A5", nullptr, "'+8%"}, {"A6", nullptr, "1,234.5"},     {"A7", nullptr, "2.5e3"},
        {"A8", nullptr, "Line1\r\nLine2"}, {"A9", nullptr, "@home"}, {"B2", nullptr, "3.14159"},
        {"B6", nullptr, "231.9758%"}, {"B7", "0.0", "5%"},
    };
    for (const Case& c : values) {
        Object cell = get(report.get(), "Range", {text(c.cell)});
        if (c.format_before) put(cell.get(), "NumberFormat", text(c.format_before));
        put(cell.get(), "Value", cell_array(c.value));
    }
    put(get(report.get(), "Range", {text("B2")}).get(), "NumberFormat", text("0.000"));

    Object box = get(report.get(), "Range", {text("B4:C5")});
    put(get(box.get(), "Borders").get(), "Weight", i4(2));
    put(get(box.get(), "Borders").get(), "LineStyle", i4(-4115));

    Object columns = get(get(get(report.get(), "Range", {text("C1:C1")}).get(), "Cells").get(), "EntireColumn");
    put(columns.get(), "ColumnWidth", r4((65.0f - 5.0f) / 7.0f));
    Object hidden = get(get(report.get(), "Range", {text("E1:E1")}).get(), "EntireColumn");
    put(hidden.get(), "ColumnWidth", r4(0));
    Object rows = get(get(report.get(), "Range", {text("A1:A1")}).get(), "EntireRow");
    put(rows.get(), "RowHeight", r4(19.0f / 4 * 3));

    // The picture goes into K2:N5 inset by 1 pt; the file may go before the save.
    Object target = get(report.get(), "Range", {text("K2:N5")});
    const double left = number(target.get(), "Left"), top = number(target.get(), "Top");
    const double width = number(target.get(), "Width"), height = number(target.get(), "Height");
    EXPECT_DOUBLE_EQ(left, 0.75 * (8 * 64 + 65));  // A..J: 8 of 64 px, C 65 px, E hidden
    EXPECT_DOUBLE_EQ(top, 14.25);
    EXPECT_DOUBLE_EQ(width, 4 * 48.0);
    EXPECT_DOUBLE_EQ(height, 60.0);
    Object shapes = get(report.get(), "Shapes");
    EXPECT_EQ(method(shapes.get(), "AddPicture", {text(logo), boolean(true), boolean(true), r8(left + 1), r8(top + 1),
                                                   r8(width - 2), r8(height - 2)}),
              S_OK);
    fs::remove(logo);

    method(results.get(), "Select");
    put(get(x.app.get(), "ActiveWindow").get(), "View", vint(3));
    method(results.get(), "Protect", {text("")});
    method(report.get(), "Select");
    put(get(x.app.get(), "ActiveWindow").get(), "View", vint(3));
    method(report.get(), "Protect", {text("secret")});

    const std::string saved = path("report_ph1.xlsx");
    ASSERT_EQ(method(x.book.get(), "SaveAs", {text(saved), i4(51)}), S_OK);
    put(x.app.get(), "DisplayAlerts", boolean(false));
    ASSERT_EQ(put(x.book.get(), "Final", boolean(true)), S_OK);
    put(x.app.get(), "DisplayAlerts", boolean(true));

    const std::vector<std::string> lines = read_back(saved);
    ASSERT_FALSE(lines.empty());
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    SCOPED_TRACE(all);
    // The added sheet went in front of the active one.
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Harmonics Results|Caldrix Report");
    EXPECT_EQ(line_of(lines, "active "), "active Caldrix Report");
    EXPECT_EQ(line_of(lines, "final "), "final yes") << "the mark and the document status Final";
    EXPECT_NE(line_of(lines, "sheet Caldrix Report protected=1"), "");
    EXPECT_EQ(line_of(lines, "sheet Caldrix Report protected=1 password=-"), "");  // a password is kept
    EXPECT_EQ(line_of(lines, "sheet Harmonics Results "),
              "sheet Harmonics Results protected=1 password=- view=pageLayout");
    EXPECT_NE(line_of(lines, "sheet Caldrix Report ").find("view=pageLayout"), std::string::npos);
    EXPECT_EQ(line_of(lines, "merge Caldrix Report "), "merge Caldrix Report A1:B1");
    // 65 px: 8.57 characters, stored with the file format's padding as 9.29.
    EXPECT_EQ(line_of(lines, "col Caldrix Report C "), "col Caldrix Report C 9.2852 hidden=0");
    EXPECT_EQ(line_of(lines, "col Caldrix Report E ").substr(0, 22), "col Caldrix Report E 0");
    EXPECT_NE(line_of(lines, "col Caldrix Report E ").find("hidden=1"), std::string::npos);
    EXPECT_EQ(line_of(lines, "row Caldrix Report 1 "), "row Caldrix Report 1 14.25");
    EXPECT_EQ(line_of(lines, "image Caldrix Report "),
              "image Caldrix Report from=K2+1,1 to=N5+62,18 pixels=64x64");

    EXPECT_EQ(line_of(lines, "cell Caldrix Report!A1 "),
              "cell Caldrix Report!A1 s '09th August 2023 - 14:05:33' fmt=General bold=1 size=15.0 font=FF0000 "
              "fill=EEECE1 h=center v=top wrap=0 border=medium,medium,medium,-");
    EXPECT_EQ(line_of(lines, "cell Caldrix Report!D1 ").substr(line_of(lines, "cell Caldrix Report!D1 ").find("fill")),
              "fill=EEECE1 h=- v=- wrap=0 border=-,medium,medium,medium");
    const struct { const char* cell; const char* start; } expected[] = {
        {"A2", "s '00123' fmt=@"},       {"A3", "s '=SUM(A1:A2)' fmt=General"}, {"A4", "n -0.08 fmt=0%"},
        {"A5", "s '+8%' fmt=General"},   {"A6", "s '1,234.5' fmt=General"},     {"A7", "n 2500 fmt=General"},
        {"A8", "s 'Line1\\nLine2' fmt=General"}, {"A9", "s '@home'"},          {"B2", "n 3.14159 fmt=0.000"},
        // A percentage keeps the percent format it was typed with; a cell formatted before keeps its own.
        {"B6", "n 2.319758 fmt=0.00%"},  {"B7", "n 0.05 fmt=0.0"},
    };
    for (const auto& e : expected) {
        const std::string line = line_of(lines, std::string("cell Caldrix Report!") + e.cell + " ");
        EXPECT_EQ(line.find(e.start), std::string("cell Caldrix Report!").size() + std::string(e.cell).size() + 1)
            << e.cell << ": " << line;
    }
    EXPECT_NE(line_of(lines, "cell Caldrix Report!A8 ").find("wrap=1"), std::string::npos);
    EXPECT_NE(line_of(lines, "cell Caldrix Report!B4 ").find("border=dashed,dashed,dashed,dashed"), std::string::npos);
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

TEST_F(AutomationServerTest, ShowingAnUnsavedWorkbookKeepsItInTheDocumentsFolder) {
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    std::vector<std::string> logged;
    platform::set_automation_log_sink([&](const std::string& line) { logged.push_back(line); });
    {
        Excel x;
        put(get(x.active().get(), "Range", {text("A1")}).get(), "Value", cell_array("screen"));
        fs::create_directories(dir_ / "Documents");
        std::FILE* taken = std::fopen((dir_ / "Documents" / "Book1.xlsx").c_str(), "w");
        std::fclose(taken);
        EXPECT_EQ(put(x.app.get(), "Visible", i4(1)), S_OK);
    }
    platform::set_automation_log_sink(nullptr);
    setenv("HOME", old_home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    const fs::path kept = dir_ / "Documents" / "Book1 (2).xlsx";
    ASSERT_TRUE(fs::exists(kept));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(kept.string()), std::string::npos);
    EXPECT_EQ(line_of(read_back(kept.string()), "cell Sheet1!A1 ").substr(0, 25), "cell Sheet1!A1 s 'screen'");
}

// A sheet prints on the paper and the pages asked for, or at its scale; the workbook names the file
// it was saved as, and before its first save the name the application gives a new one.
TEST_F(AutomationServerTest, PageSetupPrintsAsAskedAndTheWorkbookNamesItsFile) {
    Excel x;
    Object fitted = x.active();
    Object page = get(fitted.get(), "PageSetup");
    ASSERT_TRUE(page);
    EXPECT_EQ(put(page.get(), "PaperSize", i4(9)), S_OK);
    EXPECT_EQ(put(page.get(), "Zoom", boolean(false)), S_OK);
    EXPECT_EQ(put(page.get(), "FitToPagesWide", i4(1)), S_OK);
    EXPECT_EQ(put(page.get(), "FitToPagesTall", i4(2)), S_OK);
    const struct {
        const char* member;
        VARIANT value;
        HRESULT status;
    } refused[] = {
        {"PaperSize", i4(0), DISP_E_EXCEPTION},      {"PaperSize", i4(42), DISP_E_EXCEPTION},
        {"Zoom", boolean(true), DISP_E_EXCEPTION},   {"Zoom", i4(9), DISP_E_EXCEPTION},
        {"Zoom", text("fit"), DISP_E_TYPEMISMATCH},  {"FitToPagesTall", i4(-1), DISP_E_EXCEPTION},
        {"Orientation", i4(2), DISP_E_UNKNOWNNAME},
    };
    for (const auto& r : refused) EXPECT_EQ(put(page.get(), r.member, r.value), r.status) << r.member;
    VARIANT added;
    ASSERT_EQ(invoke(get(x.book.get(), "Worksheets").get(), DISPATCH_METHOD, "Add", {null()}, &added), S_OK);
    Object scaled(added.pdispVal);
    ASSERT_EQ(put(scaled.get(), "Name", text("Scaled")), S_OK);
    EXPECT_EQ(put(get(scaled.get(), "PageSetup").get(), "Zoom", i4(75)), S_OK);

    const auto full_name = [&] {
        VARIANT name;
        VariantInit(&name);
        EXPECT_EQ(invoke(x.book.get(), DISPATCH_PROPERTYGET, "FullName", {}, &name), S_OK);
        std::string read;  // the tests' names are ASCII
        if (name.vt == VT_BSTR) for (UINT k = 0; k < SysStringLen(name.bstrVal); ++k) read += static_cast<char>(name.bstrVal[k]);
        VariantClear(&name);
        return read;
    };
    EXPECT_EQ(full_name(), "Book1");
    const std::string saved = path("pages.xlsx");
    ASSERT_EQ(method(x.book.get(), "SaveAs", {text(saved), i4(51)}), S_OK);
    EXPECT_EQ(full_name(), saved);
    const auto lines = read_back(saved);
    EXPECT_EQ(line_of(lines, "page Sheet1 "), "page Sheet1 paper=9 fit=1x2 scale=-");
    EXPECT_EQ(line_of(lines, "page Scaled "), "page Scaled paper=- fit=- scale=75");
}

// Page breaks start printed pages before the first row or column of a range of their sheet, one
// at a place however often it is asked for; none stands before the first, and a sheet's scale
// reads back as it was set.
TEST_F(AutomationServerTest, PageBreaksStartPagesWhereAskedAndTheScaleReadsBack) {
    Excel x;
    Object sheet = x.active();
    const auto range_of = [](IDispatch* on, const char* address) {
        VARIANT v = of_type(VT_DISPATCH);
        v.pdispVal = get(on, "Range", {text(address)}).release();  // the call's clearing releases it
        return v;
    };
    const auto zoom = [](IDispatch* on) {
        VARIANT read;
        EXPECT_EQ(invoke(get(on, "PageSetup").get(), DISPATCH_PROPERTYGET, "Zoom", {}, &read), S_OK);
        const std::string said = read.vt == VT_I4 ? std::to_string(read.lVal) : read.vt == VT_BOOL ? "fitted" : "?";
        VariantClear(&read);
        return said;
    };
    Object rows = get(sheet.get(), "HPageBreaks"), columns = get(sheet.get(), "VPageBreaks");
    ASSERT_TRUE(rows && columns);
    for (const char* before : {"C60", "A119", "B60:D70"}) EXPECT_EQ(method(rows.get(), "Add", {range_of(sheet.get(), before)}), S_OK);
    EXPECT_EQ(method(columns.get(), "Add", {range_of(sheet.get(), "M1")}), S_OK);

    VARIANT added;
    ASSERT_EQ(invoke(get(x.book.get(), "Worksheets").get(), DISPATCH_METHOD, "Add", {null()}, &added), S_OK);
    Object other(added.pdispVal);
    const struct {
        IDispatch* breaks;
        VARIANT before;
        HRESULT status;
    } refused[] = {
        {rows.get(), range_of(sheet.get(), "A1"), DISP_E_EXCEPTION},     // before the first row
        {columns.get(), range_of(sheet.get(), "A5"), DISP_E_EXCEPTION},  // before the first column
        {rows.get(), range_of(other.get(), "A60"), DISP_E_TYPEMISMATCH}, // a range of another sheet
        {rows.get(), text("A60"), DISP_E_TYPEMISMATCH},
    };
    for (const auto& r : refused) EXPECT_EQ(method(r.breaks, "Add", {r.before}), r.status);

    EXPECT_EQ(zoom(sheet.get()), "100");
    EXPECT_EQ(put(get(sheet.get(), "PageSetup").get(), "Zoom", i4(97)), S_OK);
    EXPECT_EQ(zoom(sheet.get()), "97");
    EXPECT_EQ(put(get(other.get(), "PageSetup").get(), "Zoom", boolean(false)), S_OK);
    EXPECT_EQ(zoom(other.get()), "fitted");

    const std::string saved = path("breaks.xlsx");
    ASSERT_EQ(method(x.book.get(), "SaveAs", {text(saved), i4(51)}), S_OK);
    const auto lines = read_back(saved);
    EXPECT_EQ(line_of(lines, "breaks Sheet1 "), "breaks Sheet1 rows=60,119 columns=13");
    EXPECT_EQ(line_of(lines, "page Sheet1 "), "page Sheet1 paper=- fit=- scale=97");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("breaks ", 0) == 0; }), 1)
        << "the other sheet has none";
}

// A save that fails part way (here: the file may not grow past a few bytes) fails the call and
// leaves neither a half-written workbook nor its temporary file; the workbook saved before stays.
TEST_F(AutomationServerTest, ASaveThatFailsPartWayLeavesNoHalfWrittenFile) {
    Excel x;
    Object sheet = x.active();
    for (int row = 1; row <= 200; ++row)
        put(get(sheet.get(), "Range", {text("A" + std::to_string(row))}).get(), "Value",
            cell_array("row " + std::to_string(row) + " of a workbook larger than the limit"));
    const std::string earlier = path("kept.xlsx"), saved = path("report.xlsx");
    ASSERT_EQ(method(x.book.get(), "SaveAs", {text(earlier), i4(51)}), S_OK);
    const auto earlier_size = fs::file_size(earlier);

    constexpr rlim_t kFileLimit = 2048;
    HRESULT save = S_OK, final_mark = S_OK;
    file_size_limit::run(kFileLimit, SIG_IGN, [&] {
        save = method(x.book.get(), "SaveAs", {text(saved), i4(51)});
        put(x.app.get(), "DisplayAlerts", boolean(false));
        final_mark = put(x.book.get(), "Final", boolean(true));  // saves the earlier file again
    });

    EXPECT_EQ(save, DISP_E_EXCEPTION);
    EXPECT_EQ(final_mark, DISP_E_EXCEPTION);
    EXPECT_FALSE(fs::exists(saved));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left";
    EXPECT_EQ(fs::file_size(earlier), earlier_size);
    EXPECT_WORKBOOK_PACKAGE_OK(earlier);
}

// The office check opens several workbooks in one start of the application and judges each on
// its own: two of one name in different folders each get their own reading, and a damaged one
// fails alone.
TEST_F(AutomationServerTest, TheOfficeCheckJudgesEachWorkbookOfOneCallOnItsOwn) {
    const std::string first = path("report.xlsx"), second = path("other/report.xlsx"), damaged = path("damaged.xlsx");
    fs::create_directories(dir_ / "other");
    for (const auto& [saved, rows] : {std::pair{first, 3}, std::pair{second, 5}}) {
        Excel x;
        for (int row = 1; row <= rows; ++row)
            put(get(x.active().get(), "Range", {text("A" + std::to_string(row))}).get(), "Value",
                cell_array(saved + " " + std::to_string(row)));
        ASSERT_EQ(method(x.book.get(), "SaveAs", {text(saved), i4(51)}), S_OK);
    }
    fs::copy_file(first, damaged);
    fs::resize_file(damaged, fs::file_size(first) / 2);

    auto opened = open_in_office({first, damaged, second});
    if (opened[first].find("office absent") != std::string::npos) GTEST_SKIP() << "soffice is not installed";
    EXPECT_NE(opened[first].find("\noffice ok cells=3 "), std::string::npos) << opened[first];
    EXPECT_NE(opened[second].find("\noffice ok cells=5 "), std::string::npos) << opened[second];
    EXPECT_EQ(opened[damaged].rfind("fault zip: ", 0), 0u) << opened[damaged];
    EXPECT_EQ(opened[damaged].find("office ok"), std::string::npos) << opened[damaged];
}

} // namespace

// The workbook library is loaded when a workbook is first saved: when it is missing, or a library
// of that name lacks its functions, the save fails as any failed save does, says why in the log,
// and writes nothing; with the library back the same workbook saves.
TEST_F(AutomationServerTest, AMissingWorkbookLibraryFailsTheSaveAndWritesNothing) {
    const std::vector<std::string> not_the_library[] = {{"libcaldrix-no-such-workbook-library.so"},
                                                        {"libz.so.1"}};
    for (const std::vector<std::string>& names : not_the_library) {
        SCOPED_TRACE(names.front());
        std::vector<std::string> logged;
        platform::set_automation_log_sink([&](const std::string& line) { logged.push_back(line); });
        platform::SpreadsheetInstall install;
        install.workbook_library_names = names;
        platform::set_spreadsheet_install(install);
        Excel x;
        put(get(x.active().get(), "Range", {text("A1")}).get(), "Value", cell_array("kept"));
        const std::string saved = path("report.xlsx");
        EXPECT_EQ(method(x.book.get(), "SaveAs", {text(saved), i4(51)}), DISP_E_EXCEPTION);
        EXPECT_EQ(method(x.book.get(), "SaveAs", {text(saved), i4(51)}), DISP_E_EXCEPTION);
        platform::set_automation_log_sink(nullptr);
        EXPECT_TRUE(fs::is_empty(dir_)) << "nothing written, no temporary file left";
        ASSERT_EQ(logged.size(), 1u) << "the library is looked for once";
        EXPECT_NE(logged[0].find("workbook library is missing"), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find(names.front()), std::string::npos) << logged[0];

        platform::reset_spreadsheet_install();
        ASSERT_EQ(method(x.book.get(), "SaveAs", {text(saved), i4(51)}), S_OK);
        EXPECT_EQ(line_of(read_back(saved), "cell Sheet1!A1 ").substr(0, 23), "cell Sheet1!A1 s 'kept'");
        fs::remove(saved);
    }
}

// Texts reach the workbook as their letters: bytes that make no letter (an older file's single-byte
// text, a field cut inside a letter) show a replacement mark each, and the letters after them stay.
TEST(AutomationText, EveryLetterArrivesAndBytesThatMakeNoneShowAMark) {
    struct Case {
        const char* utf8;
        std::u16string wide;
    } const cases[] = {
        {"M\xC3\xBCller & S\xC3\xB6hne", u"Müller & Söhne"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", u"東京"},
        {"\xF0\x9F\x94\x8C plug", u"\U0001F50C plug"},
        {"M\xFCller", u"M\uFFFDller"},                 // a Latin-1 byte does not swallow "lle"
        {"C\xC3\xB4te-d'O\xC3", u"Côte-d'O\uFFFD"},     // a letter cut at its field's end
        {"\xE2\x82 \xE2\x82\xAC", u"\uFFFD \u20AC"},    // a letter cut short before another
    };
    for (const Case& c : cases) EXPECT_EQ(automation::to_utf16(c.utf8), c.wide) << c.utf8;
}

