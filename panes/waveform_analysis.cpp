/*
 * Turns the voltage and current traces of a phase into one period, its peaks and six pass bytes.
 * The analysis counts sign changes of the voltage to bound the period and records peaks on either
 * side of the middle crossing; the check then interpolates the period's ends and reads the current
 * at angles between them. Both work on a decoded block, and the forms without arguments decode the
 * live image, run the step and write it back. The check takes its period and its 5 % level from
 * the analysis results, so the analysis has to run first.
 */
#include "panes/waveform_analysis.h"

#include <cmath>
#include <cstdlib>

#include "app/eng_number.h"
#include "app/window_utils.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int kPastEnd = SCOPE_SAMPLES;  // the padding word, read as the sample after the last

// A stored block may carry any cycle indices: a sample outside the trace and its padding
// reads as 0 instead of memory beyond the channel.
double sample_at(const ScopeChannelRecord& ch, long long i) {
    if (i < 0 || i > kPastEnd) return 0.0;
    return ch.samples[i];
}

// Neighbours on both sides within 10 % of the candidate.
bool steady_peak(const ScopeChannelRecord& ch, int i, double v) {
    return within_tolerance(v, sample_at(ch, i - 1), 10) && within_tolerance(v, sample_at(ch, i + 1), 10);
}

// The plain maximum moves on any larger sample, but the peak also needs neighbours of similar
// height, so a lone 1000 between two 500s raises the maximum and not the peak. The half's first
// sample is taken as it is, to replace the unset start value.
void track_first_peak(ScopeChannelRecord& ch, int i, double v) {
    if (v > ch.first_half_max) ch.first_half_max = v;
    if (v > ch.first_peak && (ch.first_peak == WAVEFORM_UNSET_HIGH || steady_peak(ch, i, v))) {
        ch.first_peak = v;
        ch.first_peak_index = i;
    }
}

void track_second_peak(ScopeChannelRecord& ch, int i, double v) {
    if (v < ch.second_half_min) ch.second_half_min = v;
    if (v < ch.second_peak && (ch.second_peak == WAVEFORM_UNSET_LOW || steady_peak(ch, i, v))) {
        ch.second_peak = v;
        ch.second_peak_index = i;
    }
}

// The magnitude of the plain minimum also replaces the steady peak, while second_peak_index keeps
// the steady peak's place. check_phase compares magnitudes with this value.
void close_period(ScopeChannelRecord& ch) {
    ch.second_half_min = std::fabs(ch.second_half_min);
    ch.second_peak = ch.second_half_min;
}

void analyse_phase(WaveformAnalysisBlock& b, int p) {
    ScopeChannelRecord& v_ch = b.voltage(p);
    ScopeChannelRecord& i_ch = b.current(p);
    // -2 means nothing seen yet, so the first phase sets the value and a later different one turns
    // it into -1: settings 0, 0, 1 end as -1.
    if (b.bandwidth == -2) b.bandwidth = v_ch.bandwidth;
    else if (b.bandwidth != v_ch.bandwidth) b.bandwidth = -1;
    if (b.coupling == -2) b.coupling = v_ch.coupling;
    else if (b.coupling != v_ch.coupling) b.coupling = -1;
    if (v_ch.range > b.voltage_range) b.voltage_range = v_ch.range;
    if (i_ch.range > b.current_range) b.current_range = i_ch.range;

    const double scale = b.voltage_scale[p];
    int crossings = 0;
    bool start_set = false;
    double previous = v_ch.samples[0] * scale;
    for (int i = 1; i < SCOPE_SAMPLES; ++i) {
        const double v = v_ch.samples[i];
        const double c = i_ch.samples[i];
        const double scaled = v * scale;
        // Reaching 0 from below already counts, so -3, 0, 4 is a single crossing, at the 0.
        if ((previous < 0 && scaled >= 0) || (previous > 0 && scaled < 0)) ++crossings;
        if (crossings == 1) {
            if (!start_set) {
                // The start is the sample before its crossing and the end is the sample after its
                // own, so period_ends has a sample on each side of both.
                b.cycle_start[p] = i - 1;
                start_set = true;
            }
            track_first_peak(v_ch, i, v);
            track_first_peak(i_ch, i, c);
        } else if (crossings == 2) {
            track_second_peak(v_ch, i, v);
            track_second_peak(i_ch, i, c);
        } else if (crossings == 3) {
            close_period(v_ch);
            close_period(i_ch);
            b.cycle_found[p] = 1;
            b.cycle_end[p] = i;
            return;
        }
        previous = scaled;
    }
}

