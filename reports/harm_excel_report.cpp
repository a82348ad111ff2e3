// The harmonics Excel report: one workbook per exported phase with the report page, the
// repeatability page, per test a results page and its graph pages, per test a source page,
// run inside the Excel report frame, which finishes, saves, shows and fails the workbook.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/dates.h"
#include "app/eng_number.h"
#include "app/float_convert.h"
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
#include "export/graph_bitmaps.h"
#include "export/text16.h"
#include "export/report_generators.h"
#include "graphs/harm_graph_state.h"
#include "panes/waveform_block.h"
#include "panes/waveform_graph.h"
#include "panes/waveform_window.h"
#include "reports/current_range_label.h"
#include "reports/harm_excel_writers.h"
#include "reports/report_texts.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_series_verdict.h"
#include "testrun/harm_run.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_test_length.h"
#include "testrun/harm_verdicts.h"
#include "testrun/repeatability.h"
#include "wizard/eut_details.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

// Builds the harmonics workbook of one phase, cell by cell, from a snapshot of the test series and
// the global settings. harm_export_excel lists the sheet names; HarmReport::write claims the
// sheets in the same order, works out the averages and the verdict once, then draws the pages. The
// pages share the frame's text stream and current row and one private test buffer, so a page has
// to clear the stream before writing, put its precision back and have the right test loaded. With
// a single worksheet, the pages stand in bands side by side.
constexpr int kPageRows = 59;
constexpr int kPageRowsJapanese2 = 63;
// A band is the twelve columns of a page plus one free column, so tests 1, 2 and 3 start at
// columns 1, 14 and 27 of their sheet.
constexpr int kBand = 13;
constexpr int kReportColumns = 14;  // the report page spans A to N, a later page twelve columns
constexpr int kPageColumns = 12;
// On a single worksheet the report page takes columns 1 to 14 and column 15 stays free. Bands
// start at 13 * block + 16, so block 0 is at column 16 and block 1 at column 29.
constexpr int kSingleSheetFirstColumn = 16;
constexpr int kVerdictSize = 24, kVerdictTextSize = 18;
constexpr int kPictureInset = 5;
// The graph bitmaps' folder under the pictures folder, with this platform's separator.
constexpr char kGraphFolder[] = "/ZOR/Caldrix/";

// Sheet names, in the order they are added (the first added ends up the last tab).
constexpr char kWaveformSheet[] = "Waveform Analysis Sheet";
constexpr char kSourceSheet[] = "Source Sheet";
constexpr char kResultsSheet[] = "Harmonics Results";
constexpr char kRepeatSheet[] = "Repeatability Results";

// A value that is there, and one that is not.
constexpr int kPresentFill = HX_WHITE, kPresentFont = HX_BLACK;
constexpr int kRed = hx_rgb(215, 83, 73), kGreen = hx_rgb(146, 208, 80), kPurple = hx_rgb(112, 48, 160);
constexpr int kStatusFailFill = hx_rgb(251, 147, 147);

// Whether a waveform analysis was performed; its page goes into the phase 1 workbook only.
bool waveform_captured() { return waveform_analysis_held(); }

// A block that cannot be read counts as not passed, and its phase is then not looked at.
bool waveform_passed(int phase) {
    WaveformAnalysisBlock block;
    return waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, block) &&
           waveform_phase_passed(block, phase);
}

// The values index the title and file name arrays in graph_page, so a new kind needs an entry in
// both at the same position.
enum GraphKind : int { GRAPH_RESULTS = 0, GRAPH_DB = 1, GRAPH_SOURCE = 2 };

// The user's pictures folder, where the graph bitmaps stay; empty when it cannot be read.
std::string pictures_folder() {
    WCHAR wide[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, 0, wide))) return "";
    // The path is made narrow here because the bitmap names are built with snprintf and
    // std::string; the finished path is widened again before it goes to Excel.
    return text16_to_ansi(wide);
}

// The date and time of a bitmap's name: "dd-mm-yyyy" and "hh-mm", safe in a file name.
struct BitmapStamp {
    std::string day, time;
    explicit BitmapStamp(const TestDate& date) {
        char d[64] = {}, t[64] = {};
        format_tm_date_time(d, t, date, false);
        day = d;
        time = t;
        // Windows allows neither character inside a file name, and a slash would also be taken as
        // a folder separator.
        std::replace(day.begin(), day.end(), '/', '-');
        std::replace(time.begin(), time.end(), ':', '-');
    }
};

// Holds what the pages of one export share. The frame and the test buffer are references and must
// outlive the report. The phase counts from 0, and file names show it plus one. write() has to run
// first, since it sets the sheets, counts, averages and verdict that the page methods read.
struct HarmReport {
    ExcelReportFrame& f;
    int phase;
    TestDate date;
    ExportOptions options;
    // Tests are read into the report's own buffer: what the test window shows stays untouched.
    HarmPrivateTests& stored;
    // Rows per page, and also the step between pages stacked in one band: the second page starts
    // at row P + 1 and the third at 2 * P + 1.
    int P = kPageRows;
    int tests = 0;
    bool repeat = false, source = false, waveform = false, waveform_only = false, jis = false;
    HarmSeriesVerdict series{};  // the phase's verdict over the series, as every reader gives it
    HarmJudgement judgement{};   // whether the phase is judged, and why not
    // average holds sums over average_count samples, not means, and is read through mean_slot;
    // maximum is read directly.
    HarmonicSample average{}, maximum{};
    int average_count = 0;
    std::string title{};
    std::string pictures{};
    // Number of bands already used to the right of the report page. It decides columns only with a
    // single worksheet, but it is counted in both modes.
    int block = 0;
    // Further sheets in the order the frame added them.
    IDispatch* waveform_sheet = nullptr;
    IDispatch* source_sheet = nullptr;
    IDispatch* results_sheet = nullptr;
    IDispatch* repeat_sheet = nullptr;

    std::ostringstream& s() { return f.stream; }
    std::string text() { return f.stream.str(); }
    void clear() { f.stream.str(""); }
    bool single() const { return options.single_worksheet != 0; }

    // Gives 0 when nothing was averaged, so an empty series does not divide by zero.
    double mean_slot(int value) const { return average_count > 0 ? average.values[value] / average_count : 0.0; }
    // There is one buffer for the loaded test. Loading another test changes what held() gives, and
    // also what any reference taken earlier from held() shows.
    const HarmTestRecord& load_test(int n) { return stored.load(n); }
    const HarmTestRecord& held() const { return stored.test; }

