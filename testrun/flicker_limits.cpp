// Flicker limits over the settings and inrush results: dmax limit, Zref, Zmax and the inrush cap;
// and what a Pst results row stands against.
#include "testrun/flicker_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "app/neighbour_services.h"
#include "app/verdict_words.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/inrush_eval_verdict.h"
#include "testrun/limits_tables.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "panes/inrush_data.h"

using namespace limits_tables;

namespace {

constexpr double ZMAX_EXPONENT = 1.5;
constexpr double INFINITE_OHMS = std::numeric_limits<double>::infinity();

const DmaxRow* dmax_row() {
    const int mode = g_flicker_settings.MeasureMode;
    if (mode < 1 || mode > static_cast<int>(k_dmax_limits.size())) return nullptr;
    return &k_dmax_limits[static_cast<std::size_t>(mode - 1)];
}

bool has_single_phase_zref(int kind) {
    return std::find(k_single_phase_zref_kinds.begin(), k_single_phase_zref_kinds.end(), kind) !=
           k_single_phase_zref_kinds.end();
}

// Zref x numerator / value; a value of 0 or below makes the candidate never win.
double ratio_candidate(double zref, double numerator, double value) {
    return value > 0.0 ? zref * numerator / value : INFINITE_OHMS;
}

double severity_candidate(double zref, double limit, double value) {
    return value > 0.0 ? zref * std::pow(limit / value, ZMAX_EXPONENT) : INFINITE_OHMS;
}

}  // namespace

bool flicker_box_ticked(int value) { return value > 1; }

double flicker_dmax_limit() {
    const DmaxRow* row = dmax_row();
    return row ? row->percent : 0.0;
}

const char* flicker_dmax_limit_text() {
    const DmaxRow* row = dmax_row();
    return row ? row->text : k_dmax_limits[0].text;
}

double flicker_reference_impedance() {
    const int kind = g_test_kind;
    ZrefRow row = ZREF_OTHER;
    if (kind_is_three_phase(kind)) row = ZREF_THREE_PHASE;
    else if (has_single_phase_zref(kind) || kind_is_two_phase(kind)) row = ZREF_SINGLE_PHASE;
    return g_ztest_60hz ? row.ohms_60hz : row.ohms_50hz;
}

double flicker_zref_ratio() { return flicker_reference_impedance() / g_ztest_value; }

bool inrush_eval_has_result() { return g_inrush_eval_current > 0.0 || g_inrush_eval_ripple > 0.0; }

bool flicker_export_possible() {
    return !g_flicker_series[0].first.empty() || flicker_phase_has_readings(g_flicker_phase_data[0]) ||
           g_inrush_summary.test_count > 0 || inrush_eval_has_result();
}

bool inrush_eval_within_limits() {
    return inrush_eval_has_result() && inrush_eval_exempt(g_inrush_eval_current, g_inrush_eval_ripple);
}

int inrush_switchings_made() { return g_inrush_summary.test_count; }

bool inrush_switching_complete() { return g_inrush_summary.test_count == INRUSH_SWITCHING_TEST_COUNT; }

bool inrush_switching_in_doubt() {
    const int made = g_inrush_summary.test_count;
    return made > 0 && made < INRUSH_SWITCHING_TEST_COUNT && !inrush_eval_within_limits();
}

InrushOutcome inrush_outcome(int phase) {
    if (inrush_eval_within_limits()) return InrushOutcome::pass;
    if (g_inrush_summary.test_count <= 0) return inrush_eval_has_result() ? InrushOutcome::fail : InrushOutcome::none;
    const std::optional<double> average = inrush_running_average(g_inrush_summary, phase);
    if (!average) return InrushOutcome::none;
    const double limit = flicker_dmax_limit();
    return limit == 0.0 || limit >= *average ? InrushOutcome::pass : InrushOutcome::fail;
}

std::string inrush_results_text(int phase) {
    static constexpr const char* k_words[] = {"N/A", "Pass", "Fail"};
    std::string text = "Phase" + std::to_string(phase + 1) + ": " + k_words[static_cast<int>(inrush_outcome(phase))];
    if (g_inrush_summary.test_count < INRUSH_SWITCHING_TEST_COUNT) text += " - INCOMPLETE";
    return text;
}

