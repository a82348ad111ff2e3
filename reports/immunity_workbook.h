// The blocks the immunity workbooks share: the summary sheet in front (head, source, equipment,
// the closing rows) and the result pages (head, label and value rows, notes, verdict, outline),
// written inside the Excel report frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/dates.h"
#include "export/excel_operations.h"
#include "export/excel_report_frame.h"
#include "platform/winapi.h"

// How one label and value row looks.
struct RowLook {
    int rows = 1;
    bool na_grey = false;
    bool text_format = false;
    const char* number_format = nullptr;  // another format, set like the text format
    int label_vertical = 0;  // 0: left as the application has it
    int value_horizontal = xl::kCenter;
    int value_vertical = 0;
    bool wrap = false;
    bool format_after = false;  // the number format follows the value instead
};

// A note keeps all its lines: each line break becomes the cell's own.
std::string cell_lines(const std::string& text);

struct ImmunityWorkbook {
    ExcelReportFrame& f;
    TestDate date;
    char version[8] = {};

    static constexpr int kPageColumns = 12;  // a result page spans A to L
    static constexpr int kLabelColumns = 3;  // labels A to C, values D to L
    static constexpr int kSummaryLast = 14;  // the summary sheet spans A to N
    static constexpr int kSummaryLabelLast = 5;  // labels A to E, values F to N

    const ExportOptions& options() const { return f.options(); }

    void label_value(IDispatch* sheet, int c, int r, int label_last, int value_last, const char* label,
                     const std::string& value, const RowLook& look = {});
    // A label and value row of the summary sheet.
    void summary_row(IDispatch* sheet, int r, const char* label, const std::string& value, const RowLook& look = {});
    void outline(IDispatch* sheet, int c1, int r1, int c2, int r2);

    // Row heights, columns (column J `j_width` pixels), the head band with its page text and the
    // title between the logos: rows 1 to 5.
    void summary_head(IDispatch* sheet, const char* title, int title_size, int j_width);
    // The head, then rows 6 to 18: source and equipment. The serial row's look is the caller's.
    void summary_top(IDispatch* sheet, int title_size, const RowLook& serial_look);
    // A heading row "Test Results" or "Additional Test Details", closed all round.
    void summary_closed_heading(IDispatch* sheet, int r, const char* text);
    // The three-row box of a label and a note (which keeps all its lines) from row r.
    void summary_box(IDispatch* sheet, int r, const char* label, const std::string& note, bool wrap);
    // From row r: the "Additional Test Details" heading, operator, lab, location and the notes
    // box; the row after them.
    int summary_details(IDispatch* sheet, int r, bool notes_wrap);
    // The details, the signature box, and the outline when asked; the last row.
    int summary_closing(IDispatch* sheet, int r, bool notes_wrap, bool with_outline = true);

    // Row heights, column layout, progress and the ten-row head of a result page at column c.
    void open_page(IDispatch* sheet, int c);
    void notes_rows(IDispatch* sheet, int c, int r, const std::string& notes, bool wrap);
    void verdict_rows(IDispatch* sheet, int c, int r, int verdict);
};

// Runs an immunity workbook: the content sheets in `sheet_names` are added in this order (each
// in front of the last, so the first named ends up the last tab) behind the summary sheet;
// `content` writes every page. Failures are recorded as the export's outcome.
void immunity_workbook_run(int kind, TestDate date, const ExportOptions& options, HWND dialog,
                           const std::vector<std::string>& sheet_names,
                           const std::function<void(ImmunityWorkbook&)>& content);