    void write();
    void report_page();
    void instrument_rows();
    void source_and_settings();
    void eut_and_conditions();
    void additional_information();
    void details_and_verdict();
    int open_page(IDispatch* sheet, int c, int r0, bool first_of_band, bool heights, int widths_kind, bool test_page);
    void repeatability_page();
    void results_page(int i);
    void graph_page(IDispatch* sheet, int c, int r0, GraphKind kind, int number);
    void source_page(int j);
    void waveform_page();
};

void HarmReport::write() {
    P = options.page_format == PAGE_JAPANESE_A4_OPTION_2 ? kPageRowsJapanese2 : kPageRows;
    f.rows_per_page = P;
    tests = stored.series().test_count;
    repeat = tests > 1;
    source = g_harmonics_settings.VerifySource > 1;
    waveform = waveform_captured();
    // With a waveform analysis but no harmonics test, only the report page and the waveform graph
    // have something to show; rows that need test data then print N/A.
    waveform_only = tests == 0 && waveform;
    jis = g_standard_set == 1;

    // The index follows the order of names pushed in harm_export_excel: waveform, source, results,
    // repeatability. Sheets that are left out move the later ones up: phase 0 with all four uses 0
    // to 3, while phase 1 has no waveform sheet and starts with the source sheet at 0. A condition
    // changed here must be changed there too, or pages land on the wrong sheet.
    std::size_t k = 0;
    if (!single()) {
        if (waveform && phase == 0) waveform_sheet = f.further_sheet(k++);
        if (!waveform_only) {
            if (source) source_sheet = f.further_sheet(k++);
            results_sheet = f.further_sheet(k++);
            if (repeat) repeat_sheet = f.further_sheet(k++);
        }
    } else {
        // All four pointers name the report sheet here, so pages are kept apart by their columns
        // alone.
        waveform_sheet = source_sheet = results_sheet = repeat_sheet = f.report_sheet();
    }

    int total = 2;
    // The sum must match the pages drawn below. Three tests in phase 0 with repeatability, dB
    // graphs, source pages and a waveform give 1 + 1 + 6 + 3 + 6 + 1 = 18: each test has a results
    // page with its graph, a dB graph, and a source page with its graph.
    if (!waveform_only)
        total = 1 + (repeat ? 1 : 0) + 2 * tests + (options.add_db_graphs ? tests : 0) + (source ? 2 * tests : 0) +
                (waveform && phase == 0 ? 1 : 0);
    f.progress_total(total);
    f.page_counter = 1;
    f.progress_step();

    // The averages and maxima have to be ready before the report page, which prints them. Without
    // tests they stay zero, and the rows that would use them print N/A.
    if (!waveform_only) {
        load_test(tests);
        average_count = harm_average_spectrum_all(average, phase);
        harm_max_spectrum_all(maximum, phase, nullptr);
    }
    // Worked out once, ahead of every page, because the report page, the repeatability page, the
    // results pages and the graphs all take their verdict or judgement from it and so agree with
    // each other.
    series = harm_series_verdict(harm_series_facts(stored, tests, phase), phase, HARM_VERDICT_TEXT_SIZE);
    judgement = series.judgement;
    title = test_kind_title(g_standard_set, g_test_kind);

    report_page();

    // Drawn before the results although its sheet is claimed last. On a single worksheet it takes
    // block 0, which moves the first results page to block 1, column 29.
    if (repeat) repeatability_page();
    pictures = pictures_folder();
    if (!waveform_only) {
        for (int i = 1; i <= tests; ++i) {
            load_test(i);
            // The same formula as in results_page, so the graphs land below their results. Both
            // use block before it is raised, which is why the increment comes after the graph
            // pages. With 59 rows per page the graphs start at rows 60 and 119.
            const int c = single() ? kBand * block + kSingleSheetFirstColumn : kBand * (i - 1) + 1;
            results_page(i);
            graph_page(results_sheet, c, P + 1, GRAPH_RESULTS, i);
            if (options.add_db_graphs) graph_page(results_sheet, c, 2 * P + 1, GRAPH_DB, i);
            ++block;
        }
    }
    if (source && !waveform_only) {
        // Source pages come in a second loop, after all results bands. On a single worksheet, two
        // tests with repeatability use block 0 for repeatability, 1 and 2 for results, then 3 and
        // 4 for the source.
        for (int j = 1; j <= tests; ++j) {
            load_test(j);
            source_page(j);
            ++block;
        }
    }
    if (waveform && phase == 0) {
        waveform_page();
        ++block;
    }
}

void HarmReport::report_page() {
    IDispatch* sheet = f.report_sheet();
    excel_row_heights_header(sheet, options, P, 1);
    excel_harm_table_column_widths(sheet, options, 1);
    excel_print_page(sheet, options, 1, 1, kReportColumns, P);
    // The sections below share this row: each starts where the one before stopped, so swapping two
    // calls swaps them on the page.
    f.current_row = 1;
    excel_harm_page_header(sheet, f.stream, phase, f.current_row, 1, f.page_counter, f.page_total, date);
    excel_harm_title_block(sheet, f.current_row, 1, title.c_str());
    excel_harm_section_title(sheet, f.current_row, 1, 13, "Instrument Details");
    instrument_rows();
    source_and_settings();
    eut_and_conditions();
    additional_information();
    details_and_verdict();
}

void HarmReport::instrument_rows() {
    IDispatch* sheet = f.report_sheet();
    int& row = f.current_row;
    excel_harm_row_label_literal(sheet, row, 1, 5, 13, "Instrument Model", conn_item(1, g_analyser_link).c_str());
    excel_harm_row_label_literal(sheet, row, 1, 5, 13, "Serial Number", conn_item(2, g_analyser_link).c_str());
    // The leading apostrophe makes Excel take the version as text; without it a version such as
    // 1.10 could be turned into the number 1.1. An empty version gets no apostrophe.
    const std::string firmware = conn_item(3, g_analyser_link);
    excel_harm_row_label_literal(sheet, row, 1, 5, 13, "Firmware Version",
                                 firmware.empty() ? "" : ("'" + firmware).c_str());
    const CalibrationRow cal = calibration_row(g_analyser_link);
    excel_harm_row_label_value_colored(sheet, row, 1, 5, 13, cal.label.c_str(), cal.value.c_str(),
                                       cal.stated ? kPresentFill : HX_NA_FILL, cal.stated ? kPresentFont : HX_NA_FONT);
    char option[256] = {};
    // A failure while reading the option text must not end the export: the text is emptied,
    // including any part already written, and the row stays with a blank value.
    try {
        analyser_option_text(option, &g_analyser_link);
    } catch (const std::exception&) {
        option[0] = '\0';
    }
    excel_harm_row_label_literal(sheet, row, 1, 5, 13, "Instrument Version", option);
}

