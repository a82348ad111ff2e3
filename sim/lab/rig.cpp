// The physical lab behind the analyser: supply, reference impedance and EUT, per window.
#include "sim/lab/rig.h"

#include <cmath>
#include <numbers>

namespace sim::lab {

namespace {
// Computes the voltage and current at the EUT's terminals for one window of one phase. window()
// gets the source voltage from an attached output or synthesises it from the supply callback, lets
// that phase's EUT draw its current through the impedance, then subtracts the drop. The EUTs live
// from one window to the next, until restart() or set_eut() builds new ones.
constexpr double two_pi = 2.0 * std::numbers::pi;
// The x values are reactances at this frequency, whatever frequency the supply runs at.
constexpr double impedance_hz = 50.0;
}  // namespace

Supply Mains::phase(int p) const {
    Supply s;
    s.volts = volts;
    s.frequency = frequency;
    s.angle_deg = -120.0 * p;
    s.harmonic_percent = harmonic_percent;
    return s;
}

Rig::Rig(const eut::Description& eut, std::function<Supply(int)> supply, Impedance impedance)
    : description_(eut), supply_(std::move(supply)), reference_(impedance), impedance_(impedance) {
    restart();
}

void Rig::restart(SourceOutput::TimePoint origin) {
    origin_ = origin;
    for (auto& e : euts_) e = eut::make_eut(description_);
}

void Rig::set_eut(const eut::Description& eut) {
    description_ = eut;
    // Runs after description_ is replaced, because restart builds the EUTs from it; the time
    // origin stays.
    restart(origin_);
}

measure::PhaseSamples Rig::window(int phase, double t0, bool three_wire) {
    phase = std::clamp(phase, 0, max_phases - 1);
    const auto at = origin_ + std::chrono::duration_cast<SourceOutput::TimePoint::duration>(
                                  std::chrono::duration<double>(t0));
    Supply s = output_ ? output_->supply_at(phase, at) : supply_(phase);
    measure::PhaseSamples out;
    // A zero or negative frequency would make dt useless, so 50 Hz stands in.
    out.frequency = s.frequency > 0.0 ? s.frequency : 50.0;
    out.cycles = measure::window_cycles(out.frequency);
    const std::size_t n = static_cast<std::size_t>(out.cycles * samples_per_cycle);
    const double dt = 1.0 / (out.frequency * samples_per_cycle);
    const double volts = s.on ? s.volts : 0.0;
    // A source output gives its angle at the window's start; the EUT counts from the run's start.
    const double angle = s.angle_deg * std::numbers::pi / 180.0 - (output_ ? two_pi * out.frequency * t0 : 0.0);
    source_.assign(n, 0.0);
    if (output_) {
        output_->fill(phase, at, dt, n, source_.data());
    } else {
        // The background orders present, in rising order as they are summed.
        int orders[measure::max_order];
        double parts[measure::max_order];
        int count = 0;
        for (int h = 2; h <= measure::max_order; ++h)
            if (s.harmonic_percent[h] != 0.0) {
                orders[count] = h;
                parts[count++] = s.harmonic_percent[h] / 100.0;
            }
        phase_sin_.resize(n);
        phase_cos_.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            // Counting from t0 keeps the phase continuous from window to window.
            double theta = two_pi * out.frequency * (t0 + dt * static_cast<double>(k)) + angle;
            double v = std::sin(theta);
            // Stored before the harmonics are added to v, since the EUT expects the bare
            // fundamental.
            phase_sin_[k] = v;
            phase_cos_[k] = std::cos(theta);
            for (int j = 0; j < count; ++j) v += parts[j] * std::sin(orders[j] * theta);
            // With 230 V and 5% third harmonic, at 90 degrees v is 1 - 0.05 = 0.95, giving about
            // 309 V.
            source_[k] = std::sqrt(2.0) * volts * v;
        }
    }
    // With three wires no neutral lies in the loop, so only the phase conductor counts.
    double r = impedance_.r_phase + (three_wire ? 0.0 : impedance_.r_neutral);
    double x = impedance_.x_phase + (three_wire ? 0.0 : impedance_.x_neutral);
    eut::Drive drive;
    drive.source_volts = &source_;
    drive.t0 = t0;
    drive.dt = dt;
    drive.frequency = out.frequency;
    drive.angle = angle;
    drive.rms = volts;
    drive.series_ohms = r;
    drive.series_henry = x / (two_pi * impedance_hz);
    drive.phase = phase;
    // With an output attached these arrays are not filled for this window, so the pointers stay
    // null.
    if (!output_) {
        drive.phase_sin = phase_sin_.data();
        drive.phase_cos = phase_cos_.data();
    }
    euts_[phase]->draw(drive, out.current);
    // The terminals see the source less the drop across the impedance.
    out.voltage.resize(n);
    // The slope is taken across both neighbours, or one at either end; a lone sample has span 0
    // and slope 0.
    for (std::size_t k = 0; k < n; ++k) {
        double before = out.current[k > 0 ? k - 1 : k];
        double after = out.current[k + 1 < n ? k + 1 : k];
        double span = dt * static_cast<double>((k + 1 < n ? k + 1 : k) - (k > 0 ? k - 1 : k));
        double didt = span > 0.0 ? (after - before) / span : 0.0;
        // For example, 325 V less 0.4 ohm times 10 A and 0.8 mH times 1000 A/s leaves 320.2 V.
        out.voltage[k] = source_[k] - r * out.current[k] - drive.series_henry * didt;
    }
    return out;
}

}  // namespace sim::lab
