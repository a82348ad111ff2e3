// The harmonics workbook's cell writers. Each builds the ranges it needs, styles them in a fixed
// order, writes its text last (unless a format must come first) and releases the ranges, also
// when a failed call ends the report.
#include "reports/harm_excel_writers.h"

#include <string>
#include <vector>

#include "app/file_utils.h"
#include "app/main_window.h"
#include "app/ui_text.h"
#include "export/excel_automation.h"
#include "export/excel_operations.h"
#include "export/text16.h"

namespace {

// Font size shared by section titles, label cells and table headers, so changing it alters all
// three.
constexpr int kTitleSizes = 10;
constexpr int kTitleBlockSize = 15;
constexpr int kLogoMargin = 1;

// A null text writes nothing, so the range keeps its styling and whatever it held before. Position
// 1, 1 is the top-left cell, the one that holds the value of a merged range.
void put_text(IDispatch* range, const char* text) {
    if (text) excel_set_value(range, 1, 1, text);
}

// Thin dashed cell with a continuous right edge: the look of a value of the report.
void dashed_value(IDispatch* range, int fill, int font) {
    excel_set_merge_cells(range);
    excel_set_horizontal_alignment(range, xl::kCenter);
    excel_set_border_weight(range, xl::kThin);
    excel_set_border_linestyle(range, xl::kDash);
    // This must follow the dash call, which covers the right edge too and would otherwise replace
    // the continuous line.
    excel_set_edge_linestyle(range, xl::kEdgeRight, xl::kContinuous);
    excel_set_interior_color(range, fill);
    excel_set_font_color(range, font);
}

// Converts the ANSI path to UTF-16 for the automation call. The converted string is held in a
// local so that its buffer stays alive until the call returns.
void insert_logo(IDispatch* sheet, IDispatch* range, const char* path) {
    const std::u16string wide = text16_from_ansi(path);
    excel_add_picture_sized(sheet, range, kLogoMargin, wide.c_str());
}

// Here last is an offset from the row's first column, and the value starts w columns in. With w =
// 4 and last = 13 the span is 10, so the value covers column + 4 to column + 13 and ends at column
// + last.
int value_span_one_row(int w, int last) { return last - w + 1; }
int value_span_note(int column, int w, int last) { return last + column - w; }

} // namespace

// Writes a one-row title across extra_columns + 1 columns, because both ends of the range are
// inclusive: column 1 with 13 extra columns covers 1 to 13 + 1 = 14. The row is taken by reference
// and moved on by one, so the caller can write the next line straight away.
void excel_harm_section_title(IDispatch* sheet, int& row, int column, int extra_columns, const char* text) {
    DispatchPtr r(excel_range(sheet, column, row, column + extra_columns, row));
    excel_set_merge_cells(r.get());
    excel_set_interior_color(r.get(), HX_TITLE_FILL);
    put_text(r.get(), text);
    excel_set_alignment(r.get(), xl::kCenter, xl::kCenter);
    excel_set_bold(r.get());
    excel_set_font_size(r.get(), kTitleSizes);
    excel_set_border_weight(r.get(), xl::kMedium);
    // No pause after the title: the automation server is in-process and has nothing to catch up on.
    ++row;
}

// Here cols is a full width, not a count of extra columns: column 1 with cols 4 covers columns 1
// to 4. It needs at least 1, or the range would end before it starts. The row is passed by value,
// so the caller advances it.
void excel_harm_label_cell(IDispatch* sheet, int row, int column, int cols, const char* text) {
    DispatchPtr r(excel_range(sheet, column, row, column + cols - 1, row));
    excel_set_merge_cells(r.get());
    excel_set_interior_color(r.get(), HX_TITLE_FILL);
    excel_set_horizontal_alignment(r.get(), xl::kCenter);
    excel_set_border_weight(r.get(), xl::kThin);
    excel_set_border_linestyle(r.get(), xl::kContinuous);
    excel_set_bold(r.get());
    excel_set_font_size(r.get(), kTitleSizes);
    put_text(r.get(), text);
}

// Merges a block of cols by rows cells: row 5, column 1, cols 4 and rows 2 give rows 5 to 6 and
// columns 1 to 4. No alignment is set, so the sheet's own setting applies.
void excel_harm_value_area(IDispatch* sheet, int row, int column, int cols, int rows, const char* text) {
    DispatchPtr r(excel_range(sheet, column, row, column + cols - 1, row + rows - 1));
    excel_set_merge_cells(r.get());
    excel_set_interior_color(r.get(), HX_LABEL_FILL);
    excel_set_border_weight(r.get(), xl::kThin);
    excel_set_border_linestyle(r.get(), xl::kContinuous);
    put_text(r.get(), text);
}

