// THC, PWHC, POHC and THD of records, tests and series; the reference current and the checks
// of crest factor and load.
#include "testrun/harm_summary.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "testrun/harm_limits.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int FIRST_PWHC_ORDER = 14;
constexpr int FIRST_POHC_ORDER = 21;
constexpr int LAST_POHC_ORDER = 39;
constexpr double COUNTED_FRACTION_OF_IREF = 0.01;  // THC and PWHC leave out orders below 1 % of Iref
constexpr double SPECIFIED_AMPS_WINDOW = 0.1;
constexpr double CREST_FACTOR_MIN = 1.40;
constexpr double CREST_FACTOR_MAX = 1.42;

HarmStoredTestLoader g_loader = nullptr;
HarmPrivateTestReader g_private_reader = nullptr;
thread_local HarmPrivateTests* t_private = nullptr;

double order_amps(const HarmonicSample& r, int n) { return r.values[harm_order_value(n)]; }

// Values whose sign marks over-range are gathered by magnitude.
bool gathered_by_magnitude(int value) {
    return value == HV_VOLTAGE_RMS || value == HV_CURRENT_RMS || value == HV_VOLTAGE_CREST || value == HV_CURRENT_CREST;
}

std::optional<HarmonicSample> element(const HarmTestRecord& test, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= test.records.size()) return std::nullopt;
    return test.records[static_cast<std::size_t>(index)];
}

// Calls f for each record of phase p of the test, in order, with its window index; only that
// phase's records are unpacked.
void for_each_phase_record(const HarmTestRecord& test, int phase,
                           const std::function<void(int, const HarmonicSample&)>& f) {
    const int c = harm_record_phase_count();
    if (c < 1 || phase < 0 || phase >= c || test.record_count <= 0) return;
    test.records.for_each_strided(static_cast<std::size_t>(phase), static_cast<std::size_t>(c),
                                  static_cast<std::size_t>(test.record_count),
                                  [&f](std::size_t k, const HarmonicSample& r) { f(static_cast<int>(k), r); });
}

// Everything the summaries take from one phase of one test, gathered in one walk of its records.
struct TestFigures {
    double thc_max = 0.0, thc_total = 0.0;
    double pwhc_max = 0.0, pwhc_total = 0.0;
    double pohc_max = 0.0, pohc_total = 0.0;
    int record_count = 0;
    double pohc_limit = 0.0;

    double mean(double total) const { return record_count <= 0 ? 0.0 : total / record_count; }
};

// The same for every test of the series, and what the series summaries fold over all of them.
// The series sums run on across the tests in their order, as a walk test by test adds them.
struct SeriesFigures {
    std::vector<TestFigures> tests;  // test n at n - 1
    double thc_total = 0.0;
    long thc_records = 0;
    double thd_max = 0.0;
    HarmonicSample average{};
    int average_count = 0;
    HarmonicSample maximum{};
    double power_factor_at_maximum = 0.0;
    bool power_factor_found = false;
};

// Folds phase p of test t into its figures and, when given, into the series' figures.
TestFigures gather(const HarmTestRecord& t, int phase, SeriesFigures* series) {
    TestFigures f;
    f.record_count = t.record_count;
    if (phase >= 0 && phase < HARM_PHASES) f.pohc_limit = harm_pohc_limit_of(t.limit[phase]);
    const double iref = harm_reference_current(t, phase);
    for_each_phase_record(t, phase, [&](int k, const HarmonicSample& r) {
        const double thc = harm_thc_of_record(r, iref);
        const double pwhc = harm_pwhc_of_record(r, iref);
        const double pohc = harm_pohc_of_record(r);
        f.thc_max = std::max(f.thc_max, thc);
        f.thc_total += thc;
        f.pwhc_max = std::max(f.pwhc_max, pwhc);
        f.pwhc_total += pwhc;
        f.pohc_max = std::max(f.pohc_max, pohc);
        f.pohc_total += pohc;
        if (!series) return;
        SeriesFigures& s = *series;
        s.thc_total += thc;
        ++s.thc_records;
        s.thd_max = std::max(s.thd_max, harm_thd_percent(r));
        const bool averaged = !(t.averaging_limit > 0 && k >= t.averaging_limit);
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            const double x = gathered_by_magnitude(v) ? std::fabs(r.values[v]) : r.values[v];
            if (averaged) s.average.values[v] += x;
            if (x <= s.maximum.values[v]) continue;
            s.maximum.values[v] = x;
            if (v == HV_ACTIVE_POWER) {
                s.power_factor_at_maximum = r.values[HV_POWER_FACTOR];
                s.power_factor_found = true;
            }
        }
        if (averaged) ++s.average_count;
    });
    return f;
}