void HarmReport::source_and_settings() {
    IDispatch* sheet = f.report_sheet();
    int& row = f.current_row;
    const bool three = kind_is_three_phase(g_test_kind);
    const bool above16 = kind_is_above_16a(g_test_kind);
    const HarmonicsSettings& hs = g_harmonics_settings;
    if (g_source_settings.using_source) {
        excel_harm_section_title(sheet, row, 1, 13, "Source Details");
        excel_harm_row_label_literal(sheet, row, 1, 5, 13, "Source Model", conn_item(1, g_source_link).c_str());
        excel_harm_row_label_literal(sheet, row, 1, 5, 13, "Source Serial", conn_item(2, g_source_link).c_str());
        // Only a value above zero is printed with its unit; zero or a negative value is shown as
        // N/A in the muted colours.
        auto quantity = [&](const char* label, double v, const char* unit) {
            clear();
            if (v > 0) {
                s() << EngValue(v) << unit;
                excel_harm_row_label_value_colored(sheet, row, 1, 5, 13, label, text().c_str(), kPresentFill,
                                                   kPresentFont);
            } else {
                excel_harm_row_label_value_colored(sheet, row, 1, 5, 13, label, "N/A", HX_NA_FILL, HX_NA_FONT);
            }
        };
        quantity("Source Frequency", g_source_settings.frequency_hz, "Hz");
        quantity(three ? "Source L-N Voltage RMS" : "Source Voltage RMS", g_source_settings.voltage_v, "V");
        clear();
        s().precision(1);
        // Dividing by 1000.0 keeps the fraction, so 1500 ms becomes 1.5 s. The precision is set
        // back to 5 right after, since the stream is shared with the rows that follow.
        s() << g_source_settings.settling_ms / 1000.0 << " s";
        s().precision(5);
        excel_harm_row_label_value(sheet, row, 1, 5, 13, "Source Settling Time", text().c_str());
    }
    excel_harm_section_title(sheet, row, 1, 13, "Test Settings");
    // The words come from two runs of the text table, each offset by the class number: class 5
    // reads entry 1424 for equipment above 16 A and entry 1510 otherwise. Moving entries in that
    // table changes what is printed here.
    if (above16)
        excel_harm_row_label_value(sheet, row, 1, 5, 13, "Table Used", g_ui_text[1419 + hs.Class]);
    else
        excel_harm_row_label_value(sheet, row, 1, 5, 13, "Class", g_ui_text[1505 + hs.Class]);
    excel_harm_row_label_value(sheet, row, 1, 5, 13, "Mode", hs.Mode == 2 ? "Specified" : "Measured");
    const int nominal = three ? 400 : 230;
    // The row appears when the nominal voltage differs from 400 V for three phases or 230 V for
    // one, and for the first standard set even when it is equal. Requiring a value above zero also
    // protects the division below.
    if (!waveform_only && (jis || hs.VNom != nominal) && hs.VNom > 0) {
        // Some classes are scaled from 230 V even on three phases. This changes only the ratio,
        // not whether the row appears. A single phase test at 115 V gives 230 / 115 = 2.00; a
        // three phase class 5 test at 200 V gives 230 / 200 = 1.15 instead of 2.00.
        int base = nominal;
        if (hs.Class == 5 || hs.Class == 8) base = 230;
        if (hs.Class == 2 && g_test_kind != 1 && g_test_kind != 6 && g_test_kind != 8) base = 230;
        clear();
        s().precision(2);
        s() << static_cast<double>(base) / hs.VNom;
        s().precision(5);
        excel_harm_row_label_number(sheet, row, 1, 5, 13, "Vnom Ratio", text().c_str(), "0.00", kPresentFill,
                                    kPresentFont);
    }
    if (above16 && !waveform_only) {
        excel_harm_row_label_value(sheet, row, 1, 5, 13, "Short Circuit Ratio (Rsce)", std::to_string(hs.Rsce).c_str());
        // With this selector the limit function returns a short circuit ratio for the class and
        // the entered Rsce, not a current. The cast to long drops any fraction.
        const double minimum = harm_3_12_limit_interpolate(-1, hs.Class, hs.Rsce, 0.0, IEC312_SEL_ROW_RSCE);
        excel_harm_row_label_value(sheet, row, 1, 5, 13, "Minimum Required Rsce",
                                   std::to_string(static_cast<long>(minimum)).c_str());
    }
}

void HarmReport::eut_and_conditions() {
    IDispatch* sheet = f.report_sheet();
    int& row = f.current_row;
    const EutDetails& e = g_eut_details;
    excel_harm_section_title(sheet, row, 1, 13, "Equipment Under Test");
    struct Line {
        const char* label;
        const char* text;
        bool literal;
    };
    // The table below keeps only character pointers, so these strings have to live until the loop
    // has written them.
    const std::string brand = fixed_text(e.brand, EUT_FIELD_SIZE), model = fixed_text(e.model, EUT_FIELD_SIZE),
                      serial = fixed_text(e.serial, EUT_FIELD_SIZE), imp = fixed_text(e.impedance_id, EUT_FIELD_SIZE);
    const Line lines[] = {{"Brand", brand.c_str(), false},
                          {"Model", model.c_str(), true},
                          {"Serial", serial.c_str(), true},
                          {"Impedance Network ID", imp.c_str(), true}};
    for (const Line& l : lines) {
        const int fill = text_is_na(l.text) ? HX_NA_FILL : kPresentFill, font = text_is_na(l.text) ? HX_NA_FONT : kPresentFont;
        if (l.literal) excel_harm_row_label_literal_colored(sheet, row, 1, 5, 13, l.label, l.text, fill, font);
        else excel_harm_row_label_value_colored(sheet, row, 1, 5, 13, l.label, l.text, fill, font);
    }

    excel_harm_section_title(sheet, row, 1, 13, "Test Conditions");
    // The three header cells share one row, and these cell calls do not move it on; the increment
    // after them does.
    excel_harm_value_cell(sheet, row, 1, 5, "");
    excel_harm_label_cell(sheet, row, 6, 4, "User Entered");
    excel_harm_label_cell(sheet, row, 10, 5, "Measured");
    ++row;
    struct Condition {
        const char* label;
        std::string typed;
        const char* unit;
        int value;
    };
    // Each condition pairs the rating the user typed with the slot of the averaged sample that
    // holds the measured value, so both print with the same unit.
    const Condition conditions[] = {
        {"Rated Voltage", fixed_text(e.rated_voltage, EUT_FIELD_SIZE), "V", HV_VOLTAGE_RMS},
        {"Rated Current", fixed_text(e.rated_current, EUT_FIELD_SIZE), "A", HV_CURRENT_RMS},
        {"Rated Frequency", fixed_text(e.rated_frequency, EUT_FIELD_SIZE), "Hz", HV_FREQUENCY},
        {"Rated Power", fixed_text(e.rated_power, EUT_FIELD_SIZE), "W", HV_ACTIVE_POWER},
    };
    for (const Condition& c : conditions) {
        excel_harm_value_cell(sheet, row, 1, 5, c.label);
        // A rating that counts as not available is printed as typed, because it is no number for
        // write_rating to format.
        if (text_is_na(c.typed.c_str())) {
            excel_harm_text_cell(sheet, row, 6, 4, c.typed.c_str(), HX_NA_FILL, HX_NA_FONT);
        } else {
            clear();
            write_rating(s(), c.typed, c.unit);
            excel_harm_text_cell(sheet, row, 6, 4, text().c_str(), kPresentFill, kPresentFont);
        }
        if (waveform_only) {
            excel_harm_text_cell(sheet, row, 10, 5, "N/A", HX_NA_FILL, HX_NA_FONT);
        } else {
            clear();
            // The mean over all tests of this phase, not a value of the loaded test.
            s() << EngValue(mean_slot(c.value)) << c.unit;
            excel_harm_text_cell(sheet, row, 10, 5, text().c_str(), kPresentFill, kPresentFont);
        }
        ++row;
    }
}