void excel_harm_value_cell(IDispatch* sheet, int row, int column, int cols, const char* text) {
    excel_harm_value_area(sheet, row, column, cols, 1, text);
}

// Leaves the number format alone, so Excel may turn text that looks like a number or a date into
// one. Use the literal variant when the characters must survive as written.
void excel_harm_text_cell(IDispatch* sheet, int row, int column, int cols, const char* text, int fill, int font) {
    DispatchPtr r(excel_range(sheet, column, row, column + cols - 1, row));
    dashed_value(r.get(), fill, font);
    put_text(r.get(), text);
}

void excel_harm_number_cell(IDispatch* sheet, int row, int column, int cols, const char* text, const char* format,
                            int fill, int font) {
    DispatchPtr r(excel_range(sheet, column, row, column + cols - 1, row));
    dashed_value(r.get(), fill, font);
    put_text(r.get(), text);
    // The text is already in the cell, entered under its existing format so that Excel can read it
    // as a number. The format then changes how that number is displayed, not what is stored.
    excel_set_number_format(r.get(), format);
}

void excel_harm_literal_cell(IDispatch* sheet, int row, int column, int cols, const char* text, int fill, int font) {
    DispatchPtr r(excel_range(sheet, column, row, column + cols - 1, row));
    dashed_value(r.get(), fill, font);
    // "@" is Excel's text format and has to be in place before the value arrives. Otherwise an
    // entry such as "007" would be stored as the number 7, and changing the format afterwards
    // would not bring the zeros back.
    excel_set_number_format(r.get(), "@");
    put_text(r.get(), text);
}

// Label half of a note: three rows high, from row to row + 2, with the text at the top left. It
// pairs with excel_harm_note_text_cell, which covers the same three rows, so the caller must move
// down by three after writing both.
void excel_harm_note_cell(IDispatch* sheet, int row, int column, int cols, const char* text) {
    DispatchPtr r(excel_range(sheet, column, row, column + cols - 1, row + 2));
    excel_set_merge_cells(r.get());
    excel_set_interior_color(r.get(), HX_LABEL_FILL);
    excel_set_alignment(r.get(), xl::kLeft, xl::kTop);
    excel_set_border_weight(r.get(), xl::kThin);
    excel_set_border_linestyle(r.get(), xl::kContinuous);
    put_text(r.get(), text);
}

void excel_harm_note_text_cell(IDispatch* sheet, int row, int column, int cols, const char* text, int fill,
                               int font) {
    DispatchPtr r(excel_range(sheet, column, row, column + cols - 1, row + 2));
    excel_set_merge_cells(r.get());
    excel_set_alignment(r.get(), xl::kLeft, xl::kTop);
    excel_set_border_weight(r.get(), xl::kThin);
    excel_set_border_linestyle(r.get(), xl::kDash);
    // Set after the dashes for the same reason as in dashed_value: the call for the whole border
    // would overwrite it.
    excel_set_edge_linestyle(r.get(), xl::kEdgeRight, xl::kContinuous);
    excel_set_interior_color(r.get(), fill);
    excel_set_font_color(r.get(), font);
    put_text(r.get(), text);
    // Wrapping lets a long note use the three merged rows instead of being cut off at the right
    // edge.
    excel_set_wrap_text_flag(r.get(), true);
}

// Unlike the note cells, this one advances the row itself, by the three rows it merges. A caller
// that adds its own three would leave a gap.
void excel_harm_table_header_cell(IDispatch* sheet, int& row, int column, int cols, const char* text) {
    DispatchPtr r(excel_range(sheet, column, row, column + cols - 1, row + 2));
    excel_set_font_size(r.get(), kTitleSizes);
    excel_set_merge_cells(r.get());
    excel_set_alignment(r.get(), xl::kLeft, xl::kTop);
    put_text(r.get(), text);
    excel_set_wrap_text_flag(r.get(), true);
    row += 3;
}

