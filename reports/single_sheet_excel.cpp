// The one-page report sheet and the single-sheet Excel reports' run.
#include "reports/single_sheet_excel.h"

#include <cstring>
#include <exception>

#include "app/file_utils.h"
#include "app/main_window.h"
#include "app/text_utils.h"
#include "app/typed_rating.h"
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

// Lays out a one-page Excel report with a row cursor, so that callers name blocks in order and
// give no row numbers. open() draws the head and sets the cursor; each heading, row or box then
// moves it past the previous block before drawing. The cursor stays on the top row of the latest
// block, while a second counter holds the lowest row used, which outline() needs.
// single_sheet_excel_report supplies the Excel frame, runs the caller's blocks inside it and turns
// standard exceptions into a failed export outcome.
constexpr int kResultsLabelSize = 24;
constexpr int kResultsValueSize = 18;
constexpr int kTallRows = 3;

// A typed value that says "n/a" shows grey; `text` keeps one that looks like a number as typed.
RowLook typed_look(bool text) {
    RowLook look;
    look.na_grey = true;
    look.text_format = text;
    return look;
}

} // namespace

void SingleSheetReport::open(const char* title, int title_size, int j_width) {
    book.f.page_counter = 1;
    book.f.progress_total(1);
    book.summary_head(sheet(), title, title_size, j_width);
    row_ = 6;
    // Row 5 is the end of the page head, so an outline drawn with no blocks would enclose just the
    // head.
    last_row_ = 5;
}

// Moves past the block drawn last: from a tall block at row 20 to row 23, from an ordinary one to
// row 21. The flag is cleared here so that its extra height counts once.
void SingleSheetReport::advance() {
    row_ += after_tall_ ? kTallRows : 1;
    after_tall_ = false;
}

void SingleSheetReport::heading(const char* text, bool outlined) {
    // The first heading stays on the row open() chose. It must come before any other block: a row
    // written first would move to row 7, and the heading would then be drawn over it.
    if (!first_heading_) advance();
    first_heading_ = false;
    if (outlined) book.summary_closed_heading(sheet(), row_, text);
    else excel_flicker_section_title(sheet(), 1, row_, ImmunityWorkbook::kSummaryLast, text);
    last_row_ = row_;
}

void SingleSheetReport::row(const char* label, const std::string& value, RowLook look) {
    advance();
    // Overrides the caller's height, because advance() will step just one row past this block.
    look.rows = 1;
    book.label_value(sheet(), 1, row_, ImmunityWorkbook::kSummaryLabelLast, ImmunityWorkbook::kSummaryLast, label, value, look);
    last_row_ = row_;
}

void SingleSheetReport::tall_row(const char* label, const std::string& value) {
    advance();
    RowLook look;
    look.rows = kTallRows;
    look.label_vertical = xl::kTop;
    look.value_vertical = xl::kTop;
    // A note of several lines shows them all; the cell grows no taller than its three rows.
    look.wrap = value.find('\r') != std::string::npos;
    book.label_value(sheet(), 1, row_, ImmunityWorkbook::kSummaryLabelLast, ImmunityWorkbook::kSummaryLast, label, value, look);
    // The cursor stays on the top row; the bottom row is kept apart for the outline. A note at row
    // 30 leaves them at 30 and 32.
    last_row_ = row_ + kTallRows - 1;
    // Set after this block's own advance(), so the three-row step applies to the block that
    // follows.
    after_tall_ = true;
}

void SingleSheetReport::results_box(const std::string* value, int colour) {
    advance();
    IDispatch* s = sheet();
    DispatchPtr label(excel_range(s, 1, row_, ImmunityWorkbook::kSummaryLabelLast, row_ + kTallRows - 1));
    DispatchPtr box(excel_range(s, ImmunityWorkbook::kSummaryLabelLast + 1, row_, ImmunityWorkbook::kSummaryLast, row_ + kTallRows - 1));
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
    // A null pointer leaves the box formatted but empty, and `colour` is then not used.
    if (value) {
        excel_set_font_color(box.get(), colour);
        excel_set_value(box.get(), 1, 1, value->c_str());
    }
    last_row_ = row_ + kTallRows - 1;
    after_tall_ = true;
}

