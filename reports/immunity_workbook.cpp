// The shared blocks of the immunity workbooks.
#include "reports/immunity_workbook.h"

#include <cstring>
#include <exception>

#include "app/file_utils.h"
#include "app/main_window.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/typed_rating.h"
#include "app/ui_text.h"
#include "comms/connection_record.h"
#include "export/excel_blocks.h"
#include "export/export_outcome.h"
#include "reports/dips_report_texts.h"
#include "reports/flicker_excel_styles.h"
#include "reports/harm_excel_writers.h"
#include "reports/report_texts.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int kLogoMargin = 1;
constexpr int kWhite = hx_rgb(255, 255, 255);

// Looks for carriage returns only, so the text must have been through cell_lines first, which
// leaves no line feeds in it.
bool has_line_break(const std::string& text) { return text.find('\r') != std::string::npos; }

} // namespace

// Copies character by character and turns each line feed into a carriage return, so "a\r\nb\nc"
// comes out as "a\rb\rc". A carriage return that stands alone passes through unchanged, and empty
// text stays empty.
std::string cell_lines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The first half of a pair is dropped here and its line feed becomes the one break;
        // without this a pair would give two. The bound check keeps a carriage return at the very
        // end of the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

// Columns are absolute and inclusive: with c 1, label_last 5 and value_last 14, row 11 becomes
// label A11:E11 and value F11:N11. Each side is merged into one cell across all the look's rows,
// so the text goes in at its top left cell. The values must start right after label_last.
void ImmunityWorkbook::label_value(IDispatch* sheet, int c, int r, int label_last, int value_last, const char* label,
                                   const std::string& value, const RowLook& look) {
    const int last_row = r + look.rows - 1;
    DispatchPtr label_range(excel_range(sheet, c, r, label_last, last_row));
    DispatchPtr value_range(excel_range(sheet, label_last + 1, r, value_last, last_row));
    excel_set_merge_cells(label_range.get());
    excel_set_merge_cells(value_range.get());
    excel_set_interior_color(label_range.get(), EXCEL_LABEL_FILL);
    // A vertical alignment of 0 leaves that setting untouched, so only the horizontal one is set;
    // the same holds for the value cell below.
    if (look.label_vertical != 0) excel_set_alignment(label_range.get(), xl::kLeft, look.label_vertical);
    else excel_set_horizontal_alignment(label_range.get(), xl::kLeft);
    if (look.value_vertical != 0) excel_set_alignment(value_range.get(), look.value_horizontal, look.value_vertical);
    else excel_set_horizontal_alignment(value_range.get(), look.value_horizontal);
    excel_set_border_weight(label_range.get(), xl::kThin);
    excel_set_border_weight(value_range.get(), xl::kThin);
    excel_set_border_linestyle(value_range.get(), xl::kDash);
    excel_set_value(label_range.get(), 1, 1, label);
    // The text format has to be in place before the value arrives, or Excel may read typed text as
    // a number and show "007" as 7. It also wins over a number format that is not marked to follow
    // the value.
    if (look.text_format) excel_set_number_format(value_range.get(), "@");
    else if (look.number_format && !look.format_after) excel_set_number_format(value_range.get(), look.number_format);
    if (look.wrap) excel_set_wrap_text(value_range.get(), 1);
    excel_set_value(value_range.get(), 1, 1, value.c_str());
    // Set once the value is in, this format changes how the cell shows it and not how Excel read
    // it on entry.
    if (look.number_format && look.format_after) excel_set_number_format(value_range.get(), look.number_format);
    // Comes last so that the grey replaces the look set above. Only the value cell changes; the
    // label keeps its own fill.
    if (look.na_grey && text_is_na(value)) {
        excel_set_interior_color(value_range.get(), EXCEL_NA_FILL);
        excel_set_font_color(value_range.get(), EXCEL_NA_FONT);
    }
}

void ImmunityWorkbook::summary_row(IDispatch* sheet, int r, const char* label, const std::string& value,
                                   const RowLook& look) {
    label_value(sheet, 1, r, kSummaryLabelLast, kSummaryLast, label, value, look);
}

