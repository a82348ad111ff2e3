// The harmonics PDF report: one document per exported phase with the summary page, the
// repeatability page, per test its data and graph pages (and source pages), and the waveform
// analysis page, written inside the PDF report frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "app/eng_number.h"
#include "app/float_convert.h"
#include "app/text_utils.h"
#include "app/typed_rating.h"
#include "app/ui_text.h"
#include "export/graph_bitmaps.h"
#include "export/pdf_library.h"
#include "export/pdf_report.h"
#include "export/report_generators.h"
#include "graphs/harm_graph_state.h"
#include "panes/waveform_block.h"
#include "panes/waveform_graph.h"
#include "reports/current_range_label.h"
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

constexpr float kVerdictSize = 22.0f;
constexpr float kNoteSize = 7.0f;
constexpr std::size_t kVerdictLongest = 127;
constexpr int kOrders = HARM_ORDERS;

bool c_thd_kind(int k) { return k == 80 || k == 81 || k == 90 || k == 91 || k == 93 || k == 94; }
bool clause_c2_kind(int k) { return k == 90 || k == 91 || k == 93; }

// UI text of an index, or nothing for a setting outside its table.
const char* ui_text_in(int first, int value, int count) {
    return value >= 1 && value <= count ? g_ui_text[first + value] : "";
}

bool waveform_passed(int phase) {
    WaveformAnalysisBlock block;
    return waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, block) &&
           waveform_phase_passed(block, phase);
}

struct HarmPdf {
    PdfReport& r;
    int phase;
    // Tests are read into the report's own buffer: what the test window shows stays untouched.
    HarmPrivateTests& stored;
    int tests = 0;
    bool jis = false, repeat = false, source = false, waveform = false, waveform_only = false, waveform_page = false;
    HarmSeriesVerdict series{};  // the phase's verdict over the series, as every reader gives it
    HarmJudgement judgement{};   // whether the phase is judged, and why not
    bool above16 = false;
    HarmonicSample sums{}, maxima{};
    int count = 0;

    std::ostringstream& s() { return r.s(); }
    // A new text whose number is in fixed notation with its own decimals, whatever came before.
    std::ostream& fixed(int decimals) { return s() << std::fixed << std::setprecision(decimals); }
    std::string text() const { return r.text(); }
    double mean(int value) const { return count > 0 ? sums.values[value] / count : 0.0; }
    const HarmTestRecord& load_test(int n) { return stored.load(n); }
    const HarmTestRecord& held() const { return stored.test; }

    void setup();
    void pages();
    void summary_page();
    void test_information();
    void test_settings();
    void verdict_and_notes();
    void repeatability_page();
    void data_page(int n, bool source_page);
    void graph_page(int n, bool source_page);
    void waveform_analysis_page();
    float block_frame(int rows);
};

void HarmPdf::setup() {
    tests = stored.series().test_count;
    jis = g_standard_set == 1;
    repeat = tests > 1;
    source = g_harmonics_settings.VerifySource > 1;
    waveform = waveform_analysis_held();
    waveform_only = tests == 0 && waveform;
    waveform_page = waveform && phase == 0;
    above16 = kind_is_above_16a(g_test_kind);
    if (waveform_only) {
        WaveformAnalysisBlock block;
        if (waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, block)) r.date = block.capture_date;
    }
    r.page_total = 1 + (repeat ? 1 : 0) + 2 * tests + (source ? 2 * tests : 0) + (waveform_page ? 1 : 0);
    r.page_number = 1;
}

void HarmPdf::pages() {
    summary_page();
    if (repeat) {
        r.log("PDF: Report Repeatability\n");
        repeatability_page();
        r.log("PDF: Report Repeatabiility End\n");
    }
    for (int n = 1; n <= tests; ++n) {
        r.log("PDF: Report Test Page Start\n");
        load_test(n);
        data_page(n, false);
        graph_page(n, false);
        if (source) {
            r.log("PDF: Report Source Page Start\n");
            data_page(n, true);
            graph_page(n, true);
            r.log("PDF: Report Source Page End\n");
        }
        r.log("PDF: Report Test PAge End\n");
    }
    if (waveform_page) {
        r.log("PDF: Report WFA Page Start\n");
        waveform_analysis_page();
        r.log("PDF: Report WFA Page End\n");
    }
}

