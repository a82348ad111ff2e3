// The flicker Excel report: one workbook per exported phase with the report sheet, the inrush
// switching results, the period-by-period flicker results and the PST SUM graph, run inside the
// Excel report frame, which finishes, saves, shows and fails the workbook.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/dates.h"
#include "app/eng_number.h"
#include "app/main_window.h"
#include "app/neighbour_services.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/typed_rating.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "export/excel_blocks.h"
#include "export/excel_operations.h"
#include "export/excel_report_frame.h"
#include "export/export_outcome.h"
#include "export/graph_bitmaps.h"
#include "export/text16.h"
#include "export/report_generators.h"
#include "panes/inrush_data.h"
#include "reports/current_range_label.h"
#include "reports/flicker_excel_rules.h"
#include "reports/flicker_excel_styles.h"
#include "reports/harm_excel_writers.h"
#include "reports/inrush_eval_look.h"
#include "reports/report_files.h"
#include "reports/report_texts.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/limits_tables.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

using limits_tables::DC_LIMIT_PERCENT;
using limits_tables::INRUSH_CURRENT_LIMIT;
using limits_tables::INRUSH_RIPPLE_LIMIT;
using limits_tables::PLT_LIMIT;
using limits_tables::PST_LIMIT;
using limits_tables::TMAX_LIMIT_SECONDS;

// flicker_export_excel passes these names to the frame in the order graph, results, inrush, and
// write() fetches the further sheets by position in that same order.
constexpr char kInrushSheet[] = "Inrush Results";
constexpr char kResultsSheet[] = "Flicker Results";
constexpr char kGraphSheet[] = "PLT Graph";

constexpr int kLast = 14;        // report sheet columns A to N
constexpr int kLabelLast = 5;    // labels A to E, values F to N
// The head takes offsets 0 to 9 from a page's first row, so the first section title stands at
// offset 10.
constexpr int kHeadRows = 10;    // the page head of the other sheets
constexpr int kTableColumns = 12;
// The report fills columns 1 to 14 and column 15 is a narrow gap, which makes 16 the first free
// column.
constexpr int kSingleFirst = 16; // the first block beside the report in a single worksheet
// Twelve table columns and one gap column: in a single worksheet the blocks beside the report
// start at columns 16, 29 and 42.
constexpr int kBand = 13;        // columns of one page beside the report
constexpr int kPictureInset = 5;

constexpr int kSectionFill = hx_rgb(219, 238, 243);
constexpr int kLabelFill = hx_rgb(242, 242, 242);
constexpr int kNaFill = hx_rgb(235, 235, 235), kNaFont = hx_rgb(80, 80, 80);
constexpr int kHeaderBand = hx_rgb(238, 236, 225);
constexpr int kAboveLimitFill = hx_rgb(240, 240, 50);
constexpr int kLowestFill = hx_rgb(80, 80, 255), kHighestFill = hx_rgb(255, 80, 80);
constexpr int kFailedRowFill = hx_rgb(251, 147, 147);
constexpr int kWhite = hx_rgb(255, 255, 255);