// Sets the four outer edges one at a time, so the borders already drawn between the cells inside
// stay as they are. Both corners belong to the area.
void ImmunityWorkbook::outline(IDispatch* sheet, int c1, int r1, int c2, int r2) {
    DispatchPtr area(excel_range(sheet, c1, r1, c2, r2));
    for (int edge : {xl::kEdgeBottom, xl::kEdgeRight, xl::kEdgeLeft, xl::kEdgeTop}) {
        excel_set_edge_linestyle(area.get(), edge, xl::kContinuous);
        excel_set_edge_weight(area.get(), edge, xl::kMedium);
    }
}

// Must run before open_page: it fills the version text that the result pages' heads take, and it
// uses up the first page number.
void ImmunityWorkbook::summary_head(IDispatch* sheet, const char* title_text, int title_size, int j_width) {
    excel_row_heights_header(sheet, options(), f.rows_per_page, 1);
    // Columns A to D and K to N get the same width, 4 times 16, so the two logo areas below match.
    // J takes the width that varies with the page format.
    excel_set_column_width(sheet, 16, 1, 4);
    excel_set_column_width(sheet, 16, 11, 14);
    excel_set_column_width(sheet, 104, 5, 5);
    excel_set_column_width(sheet, j_width, 10, 10);
    excel_set_column_width(sheet, 53, 6, 9);
    excel_set_column_width(sheet, 5, 15, 15);
    excel_print_page(sheet, options(), 1, 1, kSummaryLast, f.rows_per_page);
    {
        DispatchPtr band(excel_range(sheet, 1, 1, kSummaryLast, 1));
        excel_set_interior_color(band.get(), EXCEL_HEADER_BAND_FILL);
        excel_set_border_weight(band.get(), xl::kMedium);
        // The border weight above puts lines round each cell of the band, so the inner ones are
        // removed afterwards to leave only its frame.
        excel_set_edge_linestyle(band.get(), xl::kInsideVertical, xl::kLineStyleNone);
        excel_set_edge_linestyle(band.get(), xl::kInsideHorizontal, xl::kLineStyleNone);
    }
    DispatchPtr left(excel_range(sheet, 1, 1, 6, 1));
    DispatchPtr middle(excel_range(sheet, 7, 1, 9, 1));
    DispatchPtr right(excel_range(sheet, 10, 1, kSummaryLast, 1));
    excel_set_merge_cells(left.get());
    excel_set_merge_cells(middle.get());
    excel_set_merge_cells(right.get());
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, date, true);
    excel_set_value(left.get(), 1, 1, report_text(day, " - ", time).c_str());
    // The text is built before the counter moves on: with counter 1 and total 4 it reads "Page
    // 1/4", and the next page finds 2.
    const std::string page = report_text("            Page ", f.page_counter, "/", f.page_total);
    ++f.page_counter;
    f.progress_step();
    excel_set_value(middle.get(), 1, 1, page.c_str());
    excel_set_horizontal_alignment(middle.get(), xl::kLeft);
    // Exactly four characters are copied whatever they are, so the source text must hold at least
    // four. The result stays in the member because open_page needs it later.
    std::memcpy(version, g_ui_text[1], 4);
    version[4] = '\0';
    excel_set_value(right.get(), 1, 1, report_text(g_ui_text[0], " ", version).c_str());
    excel_set_horizontal_alignment(right.get(), xl::kRight);

    DispatchPtr left_logo(excel_range(sheet, 1, 2, 4, 5));
    DispatchPtr title(excel_range(sheet, 5, 2, 10, 5));
    DispatchPtr right_logo(excel_range(sheet, 11, 2, kSummaryLast, 5));
    excel_set_merge_cells(left_logo.get());
    excel_set_merge_cells(title.get());
    excel_set_merge_cells(right_logo.get());
    excel_add_picture(sheet, left_logo.get(), kLogoMargin, g_logo_path);
    excel_set_interior_color(title.get(), HX_TITLE_BAND);
    excel_set_value(title.get(), 1, 1, title_text);
    excel_set_alignment(title.get(), xl::kCenter, xl::kCenter);
    excel_set_font_color(title.get(), kWhite);
    excel_set_bold(title.get());
    excel_set_font_size(title.get(), title_size);
    // The user's logo goes on the right when its file exists; otherwise the left logo is repeated
    // there.
    excel_add_picture(sheet, right_logo.get(), kLogoMargin, file_exists(g_user_logo_path) ? g_user_logo_path : g_logo_path);
}

