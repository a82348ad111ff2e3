// The one-page report sheet and the single-sheet Excel reports' run.
#include "reports/single_sheet_excel.h"

#include <cstring>
#include <exception>

#include "app/file_utils.h"
#include "app/main_window.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/excel_blocks.h"
#include "export/excel_operations.h"
#include "export/export_outcome.h"
#include "reports/dips_report_texts.h"
#include "reports/flicker_excel_styles.h"
#include "reports/harm_excel_writers.h"
#include "reports/report_texts.h"
#include "wizard/eut_details.h"

namespace {

constexpr int kLogoMargin = 1;
constexpr int kWhite = hx_rgb(255, 255, 255);
constexpr int kResultsLabelSize = 24;
constexpr int kResultsValueSize = 18;
constexpr int kTallRows = 3;

} // namespace

std::string sheet_cell_lines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

bool sheet_has_line_break(const std::string& text) { return text.find('\r') != std::string::npos; }

void sheet_label_value(IDispatch* sheet, int c, int r, int label_last, int value_last, const char* label,
                       const std::string& value, const SheetRowLook& look) {
    const int last_row = r + look.rows - 1;
    const int value_horizontal = look.value_horizontal != 0 ? look.value_horizontal : xl::kCenter;
    DispatchPtr label_range(excel_range(sheet, c, r, label_last, last_row));
    DispatchPtr value_range(excel_range(sheet, label_last + 1, r, value_last, last_row));
    excel_set_merge_cells(label_range.get());
    excel_set_merge_cells(value_range.get());
    excel_set_interior_color(label_range.get(), EXCEL_LABEL_FILL);
    if (look.label_vertical != 0) excel_set_alignment(label_range.get(), xl::kLeft, look.label_vertical);
    else excel_set_horizontal_alignment(label_range.get(), xl::kLeft);
    if (look.value_vertical != 0) excel_set_alignment(value_range.get(), value_horizontal, look.value_vertical);
    else excel_set_horizontal_alignment(value_range.get(), value_horizontal);
    excel_set_border_weight(value_range.get(), xl::kThin);
    excel_set_border_weight(label_range.get(), xl::kThin);
    excel_set_border_linestyle(value_range.get(), xl::kDash);
    excel_set_value(label_range.get(), 1, 1, label);
    if (look.number_format) excel_set_number_format(value_range.get(), look.number_format);
    if (look.wrap) excel_set_wrap_text(value_range.get(), 1);
    excel_set_value(value_range.get(), 1, 1, value.c_str());
    if (look.na_grey && text_is_na(value)) {
        excel_set_interior_color(value_range.get(), EXCEL_NA_FILL);
        excel_set_font_color(value_range.get(), EXCEL_NA_FONT);
    }
}

void sheet_outline(IDispatch* sheet, int c1, int r1, int c2, int r2) {
    DispatchPtr area(excel_range(sheet, c1, r1, c2, r2));
    for (int edge : {xl::kEdgeBottom, xl::kEdgeRight, xl::kEdgeLeft, xl::kEdgeTop}) {
        excel_set_edge_linestyle(area.get(), edge, xl::kContinuous);
        excel_set_edge_weight(area.get(), edge, xl::kMedium);
    }
}

