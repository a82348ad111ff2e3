// The analyser's flickermeter after IEC 61000-4-15, with the IEC 61000-3-3 voltage changes.
#include "sim/measure/flickermeter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace sim::measure {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// Block 4's weighting filter of each lamp model (IEC 61000-4-15 coefficients).
struct Weighting {
    double k, lambda, w1, w2, w3, w4;
    double lowpass_hz;  // the 6th-order Butterworth that removes the carrier
};
constexpr Weighting lamp_230v = {1.74802, two_pi * 4.05981, two_pi * 9.15494, two_pi * 2.27979,
                                 two_pi * 1.22535, two_pi * 21.9, 35.0};
constexpr Weighting lamp_120v = {1.6357, two_pi * 4.167375, two_pi * 9.077169, two_pi * 2.939902,
                                 two_pi * 1.394468, two_pi * 17.31512, 42.0};

constexpr double highpass_hz = 0.05;
constexpr double smoothing_seconds = 0.3;
constexpr double adaptor_seconds = 60.0;     // the input adaptor follows the mean level this slowly
// A meter switched onto a steady supply rings for seconds (the 100 Hz ripple starting at an arbitrary
// point of the cycle); settling on the supply before the start keeps that out of the first period.
constexpr double settling_seconds = 5.0;
// Perceptibility unit: a sinusoidal fluctuation of 0.25 % at 8.8 Hz on the 230 V lamp gives 1.
constexpr double reference_hz = 8.8;
constexpr double reference_change = 0.0025;
constexpr double classifier_rate = 100.0;    // Pinst samples a second kept for Pst
// d(t): steady within this band of Un for one second; Tmax counts time above the limit.
constexpr double steady_band = 0.002;
constexpr double tmax_threshold_percent = 3.3;
// The time bins: 145 logarithmic classes of Pinst from 0.01 upwards, 32 a decade.
constexpr double first_class = 0.01;
constexpr double classes_per_decade = 32.0;

double weighting_gain(const Weighting& w, double hz) {
    std::complex<double> s(0.0, two_pi * hz);
    auto first = w.k * w.w1 * s / (s * s + 2.0 * w.lambda * s + w.w1 * w.w1);
    auto second = (1.0 + s / w.w2) / ((1.0 + s / w.w3) * (1.0 + s / w.w4));
    return std::abs(first * second);
}

// 0 below the first class, else 1..145.
int class_of(double pinst) {
    if (pinst < first_class) return 0;
    int k = static_cast<int>(std::floor(std::log10(pinst / first_class) * classes_per_decade)) + 1;
    return std::min(k, time_bin_values - 1);
}

double percentile_exceeded(std::vector<float>& sorted, double percent) {
    // The level exceeded for `percent` of the time.
    double position = (1.0 - percent / 100.0) * static_cast<double>(sorted.size() - 1);
    std::size_t lo = static_cast<std::size_t>(std::floor(position));
    std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    double frac = position - static_cast<double>(lo);
    return sorted[lo] * (1.0 - frac) + sorted[hi] * frac;
}

}  // namespace

Flickermeter::Biquad Flickermeter::bilinear(double b0, double b1, double b2, double a0, double a1, double a2,
                                            double k) {
    Biquad q;
    double nb0, nb1, nb2, na0, na1, na2;
    if (a0 == 0.0 && b0 == 0.0) {  // first order: no pole to cancel at Nyquist
        nb0 = b1 * k + b2;
        nb1 = b2 - b1 * k;
        nb2 = 0.0;
        na0 = a1 * k + a2;
        na1 = a2 - a1 * k;
        na2 = 0.0;
    } else {
        double k2 = k * k;
        nb0 = b0 * k2 + b1 * k + b2;
        nb1 = 2.0 * b2 - 2.0 * b0 * k2;
        nb2 = b0 * k2 - b1 * k + b2;
        na0 = a0 * k2 + a1 * k + a2;
        na1 = 2.0 * a2 - 2.0 * a0 * k2;
        na2 = a0 * k2 - a1 * k + a2;
    }
    q.b0 = nb0 / na0;
    q.b1 = nb1 / na0;
    q.b2 = nb2 / na0;
    q.a1 = na1 / na0;
    q.a2 = na2 / na0;
    return q;
}