// The test kinds whose source voltage is a single-phase one.
bool single_phase_source_label(int kind) {
    // The list decides between two labels for the source voltage. A kind that is not in it is
    // labelled "Source L-N Voltage RMS", so a new single-phase kind has to be added here.
    static constexpr int kinds[] = {1, 2, 3, 4, 5, 10, 30, 32, 33, 35, 36, 37, 80, 82, 84, 86, 88, 90, 95, 97};
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

// Holds what the writing of one phase's workbook shares: the frame, the row cursor, the sheets and
// the values that write() works out before the sections run. It refers to the frame and the series
// without owning them, so it must not outlive either. The first five members are filled by
// position in flicker_export_excel and have to keep their order.
struct FlickerReport {
    ExcelReportFrame& f;
    int p;
    TestDate date;
    ExportOptions options;
    const ExportSeriesPair& series;
    FlickerWorkbookFlags flags{};
    int H = 59;
    // The number of period rows in the results tables, which can be more than the periods
    // measured; the rows beyond them read "N/A".
    int N = 0;
    bool results = false;  // the Flicker Results and PLT Graph pages are written
    double dmax_limit = 0.0;
    int row = 1;  // the next free row of the report sheet
    char version[8] = {};
    // The sheet pointers are borrowed from the frame and are not released here, unlike the ranges,
    // which are held in DispatchPtr. A pointer stays null when its page is not written, except in
    // a single worksheet, where the three below equal this one.
    IDispatch* report = nullptr;
    IDispatch* inrush_sheet = nullptr;
    IDispatch* results_sheet = nullptr;
    IDispatch* graph_sheet = nullptr;

    // Empties the frame's shared stream and hands it out. Only the text is cleared: std::fixed and
    // the precision carry over to the next user, which is why the helpers set what they need and
    // mostly put the precision back to 5. A text must be fetched with text() before s() is called
    // again.
    std::ostringstream& s() {
        f.stream.str("");
        return f.stream;
    }
    std::string text() const { return f.stream.str(); }
    bool single() const { return options.single_worksheet != 0; }
    // A reference to the live global record, not a copy; p was checked against FLICKER_PHASES
    // before the report was built.
    const FlickerPhaseData& data() const { return g_flicker_phase_data[p]; }

    void write();
    void page_header();
    void section_title(IDispatch* sheet, int c, int r, int last, const char* title);
    void detail_row(IDispatch* sheet, int c, int r, int split, int last, const char* label, const std::string& value,
                    bool text_format, int font = -1);
    // Writes at the row cursor and moves it down by one, so the order of the detail calls is the
    // order on the sheet.
    void detail(const char* label, const std::string& value, bool text_format, int font = -1) {
        detail_row(report, 1, row++, kLabelLast, kLast, label, value, text_format, font);
    }
    void instrument_and_source();
    void settings_and_eut();
    void conditions();
    void limits_and_inrush();
    void details_and_results();
    // A current of the inrush evaluation against its limit: 12.346A / 20.000A.
    std::string amps(double value, double limit) {
        // With 12.3456 and 20 this gives "12.346A / 20.000A". The precision goes back to 5
        // afterwards because the stream is shared.
        s() << std::fixed;
        f.stream.precision(3);
        f.stream << value << "A / " << limit << "A";
        f.stream.precision(5);
        return text();
    }
    void open_page(IDispatch* sheet, int c, int r, bool heights, bool layout_b);
    void inrush_page();
    void results_pages();
    void results_row(IDispatch* sheet, int c0, int r, int i);
    void graph_page();
};

// Forwards to the public function so that the flicker sheets and the Print Screen page share one
// title look.
void FlickerReport::section_title(IDispatch* sheet, int c, int r, int last, const char* title) {
    excel_flicker_section_title(sheet, c, r, last, title);
}

// A label over c..split and its value over split + 1..last; "N/A" takes the grey look first.
void FlickerReport::detail_row(IDispatch* sheet, int c, int r, int split, int last, const char* label,
                               const std::string& value, bool text_format, int font) {
    // On the report sheet c = 1, split = 5 and last = 14 give the label A to E and the value F to
    // N.
    DispatchPtr label_range(excel_range(sheet, c, r, split, r));
    DispatchPtr value_range(excel_range(sheet, split + 1, r, last, r));
    excel_set_merge_cells(label_range.get());
    excel_set_merge_cells(value_range.get());
    excel_set_interior_color(label_range.get(), kLabelFill);
    excel_set_horizontal_alignment(label_range.get(), xl::kLeft);
    excel_set_horizontal_alignment(value_range.get(), xl::kCenter);
    excel_set_border_weight(value_range.get(), xl::kThin);
    excel_set_border_weight(label_range.get(), xl::kThin);
    excel_set_border_linestyle(value_range.get(), xl::kDash);
    if (text_is_na(value)) {
        excel_set_interior_color(value_range.get(), kNaFill);
        excel_set_font_color(value_range.get(), kNaFont);
    }
    excel_set_value(label_range.get(), 1, 1, label);
    // The text format has to be in place before the value is written, or Excel would turn a serial
    // such as "00123" into the number 123.
    if (text_format) excel_set_number_format(value_range.get(), "@");
    excel_set_value(value_range.get(), 1, 1, value.c_str());
    // A negative font means no colour of its own. Applied last, a given colour also wins over the
    // grey of an "N/A".
    if (font >= 0) excel_set_font_color(value_range.get(), font);
}

// Fills row 1 of the report sheet. The other pages get their head from
// excel_write_instrument_block through open_page.
void FlickerReport::page_header() {
    DispatchPtr whole(excel_range(report, 1, 1, kLast, 1));
    DispatchPtr left(excel_range(report, 1, 1, 6, 1));
    DispatchPtr middle(excel_range(report, 7, 1, 9, 1));
    DispatchPtr right(excel_range(report, 10, 1, kLast, 1));
    excel_set_interior_color(whole.get(), kHeaderBand);
    excel_set_border_weight(whole.get(), xl::kMedium);
    // The border weight was set on the whole row, so the inner lines are taken away again to make
    // the three merged parts look like one band.
    excel_set_edge_linestyle(whole.get(), xl::kInsideHorizontal, xl::kLineStyleNone);
    excel_set_edge_linestyle(whole.get(), xl::kInsideVertical, xl::kLineStyleNone);
    excel_set_merge_cells(left.get());
    excel_set_merge_cells(middle.get());
    excel_set_merge_cells(right.get());
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, date, true);
    s() << day << " - " << time;
    excel_set_value(left.get(), 1, 1, text().c_str());
    s() << "           Ph:" << p + 1 << "  Page " << f.page_counter << "/" << f.page_total;
    // The counter moves on after its value went into the text, so this page reads "Page 1" and the
    // next head starts from 2.
    ++f.page_counter;
    f.progress_step();
    excel_set_value(middle.get(), 1, 1, text().c_str());
    excel_set_horizontal_alignment(middle.get(), xl::kLeft);
    s() << g_ui_text[0] << " " << std::string(g_ui_text[1]).substr(0, 4);
    excel_set_value(right.get(), 1, 1, text().c_str());
    excel_set_horizontal_alignment(right.get(), xl::kRight);
}

// The order matters. The counts and flags come first because they decide which sheets exist; the
// sections then run from top to bottom along the shared row cursor; limits_and_inrush stores
// dmax_limit, which inrush_page needs for its colouring. The further pages come last.
void FlickerReport::write() {
    H = f.rows_per_page;
    // The clamp keeps a stored period number within the list: -1 becomes 0, and 13 with twelve
    // stored periods becomes 12.
    const int completed = std::clamp(data().current_period, 0, static_cast<int>(data().pst_list.size()));
    flags = flicker_workbook_flags(flicker_reported_periods(data()));
    N = g_flicker_settings.PLT;
    // A cancelled test lists the periods it got through and the interrupted one: with 3 completed,
    // N is 4. Otherwise the table has a row for each period the settings plan.
    if (g_flicker_cancelled) N = completed + 1;
    N = std::max(N, 0);
    results = flicker_results_written(flags, completed, g_flicker_cancelled);
    // Ten head rows, the section title and the column heads take 12 rows of a page, so 59 rows
    // leave 47 for periods. results_pages works out the same number and has to stay in step.
    const int table_rows = H - 12;
    int total = 1 + (flags.inrush_present ? 1 : 0);
    // The division rounds up: with 47 rows to a page, 47 periods need one page and 48 need two.
    // The added 1 is the graph page.
    if (results) total += (N + table_rows - 1) / table_rows + 1;
    // The total has to match the progress steps made later: one in page_header and one in each
    // open_page call.
    f.progress_total(total);
    f.page_counter = 1;

    report = f.report_sheet();
    // Sheets are taken by position, in the order in which flicker_export_excel listed their names.
    // Without results the inrush sheet is therefore number 0, not 2.
    std::size_t k = 0;
    if (!single()) {
        if (results) {
            graph_sheet = f.further_sheet(k++);
            results_sheet = f.further_sheet(k++);
        }
        if (flags.inrush_present) inrush_sheet = f.further_sheet(k++);
    } else {
        // In a single worksheet the pages share the report sheet and are kept apart by their start
        // columns alone.
        inrush_sheet = results_sheet = graph_sheet = report;
    }

    excel_row_heights_header(report, options, H, 1);
    const bool korean = options.page_format == PAGE_KOREAN_A4;
    // The numbers after the sheet are the width, the first column and the last column. The Korean
    // A4 format gets narrower columns in three places.
    excel_set_column_width(report, 16, 1, 4);
    excel_set_column_width(report, 16, 11, 14);
    excel_set_column_width(report, korean ? 94 : 104, 5, 5);
    excel_set_column_width(report, korean ? 51 : 53, 6, 9);
    excel_print_page(report, options, 1, 1, kLast, H);
    excel_set_column_width(report, korean ? 118 : 148, 10, 10);
    // Column 15 is the gap between the report and the first block beside it in a single worksheet.
    excel_set_column_width(report, 5, 15, 15);
    page_header();
    row = 2;
    excel_harm_title_block(report, row, 1, test_kind_title(g_standard_set, g_test_kind));

    instrument_and_source();
    settings_and_eut();
    conditions();
    limits_and_inrush();
    details_and_results();
    if (flags.inrush_present) inrush_page();
    if (results) {
        results_pages();
        graph_page();
    }
}

