// The workbook writer library, loaded when the first workbook is written rather than at start-up:
// the table of its functions, bound once for the run.
#pragma once

#include <xlsxwriter.h>

#include <string>
#include <vector>

namespace automation {

struct XlsxFunctions {
    decltype(&::workbook_new) workbook_new;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::workbook_set_custom_property_boolean) workbook_set_custom_property_boolean;
    decltype(&::workbook_set_properties) workbook_set_properties;
    decltype(&::workbook_close) workbook_close;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::format_set_bold) format_set_bold;
    decltype(&::format_set_font_size) format_set_font_size;
    decltype(&::format_set_font_color) format_set_font_color;
    decltype(&::format_set_pattern) format_set_pattern;
    decltype(&::format_set_bg_color) format_set_bg_color;
    decltype(&::format_set_align) format_set_align;
    decltype(&::format_set_text_wrap) format_set_text_wrap;
    decltype(&::format_set_shrink) format_set_shrink;
    decltype(&::format_set_left) format_set_left;
    decltype(&::format_set_top) format_set_top;
    decltype(&::format_set_bottom) format_set_bottom;
    decltype(&::format_set_right) format_set_right;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_write_blank) worksheet_write_blank;
    decltype(&::worksheet_set_column_opt) worksheet_set_column_opt;
    decltype(&::worksheet_set_row) worksheet_set_row;
    decltype(&::worksheet_merge_range) worksheet_merge_range;
    decltype(&::worksheet_insert_image_buffer_opt) worksheet_insert_image_buffer_opt;
    decltype(&::worksheet_set_page_view) worksheet_set_page_view;
    decltype(&::worksheet_set_paper) worksheet_set_paper;
    decltype(&::worksheet_set_print_scale) worksheet_set_print_scale;
    decltype(&::worksheet_fit_to_pages) worksheet_fit_to_pages;
    decltype(&::worksheet_set_h_pagebreaks) worksheet_set_h_pagebreaks;
    decltype(&::worksheet_set_v_pagebreaks) worksheet_set_v_pagebreaks;
    decltype(&::worksheet_protect) worksheet_protect;
    decltype(&::worksheet_activate) worksheet_activate;
};

// The library's file names tried in order: the run-time file of the release the program was
// built against (its ABI is the one the headers describe), then the development package's link name.
std::vector<std::string> default_xlsx_library_names();

// The library loaded from the first of `names` that loads and has every function, bound into
// `out`; false (the reason logged, `out` untouched) when none does. The module stays loaded.
bool load_xlsx_library(const std::vector<std::string>& names, XlsxFunctions& out);

// The bound table for the installed library names, loaded on the first call and kept: a later
// call with the same names answers from the first, success or failure alike. False when the
// library is missing.
bool xlsx_library(XlsxFunctions& out);

} // namespace automation
