// One measurement run of the analyser: windows every 200 ms, measured on every phase.
#include "sim/measure/session.h"

#include <algorithm>
#include <cmath>

#include "sim/lab/rig.h"

namespace sim::measure {

namespace {

// The flickermeter runs on every eighth sample's worth (after squaring): 1600 samples a second at 50 Hz.
constexpr int flicker_decimation = 8;

// The supply limits of the source voltage harmonics (IEC 61000-3-2 Annex A), percent of the fundamental.
double source_limit_percent(int n) {
    switch (n) {
    case 3: return 0.9;
    case 5: return 0.4;
    case 7: return 0.3;
    case 9: return 0.2;
    default: break;
    }
    if (n % 2 == 0 && n <= 10) return 0.2;
    return n >= 11 ? 0.1 : 0.0;
}

}  // namespace

Session::Session(lab::Rig& rig) : rig_(rig) {}

void Session::start(SteadyClock::time_point now, int phases, double pst_seconds, Lamp lamp) {
    running_ = true;
    phases_ = std::clamp(phases, 1, max_phases);
    start_ = now;
    measured_ = served_ = 0;
    latest_ = {};
    totals_ = {};
    periods_reported_ = 0;
    inrush_ = {};
    rig_.restart(now);
    for (int p = 0; p < max_phases; ++p) {
        lab::Supply s = rig_.supply(p);
        FlickerSettings f;
        f.lamp = lamp;
        f.supply_frequency = s.frequency > 55.0 ? 60.0 : 50.0;
        f.nominal_volts = s.volts > 1.0 ? s.volts : (lamp == Lamp::v120_60hz ? 120.0 : 230.0);
        f.sample_rate = f.supply_frequency * lab::samples_per_cycle;
        f.decimation = flicker_decimation;
        f.period_seconds = pst_seconds;
        flicker_[p] = std::make_unique<Flickermeter>(f);
    }
}

void Session::advance(SteadyClock::time_point until) {
    if (!running_ || until < start_) return;
    auto completed = static_cast<std::uint64_t>((until - start_) / window_length);
    // Every window is measured, however long since the last: a meter has no gaps.
    while (measured_ < completed) measure_one(measured_++);
}

void Session::measure_one(std::uint64_t index) {
    const double t0 = std::chrono::duration<double>(window_length).count() * static_cast<double>(index);
    const bool three_wire = phases_ == 3;
    for (int p = 0; p < phases_; ++p) {
        PhaseSamples samples = rig_.window(p, t0, three_wire);
        WindowResult w = measure_window(samples);
        PhaseTotals& t = totals_[p];
        ++t.windows;
        for (int n = 1; n <= max_order; ++n) {
            t.current.maximum[n] = std::max(t.current.maximum[n], w.i_harmonic[n]);
            t.current.sum[n] += w.i_harmonic[n];
            t.voltage.maximum[n] = std::max(t.voltage.maximum[n], w.v_harmonic[n]);
            t.voltage.sum[n] += w.v_harmonic[n];
        }
        t.current.thd_sum += w.i_thd;
        t.voltage.thd_sum += w.v_thd;
        t.watts_sum += w.watts;
        t.pf_sum += w.power_factor;
        if (flicker_[p]) flicker_[p]->feed(samples.voltage.data(), samples.voltage.size());
        Inrush& r = inrush_[p];
        r.peak = std::max(r.peak, std::abs(w.i_peak));
        if (r.last_arms >= 0.0) r.ripple = std::max(r.ripple, std::abs(w.arms - r.last_arms));
        r.last_arms = w.arms;
        latest_[p] = w;
    }
}

std::vector<double> Session::inrush_readings(int phase) const {
    auto values = flicker_readings(phase);
    values.resize(10);
    values[8] = inrush_current(phase);
    values[9] = inrush_ripple(phase);
    return values;
}

SteadyClock::time_point Session::next_window_end(SteadyClock::time_point now) const {
    std::uint64_t completed = now < start_ ? 0 : static_cast<std::uint64_t>((now - start_) / window_length);
    std::uint64_t next = std::max(completed, served_) + 1;
    return start_ + window_length * static_cast<long long>(next);
}

const WindowResult& Session::serve(int phase) {
    served_ = std::max(served_, measured_);
    return latest_[clamp_phase(phase)];
}

PhaseResults Session::current_results(int phase, const ClassRequest& request) const {
    const PhaseTotals& t = totals_[clamp_phase(phase)];
    PhaseResults r;
    if (t.windows == 0) return r;
    const double n_windows = static_cast<double>(t.windows);
    LimitBasis basis;
    basis.limit_class = request.limit_class;
    basis.watts = request.watts.value_or(t.watts_sum / n_windows);
    basis.fundamental_amps = request.amps.value_or(t.current.sum[1] / n_windows);
    basis.power_factor = request.power_factor.value_or(t.pf_sum / n_windows);
    auto limits = harmonic_limits(basis);
    for (int n = 1; n <= max_order; ++n) {
        OrderResult& o = r.orders[n];
        o.maximum = t.current.maximum[n];
        o.average = t.current.sum[n] / n_windows;
        o.limit = limits[n];
        o.status = harmonic_status(o.maximum, o.average, o.limit);
    }
    r.thd = t.current.thd_sum / n_windows;
    return r;
}

PhaseResults Session::voltage_results(int phase) const {
    const PhaseTotals& t = totals_[clamp_phase(phase)];
    PhaseResults r;
    if (t.windows == 0) return r;
    const double n_windows = static_cast<double>(t.windows);
    const double fundamental = t.voltage.sum[1] / n_windows;
    for (int n = 1; n <= max_order; ++n) {
        OrderResult& o = r.orders[n];
        o.maximum = t.voltage.maximum[n];
        o.average = t.voltage.sum[n] / n_windows;
        o.limit = source_limit_percent(n) / 100.0 * fundamental;
        // The supply must hold its limits all the time: judged on the maximum.
        o.status = harmonic_status(o.maximum, o.maximum, o.limit) & ~0x02;
    }
    r.thd = t.voltage.thd_sum / n_windows;
    return r;
}

const Flickermeter* Session::flickermeter(int phase) const {
    return flicker_[clamp_phase(phase)].get();
}

bool Session::take_period_end(std::size_t known) {
    if (std::min(periods_ended(), known) <= periods_reported_) return false;
    ++periods_reported_;
    return true;
}

std::size_t Session::periods_ended() const {
    const Flickermeter* f = flicker_[0].get();
    return f ? f->pst_values().size() : 0;
}

std::vector<double> Session::flicker_readings(int phase) const {
    const Flickermeter* f = flickermeter(phase);
    const WindowResult& w = latest(phase);
    if (!f) return std::vector<double>(11, 0.0);
    // PST0 runs within the period; PST holds the last completed period (0 until one completes).
    const auto& psts = f->pst_values();
    double pst = psts.empty() ? 0.0 : psts.back();
    return {w.frequency, w.vrms, f->pinst(), f->pinst_max(), f->pst_running(), pst, f->plt(),
            f->d_volts(), f->dmax(), f->dc(), f->tmax()};
}

std::vector<double> Session::time_bins(int phase) const {
    const Flickermeter* f = flickermeter(phase);
    if (!f) return std::vector<double>(time_bin_values, 0.0);
    auto bins = f->time_bins();
    return {bins.begin(), bins.end()};
}

std::vector<double> Session::pst_values(int phase) const {
    const Flickermeter* f = flickermeter(phase);
    return f ? f->pst_values() : std::vector<double>{};
}

}  // namespace sim::measure
