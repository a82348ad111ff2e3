// The bench analyser's cost of one 200 ms measurement window over all of its phases: the lab's
// waveforms (supply, reference impedance, EUT), the window measurement with its harmonic
// groups, and the flickermeter. A real window lasts 200 ms; one bench serves several devices
// only if this stays far below it. The goal is the three-phase window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "sim/lab/rig.h"
#include "sim/measure/session.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    const char* name;
    sim::eut::Kind kind;
    double watts;
    int phases;
};

constexpr int kRuns = 7;
constexpr int kWindows = 300;  // one minute of measuring
constexpr double kGoalMs = 2.0;

// One run: a fresh session, one window to settle the EUT's state, then a minute of windows.
double ms_per_window(const Case& c) {
    sim::eut::Description eut;
    eut.kind = c.kind;
    eut.watts = c.watts;
    sim::lab::Rig rig(eut, [](int p) { return sim::lab::Mains{}.phase(p); });
    sim::measure::Session session(rig);
    auto start = Clock::now();
    session.start(start, c.phases, 600.0, sim::measure::Lamp::v230_50hz);
    session.advance(start + sim::measure::window_length);
    auto t0 = Clock::now();
    for (int w = 2; w <= kWindows + 1; ++w) session.advance(start + sim::measure::window_length * w);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kWindows;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

int main() {
    const Case cases[] = {
        {"resistive, 1 phase", sim::eut::Kind::resistive, 1000.0, 1},
        {"rectifier (circuit model), 1 phase", sim::eut::Kind::rectifier, 300.0, 1},
        {"switching load, 1 phase", sim::eut::Kind::switching, 500.0, 1},
        {"six-pulse rectifier, 3 phases", sim::eut::Kind::six_pulse, 18000.0, 3},
    };
    std::printf("median of %d runs of %d windows each\n", kRuns, kWindows);
    std::printf("%-38s %12s %12s\n", "EUT", "ms/window", "ms/phase");
    double three_phase = 0.0;
    for (const auto& c : cases) {
        std::vector<double> runs;
        for (int r = 0; r < kRuns; ++r) runs.push_back(ms_per_window(c));
        const double ms = median(runs);
        std::printf("%-38s %12.3f %12.3f\n", c.name, ms, ms / c.phases);
        if (c.phases == 3) three_phase = ms;
    }
    std::printf("three-phase window %.3f ms; goal under %.1f ms; ratio %.2f: %s\n", three_phase, kGoalMs,
                three_phase / kGoalMs, three_phase < kGoalMs ? "met" : "NOT MET");
    return 0;
}