void HarmReport::additional_information() {
    IDispatch* sheet = f.report_sheet();
    int& row = f.current_row;
    const HarmonicsSettings& hs = g_harmonics_settings;
    const bool above16 = kind_is_above_16a(g_test_kind);
    excel_harm_section_title(sheet, row, 1, 13, "Additional Test Information");
    // Clears the stream and runs the builder only when there are tests, so a builder need only
    // write its value and is never asked for test data that does not exist.
    auto measured = [&](const char* label, auto&& build) {
        if (waveform_only) {
            excel_harm_row_label_value_colored(sheet, row, 1, 5, 13, label, "N/A", HX_NA_FILL, HX_NA_FONT);
            return;
        }
        clear();
        build();
        excel_harm_row_label_value_colored(sheet, row, 1, 5, 13, label, text().c_str(), kPresentFill, kPresentFont);
    };
    if (waveform_only) {
        excel_harm_row_label_number(sheet, row, 1, 5, 13, "Measured Power Factor", "N/A", "0.000", HX_NA_FILL,
                                    HX_NA_FONT);
    } else {
        clear();
        s().precision(4);
        s() << mean_slot(HV_POWER_FACTOR);
        s().precision(5);
        excel_harm_row_label_number(sheet, row, 1, 5, 13, "Measured Power Factor", text().c_str(), "0.000",
                                    kPresentFill, kPresentFont);
    }
    if (waveform_only) {
        excel_harm_row_label_value_colored(sheet, row, 1, 5, 13, "Max Current THD", "N/A", HX_NA_FILL, HX_NA_FONT);
    } else {
        const double thd = harm_max_thd_all_tests(phase);
        clear();
        harm_write_thd(s(), thd);
        int font = kPresentFont;
        const int k = g_test_kind;
        // For these test kinds with class 9 the cell reads as measured value, slash, limit, and
        // the colour judges it: red strictly above the limit, green at or below it. In the other
        // cases only the value is shown, in the normal font.
        if ((k == 80 || k == 81 || k == 90 || k == 91 || k == 93 || k == 94) && hs.Class == 9) {
            harm_write_thd(s() << " / ", HARM_THD_LIMIT_PERCENT);
            font = thd > HARM_THD_LIMIT_PERCENT ? kRed : kGreen;
        }
        excel_harm_row_label_number(sheet, row, 1, 5, 13, "Max Current THD", text().c_str(), harm_thd_number_format(),
                                    kPresentFill, font);
    }
    measured("Average THC", [&] { s() << EngValue(harm_mean_thc_all_tests(phase)) << "A"; });
    // Mode 2 prints the values the user specified. Up to 16 A that is the power, and for lighting
    // classes also the power factor and current; above 16 A it is the reference current alone.
    if (hs.Mode == 2) {
        clear();
        if (!above16) {
            s() << EngValue(hs.Watts) << "W";
            excel_harm_row_label_value(sheet, row, 1, 5, 13, "Specified Power", text().c_str());
            if (harm_class_is_lighting(hs.Class)) {
                clear();
                s().precision(4);
                s() << hs.PowerFactor;
                s().precision(5);
                excel_harm_row_label_value(sheet, row, 1, 5, 13, "Specified Power Factor", text().c_str());
                clear();
                s() << EngValue(hs.Amps) << "A";
                excel_harm_row_label_value(sheet, row, 1, 5, 13, "Specified Current", text().c_str());
            }
        } else {
            s() << EngValue(hs.Amps) << "A";
            excel_harm_row_label_value(sheet, row, 1, 5, 13, "Specified IREF", text().c_str());
        }
    }
    measured("Max Power", [&] { s() << EngValue(maximum.values[HV_ACTIVE_POWER]) << "W"; });
    measured("Max F.Current", [&] { s() << EngValue(maximum.values[harm_order_value(1)]) << "A"; });
    measured("Average F.Current", [&] { s() << EngValue(mean_slot(harm_order_value(1))) << "A"; });
    excel_harm_row_label_value(sheet, row, 1, 5, 13, "Peak Current Range",
                               test_current_range_label(hs.CurrentRange, hs.LowCurrent, phase).c_str());
    if (hs.Timed > 1) {
        clear();
        harm_write_test_duration(s(), stored, tests);
        excel_harm_row_label_value(sheet, row, 1, 5, 13, "Test Duration", text().c_str());
    }
}

