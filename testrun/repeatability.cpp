// Repeatability extremes of a harmonics series and the score that chooses the pair of tests.
#include "testrun/repeatability.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "testrun/harm_summary.h"
#include "testrun/harm_verdicts.h"

RepeatabilityRecord g_repeatability_extremes[HARM_PHASES];
double g_repeatability_limit = 0.05;
double g_repeatability_limit_stored = 0.05;

namespace {

constexpr double EMPTY_LOWER = 2147483647.0;
constexpr double EMPTY_HIGHER = -1.0;
constexpr double FLOOR_AMPS = 0.005;
constexpr double FLOOR_CURRENT_FRACTION = 0.006;
constexpr int SCORED_ORDER_COUNT = 40;  // the score divides by 40 whatever was summed
constexpr double ROUND_OFF_ULPS = 4.0;

double mean_current(const HarmTestRecord& test, int phase) { return harm_average(test, phase, HV_CURRENT_RMS); }

double order_average(const HarmTestRecord& test, int phase, int i) { return test.results[phase][i][HR_AVERAGE]; }

bool phase_passes(const HarmTestRecord& test, int phase) {
    return !harm_phase_has_failed_order(test, phase) && !harm_source_failed(test, phase);
}

bool phase_ok(int phase) { return phase >= 0 && phase < HARM_PHASES; }

// Everything of a test but its measurement records, which no figure here reads.
HarmTestRecord without_records(const HarmTestRecord& t) {
    HarmTestRecord s;
    std::memcpy(s.results, t.results, sizeof s.results);
    std::memcpy(s.source_results, t.source_results, sizeof s.source_results);
    std::copy(std::begin(t.maximum), std::end(t.maximum), std::begin(s.maximum));
    std::copy(std::begin(t.limit), std::end(t.limit), std::begin(s.limit));
    std::copy(std::begin(t.sum), std::end(t.sum), std::begin(s.sum));
    std::copy(std::begin(t.sum_count), std::end(t.sum_count), std::begin(s.sum_count));
    for (int p = 0; p < HARM_PHASES; ++p)
        std::copy(std::begin(t.excursions[p]), std::end(t.excursions[p]), std::begin(s.excursions[p]));
    s.record_count = t.record_count;
    s.start_time = t.start_time;
    s.test_date = t.test_date;
    s.averaging_limit = t.averaging_limit;
    std::copy(std::begin(t.current_thd), std::end(t.current_thd), std::begin(s.current_thd));
    std::copy(std::begin(t.voltage_thd), std::end(t.voltage_thd), std::begin(s.voltage_thd));
    return s;
}

// The evaluations open on this thread, and the stored tests the outermost one has read.
thread_local int t_evaluation_depth = 0;
thread_local std::map<int, HarmTestRecord> t_evaluation_tests;

// Stored test n as the loader leaves it; within an evaluation read only the first time.
const HarmTestRecord& stored_test(int number) {
    if (t_evaluation_depth == 0) {
        harm_load_stored_test(number);
        return harm_stored_test_buffer();
    }
    const auto kept = t_evaluation_tests.find(number);
    if (kept != t_evaluation_tests.end()) return kept->second;
    harm_load_stored_test(number);
    return t_evaluation_tests.emplace(number, without_records(harm_stored_test_buffer())).first->second;
}

// Mean current of a stored test's phase, read through the loader.
double stored_mean_current(int number, int phase) { return mean_current(stored_test(number), phase); }

// Limit of order n in test t's phase; none when the test holds no samples of the phase.
double order_limit(const HarmTestRecord& t, int n, int phase) {
    return t.sum_count[phase] == 0 ? 0.0 : t.limit[phase].values[harm_order_value(n)];
}

// The allowance of an order compared between two tests: the fraction of the lower of their two
// limits, so a pass holds against each test's own limit (Class D limits follow each test's
// power) and never depends on which test is shown. No limit in either test, no allowance.
float pair_allowance(double fraction, double limit_a, double limit_b) {
    return static_cast<float>(fraction * std::min(limit_a, limit_b));
}

// Limit of order n in stored test `number`; none for a number that names no test.
double stored_order_limit(int number, int n, int phase) {
    return number < 1 ? 0.0 : order_limit(stored_test(number), n, phase);
}

// The allowance of order n between the record's two tests at `fraction`; the shown test is
// loaded again after.
float record_allowance(const RepeatabilityRecord& r, int n, int phase, double fraction) {
    const double lower_limit = stored_order_limit(r.lower_test[n - 1], n, phase);
    const double higher_limit = stored_order_limit(r.higher_test[n - 1], n, phase);
    harm_load_stored_test(harm_shown_test_index());
    return pair_allowance(fraction, lower_limit, higher_limit);
}

// The floored higher and lower averages of order i as the difference compares them; both 0 when
// the two averages are exactly 0 (an order never measured).
struct FlooredPair {
    double higher = 0.0;
    double lower = 0.0;
    float difference() const { return static_cast<float>(higher - lower); }
};

struct OrderFloors {
    double lower = 0.0, higher = 0.0;
};

// The floor of each average: that of the test that holds it.
OrderFloors order_floors(const RepeatabilityRecord& r, int i, int phase) {
    return {harm_repeat_floor(stored_mean_current(r.lower_test[i], phase)),
            harm_repeat_floor(stored_mean_current(r.higher_test[i], phase))};
}

FlooredPair floored_pair(const RepeatabilityRecord& r, int i, int phase) {
    const OrderFloors floors = order_floors(r, i, phase);
    if (r.higher[i] == 0.0 && r.lower[i] == 0.0) return {};
    return {std::max(r.higher[i], floors.higher), std::max(r.lower[i], floors.lower)};
}

float difference_of(const RepeatabilityRecord& r, int i, int phase) { return floored_pair(r, i, phase).difference(); }

// The pair as kinds 2 and 3 read it: the tests it needed loaded, then the shown test again.
FlooredPair compared_averages(const RepeatabilityRecord& r, int i, int phase) {
    const FlooredPair f = floored_pair(r, i, phase);
    harm_load_stored_test(harm_shown_test_index());
    return f;
}

// The analyser gives its averages in single precision, and the allowance is kept in it: a
// difference over its allowance by no more than a few of their last bits is no difference.
bool within_allowance(float allowance, const FlooredPair& f) {
    if (allowance == 0.0f) return true;
    const double largest = std::max({std::fabs(f.higher), std::fabs(f.lower), static_cast<double>(allowance)});
    const double round_off = ROUND_OFF_ULPS * std::numeric_limits<float>::epsilon() * largest;
    return static_cast<double>(allowance) - static_cast<double>(f.difference()) >= -round_off;
}

void one_test_update() {
    const HarmTestRecord& live = g_harm_live_test;
    const int phases = harm_verdict_phase_count();
    for (int p = 0; p < phases; ++p) {
        RepeatabilityRecord& r = g_repeatability_extremes[p];
        const double current = mean_current(live, p);
        for (int i = 0; i < HARM_ORDERS; ++i) {
            const double v = harm_floored_average(order_average(live, p, i), current);
            if (v > r.higher[i]) {
                r.higher[i] = v;
                r.higher_test[i] = g_harm_current_test_index;
                r.changed = 1;
            }
            if (v < r.lower[i]) {
                r.lower[i] = v;
                r.lower_test[i] = g_harm_current_test_index;
                r.changed = 1;
            }
        }
    }
}

// The pair's score: each order's difference as a percentage of its allowance, over the orders
// that have one, divided by 40 whatever was summed.
double pair_score(const RepeatabilityRecord& c, int phase, const HarmTestRecord& first, const HarmTestRecord& second) {
    double total = 0.0;
    for (int n = 2; n <= HARM_ORDERS; ++n) {
        const float allowance =
            pair_allowance(g_repeatability_limit, order_limit(first, n, phase), order_limit(second, n, phase));
        if (allowance == 0.0f) continue;
        total += difference_of(c, n - 1, phase) / allowance * 100.0;
    }
    return total / SCORED_ORDER_COUNT;
}

struct ChosenPair {
    bool found = false;
    bool both_passed = false;
    double best = EMPTY_LOWER;
    int i = 0;
    int m = 0;
};

void score_pairs_of_phase(int phase, ChosenPair& chosen) {
    for (int i = 1; i < g_harm_test_count; ++i) {
        const HarmTestRecord& ti = stored_test(i);
        const bool s = phase_passes(ti, phase);
        for (int m = i + 1; m <= g_harm_test_count; ++m) {
            const HarmTestRecord& tm = stored_test(m);
            if (ti.start_time == tm.start_time) continue;
            const bool r = phase_passes(tm, phase);
            RepeatabilityRecord c;
            harm_repeat_compare(ti, i, tm, m, phase, c);
            const double score = pair_score(c, phase, ti, tm);
            if (score < chosen.best && ((s && r) || !chosen.both_passed)) {
                chosen.found = true;
                chosen.best = score;
                chosen.i = i;
                chosen.m = m;
                chosen.both_passed = s && r;
            }
        }
    }
}

void several_tests_update() {
    RepeatabilityEvaluation evaluation;
    // The shown test is read last: the update ends on it, and reads no test twice.
    for (int n = 1; n <= g_harm_test_count; ++n)
        if (n != g_harm_current_test_index) stored_test(n);
    if (g_harm_current_test_index >= 1 && g_harm_current_test_index <= g_harm_test_count)
        stored_test(g_harm_current_test_index);
    ChosenPair chosen;
    const int phases = harm_verdict_phase_count();
    for (int p = 0; p < phases; ++p) score_pairs_of_phase(p, chosen);
    // With no pair scored there is nothing to compare: the extremes stay as they were.
    if (!chosen.found) return;
    for (int p = 0; p < phases; ++p) {
        RepeatabilityRecord& r = g_repeatability_extremes[p];
        harm_repeat_compare(stored_test(chosen.i), chosen.i, stored_test(chosen.m), chosen.m, p, r);
        r.pair_passed = chosen.both_passed ? 1 : 0;
    }
}

}  // namespace