void HarmPdf::summary_page() {
    if (tests > 0) load_test(tests);
    count = harm_average_spectrum_all(sums, phase);
    harm_max_spectrum_all(maxima, phase, nullptr);
    series = harm_series_verdict(harm_series_facts(stored, tests, phase), phase, kVerdictLongest);
    judgement = series.judgement;
    if (waveform_only) judgement.below_75w = false;

    r.log("PDF: Report Data Start\n");
    r.body_start();
    r.instrumentation_block();
    test_information();
    test_settings();
    r.operating_conditions_block();
    r.bottom_bands();
    r.log("PDF: Report Results\n");
    verdict_and_notes();
    r.log("PDF: Report P1 Complete\n");
}

void HarmPdf::test_information() {
    const EutDetails& e = g_eut_details;
    r.section_heading("Test Information");
    struct Rated {
        const char* label;
        std::string typed;
        const char* unit;
        int value;
    };
    const Rated rated[] = {
        {"Rated Voltage", fixed_text(e.rated_voltage, EUT_FIELD_SIZE), "V", HV_VOLTAGE_RMS},
        {"Rated Current", fixed_text(e.rated_current, EUT_FIELD_SIZE), "A", HV_CURRENT_RMS},
        {"Rated Frequency", fixed_text(e.rated_frequency, EUT_FIELD_SIZE), "Hz", HV_FREQUENCY},
        {"Rated Power", fixed_text(e.rated_power, EUT_FIELD_SIZE), "W", HV_ACTIVE_POWER},
    };
    for (const Rated& q : rated) {
        write_rating(s() << "User: ", q.typed, q.unit);
        const std::string user = text();
        if (waveform_only) s() << "Measured: N/A";
        else s() << "Measured: " << EngValue(mean(q.value)) << q.unit;
        r.split_value(q.label, user, text());
    }
    auto measured = [&](const char* label, auto&& build) {
        if (waveform_only) s() << "N/A";
        else build(s());
        r.label_value(label, text());
    };
    measured("Measured Power Factor",
             [&](std::ostream& o) { o << std::fixed << std::setprecision(4) << mean(HV_POWER_FACTOR); });
    if (waveform_only) s() << "N/A";
    else harm_write_thd(s(), harm_max_thd_all_tests(phase));
    if (c_thd_kind(g_test_kind) && g_harmonics_settings.Class == 9) harm_write_thd(r.ns << " / ", HARM_THD_LIMIT_PERCENT);
    r.label_value("Max Current THD", text());
    measured("Average THC", [&](std::ostream& o) { o << EngValue(harm_mean_thc_all_tests(phase)) << "A"; });
    measured("Max Power", [&](std::ostream& o) { o << EngValue(maxima.values[HV_ACTIVE_POWER]) << "W"; });
    measured("Max F. Current", [&](std::ostream& o) { o << EngValue(maxima.values[harm_order_value(1)]) << "A"; });
    measured("Average F. Current", [&](std::ostream& o) { o << EngValue(mean(harm_order_value(1))) << "A"; });
    const HarmonicsSettings& hs = g_harmonics_settings;
    r.label_value("Peak Current Range", test_current_range_label(hs.CurrentRange, hs.LowCurrent, phase));
}

void HarmPdf::test_settings() {
    const HarmonicsSettings& hs = g_harmonics_settings;
    r.section_heading("Test Settings");
    r.label_value("Test Class", above16 ? ui_text_in(1419, hs.Class, 4) : ui_text_in(1505, hs.Class, 9));
    r.label_value("Test Mode", ui_text_in(1773, hs.Mode, 2));
    if (hs.Mode == 2 && !above16) {
        s() << EngValue(hs.Watts) << "W";
        r.label_value("Specified Power", text());
        if (harm_class_is_lighting(hs.Class)) {
            fixed(4) << hs.PowerFactor;
            r.label_value("Specified Power Factor", text());
            s() << EngValue(hs.Amps) << "A";
            r.label_value("Specified Current", text());
        }
    }
    if (hs.Mode == 2 && above16) {
        s() << EngValue(hs.Amps) << "A";
        r.label_value("Specified IREF", text());
    }
    if (hs.Timed > 1) {
        harm_write_test_duration(s(), stored, tests);
        r.label_value("Test Duration", text());
    }
    const bool three = kind_is_three_phase(g_test_kind);
    if (!waveform_only && (jis || hs.VNom != (three ? 400 : 230))) {
        int reference = three ? 400 : 230;
        if (hs.Class == 5 || hs.Class == 8) reference = 230;
        if (hs.Class == 2 && g_test_kind != 1 && g_test_kind != 6 && g_test_kind != 8) reference = 230;
        fixed(2) << static_cast<double>(reference) / hs.VNom;
        r.label_value("Vnom Ratio", text());
    }
    if (above16 && !waveform_only) {
        s() << hs.Rsce;
        r.label_value("Short Circuit Ratio (RSCE)", text());
        s() << static_cast<long>(harm_3_12_limit_interpolate(-1, hs.Class, hs.Rsce, 0.0, IEC312_SEL_ROW_RSCE));
        r.label_value("Minimum required RSCE", text());
    }
}