void HarmReport::details_and_verdict() {
    IDispatch* sheet = f.report_sheet();
    int& row = f.current_row;
    const EutDetails& e = g_eut_details;
    excel_harm_section_title(sheet, row, 1, 13, "Additional Test Details");
    // Picks muted colours for a text that counts as not available and normal ones otherwise. The
    // two results are overwritten for each row, so it has to be called just before the row it
    // serves.
    auto style = [](const std::string& t, int& fill, int& font) {
        fill = text_is_na(t.c_str()) ? HX_NA_FILL : kPresentFill;
        font = text_is_na(t.c_str()) ? HX_NA_FONT : kPresentFont;
    };
    int fill = 0, font = 0;
    const std::string op = fixed_text(e.operator_name, EUT_FIELD_SIZE), lab = fixed_text(e.lab_name, EUT_FIELD_SIZE),
                      loc = fixed_text(e.location, EUT_FIELD_SIZE), notes = fixed_text(e.notes, EUT_NOTES_SIZE);
    style(op, fill, font);
    excel_harm_row_label_literal_colored(sheet, row, 1, 5, 13, "Operator", op.c_str(), fill, font);
    style(lab, fill, font);
    excel_harm_row_label_value_colored(sheet, row, 1, 5, 13, "Lab Name", lab.c_str(), fill, font);
    style(loc, fill, font);
    excel_harm_row_label_value_colored(sheet, row, 1, 5, 13, "Location", loc.c_str(), fill, font);
    style(notes, fill, font);
    excel_harm_row_label_note_colored(sheet, row, 1, 5, 13, "Notes", notes.c_str(), fill, font);
    excel_harm_row_label_note(sheet, row, 1, 5, 13, "Signature", "");

    // The verdict of the phase.
    std::string verdict = series.line.text;
    // Any tone other than pass or fail is purple, so a verdict that judges nothing cannot be
    // mistaken for either.
    int colour = series.line.tone == HarmVerdictTone::pass ? kGreen : series.line.tone == HarmVerdictTone::fail ? kRed : kPurple;
    // Marked only on a verdict that judges: the line says so with its "*".
    const bool repeat_failed = series.repeat_failed && judgement.why() == HarmUnjudged::none;
    // With no tests the series has no harmonics result to give, so the waveform analysis of this
    // phase supplies both the words and the colour. An analysis that cannot be read comes out as a
    // failure.
    if (waveform_only && judgement.why() == HarmUnjudged::none) {
        const bool passed = waveform_passed(phase);
        verdict = passed ? "PASS" : "FAIL - WAVEFORM";
        colour = passed ? kGreen : kRed;
    }
    {
        // The label covers columns 1 to 5 and the verdict columns 6 to 14, each merged over three
        // rows. Excel shows a merged area's top left cell, so the text goes to cell 1, 1; the row
        // then moves on by the same three rows.
        DispatchPtr label(excel_range(sheet, 1, row, 5, row + 2));
        excel_set_merge_cells(label.get());
        excel_set_interior_color(label.get(), HX_TITLE_FILL);
        excel_set_alignment(label.get(), xl::kCenter, xl::kCenter);
        excel_set_border_weight(label.get(), xl::kMedium);
        excel_set_value(label.get(), 1, 1, "Results");
        excel_set_font_size(label.get(), kVerdictSize);
        excel_set_bold(label.get());
        DispatchPtr area(excel_range(sheet, 6, row, 14, row + 2));
        excel_set_merge_cells(area.get());
        excel_set_alignment(area.get(), xl::kCenter, xl::kCenter);
        excel_set_border_weight(area.get(), xl::kMedium);
        excel_set_font_size(area.get(), kVerdictTextSize);
        excel_set_bold(area.get());
        excel_set_font_color(area.get(), colour);
        excel_set_value(area.get(), 1, 1, verdict.c_str());
    }
    row += 3;

    std::string note;
    // Only one kind of note is written. A missing supply comes first, then the 75 W rule; the
    // repeatability and reference current notes are considered only when neither applies, and
    // those two can appear together.
    if (judgement.no_supply) {
        note = harm_supply_note(judgement);
    } else if (judgement.below_75w) {
        note = "Test not applicable \rWith the exception of lighting equipment section 7 of the " +
               title.substr(0, title.find('\r')) +
               " standard declares that no Harmonic current limits are specified for equipment with a rated power "
               "of 75W or less.";
    } else {
        if (repeat && repeat_failed)
            note = kind_is_above_16a(g_test_kind)
                       ? "* The test failed to pass the repeatability limits according to section 4.2.3 of the "
                         "IEC61000-3-12 standard."
                       : "* The test failed to pass the repeatability limits according to section 6.2.3.1 of the "
                         "IEC61000-3-2 standard.";
        if (g_iec60974_override)
            note += "\rIREF has been overrided and set to a user specified value; This test may not be compliant";
    }
    // The row is remembered because the header cell call may move it. The call after it covers
    // everything down to the row above the note, and the row is then put back on the note.
    const int first_note_row = row;
    excel_harm_table_header_cell(sheet, row, 1, 14, note.c_str());
    excel_harm_plain_cell(sheet, 1, 1, first_note_row - 1, 14);
    row = first_note_row;
}

// Steps 1 to 7 of opening a later page; returns the row after its section title's row.
int HarmReport::open_page(IDispatch* sheet, int c, int r0, bool first_of_band, bool heights, int widths_kind,
                          bool test_page) {
    f.progress_step();
    // Pages stacked in one band share its columns, so the widths are set by the top page only.
    if (first_of_band) {
        if (widths_kind == 1) excel_harm_column_widths(sheet, c, options.page_format);
        else excel_column_layout_a(sheet, c, options.page_format);
    }
    // Pages side by side on a single worksheet share their rows. The top pages there skip this
    // because the report page has already set the heights from row 1.
    if (heights) excel_row_heights_header(sheet, options, P, r0);
    excel_print_page(sheet, options, c, r0, kPageColumns, P);
    char version[16] = {};
    excel_write_instrument_block(sheet, options, date, f.page_counter, f.page_total, version, c, r0, phase);
    if (test_page) {
        DispatchPtr page_cell(excel_range(sheet, c + 5, r0, c + 8, r0));
        excel_set_horizontal_alignment(page_cell.get(), xl::kCenter);
    }
    // The instrument block takes the first ten rows, so the section title goes to row 11 on a top
    // page and to row 70 on a page that starts at row 60.
    f.current_row = r0 + 10;
    return f.current_row;
}

