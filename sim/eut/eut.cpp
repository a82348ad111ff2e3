// The equipment under test: what current it draws from the voltage the lab puts on it.
#include "sim/eut/eut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "sim/framing.h"

namespace sim::eut {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// A resistance whose power is set at the source's voltage; `factor(t)` scales the current.
// An optional capacitor across it (power-factor over-correction) makes the current lead.
class Resistive : public Eut {
public:
    explicit Resistive(double watts, double farads = 0.0) : watts_(watts), farads_(farads) {}
    void draw(const Drive& d, std::vector<double>& current) override {
        const auto& v = *d.source_volts;
        current.resize(v.size());
        if (watts_ <= 0.0) {
            std::fill(current.begin(), current.end(), 0.0);
            return;
        }
        double ohms = d.rms * d.rms / watts_;
        for (std::size_t k = 0; k < v.size(); ++k)
            current[k] = factor(d.t0 + d.dt * static_cast<double>(k)) * v[k] / (ohms + d.series_ohms);
        if (farads_ > 0.0 && v.size() > 2 && d.dt > 0.0) add_capacitor(v, d.dt, current);
    }

protected:
    virtual double factor(double) const { return 1.0; }
    double watts_;

private:
    // C dv/dt by central differences; the window holds whole cycles, so its ends wrap.
    void add_capacitor(const std::vector<double>& v, double dt, std::vector<double>& current) const {
        const std::size_t n = v.size();
        for (std::size_t k = 0; k < n; ++k) {
            double before = v[k > 0 ? k - 1 : n - 1];
            double after = v[k + 1 < n ? k + 1 : 0];
            current[k] += farads_ * (after - before) / (2.0 * dt);
        }
    }
    double farads_;
};

// On and off at a rate; the first change comes one interval after the start.
class Switching : public Resistive {
public:
    Switching(double base, double step, double per_minute)
        : Resistive(base + step), base_(base), step_(step), interval_(60.0 / per_minute) {}

protected:
    double factor(double t) const override {
        bool on = static_cast<long long>(std::floor(t / interval_)) % 2 == 1;
        return (on ? base_ + step_ : base_) / (base_ + step_);
    }

private:
    double base_, step_, interval_;
};

class Inrush : public Resistive {
public:
    explicit Inrush(const Description& s) : Resistive(s.watts), description_(s) {}

protected:
    double factor(double t) const override {
        if (t < description_.on_seconds || (description_.off_seconds > 0.0 && t >= description_.off_seconds)) return 0.0;
        return 1.0 + (description_.inrush_ratio - 1.0) * std::exp(-(t - description_.on_seconds) / (description_.decay_ms / 1000.0));
    }

private:
    Description description_;
};

// A current source with a fixed spectrum relative to the supply's fundamental:
// amplitude[n] of sin(n (theta - phase shift)), in amps peak.
class Spectral : public Eut {
public:
    explicit Spectral(std::vector<double> amplitudes) : amplitudes_(std::move(amplitudes)) {}
    void draw(const Drive& d, std::vector<double>& current) override {
        const std::size_t n = d.source_volts->size();
        current.assign(n, 0.0);
        // Scaled with the voltage, so a source that is off draws nothing.
        const double scale = d.rms / nominal_rms_;
        const std::size_t top = amplitudes_.size();
        // sin(n theta) by the recurrence sin((n+1)x) = 2 cos x sin(nx) - sin((n-1)x), run over a
        // block of samples at a time: each sample's chain is long, the samples are independent.
        constexpr std::size_t block = 256;
        double previous[block], now[block], c2[block], sum[block];
        for (std::size_t base = 0; base < n; base += block) {
            for (std::size_t j = 0; j < block; ++j) {
                const std::size_t k = std::min(base + j, n - 1);
                double s1, c1;
                if (d.phase_sin && d.phase_cos) {
                    s1 = d.phase_sin[k];
                    c1 = d.phase_cos[k];
                } else {
                    double theta = two_pi * d.frequency * (d.t0 + d.dt * static_cast<double>(k)) + d.angle;
                    s1 = std::sin(theta);
                    c1 = std::cos(theta);
                }
                previous[j] = 0.0;
                now[j] = s1;
                c2[j] = 2.0 * c1;
                sum[j] = 0.0;
            }
            for (std::size_t order = 1; order < top; ++order) {
                const double a = amplitudes_[order];
                for (std::size_t j = 0; j < block; ++j) {
                    sum[j] += a * now[j];
                    double next = c2[j] * now[j] - previous[j];
                    previous[j] = now[j];
                    now[j] = next;
                }
            }
            for (std::size_t j = 0; j < block && base + j < n; ++j) current[base + j] = scale * sum[j];
        }
    }

private:
    std::vector<double> amplitudes_;
    static constexpr double nominal_rms_ = 230.0;
};

constexpr double nominal_volts = 230.0;

std::unique_ptr<Eut> lighting(double watts) {
    // Electronic ballast with active correction: a small odd spectrum, well inside Class C.
    constexpr double relative[] = {0, 1.0, 0, 0.18, 0, 0.06, 0, 0.04, 0, 0.025, 0, 0.015, 0, 0.01};
    double i1 = std::sqrt(2.0) * watts / nominal_volts;
    std::vector<double> amplitudes(std::begin(relative), std::end(relative));
    for (double& a : amplitudes) a *= i1;
    return std::make_unique<Spectral>(amplitudes);
}

std::unique_ptr<Eut> six_pulse(double total_watts) {
    // Ideal six-pulse orders 6k +- 1, reduced by commutation overlap.
    double i1 = std::sqrt(2.0) * total_watts / (3.0 * nominal_volts);
    std::vector<double> amplitudes(measure::max_order + 1, 0.0);
    amplitudes[1] = i1;
    for (int k = 1; 6 * k - 1 <= measure::max_order; ++k)
        for (int n : {6 * k - 1, 6 * k + 1})
            if (n <= measure::max_order) amplitudes[n] = i1 / (n * (1.0 + 0.02 * n * n));
    return std::make_unique<Spectral>(amplitudes);
}

std::unique_ptr<Eut> over_limit(const Description& s) {
    double i1_rms = s.watts / nominal_volts;
    measure::LimitBasis basis{s.limit_class, s.watts, i1_rms, 1.0};
    auto limits = measure::harmonic_limits(basis);
    std::vector<double> amplitudes(measure::max_order + 1, 0.0);
    amplitudes[1] = std::sqrt(2.0) * i1_rms;
    // Every limited order at 40 % of its limit, the chosen one above it by the margin.
    for (int n = 2; n <= measure::max_order; ++n) amplitudes[n] = std::sqrt(2.0) * 0.4 * limits[n];
    amplitudes[s.order] = std::sqrt(2.0) * limits[s.order] * (1.0 + s.margin_percent / 100.0);
    return std::make_unique<Spectral>(amplitudes);
}

// Bridge rectifier into a reservoir capacitor and a resistive load, fed through the lab's
// series impedance and an optional choke. Integrated sample by sample; the state carries
// from window to window, and the load is set on the first window so that it takes `watts`.
class Rectifier : public Eut {
public:
    explicit Rectifier(const Description& s)
        : watts_(s.watts), choke_(s.choke_mh / 1000.0),
          capacitance_((s.capacitance_uf > 0.0 ? s.capacitance_uf : 1.5 * s.watts) * 1e-6) {}

