// The analyser's flickermeter after IEC 61000-4-15 (lamp models 230 V 50 Hz and 120 V 60 Hz),
// with the voltage-change quantities of IEC 61000-3-3 (d, dc, dmax, Tmax) and the time bins
// of its classifier.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <deque>
#include <vector>

namespace sim::measure {

enum class Lamp { v230_50hz, v120_60hz };

inline constexpr int time_bin_values = 146;  // the total count and 145 cumulative classes

struct FlickerSettings {
    Lamp lamp = Lamp::v230_50hz;
    double nominal_volts = 230.0;      // Un of d(t)
    double supply_frequency = 50.0;
    double sample_rate = 1600.0;       // of the samples fed
    int decimation = 1;                // fed samples averaged per filter step (after squaring)
    double period_seconds = 600.0;     // one Pst period
};

class Flickermeter {
public:
    explicit Flickermeter(const FlickerSettings& settings);

    void feed(const double* volts, std::size_t count);

    double pinst() const { return pinst_; }
    double pinst_max() const { return pinst_max_; }  // in the running period
    double pst_running() const;                      // of the running period so far
    const std::vector<double>& pst_values() const { return pst_values_; }  // completed periods
    double plt() const;                              // cubic mean of the completed periods' Pst
    // In percent of the nominal voltage; Tmax in seconds. dmax, dc and Tmax hold for the running period.
    double d() const { return d_; }
    // The size of the present change in volts, as the analyser reports d.
    double d_volts() const { return std::abs(d_) * settings_.nominal_volts / 100.0; }
    double dmax() const { return dmax_; }
    double dc() const { return dc_; }
    double tmax() const { return tmax_; }
    // Seconds measured so far.
    double elapsed() const { return static_cast<double>(samples_) / settings_.sample_rate; }
    // The classifier's counts of the running period: [0] all samples, [k] those with Pinst at
    // or above class k's lower edge (so the list never rises).
    std::array<double, time_bin_values> time_bins() const;

    // Pst from Pinst samples taken at an even rate (the IEC 61000-4-15 percentile formula).
    static double pst_of(std::vector<float> pinst_samples);

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double step(double x) {
            double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    static Biquad bilinear(double b0, double b1, double b2, double a0, double a1, double a2, double k);

    void measure(double v);
    void settle(const double* cycle, std::size_t count);
    void filter_step(double squared, bool classify = true);
    void half_cycle(double rms);
    void end_period();

    FlickerSettings settings_;
    double step_rate_;
    double scale_;
    std::vector<Biquad> chain_;  // high-pass, low-pass, weighting
    Biquad smoothing_;
    double mean_square_ = -1.0;  // the input adaptor's slow reference
    // The first cycle, held until complete: the filters settle on it before the measurement starts.
    std::vector<double> first_cycle_;
    std::size_t cycle_length_ = 1;
    bool settled_ = false;
    double square_sum_ = 0.0;
    int square_count_ = 0;
    int classifier_every_;
    int classifier_countdown_ = 0;
    double pinst_ = 0.0;
    double pinst_max_ = 0.0;
    std::vector<float> period_samples_;
    // The running Pst sorts the whole period; a program polls it many times a window.
    mutable double running_pst_ = 0.0;
    mutable std::size_t running_pst_at_ = static_cast<std::size_t>(-1);
    std::array<std::size_t, time_bin_values> class_counts_{};
    std::vector<double> pst_values_;
    std::size_t samples_ = 0;
    std::size_t period_samples_fed_ = 0;
    std::size_t period_length_;
    // Voltage changes: one-cycle RMS updated every half cycle.
    double half_sum_ = 0.0;
    double half_position_ = 0.0;
    double samples_per_half_;
    int half_count_ = 0;
    double previous_half_sum_ = -1.0;
    int previous_half_count_ = 0;
    std::deque<double> last_second_;
    double reference_ = -1.0;
    bool in_change_ = false;
    double change_time_above_ = 0.0;
    double d_ = 0.0, dmax_ = 0.0, dc_ = 0.0, tmax_ = 0.0;
};

}  // namespace sim::measure
