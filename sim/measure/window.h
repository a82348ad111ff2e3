// What the analyser computes from one measurement window of one phase: 10 cycles at 50 Hz,
// 12 at 60 Hz, with harmonics as the harmonic groups of IEC 61000-4-7.
#pragma once

#include <array>
#include <vector>

namespace sim::measure {

inline constexpr int max_order = 40;
inline constexpr int block_values = 47;  // the fluctuating-harmonics block of one phase

// The samples of one window on one phase: a whole number of cycles, equally spaced.
struct PhaseSamples {
    double frequency = 50.0;      // of the supply, Hz
    int cycles = 10;
    std::vector<double> voltage;  // V
    std::vector<double> current;  // A
};

struct WindowResult {
    double frequency = 0.0;
    double vrms = 0.0;
    double arms = 0.0;
    double watts = 0.0;
    double power_factor = 0.0;
    double v_crest = 0.0;
    double i_crest = 0.0;
    double v_peak = 0.0;
    double i_peak = 0.0;
    std::array<double, max_order + 1> i_harmonic{};  // [n]: group RMS of order n, [0] unused
    std::array<double, max_order + 1> v_harmonic{};
    double i_thd = 0.0;  // percent of the fundamental
    double v_thd = 0.0;
};

// The cycles a window holds at this supply frequency (IEC 61000-4-7: about 200 ms).
int window_cycles(double frequency);

WindowResult measure_window(const PhaseSamples& samples);

// The full scales the analyser's ranges set, peak values; 0 = not checked.
struct FullScale {
    double volts = 0.0;
    double amps = 0.0;
};

// The 47 values of a block: frequency, Vrms, Arms, W, PF, V crest factor, I crest factor,
// H1..H40 in amps. A peak beyond its full scale gives the channel's RMS and crest factor
// as negative numbers, as the analyser flags an over-range.
std::vector<double> harmonics_block(const WindowResult& w, const FullScale& scale);

}  // namespace sim::measure