void ImmunityWorkbook::summary_top(IDispatch* sheet, int title_size, const RowLook& serial_look) {
    summary_head(sheet, test_kind_title(g_standard_set, g_test_kind), title_size,
                 options().page_format == PAGE_KOREAN_A4 ? 100 : 148);
    // Three looks serve the rows below: plain text, grey when not applicable, and both together.
    // Identifiers such as the model take the text format so that they stay as typed.
    RowLook text;
    text.text_format = true;
    RowLook grey;
    grey.na_grey = true;
    RowLook grey_text = text;
    grey_text.na_grey = true;
    excel_flicker_section_title(sheet, 1, 6, kSummaryLast, "Source Details");
    summary_row(sheet, 7, "Source Model", conn_item(1, g_source_link), text);
    summary_row(sheet, 8, "Source Serial", conn_item(2, g_source_link), text);
    summary_row(sheet, 9, "Source Firmware", conn_item(3, g_source_link), text);
    excel_flicker_section_title(sheet, 1, 10, kSummaryLast, "Equipment Under Test");
    const EutDetails& e = g_eut_details;
    summary_row(sheet, 11, "Brand", fixed_text(e.brand), grey);
    summary_row(sheet, 12, "Model", fixed_text(e.model), grey_text);
    summary_row(sheet, 13, "Serial", fixed_text(e.serial), serial_look);
    summary_row(sheet, 14, "Impedance Network ID", fixed_text(e.impedance_id), grey_text);
    // The ratings differ only in row, label, value and unit. Row 18 is the last one filled here,
    // so the caller's own rows can start at 19.
    const struct {
        int r;
        const char* label;
        std::string typed;
        const char* unit;
    } rated[] = {{15, "Rated Voltage", fixed_text(e.rated_voltage), "V"},
                 {16, "Rated Current", fixed_text(e.rated_current), "A"},
                 {17, "Rated Frequency", fixed_text(e.rated_frequency), "Hz"},
                 {18, "Rated Power", fixed_text(e.rated_power), "W"}};
    for (const auto& q : rated) summary_row(sheet, q.r, q.label, rating_text(q.typed, q.unit), grey);
}

void ImmunityWorkbook::summary_closed_heading(IDispatch* sheet, int r, const char* text) {
    excel_flicker_section_title(sheet, 1, r, kSummaryLast, text);
    DispatchPtr title(excel_range(sheet, 1, r, kSummaryLast, r));
    excel_set_border_linestyle(title.get(), xl::kContinuous);
}

// Takes rows r to r + 2, so the next free row is r + 3.
void ImmunityWorkbook::summary_box(IDispatch* sheet, int r, const char* label, const std::string& note, bool wrap) {
    RowLook look;
    look.rows = 3;
    look.label_vertical = xl::kTop;
    look.value_vertical = xl::kTop;
    const std::string lines = cell_lines(note);
    // A break in the note turns wrapping on even when the caller did not ask, since Excel shows
    // separate lines only in a wrapped cell. The test uses the converted text, where a lone line
    // feed is also found.
    look.wrap = wrap || has_line_break(lines);
    summary_row(sheet, r, label, lines, look);
}

// With r 20 the heading is in row 20, the three single rows in 21 to 23 and the notes in 24 to 26,
// and 27 is returned as the next free row.
int ImmunityWorkbook::summary_details(IDispatch* sheet, int r, bool notes_wrap) {
    RowLook grey;
    grey.na_grey = true;
    RowLook grey_text = grey;
    grey_text.text_format = true;
    const EutDetails& e = g_eut_details;
    summary_closed_heading(sheet, r, "Additional Test Details");
    summary_row(sheet, r + 1, "Operator", fixed_text(e.operator_name), grey_text);
    summary_row(sheet, r + 2, "Lab Name", fixed_text(e.lab_name), grey);
    summary_row(sheet, r + 3, "Location", fixed_text(e.location), grey);
    summary_box(sheet, r + 4, "Notes", fixed_text(e.notes), notes_wrap);
    return r + 7;
}

