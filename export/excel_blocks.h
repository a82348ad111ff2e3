// The ten-row page heads of the Excel reports (analyser and AC-source forms), the standard column
// layouts and row heights of a report page, and how a page prints.
#pragma once

#include "app/dates.h"
#include "export/export_job.h"
#include "platform/winapi.h"

// Cell colours of the heads, R + 256 G + 65536 B.
inline constexpr int EXCEL_HEADER_BAND_FILL = 14806254;
inline constexpr int EXCEL_HEADING_FILL = 15986395;
inline constexpr int EXCEL_LABEL_FILL = 15921906;
inline constexpr int EXCEL_NA_FILL = 15461355;
inline constexpr int EXCEL_NA_FONT = 5263440;

// The head at (column, row) over twelve columns and ten rows; the page counter ends one higher,
// the version buffer (five characters at least) holds the short version.
void excel_write_instrument_block(IDispatch* sheet, ExportOptions options, TestDate date, int& page_counter,
                                  const int& page_total, char* version_buffer, int column, int row, int phase);
void excel_page_header_immunity(IDispatch* sheet, TestDate date, int& page_counter, const int& page_total,
                                char* version_buffer, const int& column, const int& row);

void excel_column_layout_a(IDispatch* sheet, int first_column, int page_format);
void excel_column_layout_b(IDispatch* sheet, int first_column, int page_format);
void excel_row_heights_header(IDispatch* sheet, ExportOptions options, int rows_per_page, int first_row);
// The report page of `columns` columns and `rows` rows from (column, row), its widths and heights
// set, prints on a sheet of the export's paper of its own: a page break before it, and the sheet's
// print scale no larger than fits it on the paper at the workbook's margins.
void excel_print_page(IDispatch* sheet, const ExportOptions& options, int column, int row, int columns, int rows);