void harm_repeatability_reset() {
    for (RepeatabilityRecord& r : g_repeatability_extremes) r = RepeatabilityRecord{};
    const int phases = harm_verdict_phase_count();
    for (int p = 0; p < phases; ++p) {
        std::fill(std::begin(g_repeatability_extremes[p].lower), std::end(g_repeatability_extremes[p].lower), EMPTY_LOWER);
        std::fill(std::begin(g_repeatability_extremes[p].higher), std::end(g_repeatability_extremes[p].higher), EMPTY_HIGHER);
    }
}

double harm_floored_average(double average, double mean_current_amps) {
    return std::max(FLOOR_CURRENT_FRACTION * mean_current_amps, std::max(average, FLOOR_AMPS));
}

double harm_repeat_floor(double mean_current_amps) { return harm_floored_average(0.0, mean_current_amps); }

RepeatabilityRow harm_repeat_row(const RepeatabilityRecord& r, int n, int phase) {
    RepeatabilityRow row;
    if (!phase_ok(phase) || n < 1 || n > HARM_ORDERS) return row;
    RepeatabilityEvaluation evaluation;
    const int i = n - 1;
    const OrderFloors floors = order_floors(r, i, phase);
    row.lower_floor = floors.lower;
    row.higher_floor = floors.higher;
    row.lower_floored = row.lower_floor > r.lower[i];
    row.higher_floored = row.higher_floor > r.higher[i];
    row.ignored = row.lower_floored && row.higher_floored;
    const FlooredPair compared = compared_averages(r, i, phase);
    row.allowance = record_allowance(r, n, phase, g_repeatability_limit);
    row.difference = row.ignored ? 0.0f : compared.difference();
    row.within = row.ignored || within_allowance(row.allowance, compared);
    return row;
}