void FlickerReport::instrument_and_source() {
    section_title(report, 1, row++, kLast, "Instrument Details");
    detail("Instrument Model", conn_item(1, g_analyser_link), true);
    detail("Serial Number", conn_item(2, g_analyser_link), true);
    detail("Firmware Version", conn_item(3, g_analyser_link), true);
    const CalibrationRow cal = calibration_row(g_analyser_link);
    detail(cal.label.c_str(), cal.value, false);
    char option[256] = {};
    try {
        // This call can throw. The report is still worth having without the option text, so the
        // row is then written empty, and clearing the buffer drops anything already put into it.
        analyser_option_text(option, &g_analyser_link);
    } catch (const std::exception&) {
        option[0] = '\0';
    }
    detail("Instrument Version", option, true);
    // Without a source the section is left out altogether, and the sections below move up because
    // they follow the row cursor.
    if (!g_source_settings.using_source) return;
    section_title(report, 1, row++, kLast, "Source Details");
    detail("Source Model", conn_item(1, g_source_link), true);
    detail("Source Serial", conn_item(2, g_source_link), true);
    auto quantity = [&](double v, const char* unit) {
        // Written as a negated comparison so that a NaN also reads "N/A", along with zero and
        // negative values; v <= 0 would let a NaN through.
        if (!(v > 0)) return std::string("N/A");
        s() << EngValue(v) << unit;
        return text();
    };
    detail("Source Frequency", quantity(g_source_settings.frequency_hz, "Hz"), false);
    detail(single_phase_source_label(g_test_kind) ? "Source Voltage RMS" : "Source L-N Voltage RMS",
           quantity(g_source_settings.voltage_v, "V"), false);
}

void FlickerReport::settings_and_eut() {
    const FlickerSettings& fs = g_flicker_settings;
    section_title(report, 1, row++, kLast, "Test Settings");
    // Types 1 to 3 map to entries 1156 to 1158. Any other value leaves the cell empty and does not
    // reach a foreign text.
    detail("Class", fs.MeasureType >= 1 && fs.MeasureType <= 3 ? g_ui_text[1155 + fs.MeasureType] : "", false);
    // The mode texts do not lie side by side (1166 is not among them), so modes 1 to 4 go through
    // this table instead of an offset.
    static constexpr int modes[] = {1165, 1167, 1168, 1169};
    detail("Mode", fs.MeasureMode >= 1 && fs.MeasureMode <= 4 ? g_ui_text[modes[fs.MeasureMode - 1]] : "", false);
    detail("Peak Current Range", test_current_range_label(fs.Current, fs.LowCurrent, p), false);
    // An inrush-only workbook has no Pst or Plt periods to describe, so both rows show the same
    // fixed text in place of the settings.
    if (flags.inrush_only) {
        detail("PST", g_ui_text[1400], false);
        detail("PLT", g_ui_text[1400], false);
    } else {
        s() << std::fixed;
        f.stream.precision(2);
        f.stream << fs.Minutes << " minutes";
        f.stream.precision(3);
        detail("PST", text(), false);
        s() << fs.PLT << " PSTs";
        detail("PLT", text(), false);
    }
    section_title(report, 1, row++, kLast, "Equipment Under Test");
    const EutDetails& e = g_eut_details;
    detail("Brand", fixed_text(e.brand, EUT_FIELD_SIZE), false);
    detail("Model", fixed_text(e.model, EUT_FIELD_SIZE), true);
    detail("Serial", fixed_text(e.serial, EUT_FIELD_SIZE), true);
    detail("Impedance Network ID", fixed_text(e.impedance_id, EUT_FIELD_SIZE), true);
}

