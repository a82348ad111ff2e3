// The flicker PDF report: one document per exported phase with the summary page, the Test Data
// pages, the Inrush Data table and the PST Sum Graph page, written inside the PDF report frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/eng_number.h"
#include "app/neighbour_services.h"
#include "app/typed_rating.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/graph_bitmaps.h"
#include "export/pdf_library.h"
#include "export/pdf_report.h"
#include "export/report_generators.h"
#include "reports/current_range_label.h"
#include "reports/inrush_eval_look.h"
#include "panes/inrush_data.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/limits_tables.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

using limits_tables::INRUSH_CURRENT_LIMIT;
using limits_tables::INRUSH_RIPPLE_LIMIT;
using limits_tables::PLT_LIMIT;
using limits_tables::PST_LIMIT;

// Data rows on one Test Data page. With the header row a full page's grid is 61 * 11 = 671 points
// high, so a larger count or row height has to be checked against the page.
constexpr int kRowsPerPage = 60;
constexpr float kRow = 11.0f;
constexpr float kVerdictSize = 25.0f;
constexpr int kInrushTests = INRUSH_TESTS;

// strnlen stops at the array's size, so a field filled to its last byte without a terminator is
// not read past its end.
std::string field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// Holds what the pages of one phase share. setup() fills the counts, flags and limit from the
// global flicker and inrush records, and the page methods then only read them, so setup() has to
// run before pages(). The report is held by reference and must outlive this object.
struct FlickerPdf {
    PdfReport& r;
    // Zero-based index into the per-phase arrays; the verdict line prints it plus one.
    int phase;
    int rows = 0, data_pages = 0;
    bool inrush_present = false, inrush_evaluated = false, inrush_only = false,
         inrush_own_page = false;
    // 0.0 stands for no limit, and the summary's average line and the inrush table's status both
    // test for it.
    double dmax_limit = 0.0;

    const FlickerPhaseData& data() const { return g_flicker_phase_data[phase]; }
    // Clamped to the stored list, so the count is never negative and never more than the periods
    // held.
    int completed() const {
        const FlickerPhaseData& d = data();
        return std::clamp(d.current_period, 0, static_cast<int>(d.pst_list.size()));
    }

    std::ostringstream& s() { return r.s(); }
    std::string text() const { return r.text(); }

    void setup();
    void pages();
    void summary_page();
    void data_page(int page, int first, int count);
    void inrush_table(bool own_page);
    void graph_page();
    void grid(const std::vector<float>& edges, float top, int lines, const char* const* heads);
};

// The order matters: rows gives data_pages, both give inrush_own_page, and the page total needs
// all of these and inrush_only.
void FlickerPdf::setup() {
    const FlickerSettings& fs = g_flicker_settings;
    // A cancelled run lists its completed periods and the one after them, so 3 completed give 4
    // rows. Otherwise the set number of periods is listed, whether or not each has data.
    rows = g_flicker_cancelled ? completed() + 1 : fs.PLT;
    // Rounds up to whole pages: 60 rows give 119 / 60 = 1 page, 61 rows give 120 / 60 = 2.
    data_pages = (rows + kRowsPerPage - 1) / kRowsPerPage;
    inrush_present = g_inrush_summary.test_count > 0;
    inrush_evaluated = inrush_eval_has_result();
    // Readings of a test stopped in its first period are reported, not left for the inrush table.
    inrush_only = flicker_inrush_only(flicker_reported_periods(data()));
    // The inrush table can share the last data page while that page holds at most 30 rows. With 95
    // rows the second page holds 35, so the table gets its own page; with 90 it holds 30 and they
    // share.
    inrush_own_page = data_pages > 0 && rows - kRowsPerPage * (data_pages - 1) > 30;
    dmax_limit = flicker_dmax_limit();
    // Has to agree with what pages() draws. Inrush only: the summary and, if there is a test, its
    // table. Otherwise the summary, the data pages, the graph and perhaps a page for the table, so
    // 95 rows with an inrush test make 2 + 2 + 1 = 5.
    if (inrush_only) r.page_total = 1 + (inrush_present ? 1 : 0);
    else r.page_total = data_pages + 2 + (inrush_present && inrush_own_page ? 1 : 0);
    r.page_number = 1;
}

