// The DC ripple, voltage fluctuation and frequency variation workbooks: one "Caldrix Report"
// sheet each, run inside the Excel report frame, which saves, shows and fails the workbook.
#include <functional>
#include <string>

#include "app/eng_number.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "export/excel_operations.h"
#include "export/excel_blocks.h"
#include "export/report_generators.h"
#include "immunity/immunity_records.h"
#include "reports/dips_report_texts.h"
#include "reports/immunity_workbook.h"
#include "reports/source_report_texts.h"

namespace {

// Fills one summary sheet for each of three source tests from that test's global settings. An
// export function passes its sheet writer to run_sheet, which opens the workbook run, draws rows 1
// to 18 and hands over the sheet. The ripple sheet uses fixed rows throughout. The other two share
// equipment_setup_rows for rows 19 to 30, add their settings from row 31, and let closing_rows
// finish the page from whatever row they reached. Rows are plain numbers, so adding one means
// shifting those after it.
constexpr int kTitleSize = 15;
constexpr int kLast = ImmunityWorkbook::kSummaryLast;
constexpr int kLabelLast = ImmunityWorkbook::kSummaryLabelLast;

// Rows 1 to 18 in front of the test's own rows, on the one sheet.
void run_sheet(int kind, TestDate date, const ExportOptions& options, HWND dialog,
               const std::function<void(ImmunityWorkbook&, IDispatch*)>& content) {
    immunity_workbook_run(kind, date, options, dialog, {}, [&](ImmunityWorkbook& book) {
        // The frame is told that it has a single page before anything is drawn on the sheet.
        book.f.page_counter = 1;
        book.f.progress_total(1);
        IDispatch* sheet = book.f.report_sheet();
        RowLook serial;
        serial.na_grey = true;
        serial.text_format = true;
        book.summary_top(sheet, kTitleSize, serial);
        // The content writer starts on row 19 and draws its own outline, since it alone knows the
        // last row.
        content(book, sheet);
    });
}

// `after` chooses whether the number format is applied after the value or before it, which matters
// because Excel interprets a value as it is entered.
RowLook formatted(const char* number_format, bool after) {
    RowLook look;
    look.number_format = number_format;
    look.format_after = after;
    return look;
}

// Rows 19 to 30: the test's own description of the equipment and its set-up.
void equipment_setup_rows(ImmunityWorkbook& book, IDispatch* sheet, const ImmunityDescription& d) {
    RowLook grey;
    grey.na_grey = true;
    book.summary_row(sheet, 19, "EUT Type", fixed_text(d.eut_type), grey);
    book.summary_row(sheet, 20, "Input Port", fixed_text(d.input_port), grey);
    book.summary_row(sheet, 21, "Operating Mode", fixed_text(d.operation_mode), grey);
    book.summary_row(sheet, 22, "Connections", fixed_text(d.connection), grey);
    book.summary_row(sheet, 23, "Cables", fixed_text(d.cables), grey);
    book.summary_row(sheet, 24, "Peripherals", fixed_text(d.peripherals), grey);
    // A box takes three rows: this one fills 25 to 27 and the next 28 to 30, which is why the
    // callers put "Test Settings" on row 31.
    book.summary_box(sheet, 25, "Setup Notes", fixed_text(d.setup_notes), true);
    book.summary_box(sheet, 28, "General Notes", fixed_text(d.general_notes), true);
}

// From the "Additional Test Details" heading in row r to the verdict box, and the outline.
void closing_rows(ImmunityWorkbook& book, IDispatch* sheet, int r, const std::string& test_notes, int verdict) {
    // From here r is the row of the results heading, one below the row that summary_closing
    // returns.
    r = book.summary_closing(sheet, r, false, false) + 1;
    book.summary_closed_heading(sheet, r, "Test Results");
    book.summary_box(sheet, r + 1, "TestNotes", test_notes, false);
    // Steps over the heading and the three-row notes box. With the heading on row 50, the notes
    // fill 51 to 53 and the verdict 54 and 55.
    r += 4;
    DispatchPtr label(excel_range(sheet, 1, r, kLabelLast, r + 1));
    DispatchPtr value(excel_range(sheet, kLabelLast + 1, r, kLast, r + 1));
    excel_set_merge_cells(label.get());
    excel_set_merge_cells(value.get());
    excel_set_interior_color(label.get(), EXCEL_LABEL_FILL);
    excel_set_horizontal_alignment(label.get(), xl::kLeft);
    excel_set_horizontal_alignment(value.get(), xl::kCenter);
    excel_set_border_weight(value.get(), xl::kThin);
    excel_set_border_weight(label.get(), xl::kThin);
    excel_set_border_linestyle(value.get(), xl::kDash);
    excel_set_bold(value.get());
    excel_set_font_size(value.get(), 20);
    // Repeats the left alignment and adds vertical centring, as the label is two rows high.
    excel_set_alignment(label.get(), xl::kLeft, xl::kCenter);
    excel_set_value(label.get(), 1, 1, "Test Results");
    excel_set_value(value.get(), 1, 1, dips_verdict_text(verdict));
    // Wording and colour come from the same verdict number, so they have to be changed together.
    excel_set_font_color(value.get(), source_verdict_colour(verdict));
    // The verdict's second row is the last of the page, so the outline follows the content down
    // when more level rows were written.
    book.outline(sheet, 1, 1, kLast, r + 1);
}

void dc_ripple_sheet(ImmunityWorkbook& book, IDispatch* sheet) {
    const DcRippleSettings& s = g_dcripple_settings;
    book.summary_closed_heading(sheet, 19, "Test Settings");
    book.summary_row(sheet, 20, "Test Type", ripple_type_text(g_dcripple_type));
    // The format is applied after the text here, while the voltage and frequency rows below have
    // it in place before their values.
    book.summary_row(sheet, 21, "Test Level", ripple_class_text(s.class_index), formatted("0.000", true));
    book.summary_row(sheet, 22, "Ripple Level", report_text(s.ripple_percent, "%"));
    // EngValue wraps the number before the unit is added, so the two are meant to be read together
    // as one text.
    book.summary_row(sheet, 23, "DC Voltage", report_text(EngValue(s.dc_voltage), "V"), formatted("0.000", false));
    book.summary_row(sheet, 24, "Frequency", report_text(EngValue(s.ripple_frequency), "Hz"),
                     formatted("0.000", false));
    book.summary_row(sheet, 25, "Test Duration", source_duration_text(s.duration_ms));
    // The details block has rows 26 to 32 to itself; the results heading on row 33 relies on it
    // not growing.
    book.summary_details(sheet, 26, false);
    book.summary_closed_heading(sheet, 33, "Test Results");
    // The two boxes fill rows 34 to 36 and 37 to 39, directly above the results box on rows 40 to
    // 42.
    book.summary_box(sheet, 34, "Test Notes", fixed_text(s.notes), false);
    book.summary_box(sheet, 37, "Signature", "", false);

    // The results box is built here and not through summary_box, because it needs its own fill,
    // larger bold type and centring in both directions.
    DispatchPtr label(excel_range(sheet, 1, 40, kLabelLast, 42));
    DispatchPtr value(excel_range(sheet, kLabelLast + 1, 40, kLast, 42));
    excel_set_merge_cells(label.get());
    excel_set_merge_cells(value.get());
    excel_set_interior_color(label.get(), EXCEL_HEADING_FILL);
    excel_set_alignment(label.get(), xl::kCenter, xl::kCenter);
    excel_set_alignment(value.get(), xl::kCenter, xl::kCenter);
    excel_set_border_weight(value.get(), xl::kMedium);
    excel_set_border_weight(label.get(), xl::kMedium);
    excel_set_value(label.get(), 1, 1, "Results");
    excel_set_font_size(label.get(), 24);
    excel_set_font_size(value.get(), 18);
    excel_set_bold(label.get());
    excel_set_bold(value.get());
    excel_set_value(value.get(), 1, 1, dips_verdict_text(s.verdict));
    excel_set_font_color(value.get(), source_verdict_colour(s.verdict));
    // Row 42 is the bottom of the results box; the two must move together.
    book.outline(sheet, 1, 1, kLast, 42);
}

void vfluct_sheet(ImmunityWorkbook& book, IDispatch* sheet) {
    const VoltageFluctuationSettings& s = g_vfluct_settings;
    equipment_setup_rows(book, sheet, s.description);
    book.summary_closed_heading(sheet, 31, "Test Settings");
    book.summary_row(sheet, 32, "Nominal Voltage (Un)", report_text(s.nominal_voltage, "V"), formatted("0.000", false));
    book.summary_row(sheet, 33, "Frequency", report_text(s.frequency, "Hz"), formatted("0.000", true));
    book.summary_row(sheet, 34, "Test Class", vfluct_class_text(s.test_class));
    // Only the levels of the sequences that ran, without gaps; the leading apostrophe keeps the
    // last one a text.
    const struct {
        const char* label;
        const char* sign;
    } levels[] = {{"Un Test Level", "+/-"}, {"Un +10% Un Test Level", "-"}, {"Un -10% Un Test Level", "'+"}};
    // The next free row, advanced only when a level is printed. With the first and third sequences
    // enabled, their levels take rows 35 and 36 and the closing block starts on 37; with none
    // enabled it starts on 35.
    int r = 35;
    for (int i = 0; i < 3; ++i)
        if (s.sequence_enabled[i])
            book.summary_row(sheet, r++, levels[i].label, report_text(levels[i].sign, s.sequence_level[i], "%"));
    closing_rows(book, sheet, r, fixed_text(s.notes), s.verdict);
}

void fvar_sheet(ImmunityWorkbook& book, IDispatch* sheet) {
    const FrequencyVariationSettings& s = g_fvar_settings;
    equipment_setup_rows(book, sheet, s.description);
    book.summary_closed_heading(sheet, 31, "Test Settings");
    book.summary_row(sheet, 32, "Nominal Voltage", report_text(s.nominal_voltage, "V"), formatted("0.000", false));
    book.summary_row(sheet, 33, "Frequency", report_text(s.frequency, "Hz"), formatted("0.000", true));
    book.summary_row(sheet, 34, "Test Class", fvar_class_text(s.test_class));
    book.summary_row(sheet, 35, "Transition time", report_text(s.transition_s, "s"));
    // The signs of both limits are fixed text placed in front of the stored numbers, not derived
    // from them.
    book.summary_row(sheet, 36, "Fluctuation Upper Limit", report_text("+", s.upper_limit, "%"));
    book.summary_row(sheet, 37, "Fluctuation Lower Limit", report_text("-", s.lower_limit, "%"));
    // Unlike the voltage fluctuation sheet, the settings here have a fixed number of rows, so the
    // closing block can start on a constant row.
    closing_rows(book, sheet, 38, fixed_text(s.notes), s.verdict);
}

} // namespace

// The unnamed job and number are not used. What is printed comes from the ripple globals, which
// must still hold the test being exported when this runs.
void dcripple_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    run_sheet(EXPORT_DC_RIPPLE_EXCEL, date, options, dialog, [](ImmunityWorkbook& book, IDispatch* sheet) {
        dc_ripple_sheet(book, sheet);
    });
}

// The settings are read from their global while the sheet is drawn, not captured when the export
// is requested.
void vfluct_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    run_sheet(EXPORT_VFLUCT_EXCEL, date, options, dialog, [](ImmunityWorkbook& book, IDispatch* sheet) {
        vfluct_sheet(book, sheet);
    });
}

// The export kind passed here must match the sheet writer in the lambda, as nothing else ties the
// two together.
void fvar_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    run_sheet(EXPORT_FVAR_EXCEL, date, options, dialog, [](ImmunityWorkbook& book, IDispatch* sheet) {
        fvar_sheet(book, sheet);
    });
}