void FlickerReport::conditions() {
    section_title(report, 1, row++, kLast, "Test Conditions");
    {
        // The corner cell has no text but is merged and coloured like the labels, so that the
        // heads line up with the columns below.
        DispatchPtr label(excel_range(report, 1, row, kLabelLast, row));
        excel_set_merge_cells(label.get());
        excel_set_interior_color(label.get(), kLabelFill);
        excel_set_horizontal_alignment(label.get(), xl::kLeft);
        excel_set_border_weight(label.get(), xl::kThin);
        for (const auto& [first, last, head] : {std::tuple{6, 9, "User Entered"}, std::tuple{10, 14, "Measured"}}) {
            DispatchPtr cell(excel_range(report, first, row, last, row));
            excel_set_merge_cells(cell.get());
            excel_set_interior_color(cell.get(), kSectionFill);
            excel_set_horizontal_alignment(cell.get(), xl::kCenter);
            excel_set_border_weight(cell.get(), xl::kThin);
            excel_set_bold(cell.get());
            excel_set_font_size(cell.get(), 10);
            excel_set_value(cell.get(), 1, 1, head);
        }
        ++row;
    }
    const EutDetails& e = g_eut_details;
    // An inrush-only test keeps its voltage and frequency in the inrush summary and not in the
    // phase's sample sums, so the flag chooses where the means come from.
    const bool from_inrush = flags.inrush_only;
    // A phase that never took a reading has no measured means: they read "N/A" (-1 below).
    const bool measured = from_inrush || flicker_phase_has_readings(data());
    // The mean is the sum over the count: 460 V over 2 samples gives 230 V. The check on
    // sample_count avoids a division by zero.
    const double vrms = !measured   ? -1.0
                        : from_inrush ? inrush_average_vrms(g_inrush_summary, p)
                                      : (data().sample_count > 0 ? data().vrms_sum / data().sample_count : 0.0);
    const double hz = !measured   ? -1.0
                      : from_inrush ? inrush_average_frequency(g_inrush_summary, p)
                                    : (data().sample_count > 0 ? data().frequency_sum / data().sample_count : 0.0);
    struct Line {
        const char* label;
        std::string typed;
        const char* unit;
        double measured;  // below 0: "N/A"
    };
    // Rated current and rated power have no measured counterpart in this table, so their fixed
    // -1.0 makes the measured cell read "N/A".
    const Line lines[] = {
        {"Rated Voltage", fixed_text(e.rated_voltage, EUT_FIELD_SIZE), "V", vrms},
        {"Rated Current", fixed_text(e.rated_current, EUT_FIELD_SIZE), "A", -1.0},
        {"Rated Frequency", fixed_text(e.rated_frequency, EUT_FIELD_SIZE), "Hz", hz},
        {"Rated Power", fixed_text(e.rated_power, EUT_FIELD_SIZE), "W", -1.0},
    };
    for (const Line& l : lines) {
        DispatchPtr label(excel_range(report, 1, row, kLabelLast, row));
        DispatchPtr typed(excel_range(report, 6, row, 9, row));
        // Inside the loop this name is the cell range and hides the flag declared above; the
        // number itself is l.measured.
        DispatchPtr measured(excel_range(report, 10, row, kLast, row));
        excel_set_merge_cells(label.get());
        excel_set_interior_color(label.get(), kLabelFill);
        excel_set_horizontal_alignment(label.get(), xl::kLeft);
        excel_set_border_weight(label.get(), xl::kThin);
        excel_set_value(label.get(), 1, 1, l.label);
        for (IDispatch* value : {typed.get(), measured.get()}) {
            excel_set_merge_cells(value);
            excel_set_horizontal_alignment(value, xl::kCenter);
            excel_set_border_weight(value, xl::kThin);
            excel_set_border_linestyle(value, xl::kDash);
        }
        // The solid line between the two values goes on after the dashed borders, which would
        // otherwise replace it.
        excel_set_edge_linestyle(typed.get(), xl::kEdgeRight, xl::kContinuous);
        excel_set_edge_linestyle(measured.get(), xl::kEdgeLeft, xl::kContinuous);
        if (text_is_na(l.typed)) {
            excel_set_interior_color(typed.get(), kNaFill);
            excel_set_font_color(typed.get(), kNaFont);
        }
        write_rating(s(), l.typed, l.unit);
        excel_set_value(typed.get(), 1, 1, text().c_str());
        // Zero is a valid reading and is printed with its unit; a negative value stands for "not
        // measured".
        if (l.measured < 0) {
            excel_set_interior_color(measured.get(), kNaFill);
            excel_set_font_color(measured.get(), kNaFont);
            excel_set_value(measured.get(), 1, 1, "N/A");
        } else {
            s() << EngValue(l.measured) << l.unit;
            excel_set_value(measured.get(), 1, 1, text().c_str());
        }
        ++row;
    }
}

// Besides writing its rows, this stores dmax_limit, which inrush_page later compares the running
// averages with. It therefore has to run before that page.
void FlickerReport::limits_and_inrush() {
    const bool earlier = kind_is_flicker_2013_or_hc_2000(g_test_kind);
    const FlickerPhaseData& d = data();
    const FlickerPeriodMaxima maxima = flicker_phase_maxima(p);
    const double dmax = maxima.dmax, dc = maxima.dc, tmax = maxima.tmax;
    dmax_limit = flicker_dmax_limit();
    // A limit of exactly zero means that the test has no Dmax limit.
    const bool no_limit = dmax_limit == 0.0;
    // The value gets four decimals and the limit one: 3.25 against 4 reads "3.2500% (Limit:
    // 4.0%)", and without a limit "3.2500% (No Limit)".
    auto limited = [&](double value, const char* unit, double limit, bool unlimited) {
        s() << std::fixed;
        f.stream.precision(4);
        f.stream << value << unit;
        if (unlimited) {
            f.stream << " (No Limit)";
        } else {
            f.stream.precision(1);
            f.stream << " (Limit: " << limit << unit << ")";
        }
        f.stream.precision(5);
        return text();
    };
    const char* only = g_ui_text[1400];
    // An inrush-only test is left out of this case on purpose: it has no period readings either,
    // but its figures come from the inrush summary.
    const bool unmeasured = !flags.inrush_only && !flicker_phase_has_readings(d);
    detail("D max", flags.inrush_only ? only : unmeasured ? "N/A" : limited(dmax, "%", dmax_limit, no_limit), false);
    // A missing Dmax limit also lifts the Tmax and DC limits, except for the earlier kinds, which
    // keep them.
    const bool later_unlimited = no_limit && !earlier;
    // The inrush-only case of the earlier kinds is settled first. The last branch then serves both
    // the later inrush-only tests, with the summary's peaks, and the measured periods, with their
    // maxima.
    if (flags.inrush_only && earlier) {
        detail("T max", only, false);
        detail("DC max", only, false);
    } else if (unmeasured) {
        detail("T max", "N/A", false);
        detail("DC max", "N/A", false);
    } else {
        const double t = flags.inrush_only ? g_inrush_summary.peak_tmax[p] : tmax;
        const double c = flags.inrush_only ? g_inrush_summary.peak_dc[p] : dc;
        detail("T max", limited(t, " s", TMAX_LIMIT_SECONDS, later_unlimited), false);
        detail("DC max", limited(c, "%", DC_LIMIT_PERCENT, later_unlimited), false);
    }
    // The evaluation rows depend on their own flag and can stand in a report that has no inrush
    // switching results.
    if (flags.eval_entered) {
        detail("Inrush Current", amps(g_inrush_eval_current, INRUSH_CURRENT_LIMIT), false);
        detail("Inrush Ripple", amps(g_inrush_eval_ripple, INRUSH_RIPPLE_LIMIT), false);
        const InrushEvalPrinted verdict = inrush_eval_printed();
        detail("Inrush Evaluation", verdict.words, false, verdict.spreadsheet_colour());
    }
    dmax_limit = flicker_dmax_limit();
    if (flags.inrush_present) {
        // Until a switching besides the extremes counts there is no average, as the tables show.
        const std::optional<double> average = inrush_running_average(g_inrush_summary, p);
        detail("Inrush Test", average ? limited(*average, "%", dmax_limit, dmax_limit == 0.0) : "N/A", false);
    }
    if (flags.inrush_present && !flags.inrush_only) detail("Inrush Results", inrush_results_text(p), false);
}