// The inrush table must follow the data pages directly, because in its shared form it draws on
// whichever page is current, which has to be the last data page.
void FlickerPdf::pages() {
    summary_page();
    if (!inrush_only) {
        // first counts the rows already printed. For 95 rows the calls are page 1 from 0 with 60
        // rows, then page 2 from 60 with 35.
        for (int t = 1, first = 0, remaining = rows; remaining > 0; ++t) {
            const int count = std::min(kRowsPerPage, remaining);
            data_page(t, first, count);
            remaining -= count;
            first += count;
        }
    }
    if (inrush_present) inrush_table(inrush_only || inrush_own_page);
    if (!inrush_only) graph_page();
}

void FlickerPdf::summary_page() {
    const FlickerSettings& fs = g_flicker_settings;
    const EutDetails& e = g_eut_details;
    r.body_start();
    r.instrumentation_block();
    r.section_heading("Test Information");

    const FlickerPhaseData& d = data();
    double vrms, frequency;
    // A phase that never took a reading has no measured values to show.
    const bool measured = inrush_only || flicker_phase_has_readings(d);
    // An inrush-only phase takes its means from the inrush records; any other divides the running
    // sums by the sample count, with 0.0 in place of a division by zero.
    if (inrush_only) {
        vrms = inrush_average_vrms(g_inrush_summary, phase);
        frequency = inrush_average_frequency(g_inrush_summary, phase);
    } else {
        vrms = d.sample_count > 0 ? d.vrms_sum / d.sample_count : 0.0;
        frequency = d.sample_count > 0 ? d.frequency_sum / d.sample_count : 0.0;
    }
    // measured is false for current and power, which have no mean here and print "Measured: N/A"
    // beside the user's rating.
    struct Rated {
        const char* label;
        std::string typed;
        const char* unit;
        bool measured;
        double mean;
    };
    const Rated rated[] = {
        {"Rated Voltage", field(e.rated_voltage, EUT_FIELD_SIZE), "V", true, vrms},
        {"Rated Current", field(e.rated_current, EUT_FIELD_SIZE), "A", false, 0},
        {"Rated Frequency", field(e.rated_frequency, EUT_FIELD_SIZE), "Hz", true, frequency},
        {"Rated Power", field(e.rated_power, EUT_FIELD_SIZE), "W", false, 0},
    };
    for (const Rated& q : rated) {
        write_rating(s() << "User: ", q.typed, q.unit);
        // Taken out before the measured half is written, since both halves are built in the same
        // stream.
        const std::string user = text();
        if (q.measured && measured) s() << "Measured: " << EngValue(q.mean) << q.unit;
        else s() << "Measured: N/A";
        r.split_value(q.label, user, text());
    }
    if (!inrush_only) {
        static const char* const types[] = {"", "Voltage", "Current", "Input"};
        static const char* const modes[] = {"", "None (0.0%)", "Normal (4.0%)", "Manual/Auto (6.0%)", "Attended (7.0%)"};
        // The range test guards the table index; a setting outside 1 to 3 prints an empty value,
        // and the mode below does the same outside 1 to 4.
        r.label_value("Class", fs.MeasureType >= 1 && fs.MeasureType <= 3 ? types[fs.MeasureType] : "");
        r.label_value("Mode", fs.MeasureMode >= 1 && fs.MeasureMode <= 4 ? modes[fs.MeasureMode] : "");
        r.label_value("Peak Current Range", test_current_range_label(fs.Current, fs.LowCurrent, phase));
        s() << std::fixed << std::setprecision(2) << fs.Minutes << " minute(s)";
        r.label_value("PST", text());
        s() << fs.PLT << " PSTs";
        r.label_value("PLT", text());
    }

    // As the verdict has them: the inrush test's smaller dc and Tmax stand for the phase where its rule allows.
    const FlickerPeriodMaxima maxima = flicker_phase_maxima(phase);
    const double dmax = maxima.dmax, dc = maxima.dc, tmax = maxima.tmax;
    const char* kInrushOnly = "N/A - Inrush Test Only";
    if (inrush_only) {
        r.label_value("D max", kInrushOnly);
        // D max is not available from an inrush-only phase under any test kind. T max and DC max
        // are left out for the kinds matched here and come from the inrush peaks for the others.
        if (kind_is_flicker_2013_or_hc_2000(g_test_kind)) {
            r.label_value("T max", kInrushOnly);
            r.label_value("DC max", kInrushOnly);
        } else {
            s() << std::setprecision(4) << g_inrush_summary.peak_tmax[phase] << " s (Limit: " << std::setprecision(1)
                << 0.5 << " s)";
            r.label_value("T max", text());
            s() << std::setprecision(4) << g_inrush_summary.peak_dc[phase] << "% (Limit: " << std::setprecision(1)
                << 3.3 << "%)";
            r.label_value("DC max", text());
        }
    } else if (!measured) {
        for (const char* label : {"D max", "T max", "DC max"}) r.label_value(label, "N/A");
    } else {
        s() << std::setprecision(4) << dmax << "% (Limit: " << std::setprecision(1) << dmax_limit << "%)";
        r.label_value("D max", text());
        s() << std::setprecision(4) << tmax << " s (Limit: " << std::setprecision(1) << 0.5 << " s)";
        r.label_value("T max", text());
        s() << std::setprecision(4) << dc << "% (Limit: " << std::setprecision(2) << 3.3 << "%)";
        r.label_value("DC max", text());
    }
    // Independent of the switching test below, so a report may show the evaluation, the switching
    // test, both or neither.
    if (inrush_evaluated) {
        s() << std::setprecision(3) << g_inrush_eval_current << "A / " << INRUSH_CURRENT_LIMIT << "A";
        r.label_value("Inrush Current", text());
        s() << std::setprecision(3) << g_inrush_eval_ripple << "A / " << INRUSH_RIPPLE_LIMIT << "A";
        r.label_value("Inrush Ripple", text());
        const InrushEvalPrinted verdict = inrush_eval_printed();
        r.label_value("Inrush Evaluation", verdict.words, verdict.colour);
    }
    if (inrush_present) {
        // Until a switching besides the extremes counts there is no average, as the table shows.
        const std::optional<double> average = inrush_running_average(g_inrush_summary, phase);
        if (average) {
            s() << std::setprecision(4) << *average;
            if (dmax_limit == 0.0) r.ns << "% (No Limit)";
            else r.ns << "% (Limit: " << std::setprecision(1) << dmax_limit << "%)";
            r.label_value("Inrush Test", text());
        } else {
            r.label_value("Inrush Test", "N/A");
        }
        // Left out of an inrush-only report, though the average above is still printed there.
        if (!inrush_only) r.label_value("Inrush Results", inrush_results_text(phase));
    }

    r.operating_conditions_block();
    const FlickerVerdictLine verdict = flicker_verdict_line(phase);
    if (verdict.starred) {
        std::string title = r.title_text.substr(0, 255);
        // Keeps the title's first line. Without a carriage return find gives npos and substr keeps
        // the whole text.
        title = title.substr(0, title.find('\r'));
        char note[256];
        // snprintf stops at 255 characters and the terminator, so a long title shortens the end of
        // the note instead of overrunning the buffer.
        std::snprintf(note, sizeof note, "* The equipment shall only be connected to a supply with a system impedance "
                      "of lower than %0.3f Ohms, in accordance with %s - Section 6.2.2",
                      g_flicker_zmax[phase], title.c_str());
        const float R = r.form.results_band;
        r.begin_text();
        r.wrapped_cell(note, r.value_left(), r.value_right(), 30 + R + 35 + PdfReport::g + 3 * r.U);
    }
    r.bottom_bands();
    // Indexed by the tone's enum value, so the entries must stay in the order in which
    // FlickerVerdictTone declares its tones.
    static constexpr PdfColour k_tone_colours[] = {PDF_PASS, PDF_FAIL, PDF_UNDECIDED};
    r.verdict_text("Phase" + std::to_string(phase + 1) + ": " + verdict.text, kVerdictSize,
                   k_tone_colours[static_cast<int>(verdict.tone)], false);
}