Flickermeter::Flickermeter(const FlickerSettings& settings) : settings_(settings) {
    settings_.decimation = std::max(1, settings_.decimation);
    step_rate_ = settings_.sample_rate / settings_.decimation;
    const Weighting& w = settings_.lamp == Lamp::v120_60hz ? lamp_120v : lamp_230v;
    const double k = 2.0 * step_rate_;
    // High-pass, its state set for a steady input of 1 so that the start is quiet.
    Biquad hp = bilinear(0, 1, 0, 0, 1, two_pi * highpass_hz, k);
    hp.z1 = -hp.b0;  // y = b0 x + z1 = 0 at x = 1
    chain_.push_back(hp);
    const double wc = two_pi * w.lowpass_hz;
    const double warped = wc / std::tan(wc / (2.0 * step_rate_));
    for (double q : {0.5176380902, 0.7071067812, 1.9318516526})
        chain_.push_back(bilinear(0, 0, wc * wc, 1, wc / q, wc * wc, warped));
    chain_.push_back(bilinear(0, w.k * w.w1, 0, 1, 2.0 * w.lambda, w.w1 * w.w1, k));
    chain_.push_back(bilinear(0, 1.0 / w.w2, 1, 1.0 / (w.w3 * w.w4), 1.0 / w.w3 + 1.0 / w.w4, 1, k));
    smoothing_ = bilinear(0, 0, 1, 0, smoothing_seconds, 1, k);
    // The squared weighted signal of the reference fluctuation averages A^2 |H|^2 / 2 and
    // swings around that by the smoothing filter's response at twice the fluctuation; the
    // unit is its maximum.
    double gain = weighting_gain(lamp_230v, reference_hz) * reference_change;
    double ripple = 1.0 / std::hypot(1.0, two_pi * 2.0 * reference_hz * smoothing_seconds);
    scale_ = 2.0 / (gain * gain * (1.0 + ripple));
    classifier_every_ = std::max(1, static_cast<int>(std::lround(step_rate_ / classifier_rate)));
    period_length_ = static_cast<std::size_t>(std::llround(settings_.period_seconds * settings_.sample_rate));
    samples_per_half_ = settings_.sample_rate / (2.0 * settings_.supply_frequency);
    cycle_length_ = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::lround(settings_.sample_rate / settings_.supply_frequency)));
}

void Flickermeter::feed(const double* volts, std::size_t count) {
    std::size_t i = 0;
    if (!settled_) {
        while (i < count && first_cycle_.size() < cycle_length_) first_cycle_.push_back(volts[i++]);
        if (first_cycle_.size() < cycle_length_) return;
        settle(first_cycle_.data(), first_cycle_.size());
        for (double v : first_cycle_) measure(v);
        first_cycle_.clear();
    }
    for (; i < count; ++i) measure(volts[i]);
}

// Runs the filters over the supply as it was before the start (its first cycle repeated), with
// the adaptor at that cycle's level, classifying nothing.
void Flickermeter::settle(const double* cycle, std::size_t count) {
    settled_ = true;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) sum += cycle[i] * cycle[i];
    mean_square_ = sum / static_cast<double>(count);
    const auto cycles = static_cast<std::size_t>(std::ceil(settling_seconds * settings_.supply_frequency));
    for (std::size_t c = 0; c < cycles; ++c) {
        for (std::size_t i = 0; i < count; ++i) {
            square_sum_ += cycle[i] * cycle[i];
            if (++square_count_ == settings_.decimation) {
                filter_step(square_sum_ / square_count_, false);
                square_sum_ = 0.0;
                square_count_ = 0;
            }
        }
    }
    square_sum_ = 0.0;
    square_count_ = 0;
    pinst_max_ = 0.0;
}

void Flickermeter::measure(double v) {
    const double squared = v * v;
    square_sum_ += squared;
    if (++square_count_ == settings_.decimation) {
        filter_step(square_sum_ / square_count_);
        square_sum_ = 0.0;
        square_count_ = 0;
    }
    half_sum_ += squared;
    ++half_count_;
    half_position_ += 1.0;
    if (half_position_ >= samples_per_half_) {
        half_position_ -= samples_per_half_;
        if (previous_half_sum_ >= 0.0)
            half_cycle(std::sqrt((half_sum_ + previous_half_sum_) / (half_count_ + previous_half_count_)));
        previous_half_sum_ = half_sum_;
        previous_half_count_ = half_count_;
        half_sum_ = 0.0;
        half_count_ = 0;
    }
    ++samples_;
    if (++period_samples_fed_ >= period_length_) end_period();
}

