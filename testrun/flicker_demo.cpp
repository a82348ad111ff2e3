// The demo road of a flicker run: Start checks the remembered test file for flicker readings,
// and the end of the run takes the stored Pst and Plt series in place of a download.
#include "testrun/flicker_demo.h"

#include <vector>

#include "files/demo_test_file.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

// n values taken from the stored ones in turn, from the first again when they run out.
std::vector<double> repeated(const std::vector<double>& stored, int n) {
    std::vector<double> out;
    if (stored.empty()) return out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(stored[static_cast<std::size_t>(i) % stored.size()]);
    return out;
}

} // namespace

bool flicker_demo_start_allowed(HWND window) {
    testfile_read_flicker_test();
    if (g_sim_flicker_phase[0].sample_count > 0) return true;
    MessageBoxA(window, "No flicker data to simulate from", "No data", MB_OK);
    return false;
}

void flicker_demo_fill_series(bool ok[FLICKER_PHASES]) {
    const int n = g_flicker_settings.PLT > 0 ? g_flicker_settings.PLT : 1;
    for (int p = 0; p < flicker_phase_count(g_test_kind); ++p) {
        const ExportSeriesPair& stored = g_sim_flicker_series[p];
        g_flicker_series[p].first = repeated(stored.first, n);
        g_flicker_series[p].second = repeated(stored.second, n);
        ok[p] = !g_flicker_series[p].first.empty();
    }
    // The stored series are whole: a stop of the demo run cuts no results short.
    g_flicker_cancelled = false;
}