float harm_order_value(const RepeatabilityRecord& r, int n, int kind, int phase) {
    if (!phase_ok(phase) || n < 1 || n > HARM_ORDERS) return 0.0f;
    const int i = n - 1;
    switch (kind) {
        case REPEAT_ALLOWANCE: return harm_order_allowance_at(r, n, phase, g_repeatability_limit);
        case REPEAT_DIFFERENCE: return compared_averages(r, i, phase).difference();
        case REPEAT_WITHIN: {
            const FlooredPair compared = compared_averages(r, i, phase);
            return within_allowance(record_allowance(r, n, phase, g_repeatability_limit), compared) ? 1.0f : 0.0f;
        }
        default: return 0.0f;
    }
}

float harm_order_allowance_at(const RepeatabilityRecord& r, int n, int phase, double fraction) {
    if (!phase_ok(phase) || n < 1 || n > HARM_ORDERS) return 0.0f;
    return record_allowance(r, n, phase, fraction);
}

RepeatabilityEvaluation::RepeatabilityEvaluation() { ++t_evaluation_depth; }

RepeatabilityEvaluation::~RepeatabilityEvaluation() {
    if (--t_evaluation_depth == 0) t_evaluation_tests.clear();
}

bool harm_orders_zero_check(const RepeatabilityRecord& r, int phase) {
    RepeatabilityEvaluation evaluation;
    // The rows' own verdicts: an ignored order passes whatever its floors' difference, and an
    // order without a row (the fundamental) judges nothing.
    for (int n = REPEAT_FIRST_SHOWN_ORDER; n <= HARM_ORDERS; ++n)
        if (!harm_repeat_row(r, n, phase).within) return false;
    return true;
}

void harm_repeat_compare(const HarmTestRecord& a, int number_a, const HarmTestRecord& b, int number_b, int phase,
                         RepeatabilityRecord& out) {
    if (!phase_ok(phase)) return;
    const double current_a = mean_current(a, phase), current_b = mean_current(b, phase);
    for (int i = 0; i < HARM_ORDERS; ++i) {
        const double va = order_average(a, phase, i);
        const double vb = order_average(b, phase, i);
        // Ranked as compared, each lifted to its own test's floor: the lower never reads above the higher.
        if (harm_floored_average(va, current_a) > harm_floored_average(vb, current_b)) {
            out.higher[i] = va;
            out.higher_test[i] = number_a;
            out.lower[i] = vb;
            out.lower_test[i] = number_b;
        } else {
            out.higher[i] = vb;
            out.higher_test[i] = number_b;
            out.lower[i] = va;
            out.lower_test[i] = number_a;
        }
    }
}

void harm_repeatability_update() {
    if (g_harm_test_count == 1) one_test_update();
    else several_tests_update();
    harm_load_stored_test(g_harm_current_test_index);
}