void Flickermeter::filter_step(double squared, bool classify) {
    if (mean_square_ < 0.0) mean_square_ = settings_.nominal_volts * settings_.nominal_volts;
    // The adaptor: normalise to the slowly followed mean square of the input.
    mean_square_ += (squared - mean_square_) / (adaptor_seconds * step_rate_);
    double x = mean_square_ > 0.0 ? squared / mean_square_ : 0.0;
    for (auto& stage : chain_) x = stage.step(x);
    pinst_ = scale_ * smoothing_.step(x * x);
    if (!classify) return;
    pinst_max_ = std::max(pinst_max_, pinst_);
    if (--classifier_countdown_ <= 0) {
        classifier_countdown_ = classifier_every_;
        period_samples_.push_back(static_cast<float>(pinst_));
        ++class_counts_[class_of(pinst_)];
    }
}

void Flickermeter::half_cycle(double rms) {
    const double un = settings_.nominal_volts;
    last_second_.push_back(rms);
    const std::size_t per_second = static_cast<std::size_t>(std::lround(2.0 * settings_.supply_frequency));
    while (last_second_.size() > per_second) last_second_.pop_front();
    auto [lo, hi] = std::minmax_element(last_second_.begin(), last_second_.end());
    bool steady = last_second_.size() == per_second && (*hi - *lo) <= 2.0 * steady_band * un;
    double level = 0.0;
    for (double v : last_second_) level += v;
    level /= static_cast<double>(last_second_.size());
    if (reference_ < 0.0) {
        if (steady) reference_ = level;
        return;
    }
    if (!in_change_ && std::abs(rms - reference_) > steady_band * un) {
        in_change_ = true;
        change_time_above_ = 0.0;
    }
    d_ = 100.0 * (reference_ - rms) / un;
    if (in_change_) {
        dmax_ = std::max(dmax_, std::abs(d_));
        if (std::abs(d_) > tmax_threshold_percent) {
            change_time_above_ += 1.0 / (2.0 * settings_.supply_frequency);
            tmax_ = std::max(tmax_, change_time_above_);
        }
        if (steady) {
            dc_ = std::max(dc_, 100.0 * std::abs(level - reference_) / un);
            reference_ = level;
            in_change_ = false;
        }
    } else if (steady) {
        reference_ = level;  // follows slow drift
    }
}

void Flickermeter::end_period() {
    pst_values_.push_back(pst_of(period_samples_));
    period_samples_.clear();
    class_counts_.fill(0);
    period_samples_fed_ = 0;
    pinst_max_ = pinst_;
    dmax_ = dc_ = tmax_ = 0.0;
    change_time_above_ = 0.0;
}

double Flickermeter::pst_of(std::vector<float> samples) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    auto p = [&](double percent) { return percentile_exceeded(samples, percent); };
    double p01 = p(0.1);
    double p1s = (p(0.7) + p(1.0) + p(1.5)) / 3.0;
    double p3s = (p(2.2) + p(3.0) + p(4.0)) / 3.0;
    double p10s = (p(6.0) + p(8.0) + p(10.0) + p(13.0) + p(17.0)) / 5.0;
    double p50s = (p(30.0) + p(50.0) + p(80.0)) / 3.0;
    return std::sqrt(0.0314 * p01 + 0.0525 * p1s + 0.0657 * p3s + 0.28 * p10s + 0.08 * p50s);
}

double Flickermeter::pst_running() const {
    // samples_ only grows, so it names the state of the period the value was computed from.
    if (running_pst_at_ != samples_) {
        running_pst_ = pst_of(period_samples_);
        running_pst_at_ = samples_;
    }
    return running_pst_;
}

double Flickermeter::plt() const {
    if (pst_values_.empty()) return 0.0;
    double sum = 0.0;
    for (double pst : pst_values_) sum += pst * pst * pst;
    return std::cbrt(sum / static_cast<double>(pst_values_.size()));
}

std::array<double, time_bin_values> Flickermeter::time_bins() const {
    std::array<double, time_bin_values> bins{};
    bins[0] = static_cast<double>(period_samples_.size());
    double at_or_above = 0.0;
    for (int k = time_bin_values - 1; k >= 1; --k) {
        at_or_above += static_cast<double>(class_counts_[k]);
        bins[k] = at_or_above;
    }
    return bins;
}

}  // namespace sim::measure