void HarmPdf::verdict_and_notes() {
    std::string verdict = series.line.text;
    PdfColour colour = series.line.tone == HarmVerdictTone::pass   ? PDF_PASS
                       : series.line.tone == HarmVerdictTone::fail ? PDF_FAIL
                                                                   : PDF_UNDECIDED;
    // Marked only on a verdict that judges: the line says so with its "*".
    const bool repeat_failed = series.repeat_failed && judgement.why() == HarmUnjudged::none;
    // A waveform capture alone is judged on its check: no power was measured to exempt it.
    if (waveform_only && judgement.why() == HarmUnjudged::none) {
        const bool passed = waveform_passed(phase);
        verdict = g_ui_text[passed ? 2650 : 2652];
        colour = passed ? PDF_PASS : PDF_FAIL;
    }
    r.verdict_text(verdict, kVerdictSize, colour, true);

    g_hpdf.Page_SetFontAndSize(r.page, r.bold, kNoteSize);
    g_hpdf.Page_BeginText(r.page);
    if (judgement.no_supply || judgement.below_75w) {
        const std::string& title = r.title_text;
        const std::string note = judgement.no_supply ? harm_supply_note(judgement)
                                                     : std::string(g_ui_text[1679]) +
                                                           title.substr(0, title.find(' ')) + g_ui_text[1685];
        const float unit = r.U;
        r.U = kNoteSize;
        r.wrapped_cell(note, PdfReport::x1, PdfReport::x1 + r.w2, 30 - PdfReport::p - kNoteSize);
        r.U = unit;
    } else {
        int baseline = static_cast<int>(30 - PdfReport::p - kNoteSize);
        auto centred = [&](const char* t) {
            pdf_text_aligned(r.page, t, 1, r.w2, static_cast<int>(PdfReport::x1), baseline);
            baseline = static_cast<int>(30 - 2 * (PdfReport::p + kNoteSize));
        };
        if (repeat && repeat_failed) centred(g_ui_text[above16 ? 1687 : 1686]);
        if (g_iec60974_override) centred(g_ui_text[2719]);
    }
    g_hpdf.Page_EndText(r.page);
    pdf_check();
}