void HarmReport::repeatability_page() {
    RepeatabilityEvaluation evaluation;
    const int c = single() ? kSingleSheetFirstColumn : 1;
    IDispatch* sheet = repeat_sheet;
    open_page(sheet, c, 1, true, !single(), 0, false);
    int& row = f.current_row;
    excel_harm_section_title(sheet, row, c, 11, "Harmonic Difference");
    // The section title is in row 11, so the column heads are placed at fixed rows 12 and 13 and
    // the orders start at row 14. Harmonic and Status each span both head rows.
    excel_harm_value_area(sheet, 12, c, 1, 2, "Harmonic");
    excel_harm_value_area(sheet, 12, c + 11, 1, 2, "Status");
    excel_harm_value_cell(sheet, 12, c + 1, 3, "Lowest");
    excel_harm_value_cell(sheet, 12, c + 4, 3, "Highest");
    excel_harm_value_cell(sheet, 12, c + 7, 4, "Limit");
    excel_harm_value_cell(sheet, 13, c + 1, 2, "Average (A)");
    excel_harm_value_cell(sheet, 13, c + 3, 1, "Test #");
    excel_harm_value_cell(sheet, 13, c + 4, 2, "Average (A)");
    excel_harm_value_cell(sheet, 13, c + 6, 1, "Test #");
    excel_harm_value_cell(sheet, 13, c + 7, 2, "Allowance (A)");
    excel_harm_value_cell(sheet, 13, c + 9, 2, "Difference (A)");
    row = 14;

    const RepeatabilityRecord& r = g_repeatability_extremes[phase];
    // Column widths of the eight values, adding up to the page's twelve columns. Each table row is
    // one text with its values split by tabs, so the tabs written below must match these eight
    // entries.
    static const int spans[] = {1, 2, 1, 2, 1, 2, 2, 1};
    for (int n = REPEAT_FIRST_SHOWN_ORDER; n <= HARM_ORDERS; ++n) {
        const RepeatabilityRow order = harm_repeat_row(r, n, phase);
        // A series with a test not measured on a supply throughout has no repeatability to judge.
        const bool ignored = order.ignored || !series.repeat_judged;
        const double a = order.allowance, d = order.difference;
        clear();
        s() << n << "\t";
        // A value that was raised to its floor is marked with an asterisk. It prints the floor, or
        // the raw measured value when the option to show invalid values is on.
        auto extreme = [&](double v, double floor, bool floored) {
            if (!floored) s() << EngValue(v);
            else s() << EngValue(options.show_invalid ? v : floor) << "*";
        };
        extreme(r.lower[n - 1], order.lower_floor, order.lower_floored);
        s() << "\t" << r.lower_test[n - 1] << "\t";
        extreme(r.higher[n - 1], order.higher_floor, order.higher_floored);
        s() << "\t" << r.higher_test[n - 1] << "\t" << a << "\t" << d << "\t";
        if (ignored) s() << "N/A";
        else s() << (order.within ? "PASS" : "FAIL");
        // The fill grades the margin left under the allowance. With an allowance of 0.4 A, a
        // difference of 0.1 is good, 0.25 is OK, 0.35 is poor and 0.5 fails unless the row is
        // within. A zero allowance counts as good, and an ignored row is tested first so that it
        // gets no grade. Entry 6 is the Difference column.
        CellColours colours[8] = {};
        int fill = HX_FAIL;
        if (ignored) fill = HX_IGNORED;
        else if (a == 0.0 || a - d >= a / 2) fill = HX_GOOD;
        else if (a - d >= a / 4) fill = HX_OK;
        else if (a - d >= 0 || order.within) fill = HX_POOR;  // within by the values' round-off
        colours[6] = {ignored ? HX_WHITE : HX_BLACK, 1, fill, 1};
        excel_harm_table_row(sheet, row, c, 8, 12, spans, text().c_str(), colours);
        ++row;
    }
    excel_harm_plain_cell(sheet, 1, c, row - 1, c + 11);
    excel_harm_repeatability_key(sheet, row, c);
    ++row;
    // The band is used up now, so on a single worksheet the first results page starts in the next
    // one.
    ++block;
}

