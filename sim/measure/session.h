// One measurement run of the analyser: windows every 200 ms from the start, each measured on
// every phase of the lab, folded into the harmonics results and fed to the flickermeters.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sim/measure/flickermeter.h"
#include "sim/measure/limits.h"
#include "sim/measure/window.h"

namespace sim::lab {
class Rig;
}

namespace sim::measure {

using SteadyClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds window_length{200};
inline constexpr int max_phases = 3;

// Per order of one phase: the largest window value, and the sum for the average.
struct OrderTotals {
    std::array<double, max_order + 1> maximum{};
    std::array<double, max_order + 1> sum{};
    double thd_sum = 0.0;
};

struct PhaseTotals {
    std::uint64_t windows = 0;
    OrderTotals current;
    OrderTotals voltage;
    double watts_sum = 0.0;
    double pf_sum = 0.0;
};

// One line of a results download: status word, maximum, average, limit.
struct OrderResult {
    int status = 0;
    double maximum = 0.0, average = 0.0, limit = 0.0;
};

struct PhaseResults {
    std::array<OrderResult, max_order + 1> orders{};  // [1..40]
    double thd = 0.0;
};

// How the program asked for the class limits: measured, or specified values.
struct ClassRequest {
    LimitClass limit_class = LimitClass::a;
    std::optional<double> watts, amps, power_factor;
};

class Session {
public:
    explicit Session(lab::Rig& rig);

    // Starts a run: windows count from `now`; the flickermeters get this period.
    void start(SteadyClock::time_point now, int phases, double pst_seconds, Lamp lamp);
    void stop() { running_ = false; }
    bool running() const { return running_; }
    int phases() const { return phases_; }

    // Measures every window completed by `until`, none skipped (a time in the future computes ahead).
    void advance(SteadyClock::time_point until);
    // The end of the window after the last one given out; the reply waits for it.
    SteadyClock::time_point next_window_end(SteadyClock::time_point now) const;
    // The window a block query answers with now: the newest measured. Counts it as given out.
    const WindowResult& serve(int phase);
    const WindowResult& latest(int phase) const { return latest_[clamp_phase(phase)]; }
    std::uint64_t windows() const { return measured_; }
    SteadyClock::time_point start_time() const { return start_; }

    // Harmonics results at the end of a test.
    PhaseResults current_results(int phase, const ClassRequest& request) const;
    PhaseResults voltage_results(int phase) const;

    // Flicker.
    const Flickermeter* flickermeter(int phase) const;
    // True once for each Pst period that ended since the last call, counting only the first
    // `known` periods when given (those a reply already showed).
    bool take_period_end(std::size_t known = static_cast<std::size_t>(-1));
    std::size_t periods_ended() const;
    // The eleven readings: frequency, Vrms, Pinst, Pinst max, PST0, PST, PLT, d, dmax, dc, Tmax.
    std::vector<double> flicker_readings(int phase) const;
    std::vector<double> time_bins(int phase) const;
    std::vector<double> pst_values(int phase) const;
    // Inrush evaluation: the largest current peak since the start, and the largest change of
    // the current's RMS from one window to the next (A).
    double inrush_current(int phase) const { return inrush_[clamp_phase(phase)].peak; }
    double inrush_ripple(int phase) const { return inrush_[clamp_phase(phase)].ripple; }
    // The inrush evaluation's ten readings: the flicker readings up to dmax's place, which holds
    // the inrush current, and dc's, which holds the ripple.
    std::vector<double> inrush_readings(int phase) const;

private:
    int clamp_phase(int phase) const { return phase < 0 ? 0 : phase >= max_phases ? max_phases - 1 : phase; }
    void measure_one(std::uint64_t index);

    lab::Rig& rig_;
    bool running_ = false;
    int phases_ = 1;
    SteadyClock::time_point start_{};
    std::uint64_t measured_ = 0;  // windows measured
    std::uint64_t served_ = 0;    // windows given out
    std::array<WindowResult, max_phases> latest_{};
    std::array<PhaseTotals, max_phases> totals_{};
    std::array<std::unique_ptr<Flickermeter>, max_phases> flicker_{};
    std::size_t periods_reported_ = 0;
    struct Inrush {
        double peak = 0.0;
        double ripple = 0.0;
        double last_arms = -1.0;
    };
    std::array<Inrush, max_phases> inrush_{};
};

}  // namespace sim::measure
