// Pst, Plt, dmax, dc and Tmax judgements of a flicker phase and its periods.
#include "testrun/flicker_verdicts.h"

#include <algorithm>
#include <cstdlib>

#include "app/ui_text.h"
#include "app/verdict_words.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_run.h"
#include "testrun/limits_tables.h"
#include "testrun/supply_rule.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

using namespace limits_tables;

namespace {

// The codes -4 to 1 select the texts 966 to 971, so the enum values and the order of the UI texts
// must change together.
constexpr int UI_TEXT_VERDICT_BASE = 970;
constexpr double NO_MAXIMUM = -1.0;
constexpr double MISSING_PST = -1.0;
constexpr double MISSING_PLT = -1.0;

// A period outside the list fails. A missing Pst of -1 would pass as being below the limit, so
// flicker_verdict_all sorts those out before it asks.
bool pst_ok(const ExportSeriesPair& series, int period) {
    return period >= 0 && static_cast<std::size_t>(period) < series.first.size() &&
           series.first[static_cast<std::size_t>(period)] <= PST_LIMIT;
}

// The Plt of the closed window; a window never closed (its Plt padded) fails nothing.
bool plt_ok(const ExportSeriesPair& series) {
    if (!flicker_plt_settled(series)) return true;
    const double plt = flicker_final_plt(series);
    return flicker_plt_padded(plt) || plt <= PLT_LIMIT;
}

// A period's row judges the Pst it shows, and its Plt where its period closed the Plt window: the
// row of that period alone shows a Plt limit.
bool row_pst_plt_ok(const ExportSeriesPair& series, int period) {
    const auto i = static_cast<std::size_t>(period);
    if (flicker_pst_shown(series, period) && series.first[i] > PST_LIMIT) return false;
    // Periods count from 0: with a PLT of 12, the row of period 11 closes the window. The "shown"
    // checks stand before each index, since they reject a negative or too large period.
    const bool closes_window = period == g_flicker_settings.PLT - 1;
    return !(closes_window && flicker_plt_shown(series, period) && series.second[i] > PLT_LIMIT);
}

// The dmax, dc and Tmax checks after the Pst/Plt part passed.
FlickerVerdictCode limit_rule(double dmax, double dmax_limit, double dc, double tmax) {
    // A dmax limit of 0 means Dmax Testing is off. The checks run dmax, dc, Tmax and the first one
    // broken gives the code, so a phase over several limits reports only the first. A value equal
    // to its limit passes.
    const bool tested = dmax_limit != 0.0;
    if (tested && dmax > dmax_limit) return FLICKER_FAIL_DMAX;
    if (kind_is_flicker_2013_or_hc_2000(g_test_kind)) {
        if (dc > DC_LIMIT_PERCENT) return FLICKER_FAIL_DC;
    } else {
        // Later editions judge neither dc nor Tmax when Dmax Testing is off.
        if (tested && dc > DC_LIMIT_PERCENT) return FLICKER_FAIL_DC;
        // With testing off and only Tmax over its limit, these kinds pass here, while the kinds of
        // the branch above go on and fail on Tmax.
        if (!tested) return FLICKER_PASS;
    }
    if (tmax > TMAX_LIMIT_SECONDS) return FLICKER_FAIL_TMAX;
    return FLICKER_PASS;
}

// Pointers to members let one walk over the entries serve all three maxima.
double FlickerPeriodMaxima::*const k_dmax = &FlickerPeriodMaxima::dmax;
double FlickerPeriodMaxima::*const k_dc = &FlickerPeriodMaxima::dc;
double FlickerPeriodMaxima::*const k_tmax = &FlickerPeriodMaxima::tmax;

double max_over_entries(const FlickerPhaseData& data, std::size_t count, double FlickerPeriodMaxima::*field) {
    double best = NO_MAXIMUM;
    bool any = false;
    for (std::size_t i = 0; i < count && i < data.pst_list.size(); ++i) {
        const PstEntry& e = data.pst_list[i];
        if (e.samples.empty()) continue;
        const double v = flicker_period_maxima(e).*field;
        // The first value replaces the -1 instead of being compared with it, so -1 never takes
        // part in the maximum and stands only when no entry held readings.
        best = any ? std::max(best, v) : v;
        any = true;
    }
    return best;
}

double max_upto(const FlickerPhaseData& data, int period, double FlickerPeriodMaxima::*field) {
    // An unknown period gives -1 rather than the maximum of the whole list. A negative one must be
    // caught before the cast, which would turn it into a huge index.
    if (period < 0 || static_cast<std::size_t>(period) >= data.pst_list.size()) return NO_MAXIMUM;
    // The period itself is included: period 2 covers entries 0, 1 and 2.
    return max_over_entries(data, static_cast<std::size_t>(period) + 1, field);
}

bool analyser_lacks_phase(int phase) {
    // An analyser never identified says nothing of its phases.
    if (g_analyser_link.id_reply[0] == '\0') return false;
    char digit[512] = {};
    conn_info(digit, CONN_INFO_PHASE_DIGIT, &g_analyser_link);
    // Phases count from 0, so with a digit of 1 phase 0 is measured and phases 1 and 2 are not.
    return phase >= std::atoi(digit);
}

}  // namespace

