// The named spreadsheet operations the report writers call, each a short function over
// excel_invoke. Objects returned carry one reference for the caller (keep them in a DispatchPtr).
#pragma once

#include <string>

#include "export/excel_automation.h"

// The application's constants that the reports pass.
namespace xl {
inline constexpr int kCenter = -4108, kLeft = -4131, kRight = -4152, kTop = -4160;
inline constexpr int kThin = 2, kMedium = -4138;
inline constexpr int kContinuous = 1, kDash = -4115, kLineStyleNone = -4142;
inline constexpr int kEdgeLeft = 7, kEdgeTop = 8, kEdgeBottom = 9, kEdgeRight = 10, kInsideVertical = 11,
                     kInsideHorizontal = 12;
inline constexpr int kPageLayoutView = 3;
inline constexpr int kWorkbookDefault = 51;
inline constexpr int kPaperLetter = 1, kPaperA4 = 9;
} // namespace xl

// Object reads (no object when the read fails).
IDispatch* excel_active_sheet(IDispatch* app);
IDispatch* excel_font(IDispatch* range);
IDispatch* excel_borders(IDispatch* range);
IDispatch* excel_interior(IDispatch* range);
IDispatch* excel_cells(IDispatch* range);
IDispatch* excel_entire_column(IDispatch* range);
IDispatch* excel_entire_row(IDispatch* range);

// Number reads in points; each also goes to the debugger output.
double excel_range_top(IDispatch* range);
double excel_range_left(IDispatch* range);
double excel_range_width(IDispatch* range);
double excel_range_height(IDispatch* range);
// Width and height in points, read without the debugger output: every report page asks for them.
void excel_range_size(IDispatch* range, double& width, double& height);

// Column letters (1 "A" .. 702 "ZZ") in one static buffer, overwritten by the next call.
const char* excel_column_letters(int column);
IDispatch* excel_range(IDispatch* sheet, int first_column, int first_row, int last_column, int last_row);

HRESULT excel_set_color(IDispatch* object, int colour);
void excel_set_font_color(IDispatch* range, int colour);
void excel_set_interior_color(IDispatch* range, int colour);
void excel_set_bold(IDispatch* range);
void excel_set_font_size(IDispatch* range, int size);
HRESULT excel_set_horizontal_alignment(IDispatch* range, int value);
HRESULT excel_set_vertical_alignment(IDispatch* range, int value);
void excel_set_alignment(IDispatch* range, int horizontal, int vertical);
HRESULT excel_set_merge_cells(IDispatch* range);
HRESULT excel_set_wrap_text(IDispatch* range, int flag);
HRESULT excel_set_wrap_text_flag(IDispatch* range, bool flag);
// The text is set smaller, where it must be, to be read whole on one line of the cell.
HRESULT excel_set_shrink_to_fit(IDispatch* range);
int excel_set_number_format(IDispatch* range, const char* format);
int excel_set_value(IDispatch* range, int columns, int rows, const char* text);
void excel_set_border_weight(IDispatch* range, int weight);
void excel_set_edge_weight(IDispatch* range, int index, int weight);
void excel_set_border_linestyle(IDispatch* range, int style);
void excel_set_edge_linestyle(IDispatch* range, int index, int style);
void excel_set_column_width(IDispatch* sheet, int pixels, int first_column, int last_column);
void excel_set_row_height(IDispatch* sheet, int pixels, int first_row, int last_row);
int excel_set_sheet_name(IDispatch* sheet, const char* name);
void excel_delete(IDispatch* object);
IDispatch* excel_add_sheet(IDispatch* workbook);
void excel_add_picture(IDispatch* sheet, IDispatch* range, int margin, const char* path);
void excel_add_picture_sized(IDispatch* sheet, IDispatch* range, int margin, const WCHAR* path);
void excel_set_view(IDispatch* app);
void excel_mark_final(IDispatch* app, IDispatch* workbook);
void excel_protect(IDispatch* sheet);
// Prints the sheet on one page of the given paper (an xl::kPaper... size), scaled to fit.
void excel_fit_to_one_page(IDispatch* sheet, int paper);
// A new printed page from the first row (rows true) or the first column of `before`.
void excel_page_break_before(IDispatch* sheet, IDispatch* before, bool rows);
// The sheet's print scale in percent; 100 when it has none (or is fitted to pages instead).
int excel_print_zoom(IDispatch* sheet);
// Prints the sheet on the given paper at `percent`.
void excel_set_print_zoom(IDispatch* sheet, int paper, int percent);
// The file a workbook is saved as: a name without a folder when it was never saved.
std::string excel_full_name(IDispatch* workbook);
// The status of the SaveAs call (the frame says when the save failed).
HRESULT excel_save_as(IDispatch* workbook, const WCHAR* path);

// The worksheet protection password: [ExportSettings] ProtectionPassword of the settings file,
// empty by default (the sheet is then protected without one). Never logged.
std::u16string excel_password();