void sheet_page_head(IDispatch* sheet, ExcelReportFrame& f, TestDate date, const char* title, int title_size) {
    {
        DispatchPtr band(excel_range(sheet, 1, 1, kSheetLastColumn, 1));
        excel_set_interior_color(band.get(), EXCEL_HEADER_BAND_FILL);
        excel_set_border_weight(band.get(), xl::kMedium);
        excel_set_edge_linestyle(band.get(), xl::kInsideHorizontal, xl::kLineStyleNone);
        excel_set_edge_linestyle(band.get(), xl::kInsideVertical, xl::kLineStyleNone);
    }
    DispatchPtr left(excel_range(sheet, 1, 1, 6, 1));
    DispatchPtr middle(excel_range(sheet, 7, 1, 9, 1));
    DispatchPtr right(excel_range(sheet, 10, 1, kSheetLastColumn, 1));
    excel_set_merge_cells(left.get());
    excel_set_merge_cells(middle.get());
    excel_set_merge_cells(right.get());
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, date, true);
    excel_set_value(left.get(), 1, 1, report_text(day, " - ", time).c_str());
    const std::string page = report_text("            Page ", f.page_counter, "/", f.page_total);
    ++f.page_counter;
    f.progress_step();
    excel_set_value(middle.get(), 1, 1, page.c_str());
    excel_set_horizontal_alignment(middle.get(), xl::kLeft);
    char version[8] = {};
    std::memcpy(version, g_ui_text[1], 4);
    excel_set_value(right.get(), 1, 1, report_text(g_ui_text[0], " ", version).c_str());
    excel_set_horizontal_alignment(right.get(), xl::kRight);

    DispatchPtr left_logo(excel_range(sheet, 1, 2, 4, 5));
    DispatchPtr title_area(excel_range(sheet, 5, 2, 10, 5));
    DispatchPtr right_logo(excel_range(sheet, 11, 2, kSheetLastColumn, 5));
    excel_set_merge_cells(left_logo.get());
    excel_set_merge_cells(title_area.get());
    excel_set_merge_cells(right_logo.get());
    excel_add_picture(sheet, left_logo.get(), kLogoMargin, g_logo_path);
    excel_set_interior_color(title_area.get(), HX_TITLE_BAND);
    excel_set_value(title_area.get(), 1, 1, title);
    excel_set_alignment(title_area.get(), xl::kCenter, xl::kCenter);
    excel_set_font_color(title_area.get(), kWhite);
    excel_set_bold(title_area.get());
    excel_set_font_size(title_area.get(), title_size);
    excel_add_picture(sheet, right_logo.get(), kLogoMargin,
                      file_exists(g_user_logo_path) ? g_user_logo_path : g_logo_path);
}

void sheet_grid(IDispatch* sheet, const ExportOptions& options, int rows_per_page, int j_width) {
    excel_row_heights_header(sheet, options, rows_per_page, 1);
    excel_set_column_width(sheet, 16, 1, 4);
    excel_set_column_width(sheet, 16, 11, 14);
    excel_set_column_width(sheet, 104, 5, 5);
    excel_set_column_width(sheet, j_width, 10, 10);
    excel_set_column_width(sheet, 53, 6, 9);
    // Column O closes the grid at no width.
    excel_set_column_width(sheet, 5, 15, 15);
}

void SingleSheetReport::open(const char* title, int title_size, int j_width) {
    IDispatch* s = sheet();
    sheet_grid(s, f.options(), f.rows_per_page, j_width);
    f.page_counter = 1;
    f.progress_total(1);
    sheet_page_head(s, f, date_, title, title_size);
    row_ = 6;
    last_row_ = 5;
}

void SingleSheetReport::advance() {
    row_ += after_tall_ ? kTallRows : 1;
    after_tall_ = false;
}

void SingleSheetReport::heading(const char* text, bool outlined) {
    if (!first_heading_) advance();
    first_heading_ = false;
    excel_flicker_section_title(sheet(), 1, row_, kSheetLastColumn, text);
    if (outlined) {
        DispatchPtr area(excel_range(sheet(), 1, row_, kSheetLastColumn, row_));
        excel_set_border_linestyle(area.get(), xl::kContinuous);
    }
    last_row_ = row_;
}

void SingleSheetReport::row(const char* label, const std::string& value, SheetRowLook look) {
    advance();
    look.rows = 1;
    sheet_label_value(sheet(), 1, row_, kSheetLabelLastColumn, kSheetLastColumn, label, value, look);
    last_row_ = row_;
}

void SingleSheetReport::tall_row(const char* label, const std::string& value) {
    advance();
    SheetRowLook look;
    look.rows = kTallRows;
    look.label_vertical = xl::kTop;
    look.value_vertical = xl::kTop;
    // A note of several lines shows them all; the cell grows no taller than its three rows.
    look.wrap = sheet_has_line_break(value);
    sheet_label_value(sheet(), 1, row_, kSheetLabelLastColumn, kSheetLastColumn, label, value, look);
    last_row_ = row_ + kTallRows - 1;
    after_tall_ = true;
}

