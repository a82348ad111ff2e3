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
#include "reports/report_texts.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int kPageColumns = 12;
constexpr int kLabelColumns = 3;
constexpr int kSummaryLast = 14;      // the summary sheet spans A to N
constexpr int kSummaryLabelLast = 5;  // labels A to E, values F to N
constexpr int kHeadRows = 10;
constexpr int kLogoMargin = 1;
constexpr int kWhite = hx_rgb(255, 255, 255);

constexpr char kDcDipsSheet[] = "Test Results";

// How one label and value row looks.
struct RowLook {
    int rows = 1;
    bool na_grey = false;
    bool text_format = false;
    int label_vertical = 0;  // 0: left as the application has it
    int value_horizontal = xl::kCenter;
    int value_vertical = 0;
    bool wrap = false;
};

// A note keeps all its lines: each line break becomes the cell's own.
std::string cell_lines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

bool has_line_break(const std::string& text) { return text.find('\r') != std::string::npos; }

struct DipsWorkbook {
    ExcelReportFrame& f;
    TestDate date;
    bool voltage_dips;  // else DC dips
    char version[8] = {};

    const ExportOptions& options() const { return f.options(); }

    void label_value(IDispatch* sheet, int c, int r, int label_last, int value_last, const char* label,
                     const std::string& value, const RowLook& look = {});
    void outline(IDispatch* sheet, int c1, int r1, int c2, int r2);
    void summary(IDispatch* sheet);
    void summary_head(IDispatch* sheet);
    // Row heights, column layout, progress and the ten-row head of result page k; its first column.
    int open_page(IDispatch* sheet, int k);
    void verdict_rows(IDispatch* sheet, int c, int r, int verdict);
    void notes_rows(IDispatch* sheet, int c, int r, const std::string& notes, bool wrap);
    void voltage_dips_page(IDispatch* sheet, int k, int count, const DipsConfig& config, int j);
    void dc_dips_page(IDispatch* sheet, int k, int count, const DcDipsSetup& setup, int i);
};

void DipsWorkbook::label_value(IDispatch* sheet, int c, int r, int label_last, int value_last, const char* label,
                               const std::string& value, const RowLook& look) {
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
    if (look.text_format) excel_set_number_format(value_range.get(), "@");
    if (look.wrap) excel_set_wrap_text(value_range.get(), 1);
    excel_set_value(value_range.get(), 1, 1, value.c_str());
    if (look.na_grey && text_is_na(value)) {
        excel_set_interior_color(value_range.get(), EXCEL_NA_FILL);
        excel_set_font_color(value_range.get(), EXCEL_NA_FONT);
    }
}

void DipsWorkbook::outline(IDispatch* sheet, int c1, int r1, int c2, int r2) {
    DispatchPtr area(excel_range(sheet, c1, r1, c2, r2));
    for (int edge : {xl::kEdgeBottom, xl::kEdgeRight, xl::kEdgeLeft, xl::kEdgeTop}) {
        excel_set_edge_linestyle(area.get(), edge, xl::kContinuous);
        excel_set_edge_weight(area.get(), edge, xl::kMedium);
    }
}