    void draw(const Drive& d, std::vector<double>& current) override {
        const auto& v = *d.source_volts;
        current.assign(v.size(), 0.0);
        if (d.rms <= 1.0 || watts_ <= 0.0) {
            cap_volts_ = 0.0;
            inductor_amps_ = 0.0;
            return;
        }
        if (!settled_) settle(d, current);
        run(d, current);
    }

private:
    static constexpr int substeps = 4;

    // Runs whole windows until the capacitor is charged, matching the load to the power.
    void settle(const Drive& d, std::vector<double>& current) {
        load_ohms_ = 2.0 * d.rms * d.rms / watts_;
        cap_volts_ = std::sqrt(2.0) * d.rms * 0.9;
        for (int round = 0; round < 6; ++round) {
            double power = 0.0;
            for (int w = 0; w < 3; ++w) power = run(d, current);
            if (power > 0.0) load_ohms_ *= power / watts_;
        }
        settled_ = true;
    }

    // One window; the power the load took over it.
    double run(const Drive& d, std::vector<double>& current) {
        const auto& v = *d.source_volts;
        const double h = d.dt / substeps;
        const double l = d.series_henry + choke_;
        double energy = 0.0;
        for (std::size_t k = 0; k < v.size(); ++k) {
            double vs = v[k];
            double vnext = k + 1 < v.size() ? v[k + 1] : vs;
            for (int s = 0; s < substeps; ++s) {
                double src = vs + (vnext - vs) * s / substeps;
                if (inductor_amps_ <= 0.0) {
                    inductor_amps_ = 0.0;
                    if (std::abs(src) > cap_volts_) polarity_ = src >= 0.0 ? 1.0 : -1.0;
                }
                double driving = polarity_ * src - d.series_ohms * inductor_amps_ - cap_volts_;
                if (inductor_amps_ > 0.0 || driving > 0.0) inductor_amps_ = std::max(0.0, inductor_amps_ + driving / l * h);
                double load = cap_volts_ / load_ohms_;
                cap_volts_ += (inductor_amps_ - load) / capacitance_ * h;
                energy += cap_volts_ * load * h;
            }
            current[k] = polarity_ * inductor_amps_;
        }
        double seconds = d.dt * static_cast<double>(v.size());
        return seconds > 0.0 ? energy / seconds : 0.0;
    }