void HarmReport::results_page(int i) {
    const int c = single() ? kBand * block + kSingleSheetFirstColumn : kBand * (i - 1) + 1;
    IDispatch* sheet = results_sheet;
    open_page(sheet, c, 1, true, !single(), 1, true);
    int& row = f.current_row;
    const HarmTestRecord& t = held();
    const HarmonicsSettings& hs = g_harmonics_settings;
    const bool above16 = kind_is_above_16a(g_test_kind);
    excel_harm_section_title(sheet, row, c, 11, "Extra Test Information");

    // These limits are read while the test loaded by write() is still in the buffer; the summary
    // calls further down may replace it.
    const double iref = harm_reference_current(t, phase);
    const double thc_limit = harm_3_12_phase_limit(t, phase, IEC312_SEL_THC);
    const double pwhc_limit = harm_3_12_phase_limit(t, phase, IEC312_SEL_PWHC);
    clear();
    harm_write_thd(s(), harm_test_thd(t, phase));
    const std::string thdg = text();
    if (above16) {
        // The call moves the row it is given. Passing a copy leaves row where it is, so the
        // reference current lands on the same line, from column c + 7, and that second call moves
        // row down.
        int r = row;
        excel_harm_row_label_number(sheet, r, c, 2, 6, "Current THDG", thdg.c_str(), harm_thd_number_format(), HX_WHITE,
                                    HX_BLACK);
        clear();
        s() << EngValue(iref) << "A";
        excel_harm_row_label_value(sheet, row, c + 7, 2, 4, "IREF used", text().c_str());
    } else {
        excel_harm_row_label_number(sheet, row, c, 3, 11, "Current THDG", thdg.c_str(), harm_thd_number_format(),
                                    HX_WHITE, HX_BLACK);
    }
    excel_harm_value_cell(sheet, row, c, 3, "");
    excel_harm_value_cell(sheet, row, c + 3, 4, "Average");
    excel_harm_value_cell(sheet, row, c + 7, 3, "Peak");
    excel_harm_value_cell(sheet, row, c + 10, 2, "Limit");
    ++row;

    // Returns a copy of the text, since the shared stream is cleared for the next value.
    auto eng = [&](double v, const char* unit) {
        clear();
        s() << EngValue(v) << unit;
        return text();
    };
    struct Quantity {
        std::string label, average, peak, limit;
    };
    std::vector<Quantity> q;
    const int k = g_test_kind;
    // Above 16 A both THC and PWHC carry a limit. Otherwise POHC takes the place of PWHC and THC
    // has none; its empty limit is printed as N/A by the loop below.
    if (above16) {
        q.push_back({"THC", eng(harm_mean_thc_of_test(i, phase), "A"), eng(harm_max_thc_of_test(i, phase), "A"),
                     eng(thc_limit, "A")});
        q.push_back({"PWHC", eng(harm_mean_pwhc_of_test(i, phase), "A"), eng(harm_max_pwhc_of_test(i, phase), "A"),
                     eng(pwhc_limit, "A")});
    } else {
        q.push_back({"THC", eng(harm_mean_thc_of_test(i, phase), "A"), eng(harm_max_thc_of_test(i, phase), "A"), ""});
        q.push_back({(k == 90 || k == 91 || k == 93) ? "POHC (Clause C.2)" : "POHC",
                     eng(harm_mean_pohc_of_test(i, phase), "A"), eng(harm_max_pohc_of_test(i, phase), "A"),
                     eng(harm_pohc_limit_of_test(i, phase), "A")});
    }
    load_test(i);  // the summary walks above may have brought in other tests
    // The same buffer as t above, now holding test i again. The crest factors, the table of orders
    // and the graph pages that follow all rely on this reload.
    const HarmTestRecord& u = held();
    std::string vcf_limit;
    // The crest factor range is stated only up to 16 A, when source checking is on and the class
    // is not 1, 2 or 7; in the other cases the cell shows N/A.
    if (source && !above16 && hs.Class != 1 && hs.Class != 2 && hs.Class != 7) {
        clear();
        s().precision(2);
        s() << 1.4 << " to " << 1.42;
        s().precision(5);
        vcf_limit = text();
    }
    q.push_back({"Voltage Crest Factor", eng(harm_phase_summary_mean(u, phase), ""),
                 eng(u.maximum[phase].values[HV_VOLTAGE_CREST], ""), vcf_limit});
    // The mean is the sum over the phase's samples divided by their count, and 0 for a phase
    // without samples.
    const double icf = u.sum_count[phase] > 0 ? u.sum[phase].values[HV_CURRENT_CREST] / u.sum_count[phase] : 0.0;
    q.push_back({"Current Crest Factor", eng(icf, ""), eng(u.maximum[phase].values[HV_CURRENT_CREST], ""), ""});
    for (const Quantity& x : q) {
        excel_harm_value_cell(sheet, row, c, 3, x.label.c_str());
        excel_harm_text_cell(sheet, row, c + 3, 4, x.average.c_str(), kPresentFill, kPresentFont);
        excel_harm_text_cell(sheet, row, c + 7, 3, x.peak.c_str(), kPresentFill, kPresentFont);
        if (x.limit.empty()) excel_harm_text_cell(sheet, row, c + 10, 2, "N/A", HX_NA_FILL, HX_NA_FONT);
        else excel_harm_text_cell(sheet, row, c + 10, 2, x.limit.c_str(), kPresentFill, kPresentFont);
        ++row;
    }

    clear();
    s() << "Harmonics Results " << i << "/" << tests;
    excel_harm_section_title(sheet, row, c, 11, text().c_str());
    static const int spans[] = {1, 5, 1, 1, 1, 1, 1, 1};
    static const char* heads[] = {"Harmonic", "Status", "Avg (A)", "Avg L(A)", "Avg %ofL", "Peak (A)", "Peak L(A) ",
                                  "Peak %ofL "};
    // The column moves on by the span of the head just written: c, c + 1, c + 6 and then one by
    // one up to c + 11. The rows below use the same spans.
    for (int h = 0, col = c; h < 8; col += spans[h], ++h) excel_harm_value_cell(sheet, row, col, spans[h], heads[h]);
    ++row;
    // Orders measured without a supply throughout, or of equipment below 75 W, are not judged: with
    // Show their values stay, but a status judged on no supply is never shown.
    const HarmJudgement own = harm_test_judgement(u, phase);
    // The 75 W rule comes from the judgement of the whole series, a missing supply from this test
    // alone, so one test can be hidden while its neighbours are shown. Limits and percentages are
    // hidden; the measured average and peak are printed in either case.
    const bool hide = (judgement.below_75w || own.no_supply) && !options.show_invalid;
    for (int n = 1; n <= HARM_ORDERS; ++n) {
        const double* res = u.results[phase][n - 1];
        const double avg = res[HR_AVERAGE], peak = res[HR_MAXIMUM], limit = res[HR_LIMIT];
        clear();
        s() << n << "\t";
        // Comes before the hide check, so a test without a supply shows the reason in its status
        // even when invalid values are to be shown.
        if (own.no_supply) {
            s() << harm_unsupplied_status_words(own);
        } else if (hide) {
            s() << "N/A";
        } else {
            char status[HARM_VERDICT_TEXT_SIZE];
            harm_verdict_text(clamp_to<int>(res[HR_STATUS]), nullptr, nullptr, status, -1, true);
            s() << status;
        }
        s() << "\t" << avg << "\t";
        if (hide) s() << "N/A";
        else if (limit <= 0) s() << "No Limit";
        else s() << limit;
        s() << "\t";
        // A limit of zero or less means there is none, so the percentage becomes N/A and nothing
        // is divided by zero. An average of 0.5 A against a limit of 2 A gives 25.
        if (hide || limit <= 0) s() << "N/A";
        else s() << static_cast<float>(avg) / static_cast<float>(limit) * 100.0f;
        s() << "\t" << peak << "\t";
        if (hide) s() << "N/A";
        else if (limit <= 0) s() << "No Limit";
        else s() << 1.5f * static_cast<float>(limit);
        s() << "\t";
        if (hide || limit <= 0) s() << "N/A";
        else s() << static_cast<float>(peak) / (1.5f * static_cast<float>(limit)) * 100.0f;
        excel_harm_table_row(sheet, row, c, 8, 12, spans, text().c_str(), nullptr);
        ++row;
    }
    excel_harm_plain_cell(sheet, 1, c, row - 1, c + 11);
}

// The graph pages: the graph of the loaded test drawn off screen into a .bmp under the user's
// pictures folder (kept after the export) and inserted into the page's merged picture area.
void HarmReport::graph_page(IDispatch* sheet, int c, int r0, GraphKind kind, int number) {
    // The widths are already set by the page above in the same band. On a single worksheet the
    // results graphs have also set the heights of these rows, so the source graph does not set
    // them again.
    open_page(sheet, c, r0, false, kind != GRAPH_SOURCE || !single(), 0, kind != GRAPH_SOURCE);
    static const char* const titles[] = {"Harmonics Results Graph ", "Harmonics dB Graph ", "Source Results Graph "};
    static const char* const names[] = {"zor_graph_@", "zor_graph_db@", "zor_graph_s_@"};
    clear();
    s() << titles[kind] << number << "/" << tests;
    excel_harm_section_title(sheet, f.current_row, c, 11, text().c_str());
    // The picture area runs from the row below the section title to the last row of the page: rows
    // 71 to 118 when a 59 row page starts at row 60.
    DispatchPtr area(excel_range(sheet, c, r0 + 11, c + 11, r0 + P - 1));
    excel_set_merge_cells(area.get());

    // The stamp is the test's own date, not the time of the export, so exporting the same test and
    // phase again gives the same file name.
    const BitmapStamp stamp(held().test_date);
    char name[EXPORT_PATH_SIZE];
    std::snprintf(name, sizeof name, "%s%s%s_#%s_test%d_ph%d.bmp", kGraphFolder, names[kind], stamp.day.c_str(),
                  stamp.time.c_str(), number, phase + 1);
    const std::string path = pictures + name;
    HarmGraphView view = kind == GRAPH_DB ? harm_graph_report_loss_view(held(), phase)
                                          : harm_graph_report_view(held(), phase, kind == GRAPH_SOURCE ? HGM_SOURCE : HGM_RESULTS);
    // Passes on the series verdict and this test's place in the series, so the graph is drawn with
    // the same judgement as the pages.
    harm_graph_view_in_series(view, series, tests, number);
    // The bitmap has to be on disk before excel_add_picture_sized is given its path.
    if (kind == GRAPH_DB) graph_bitmap_harmonics2_excel(path.c_str(), true, g_simulation_mode, view);
    else graph_bitmap_harmonics_excel(path.c_str(), true, g_simulation_mode, view);
    const std::u16string wide = text16_from_ansi(path);
    excel_add_picture_sized(sheet, area.get(), kPictureInset, wide.c_str());
    excel_harm_plain_cell(sheet, r0, c, r0 + P - 1, c + 11);
    f.current_row = r0 + P;
}

