// The physical lab behind the analyser: per phase a supply (the source's programmed output or
// the mains), the reference impedance of IEC 60725 and the EUT, computed one window at a time.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "sim/eut/eut.h"
#include "sim/measure/window.h"

namespace sim::lab {

inline constexpr int samples_per_cycle = 256;
inline constexpr int max_phases = 3;

struct Supply {
    bool on = true;
    double volts = 230.0;       // RMS of the fundamental, line to neutral
    double frequency = 50.0;
    double angle_deg = 0.0;     // phase of the fundamental at t = 0
    std::array<double, measure::max_order + 1> harmonic_percent{};  // background distortion
};

// The mains a manual supply gives: 230 V 50 Hz, or 120 V 60 Hz, phases 120 degrees apart.
struct Mains {
    double volts = 230.0;
    double frequency = 50.0;
    std::array<double, measure::max_order + 1> harmonic_percent{};
    Supply phase(int p) const;
};

// IEC 60725 reference impedance at 50 Hz; the reactances scale with frequency.
struct Impedance {
    double r_phase = 0.24, x_phase = 0.15;
    double r_neutral = 0.16, x_neutral = 0.10;
};

// A harmonics test wants a stiff supply (IEC 61000-3-2): the source's own small output
// impedance, split between phase and neutral as the reference impedance is.
inline constexpr Impedance stiff_source = {0.012, 0.008, 0.008, 0.005};

// A programmable source's output as the lab samples it: what it plays follows the bench's time.
class SourceOutput {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~SourceOutput() = default;
    // The steady supply at time t: programmed level (the EUT's rating), the frequency playing and
    // the fundamental's angle at t (not at the window's start, as a steady Supply gives it).
    virtual Supply supply_at(int phase, TimePoint t) const = 0;
    // The open-circuit voltage of a phase, n samples dt seconds apart from t.
    virtual void fill(int phase, TimePoint t, double dt, std::size_t n, double* out) const = 0;
};

class Rig {
public:
    // `supply(p)` gives phase p's supply at the moment of asking (the source's state, or mains).
    Rig(const eut::Description& eut, std::function<Supply(int)> supply, Impedance impedance = {});

    Supply supply(int phase) const { return supply_(phase); }
    // One window of phase p starting at t0 seconds after the measurement start: the voltage at
    // the EUT's terminals and its current. `three_wire`: balanced three-phase, no neutral return.
    measure::PhaseSamples window(int phase, double t0, bool three_wire);
    // A fresh EUT state (a new switch-on); windows count from `origin` on the bench's clock.
    void restart(SourceOutput::TimePoint origin = {});
    // Another EUT on the terminals, switched on at once; windows go on counting as before.
    void set_eut(const eut::Description& eut);
    // Samples this output instead of a steady sine of `supply` (null: the steady sine).
    void set_output(const SourceOutput* output) { output_ = output; }
    // The reference impedance for voltage changes and flicker; a stiff source for harmonics.
    void use_reference_impedance(bool on) { impedance_ = on ? reference_ : stiff_source; }

private:
    eut::Description description_;
    std::function<Supply(int)> supply_;
    Impedance reference_;
    Impedance impedance_;
    std::array<std::unique_ptr<eut::Eut>, max_phases> euts_;
    std::vector<double> source_;
    std::vector<double> phase_sin_, phase_cos_;
    const SourceOutput* output_ = nullptr;
    SourceOutput::TimePoint origin_{};
};

}  // namespace sim::lab