// Uses the lowest row reached so far, so it belongs after the last block; anything added later
// would lie outside the line.
void SingleSheetReport::outline() { book.outline(sheet(), 1, 1, ImmunityWorkbook::kSummaryLast, last_row_); }

// Each branch below writes the same number of rows, ten with the two headings. The blocks that
// follow therefore start on the same row whether or not the analyser measured.
void SingleSheetReport::source_and_instrument(bool analyser_measured, bool inrush_evaluation) {
    RowLook text;
    text.text_format = true;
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
    analyser_row(inrush_evaluation ? "Instrument Serial" : "Serial Number", 2);
    analyser_row(inrush_evaluation ? "Instrument Firmware" : "Firmware Version", 3);
    if (!analyser_measured) {
        row("Calibration Date", "");
    } else if (inrush_evaluation) {
        // No "N/A" here: an analyser without a calibration shows an empty value.
        const CalibrationRow calibration = calibration_row(g_analyser_link);
        row("Instrument Last Calibrated", calibration.stated ? calibration.value : std::string());
    } else {
        const CalibrationRow calibration = calibration_row(g_analyser_link);
        RowLook grey;
        // Grey is allowed only for the "N/A" put in for a missing calibration, not for a stored
        // text that happens to read the same.
        grey.na_grey = !calibration.stated;
        row(calibration.label.c_str(), calibration.value, grey);
    }
    if (!analyser_measured) {
        row("Instrument Version", "");
    } else {
        char option[64] = {};
        // A link that was never identified has no option to name.
        if (g_analyser_link.id_reply[0] != '\0') analyser_option_text(option, &g_analyser_link);
        // An option text that was not filled in stays an empty string and gives an empty value.
        // The inrush evaluation writes it without the text format.
        row("Instrument Version", option, inrush_evaluation ? RowLook{} : text);
    }
}

void SingleSheetReport::equipment_under_test() {
    const EutDetails& e = g_eut_details;
    // Model, serial and network ID use the text look because they may be all digits; the brand and
    // the rated values use the plain one.
    const RowLook grey = typed_look(false), grey_text = typed_look(true);
    heading("Equipment Under Test");
    row("Brand", fixed_text(e.brand), grey);
    row("Model", fixed_text(e.model), grey_text);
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
    for (const auto& q : rated) row(q.label, rating_text(q.typed, q.unit), grey);
}

void SingleSheetReport::additional_details() {
    const EutDetails& e = g_eut_details;
    const RowLook grey = typed_look(false), grey_text = typed_look(true);
    heading("Additional Test Details", true);
    row("Operator", fixed_text(e.operator_name), grey_text);
    row("Lab Name", fixed_text(e.lab_name), grey);
    row("Location", fixed_text(e.location), grey);
    // The line ends are converted before tall_row sees the note, since it decides on wrapping by
    // looking for '\r'.
    tall_row("Notes", cell_lines(fixed_text(e.notes)));
    tall_row("Signature", "");
}

void single_sheet_excel_report(int kind, TestDate date, const ExportOptions& options, HWND dialog,
                               const std::function<void(SingleSheetReport&)>& blocks) {
    try {
        ExcelReportFrame frame(kind, options, dialog, 0);
        frame.run({}, [&](ExcelReportFrame& f) {
            // The report object lives only during this callback, so `blocks` must not keep the
            // reference it is given.
            SingleSheetReport report(f, date);
            blocks(report);
            // The finished page: the dialog's count reaches its total before the save.
            f.progress_step();
        });
    } catch (const std::exception& e) {
        // Standard exceptions that reach this point are recorded and not passed on, so the caller
        // learns of them through the export outcome. Other exception types would still propagate.
        export_outcome_fail(std::string("the Excel report failed: ") + e.what());
    }
}