void FlickerReport::details_and_results() {
    const EutDetails& e = g_eut_details;
    section_title(report, 1, row++, kLast, "Additional Test Details");
    detail("Operator", fixed_text(e.operator_name, EUT_FIELD_SIZE), true);
    detail("Lab Name", fixed_text(e.lab_name, EUT_FIELD_SIZE), false);
    detail("Location", fixed_text(e.location, EUT_FIELD_SIZE), false);
    // Writes a label and a value three rows high and moves the cursor by 3. A null text leaves the
    // value cell empty, which the signature needs; an empty string would still be written as a
    // value.
    auto area = [&](const char* label_text, const std::string* value_text) {
        DispatchPtr label(excel_range(report, 1, row, kLabelLast, row + 2));
        DispatchPtr value(excel_range(report, 6, row, kLast, row + 2));
        excel_set_merge_cells(label.get());
        excel_set_merge_cells(value.get());
        excel_set_interior_color(label.get(), kLabelFill);
        excel_set_alignment(label.get(), xl::kLeft, xl::kTop);
        excel_set_alignment(value.get(), xl::kLeft, xl::kTop);
        excel_set_border_weight(value.get(), xl::kThin);
        excel_set_border_weight(label.get(), xl::kThin);
        excel_set_border_linestyle(value.get(), xl::kDash);
        excel_set_value(label.get(), 1, 1, label_text);
        if (value_text) {
            if (text_is_na(*value_text)) {
                excel_set_interior_color(value.get(), kNaFill);
                excel_set_font_color(value.get(), kNaFont);
            }
            excel_set_value(value.get(), 1, 1, value_text->c_str());
            excel_set_wrap_text_flag(value.get(), true);
        }
        row += 3;
    };
    const std::string notes = fixed_text(e.notes, EUT_NOTES_SIZE);
    area("Notes", &notes);
    area("Signature", nullptr);

    // One verdict gives the words, the tone that picks their colour, and the star that calls for
    // the note under the frame.
    const FlickerVerdictLine verdict = flicker_verdict_line(p);
    {
        DispatchPtr title(excel_range(report, 1, row, kLabelLast, row + 2));
        DispatchPtr value(excel_range(report, 6, row, kLast, row + 2));
        excel_set_merge_cells(title.get());
        excel_set_merge_cells(value.get());
        excel_set_interior_color(title.get(), kSectionFill);
        excel_set_alignment(title.get(), xl::kCenter, xl::kCenter);
        excel_set_alignment(value.get(), xl::kCenter, xl::kCenter);
        excel_set_border_weight(value.get(), xl::kMedium);
        excel_set_border_weight(title.get(), xl::kMedium);
        excel_set_value(title.get(), 1, 1, "Results");
        excel_set_font_size(title.get(), 24);
        excel_set_font_size(value.get(), 18);
        excel_set_bold(title.get());
        excel_set_bold(value.get());
        excel_set_font_color(value.get(), flicker_verdict_colour(verdict.tone));
        s() << "Phase" << p + 1 << ": " << verdict.text;
        excel_set_value(value.get(), 1, 1, text().c_str());
        row += 3;
    }
    {
        // The cursor already stands below the results block, so the frame ends at row - 1. It is
        // drawn after the cells so that its medium edges replace their thin ones.
        DispatchPtr page(excel_range(report, 1, 1, kLast, row - 1));
        for (int edge : {xl::kEdgeTop, xl::kEdgeRight, xl::kEdgeLeft, xl::kEdgeBottom})
            excel_set_edge_weight(page.get(), edge, xl::kMedium);
    }
    if (verdict.starred) {
        std::string standard = test_kind_title(g_standard_set, g_test_kind);
        // The title's first line is enough here. Without a '\r' find returns npos, and the minimum
        // then keeps at most 255 characters.
        standard = standard.substr(0, std::min<std::size_t>(standard.find('\r'), 255));
        char note[1024];
        // The format comes from the text table, so that entry must take the phase's g_flicker_zmax
        // value first and a string second, whatever the wording. A longer result is cut to fit the
        // buffer.
        std::snprintf(note, sizeof note, g_ui_text[1601], g_flicker_zmax[p], standard.c_str());
        // The note stands outside the frame, with one empty row between them.
        DispatchPtr range(excel_range(report, 1, row + 1, kLast, row + 2));
        excel_set_merge_cells(range.get());
        excel_set_value(range.get(), 1, 1, note);
        excel_set_wrap_text_flag(range.get(), true);
        excel_set_font_size(range.get(), 10);
    }
}

// The start of a page on the sheets after the report: the progress step, the layout and the head.
void FlickerReport::open_page(IDispatch* sheet, int c, int r, bool heights, bool layout_b) {
    f.progress_step();
    // Row heights belong to the whole sheet. A page that lies beside the report in a single
    // worksheet finds its rows already sized, so the caller passes false for it.
    if (heights) excel_row_heights_header(sheet, options, H, r);
    if (layout_b) excel_column_layout_b(sheet, c, options.page_format);
    else excel_column_layout_a(sheet, c, options.page_format);
    excel_print_page(sheet, options, c, r, kTableColumns, H);
    excel_write_instrument_block(sheet, options, date, f.page_counter, f.page_total, version, c, r, p);
}