constexpr float kF60 = WAVEFORM_F60;
constexpr float kF65 = WAVEFORM_F65;
constexpr float kF240 = WAVEFORM_F240;
constexpr float kF245 = WAVEFORM_F245;

// floor of a sample position, held to a span just around the trace so that a position from a
// damaged block (infinite, huge) cannot drive a long scan or an overflow.
long long position_index(double x0, double x360, float fraction) {
    const double pos = lerp(x0, x360, static_cast<double>(fraction));
    // Tested first because converting a NaN or an infinity to an integer is undefined. Results
    // stay within -2 to 252, which bounds the loops in check_phase.
    if (!std::isfinite(pos)) return -1;
    if (pos < -2.0) return -2;
    if (pos > kPastEnd + 2.0) return kPastEnd + 2;
    return static_cast<long long>(std::floor(pos));
}

// Where the period starts and ends, in sample positions from its start: the voltage's crossings
// interpolated between the samples around them.
void period_ends(const WaveformAnalysisBlock& b, int p, double& x0, double& x360) {
    const ScopeChannelRecord& v_ch = b.voltage(p);
    const double scale = b.voltage_scale[p];
    // Widened before the arithmetic, since s + 1 or e - s could overflow 32 bits with indices from
    // a stored block.
    const long long s = b.cycle_start[p];
    const long long e = b.cycle_end[p];
    x0 = x360 = 0.0;
    // Scaled samples -3 and 1 around the start give x0 = 0.75. For a cycle from sample 20 to 220
    // whose last two samples are -1 and 3, x360 is 199.25.
    line_x_at_y(0.0, sample_at(v_ch, s) * scale, 1.0, sample_at(v_ch, s + 1) * scale, 0.0, &x0, nullptr);
    line_x_at_y(static_cast<double>(e - s - 1), sample_at(v_ch, e - 1) * scale, static_cast<double>(e - s),
                sample_at(v_ch, e) * scale, 0.0, &x360, nullptr);
}

void check_phase(WaveformAnalysisBlock& b, int p) {
    const ScopeChannelRecord& i_ch = b.current(p);
    const double thr = waveform_threshold(b, p);
    const long long s = b.cycle_start[p];
    double x0 = 0.0;
    double x360 = 0.0;
    period_ends(b, p, x0, x360);
    auto k = [&](float fraction) { return position_index(x0, x360, fraction); };
    auto current = [&](long long at) { return sample_at(i_ch, s + at); };
    auto magnitude = [&](long long at) { return std::fabs(current(at)); };

    auto& pass = b.pass;
    for (int c = 0; c < WAVEFORM_CRITERIA; ++c) pass[c][p][0] = pass[c][p][1] = 0;

    // With x0 0.75 and x360 199.25, 60 degrees lies at 33.83 and 240 at 133.08, so samples 33 and
    // 133 after the cycle start are judged.
    pass[0][p][0] = current(k(kF60)) > thr;
    pass[0][p][1] = magnitude(k(kF240)) > thr;

    // Exact equality works because peaks and samples are the same whole counts held as doubles.
    // The sample at 65 degrees is itself outside the range.
    for (long long at = k(0.0f); at < k(kF65); ++at)
        if (current(at) == i_ch.first_peak) pass[1][p][0] = 1;
    for (long long at = k(0.5f); at < k(kF245); ++at)
        if (magnitude(at) == i_ch.second_peak) pass[1][p][1] = 1;

    // Starts as passed and is cleared by one sample under the level. A sample equal to the level
    // is accepted here, while the 60 degree test needs more.
    pass[2][p][0] = 1;
    for (long long at = k(kF65); at <= k(0.25f); ++at)
        if (current(at) < thr) pass[2][p][0] = 0;
    pass[2][p][1] = 1;
    for (long long at = k(kF245); at <= k(0.75f); ++at)
        if (magnitude(at) < thr) pass[2][p][1] = 0;
}

} // namespace

