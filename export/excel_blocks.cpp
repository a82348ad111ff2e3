// Page heads and page layouts of the Excel reports.
#include "export/excel_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <strings.h>
#include <string>

#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/excel_automation.h"
#include "export/excel_operations.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int kHeadColumns = 12;
constexpr int kShortVersion = 4;

// A paper's printable area in points at the workbook's margins, the application's own: 0.7 inch
// at each side and 0.75 inch at the top and the bottom.
struct PrintedPaper {
    int code;  // the application's paper size
    double width, height;
};
constexpr double kPointsPerInch = 72.0;
constexpr double kSideMargins = 2 * 0.7 * kPointsPerInch, kEndMargins = 2 * 0.75 * kPointsPerInch;
constexpr PrintedPaper kA4 = {xl::kPaperA4, 595.28 - kSideMargins, 841.89 - kEndMargins};
constexpr PrintedPaper kLetter = {xl::kPaperLetter, 612.0 - kSideMargins, 792.0 - kEndMargins};
constexpr int kLeastZoom = 10, kFullSize = 100;

// What differs between the analyser head and the AC-source head.
struct HeadKind {
    const ConnectionRecord* link;
    const char* labels[3];
};

void write_text(IDispatch* range, const char* text) {
    excel_set_value(range, 1, 1, text);
}

void heading_band(IDispatch* sheet, int c, int r, const char* text) {
    DispatchPtr range(excel_range(sheet, c, r, c + kHeadColumns - 1, r));
    excel_set_merge_cells(range.get());
    excel_set_interior_color(range.get(), EXCEL_HEADING_FILL);
    write_text(range.get(), text);
    excel_set_alignment(range.get(), xl::kCenter, xl::kCenter);
    excel_set_bold(range.get());
    excel_set_font_size(range.get(), 10);
    excel_set_border_weight(range.get(), xl::kMedium);
}

// A label cell over three columns and its value cell over nine; the value is framed thin, dashed.
void label_row(IDispatch* sheet, int c, int r, const char* label, const char* value, bool text_format) {
    DispatchPtr label_range(excel_range(sheet, c, r, c + 2, r));
    DispatchPtr value_range(excel_range(sheet, c + 3, r, c + kHeadColumns - 1, r));
    excel_set_merge_cells(label_range.get());
    excel_set_merge_cells(value_range.get());
    excel_set_interior_color(label_range.get(), EXCEL_LABEL_FILL);
    excel_set_horizontal_alignment(label_range.get(), xl::kLeft);
    excel_set_horizontal_alignment(value_range.get(), xl::kCenter);
    excel_set_border_weight(value_range.get(), xl::kThin);
    excel_set_border_weight(label_range.get(), xl::kThin);
    excel_set_border_linestyle(value_range.get(), xl::kDash);
    write_text(label_range.get(), label);
    if (text_format) excel_set_number_format(value_range.get(), "@");
    write_text(value_range.get(), value);
    if (strcasecmp(value, "N/A") == 0) {
        excel_set_interior_color(value_range.get(), EXCEL_NA_FILL);
        excel_set_font_color(value_range.get(), EXCEL_NA_FONT);
    }
}

void header_band(IDispatch* sheet, TestDate date, int c, int r, const char* page_text, char* version_buffer) {
    DispatchPtr row(excel_range(sheet, c, r, c + kHeadColumns - 1, r));
    DispatchPtr date_cell(excel_range(sheet, c, r, c + 4, r));
    DispatchPtr page_cell(excel_range(sheet, c + 5, r, c + 8, r));
    DispatchPtr product_cell(excel_range(sheet, c + 9, r, c + 11, r));
    excel_set_interior_color(row.get(), EXCEL_HEADER_BAND_FILL);
    excel_set_border_weight(row.get(), xl::kMedium);
    excel_set_edge_linestyle(row.get(), xl::kInsideHorizontal, xl::kLineStyleNone);
    excel_set_edge_linestyle(row.get(), xl::kInsideVertical, xl::kLineStyleNone);
    excel_set_merge_cells(date_cell.get());
    excel_set_merge_cells(page_cell.get());
    excel_set_merge_cells(product_cell.get());

    char date_text[512] = {}, time_text[512] = {};
    format_tm_date_time(date_text, time_text, date, true);
    std::string text = std::string(date_text) + " - " + time_text;
    write_text(date_cell.get(), text.c_str());

    write_text(page_cell.get(), page_text);
    excel_set_horizontal_alignment(page_cell.get(), xl::kLeft);

    std::memcpy(version_buffer, g_ui_text[1], kShortVersion);
    version_buffer[kShortVersion] = 0;
    text = std::string(g_ui_text[0]) + " " + version_buffer;
    write_text(product_cell.get(), text.c_str());
    excel_set_horizontal_alignment(product_cell.get(), xl::kRight);
}

std::string one_line_title() {
    const char* title = test_kind_title(g_standard_set, g_test_kind);
    std::string out(std::strlen(title) + 1, '\0');
    remove_chars(out.data(), title, "\r");
    return out.c_str();
}