// Grid, head cells and heads of a table whose header row lies from `top` - kRow to `top`, with
// `lines` data rows below it.
void FlickerPdf::grid(const std::vector<float>& edges, float top, int lines, const char* const* heads) {
    // Open text is ended first because libHaru accepts path drawing only outside a text block. The
    // callers begin a new block for their cells afterwards.
    HPDF_Page page = r.page;
    r.end_text();
    g_hpdf.Page_SetFontAndSize(page, r.regular, 9);
    g_hpdf.Page_SetGrayStroke(page, 0.5f);
    g_hpdf.Page_SetLineWidth(page, 1);
    // The extra row is the header, so 60 data rows reach 61 * 11 = 671 points below top.
    const float bottom = top - kRow * static_cast<float>(lines + 1);
    // The verticals run half a point past both ends, half the line width, so they meet the outer
    // edges of the border lines.
    for (float x : edges) {
        g_hpdf.Page_MoveTo(page, x, top + 0.5f);
        g_hpdf.Page_LineTo(page, x, bottom - 0.5f);
    }
    // One line above each row and one below the last: 60 data rows and the header need 62.
    for (int m = 0; m <= lines + 1; ++m) {
        g_hpdf.Page_MoveTo(page, 31, top - kRow * static_cast<float>(m));
        g_hpdf.Page_LineTo(page, r.W - 32, top - kRow * static_cast<float>(m));
    }
    g_hpdf.Page_Stroke(page);
    // There is one column fewer than there are edges, so heads must hold at least edges.size() - 1
    // entries, 9 for the 10 edges of a data page.
    for (std::size_t k = 0; k + 1 < edges.size(); ++k)
        r.head_cell(edges[k], top - kRow, edges[k + 1] - edges[k], kRow, heads[k], top, kRow);
    g_hpdf.Page_SetGrayFill(page, 0);
}