// Returns the last row used, unlike summary_details, which returns the next free one. With r 20
// the signature box takes rows 27 to 29, the outline ends at 29 and 29 is returned.
int ImmunityWorkbook::summary_closing(IDispatch* sheet, int r, bool notes_wrap, bool with_outline) {
    r = summary_details(sheet, r, notes_wrap);
    summary_box(sheet, r, "Signature", "", false);
    if (with_outline) outline(sheet, 1, 1, kSummaryLast, r + 2);
    return r + 2;
}

// The page starts at row 1 of column c, so pages can stand side by side on one sheet. The version
// text is empty unless summary_head has run on this workbook.
void ImmunityWorkbook::open_page(IDispatch* sheet, int c) {
    excel_row_heights_header(sheet, options(), f.rows_per_page, 1);
    excel_column_layout_b(sheet, c, options().page_format);
    excel_print_page(sheet, options(), c, 1, kPageColumns, f.rows_per_page);
    f.progress_step();
    excel_page_header_immunity(sheet, date, f.page_counter, f.page_total, version, c, 1);
}

// Fills rows r to r + 2. With c 1 the label spans A to C and the notes D to L; the notes are
// aligned left, where summary_box centres them.
void ImmunityWorkbook::notes_rows(IDispatch* sheet, int c, int r, const std::string& notes, bool wrap) {
    RowLook look;
    look.rows = 3;
    look.label_vertical = xl::kTop;
    look.value_horizontal = xl::kLeft;
    look.value_vertical = xl::kTop;
    const std::string lines = cell_lines(notes);
    look.wrap = wrap || has_line_break(lines);
    label_value(sheet, c, r, c + kLabelColumns - 1, c + kPageColumns - 1, "Test Notes", lines, look);
}

void ImmunityWorkbook::verdict_rows(IDispatch* sheet, int c, int r, int verdict) {
    RowLook look;
    look.rows = 2;
    look.label_vertical = xl::kCenter;
    look.value_vertical = xl::kCenter;
    label_value(sheet, c, r, c + kLabelColumns - 1, c + kPageColumns - 1, "Test Results", dips_verdict_text(verdict),
                look);
    // These must be the same cells label_value has just merged for the value, two rows high,
    // because a row look carries no font settings. A change to look.rows has to be made here too.
    DispatchPtr value(excel_range(sheet, c + kLabelColumns, r, c + kPageColumns - 1, r + 1));
    excel_set_bold(value.get());
    excel_set_font_size(value.get(), 20);
    excel_set_font_color(value.get(), dips_verdict_colour(verdict));
}

void immunity_workbook_run(int kind, TestDate date, const ExportOptions& options, HWND dialog,
                           const std::vector<std::string>& sheet_names,
                           const std::function<void(ImmunityWorkbook&)>& content) {
    std::vector<const char*> sheets;
    // The pointers borrow from sheet_names, which must stay unchanged until the run ends.
    for (const std::string& name : sheet_names) sheets.push_back(name.c_str());
    // The caller's options are read only, so the sheet setting is changed in a copy.
    ExportOptions o = options;
    // Every immunity workbook keeps its summary sheet in front of the content sheets.
    o.single_worksheet = 0;
    try {
        // The frame is built inside the try, so an exception from its constructor is recorded like
        // one from the content.
        ExcelReportFrame frame(kind, o, dialog, 0);
        frame.run(sheets, [&](ExcelReportFrame& f) {
            // One workbook object serves the whole run, which lets the version text set with the
            // summary sheet reach every later page.
            ImmunityWorkbook book{f, date};
            content(book);
            // The last step shows the whole total done before the views and the save.
            f.progress_step();
        });
    } catch (const std::exception& e) {
        export_outcome_fail(std::string("the immunity Excel report failed: ") + e.what());
    }
}