// Shows each stored test in turn as the current test, then puts back what was shown.
// On a thread with its own buffer the tests are read into that buffer and nothing is shown.
class StoredTestWalk {
public:
    StoredTestWalk() : index_(g_harm_current_test_index), current_(g_current_test) {}
    ~StoredTestWalk() {
        if (t_private) return;
        g_current_test = current_;
        harm_load_stored_test(index_);
    }
    const HarmTestRecord& show(int n) {
        if (t_private) return t_private->load(n);
        harm_load_stored_test(n);
        g_current_test = &g_harm_loaded_test;
        return g_harm_loaded_test;
    }

private:
    int index_;
    HarmTestRecord* current_;
};

bool stored_test_exists(int n) { return n >= 1 && n <= g_harm_test_count && harm_stored_tests_readable(); }

SeriesFigures walk_series(int phase) {
    SeriesFigures s;
    StoredTestWalk walk;
    for (int n = 1; n <= g_harm_test_count; ++n) s.tests.push_back(gather(walk.show(n), phase, &s));
    return s;
}

// What the figures of a phase were gathered under; anything else gathers them again.
struct SeriesKey {
    int phase = 0;
    int tests = 0;
    int kind = 0;
    int mode = 0;
    double amps = 0.0;
    int override_ticked = 0;
    bool operator==(const SeriesKey&) const = default;
};

SeriesKey key_now(int phase) {
    return SeriesKey{phase, g_harm_test_count, g_test_kind, g_harmonics_settings.Mode, g_harmonics_settings.Amps,
                     g_iec60974_override ? 1 : 0};
}

}  // namespace

// A report's own tests stay as they were read while it runs, so the figures of each phase are
// gathered once and every summary the report asks for is taken from them.
struct HarmPrivateTests::Figures {
    std::vector<std::pair<SeriesKey, SeriesFigures>> phases;
};

namespace {

// The series' figures of a phase: on a thread with its own tests gathered once for the
// report, elsewhere by a walk now (the tests may change between calls).
const SeriesFigures& series_figures(int phase, SeriesFigures& scratch) {
    if (!t_private) {
        scratch = walk_series(phase);
        return scratch;
    }
    auto& kept = t_private->figures()->phases;
    const SeriesKey key = key_now(phase);
    for (const auto& [k, figures] : kept)
        if (k == key) return figures;
    kept.emplace_back(key, walk_series(phase));
    return kept.back().second;
}

// A figure of stored test n, -1 when n is outside the series. Elsewhere than in a report only
// test n is walked.
double of_stored_test(int n, int phase, double (*take)(const TestFigures&)) {
    if (!stored_test_exists(n)) return -1.0;
    if (t_private) {
        SeriesFigures scratch;
        return take(series_figures(phase, scratch).tests[static_cast<std::size_t>(n - 1)]);
    }
    StoredTestWalk walk;
    return take(gather(walk.show(n), phase, nullptr));
}

double thc_with_test_iref(const HarmTestRecord& t, int phase, bool maximum) {
    const TestFigures f = gather(t, phase, nullptr);
    return maximum ? f.thc_max : f.mean(f.thc_total);
}

double pwhc_with_test_iref(const HarmTestRecord& t, int phase, bool maximum) {
    const TestFigures f = gather(t, phase, nullptr);
    return maximum ? f.pwhc_max : f.mean(f.pwhc_total);
}

}  // namespace