void FlickerPdf::data_page(int page_no, int first, int count) {
    r.start_page();
    s() << "Test Data Page " << page_no;
    r.page_heading(text());
    const float c = (r.W - 62) / 9 - 3;
    std::vector<float> edges{31};
    // The first column gives up 5 points and the last gains 32. The widths add up to 9c + 27,
    // which is W - 62 again, so the last edge lies at W - 31; a change to one column has to be
    // balanced in c.
    for (int k = 0; k < 9; ++k) edges.push_back(edges.back() + (k == 0 ? c - 5 : k == 8 ? c + 32 : c));
    const float T = r.H - 77;
    static const char* const heads[] = {"PST No.", "DC", "Dmax", "Tmax", "PST", "PST Limit", "PLT", "PLT Limit",
                                        "Result"};
    grid(edges, T, count, heads);
    const FlickerPhaseData& d = data();
    const ExportSeriesPair& series = g_flicker_series[phase];
    // An index outside the series reads as 0.0 instead of running off the vector.
    auto at = [](const std::vector<double>& v, int i) { return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : 0.0; };
    g_hpdf.Page_BeginText(r.page);
    for (int j = 1; j <= count; ++j) {
        // Period numbers run on across pages and start at 1, while the records are indexed by n -
        // 1. The first row of page 2 has first = 60 and j = 1, so it prints 61 and reads index 60.
        const int n = first + j;
        const float top = T - kRow * static_cast<float>(j), bottom = top - kRow;
        // A period without readings, or without a Pst, shows "N/A" where the workbook does.
        const bool has_sample = n - 1 < static_cast<int>(d.pst_list.size()) && !d.pst_list[n - 1].samples.empty();
        // A planned run can list more rows than there are stored periods, so pst_list is indexed
        // here only once has_sample has confirmed the entry.
        const FlickerPeriodMaxima measured =
            has_sample ? flicker_period_maxima(d.pst_list[n - 1]) : FlickerPeriodMaxima{};
        std::string cells[9];
        s() << n;
        cells[0] = text();
        s() << std::fixed << std::setprecision(5);
        for (const auto& [k, value, unit] : {std::tuple{1, measured.dc, "%"}, std::tuple{2, measured.dmax, "%"},
                                             std::tuple{3, measured.tmax, "s"}}) {
            if (has_sample) s() << value << unit;
            else s() << "N/A";
            cells[k] = text();
        }
        if (flicker_pst_shown(series, n - 1)) s() << at(series.first, n - 1);
        else s() << "N/A";
        cells[4] = text();
        if (flicker_pst_limit_shown()) s() << std::setprecision(3) << PST_LIMIT;
        else s() << "N/A";
        cells[5] = text();
        if (flicker_plt_shown(series, n - 1)) s() << at(series.second, n - 1);
        else s() << "N/A";
        cells[6] = text();
        if (flicker_plt_limit_shown(d, n - 1)) s() << PLT_LIMIT;
        else s() << "N/A";
        cells[7] = text();
        cells[8] = flicker_period_status(flicker_period_code(phase, n - 1));
        for (int k = 0; k < 8; ++k) r.table_cell(cells[k], edges[k], top, edges[k + 1], bottom);
        // The verdict whole, however long its words.
        r.fitted_cell(cells[8], edges[8], top, edges[9], bottom);
    }
    g_hpdf.Page_EndText(r.page);
    pdf_check();
}

