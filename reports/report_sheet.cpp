// The summary page blocks the immunity workbooks share.
#include "reports/report_sheet.h"

#include "app/file_utils.h"
#include "app/main_window.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/connection_record.h"
#include "export/excel_blocks.h"
#include "export/excel_report_frame.h"
#include "reports/dips_report_texts.h"
#include "reports/flicker_excel_styles.h"
#include "reports/harm_excel_writers.h"
#include "reports/report_texts.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

// Draws the shared summary page directly into an Excel sheet, at row numbers that are partly fixed
// here and partly given by the caller. The head takes rows 1 to 5 and the source and equipment
// block rows 6 to 18; the operator block starts where the caller says and returns the next free
// row. Label and value pairs, note boxes included, end in report_sheet_row, steered by a
// ReportRowLook. The device and equipment texts come from globals, read at the moment of drawing,
// and the head also advances the frame's page counter and progress.
constexpr int kLogoMargin = 1;
constexpr int kWhite = hx_rgb(255, 255, 255);

// Looks for '\r' alone, so the text must have passed through report_cell_lines first; a bare '\n'
// would not be found.
bool has_line_break(const std::string& text) { return text.find('\r') != std::string::npos; }

ReportRowLook box_look(bool wrap) {
    ReportRowLook look;
    look.rows = 3;
    look.label_vertical = xl::kTop;
    look.value_vertical = xl::kTop;
    look.wrap = wrap;
    return look;
}

} // namespace

// Gives one '\r' per line end, whatever its form. In "a\r\nb" the '\r' is skipped because '\n'
// follows, and the '\n' is then written as '\r', giving "a\rb". A lone '\r' is kept, also at the
// very end of the text.
std::string report_cell_lines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

void report_sheet_row(IDispatch* sheet, int c, int r, int label_last, int value_last, const char* label,
                      const std::string& value, const ReportRowLook& look) {
    // The last row is inclusive: a box of three rows at row 20 ends on row 22, so the next block
    // belongs on row 23.
    const int last_row = r + look.rows - 1;
    DispatchPtr label_range(excel_range(sheet, c, r, label_last, last_row));
    DispatchPtr value_range(excel_range(sheet, label_last + 1, r, value_last, last_row));
    excel_set_merge_cells(label_range.get());
    excel_set_merge_cells(value_range.get());
    excel_set_interior_color(label_range.get(), EXCEL_LABEL_FILL);
    if (look.label_vertical != 0) excel_set_alignment(label_range.get(), xl::kLeft, look.label_vertical);
    else excel_set_horizontal_alignment(label_range.get(), xl::kLeft);
    if (look.value_vertical != 0) excel_set_alignment(value_range.get(), look.value_horizontal, look.value_vertical);
    else excel_set_horizontal_alignment(value_range.get(), look.value_horizontal);
    excel_set_border_weight(label_range.get(), xl::kThin);
    excel_set_border_weight(value_range.get(), xl::kThin);
    excel_set_border_linestyle(value_range.get(), xl::kDash);
    excel_set_value(label_range.get(), 1, 1, label);
    // The text format has to be in place before the value is written; otherwise Excel would turn a
    // serial such as "00123" into the number 123.
    if (look.text_format) excel_set_number_format(value_range.get(), "@");
    if (look.number_format && !look.format_after) excel_set_number_format(value_range.get(), look.number_format);
    if (look.wrap) excel_set_wrap_text(value_range.get(), 1);
    excel_set_value(value_range.get(), 1, 1, value.c_str());
    // The same number format as above, for looks that want it applied to a cell that already holds
    // its value. Only one of the two places runs for a given look.
    if (look.number_format && look.format_after) excel_set_number_format(value_range.get(), look.number_format);
    // The grey look depends on the value as well as on the flag, so a caller can set na_grey for a
    // whole group of rows and ordinary values keep their colours.
    if (look.na_grey && text_is_na(value)) {
        excel_set_interior_color(value_range.get(), EXCEL_NA_FILL);
        excel_set_font_color(value_range.get(), EXCEL_NA_FONT);
    }
}