void HarmReport::source_page(int j) {
    const int c = single() ? kBand * block + kSingleSheetFirstColumn : kBand * (j - 1) + 1;
    IDispatch* sheet = source_sheet;
    open_page(sheet, c, 1, true, !single(), 0, false);
    int& row = f.current_row;
    const HarmTestRecord& t = held();
    excel_harm_section_title(sheet, row, c, 11, "Extra Test Information");
    clear();
    harm_write_thd(s(), t.voltage_thd[phase]);
    s().precision(3);  // the page's later numbers keep three decimals
    excel_harm_row_label_number(sheet, row, c, 3, 11, "Voltage THDS", text().c_str(), harm_thd_number_format(), HX_WHITE,
                                HX_BLACK);
    clear();
    s() << "Source Results " << j << "/" << tests;
    excel_harm_section_title(sheet, row, c, 11, text().c_str());
    excel_harm_value_cell(sheet, row, c, 1, "Harmonic");
    excel_harm_value_cell(sheet, row, c + 1, 5, "Status");
    excel_harm_value_cell(sheet, row, c + 6, 2, "Peak (V)");
    excel_harm_value_cell(sheet, row, c + 8, 2, "Average (V)");
    excel_harm_value_cell(sheet, row, c + 10, 2, "Limit (V)");
    ++row;
    // Five values per row, spanning twelve columns in all; the peak is written before the average,
    // as in the heads above.
    static const int spans[] = {1, 5, 2, 2, 2};
    // A test without a supply throughout has no source to judge: with Show its values stay.
    const HarmJudgement own = harm_test_judgement(t, phase);
    // Hides only the limit column; the peak and average voltages are printed in either case.
    const bool hide = own.no_supply && !options.show_invalid;
    for (int n = 1; n <= HARM_ORDERS; ++n) {
        const double* res = t.source_results[phase][n - 1];
        char status[HARM_VERDICT_TEXT_SIZE] = "N/A";
        if (own.no_supply) std::snprintf(status, sizeof status, "%s", harm_unsupplied_status_words(own));
        else harm_verdict_text(clamp_to<int>(res[HR_STATUS]), nullptr, nullptr, status, -1, true);
        clear();
        s() << n << "\t" << status << "\t" << res[HR_MAXIMUM] << "\t" << res[HR_AVERAGE] << "\t";
        if (hide) s() << "N/A";
        else if (res[HR_LIMIT] <= 0) s() << "No Limit";
        else s() << res[HR_LIMIT];
        CellColours colours[5] = {};
        // The colour follows the status words: a text containing FAIL gets the red fill, anything
        // else white. Entry 1 is the Status column.
        colours[1] = {0, 0, std::strstr(status, "FAIL") ? kStatusFailFill : HX_WHITE, 1};
        excel_harm_table_row(sheet, row, c, 5, 12, spans, text().c_str(), colours);
        ++row;
    }
    // Ends the three decimals set near the top of the page, so that they do not leak into later
    // pages through the shared stream.
    s().precision(5);
    excel_harm_plain_cell(sheet, 1, c, row - 1, c + 11);
    // Goes below the table in the same band and draws the test still held in the buffer, so no
    // other test may be loaded before this call.
    graph_page(sheet, c, P + 1, GRAPH_SOURCE, j);
}

// The waveform graph page: the analysis graph of the exported phase, named after the capture.
void HarmReport::waveform_page() {
    // With separate sheets the waveform page has a sheet to itself and starts at column 1; on a
    // single worksheet it takes the next free band.
    const int c = single() ? kBand * block + kSingleSheetFirstColumn : 1;
    IDispatch* sheet = waveform_sheet;
    open_page(sheet, c, 1, true, !single(), 0, false);
    excel_harm_section_title(sheet, f.current_row, c, 11, "Waveform Graph");
    DispatchPtr area(excel_range(sheet, c, 12, c + 11, P));
    excel_set_merge_cells(area.get());

    WaveformAnalysisBlock analysis;
    waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, analysis);
    const BitmapStamp stamp(analysis.capture_date);
    char name[EXPORT_PATH_SIZE];
    std::snprintf(name, sizeof name, "%szor_waveform_graph_@%s_#%s_ph%d.bmp", kGraphFolder, stamp.day.c_str(),
                  stamp.time.c_str(), phase + 1);
    const std::string path = pictures + name;
    // The phase is set only for the drawing and put back to -1 straight after, so that later
    // waveform drawing is not tied to the exported phase.
    waveform_report_phase(phase);
    graph_bitmap_waveform_excel(path.c_str(), true, g_simulation_mode);
    waveform_report_phase(-1);
    const std::u16string wide = text16_from_ansi(path);
    excel_add_picture_sized(sheet, area.get(), kPictureInset, wide.c_str());
    excel_harm_plain_cell(sheet, 1, c, P, c + 11);
    f.current_row = P + 1;
}

} // namespace

// The report reads the tests into a buffer of its own and hands its graphs their test, phase and
// mode, so the test window, which paints on meanwhile, keeps showing what it showed.
void harm_export_excel(ExportJob* job, int, TestDate date, ExportOptions options, std::uint8_t, HWND dialog, int phase) {
    // Called without a job, the export runs on the window's own thread: the series is taken now.
    const std::shared_ptr<const HarmSeriesSnapshot> series =
        job && job->harm_series ? job->harm_series : harm_take_series_snapshot();
    // The count comes from the snapshot that the report reads as well, so the sheet list and the
    // pages agree even if testing goes on meanwhile.
    const int tests = series->test_count;
    std::vector<const char*> sheets;
    const bool waveform = waveform_captured();
    if (waveform && phase == 0) sheets.push_back(kWaveformSheet);
    // The same condition as waveform_only in write(): without tests but with a waveform, the
    // source, results and repeatability sheets are not asked for.
    if (!(tests == 0 && waveform)) {
        if (g_harmonics_settings.VerifySource > 1) sheets.push_back(kSourceSheet);
        sheets.push_back(kResultsSheet);
        if (tests > 1) sheets.push_back(kRepeatSheet);
    }
    ExcelReportFrame frame(EXPORT_HARMONICS_EXCEL, options, dialog, phase);
    frame.run(sheets, [&](ExcelReportFrame& f) {
        // The buffer and the report live inside the callback, so both are gone once the pages are
        // written; the snapshot is held by this function until the frame has finished.
        HarmPrivateTests stored(series);
        HarmReport report{f, phase, date, f.options(), stored};
        report.write();
    });
}