// With own_page false no page is started: heading and table go into the lower part of the current
// page, at fixed heights that rely on the 30-row rule in setup().
void FlickerPdf::inrush_table(bool own_page) {
    if (own_page) {
        r.start_page();
        r.page_heading("Inrush Data");
    } else {
        g_hpdf.Page_SetFontAndSize(r.page, r.bold, 15);
        g_hpdf.Page_BeginText(r.page);
        // The heading's height works out as 31 + 297 - 7.5 = 320.5, cut to 320, which is 14 points
        // above the table's top at 306.
        pdf_text_aligned(r.page, "Inrush Data", 1, r.W - 60, 30, static_cast<int>(31 + 27 * kRow - 15 / 2.0f));
        g_hpdf.Page_EndText(r.page);
    }
    const float u = (r.W - 62) / 5;
    std::vector<float> edges;
    // Six edges for five equal columns, running from 31 to W - 31.
    for (int i = 0; i <= 5; ++i) edges.push_back(31 + static_cast<float>(i) * u);
    static const char* const heads[] = {"Test Number", "DMax", "Running Average", "Status", "Note"};
    const float top = 31 + 25 * kRow;
    grid(edges, top, kInrushTests, heads);
    const InrushSummary& in = g_inrush_summary;
    // Zero-based test indexes, compared with i and not with the printed number k.
    const int lowest = in.lowest_test[phase], highest = in.highest_test[phase];
    float sum = 0.0f;
    int counted = 0;
    g_hpdf.Page_BeginText(r.page);
    for (int k = 1; k <= kInrushTests; ++k) {
        const int i = k - 1;
        const float row_top = top - kRow * static_cast<float>(k), row_bottom = row_top - kRow;
        if (i >= in.test_count) {
            // A switching never made measured nothing, and the table's other readers list none.
            s() << k;
            const std::string cells[5] = {text(), "N/A", "N/A", "", ""};
            for (int c = 0; c < 5; ++c) r.table_cell(cells[c], edges[c], row_top, edges[c + 1], row_bottom);
            continue;
        }
        const double dmax = in.dmax[phase][i];
        const bool extreme = i == lowest || i == highest;
        // The lowest and highest tests stay out of the average, yet their rows still show the
        // average so far. Readings 3, 5, 4, 2 have extremes 5 and 2, so the rows show 3, 3, 3.5
        // and 3.5.
        if (!extreme) {
            sum += static_cast<float>(dmax);
            ++counted;
        }
        // The status column judges this average and not the row's own reading: with a limit of 4,
        // counted readings of 2.5 and 4.5 give 3.5, and the second row is still "OK".
        const float running = counted > 0 ? sum / static_cast<float>(counted) : 0.0f;
        std::string cells[5];
        s() << k;
        cells[0] = text();
        s() << dmax << "%";
        cells[1] = text();
        // Until a test besides the extremes counts there is no average to show.
        if (counted > 0) {
            s() << running << "%";
            cells[2] = text();
        } else {
            cells[2] = "N/A";
        }
        // Without a limit nothing is over it.
        cells[3] = extreme ? "--" : dmax_limit > 0.0 && running > dmax_limit ? "Over" : "OK";
        // If both indexes name the same test, "Lowest" is shown.
        cells[4] = i == lowest ? "Lowest" : i == highest ? "Highest" : "";
        for (int c = 0; c < 5; ++c) r.table_cell(cells[c], edges[c], row_top, edges[c + 1], row_bottom);
    }
    g_hpdf.Page_EndText(r.page);
    pdf_check();
}

// Closes a full report; an inrush-only one has no such page, and its page total leaves it out.
void FlickerPdf::graph_page() {
    r.start_page();
    r.page_heading("PST Sum Graph");
    r.graph_image(graph_bitmap_flicker_pdf(true, phase));
}

} // namespace

// The graph is drawn for the exported phase, handed to its painter: the window's shown phase,
// which it paints meanwhile, is left as it is.
void flicker_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND, int phase) {
    PdfReport report(PDF_FORM_FLICKER, phase, date);
    // Declared after the report it refers to, so it is destroyed first.
    FlickerPdf f{report, phase};
    // The two steps are handed over separately because the page total from setup() has to be known
    // before the first page is written. Without a job the path is empty.
    report.run(job ? job->path : "", [&] { f.setup(); }, [&] { f.pages(); });
}