// Draws a medium outline around a block and leaves inner borders, merging and contents untouched.
// The parameters run row first, while excel_range takes the column first, so the pairs are swapped
// in the call below.
void excel_harm_plain_cell(IDispatch* sheet, int first_row, int first_column, int last_row, int last_column) {
    DispatchPtr r(excel_range(sheet, first_column, first_row, last_column, last_row));
    for (int edge : {xl::kEdgeTop, xl::kEdgeLeft, xl::kEdgeRight, xl::kEdgeBottom})
        excel_set_edge_weight(r.get(), edge, xl::kMedium);
    for (int edge : {xl::kEdgeTop, xl::kEdgeLeft, xl::kEdgeRight, xl::kEdgeBottom})
        excel_set_edge_linestyle(r.get(), edge, xl::kContinuous);
}

// Writes one table row from a tab-separated string. The spans array must hold at least as many
// entries as cells, and so must colours unless it is null. The row is not advanced.
void excel_harm_table_row(IDispatch* sheet, int row, int column, int cells, int total_cols, const int* spans,
                          const char* text, const CellColours* colours) {
    std::vector<std::string> fields;
    if (text) {
        std::string field;
        for (const char* p = text;; ++p) {
            // The terminator closes a field just as a tab does, so the last field needs no
            // trailing tab and empty fields keep their place: "a\t\tb" gives "a", "" and "b". An
            // empty string gives one empty field, and a null text gives none.
            if (*p == '\t' || *p == '\0') {
                fields.push_back(field);
                field.clear();
                if (*p == '\0') break;
            } else {
                field += *p;
            }
        }
    }
    int offset = 0;
    // Each cell starts where the previous one ended. With column 1 and spans 2, 3 the cells cover
    // columns 1 to 2 and 3 to 5.
    for (int i = 0; i < cells; ++i) {
        DispatchPtr r(excel_range(sheet, column + offset, row, column + offset + spans[i] - 1, row));
        // The given flags let a cell set its fill, its font colour, both or neither; what is not
        // given stays as the sheet has it.
        if (colours && colours[i].fill_given) excel_set_interior_color(r.get(), colours[i].fill);
        if (colours && colours[i].font_given) excel_set_font_color(r.get(), colours[i].font);
        excel_set_merge_cells(r.get());
        // With fewer fields than cells the remaining cells are still merged and coloured but get
        // no value. Surplus fields are dropped.
        if (i < static_cast<int>(fields.size())) excel_set_value(r.get(), 1, 1, fields[i].c_str());
        offset += spans[i];
    }
    // Alignment and borders go on in one pass over the full row. This width comes from total_cols,
    // not from the spans, so the caller has to keep their sum equal to it for the borders to match
    // the cells.
    DispatchPtr whole(excel_range(sheet, column, row, column + total_cols - 1, row));
    excel_set_horizontal_alignment(whole.get(), xl::kLeft);
    excel_set_border_weight(whole.get(), xl::kThin);
    excel_set_border_linestyle(whole.get(), xl::kDash);
}

// Writes a one-row band of 14 columns, split into 6 for the date and time, 3 for phase and page,
// and 5 for the text on the right. The stream is the caller's and is emptied before each part, so
// its earlier contents are lost and the last part's text remains in it.
void excel_harm_page_header(IDispatch* sheet, std::ostringstream& scratch, int phase, int& row, int column,
                            int& page_counter, int page_total, TestDate date) {
    DispatchPtr whole(excel_range(sheet, column, row, column + 13, row));
    DispatchPtr left(excel_range(sheet, column, row, column + 5, row));
    DispatchPtr middle(excel_range(sheet, column + 6, row, column + 8, row));
    DispatchPtr right(excel_range(sheet, column + 9, row, column + 13, row));
    excel_set_interior_color(whole.get(), HX_HEADER_FILL);
    excel_set_border_weight(whole.get(), xl::kMedium);
    // The inside lines are removed after the border weight is set on the whole band, so that the
    // three parts read as one strip with just an outline.
    excel_set_edge_linestyle(whole.get(), xl::kInsideHorizontal, xl::kLineStyleNone);
    excel_set_edge_linestyle(whole.get(), xl::kInsideVertical, xl::kLineStyleNone);
    excel_set_merge_cells(left.get());
    excel_set_merge_cells(middle.get());
    excel_set_merge_cells(right.get());

    // Zero-filled so that both buffers are valid strings before the formatting call writes to
    // them.
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, date, true);
    scratch.str("");
    scratch << day << " - " << time;
    put_text(left.get(), scratch.str().c_str());

    scratch.str("");
    // The phase counts from zero and is shown from one. The page number is printed before it is
    // incremented, so the counter must hold the current page on entry: phase 0, counter 3 and
    // total 12 give "Ph:1  Page 3/12", and the counter leaves as 4.
    scratch << "          Ph:" << phase + 1 << "  Page " << page_counter << "/" << page_total;
    ++page_counter;
    excel_set_horizontal_alignment(middle.get(), xl::kLeft);
    put_text(middle.get(), scratch.str().c_str());

    scratch.str("");
    // Just the first four characters of the second text are shown; substr accepts a shorter string
    // and returns all of it.
    scratch << g_ui_text[0] << " " << std::string(g_ui_text[1]).substr(0, 4);
    excel_set_horizontal_alignment(right.get(), xl::kRight);
    put_text(right.get(), scratch.str().c_str());
    ++row;
}