bool flicker_pst_missing(double pst) { return pst < 0.0; }

bool flicker_plt_padded(double plt) { return plt < 0.0; }

const char* flicker_verdict_text(int code) {
    // Keeps the index within the six verdict texts; any other code gives an empty string.
    if (code < FLICKER_NO_RESULTS || code > FLICKER_PASS) return "";
    return g_ui_text[static_cast<std::size_t>(UI_TEXT_VERDICT_BASE + code)];
}

bool flicker_pst_plt_ok(const ExportSeriesPair& series, int period) {
    const bool ignore_plt = flicker_box_ticked(g_flicker_settings.IgnorePLT);
    const bool ignore_pst = flicker_box_ticked(g_flicker_settings.IgnorePST);
    // With both boxes ticked the period passes without being looked up, even one outside the
    // lists.
    if (ignore_plt && ignore_pst) return true;
    if (ignore_pst) return plt_ok(series);
    if (ignore_plt) return pst_ok(series, period);
    return pst_ok(series, period) && plt_ok(series);
}

FlickerVerdictCode flicker_verdict_all(const ExportSeriesPair& series, double dmax, double dmax_limit, double dc,
                                       double tmax) {
    // all_of holds for an empty list too, so a series without any Pst has no results and does not
    // pass by default.
    if (std::all_of(series.first.begin(), series.first.end(), flicker_pst_missing)) return FLICKER_NO_RESULTS;
    // Only periods present in both lists are checked. The Plt check does not depend on the period,
    // so a closed Plt over its limit fails the phase at the first of them that has a Pst.
    const std::size_t periods = std::min(series.second.size(), series.first.size());
    for (std::size_t i = 0; i < periods; ++i)
        if (!flicker_pst_missing(series.first[i]) && !flicker_pst_plt_ok(series, static_cast<int>(i)))
            return FLICKER_FAIL;
    return limit_rule(dmax, dmax_limit, dc, tmax);
}

FlickerVerdictCode flicker_verdict_phase(const ExportSeriesPair& series, int period, double dmax, double dmax_limit,
                                         double dc, double tmax) {
    // The period may equal the Plt count, because a Pst can be there before its Plt. The row is
    // then judged without a Plt, since flicker_plt_shown rejects that index.
    if (period < 0 || static_cast<std::size_t>(period) > series.second.size() ||
        static_cast<std::size_t>(period) >= series.first.size())
        return FLICKER_NO_RESULTS;
    if (flicker_pst_missing(series.first[static_cast<std::size_t>(period)])) return FLICKER_NO_RESULTS;
    if (!row_pst_plt_ok(series, period)) return FLICKER_FAIL;
    return limit_rule(dmax, dmax_limit, dc, tmax);
}

bool flicker_pst_shown(const ExportSeriesPair& series, int period) {
    return !flicker_box_ticked(g_flicker_settings.IgnorePST) && period >= 0 &&
           static_cast<std::size_t>(period) < series.first.size() &&
           !flicker_pst_missing(series.first[static_cast<std::size_t>(period)]);
}

bool flicker_plt_shown(const ExportSeriesPair& series, int period) {
    return !flicker_box_ticked(g_flicker_settings.IgnorePLT) && period >= 0 &&
           static_cast<std::size_t>(period) < series.second.size() &&
           !flicker_plt_padded(series.second[static_cast<std::size_t>(period)]);
}

// The order matters beyond the label: flicker_doubt_marks_inrush accepts only the first two
// reasons. A test that ended early on a phase the analyser lacks must report the lacking phase, or
// its inrush verdict would stand unmarked.
FlickerDoubt flicker_verdict_doubt(int phase) {
    if (g_flicker_invalid) return FlickerDoubt::filters_skipped;
    if (analyser_lacks_phase(phase)) return FlickerDoubt::phase_not_measured;
    if (g_flicker_cancelled) return FlickerDoubt::ended_early;
    if (inrush_switching_in_doubt()) return FlickerDoubt::inrush_incomplete;
    return FlickerDoubt::none;
}

