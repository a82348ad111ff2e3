// The one-page report sheet of columns A to N: the page head with its two logos and title, the
// label and value rows, the section headings, the results box and the page outline, placed by
// one row cursor; the single-sheet reports (flicker simulation, inrush evaluation) run inside it,
// and the dips workbooks take their summary sheet's rows from it.
#pragma once

#include <functional>
#include <string>

#include "app/dates.h"
#include "export/excel_report_frame.h"
#include "export/export_job.h"
#include "platform/winapi.h"

inline constexpr int kSheetLastColumn = 14;       // N
inline constexpr int kSheetLabelLastColumn = 5;   // labels A to E, values F to N

// How one label and value row looks.
struct SheetRowLook {
    int rows = 1;
    bool na_grey = false;             // grey the value when it reads "N/A" in any case
    const char* number_format = nullptr;  // set on the value before it is written
    int label_vertical = 0;           // 0: left as the application has it
    int value_horizontal = 0;         // 0: centred
    int value_vertical = 0;
    bool wrap = false;
};
inline constexpr const char* kTextFormat = "@";

// A stored note's line breaks (CR, LF or CR LF) as the cell's own: one CR each, which the
// automation layer writes as CR LF.
std::string sheet_cell_lines(const std::string& text);
bool sheet_has_line_break(const std::string& text);

void sheet_label_value(IDispatch* sheet, int c, int r, int label_last, int value_last, const char* label,
                       const std::string& value, const SheetRowLook& look = {});
void sheet_outline(IDispatch* sheet, int c1, int r1, int c2, int r2);
// Row heights from row 1 and the columns A to O, column J `j_width` pixels wide.
void sheet_grid(IDispatch* sheet, const ExportOptions& options, int rows_per_page, int j_width);
// Row 1 (date and time, page number, product and version) and rows 2 to 5 (logos and title) over
// A to N; the page counter goes one up and the progress dialog is told.
void sheet_page_head(IDispatch* sheet, ExcelReportFrame& f, TestDate date, const char* title, int title_size);

// The single-sheet report: its cursor and blocks.
class SingleSheetReport {
public:
    SingleSheetReport(ExcelReportFrame& frame, TestDate date) : f(frame), date_(date) {}

    // Row heights, the column grid (column J `j_width` pixels) and the page head; cursor on 6.
    void open(const char* title, int title_size, int j_width);
    // The first heading stands on row 6; every later one a row lower than the cursor.
    void heading(const char* text, bool outlined = false);
    void row(const char* label, const std::string& value, SheetRowLook look = {});
    // Three rows high, label and value at the top.
    void tall_row(const char* label, const std::string& value);
    // Three rows: "Results" and the value (none: empty) in its colour.
    void results_box(const std::string* value, int colour = 0);
    // The outline around the page from row 1 to the last row written.
    void outline();
    // "Source Details" and "Instrument Details", rows 6 to 15. The analyser's values stay empty
    // when `analyser_measured` is false.
    void source_and_instrument(bool analyser_measured);
    // "Equipment Under Test" with its eight rows; the rated values with their units.
    void equipment_under_test();

    IDispatch* sheet() const { return f.report_sheet(); }
    int cursor() const { return row_; }

    ExcelReportFrame& f;

private:
    void advance();
    TestDate date_;
    int row_ = 0;
    int last_row_ = 0;
    bool first_heading_ = true;
    bool after_tall_ = false;
};

// The single-sheet report of an export kind: the frame's start, the blocks and the closing.
// Failures are recorded as the export's outcome.
void single_sheet_excel_report(int kind, TestDate date, const ExportOptions& options, HWND dialog,
                               const std::function<void(SingleSheetReport&)>& blocks);