void harm_set_stored_test_loader(HarmStoredTestLoader loader) { g_loader = loader; }
bool harm_stored_tests_readable() { return t_private ? g_private_reader != nullptr : g_loader != nullptr; }
bool harm_load_stored_test(int n) {
    if (t_private) {
        t_private->load(n);
        return true;
    }
    return g_loader ? g_loader(n) : false;
}

void harm_set_private_test_reader(HarmPrivateTestReader reader) { g_private_reader = reader; }

HarmPrivateTests::HarmPrivateTests() : outer_(t_private) { t_private = this; }
HarmPrivateTests::~HarmPrivateTests() { t_private = outer_; }

HarmPrivateTests::Figures* HarmPrivateTests::figures() {
    if (!figures_) figures_ = std::make_unique<Figures>();
    return figures_.get();
}

const HarmTestRecord& HarmPrivateTests::load(int n) {
    if (held != n && n >= 1 && n <= g_harm_test_count) {
        held = 0;
        test = HarmTestRecord{};
        if (g_private_reader && g_private_reader(n, test)) held = n;
    }
    return test;
}

HarmTestRecord& harm_stored_test_buffer() { return t_private ? t_private->test : g_harm_loaded_test; }

int harm_record_phase_count() { return harm_phase_count(g_test_kind); }

double harm_reference_current(const HarmTestRecord& test, int phase) {
    double iref = harm_average(test, phase, HV_CURRENT_RMS);
    const HarmonicsSettings& s = g_harmonics_settings;
    if (s.Mode == 2) {
        const bool within = s.Amps >= (1.0 - SPECIFIED_AMPS_WINDOW) * iref && s.Amps <= (1.0 + SPECIFIED_AMPS_WINDOW) * iref;
        if (within || g_iec60974_override) iref = s.Amps;
    }
    return iref;
}

double harm_thc_of_record(const HarmonicSample& r, double iref) {
    double squares = 0.0;
    for (int n = 2; n <= HARM_ORDERS; ++n) {
        const double h = order_amps(r, n);
        if (h >= COUNTED_FRACTION_OF_IREF * iref) squares += h * h;
    }
    return std::sqrt(squares);
}

double harm_pwhc_of_record(const HarmonicSample& r, double iref) {
    double weighted = 0.0;
    for (int n = FIRST_PWHC_ORDER; n <= HARM_ORDERS; ++n) {
        const double h = order_amps(r, n);
        if (h >= COUNTED_FRACTION_OF_IREF * iref) weighted += n * h * h;
    }
    return std::sqrt(weighted);
}

double harm_thd_percent(const HarmonicSample& r) {
    const double h1 = order_amps(r, 1);
    if (h1 == 0.0) return 0.0;
    double squares = 0.0;
    for (int n = 2; n <= HARM_ORDERS; ++n) squares += order_amps(r, n) * order_amps(r, n);
    return 100.0 * std::sqrt(squares) / h1;
}

double harm_pohc_of_record(const HarmonicSample& r) {
    double squares = 0.0;
    for (int n = FIRST_POHC_ORDER; n <= LAST_POHC_ORDER; n += 2) squares += order_amps(r, n) * order_amps(r, n);
    return std::sqrt(squares);
}

double harm_thc_of_record_at(const HarmTestRecord& test, int index, double iref) {
    const std::optional<HarmonicSample> r = element(test, index);
    return r ? harm_thc_of_record(*r, iref) : 0.0;
}

double harm_pwhc_of_record_at(const HarmTestRecord& test, int index, double iref) {
    const std::optional<HarmonicSample> r = element(test, index);
    return r ? harm_pwhc_of_record(*r, iref) : 0.0;
}

double harm_pohc_of_record_at(const HarmTestRecord& test, int index) {
    const std::optional<HarmonicSample> r = element(test, index);
    return r ? harm_pohc_of_record(*r) : 0.0;
}