// Builds a block four rows high and 14 columns wide, as wide as the page header: 4 columns for a
// logo, 6 for the title and 4 for a second logo. The row ends just below it.
void excel_harm_title_block(IDispatch* sheet, int& row, int column, const char* title) {
    DispatchPtr left(excel_range(sheet, column, row, column + 3, row + 3));
    DispatchPtr middle(excel_range(sheet, column + 4, row, column + 9, row + 3));
    DispatchPtr right(excel_range(sheet, column + 10, row, column + 13, row + 3));
    excel_set_merge_cells(left.get());
    excel_set_merge_cells(middle.get());
    excel_set_merge_cells(right.get());
    insert_logo(sheet, left.get(), g_logo_path);
    excel_set_interior_color(middle.get(), HX_TITLE_BAND);
    put_text(middle.get(), title);
    excel_set_alignment(middle.get(), xl::kCenter, xl::kCenter);
    excel_set_font_color(middle.get(), HX_WHITE);
    excel_set_bold(middle.get());
    excel_set_font_size(middle.get(), kTitleBlockSize);
    // The right-hand logo is the user's own if its file exists; otherwise the left-hand one is
    // repeated, so that side is not left empty.
    insert_logo(sheet, right.get(), file_exists(g_user_logo_path) ? g_user_logo_path : g_logo_path);
    row += 4;
}

// Writes a legend for the result colours. It calculates no results: the limits are wording only
// and have to agree with the code that colours the table. For an allowance of 8, a difference
// under 4 is Good, 4 to 6 is OK, 6 to 8 is Poor and above 8 is Fail.
void excel_harm_repeatability_key(IDispatch* sheet, int& row, int column) {
    {
        DispatchPtr key(excel_range(sheet, column, row, column, row));
        excel_set_bold(key.get());
        put_text(key.get(), "Key: ");
    }
    struct Line {
        const char* key;
        int fill;  // -1: none
        int font;  // -1: none
        const char* text;
    };
    static const Line lines[] = {
        {"5.000m*", -1, HX_BLACK,
         "For values lower than the min limit (5mA or 0.6% of the Input Current), min limit is used"},
        {"Ignored", HX_IGNORED, HX_WHITE,
         "Since both values are less than 5mA or 0.6% of the Input Current this harmonic is ignored"},
        {"Good", HX_GOOD, -1, "The difference is less than 50% of the allowance"},
        {"OK", HX_OK, -1, "The difference is between 50% of the allowance and 75% of the allowance"},
        {"Poor", HX_POOR, -1, "The difference is between 75% of the allowance and 100% of the allowance"},
        {"Fail", HX_FAIL, -1, "The difference has exceeded the allowance"},
    };
    int r = row + 1;
    for (const Line& line : lines) {
        DispatchPtr key(excel_range(sheet, column, r, column, r));
        DispatchPtr text(excel_range(sheet, column + 1, r, column + 11, r));
        // Tested against zero rather than for truth, because 0 is a valid colour value and just
        // the negative marker means that the colour is left alone.
        if (line.fill >= 0) excel_set_interior_color(key.get(), line.fill);
        if (line.font >= 0) excel_set_font_color(key.get(), line.font);
        excel_set_merge_cells(text.get());
        for (IDispatch* cell : {key.get(), text.get()}) {
            excel_set_border_weight(cell, xl::kThin);
            excel_set_border_linestyle(cell, xl::kContinuous);
        }
        put_text(key.get(), line.key);
        put_text(text.get(), line.text);
        ++r;
    }
    // One heading row plus six legend lines. The number is not tied to the array, so a line added
    // to or removed from it needs the same change here, or the next section would overlap the
    // legend or leave a gap.
    row += 7;
}

