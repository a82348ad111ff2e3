// The DC ripple, voltage fluctuation and frequency variation workbooks: one "Caldrix Report"
// sheet each, run inside the Excel report frame, which saves, shows and fails the workbook.
#include <exception>
#include <functional>
#include <string>

#include "app/eng_number.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "export/excel_operations.h"
#include "export/excel_blocks.h"
#include "export/excel_report_frame.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "immunity/immunity_records.h"
#include "reports/dips_report_texts.h"
#include "reports/report_sheet.h"
#include "reports/source_report_texts.h"

namespace {

constexpr int kTitleSize = 15;

void run_sheet(int kind, TestDate date, const ExportOptions& options, HWND dialog,
               const std::function<void(ExcelReportFrame&, IDispatch*)>& content) {
    try {
        ExcelReportFrame frame(kind, options, dialog, 0);
        frame.run({}, [&](ExcelReportFrame& f) {
            f.page_counter = 1;
            f.progress_total(1);
            IDispatch* sheet = f.report_sheet();
            report_sheet_head(f, sheet, date, kTitleSize);
            report_sheet_source_and_eut(sheet, false);
            content(f, sheet);
            f.progress_step();
        });
    } catch (const std::exception& e) {
        export_outcome_fail(std::string("the Excel report failed: ") + e.what());
    }
}

ReportRowLook formatted(const char* number_format, bool after) {
    ReportRowLook look;
    look.number_format = number_format;
    look.format_after = after;
    return look;
}

// Rows 19 to 30: the test's own description of the equipment and its set-up.
void equipment_setup_rows(IDispatch* sheet, const ImmunityDescription& d) {
    ReportRowLook grey;
    grey.na_grey = true;
    report_sheet_row(sheet, 19, "EUT Type", fixed_text(d.eut_type), grey);
    report_sheet_row(sheet, 20, "Input Port", fixed_text(d.input_port), grey);
    report_sheet_row(sheet, 21, "Operating Mode", fixed_text(d.operation_mode), grey);
    report_sheet_row(sheet, 22, "Connections", fixed_text(d.connection), grey);
    report_sheet_row(sheet, 23, "Cables", fixed_text(d.cables), grey);
    report_sheet_row(sheet, 24, "Peripherals", fixed_text(d.peripherals), grey);
    report_sheet_box(sheet, 25, "Setup Notes", fixed_text(d.setup_notes), true);
    report_sheet_box(sheet, 28, "General Notes", fixed_text(d.general_notes), true);
}

// From the "Additional Test Details" heading in row r to the verdict box; the last row.
int closing_rows(IDispatch* sheet, int r, const char* test_notes, int verdict) {
    report_sheet_heading(sheet, r, "Additional Test Details", true);
    r = report_sheet_operator_rows(sheet, r + 1, false);
    report_sheet_box(sheet, r, "Signature", "", false);
    r += 3;
    report_sheet_heading(sheet, r, "Test Results", true);
    report_sheet_box(sheet, r + 1, "TestNotes", test_notes, false);
    r += 4;
    DispatchPtr label(excel_range(sheet, 1, r, REPORT_SHEET_LABEL_LAST, r + 1));
    DispatchPtr value(excel_range(sheet, REPORT_SHEET_LABEL_LAST + 1, r, REPORT_SHEET_LAST, r + 1));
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
    excel_set_alignment(label.get(), xl::kLeft, xl::kCenter);
    excel_set_value(label.get(), 1, 1, "Test Results");
    excel_set_value(value.get(), 1, 1, dips_verdict_text(verdict));
    excel_set_font_color(value.get(), source_verdict_colour(verdict));
    return r + 1;
}

void dc_ripple_sheet(IDispatch* sheet) {
    const DcRippleSettings& s = g_dcripple_settings;
    report_sheet_heading(sheet, 19, "Test Settings", true);
    report_sheet_row(sheet, 20, "Test Type", ripple_type_text(g_dcripple_type));
    report_sheet_row(sheet, 21, "Test Level", ripple_class_text(s.class_index), formatted("0.000", true));
    report_sheet_row(sheet, 22, "Ripple Level", report_text(s.ripple_percent, "%"));
    report_sheet_row(sheet, 23, "DC Voltage", report_text(EngValue(s.dc_voltage), "V"), formatted("0.000", false));
    report_sheet_row(sheet, 24, "Frequency", report_text(EngValue(s.ripple_frequency), "Hz"),
                     formatted("0.000", false));
    report_sheet_row(sheet, 25, "Test Duration", source_duration_text(s.duration_ms));
    report_sheet_heading(sheet, 26, "Additional Test Details", true);
    report_sheet_operator_rows(sheet, 27, false);
    report_sheet_heading(sheet, 33, "Test Results", true);
    report_sheet_box(sheet, 34, "Test Notes", fixed_text(s.notes), false);
    report_sheet_box(sheet, 37, "Signature", "", false);

    DispatchPtr label(excel_range(sheet, 1, 40, REPORT_SHEET_LABEL_LAST, 42));
    DispatchPtr value(excel_range(sheet, REPORT_SHEET_LABEL_LAST + 1, 40, REPORT_SHEET_LAST, 42));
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
    report_sheet_outline(sheet, 1, 1, REPORT_SHEET_LAST, 42);
}

void vfluct_sheet(IDispatch* sheet) {
    const VoltageFluctuationSettings& s = g_vfluct_settings;
    equipment_setup_rows(sheet, s.description);
    report_sheet_heading(sheet, 31, "Test Settings", true);
    report_sheet_row(sheet, 32, "Nominal Voltage (Un)", report_text(s.nominal_voltage, "V"), formatted("0.000", false));
    report_sheet_row(sheet, 33, "Frequency", report_text(s.frequency, "Hz"), formatted("0.000", true));
    report_sheet_row(sheet, 34, "Test Class", vfluct_class_text(s.test_class));
    // Only the levels of the sequences that ran, without gaps; the leading apostrophe keeps the
    // last one a text.
    const struct {
        const char* label;
        const char* sign;
    } levels[] = {{"Un Test Level", "+/-"}, {"Un +10% Un Test Level", "-"}, {"Un -10% Un Test Level", "'+"}};
    int r = 35;
    for (int i = 0; i < 3; ++i)
        if (s.sequence_enabled[i])
            report_sheet_row(sheet, r++, levels[i].label, report_text(levels[i].sign, s.sequence_level[i], "%"));
    const int last = closing_rows(sheet, r, fixed_text(s.notes).c_str(), s.verdict);
    report_sheet_outline(sheet, 1, 1, REPORT_SHEET_LAST, last);
}

void fvar_sheet(IDispatch* sheet) {
    const FrequencyVariationSettings& s = g_fvar_settings;
    equipment_setup_rows(sheet, s.description);
    report_sheet_heading(sheet, 31, "Test Settings", true);
    report_sheet_row(sheet, 32, "Nominal Voltage", report_text(s.nominal_voltage, "V"), formatted("0.000", false));
    report_sheet_row(sheet, 33, "Frequency", report_text(s.frequency, "Hz"), formatted("0.000", true));
    report_sheet_row(sheet, 34, "Test Class", fvar_class_text(s.test_class));
    report_sheet_row(sheet, 35, "Transition time", report_text(s.transition_s, "s"));
    report_sheet_row(sheet, 36, "Fluctuation Upper Limit", report_text("+", s.upper_limit, "%"));
    report_sheet_row(sheet, 37, "Fluctuation Lower Limit", report_text("-", s.lower_limit, "%"));
    const int last = closing_rows(sheet, 38, fixed_text(s.notes).c_str(), s.verdict);
    report_sheet_outline(sheet, 1, 1, REPORT_SHEET_LAST, last);
}

} // namespace

void dcripple_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    run_sheet(EXPORT_DC_RIPPLE_EXCEL, date, options, dialog, [](ExcelReportFrame&, IDispatch* sheet) {
        dc_ripple_sheet(sheet);
    });
}

void vfluct_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    run_sheet(EXPORT_VFLUCT_EXCEL, date, options, dialog, [](ExcelReportFrame&, IDispatch* sheet) {
        vfluct_sheet(sheet);
    });
}

void fvar_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    run_sheet(EXPORT_FVAR_EXCEL, date, options, dialog, [](ExcelReportFrame&, IDispatch* sheet) {
        fvar_sheet(sheet);
    });
}