void FlickerReport::inrush_page() {
    IDispatch* sheet = inrush_sheet;
    // Beside the report the page starts at column 16; on its own sheet it starts at column 1.
    const int c = single() ? kSingleFirst : 1, r = 1;
    open_page(sheet, c, r, !single(), false);
    const int last = c + kTableColumns - 1;
    // The offset of the next free row from r. It starts below the head, and the evaluation block
    // moves it by 5 for its title and four rows.
    int t = kHeadRows;
    if (flags.eval_entered) {
        section_title(sheet, c, r + t, last, "Inrush Evaluation");
        {
            DispatchPtr title(excel_range(sheet, c, r + t, last, r + t));
            excel_set_border_linestyle(title.get(), xl::kContinuous);
        }
        s() << g_inrush_eval_minutes << " minutes";
        detail_row(sheet, c, r + t + 1, c + 2, last, "Duration", text(), false);
        detail_row(sheet, c, r + t + 2, c + 2, last, "Inrush Current", amps(g_inrush_eval_current, INRUSH_CURRENT_LIMIT),
                   false);
        detail_row(sheet, c, r + t + 3, c + 2, last, "Inrush Ripple", amps(g_inrush_eval_ripple, INRUSH_RIPPLE_LIMIT),
                   false);
        const InrushEvalPrinted verdict = inrush_eval_printed();
        detail_row(sheet, c, r + t + 4, c + 2, last, "Inrush Evaluation", verdict.words, false,
                   verdict.spreadsheet_colour());
        t += 5;
    }
    section_title(sheet, c, r + t, last, "Inrush Current Results");
    // Each of the four table columns spans three sheet columns, so k = 1 covers c + 3 to c + 5.
    // The returned range is a raw pointer that the caller has to put into a DispatchPtr.
    auto cell = [&](int row_offset, int k) { return excel_range(sheet, c + 3 * k, r + row_offset, c + 3 * k + 2, r + row_offset); };
    const char* heads[] = {"Test Number", "Dmax (%)", "Running Average (%)", "Status"};
    for (int k = 0; k < 4; ++k) {
        DispatchPtr head(cell(t + 1, k));
        excel_set_merge_cells(head.get());
        excel_set_interior_color(head.get(), kLabelFill);
        excel_set_horizontal_alignment(head.get(), xl::kLeft);
        excel_set_border_weight(head.get(), xl::kThin);
        excel_set_value(head.get(), 1, 1, heads[k]);
    }
    // The clamp keeps a wrong stored count from reading past the arrays, which hold INRUSH_TESTS
    // entries.
    const int tests = std::clamp(g_inrush_summary.test_count, 0, INRUSH_TESTS);
    const int lowest = g_inrush_summary.lowest_test[p], highest = g_inrush_summary.highest_test[p];
    // The running average leaves out the lowest and highest tests of the whole series, not of the
    // tests so far. With Dmax 3, 1, 5, 4 the extremes are tests 2 and 3, and the column reads 3,
    // 3, 3, 3.5: the sum stays at 3 until test 4 makes it 7 over 2.
    double sum = 0.0;
    int extremes = 0;
    for (int j = 0; j < tests; ++j) {
        DispatchPtr cells[4];
        for (int k = 0; k < 4; ++k) {
            cells[k].reset(cell(t + 2 + j, k));
            excel_set_merge_cells(cells[k].get());
            excel_set_alignment(cells[k].get(), xl::kLeft, xl::kCenter);
            excel_set_border_weight(cells[k].get(), xl::kThin);
            excel_set_border_linestyle(cells[k].get(), xl::kDash);
        }
        const double dmax = g_inrush_summary.dmax[p][j];
        s() << j + 1;
        excel_set_value(cells[0].get(), 1, 1, text().c_str());
        s() << std::fixed;
        f.stream.precision(5);
        f.stream << dmax;
        excel_set_value(cells[1].get(), 1, 1, text().c_str());
        // This condition and the count of extremes below have to agree, or the sum would be
        // divided by the wrong number of tests.
        if (j != lowest && j != highest) sum += dmax;
        const char* status = g_ui_text[1408];
        // When one test is both lowest and highest, it is shown as the lowest and counted once,
        // which matches its single absence from the sum.
        if (j == lowest) {
            status = g_ui_text[1406];
            excel_set_interior_color(cells[3].get(), kLowestFill);
            excel_set_font_color(cells[3].get(), kWhite);
            ++extremes;
        } else if (j == highest) {
            status = g_ui_text[1407];
            excel_set_interior_color(cells[3].get(), kHighestFill);
            ++extremes;
        }
        excel_set_value(cells[3].get(), 1, 1, status);
        // The tests so far less the extremes already passed. While this is 0 there is nothing to
        // divide by.
        const int counted = j + 1 - extremes;
        const double average = counted > 0 ? sum / counted : 0.0;
        // Until a test besides the extremes counts there is no average to show.
        if (counted > 0) s() << std::fixed << average;
        else s() << "N/A";
        excel_set_value(cells[2].get(), 1, 1, text().c_str());
        // Without a limit nothing is above it.
        if (counted > 0 && dmax_limit > 0.0 && average > dmax_limit)
            excel_set_interior_color(cells[2].get(), kAboveLimitFill);
    }
    struct Key {
        const char* text;
        int fill;
    };
    const Key keys[] = {{"Key", kHeaderBand}, {"Above Limit", kAboveLimitFill}, {"Lowest Dmax", kLowestFill},
                        {"Highest Dmax", kHighestFill}};
    DispatchPtr key_cells[4];
    // The last test row is at offset t + 1 + tests, so two empty rows separate the table from the
    // key.
    const int key_row = t + 4 + tests;
    for (int k = 0; k < 4; ++k) {
        key_cells[k].reset(excel_range(sheet, c, r + key_row + k, c + 2, r + key_row + k));
        excel_set_merge_cells(key_cells[k].get());
        excel_set_value(key_cells[k].get(), 1, 1, keys[k].text);
    }
    for (int k = 0; k < 4; ++k) excel_set_interior_color(key_cells[k].get(), keys[k].fill);
    excel_set_bold(key_cells[0].get());
    excel_set_font_color(key_cells[2].get(), kWhite);
    // The weight is set only on request, so the dashed inner lines keep the weight they have.
    auto edge = [](IDispatch* range, int which, int style, bool medium) {
        excel_set_edge_linestyle(range, which, style);
        if (medium) excel_set_edge_weight(range, which, xl::kMedium);
    };
    // The line under "Key" is dashed like the lines under the other key cells.
    edge(key_cells[0].get(), xl::kEdgeTop, xl::kContinuous, true);
    edge(key_cells[0].get(), xl::kEdgeBottom, xl::kDash, false);
    for (int k = 0; k < 4; ++k) {
        edge(key_cells[k].get(), xl::kEdgeRight, xl::kContinuous, true);
        edge(key_cells[k].get(), xl::kEdgeLeft, xl::kContinuous, true);
    }
    edge(key_cells[1].get(), xl::kEdgeBottom, xl::kDash, false);
    edge(key_cells[2].get(), xl::kEdgeBottom, xl::kDash, false);
    edge(key_cells[3].get(), xl::kEdgeBottom, xl::kContinuous, true);
    // The frame runs from the page head to the last test row and leaves the key outside, which is
    // why the key draws its own edges. With no tests it ends at the column heads.
    DispatchPtr frame(excel_range(sheet, c, r, last, r + t + 1 + tests));
    for (int which : {xl::kEdgeTop, xl::kEdgeRight, xl::kEdgeLeft, xl::kEdgeBottom}) edge(frame.get(), which, xl::kContinuous, true);
}