    double watts_, choke_, capacitance_;
    double load_ohms_ = 1.0;
    double cap_volts_ = 0.0;
    double inductor_amps_ = 0.0;
    double polarity_ = 1.0;
    bool settled_ = false;
};

// Nothing flows through the open switch, yet the analyser's current channel still reads a floor:
// stray pickup at odd harmonics of the mains from the loads around it, and a little wideband
// noise. With no fundamental under the pickup the program sees no load ("DUT not detected").
class Off : public Eut {
public:
    void draw(const Drive& d, std::vector<double>& current) override {
        const std::size_t n = d.source_volts->size();
        current.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const double theta = two_pi * d.frequency * (d.t0 + d.dt * static_cast<double>(k)) + d.angle;
            double i = 0.0;
            for (const Pickup& p : pickup_) i += std::sqrt(2.0) * p.rms_amps * std::sin(p.order * theta);
            current[k] = i + noise_peak_amps_ * next_noise();
        }
    }

private:
    struct Pickup {
        int order;
        double rms_amps;
    };
    static constexpr Pickup pickup_[] = {{3, 0.0004}, {5, 0.00025}, {7, 0.00015}, {9, 0.0001}};
    static constexpr double noise_peak_amps_ = 0.0001;

    // Uniform in [-1, 1), the same sequence on every run so that a test sees the same floor.
    double next_noise() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 52) - 1.0;
    }
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

}  // namespace

std::unique_ptr<Eut> make_eut(const Description& s) {
    switch (s.kind) {
    case Kind::resistive: return std::make_unique<Resistive>(s.watts, s.capacitance_uf * 1e-6);
    case Kind::rectifier: return std::make_unique<Rectifier>(s);
    case Kind::lighting: return lighting(s.watts);
    case Kind::six_pulse: return six_pulse(s.watts);
    case Kind::over_limit: return over_limit(s);
    case Kind::switching: return std::make_unique<Switching>(s.watts, s.step_watts, s.changes_per_minute);
    case Kind::inrush: return std::make_unique<Inrush>(s);
    case Kind::off: break;
    }
    return std::make_unique<Off>();
}

bool kind_of(const std::string& name, Kind& out) {
    struct Name {
        const char* name;
        Kind kind;
    };
    constexpr Name names[] = {
        {"resistive", Kind::resistive}, {"rectifier", Kind::rectifier}, {"lighting", Kind::lighting},
        {"six-pulse", Kind::six_pulse}, {"over-limit", Kind::over_limit}, {"switching", Kind::switching},
        {"inrush", Kind::inrush},       {"off", Kind::off},
    };
    for (const auto& n : names)
        if (equals_no_case(n.name, name)) {
            out = n.kind;
            return true;
        }
    return false;
}

}  // namespace sim::eut