// The section title is drawn in both cases; `closed` only adds the line style over the same cells
// afterwards.
void report_sheet_heading(IDispatch* sheet, int r, const char* text, bool closed) {
    excel_flicker_section_title(sheet, 1, r, REPORT_SHEET_LAST, text);
    if (!closed) return;
    DispatchPtr title(excel_range(sheet, 1, r, REPORT_SHEET_LAST, r));
    excel_set_border_linestyle(title.get(), xl::kContinuous);
}

void report_sheet_box(IDispatch* sheet, int r, const char* label, const std::string& note, bool wrap) {
    // Line ends are converted before the test for wrapping, which knows only '\r'. A note of
    // several lines therefore wraps even when the caller passes false for `wrap`.
    const std::string lines = report_cell_lines(note);
    report_sheet_row(sheet, r, label, lines, box_look(wrap || has_line_break(lines)));
}

void report_sheet_outline(IDispatch* sheet, int c1, int r1, int c2, int r2) {
    DispatchPtr area(excel_range(sheet, c1, r1, c2, r2));
    // Only the four outer edges are touched, so the borders of the rows inside the area stay as
    // they were drawn.
    for (int edge : {xl::kEdgeBottom, xl::kEdgeRight, xl::kEdgeLeft, xl::kEdgeTop}) {
        excel_set_edge_linestyle(area.get(), edge, xl::kContinuous);
        excel_set_edge_weight(area.get(), edge, xl::kMedium);
    }
}

void report_sheet_head(ExcelReportFrame& f, IDispatch* sheet, TestDate date, int title_size) {
    const ExportOptions& options = f.options();
    excel_row_heights_header(sheet, options, f.rows_per_page, 1);
    excel_set_column_width(sheet, 16, 1, 4);
    excel_set_column_width(sheet, 16, 11, 14);
    excel_set_column_width(sheet, 104, 5, 5);
    // Column J takes up the difference between page formats: 100 for Korean A4 and 148 otherwise.
    // The other columns have the same width in both.
    excel_set_column_width(sheet, options.page_format == PAGE_KOREAN_A4 ? 100 : 148, 10, 10);
    excel_set_column_width(sheet, 53, 6, 9);
    excel_set_column_width(sheet, 5, 15, 15);
    {
        DispatchPtr band(excel_range(sheet, 1, 1, REPORT_SHEET_LAST, 1));
        excel_set_interior_color(band.get(), EXCEL_HEADER_BAND_FILL);
        // The weight applies to the borders of the whole band, so the inside lines are taken away
        // after it.
        excel_set_border_weight(band.get(), xl::kMedium);
        excel_set_edge_linestyle(band.get(), xl::kInsideVertical, xl::kLineStyleNone);
        excel_set_edge_linestyle(band.get(), xl::kInsideHorizontal, xl::kLineStyleNone);
    }
    DispatchPtr left(excel_range(sheet, 1, 1, 6, 1));
    DispatchPtr middle(excel_range(sheet, 7, 1, 9, 1));
    DispatchPtr right(excel_range(sheet, 10, 1, REPORT_SHEET_LAST, 1));
    excel_set_merge_cells(left.get());
    excel_set_merge_cells(middle.get());
    excel_set_merge_cells(right.get());
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, date, true);
    excel_set_value(left.get(), 1, 1, report_text(day, " - ", time).c_str());
    const std::string page = report_text("            Page ", f.page_counter, "/", f.page_total);
    // The counter moves on after its value has gone into the page text, so it must hold this
    // page's number on entry. Drawing a second head with the same frame prints the next number.
    ++f.page_counter;
    f.progress_step();
    excel_set_value(middle.get(), 1, 1, page.c_str());
    excel_set_horizontal_alignment(middle.get(), xl::kLeft);
    // At most four characters of the second text are shown; a shorter one appears whole.
    excel_set_value(right.get(), 1, 1, report_text(g_ui_text[0], " ", std::string(g_ui_text[1]).substr(0, 4)).c_str());
    excel_set_horizontal_alignment(right.get(), xl::kRight);

    DispatchPtr left_logo(excel_range(sheet, 1, 2, 4, 5));
    DispatchPtr title(excel_range(sheet, 5, 2, 10, 5));
    DispatchPtr right_logo(excel_range(sheet, 11, 2, REPORT_SHEET_LAST, 5));
    excel_set_merge_cells(left_logo.get());
    excel_set_merge_cells(title.get());
    excel_set_merge_cells(right_logo.get());
    excel_add_picture(sheet, left_logo.get(), kLogoMargin, g_logo_path);
    excel_set_interior_color(title.get(), HX_TITLE_BAND);
    excel_set_value(title.get(), 1, 1, test_kind_title(g_standard_set, g_test_kind));
    excel_set_alignment(title.get(), xl::kCenter, xl::kCenter);
    excel_set_font_color(title.get(), kWhite);
    excel_set_bold(title.get());
    excel_set_font_size(title.get(), title_size);
    // The right side falls back to the standard logo when the user's logo file does not exist, so
    // both sides then show the same picture.
    excel_add_picture(sheet, right_logo.get(), kLogoMargin, file_exists(g_user_logo_path) ? g_user_logo_path : g_logo_path);
}