void HarmPdf::repeatability_page() {
    r.start_page();
    float y = r.page_heading("Repeatability Harmonics Data");
    (void)y;
    HPDF_Page page = r.page;
    const float W = r.W, H = r.H;
    g_hpdf.Page_SetFontAndSize(page, r.regular, 10);
    g_hpdf.Page_SetGrayStroke(page, 0.5f);
    g_hpdf.Page_SetLineWidth(page, 1);
    const float row = 10 + PdfReport::g;
    const float u = (W - 62) / 8;
    const float c[8] = {u, 1.25f * u, 0.5f * u, 1.25f * u, 0.5f * u, 1.25f * u, 1.25f * u, u};
    float edges[9] = {31};
    for (int i = 0; i < 8; ++i) edges[i + 1] = edges[i] + c[i];
    const float Y = H - 105;
    const float y0 = Y - 39 * row;
    for (float x : edges) {
        g_hpdf.Page_MoveTo(page, x, y0 - 0.5f);
        g_hpdf.Page_LineTo(page, x, Y + 0.5f);
    }
    for (int i = 0; i <= 41; ++i) {
        const float at = y0 + static_cast<float>(i) * row;
        g_hpdf.Page_MoveTo(page, i == 41 ? 31 + c[0] : 31, at);
        g_hpdf.Page_LineTo(page, i == 41 ? W - 32 - c[7] : W - 32, at);
    }
    g_hpdf.Page_Stroke(page);
    const float xa = edges[1], xb = edges[3], xc = edges[5], xd = edges[7];
    struct Head {
        const char* caption;
        float x, bottom, w, h, top;
    };
    const Head heads[] = {
        {"Harmonic", 31, Y, c[0], 2 * row, Y + row},     {"Lowest", xa, Y + row, c[1] + c[2], row, Y + 2 * row},
        {"Average", xa, Y, c[1], row, Y + row},          {"Test", xa + c[1], Y, c[2], row, Y + row},
        {"Highest", xb, Y + row, c[3] + c[4], row, Y + 2 * row}, {"Average", xb, Y, c[3], row, Y + row},
        {"Test", xb + c[3], Y, c[4], row, Y + row},      {"Limit", xc, Y + row, c[5] + c[6], row, Y + 2 * row},
        {"Allowance", xc, Y, c[5], row, Y + row},        {"Difference", xc + c[5], Y, c[6], row, Y + row},
        {"Status", xd, Y, c[7], 2 * row, Y + row},
    };
    for (const Head& h : heads) r.head_cell(h.x, h.bottom, h.w, h.h, h.caption, h.top, row);

    g_hpdf.Page_SetGrayFill(page, 0);
    g_hpdf.Page_SetFontAndSize(page, r.regular, 9);
    RepeatabilityEvaluation evaluation;
    const RepeatabilityRecord& rec = g_repeatability_extremes[phase];
    g_hpdf.Page_BeginText(page);
    float bottom = Y;
    for (int n = REPEAT_FIRST_SHOWN_ORDER; n <= kOrders; ++n) {
        const float top = bottom;
        bottom -= row;
        const RepeatabilityRow order = harm_repeat_row(rec, n, phase);
        auto extreme = [&](double v, double floor, bool floored) {
            if (floored) s() << EngValue(floor) << "A*";
            else s() << EngValue(v) << "A";
            return text();
        };
        std::string cells[8];
        s() << n;
        cells[0] = text();
        cells[1] = extreme(rec.lower[n - 1], order.lower_floor, order.lower_floored);
        s() << rec.lower_test[n - 1];
        cells[2] = text();
        cells[3] = extreme(rec.higher[n - 1], order.higher_floor, order.higher_floored);
        s() << rec.higher_test[n - 1];
        cells[4] = text();
        s() << EngValue(order.allowance) << "A";
        cells[5] = text();
        s() << EngValue(order.difference) << "A";
        cells[6] = text();
        // A series with a test not measured on a supply throughout has no repeatability to judge.
        if (order.ignored || !series.repeat_judged) cells[7] = g_ui_text[923];
        else cells[7] = g_ui_text[order.within ? 930 : 931];
        for (int k = 0; k < 8; ++k) r.table_cell(cells[k], edges[k], top, edges[k + 1], bottom);
    }
    g_hpdf.Page_EndText(page);
    pdf_check();
}

float HarmPdf::block_frame(int rows) {
    const float U = r.U, p = PdfReport::p, g = PdfReport::g;
    const float yb = static_cast<float>((r.y - (U + p + g) * static_cast<float>(rows) - 2 * p) - 1.5 * (U + p + g));
    g_hpdf.Page_MoveTo(r.page, 30, yb);
    g_hpdf.Page_LineTo(r.page, r.W - 30, yb);
    g_hpdf.Page_Stroke(r.page);
    g_hpdf.Page_MoveTo(r.page, 155, yb);
    g_hpdf.Page_LineTo(r.page, 155, r.y);
    g_hpdf.Page_Stroke(r.page);
    pdf_check();
    return yb;
}