int waveform_phase_count(int kind) { return kind_is_three_phase(kind) ? 3 : 1; }

double waveform_angle_position(const WaveformAnalysisBlock& b, int phase, float fraction) {
    if (phase < 0 || phase >= WAVEFORM_PHASES) return 0.0;
    double x0 = 0.0;
    double x360 = 0.0;
    period_ends(b, phase, x0, x360);
    return lerp(x0, x360, static_cast<double>(fraction));
}

// Peaks of 12000 and 11800 give 600. A trace without a crossing leaves 2147483647 in second_peak,
// so the level becomes about 107 million, far above the counts a parsed trace can hold.
double waveform_threshold(const WaveformAnalysisBlock& b, int phase) {
    if (phase < 0 || phase >= WAVEFORM_PHASES) return 0.0;
    return 0.05 * std::fmax(b.current(phase).first_peak, b.current(phase).second_peak);
}

void waveform_analyse(WaveformAnalysisBlock& b, int kind) {
    b.voltage_range = b.current_range = b.coupling = b.bandwidth = -2;
    for (ScopeChannelRecord& ch : b.channels) {
        ch.first_half_max = ch.first_peak = WAVEFORM_UNSET_HIGH;
        ch.second_half_min = ch.second_peak = WAVEFORM_UNSET_LOW;
    }
    for (int p = 0; p < WAVEFORM_PHASES; ++p) {
        b.voltage(p).first_peak_index = b.voltage(p).second_peak_index = 1;
        b.cycle_start[p] = SCOPE_SAMPLES;
        b.cycle_found[p] = 0;
    }
    const int phases = waveform_phase_count(kind);
    for (int p = 0; p < phases; ++p) {
        analyse_phase(b, p);
        if (!b.cycle_found[p]) {
            // Without three crossings the whole trace stands in for the period, and cycle_found
            // stays 0 to tell the two cases apart.
            b.cycle_start[p] = 0;
            b.cycle_end[p] = SCOPE_SAMPLES;
        }
    }
}

void waveform_check(WaveformAnalysisBlock& b, int kind) {
    const int phases = waveform_phase_count(kind);
    for (int p = 0; p < WAVEFORM_PHASES; ++p) {
        if (p < phases) {
            check_phase(b, p);
            continue;
        }
        // Phases the analysis does not cover were not judged.
        for (int c = 0; c < WAVEFORM_CRITERIA; ++c) b.pass[c][p][0] = b.pass[c][p][1] = 0;
    }
}

namespace {

// The step changes a decoded copy, and the live bytes change when the whole block is written back.
template <typename Step>
void on_live_block(Step step) {
    WaveformAnalysisBlock block;
    waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, block);
    step(block, g_test_kind);
    waveform_block_write(block, g_waveform_analysis_block);
}

} // namespace

// The lambdas select the two-argument overload, since a template parameter cannot be deduced from
// a bare overloaded name.
void waveform_analyse() { on_live_block([](WaveformAnalysisBlock& b, int kind) { waveform_analyse(b, kind); }); }
void waveform_check() { on_live_block([](WaveformAnalysisBlock& b, int kind) { waveform_check(b, kind); }); }
