// Partial records of one phase up to the data point. The screen repaints on every new record,
// so each thread keeps what it summed last time and only adds the records that came since.
#include "graphs/harm_partials.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "testrun/harm_limits.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

struct PartialCache {
    const HarmTestRecord* test = nullptr;
    int phase = -1;
    int stride = 0;
    int averaging_limit = 0;
    int last = -1;              // highest record folded in
    HarmonicSample sum{};
    int count = 0;
    HarmonicSample maximum{};
    HarmonicSample minimum{};
    HarmonicSample first_record{};  // copies that tell a refilled test from the one summed
    HarmonicSample last_record{};
};

thread_local PartialCache t_cache;

bool same_record(const HarmonicSample& a, const HarmonicSample& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A test cleared and filled again may sit at the same address with the same first time stamp,
// so the first and the last record summed are compared; the list's storage may move as it grows.
bool cache_fits(const PartialCache& c, const HarmTestRecord& test, int n, int phase, int stride) {
    if (c.test != &test || c.phase != phase || c.stride != stride ||
        c.averaging_limit != test.averaging_limit || c.last < 0 || c.last > n)
        return false;
    const std::size_t last_index = static_cast<std::size_t>(c.last * stride + phase);
    return last_index < test.records.size() && same_record(c.first_record, test.records[static_cast<std::size_t>(phase)]) &&
           same_record(c.last_record, test.records[last_index]);
}

// Brings the cache to records 0..n of the phase; false when there is nothing to read.
bool fold_up_to(const HarmTestRecord& test, int n, int phase) {
    if (n < 0 || n > test.record_count || test.records.empty()) return false;
    const int stride = harm_phase_count(g_test_kind);
    PartialCache& c = t_cache;
    if (!cache_fits(c, test, n, phase, stride)) {
        c = PartialCache{};
        c.test = &test;
        if (static_cast<std::size_t>(phase) < test.records.size()) c.first_record = test.records[static_cast<std::size_t>(phase)];
        c.phase = phase;
        c.stride = stride;
        c.averaging_limit = test.averaging_limit;
    }
    if (n <= c.last) return true;
    // Only this phase's records are unpacked, each block once.
    const int from = c.last + 1;
    test.records.for_each_strided(static_cast<std::size_t>(from * stride + phase), static_cast<std::size_t>(stride),
                                  static_cast<std::size_t>(n - c.last), [&](std::size_t k, const HarmonicSample& r) {
        const int i = from + static_cast<int>(k);
        const bool summed = test.averaging_limit <= 0 || i < test.averaging_limit;
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            const double x = r.values[v];
            if (summed) c.sum.values[v] += x;
            if (summed && x > c.maximum.values[v]) c.maximum.values[v] = x;
            if (i == 0 || x < c.minimum.values[v]) c.minimum.values[v] = x;
        }
        if (summed) ++c.count;
        c.last = i;
        c.last_record = r;
    });
    return true;
}

} // namespace

void harm_partial_sum(const HarmTestRecord& test, int n, HarmonicSample* sum, int* count, int phase) {
    if (!fold_up_to(test, n, phase)) return;
    *sum = t_cache.sum;
    *count = t_cache.count;
}

void harm_partial_max(const HarmTestRecord& test, int n, HarmonicSample* maximum, int phase) {
    if (!fold_up_to(test, n, phase)) return;
    *maximum = t_cache.maximum;
}

double harm_partial_min(const HarmTestRecord& test, int n, int phase, int value) {
    if (!fold_up_to(test, n, phase)) return 0.0;
    return t_cache.minimum.values[value];
}

double harm_pohc_limit(const HarmTestRecord& test, int phase) {
    double squares = 0.0;
    for (int n = 21; n <= 39; n += 2) {
        const double limit = test.limit[phase].values[harm_order_value(n)];
        squares += limit * limit;
    }
    return std::sqrt(squares);
}

HarmReference harm_reference_values(const HarmonicSample& maximum, const HarmonicSample& sum, int count) {
    const HarmonicsSettings& s = g_harmonics_settings;
    constexpr int SPECIFIED = 2;
    constexpr int CLASS_D_FRIDGE = 8;
    auto near = [](double stated, double measured) { return stated >= 0.9 * measured && stated <= 1.1 * measured; };
    HarmReference r;
    r.power = maximum.values[HV_ACTIVE_POWER];
    if (s.Mode == SPECIFIED && near(s.Watts, r.power))
        r.power = s.Watts;
    else if (s.Class == CLASS_D_FRIDGE)
        r.power = s.Watts * 0.78;
    r.current = count ? sum.values[HV_CURRENT_RMS] / count : 0.0;
    if (s.Mode == SPECIFIED && (near(s.Amps, r.current) || g_iec60974_override)) r.current = s.Amps;
    r.power_factor = count ? sum.values[HV_POWER_FACTOR] / count : 0.0;
    if (s.Mode == SPECIFIED && near(s.PowerFactor, r.power_factor)) r.power_factor = s.PowerFactor;
    r.fundamental = count ? sum.values[harm_order_value(1)] / count : 0.0;
    return r;
}

double harm_raise_limit(HarmTestRecord& test, int phase, int n, const HarmReference& r) {
    const HarmonicsSettings& s = g_harmonics_settings;
    const double live = kind_is_above_16a(g_test_kind)
                            ? harm_3_12_limit_interpolate(n, s.Class, s.Rsce, r.current, IEC312_SEL_ORDER)
                            : harm_current_limit(n, s.Class, r.current, r.fundamental, r.power_factor, r.power, false);
    double& kept = test.limit[phase].values[harm_order_value(n)];
    if (live > kept) kept = live;
    return kept;
}
