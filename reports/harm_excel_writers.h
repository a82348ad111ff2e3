// The writers that put every element of the harmonics workbook on a sheet: section titles,
// label and value rows, notes, table rows, the page header, the title block and the
// repeatability key; and the two column layouts of the workbook. Nothing else styles a cell.
#pragma once

#include <cstdint>
#include <sstream>

#include "app/dates.h"
#include "export/export_job.h"
#include "platform/winapi.h"

// Colours, R + 256 G + 65536 B.
inline constexpr int HX_TITLE_FILL = 15986395;     // section titles and label cells
inline constexpr int HX_LABEL_FILL = 15921906;     // row labels, value areas, notes
inline constexpr int HX_HEADER_FILL = 14806254;    // page header band
inline constexpr int HX_TITLE_BAND = 2097280;      // title band
inline constexpr int HX_WHITE = 16777215;
inline constexpr int HX_BLACK = 0;
inline constexpr int HX_NA_FILL = 15461355;
inline constexpr int HX_NA_FONT = 5263440;
inline constexpr int HX_IGNORED = 10498160;
inline constexpr int HX_GOOD = 5296274;
inline constexpr int HX_OK = 14395790;
inline constexpr int HX_POOR = 3338480;
inline constexpr int HX_FAIL = 4805591;

constexpr int hx_rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// The optional font and fill colour of one cell of a table row.
struct CellColours {
    std::int32_t font = 0;
    std::uint8_t font_given = 0;
    std::int32_t fill = 0;
    std::uint8_t fill_given = 0;
};

void excel_harm_section_title(IDispatch* sheet, int& row, int column, int extra_columns, const char* text);
void excel_harm_label_cell(IDispatch* sheet, int row, int column, int cols, const char* text);
void excel_harm_value_cell(IDispatch* sheet, int row, int column, int cols, const char* text);
void excel_harm_value_area(IDispatch* sheet, int row, int column, int cols, int rows, const char* text);
void excel_harm_text_cell(IDispatch* sheet, int row, int column, int cols, const char* text, int fill, int font);
void excel_harm_number_cell(IDispatch* sheet, int row, int column, int cols, const char* text, const char* format,
                            int fill, int font);
void excel_harm_literal_cell(IDispatch* sheet, int row, int column, int cols, const char* text, int fill, int font);
void excel_harm_note_cell(IDispatch* sheet, int row, int column, int cols, const char* text);
void excel_harm_note_text_cell(IDispatch* sheet, int row, int column, int cols, const char* text, int fill, int font);
void excel_harm_table_header_cell(IDispatch* sheet, int& row, int column, int cols, const char* text);
void excel_harm_plain_cell(IDispatch* sheet, int first_row, int first_column, int last_row, int last_column);
void excel_harm_table_row(IDispatch* sheet, int row, int column, int cells, int total_cols, const int* spans,
                          const char* text, const CellColours* colours);
void excel_harm_page_header(IDispatch* sheet, std::ostringstream& scratch, int phase, int& row, int column,
                            int& page_counter, int page_total, TestDate date);
void excel_harm_title_block(IDispatch* sheet, int& row, int column, const char* title);
void excel_harm_repeatability_key(IDispatch* sheet, int& row, int column);

// Label and value rows: label over column .. column + w - 1, value up to column + last.
void excel_harm_row_label_value(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                const char* value);
void excel_harm_row_label_value_colored(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                        const char* value, int fill, int font);
void excel_harm_row_label_number(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                 const char* value, const char* format, int fill, int font);
void excel_harm_row_label_literal(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                  const char* value);
void excel_harm_row_label_literal_colored(IDispatch* sheet, int& row, int column, int w, int last,
                                          const char* label, const char* value, int fill, int font);
void excel_harm_row_label_note(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                               const char* value);
void excel_harm_row_label_note_colored(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                       const char* value, int fill, int font);

void excel_harm_table_column_widths(IDispatch* sheet, const ExportOptions& options, int column);
void excel_harm_column_widths(IDispatch* sheet, int column, int page_format);
