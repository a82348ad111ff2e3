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
    const std::string l = automation_test::line_of(lines, "cell " + cell + " ");
    if (l.empty()) return {};
    const std::size_t from = l.find(' ', 5 + cell.size()) + 1;
    return l.substr(from, l.find(" fmt=") - from);
}

// The cell's number format, font, fill, alignment and borders.
inline std::string look(const std::vector<std::string>& lines, const std::string& cell) {
    const std::string l = automation_test::line_of(lines, "cell " + cell + " ");
    return l.empty() ? l : l.substr(l.find(" fmt="));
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