void HarmPdf::data_page(int n, bool source_page) {
    HPDF_Page page = nullptr;
    r.start_page();
    page = r.page;
    if (!source_page) g_hpdf.Page_SetGrayStroke(page, 0);
    g_hpdf.Page_SetLineWidth(page, 1);
    r.y = r.page_heading(harm_test_page_name(n, false, source_page));
    r.body_font = r.regular;
    r.body_size = 10;
    g_hpdf.Page_SetFontAndSize(page, r.regular, 10);
    r.U = g_hpdf.Page_GetCurrentFontSize(page);
    const float U = r.U, p = PdfReport::p, g = PdfReport::g;
    const int rows = source_page ? 1 : above16 ? 6 : 5;
    block_frame(rows);

    // The block's values.
    const HarmonicsSettings& hs = g_harmonics_settings;
    struct Row {
        std::string label, cells[3];
    };
    std::vector<Row> block;
    auto eng = [&](const char* head, double v, const char* unit) {
        s() << head << EngValue(v) << unit;
        return text();
    };
    if (source_page) {
        harm_write_thd(s(), held().voltage_thd[phase]);
        block.push_back({"Voltage THDS", {text(), "", ""}});
    } else {
        const HarmTestRecord& t0 = held();
        const double iref = harm_reference_current(t0, phase);
        const double thc_mean = harm_mean_thc_of_test(n, phase), thc_max = harm_max_thc_of_test(n, phase);
        double x_mean, x_max, thc_limit = -1, x_limit;
        if (above16) {
            x_mean = harm_mean_pwhc_of_test(n, phase);
            x_max = harm_max_pwhc_of_test(n, phase);
            thc_limit = harm_3_12_phase_limit(t0, phase, IEC312_SEL_THC);
            x_limit = harm_3_12_phase_limit(t0, phase, IEC312_SEL_PWHC);
        } else {
            x_mean = harm_mean_pohc_of_test(n, phase);
            x_max = harm_max_pohc_of_test(n, phase);
            x_limit = harm_pohc_limit_of_test(n, phase);
        }
        const HarmTestRecord& t = load_test(n);  // the walks above may have brought in other tests
        const double vcf_mean = harm_phase_summary_mean(t, phase);
        const double ccf_mean = t.sum_count[phase] > 0 ? t.sum[phase].values[HV_CURRENT_CREST] / t.sum_count[phase] : 0.0;
        auto limit = [&](double v) { return v == -1 ? std::string("Limit: N/A") : eng("Limit: ", v, "A"); };
        block.push_back({"THC", {eng("Average: ", thc_mean, "A"), eng("Maximum: ", thc_max, "A"), limit(thc_limit)}});
        block.push_back({above16 ? "PWHC" : clause_c2_kind(g_test_kind) ? "POHC (Clause C.2)" : "POHC",
                         {eng("Average: ", x_mean, "A"), eng("Maximum: ", x_max, "A"), limit(x_limit)}});
        std::string vcf_limit = "Limit: N/A";
        if (source && !above16 && hs.Class != 1 && hs.Class != 2 && hs.Class != 7) vcf_limit = "Limit: 1.40 to 1.42";
        block.push_back({"Voltage Crest Factor",
                         {eng("Average: ", vcf_mean, ""), eng("Maximum: ", t.maximum[phase].values[HV_VOLTAGE_CREST], ""),
                          vcf_limit}});
        block.push_back({"Current Crest Factor",
                         {eng("Average: ", ccf_mean, ""), eng("Maximum: ", t.maximum[phase].values[HV_CURRENT_CREST], ""),
                          "Limit: N/A"}});
        harm_write_thd(s(), harm_test_thd(t, phase));
        block.push_back({"Current THDG", {text(), "", ""}});
        if (above16) block.push_back({"IREF Used", {eng("", iref, "A"), "", ""}});
    }

    r.y -= U + p + g;
    r.headings = 0;
    r.section_heading("Test Conditions");
    for (const Row& row : block) {
        r.begin_text();
        r.cell_line(row.label, 31.5f, 152.0f, r.y);
        for (int k = 0; k < 3; ++k)
            r.cell_line(row.cells[k], PdfReport::x1 + static_cast<float>(k) * r.w2 / 3 + p,
                        PdfReport::x1 + static_cast<float>(k + 1) * r.w2 / 3 - 2 * p, r.y);
        r.y -= U + p + g;
    }

    // The table of orders.
    r.end_text();
    g_hpdf.Page_SetFontAndSize(page, r.regular, 10);
    g_hpdf.Page_SetGrayStroke(page, 0.5f);
    g_hpdf.Page_SetLineWidth(page, 1);
    const float row = U + g;
    const int columns = source_page ? 5 : 8;
    const float u = (r.W - 2 - 60) / static_cast<float>(columns);
    std::vector<float> widths = source_page ? std::vector<float>(5, u)
                                            : std::vector<float>{0.75f * u, u, u, u, 0.75f * u, u, 0.75f * u, 1.75f * u};
    std::vector<float> edges{31};
    for (float w : widths) edges.push_back(edges.back() + w);
    const float T = r.y - 30, B = T - 40 * row;
    for (float x : edges) {
        g_hpdf.Page_MoveTo(page, x, B - 0.5f);
        g_hpdf.Page_LineTo(page, x, B + 0.5f + 40 * row);
    }
    for (int i = 0; i <= 40; ++i) {
        g_hpdf.Page_MoveTo(page, 31, B + static_cast<float>(i) * row);
        g_hpdf.Page_LineTo(page, r.W - 32, B + static_cast<float>(i) * row);
    }
    g_hpdf.Page_Stroke(page);
    static const char* const test_heads[] = {"Harmonic",   "Average", "Peak",       "Average Limit",
                                             "% of Limit", "Peak Limit", "% of Limit", "Status"};
    static const char* const source_heads[] = {"Harmonic", "Average", "Peak", "Limit", "Status"};
    for (int k = 0; k < columns; ++k)
        r.head_cell(edges[k], T, widths[k], row, source_page ? source_heads[k] : test_heads[k], T + row, row);

    g_hpdf.Page_SetGrayFill(page, 0);
    g_hpdf.Page_SetFontAndSize(page, r.regular, 9);
    g_hpdf.Page_BeginText(page);
    const HarmTestRecord& t = held();
    // Orders measured without a supply throughout, or of equipment below 75 W, are not judged.
    const HarmJudgement own = harm_test_judgement(t, phase);
    const bool unsupplied = own.no_supply;
    const bool na = unsupplied || judgement.below_75w;
    const std::string not_judged = unsupplied ? harm_unsupplied_status_words(own) : "N/A";
    for (int order = 1; order <= kOrders; ++order) {
        const double* e = source_page ? t.source_results[phase][order - 1] : t.results[phase][order - 1];
        const float top = T - static_cast<float>(order - 1) * row, bottom = T - static_cast<float>(order) * row;
        const char* unit = source_page ? "V" : "A";
        const double average = e[HR_AVERAGE], maximum = e[HR_MAXIMUM], limit = e[HR_LIMIT];
        std::vector<std::string> cells;
        s() << order;
        cells.push_back(text());
        s() << EngValue(average) << unit;
        cells.push_back(text());
        s() << EngValue(maximum) << unit;
        cells.push_back(text());
        char status[HARM_VERDICT_TEXT_SIZE];
        harm_verdict_text(clamp_to<int>(e[HR_STATUS]), nullptr, nullptr, status, -1, !source_page);
        if (source_page && unsupplied) {
            cells.push_back("N/A");
            cells.push_back(not_judged);
        } else if (source_page) {
            if (limit <= 0) cells.push_back("No Limit");
            else cells.push_back((s() << EngValue(limit) << unit, text()));
            cells.push_back(status);
        } else {
            const float lf = static_cast<float>(limit);
            auto limit_cell = [&](double v) {
                if (na) return std::string("N/A");
                if (limit <= 0) return std::string("No Limit");
                s() << EngValue(v) << "A";
                return text();
            };
            auto percent = [&](double v) {
                if (na || limit <= 0) return std::string("N/A");
                fixed(2) << v << "%" << std::setprecision(5);
                return text();
            };
            cells.push_back(limit_cell(limit));
            cells.push_back(percent(static_cast<float>(average) / lf * 100.0f));
            cells.push_back(limit_cell(1.5 * limit));
            cells.push_back(percent(static_cast<double>(static_cast<float>(maximum)) / (1.5 * lf) * 100.0));
            cells.push_back(na ? not_judged : status);
        }
        for (int k = 0; k < columns; ++k) r.table_cell(cells[k], edges[k], top, edges[k + 1], bottom);
    }
    g_hpdf.Page_EndText(page);
    pdf_check();
}

