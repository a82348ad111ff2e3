// The bench analyser's cost of one 200 ms measurement window per phase: the lab's waveforms
// (supply, reference impedance, EUT), the window measurement with its harmonic groups, and
// the flickermeter. A real window lasts 200 ms; one bench serves several devices only if
// this stays far below it.
#include <chrono>
#include <cstdio>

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

}  // namespace

int main() {
    const Case cases[] = {
        {"resistive, 1 phase", sim::eut::Kind::resistive, 1000.0, 1},
        {"rectifier (circuit model), 1 phase", sim::eut::Kind::rectifier, 300.0, 1},
        {"switching load, 1 phase", sim::eut::Kind::switching, 500.0, 1},
        {"six-pulse rectifier, 3 phases", sim::eut::Kind::six_pulse, 18000.0, 3},
    };
    constexpr int windows = 300;  // one minute of measuring
    std::printf("%-38s %14s\n", "EUT", "ms per window per phase");
    for (const auto& c : cases) {
        sim::eut::Description eut;
        eut.kind = c.kind;
        eut.watts = c.watts;
        sim::lab::Rig rig(eut, [](int p) { return sim::lab::Mains{}.phase(p); });
        sim::measure::Session session(rig);
        auto start = Clock::now();
        session.start(start, c.phases, 600.0, sim::measure::Lamp::v230_50hz);
        session.advance(start + sim::measure::window_length);  // settles the EUT's state
        auto t0 = Clock::now();
        for (int w = 2; w <= windows + 1; ++w) session.advance(start + sim::measure::window_length * w);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        std::printf("%-38s %14.3f\n", c.name, ms / windows / c.phases);
    }
    return 0;
}
