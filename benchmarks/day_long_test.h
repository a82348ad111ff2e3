// A day-long three-phase harmonics test as a real run leaves it: 5 windows a second for 24 hours
// (1.3 million records), each phase's spectrum the bench's rectifier load gives, with the
// window-to-window scatter of a real supply and load on every value and the analyser's five
// significant digits. Made the same on every machine: the generator is fully specified and the
// normal deviates are made here rather than by the library's distribution.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "sim/eut/eut.h"
#include "sim/lab/rig.h"
#include "sim/measure/window.h"
#include "testrun/harm_test_record.h"
#include "testrun/harm_verdicts.h"

namespace day_test {

constexpr int kRecordsPerSecond = 5;
constexpr int kHours = 24;
constexpr int kWindows = kRecordsPerSecond * 3600 * kHours;
constexpr int kPhases = 3;

class Normal {
public:
    explicit Normal(std::uint64_t seed) : random_(seed) {}
    double operator()() {
        if (spare_) {
            spare_ = false;
            return kept_;
        }
        constexpr double two_pi = 6.283185307179586;
        const double u1 = (static_cast<double>(random_() >> 11) + 1.0) * 0x1p-53;
        const double u2 = static_cast<double>(random_() >> 11) * 0x1p-53;
        const double r = std::sqrt(-2.0 * std::log(u1));
        kept_ = r * std::sin(two_pi * u2);
        spare_ = true;
        return r * std::cos(two_pi * u2);
    }

private:
    std::mt19937_64 random_;
    double kept_ = 0.0;
    bool spare_ = false;
};

// x to five significant digits, bit for bit what reading its "%+.4E" text gives: the mantissa
// over an exact power of ten, divided once, is the correctly rounded decimal.
inline double five_digits(double x) {
    if (x == 0.0 || !std::isfinite(x)) return x;
    static const double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int e = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    int shift = 4 - e;  // digits after the point
    if (shift < -22 || shift > 22) return x;
    double m = shift >= 0 ? std::nearbyint(x * pow10[shift]) : std::nearbyint(x / pow10[-shift]);
    if (std::fabs(m) >= 1e5) {  // the logarithm rounded up to the next decade
        --shift;
        m = shift >= 0 ? std::nearbyint(x * pow10[shift]) : std::nearbyint(x / pow10[-shift]);
    }
    return shift >= 0 ? m / pow10[shift] : m * pow10[-shift];
}

// The rectifier's spectrum per phase, as the bench's analyser measures it.
inline std::vector<double> base_spectrum(int phase) {
    sim::eut::Description eut;
    eut.kind = sim::eut::Kind::rectifier;
    eut.watts = 850.0;
    sim::lab::Rig rig(eut, [](int p) { return sim::lab::Mains{}.phase(p); });
    const auto w = sim::measure::measure_window(rig.window(phase, 1.0, false));
    return sim::measure::harmonics_block(w, sim::measure::FullScale{});
}

// Test n of a series, windows long, with its sums, maxima, limits and downloaded results.
inline HarmTestRecord make_test(int n, int windows = kWindows) {
    std::vector<double> base[kPhases];
    for (int p = 0; p < kPhases; ++p) base[p] = base_spectrum(p);
    Normal unit(20261215u + static_cast<std::uint64_t>(n));
    HarmTestRecord t;
    t.records.reserve(static_cast<std::size_t>(windows) * kPhases);
    std::vector<HarmonicSample> chunk;
    chunk.reserve(kPhases * 4096);
    for (int w = 0; w < windows; ++w) {
        const double frequency = 50.0 + 0.01 * unit();
        const double supply = 1.0 + 0.0005 * unit();
        for (int p = 0; p < kPhases; ++p) {
            HarmonicSample r;
            r.time_ms = 86'400'000ULL + 200ULL * static_cast<unsigned>(w);
            r.test_number = n;
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                const double b = base[p][static_cast<std::size_t>(v)];
                double x = b;
                if (v == HV_FREQUENCY) x = frequency;
                else if (v == HV_VOLTAGE_RMS || v == HV_VOLTAGE_CREST) x = b * supply * (1.0 + 0.0002 * unit());
                else if (v == HV_POWER_FACTOR) x = b * (1.0 + 0.001 * unit());
                else x = b * (1.0 + 0.01 * unit()) + (v >= HARM_FIRST_ORDER_VALUE ? 2e-4 * std::fabs(unit()) : 0.0);
                r.values[v] = five_digits(x);
                t.sum[p].values[v] += r.values[v];
                t.maximum[p].values[v] = std::max(t.maximum[p].values[v], r.values[v]);
            }
            ++t.sum_count[p];
            chunk.push_back(r);
        }
        ++t.record_count;
        if (chunk.size() + kPhases > chunk.capacity()) {
            t.records.append(chunk.data(), chunk.size());
            chunk.clear();
        }
    }
    t.records.append(chunk.data(), chunk.size());
    for (int p = 0; p < kPhases; ++p) {
        for (int o = 1; o <= HARM_ORDERS; ++o) {
            double* result = t.results[p][o - 1];
            const double limit = o == 1 ? 0.0 : o % 2 ? 2.3 / o : 1.08 / o;
            result[HR_STATUS] = HARM_STATUS_EVALUATED;
            result[HR_MAXIMUM] = t.maximum[p].values[harm_order_value(o)];
            result[HR_AVERAGE] = t.sum[p].values[harm_order_value(o)] / t.sum_count[p];
            result[HR_LIMIT] = limit;
            t.limit[p].values[harm_order_value(o)] = limit;
            t.source_results[p][o - 1][HR_LIMIT] = 0.5;
        }
        t.current_thd[p] = 80.0 + p;
        t.voltage_thd[p] = 0.5;
    }
    t.start_time = 86'400'000ULL;
    t.test_date = TestDate{0, 30, 10, 3, 2, 124, 0, 0, 0};
    return t;
}

} // namespace day_test
