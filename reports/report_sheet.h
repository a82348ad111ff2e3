// The blocks of the one-sheet summary page the immunity workbooks open on ("Caldrix Report",
// columns A to N): label and value rows, headings, the header band with the logos and title, the
// AC source and equipment rows, and the outline.
#pragma once

#include <string>

#include "app/dates.h"
#include "export/excel_automation.h"
#include "export/excel_operations.h"

class ExcelReportFrame;

inline constexpr int REPORT_SHEET_LAST = 14;       // the page spans A to N
inline constexpr int REPORT_SHEET_LABEL_LAST = 5;  // labels A to E, values F to N

// How one label and value row looks.
struct ReportRowLook {
    int rows = 1;
    bool na_grey = false;
    bool text_format = false;        // "@" before the value
    const char* number_format = nullptr;
    bool format_after = false;       // the number format follows the value
    int label_vertical = 0;          // 0: left as the application has it
    int value_horizontal = xl::kCenter;
    int value_vertical = 0;
    bool wrap = false;
};

void report_sheet_row(IDispatch* sheet, int c, int r, int label_last, int value_last, const char* label,
                      const std::string& value, const ReportRowLook& look = {});
// A row of the summary page, label A to E and value F to N.
inline void report_sheet_row(IDispatch* sheet, int r, const char* label, const std::string& value,
                             const ReportRowLook& look = {}) {
    report_sheet_row(sheet, 1, r, REPORT_SHEET_LABEL_LAST, REPORT_SHEET_LAST, label, value, look);
}
// A heading row over A to N; a closed one draws all its inner borders as continuous lines.
void report_sheet_heading(IDispatch* sheet, int r, const char* text, bool closed);
// The three-row box of a label and a note; a note keeps all its lines.
void report_sheet_box(IDispatch* sheet, int r, const char* label, const std::string& note, bool wrap);
void report_sheet_outline(IDispatch* sheet, int c1, int r1, int c2, int r2);

// Row heights, the column grid of A to O, the header band of row 1 (the page step is reported
// once its text is made) and the logos and title of rows 2 to 5.
void report_sheet_head(ExcelReportFrame& f, IDispatch* sheet, TestDate date, int title_size);
// Rows 6 to 18: "Source Details" and "Equipment Under Test" with the rated values.
// `serial_na_plain`: a serial of "N/A" is written as a number would be, not as text.
void report_sheet_source_and_eut(IDispatch* sheet, bool serial_na_plain);
// "Operator", "Lab Name" and "Location" from row r, then the "Notes" box; the next row.
int report_sheet_operator_rows(IDispatch* sheet, int r, bool wrap_notes);

// A note's lines as the cell's own line breaks.
std::string report_cell_lines(const std::string& text);
