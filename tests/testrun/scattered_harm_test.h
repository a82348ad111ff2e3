// A long three-phase harmonics test whose values scatter from window to window as a real load's
// do, with five significant digits as the analyser sends them; made the same on every machine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "testrun/harm_test_record.h"

// Test n of `windows` windows, its sums and maxima kept as the take-in keeps them; seed runs on
// from test to test. With over_range, every 37th window's current carries the over-range sign.
inline HarmTestRecord scattered_three_phase_test(int n, int windows, std::uint64_t& seed, bool over_range) {
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
    };
    auto five_digits = [](double x) {
        char text[32];
        std::snprintf(text, sizeof text, "%+.4E", x);
        return std::strtod(text, nullptr);
    };
    HarmTestRecord t;
    for (int w = 0; w < windows; ++w) {
        for (int p = 0; p < 3; ++p) {
            HarmonicSample s;
            s.test_number = n;
            s.time_ms = 200u * static_cast<unsigned>(w);
            s.values[HV_FREQUENCY] = five_digits(50.0 + 0.02 * next());
            s.values[HV_VOLTAGE_RMS] = five_digits(230.0 + next());
            s.values[HV_CURRENT_RMS] = five_digits((over_range && w % 37 == 5 ? -1 : 1) * (4.0 + p + 0.2 * next()));
            s.values[HV_ACTIVE_POWER] = five_digits(900.0 + 200.0 * p + 30.0 * next());
            s.values[HV_POWER_FACTOR] = five_digits(0.8 + 0.05 * next());
            s.values[HV_VOLTAGE_CREST] = five_digits(1.41 + 0.01 * next());
            s.values[HV_CURRENT_CREST] = five_digits(2.5 + 0.3 * next());
            for (int o = 1; o <= HARM_ORDERS; ++o)
                s.values[harm_order_value(o)] = five_digits((o % 2 ? 3.0 : 0.2) * (4.0 + p) / o * (1.0 + 0.3 * next()));
            t.records.push_back(s);
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                t.sum[p].values[v] += s.values[v];
                t.maximum[p].values[v] = std::max(t.maximum[p].values[v], s.values[v]);
            }
            ++t.sum_count[p];
        }
        ++t.record_count;
    }
    return t;
}