void excel_harm_row_label_value(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                const char* value) {
    excel_harm_row_label_value_colored(sheet, row, column, w, last, label, value, HX_WHITE, HX_BLACK);
}

// Writes the label over the first w columns and the value from there to column + last. Both cells
// take the row by value and must share it, so it is advanced once, after the second.
void excel_harm_row_label_value_colored(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                        const char* value, int fill, int font) {
    excel_harm_value_cell(sheet, row, column, w, label);
    excel_harm_text_cell(sheet, row, column + w, value_span_one_row(w, last), value, fill, font);
    ++row;
}

// Same layout as the coloured text row, but the value goes through the number cell, so the given
// format controls its display.
void excel_harm_row_label_number(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                 const char* value, const char* format, int fill, int font) {
    excel_harm_value_cell(sheet, row, column, w, label);
    excel_harm_number_cell(sheet, row, column + w, value_span_one_row(w, last), value, format, fill, font);
    ++row;
}

void excel_harm_row_label_literal(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                  const char* value) {
    excel_harm_row_label_literal_colored(sheet, row, column, w, last, label, value, HX_WHITE, HX_BLACK);
}

// For values such as serial numbers or codes, which Excel must not convert; the literal cell sets
// the text format before writing.
void excel_harm_row_label_literal_colored(IDispatch* sheet, int& row, int column, int w, int last,
                                          const char* label, const char* value, int fill, int font) {
    excel_harm_value_cell(sheet, row, column, w, label);
    excel_harm_literal_cell(sheet, row, column + w, value_span_one_row(w, last), value, fill, font);
    ++row;
}

void excel_harm_row_label_note(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                               const char* value) {
    excel_harm_row_label_note_colored(sheet, row, column, w, last, label, value, HX_WHITE, HX_BLACK);
}

void excel_harm_row_label_note_colored(IDispatch* sheet, int& row, int column, int w, int last, const char* label,
                                       const char* value, int fill, int font) {
    excel_harm_note_cell(sheet, row, column, w, label);
    excel_harm_note_text_cell(sheet, row, column + w, value_span_note(column, w, last), value, fill, font);
    // Matches the three rows that both note cells merge; a smaller step would make the next row
    // run into them.
    row += 3;
}

// Sets widths for the 14 columns from c to c + 13. The outer four on each side are the same for
// both formats, while the middle six are narrower on Korean A4: 94 + 4 x 51 + 118 = 416 against
// 104 + 4 x 53 + 148 = 464.
void excel_harm_table_column_widths(IDispatch* sheet, const ExportOptions& options, int c) {
    const bool korean = options.page_format == PAGE_KOREAN_A4;
    excel_set_column_width(sheet, 16, c, c + 3);
    excel_set_column_width(sheet, 16, c + 10, c + 13);
    excel_set_column_width(sheet, korean ? 94 : 104, c + 4, c + 4);
    excel_set_column_width(sheet, korean ? 51 : 53, c + 5, c + 8);
    excel_set_column_width(sheet, korean ? 118 : 148, c + 9, c + 9);
    // The narrow column just past the table is set only in single-worksheet mode; otherwise its
    // width is left as it is.
    if (options.single_worksheet) excel_set_column_width(sheet, 5, c + 14, c + 14);
}

// Sets widths for the 13 columns from c to c + 12. They add up to 550 on Korean A4 and 616
// otherwise, with the difference coming from columns c + 3, c + 4 and c + 6 to c + 10.
void excel_harm_column_widths(IDispatch* sheet, int c, int page_format) {
    const bool korean = page_format == PAGE_KOREAN_A4;
    excel_set_column_width(sheet, 60, c, c);
    excel_set_column_width(sheet, 38, c + 1, c + 1);
    excel_set_column_width(sheet, 37, c + 2, c + 2);
    excel_set_column_width(sheet, 18, c + 5, c + 5);
    excel_set_column_width(sheet, korean ? 21 : 29, c + 3, c + 4);
    excel_set_column_width(sheet, korean ? 55 : 65, c + 6, c + 10);
    // Column c + 8 also lies inside the range set just above, so this call must come second; in
    // the other order it would fall back to 55 or 65.
    excel_set_column_width(sheet, korean ? 60 : 70, c + 8, c + 8);
    excel_set_column_width(sheet, 70, c + 11, c + 11);
    excel_set_column_width(sheet, 5, c + 12, c + 12);
}