void FlickerReport::results_pages() {
    // The same number as table_rows in write(). If the two differ, the announced page total no
    // longer fits the pages written.
    const int R = H - 12;
    // In a single worksheet the results follow the inrush block at column 29, or take its place at
    // column 16 when there is none.
    const int c0 = single() ? (flags.inrush_present ? kSingleFirst + kBand : kSingleFirst) : 1;
    IDispatch* sheet = results_sheet;
    // The pages are stacked on one sheet: with H = 59 they start at rows 1, 60 and 119. With N = 0
    // the loop writes no page.
    for (int k = 0; k * R < N; ++k) {
        const int r0 = k * H + 1;
        // In a single worksheet the first page shares the rows already sized for the report; the
        // pages below it reach rows that still need their heights.
        open_page(sheet, c0, r0, !single() || k > 0, true);
        const int last = c0 + kTableColumns - 1;
        section_title(sheet, c0, r0 + kHeadRows, last, "Flicker Test Results");
        struct Head {
            int first, last;
            const char* text;
        };
        // The offsets are counted from c0 and must agree with the spans in results_row, or the
        // heads would no longer stand over their values.
        static constexpr Head heads[] = {{0, 0, "PST no."}, {1, 3, "Status"}, {4, 4, "DC (%)"},  {5, 6, "Dmax (%)"},
                                         {7, 7, "Tmax (s)"}, {8, 8, "PST"},   {9, 9, "PST Lim"}, {10, 10, "PLT"},
                                         {11, 11, "PLT Lim"}};
        for (const Head& h : heads) {
            DispatchPtr range(excel_range(sheet, c0 + h.first, r0 + 11, c0 + h.last, r0 + 11));
            excel_set_merge_cells(range.get());
            excel_set_interior_color(range.get(), kLabelFill);
            excel_set_horizontal_alignment(range.get(), xl::kLeft);
            excel_set_border_weight(range.get(), xl::kThin);
            excel_set_value(range.get(), 1, 1, h.text);
        }
        int j = 0;
        // Stops at the end of the page or of the periods. For 50 periods and 47 rows a page the
        // second page gets j = 3, and the frame ends on its third row at r0 + 14.
        for (; k * R + j < N && j < R; ++j) results_row(sheet, c0, r0 + 12 + j, k * R + j);
        DispatchPtr frame(excel_range(sheet, c0, r0, last, r0 + 11 + j));
        for (int which : {xl::kEdgeLeft, xl::kEdgeTop, xl::kEdgeRight, xl::kEdgeBottom}) {
            excel_set_edge_linestyle(frame.get(), which, xl::kContinuous);
            excel_set_edge_weight(frame.get(), which, xl::kMedium);
        }
    }
}

// Writes period i, counted from zero, which may lie beyond the measured ones. Each group of cells
// checks its own data and reads "N/A" where there is none.
void FlickerReport::results_row(IDispatch* sheet, int c0, int r, int i) {
    // The position in this list is the cell index used below: 2 to 4 are DC, Dmax and Tmax, 5 and
    // 6 Pst with its limit, 7 and 8 Plt with its limit.
    static constexpr int spans[][2] = {{0, 0}, {1, 3}, {4, 4}, {5, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}};
    DispatchPtr cells[9];
    for (int k = 0; k < 9; ++k) {
        cells[k].reset(excel_range(sheet, c0 + spans[k][0], r, c0 + spans[k][1], r));
        if (spans[k][0] != spans[k][1]) excel_set_merge_cells(cells[k].get());
        excel_set_alignment(cells[k].get(), xl::kLeft, xl::kCenter);
        excel_set_border_weight(cells[k].get(), xl::kThin);
        excel_set_border_linestyle(cells[k].get(), xl::kDash);
    }
    s() << i + 1;
    excel_set_value(cells[0].get(), 1, 1, text().c_str());

    const FlickerPhaseData& d = data();
    const std::string status = flicker_period_status(flicker_period_code(p, i));
    // A failed period is recognised by the wording of its status, so the failing status texts must
    // contain entry 970. The row is coloured before the values are written, so a grey "N/A" cell
    // still stands out in it.
    if (status.find(g_ui_text[970]) != std::string::npos) {
        DispatchPtr whole(excel_range(sheet, c0, r, c0 + kTableColumns - 1, r));
        excel_set_interior_color(whole.get(), kFailedRowFill);
    }
    s() << "Phase" << p + 1 << ": " << status;
    excel_set_value(cells[1].get(), 1, 1, text().c_str());
    // The longest statuses are read whole only a little smaller than the others.
    excel_set_shrink_to_fit(cells[1].get());

    auto grey = [](IDispatch* range) {
        excel_set_interior_color(range, kNaFill);
        excel_set_font_color(range, kNaFont);
    };
    // The greyed look marks a value that is shown although the settings ignore it. The precision
    // is put back to 5 for the next user of the stream.
    auto number = [&](IDispatch* range, double value, int decimals, bool greyed) {
        if (greyed) grey(range);
        s() << std::fixed;
        f.stream.precision(decimals);
        f.stream << value;
        f.stream.precision(5);
        excel_set_value(range, 1, 1, text().c_str());
        excel_set_number_format(range, "0.00000");
        // The widest values (a Tmax of minutes, a Pst over 10) stand whole, a little smaller, in
        // the narrow columns of every page format, never as "###".
        excel_set_shrink_to_fit(range);
    };
    auto not_given = [&](IDispatch* range) {
        grey(range);
        excel_set_value(range, 1, 1, "N/A");
        excel_set_number_format(range, "0.00000");
    };
    // The list's size is tested before the period is read, because i can run past the stored
    // periods. A period without samples has no maxima and counts as not measured.
    const bool has_sample = i < static_cast<int>(d.pst_list.size()) && !d.pst_list[i].samples.empty();
    const FlickerPeriodMaxima measured = has_sample ? flicker_period_maxima(d.pst_list[i]) : FlickerPeriodMaxima{};
    for (const auto& [k, v] : {std::pair{2, measured.dc}, std::pair{3, measured.dmax}, std::pair{4, measured.tmax}}) {
        if (has_sample) number(cells[k].get(), v, 5, false);
        else not_given(cells[k].get());
    }
    // An ignored Pst or Plt normally reads "N/A". With this option its number is shown after all,
    // but in grey; a value that is not ignored keeps the plain look.
    const bool show = options.show_invalid != 0;
    const bool ignore_pst = flicker_box_ticked(g_flicker_settings.IgnorePST);
    const bool ignore_plt = flicker_box_ticked(g_flicker_settings.IgnorePLT);
    // The two series can be of different lengths, so each is checked on its own. A Pst can also be
    // present in the list and still be marked as missing.
    const bool has_pst = i < static_cast<int>(series.first.size()) && !flicker_pst_missing(series.first[i]);
    const bool has_plt = i < static_cast<int>(series.second.size());
    if ((ignore_pst && !show) || !has_pst) not_given(cells[5].get());
    else number(cells[5].get(), series.first[i], 5, ignore_pst);
    // The limit stands beside a row without a Pst too, as on the other reports.
    if (ignore_pst && !show) not_given(cells[6].get());
    else number(cells[6].get(), PST_LIMIT, 1, ignore_pst);
    // The order of the tests matters: has_plt has to be settled before flicker_plt_padded reads
    // the entry, or a short series would be read past its end.
    if ((ignore_plt && !show) || !has_plt || flicker_plt_padded(series.second[i]))
        not_given(cells[7].get());
    else
        number(cells[7].get(), series.second[i], 5, ignore_plt);
    // A test ended early never closed its Plt window: its interrupted period has no Plt limit.
    if (!flicker_period_closes_plt_window(d, i) || (ignore_plt && !show)) not_given(cells[8].get());
    else number(cells[8].get(), PLT_LIMIT, 5, ignore_plt);
}

