// The LMQ55's scope: the multilog query, the full scales and one triggered picture of a
// phase's voltage or current, sampled from the lab's steady window.
#include <algorithm>
#include <cmath>

#include "sim/lab/rig.h"
#include "sim/lmq55/analyser.h"
#include "sim/lmq55/inputs.h"

namespace sim::lmq55 {

namespace {

constexpr int scope_samples = 250;
constexpr double scope_counts = 32768.0;     // full scale in counts
constexpr double scope_divisions = 10.0;     // the picture spans ten divisions of the time base
constexpr int config_time_base = 106;        // seconds a division
constexpr int config_trigger_delay = 107;    // divisions from the trigger to the picture's start
constexpr double default_time_base = 2.0e-3;
// The LMQ55 numbers its scope ranges from the 300 mV and the 30 mA range, the low-current one its
// current ranges from the 3 mA range.
constexpr int scope_voltage_first = 0;
int scope_current_first(int option_word) { return (option_word & option_bits) == low_current_option ? 0 : 2; }
// The multilog length the program divides by six for the pre-trigger: about two degrees.
constexpr double multilog_value = 0.3;

double config_number(const std::map<int, std::string>& config, int item, double fallback) {
    auto it = config.find(item);
    if (it == config.end()) return fallback;
    auto value = parse_number(it->second);
    return value && std::isfinite(*value) ? *value : fallback;
}

double peak_of(const std::vector<double>& trace) {
    double peak = 0.0;
    for (double x : trace) peak = std::max(peak, std::abs(x));
    return peak;
}

int index_in(const double* table, std::size_t n, double value) {
    for (std::size_t i = 0; i < n; ++i)
        if (table[i] == value) return static_cast<int>(i);
    return 0;
}

// The first rising zero crossing of the voltage after the first cycle (so that a picture may
// start before it), as a fractional sample position; the first cycle's start when none.
double rising_crossing(const std::vector<double>& volts) {
    for (std::size_t k = lab::samples_per_cycle; k < volts.size(); ++k) {
        double before = volts[k - 1], after = volts[k];
        if (before < 0.0 && after >= 0.0) return static_cast<double>(k - 1) + before / (before - after);
    }
    return lab::samples_per_cycle;
}

// The window is steady: a position past its end reads the same point whole cycles earlier.
double sample_at(const std::vector<double>& trace, double position) {
    const double cycle = lab::samples_per_cycle;
    const double last = static_cast<double>(trace.size() - 1);
    while (position >= last) position -= cycle;
    while (position < 0.0) position += cycle;
    auto k = static_cast<std::size_t>(position);
    return trace[k] + (trace[k + 1] - trace[k]) * (position - static_cast<double>(k));
}

}  // namespace

bool Analyser::scope_mode() const {
    auto it = state_.last.find("MODE");
    return it != state_.last.end() && it->second.find("SCOPE") != std::string::npos;
}

// "multil?" is the scope's multilog value; "MULTIL#?" the Im run's reading; "multil,..." its items.
std::optional<std::string> Analyser::multilog(const Command& cmd, Clock::time_point now) {
    const bool reading = !cmd.fields.empty() && cmd.fields.front().find('#') != std::string::npos;
    if (reading) return multilog_reading(cmd, now);
    if (cmd.query) return format_values({multilog_value}, false);
    if (!set_multilog_item(cmd, now)) return reject(cmd);
    return remember("MULTIL", cmd);
}

// "fsd?": voltage and current full scales of each phase, peak.
std::optional<std::string> Analyser::full_scales(const Command& cmd, Clock::time_point) {
    if (!cmd.query || !session_) return reject(cmd);
    std::vector<double> scales;
    for (int p = 0; p < 3; ++p) {
        measure::WindowResult w = measure::measure_window(rig_->window(p, 0.0, phases_ == 3));
        scales.push_back(volts_full_scale_ > 0.0 ? volts_full_scale_
                                                 : range_above(voltage_ranges, voltage_range_count, w.v_peak));
        scales.push_back(amps_full_scale_ > 0.0 ? amps_full_scale_ : current_range_above(option_word_, w.i_peak));
    }
    return format_values(scales, false);
}

// "SCOPE#,PHASEn,VOLTAGE|CURRENT?" in scope mode: the range index, a stored field and 250
// samples in counts of the full scale, over ten divisions of the time base, triggered on the
// rising zero crossing of phase 1's voltage and shifted by the trigger delay.
std::optional<std::string> Analyser::scope_trace(const Command& cmd, Clock::time_point) {
    if (!cmd.query || cmd.fields.size() != 3 || !session_ || !scope_mode()) return reject(cmd);
    auto phase = phase_of(cmd.fields[1]);
    bool voltage = equals_no_case(cmd.fields[2], "VOLTAGE");
    if (!phase || (!voltage && !equals_no_case(cmd.fields[2], "CURRENT"))) return reject(cmd);
    const bool three_wire = phases_ == 3;
    measure::PhaseSamples s = rig_->window(*phase, 0.0, three_wire);
    const auto& trace = voltage ? s.voltage : s.current;
    const double trigger = rising_crossing(*phase == 0 ? s.voltage : rig_->window(0, 0.0, three_wire).voltage);

    double peak = peak_of(trace);
    double full_scale = voltage ? (volts_full_scale_ > 0.0 ? volts_full_scale_
                                                           : range_above(voltage_ranges, voltage_range_count, peak))
                                : (amps_full_scale_ > 0.0 ? amps_full_scale_ : current_range_above(option_word_, peak));
    int range_index = voltage ? index_in(voltage_ranges, voltage_range_count, full_scale) - scope_voltage_first
                              : index_in(current_ranges, current_range_count, full_scale) -
                                    scope_current_first(option_word_);

    double base = config_number(config_, config_time_base, default_time_base);
    if (base <= 0.0) base = default_time_base;
    double delay = config_number(config_, config_trigger_delay, 0.0) * base;
    double rate = s.frequency * lab::samples_per_cycle;  // window samples a second
    double start = trigger + delay * rate;
    double step = scope_divisions * base / scope_samples * rate;

    std::string out = std::to_string(std::max(range_index, 0) & 0x1F) + ",0";
    for (int j = 0; j < scope_samples; ++j) {
        double value = sample_at(trace, start + step * j);
        long counts = std::lround(std::clamp(value / full_scale * scope_counts, -scope_counts + 1, scope_counts - 1));
        out += "," + std::to_string(counts);
    }
    return out;
}

}  // namespace sim::lmq55