// Row 1 and the title between the two logos.
void DipsWorkbook::summary_head(IDispatch* sheet) {
    {
        DispatchPtr band(excel_range(sheet, 1, 1, kSummaryLast, 1));
        excel_set_interior_color(band.get(), EXCEL_HEADER_BAND_FILL);
        excel_set_border_weight(band.get(), xl::kMedium);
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
    const std::string page = report_text("            Page ", f.page_counter, "/", f.page_total);
    ++f.page_counter;
    f.progress_step();
    excel_set_value(middle.get(), 1, 1, page.c_str());
    excel_set_horizontal_alignment(middle.get(), xl::kLeft);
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
    excel_set_value(title.get(), 1, 1, test_kind_title(g_standard_set, g_test_kind));
    excel_set_alignment(title.get(), xl::kCenter, xl::kCenter);
    excel_set_font_color(title.get(), kWhite);
    excel_set_bold(title.get());
    excel_set_font_size(title.get(), voltage_dips && options().page_format == PAGE_KOREAN_A4 ? 13 : 15);
    excel_add_picture(sheet, right_logo.get(), kLogoMargin, file_exists(g_user_logo_path) ? g_user_logo_path : g_logo_path);
}

void DipsWorkbook::summary(IDispatch* sheet) {
    excel_row_heights_header(sheet, options(), f.rows_per_page, 1);
    excel_set_column_width(sheet, 16, 1, 4);
    excel_set_column_width(sheet, 16, 11, 14);
    excel_set_column_width(sheet, 104, 5, 5);
    excel_set_column_width(sheet, options().page_format == PAGE_KOREAN_A4 ? 100 : 148, 10, 10);
    excel_set_column_width(sheet, 53, 6, 9);
    excel_set_column_width(sheet, 5, 15, 15);
    summary_head(sheet);

    auto row = [&](int r, const char* label, const std::string& value, RowLook look) {
        label_value(sheet, 1, r, kSummaryLabelLast, kSummaryLast, label, value, look);
    };
    RowLook text;
    text.text_format = true;
    RowLook grey;
    grey.na_grey = true;
    RowLook grey_text = text;
    grey_text.na_grey = true;

    excel_flicker_section_title(sheet, 1, 6, kSummaryLast, "Source Details");
    row(7, "Source Model", conn_item(1, g_source_link), text);
    row(8, "Source Serial", conn_item(2, g_source_link), text);
    row(9, "Source Firmware", conn_item(3, g_source_link), text);
    excel_flicker_section_title(sheet, 1, 10, kSummaryLast, "Equipment Under Test");
    const EutDetails& e = g_eut_details;
    const std::string serial = fixed_text(e.serial);
    row(11, "Brand", fixed_text(e.brand), grey);
    row(12, "Model", fixed_text(e.model), grey_text);
    row(13, "Serial", serial, voltage_dips && text_is_na(serial) ? grey : grey_text);
    row(14, "Impedance Network ID", fixed_text(e.impedance_id), grey_text);
    const struct {
        int r;
        const char* label;
        std::string typed;
        const char* unit;
    } rated[] = {{15, "Rated Voltage", fixed_text(e.rated_voltage), "V"},
                 {16, "Rated Current", fixed_text(e.rated_current), "A"},
                 {17, "Rated Frequency", fixed_text(e.rated_frequency), "Hz"},
                 {18, "Rated Power", fixed_text(e.rated_power), "W"}};
    for (const auto& q : rated) row(q.r, q.label, dips_rated_text(q.typed, q.unit), grey);
    excel_flicker_section_title(sheet, 1, 19, kSummaryLast, "Additional Test Details");
    {
        DispatchPtr title(excel_range(sheet, 1, 19, kSummaryLast, 19));
        excel_set_border_linestyle(title.get(), xl::kContinuous);
    }
    row(20, "Operator", fixed_text(e.operator_name), grey_text);
    row(21, "Lab Name", fixed_text(e.lab_name), grey);
    row(22, "Location", fixed_text(e.location), grey);
    const std::string notes = cell_lines(fixed_text(e.notes));
    RowLook tall;
    tall.rows = 3;
    tall.label_vertical = xl::kTop;
    tall.value_vertical = xl::kTop;
    RowLook notes_look = tall;
    notes_look.wrap = voltage_dips || has_line_break(notes);
    row(23, "Notes", notes, notes_look);
    row(26, "Signature", "", tall);
    outline(sheet, 1, 1, kSummaryLast, 28);
}

int DipsWorkbook::open_page(IDispatch* sheet, int k) {
    const int c = kPageColumns * k + 1;
    excel_row_heights_header(sheet, options(), f.rows_per_page, 1);
    excel_column_layout_b(sheet, c, options().page_format);
    f.progress_step();
    excel_page_header_immunity(sheet, date, f.page_counter, f.page_total, version, c, 1);
    return c;
}

void DipsWorkbook::notes_rows(IDispatch* sheet, int c, int r, const std::string& notes, bool wrap) {
    RowLook look;
    look.rows = 3;
    look.label_vertical = xl::kTop;
    look.value_horizontal = xl::kLeft;
    look.value_vertical = xl::kTop;
    const std::string lines = cell_lines(notes);
    look.wrap = wrap || has_line_break(lines);
    label_value(sheet, c, r, c + kLabelColumns - 1, c + kPageColumns - 1, "Test Notes", lines, look);
}

void DipsWorkbook::verdict_rows(IDispatch* sheet, int c, int r, int verdict) {
    RowLook look;
    look.rows = 2;
    look.label_vertical = xl::kCenter;
    look.value_vertical = xl::kCenter;
    label_value(sheet, c, r, c + kLabelColumns - 1, c + kPageColumns - 1, "Test Results", dips_verdict_text(verdict),
                look);
    DispatchPtr value(excel_range(sheet, c + kLabelColumns, r, c + kPageColumns - 1, r + 1));
    excel_set_bold(value.get());
    excel_set_font_size(value.get(), 20);
    excel_set_font_color(value.get(), dips_verdict_colour(verdict));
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
        label_value(sheet, c, r, label_last, last, label, value, look);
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
    if (kind_is_three_phase(g_test_kind) && (event.type == DIPS_DIP || event.type == DIPS_DIP_NEGATIVE))
        row("Testing Series", dips_testing_series_text(config.testing_series));
    excel_flicker_section_title(sheet, c, r++, last, report_text("Test Results ", k + 1, "/", count).c_str());
    row("Test Type", dips_event_type_text(event.type));
    row("Test Level", dips_level_text(event));
    row("Duration in cycles", report_text(dips_cycles(config, event)));
    if (event.type == DIPS_DIP || event.type == DIPS_INTERRUPT || event.type == DIPS_DIP_NEGATIVE ||
        event.type == DIPS_INTERRUPT_NEGATIVE)
        row("Phase Angle Offset", report_text(event.start_angle, " Degrees"));
    notes_rows(sheet, c, r, fixed_text(config.event_notes[j]), true);
    r += 3;
    verdict_rows(sheet, c, r, config.verdict[j]);
    outline(sheet, c, 1, last, r + 1);
}

void DipsWorkbook::dc_dips_page(IDispatch* sheet, int k, int count, const DcDipsSetup& setup, int i) {
    const int c = open_page(sheet, k);
    const int label_last = c + kLabelColumns - 1, last = c + kPageColumns - 1;
    const DcDipEntry entry = dcdips_entry(setup, static_cast<std::size_t>(i));
    excel_flicker_section_title(sheet, c, 11, last, report_text("Test Results ", k + 1, "/", count).c_str());
    label_value(sheet, c, 12, label_last, last, "DC Voltage", report_text(EngValue(setup.dc_voltage), "V"));
    label_value(sheet, c, 13, label_last, last, "Test Type", dcdips_type_text(entry.type));
    std::string level;
    if (dcdips_is_variation(entry.type))
        level = report_text(std::fixed, std::setprecision(2), entry.level * 100, "% to ", entry.second_level * 100, "%");
    else
        level = report_text(std::fixed, std::setprecision(2), entry.level * 100, "%");
    label_value(sheet, c, 14, label_last, last, "Test Level", level);
    label_value(sheet, c, 15, label_last, last, "Duration",
                report_text(std::fixed, std::setprecision(3), static_cast<double>(entry.duration_ms) / 1000.0, " s"));
    notes_rows(sheet, c, 16, entry.notes, false);
    verdict_rows(sheet, c, 19, entry.result);
    outline(sheet, c, 1, last, 20);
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
    std::vector<const char*> sheets;
    for (const std::string& name : sheet_names) sheets.push_back(name.c_str());
    ExportOptions o = options;
    // Every immunity workbook keeps its summary sheet in front of the content sheets.
    o.single_worksheet = 0;
    try {
        ExcelReportFrame frame(kind, o, dialog, 0);
        frame.run(sheets, [&](ExcelReportFrame& f) {
            DipsWorkbook book{f, date, kind == EXPORT_DIPS_EXCEL};
            content(book);
            // The last step shows the whole total done before the views and the save.
            f.progress_step();
        });
    } catch (const std::exception& e) {
        export_outcome_fail(std::string("the dips Excel report failed: ") + e.what());
    }
}

} // namespace

void dips_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    const std::vector<std::string> names = configuration_sheet_names();
    run_report(EXPORT_DIPS_EXCEL, date, options, dialog, names, [&](DipsWorkbook& book) {
        ExcelReportFrame& f = book.f;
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
        ExcelReportFrame& f = book.f;
        const std::vector<int> rows = dcdips_reported_rows(g_dcdips_setup);
        const int count = static_cast<int>(rows.size());
        f.page_counter = 1;
        f.progress_total(1 + count);
        book.summary(f.report_sheet());
        for (int k = 0; k < count; ++k)
            book.dc_dips_page(f.further_sheet(0), k, count, g_dcdips_setup, rows[static_cast<std::size_t>(k)]);
    });
}