void HarmPdf::graph_page(int n, bool source_page) {
    r.start_page();
    g_hpdf.Page_SetLineWidth(r.page, 1);
    r.page_heading(harm_test_page_name(n, true, source_page));
    HarmGraphView view = harm_graph_report_view(held(), phase, source_page ? HGM_SOURCE : HGM_RESULTS);
    harm_graph_view_in_series(view, series, tests, n);
    r.graph_image(graph_bitmap_harmonics_pdf(true, view));
}

void HarmPdf::waveform_analysis_page() {
    r.start_page();
    r.page_heading("Waveform Analysis Graph");
    waveform_report_phase(phase);
    std::vector<std::uint8_t> pixels = graph_bitmap_waveform_pdf(true);
    waveform_report_phase(-1);
    r.graph_image(pixels);
}

} // namespace

// Invalid test data is never shown in this report, whatever the export options say. The report
// reads the tests into a buffer of its own and hands its graphs their test, phase and mode, so the
// test window, which paints on meanwhile, keeps showing what it showed.
void harm_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND, int phase) {
    PdfReport report(PDF_FORM_HARMONICS, phase, date);
    HarmPrivateTests stored(job ? job->harm_series : nullptr);
    HarmPdf h{report, phase, stored};
    report.run(job ? job->path : "", [&] { h.setup(); }, [&] { h.pages(); });
}
