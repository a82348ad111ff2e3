// The voltage dips and DC dips Excel reports: one result page per reported event, laid side by
// side on the content sheets, and the summary sheet in front, run inside the Excel report frame,
// which saves, shows and fails the workbook.
#include <cstring>
#include <exception>
#include <functional>
#include <iomanip>
#include <string>
#include <vector>

#include "app/dates.h"
#include "app/eng_number.h"
#include "app/main_window.h"
#include "app/file_utils.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/excel_blocks.h"
#include "export/excel_operations.h"
#include "export/excel_report_frame.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "immunity/dips_config.h"
#include "immunity/immunity_records.h"
#include "reports/dips_report_texts.h"
#include "reports/flicker_excel_styles.h"
#include "reports/harm_excel_writers.h"
#include "reports/immunity_workbook.h"
#include "reports/report_texts.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int kPageColumns = ImmunityWorkbook::kPageColumns;
constexpr int kLabelColumns = ImmunityWorkbook::kLabelColumns;
constexpr int kHeadRows = 10;

constexpr char kDcDipsSheet[] = "Test Results";

// The dips pages on the shared immunity workbook blocks.
struct DipsWorkbook {
    ImmunityWorkbook& b;
    bool voltage_dips;  // else DC dips

    ExcelReportFrame& frame() const { return b.f; }
    void summary(IDispatch* sheet);
    // The first column of result page k, opened with its head.
    int open_page(IDispatch* sheet, int k);
    void voltage_dips_page(IDispatch* sheet, int k, int count, const DipsConfig& config, int j);
    void dc_dips_page(IDispatch* sheet, int k, int count, const DcDipsSetup& setup, int i);
};

void DipsWorkbook::summary(IDispatch* sheet) {
    RowLook grey;
    grey.na_grey = true;
    RowLook grey_text = grey;
    grey_text.text_format = true;
    const std::string serial = fixed_text(g_eut_details.serial);
    const int title_size = voltage_dips && b.options().page_format == PAGE_KOREAN_A4 ? 13 : 15;
    b.summary_top(sheet, title_size, voltage_dips && text_is_na(serial) ? grey : grey_text);
    b.summary_closing(sheet, 19, voltage_dips);
}

int DipsWorkbook::open_page(IDispatch* sheet, int k) {
    const int c = kPageColumns * k + 1;
    b.open_page(sheet, c);
    return c;
}

void DipsWorkbook::voltage_dips_page(IDispatch* sheet, int k, int count, const DipsConfig& config, int j) {
    const int c = open_page(sheet, k);
    const int label_last = c + kLabelColumns - 1, last = c + kPageColumns - 1;
    const DipsEvent& event = config.events[j];
    const ImmunityDescription& d = config.description;
    RowLook grey;
    grey.na_grey = true;
    int r = kHeadRows + 1;
    auto row = [&](const char* label, const std::string& value, const RowLook& look = {}) {
        b.label_value(sheet, c, r, label_last, last, label, value, look);
        r += look.rows;
    };
    excel_flicker_section_title(sheet, c, r++, last, "Equipment Under Test");
    row("EUT Type", fixed_text(d.eut_type), grey);
    row("Input Port", fixed_text(d.input_port), grey);
    row("Operating Mode", fixed_text(d.operation_mode), grey);
    row("Connections", fixed_text(d.connection), grey);
    row("Cables", fixed_text(d.cables), grey);
    row("Peripherals", fixed_text(d.peripherals), grey);
    RowLook notes;
    notes.rows = 3;
    notes.label_vertical = xl::kTop;
    notes.value_vertical = xl::kTop;
    notes.wrap = true;
    row("Setup Notes", cell_lines(fixed_text(d.setup_notes)), notes);
    row("General Notes", cell_lines(fixed_text(d.general_notes)), notes);
    excel_flicker_section_title(sheet, c, r++, last, "Configuration Settings");
    row("Nominal Voltage (UT)", report_text(EngValue(config.nominal_voltage), "V"));
    row("Frequency", report_text(EngValue(config.frequency), "Hz"));
    row("Sequence Class", dips_class_text(config, g_test_kind, false));
    if (config.class_index == 0) row("Sequence Name", fixed_text(config.row_label[j]));
    if (dips_shows_testing_series(g_test_kind, event))
        row("Testing Series", dips_testing_series_text(config.testing_series));
    excel_flicker_section_title(sheet, c, r++, last, report_text("Test Results ", k + 1, "/", count).c_str());
    row("Test Type", dips_event_type_text(event.type));
    row("Test Level", dips_level_text(event));
    row("Duration in cycles", report_text(dips_cycles(config, event)));
    if (event.type == DIPS_DIP || event.type == DIPS_INTERRUPT || event.type == DIPS_DIP_NEGATIVE ||
        event.type == DIPS_INTERRUPT_NEGATIVE)
        row("Phase Angle Offset", report_text(dips_shown_angle(event), " Degrees"));
    b.notes_rows(sheet, c, r, fixed_text(config.event_notes[j]), true);
    r += 3;
    b.verdict_rows(sheet, c, r, config.verdict[j]);
    b.outline(sheet, c, 1, last, r + 1);
}

