// The equipment under test: what current it draws from the voltage the lab puts on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/measure/limits.h"

namespace sim::eut {

enum class Kind {
    resistive,   // a heater: R = U^2 / P, with an optional capacitor across it
    rectifier,   // capacitor-input bridge rectifier, from its circuit
    lighting,    // electronic lighting with a small, Class C spectrum
    six_pulse,   // three-phase six-pulse rectifier above 16 A
    over_limit,  // a load that exceeds its class limit at one order by a margin
    switching,   // a resistive step switched on and off at a rate (voltage changes, flicker)
    inrush,      // a resistive load with an inrush at switch-on
    off,         // switched off: no current, only the analyser's floor of pickup and noise
};

struct Description {
    Kind kind = Kind::resistive;
    double watts = 1000.0;           // steady power (per phase for single-phase kinds, total for six_pulse)
    double choke_mh = 0.0;           // rectifier: series choke
    double capacitance_uf = 0.0;     // rectifier: 0 = 1.5 uF per watt; resistive: a capacitor across it
    measure::LimitClass limit_class = measure::LimitClass::a;  // over_limit
    int order = 3;                   // over_limit: the order that exceeds
    double margin_percent = 20.0;    // over_limit: how far above the limit
    double step_watts = 1500.0;      // switching: the power switched
    double changes_per_minute = 10;  // switching
    double inrush_ratio = 8.0;       // inrush: first peak over the steady peak
    double decay_ms = 100.0;         // inrush: time constant of the decay
    double on_seconds = 15.0;        // inrush: switch-on after the measurement start
    double off_seconds = 65.0;       // inrush: switch-off (0 = stays on)
};

// What the lab gives the EUT for one window of one phase: the source's EMF behind the series
// impedance, sampled evenly from t0 (seconds since the measurement started).
struct Drive {
    const std::vector<double>* source_volts = nullptr;
    double t0 = 0.0;
    double dt = 0.0;
    double frequency = 50.0;
    double angle = 0.0;         // phase of the source's fundamental at t = 0, radians
    double rms = 230.0;         // of the source's fundamental
    double series_ohms = 0.4;   // loop resistance between source and EUT
    double series_henry = 0.0;  // loop inductance
    int phase = 0;
    // sin and cos of the source fundamental's phase at each sample, where the lab computed them
    // for a steady supply (else null): an EUT that follows the phase need not compute them again.
    const double* phase_sin = nullptr;
    const double* phase_cos = nullptr;
};

class Eut {
public:
    virtual ~Eut() = default;
    // The current drawn over the window, one value per source sample.
    virtual void draw(const Drive& drive, std::vector<double>& current) = 0;
};

// Builds one phase's EUT (each phase of a three-phase EUT keeps its own state).
std::unique_ptr<Eut> make_eut(const Description& description);

// "resistive", "rectifier", ...; false for a name that is none of them.
bool kind_of(const std::string& name, Kind& out);

}  // namespace sim::eut
