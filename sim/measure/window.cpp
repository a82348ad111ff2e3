// What the analyser computes from one measurement window of one phase.
#include "sim/measure/window.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "sim/measure/spectrum.h"

namespace sim::measure {

namespace {

double rms(const std::vector<double>& x) {
    double sum = 0.0;
    for (double v : x) sum += v * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

double peak(const std::vector<double>& x) {
    double p = 0.0;
    for (double v : x) p = std::max(p, std::abs(v));
    return p;
}

// Harmonic group of IEC 61000-4-7: the bin of the order, the bins between it and its
// neighbours' groups, and half of each bin halfway between two orders.
std::array<double, max_order + 1> harmonic_groups(const std::vector<double>& x, int cycles) {
    std::array<double, max_order + 1> groups{};
    const int half = cycles / 2;
    // Only the bins up to the last group's edge; the buffer stays from window to window.
    thread_local std::vector<std::complex<double>> spectrum;
    real_spectrum(x.data(), x.size(), static_cast<std::size_t>(max_order * cycles + half + 1), spectrum);
    const double n = static_cast<double>(x.size());
    auto bin_rms2 = [&](std::size_t k) {
        if (k >= spectrum.size()) return 0.0;
        return 2.0 * std::norm(spectrum[k]) / (n * n);  // half the square of that sine's peak
    };
    for (int order = 1; order <= max_order; ++order) {
        std::size_t centre = static_cast<std::size_t>(order * cycles);
        double sum = 0.5 * bin_rms2(centre - half) + 0.5 * bin_rms2(centre + half);
        for (int i = -half + 1; i < half; ++i) sum += bin_rms2(centre + i);
        groups[order] = std::sqrt(sum);
    }
    return groups;
}

double thd_percent(const std::array<double, max_order + 1>& h) {
    double sum = 0.0;
    for (int order = 2; order <= max_order; ++order) sum += h[order] * h[order];
    return h[1] > 0.0 ? 100.0 * std::sqrt(sum) / h[1] : 0.0;
}

}  // namespace

int window_cycles(double frequency) {
    return frequency > 55.0 ? 12 : 10;
}

WindowResult measure_window(const PhaseSamples& s) {
    WindowResult w;
    w.frequency = s.frequency;
    w.vrms = rms(s.voltage);
    w.arms = rms(s.current);
    double power = 0.0;
    for (std::size_t k = 0; k < s.voltage.size() && k < s.current.size(); ++k) power += s.voltage[k] * s.current[k];
    w.watts = s.voltage.empty() ? 0.0 : power / static_cast<double>(s.voltage.size());
    double apparent = w.vrms * w.arms;
    w.power_factor = apparent > 0.0 ? w.watts / apparent : 0.0;
    w.v_peak = peak(s.voltage);
    w.i_peak = peak(s.current);
    w.v_crest = w.vrms > 0.0 ? w.v_peak / w.vrms : 0.0;
    w.i_crest = w.arms > 0.0 ? w.i_peak / w.arms : 0.0;
    w.v_harmonic = harmonic_groups(s.voltage, s.cycles);
    w.i_harmonic = harmonic_groups(s.current, s.cycles);
    w.v_thd = thd_percent(w.v_harmonic);
    w.i_thd = thd_percent(w.i_harmonic);
    return w;
}

std::vector<double> harmonics_block(const WindowResult& w, const FullScale& scale) {
    bool v_over = scale.volts > 0.0 && w.v_peak > scale.volts;
    bool i_over = scale.amps > 0.0 && w.i_peak > scale.amps;
    std::vector<double> block;
    block.reserve(block_values);
    block.push_back(w.frequency);
    block.push_back(v_over ? -w.vrms : w.vrms);
    block.push_back(i_over ? -w.arms : w.arms);
    block.push_back(w.watts);
    block.push_back(w.power_factor);
    block.push_back(v_over ? -w.v_crest : w.v_crest);
    block.push_back(i_over ? -w.i_crest : w.i_crest);
    for (int order = 1; order <= max_order; ++order) block.push_back(w.i_harmonic[order]);
    return block;
}

}  // namespace sim::measure
