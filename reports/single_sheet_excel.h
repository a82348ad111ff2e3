// The single-sheet reports (flicker simulation, inrush evaluation): one page of columns A to N
// whose blocks a row cursor places under the page head: section headings, label and value rows,
// tall rows, the results box and the page outline, on the immunity workbooks' shared blocks.
#pragma once

#include <functional>
#include <string>

#include "app/dates.h"
#include "export/excel_report_frame.h"
#include "export/export_job.h"
#include "platform/winapi.h"
#include "reports/immunity_workbook.h"

class SingleSheetReport {
public:
    SingleSheetReport(ExcelReportFrame& frame, TestDate date) : book{frame, date} {}

    // The page head (column J `j_width` pixels) and the page total of one; cursor on row 6.
    void open(const char* title, int title_size, int j_width);
    // The first heading stands on row 6; every later one below the cursor.
    void heading(const char* text, bool outlined = false);
    void row(const char* label, const std::string& value, RowLook look = {});
    // Three rows high, label and value at the top.
    void tall_row(const char* label, const std::string& value);
    // Three rows: "Results" and the value (none: the box stays empty) in its colour.
    void results_box(const std::string* value, int colour = 0);
    // The outline around the page from row 1 to the last row written.
    void outline();
    // "Source Details" and "Instrument Details", rows 6 to 15. The analyser's values stay empty
    // when it did not measure. The inrush evaluation's rows name the instrument in each label
    // and state its calibration as "Instrument Last Calibrated".
    void source_and_instrument(bool analyser_measured, bool inrush_evaluation = false);
    // "Equipment Under Test" and its eight rows; rated values with their units.
    void equipment_under_test();
    // "Additional Test Details": operator, lab and location, the notes and the signature.
    void additional_details();

    IDispatch* sheet() const { return book.f.report_sheet(); }
    int cursor() const { return row_; }

    ImmunityWorkbook book;

private:
    void advance();
    int row_ = 0;
    int last_row_ = 0;
    bool first_heading_ = true;
    bool after_tall_ = false;
};

// The single-sheet report of an export kind: the frame's start, the blocks and the closing.
// Failures are recorded as the export's outcome.
void single_sheet_excel_report(int kind, TestDate date, const ExportOptions& options, HWND dialog,
                               const std::function<void(SingleSheetReport&)>& blocks);