bool flicker_doubt_marks_inrush(FlickerDoubt doubt) {
    return doubt == FlickerDoubt::filters_skipped || doubt == FlickerDoubt::phase_not_measured;
}

bool flicker_phase_has_readings(const FlickerPhaseData& data) {
    const auto holds_readings = [](const PstEntry& e) { return !e.samples.empty(); };
    return std::any_of(data.pst_list.begin(), data.pst_list.end(), holds_readings);
}

int flicker_newest_reading_period(const FlickerPhaseData& data) {
    // Empty entries at the end are passed over: with readings in entries 0 and 1 and none in 2,
    // the result is 1.
    for (int i = static_cast<int>(data.pst_list.size()) - 1; i >= 0; --i)
        if (!data.pst_list[static_cast<std::size_t>(i)].samples.empty()) return i;
    return -1;
}

int flicker_reported_periods(const FlickerPhaseData& data) {
    const int held = static_cast<int>(data.pst_list.size());
    // The clamp keeps the count within the entries held, and the test against held below guards
    // the index. With 3 periods completed of 5 held, a cancelled test whose entry 3 has readings
    // reports 4; otherwise it reports 3.
    const int completed = std::clamp(data.current_period, 0, held);
    const bool interrupted =
        g_flicker_cancelled && completed < held && !data.pst_list[static_cast<std::size_t>(completed)].samples.empty();
    return interrupted ? completed + 1 : completed;
}

bool flicker_reading_supplied(const FlickerResultRecord& reading) { return supply_volts_measured(reading.vrms); }

bool flicker_period_unsupplied(const PstEntry& entry) {
    // none_of is true for an empty list, so without this test a period with no readings would
    // count as unsupplied.
    return !entry.samples.empty() &&
           std::none_of(entry.samples.begin(), entry.samples.end(), flicker_reading_supplied);
}

bool flicker_phase_unsupplied(const FlickerPhaseData& data) {
    bool any = false;
    for (const PstEntry& e : data.pst_list) {
        if (e.samples.empty()) continue;
        // A single supplied reading in any period clears the whole phase. Periods without readings
        // count neither way, and a phase made only of them gives false.
        if (!flicker_period_unsupplied(e)) return false;
        any = true;
    }
    return any;
}

// The values are overwritten in place, so the lists keep their lengths and the period indexes
// still fit. flicker_verdict_all then finds every Pst missing and gives no results. Verdicts
// already stored are not redone here, so this has to come before they are worked out.
void flicker_forget_unsupplied_results(int phases) {
    for (int p = 0; p < phases && p < FLICKER_PHASES; ++p) {
        if (!flicker_phase_unsupplied(g_flicker_phase_data[p])) continue;
        for (double& pst : g_flicker_series[p].first) pst = MISSING_PST;
        for (double& plt : g_flicker_series[p].second) plt = MISSING_PLT;
    }
}

FlickerResultsGiven flicker_reading_results_given(int period) {
    const int window = g_flicker_settings.PLT;
    // With a window of 12, period 0 gives neither result, periods 1 to 11 give a Pst only, and
    // period 12, the first after the window, gives both. A window of 0 never gives a Plt.
    return {period >= 1, window > 0 && period >= window};
}

FlickerPeriodMaxima flicker_period_maxima(const PstEntry& entry) {
    FlickerPeriodMaxima m;
    if (entry.samples.empty()) return m;
    // Starts from the first reading, so the defaults of the result never compete with measured
    // values.
    m = {entry.samples.front().dmax, entry.samples.front().dc, entry.samples.front().tmax};
    for (const FlickerResultRecord& r : entry.samples) {
        m.dmax = std::max(m.dmax, r.dmax);
        m.dc = std::max(m.dc, r.dc);
        m.tmax = std::max(m.tmax, r.tmax);
    }
    return m;
}

double flicker_max_dmax_all(const FlickerPhaseData& data) { return max_over_entries(data, data.pst_list.size(), k_dmax); }
double flicker_max_dc_all(const FlickerPhaseData& data) { return max_over_entries(data, data.pst_list.size(), k_dc); }
double flicker_max_tmax_all(const FlickerPhaseData& data) { return max_over_entries(data, data.pst_list.size(), k_tmax); }
double flicker_max_dmax_upto(const FlickerPhaseData& data, int period) { return max_upto(data, period, k_dmax); }
double flicker_max_dc_upto(const FlickerPhaseData& data, int period) { return max_upto(data, period, k_dc); }
double flicker_max_tmax_upto(const FlickerPhaseData& data, int period) { return max_upto(data, period, k_tmax); }