void write_head(IDispatch* sheet, TestDate date, const char* page_text, const std::string& title, char* version_buffer,
                int c, int r, const HeadKind& kind) {
    header_band(sheet, date, c, r, page_text, version_buffer);
    heading_band(sheet, c, r + 1, title.c_str());
    heading_band(sheet, c, r + 2, "Instrument Details");
    for (int item = 1; item <= 3; ++item) {
        char value[256] = {};
        try {
            conn_info(value, item, kind.link);
        } catch (const std::exception&) {
        }
        label_row(sheet, c, r + 2 + item, kind.labels[item - 1], value, true);
    }
    heading_band(sheet, c, r + 6, "Equipment Under Test");
    // Stored texts are copied as they stand, whatever characters they hold.
    const std::string brand(g_eut_details.brand, strnlen(g_eut_details.brand, EUT_FIELD_SIZE));
    const std::string model(g_eut_details.model, strnlen(g_eut_details.model, EUT_FIELD_SIZE));
    const std::string serial(g_eut_details.serial, strnlen(g_eut_details.serial, EUT_FIELD_SIZE));
    label_row(sheet, c, r + 7, "Brand", brand.c_str(), false);
    label_row(sheet, c, r + 8, "Model", model.c_str(), true);
    label_row(sheet, c, r + 9, "Serial", serial.c_str(), true);
}

} // namespace

void excel_write_instrument_block(IDispatch* sheet, ExportOptions options, TestDate date, int& page_counter,
                                  const int& page_total, char* version_buffer, int column, int row, int phase) {
    char page_text[1024];
    std::snprintf(page_text, sizeof page_text, "Ph:%d  Page %d/%d", phase + 1, page_counter, page_total);
    ++page_counter;
    const std::string title = options.report_title[0]
                                  ? std::string(options.report_title, strnlen(options.report_title, EXPORT_TITLE_SIZE))
                                  : one_line_title();
    const HeadKind analyser = {&g_analyser_link, {"Instrument Model", "Instrument Serial", "Instrument Firmware"}};
    write_head(sheet, date, page_text, title, version_buffer, column, row, analyser);
}

void excel_page_header_immunity(IDispatch* sheet, TestDate date, int& page_counter, const int& page_total,
                                char* version_buffer, const int& column, const int& row) {
    char page_text[1024];
    std::snprintf(page_text, sizeof page_text, "Page %d/%d", page_counter, page_total);
    ++page_counter;
    const HeadKind source = {&g_source_link, {"Source Model", "Source Serial", "Source Firmware"}};
    write_head(sheet, date, page_text, one_line_title(), version_buffer, column, row, source);
}

void excel_column_layout_a(IDispatch* sheet, int f, int page_format) {
    const int narrow = page_format == PAGE_KOREAN_A4 ? 44 : 48;
    excel_set_column_width(sheet, 65, f, f);
    excel_set_column_width(sheet, narrow, f + 1, f + 11);
    excel_set_column_width(sheet, 5, f + 12, f + 12);
}

void excel_column_layout_b(IDispatch* sheet, int f, int page_format) {
    const int value = page_format == PAGE_KOREAN_A4 ? 46 : 55;
    excel_set_column_width(sheet, 55, f, f);
    excel_set_column_width(sheet, 48, f + 1, f + 1);
    excel_set_column_width(sheet, value, f + 2, f + 4);
    excel_set_column_width(sheet, 58, f + 5, f + 5);
    excel_set_column_width(sheet, 9, f + 6, f + 6);
    excel_set_column_width(sheet, 58, f + 7, f + 7);
    excel_set_column_width(sheet, value, f + 8, f + 11);
    excel_set_column_width(sheet, 5, f + 12, f + 12);
}

void excel_row_heights_header(IDispatch* sheet, ExportOptions options, int rows_per_page, int p) {
    const int n = rows_per_page;
    excel_set_row_height(sheet, 17, p, p + n);
    if (options.page_format != PAGE_LETTER) excel_set_row_height(sheet, 19, p, p);
    excel_set_row_height(sheet, 16, p + 1, p + 4);
    if (options.page_format == PAGE_LETTER) {
        excel_set_row_height(sheet, 15, p + 5, p + 5);
        excel_set_row_height(sheet, 16, p + 6, p + n);
    }
}

void excel_print_page(IDispatch* sheet, const ExportOptions& options, int column, int row, int columns, int rows) {
    const PrintedPaper& paper = options.page_format == PAGE_LETTER ? kLetter : kA4;
    DispatchPtr page(excel_range(sheet, column, row, column + columns - 1, row + rows - 1));
    if (!page.get()) return;
    if (row > 1) excel_page_break_before(sheet, page.get(), true);
    if (column > 1) excel_page_break_before(sheet, page.get(), false);
    double width = 0, height = 0;
    excel_range_size(page.get(), width, height);
    if (width <= 0 || height <= 0) return;
    // The pages of a sheet share its scale: the smallest any of them needs.
    const double fits = std::min(paper.width / width, paper.height / height);
    const int percent = std::clamp(static_cast<int>(std::floor(kFullSize * fits)), kLeastZoom, kFullSize);
    excel_set_print_zoom(sheet, paper.code, std::min(percent, excel_print_zoom(sheet)));
}
