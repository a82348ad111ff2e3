// The chart's figures up to a data point folded the plain way, record by record, for tests that
// compare what the program keeps with them bit for bit.
#pragma once

#include "graphs/harm_partials.h"
#include "testrun/harm_test_record.h"

inline HarmPartials harm_partials_from_scratch(const HarmTestRecord& t, int n, int phase, int phases) {
    HarmPartials out;
    bool first = true;
    for (int i = 0; i <= n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(phases) + static_cast<std::size_t>(phase);
        if (at >= t.records.size()) break;
        const HarmonicSample r = t.records[at];
        const bool summed = t.averaging_limit <= 0 || i < t.averaging_limit;
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            if (summed) out.sum.values[v] += r.values[v];
            if (summed && r.values[v] > out.maximum.values[v]) out.maximum.values[v] = r.values[v];
            if (first || r.values[v] < out.minimum.values[v]) out.minimum.values[v] = r.values[v];
        }
        if (summed) ++out.count;
        first = false;
    }
    return out;
}