void FlickerReport::graph_page() {
    IDispatch* sheet = graph_sheet;
    // The graph is the last block beside the report: column 42 after inrush and results, column 29
    // after the results alone.
    const int c = single() ? (flags.inrush_present ? kSingleFirst + 2 * kBand : kSingleFirst + kBand) : 1, r = 1;
    open_page(sheet, c, r, !single(), false);
    const int last = c + kTableColumns - 1;
    section_title(sheet, c, r + kHeadRows, last, "Flicker PST Sum Graph");
    // The picture area runs from row 12 to the page's last row; r is 1 here, so H is also the row
    // number of that end.
    DispatchPtr picture(excel_range(sheet, c, r + 11, last, H));
    excel_set_merge_cells(picture.get());
    // The graph goes through a temporary bitmap file: it is drawn, placed in the sheet and then
    // deleted. The path is built from the date and the phase.
    const std::string path = report_graph_bitmap_path("zor_flicker_graph", date, p);
    graph_bitmap_flicker_excel(path.c_str(), true, g_simulation_mode, p);
    const std::u16string wide = text16_from_ansi(path);
    excel_add_picture_sized(sheet, picture.get(), kPictureInset, wide.c_str());
    // The file may go only after the picture has been added, since Excel loads it from this path.
    std::remove(path.c_str());
    for (int which : {xl::kEdgeTop, xl::kEdgeRight, xl::kEdgeLeft, xl::kEdgeBottom}) {
        excel_set_edge_linestyle(picture.get(), which, xl::kContinuous);
        excel_set_edge_weight(picture.get(), which, xl::kMedium);
    }
}

} // namespace

// Merges the row from the first to the last column into one centred, bold title. The column
// numbers are absolute, so a page beside the report passes its shifted ones.
void excel_flicker_section_title(IDispatch* sheet, int first_column, int row, int last_column, const char* title) {
    DispatchPtr range(excel_range(sheet, first_column, row, last_column, row));
    excel_set_merge_cells(range.get());
    excel_set_interior_color(range.get(), kSectionFill);
    excel_set_value(range.get(), 1, 1, title);
    excel_set_alignment(range.get(), xl::kCenter, xl::kCenter);
    excel_set_bold(range.get());
    excel_set_font_size(range.get(), 10);
    excel_set_border_weight(range.get(), xl::kMedium);
}

// The series is taken by value and FlickerReport refers to this copy, which lives until the export
// has finished. The unnamed parameters are not used.
void flicker_export_excel(ExportJob*, int, ExportSeriesPair series, TestDate date, ExportOptions options,
                          std::uint8_t, HWND dialog, int phase) {
    // The report title belongs to the immunity tests' exports; a flicker workbook has its own.
    options.report_title[0] = '\0';
    // The phase indexes the global records just below and throughout the report, so it is checked
    // before anything else reads it.
    if (phase < 0 || phase >= FLICKER_PHASES) {
        export_outcome_fail("no such phase to export");
        return;
    }
    // write() works out the same count and flags again. Both places have to follow the same rule,
    // or the sheets named here would not be the ones it fetches.
    const int completed =
        std::clamp(g_flicker_phase_data[phase].current_period, 0, static_cast<int>(g_flicker_phase_data[phase].pst_list.size()));
    const FlickerWorkbookFlags flags = flicker_workbook_flags(flicker_reported_periods(g_flicker_phase_data[phase]));
    std::vector<const char*> sheets;
    // The sheets are named in the order graph, results, inrush, which is the order in which
    // write() takes them.
    if (flicker_results_written(flags, completed, g_flicker_cancelled)) {
        sheets.push_back(kGraphSheet);
        sheets.push_back(kResultsSheet);
    }
    if (flags.inrush_present) sheets.push_back(kInrushSheet);
    try {
        ExcelReportFrame frame(EXPORT_FLICKER_EXCEL, options, dialog, phase);
        frame.run(sheets, [&](ExcelReportFrame& f) {
            // The values fill the members by position. The options come from the frame and not
            // from the parameter, so the report follows whatever the frame holds.
            FlickerReport report{f, phase, date, f.options(), series};
            report.write();
        });
    } catch (const std::exception& e) {
        // Anything else that goes wrong ends this workbook, not the program.
        export_outcome_fail(std::string("the flicker Excel report failed: ") + e.what());
    }
}