void DipsWorkbook::dc_dips_page(IDispatch* sheet, int k, int count, const DcDipsSetup& setup, int i) {
    const int c = open_page(sheet, k);
    const int label_last = c + kLabelColumns - 1, last = c + kPageColumns - 1;
    const DcDipEntry entry = dcdips_entry(setup, static_cast<std::size_t>(i));
    excel_flicker_section_title(sheet, c, 11, last, report_text("Test Results ", k + 1, "/", count).c_str());
    b.label_value(sheet, c, 12, label_last, last, "DC Voltage", report_text(EngValue(setup.dc_voltage), "V"));
    b.label_value(sheet, c, 13, label_last, last, "Test Type", dcdips_type_text(entry.type));
    std::string level;
    if (dcdips_is_variation(entry.type))
        level = report_text(std::fixed, std::setprecision(2), entry.level * 100, "% to ", entry.second_level * 100, "%");
    else
        level = report_text(std::fixed, std::setprecision(2), entry.level * 100, "%");
    b.label_value(sheet, c, 14, label_last, last, "Test Level", level);
    b.label_value(sheet, c, 15, label_last, last, "Duration",
                report_text(std::fixed, std::setprecision(3), static_cast<double>(entry.duration_ms) / 1000.0, " s"));
    b.notes_rows(sheet, c, 16, entry.notes, false);
    b.verdict_rows(sheet, c, 19, entry.result);
    b.outline(sheet, c, 1, last, 20);
}

// The names of the configuration sheets, last configuration first: each new sheet goes in front,
// so the tabs end in ascending order.
std::vector<std::string> configuration_sheet_names() {
    std::vector<std::string> names;
    for (int i = static_cast<int>(g_dips_configs.size()) - 1; i >= 0; --i)
        if (!dips_reported_rows(g_dips_configs[static_cast<std::size_t>(i)]).empty())
            names.push_back(report_text("Configuration ", i + 1));
    return names;
}

void run_report(int kind, TestDate date, const ExportOptions& options, HWND dialog,
                const std::vector<std::string>& sheet_names, const std::function<void(DipsWorkbook&)>& content) {
    immunity_workbook_run(kind, date, options, dialog, sheet_names, [&](ImmunityWorkbook& b) {
        DipsWorkbook book{b, kind == EXPORT_DIPS_EXCEL};
        content(book);
    });
}

} // namespace

void dips_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    const std::vector<std::string> names = configuration_sheet_names();
    run_report(EXPORT_DIPS_EXCEL, date, options, dialog, names, [&](DipsWorkbook& book) {
        ExcelReportFrame& f = book.frame();
        f.page_counter = 1;
        f.progress_total(1 + dips_reported_total(g_dips_configs));
        book.summary(f.report_sheet());
        std::size_t sheet = names.size();
        for (std::size_t i = 0; i < g_dips_configs.size(); ++i) {
            const DipsConfig& config = g_dips_configs[i];
            const std::vector<int> rows = dips_reported_rows(config);
            if (rows.empty()) continue;
            IDispatch* content = f.further_sheet(--sheet);
            const int count = static_cast<int>(rows.size());
            for (int k = 0; k < count; ++k) book.voltage_dips_page(content, k, count, config, rows[static_cast<std::size_t>(k)]);
        }
    });
}

void dcdips_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    run_report(EXPORT_DC_DIPS_EXCEL, date, options, dialog, {kDcDipsSheet}, [&](DipsWorkbook& book) {
        ExcelReportFrame& f = book.frame();
        const std::vector<int> rows = dcdips_reported_rows(g_dcdips_setup);
        const int count = static_cast<int>(rows.size());
        f.page_counter = 1;
        f.progress_total(1 + count);
        book.summary(f.report_sheet());
        for (int k = 0; k < count; ++k)
            book.dc_dips_page(f.further_sheet(0), k, count, g_dcdips_setup, rows[static_cast<std::size_t>(k)]);
    });
}
