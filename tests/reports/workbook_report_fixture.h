// The readers of one cell's value and look in the workbook dump, and the workbook report tests
// that use them.
#pragma once

#include <string>
#include <vector>

#include "tests/platform/automation_test_support.h"
#include "tests/reports/workbook_fixture.h"

namespace workbook_cell {

// "s 'text'", "n 0.5" or "b -" (a blank cell with a look); empty when the dump lists no cell.
inline std::string value(const std::vector<std::string>& lines, const std::string& cell) {
    return automation_test::cell_value(lines, cell);
}

// The cell's number format, font, fill, alignment and borders.
inline std::string look(const std::vector<std::string>& lines, const std::string& cell) {
    return automation_test::cell_look(lines, cell);
}

} // namespace workbook_cell

// A workbook report test that reads single cells of the dump.
class WorkbookReportTest : public report_test::WorkbookFixture {
protected:
    static std::string value(const std::vector<std::string>& lines, const std::string& cell) {
        return workbook_cell::value(lines, cell);
    }
    static std::string look(const std::vector<std::string>& lines, const std::string& cell) {
        return workbook_cell::look(lines, cell);
    }
};

// A test of a one-sheet report, whose cells are named without the sheet.
class ReportSheetTest : public report_test::WorkbookFixture {
protected:
    static std::string value(const std::vector<std::string>& lines, const std::string& cell) {
        return workbook_cell::value(lines, "Caldrix Report!" + cell);
    }
    static std::string look(const std::vector<std::string>& lines, const std::string& cell) {
        return workbook_cell::look(lines, "Caldrix Report!" + cell);
    }

    // A row of the page: its label, and its value where it has one.
    struct PageRow {
        const char* label_cell;
        const char* label;
        const char* value_cell;
        const char* value;
    };
    static void expect_rows(const std::vector<std::string>& lines, const std::vector<PageRow>& rows) {
        for (const PageRow& r : rows) {
            EXPECT_EQ(value(lines, r.label_cell), r.label) << r.label_cell;
            if (r.value_cell) {
                EXPECT_EQ(value(lines, r.value_cell), r.value) << r.value_cell;
            }
        }
    }
};