void flicker_inrush_cap(int phase, double& dc, double& tmax) {
    if (phase < 0 || phase >= FLICKER_PHASES || kind_is_flicker_2013_or_hc_2000(g_test_kind)) return;
    if (inrush_eval_within_limits() || !inrush_switching_complete()) return;
    dc = std::min(dc, g_inrush_summary.peak_dc[phase]);
    tmax = std::min(tmax, g_inrush_summary.peak_tmax[phase]);
}

FlickerPeriodMaxima flicker_phase_maxima(int phase) {
    if (phase < 0 || phase >= FLICKER_PHASES) return {};
    const FlickerPhaseData& d = g_flicker_phase_data[phase];
    FlickerPeriodMaxima m{flicker_max_dmax_all(d), flicker_max_dc_all(d), flicker_max_tmax_all(d)};
    flicker_inrush_cap(phase, m.dc, m.tmax);
    return m;
}

int flicker_phase_code(int phase) {
    if (phase < 0 || phase >= FLICKER_PHASES) return FLICKER_NO_RESULTS;
    const FlickerPeriodMaxima m = flicker_phase_maxima(phase);
    return flicker_verdict_all(g_flicker_series[phase], m.dmax, flicker_dmax_limit(), m.dc, m.tmax);
}

bool flicker_plt_settled(const ExportSeriesPair& series) {
    const int n = g_flicker_settings.PLT;
    return n > 0 && series.second.size() >= static_cast<std::size_t>(n);
}

double flicker_final_plt(const ExportSeriesPair& series) {
    if (!flicker_plt_settled(series)) return -1.0;
    return series.second[static_cast<std::size_t>(g_flicker_settings.PLT - 1)];
}

double flicker_zmax_compute(const ExportSeriesPair& series, double dmax, double dmax_limit, double dc) {
    const double zref = flicker_reference_impedance();
    double zmax = ratio_candidate(zref, DC_LIMIT_PERCENT, dc);
    if (dmax_limit != 0.0) zmax = std::min(zmax, ratio_candidate(zref, dmax_limit, dmax));
    if (!flicker_box_ticked(g_flicker_settings.IgnorePST) && !series.first.empty()) {
        const double pmax = *std::max_element(series.first.begin(), series.first.end());
        zmax = std::min(zmax, severity_candidate(zref, PST_LIMIT, pmax));
    }
    if (!flicker_box_ticked(g_flicker_settings.IgnorePLT) && !g_flicker_cancelled && flicker_plt_settled(series))
        zmax = std::min(zmax, severity_candidate(zref, PLT_LIMIT, flicker_final_plt(series)));
    return zmax;
}

double flicker_phase_zmax(int phase) {
    if (phase < 0 || phase >= FLICKER_PHASES) return INFINITE_OHMS;
    const FlickerPeriodMaxima m = flicker_phase_maxima(phase);
    return flicker_zmax_compute(g_flicker_series[phase], m.dmax, flicker_dmax_limit(), m.dc);
}

bool flicker_zmax_supported(double zmax) { return std::isfinite(zmax); }

std::string flicker_period_status(int code) {
    return verdict_words(flicker_verdict_text(code), g_flicker_invalid);
}

std::string flicker_result_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4lf", value);
    return text;
}

int flicker_period_code(int phase, int period) {
    if (phase < 0 || phase >= FLICKER_PHASES) return FLICKER_NO_RESULTS;
    const FlickerPhaseData& d = g_flicker_phase_data[phase];
    // The dmax, dc and Tmax the row prints: its own period's.
    const bool held = period >= 0 && period < static_cast<int>(d.pst_list.size());
    const FlickerPeriodMaxima m = held ? flicker_period_maxima(d.pst_list[static_cast<std::size_t>(period)])
                                       : FlickerPeriodMaxima{};
    double dc = m.dc;
    double tmax = m.tmax;
    flicker_inrush_cap(phase, dc, tmax);
    return flicker_verdict_phase(g_flicker_series[phase], period, m.dmax, flicker_dmax_limit(), dc, tmax);
}

bool flicker_period_cut_short(const FlickerPhaseData& data, int period) {
    return g_flicker_cancelled && period >= data.current_period;
}

bool flicker_pst_limit_shown() { return !flicker_box_ticked(g_flicker_settings.IgnorePST); }

bool flicker_period_closes_plt_window(const FlickerPhaseData& data, int period) {
    return period == g_flicker_settings.PLT - 1 && !flicker_period_cut_short(data, period);
}

bool flicker_plt_limit_shown(const FlickerPhaseData& data, int period) {
    return !flicker_box_ticked(g_flicker_settings.IgnorePLT) && flicker_period_closes_plt_window(data, period);
}
