// Flicker periods that give, one after the other, every verdict a period can have, for the report
// tests that show each in its cell.
#pragma once

#include <iterator>

#include "testrun/flicker_records.h"
#include "wizard/test_settings.h"

namespace flicker_verdict_periods {

struct Period {
    double pst, dmax, dc, tmax;
    const char* verdict;
};

// A pass, then Tmax, dc, dmax and Pst over their limits (4 % dmax), then no Pst: the maxima run
// on, and the Pst check comes first.
inline constexpr Period kPeriods[] = {
    {0.5, 1.0, 0.5, 0.1, "PASS"},      {0.5, 1.0, 0.5, 0.6, "FAIL TMAX"}, {0.5, 1.0, 3.5, 0.6, "FAIL DC"},
    {0.5, 5.0, 3.5, 0.6, "FAIL DMAX"}, {1.5, 5.0, 3.5, 0.6, "FAIL"},      {-1.0, 5.0, 3.5, 0.6, "NO RESULTS"},
};
inline constexpr int kCount = static_cast<int>(std::size(kPeriods));

// Phase 1 holds the first `count` of them, finished, a reading and a Plt of 0.4 each; its series
// is returned too.
inline ExportSeriesPair fill_phase_1(int count = kCount) {
    g_flicker_settings.PLT = kCount;
    FlickerPhaseData& d = g_flicker_phase_data[0];
    d = FlickerPhaseData{};
    d.pst_list.assign(static_cast<std::size_t>(count), PstEntry{});
    ExportSeriesPair& series = g_flicker_series[0];
    series = {};
    for (int n = 0; n < count; ++n) {
        FlickerResultRecord r;
        r.dmax = kPeriods[n].dmax;
        r.dc = kPeriods[n].dc;
        r.tmax = kPeriods[n].tmax;
        d.pst_list[static_cast<std::size_t>(n)].samples = {r};
        d.pst_list[static_cast<std::size_t>(n)].sample_count = 1;
        series.first.push_back(kPeriods[n].pst);
        series.second.push_back(0.4);
    }
    d.current_period = count;
    return series;
}

} // namespace flicker_verdict_periods