double harm_thd_ratio_at(const HarmTestRecord& test, int index) {
    const std::optional<HarmonicSample> r = element(test, index);
    return r ? harm_thd_percent(*r) / 100.0 : 0.0;
}

double harm_mean_thc_of(const HarmTestRecord& test, int phase) { return thc_with_test_iref(test, phase, false); }
double harm_mean_pwhc_of(const HarmTestRecord& test, int phase) { return pwhc_with_test_iref(test, phase, false); }

double harm_max_thc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.thc_max; });
}
double harm_mean_thc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.mean(f.thc_total); });
}
double harm_max_pwhc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.pwhc_max; });
}
double harm_mean_pwhc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.mean(f.pwhc_total); });
}
double harm_max_pohc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.pohc_max; });
}
double harm_mean_pohc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.mean(f.pohc_total); });
}
double harm_pohc_limit_of_test(int n, int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return -1.0;
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.pohc_limit; });
}

double harm_pohc_limit_of(const HarmonicSample& limit) { return harm_pohc_of_record(limit); }

// Mean over every record of every test, each THC taken against its own test's Iref, so the
// "Average THC" the reports print is a true mean of the series.
double harm_mean_thc_all_tests(int phase) {
    if (!harm_stored_tests_readable()) return 0.0;
    SeriesFigures scratch;
    const SeriesFigures& s = series_figures(phase, scratch);
    return s.thc_records == 0 ? 0.0 : s.thc_total / static_cast<double>(s.thc_records);
}

double harm_max_thd_all_tests(int phase) {
    if (!harm_stored_tests_readable()) return 0.0;
    SeriesFigures scratch;
    return series_figures(phase, scratch).thd_max;
}

int harm_average_spectrum_all(HarmonicSample& out, int phase) {
    std::fill(std::begin(out.values), std::end(out.values), 0.0);
    if (!harm_stored_tests_readable()) return 0;
    SeriesFigures scratch;
    const SeriesFigures& s = series_figures(phase, scratch);
    std::copy(std::begin(s.average.values), std::end(s.average.values), std::begin(out.values));
    return s.average_count;
}

void harm_max_spectrum_all(HarmonicSample& out, int phase, double* power_factor_out) {
    std::fill(std::begin(out.values), std::end(out.values), 0.0);
    if (!harm_stored_tests_readable()) return;
    SeriesFigures scratch;
    const SeriesFigures& s = series_figures(phase, scratch);
    std::copy(std::begin(s.maximum.values), std::end(s.maximum.values), std::begin(out.values));
    if (power_factor_out && s.power_factor_found) *power_factor_out = s.power_factor_at_maximum;
}

double harm_min_record_value(const HarmTestRecord& test, int first, int last, int value) {
    if (test.records.empty() || value < 0 || value >= HARM_VALUE_COUNT) return 0.0;
    const int step = harm_record_phase_count();
    double least = 0.0;
    bool any = false;
    for (int i = std::max(first, 0); i <= last; i += step) {
        const std::optional<HarmonicSample> r = element(test, i);
        if (!r) break;
        least = any ? std::min(least, r->values[value]) : r->values[value];
        any = true;
    }
    return least;
}

double harm_phase_summary_mean(const HarmTestRecord& test, int phase) {
    return harm_average(test, phase, HV_VOLTAGE_CREST);
}

bool harm_crest_factor_ok(double crest_factor) {
    const int cls = g_harmonics_settings.Class;
    if (kind_is_above_16a(g_test_kind) || cls == HARM_CLASS_A || cls == HARM_CLASS_B || cls == HARM_CLASS_A_600W)
        return true;
    return crest_factor >= CREST_FACTOR_MIN && crest_factor <= CREST_FACTOR_MAX;
}

bool harm_dut_detected(const HarmonicSample& r, bool override_set) {
    if (override_set) return true;
    const double h1 = order_amps(r, 1);
    for (int n = 2; n <= HARM_ORDERS; ++n)
        if (order_amps(r, n) > h1) return false;
    return true;
}