void report_sheet_source_and_eut(IDispatch* sheet, bool serial_na_plain) {
    ReportRowLook text;
    text.text_format = true;
    ReportRowLook grey;
    grey.na_grey = true;
    ReportRowLook grey_text = text;
    grey_text.na_grey = true;

    report_sheet_heading(sheet, 6, "Source Details", false);
    report_sheet_row(sheet, 7, "Source Model", conn_item(1, g_source_link), text);
    report_sheet_row(sheet, 8, "Source Serial", conn_item(2, g_source_link), text);
    report_sheet_row(sheet, 9, "Source Firmware", conn_item(3, g_source_link), text);
    report_sheet_heading(sheet, 10, "Equipment Under Test", false);
    const EutDetails& e = g_eut_details;
    const std::string serial = fixed_text(e.serial);
    report_sheet_row(sheet, 11, "Brand", fixed_text(e.brand), grey);
    report_sheet_row(sheet, 12, "Model", fixed_text(e.model), grey_text);
    // With the flag set, a serial of "N/A" loses only the text format and is still greyed. A real
    // serial keeps the text format either way, which preserves leading zeros.
    report_sheet_row(sheet, 13, "Serial", serial, serial_na_plain && text_is_na(serial) ? grey : grey_text);
    report_sheet_row(sheet, 14, "Impedance Network ID", fixed_text(e.impedance_id), grey_text);
    // The row numbers are part of the table and continue from row 14. A caller placing its own
    // block after this one relies on the last being row 18.
    const struct {
        int r;
        const char* label;
        std::string typed;
        const char* unit;
    } rated[] = {{15, "Rated Voltage", fixed_text(e.rated_voltage), "V"},
                 {16, "Rated Current", fixed_text(e.rated_current), "A"},
                 {17, "Rated Frequency", fixed_text(e.rated_frequency), "Hz"},
                 {18, "Rated Power", fixed_text(e.rated_power), "W"}};
    for (const auto& q : rated) report_sheet_row(sheet, q.r, q.label, dips_rated_text(q.typed, q.unit), grey);
}

int report_sheet_operator_rows(IDispatch* sheet, int r, bool wrap_notes) {
    ReportRowLook grey;
    grey.na_grey = true;
    ReportRowLook grey_text = grey;
    grey_text.text_format = true;
    const EutDetails& e = g_eut_details;
    report_sheet_row(sheet, r, "Operator", fixed_text(e.operator_name), grey_text);
    report_sheet_row(sheet, r + 1, "Lab Name", fixed_text(e.lab_name), grey);
    report_sheet_row(sheet, r + 2, "Location", fixed_text(e.location), grey);
    report_sheet_box(sheet, r + 3, "Notes", fixed_text(e.notes), wrap_notes);
    // The notes box covers r + 3 to r + 5. Called with row 20, the block fills rows 20 to 25 and
    // returns 26.
    return r + 6;
}