// The verdict line.
namespace {

constexpr int UI_TEXT_FAIL_INRUSH = 973;
constexpr const char* STARRED_PASS = "PASS*";
constexpr const char* INCOMPLETE = " - INCOMPLETE";

// Covers the codes -3 to 0, leaving out "no results" at -4 and a pass at 1.
bool limit_failure(int code) { return code >= FLICKER_FAIL_TMAX && code <= FLICKER_FAIL; }

FlickerVerdictLine phase_line(const FlickerVerdictInputs& in) {
    FlickerVerdictLine line;
    line.marked = in.doubt != FlickerDoubt::none;
    const bool inrush_failed = in.inrush == InrushOutcome::fail;
    // A failed inrush test changes the word only of a phase that passed its flicker limits; a
    // flicker failure or missing results keep their own text. This text lies outside the range of
    // the verdict codes, so it is taken from the table directly.
    const std::string word =
        in.code >= FLICKER_PASS && inrush_failed ? g_ui_text[UI_TEXT_FAIL_INRUSH] : flicker_verdict_text(in.code);
    line.text = verdict_words(word, line.marked);
    line.starred = limit_failure(in.code) && in.zmax_done && !line.marked && !inrush_failed;
    // Replaces the failure words set above. No "INVALID" mark is lost by it, since a marked line
    // is never starred.
    if (line.starred) line.text = STARRED_PASS;
    return line;
}

// The flicker code is left aside and the inrush outcome is turned into a verdict code, so both
// kinds of line share the same words. Of the doubts only those about the data mark it: a test
// merely ended early stays unmarked.
FlickerVerdictLine inrush_only_line(const FlickerVerdictInputs& in) {
    FlickerVerdictLine line;
    line.marked = flicker_doubt_marks_inrush(in.doubt);
    const int code = in.inrush == InrushOutcome::pass   ? FLICKER_PASS
                     : in.inrush == InrushOutcome::fail ? FLICKER_FAIL
                                                        : FLICKER_NO_RESULTS;
    line.text = verdict_words(flicker_verdict_text(code), line.marked);
    // Needs at least one switching: a line resting on an evaluation alone, with a count of 0, gets
    // no such ending.
    if (in.inrush_present && in.inrush_count < limits_tables::INRUSH_SWITCHING_TEST_COUNT) line.text += INCOMPLETE;
    return line;
}

// The tone is read from the finished words, so it depends on the UI texts. "No results" is looked
// for before a pass, and whatever matches neither is a failure, the inrush failure text included.
// A new verdict wording has to be checked against these searches.
FlickerVerdictTone tone_of(const FlickerVerdictLine& line) {
    if (line.marked || line.text.find(flicker_verdict_text(FLICKER_NO_RESULTS)) != std::string::npos)
        return FlickerVerdictTone::undecided;
    if (line.text.find(flicker_verdict_text(FLICKER_PASS)) != std::string::npos) return FlickerVerdictTone::pass;
    return FlickerVerdictTone::fail;
}

}  // namespace

FlickerVerdictLine flicker_verdict_line_of(const FlickerVerdictInputs& in) {
    FlickerVerdictLine line = in.inrush_only ? inrush_only_line(in) : phase_line(in);
    // Must come last, as it reads both the final text and the mark.
    line.tone = tone_of(line);
    return line;
}

bool flicker_inrush_only(int reported_periods) {
    return reported_periods == 0 && (inrush_switchings_made() > 0 || inrush_eval_has_result());
}

FlickerVerdictLine flicker_verdict_line(int phase) {
    FlickerVerdictInputs in;
    // An unknown phase gets the default inputs: no results, unmarked, with the undecided tone. It
    // also keeps the index out of the per-phase arrays below.
    if (phase < 0 || phase >= FLICKER_PHASES) return flicker_verdict_line_of(in);
    // The stored code is used as it stands, so the phase verdict must have been worked out before.
    // The doubt and the inrush facts are taken afresh at each call, so the same code can give
    // another line later.
    in.code = g_flicker_phase_verdict[phase];
    in.doubt = flicker_verdict_doubt(phase);
    in.inrush_only = flicker_inrush_only(flicker_reported_periods(g_flicker_phase_data[phase]));
    in.inrush_count = inrush_switchings_made();
    in.inrush_present = in.inrush_count > 0;
    in.inrush = inrush_outcome(phase);
    in.zmax_done = g_flicker_zmax_done[phase];
    return flicker_verdict_line_of(in);
}