void SingleSheetReport::results_box(const std::string* value, int colour) {
    advance();
    IDispatch* s = sheet();
    DispatchPtr label(excel_range(s, 1, row_, kSheetLabelLastColumn, row_ + kTallRows - 1));
    DispatchPtr box(excel_range(s, kSheetLabelLastColumn + 1, row_, kSheetLastColumn, row_ + kTallRows - 1));
    excel_set_merge_cells(label.get());
    excel_set_merge_cells(box.get());
    excel_set_interior_color(label.get(), EXCEL_HEADING_FILL);
    excel_set_alignment(label.get(), xl::kCenter, xl::kCenter);
    excel_set_alignment(box.get(), xl::kCenter, xl::kCenter);
    excel_set_border_weight(box.get(), xl::kMedium);
    excel_set_border_weight(label.get(), xl::kMedium);
    excel_set_value(label.get(), 1, 1, "Results");
    excel_set_font_size(label.get(), kResultsLabelSize);
    excel_set_font_size(box.get(), kResultsValueSize);
    excel_set_bold(label.get());
    excel_set_bold(box.get());
    if (value) {
        excel_set_font_color(box.get(), colour);
        excel_set_value(box.get(), 1, 1, value->c_str());
    }
    last_row_ = row_ + kTallRows - 1;
    after_tall_ = true;
}

void SingleSheetReport::outline() { sheet_outline(sheet(), 1, 1, kSheetLastColumn, last_row_); }

void SingleSheetReport::source_and_instrument(bool analyser_measured) {
    SheetRowLook text;
    text.number_format = kTextFormat;
    heading("Source Details");
    row("Source Model", conn_item(1, g_source_link), text);
    row("Source Serial", conn_item(2, g_source_link), text);
    row("Source Firmware", conn_item(3, g_source_link), text);
    heading("Instrument Details");
    auto analyser_row = [&](const char* label, int item) {
        // Without the analyser the row keeps its label and an empty value of no format.
        if (!analyser_measured) row(label, "");
        else row(label, conn_item(item, g_analyser_link), text);
    };
    analyser_row("Instrument Model", 1);
    analyser_row("Serial Number", 2);
    analyser_row("Firmware Version", 3);
    if (!analyser_measured) {
        row("Calibration Date", "");
    } else {
        const CalibrationRow calibration = calibration_row(g_analyser_link);
        SheetRowLook grey;
        grey.na_grey = !calibration.stated;
        row(calibration.label.c_str(), calibration.value, grey);
    }
    if (!analyser_measured) {
        row("Instrument Version", "");
    } else {
        char option[64] = {};
        // A link that was never identified has no option to name.
        if (g_analyser_link.id_reply[0] != '\0') analyser_option_text(option, &g_analyser_link);
        row("Instrument Version", option, text);
    }
}

void SingleSheetReport::equipment_under_test() {
    const EutDetails& e = g_eut_details;
    SheetRowLook grey;
    grey.na_grey = true;
    SheetRowLook grey_text = grey;
    grey_text.number_format = kTextFormat;
    heading("Equipment Under Test");
    row("Brand", fixed_text(e.brand), grey);
    row("Model", fixed_text(e.model), grey);
    row("Serial", fixed_text(e.serial), grey_text);
    row("Impedance Network ID", fixed_text(e.impedance_id), grey_text);
    const struct {
        const char* label;
        std::string typed;
        const char* unit;
    } rated[] = {{"Rated Voltage", fixed_text(e.rated_voltage), "V"},
                 {"Rated Current", fixed_text(e.rated_current), "A"},
                 {"Rated Frequency", fixed_text(e.rated_frequency), "Hz"},
                 {"Rated Power", fixed_text(e.rated_power), "W"}};
    for (const auto& q : rated) row(q.label, dips_rated_text(q.typed, q.unit), grey);
}

void single_sheet_excel_report(int kind, TestDate date, const ExportOptions& options, HWND dialog,
                               const std::function<void(SingleSheetReport&)>& blocks) {
    try {
        ExcelReportFrame frame(kind, options, dialog, 0);
        frame.run({}, [&](ExcelReportFrame& f) {
            SingleSheetReport report(f, date);
            blocks(report);
            // The finished page: the dialog's count reaches its total before the save.
            f.progress_step();
        });
    } catch (const std::exception& e) {
        export_outcome_fail(std::string("the Excel report failed: ") + e.what());
    }
}
