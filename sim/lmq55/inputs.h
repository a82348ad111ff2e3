// The LMQ55's inputs as its measuring and scope commands name them: range tables and phases.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "sim/framing.h"

namespace sim::lmq55 {

// Peak full scales of the ranges: voltage range n (1-based) is voltage_ranges[n - 1]; the internal
// current ranges are nine of current_ranges, which the analyser's current option chooses.
inline constexpr double voltage_ranges[] = {0.3, 1, 3, 10, 30, 100, 300, 1000, 3000};
inline constexpr double current_ranges[] = {0.003, 0.01, 0.03, 0.1, 0.3, 1, 3, 10, 30, 100, 300, 1000};
inline constexpr std::size_t voltage_range_count = std::size(voltage_ranges);
inline constexpr std::size_t current_range_count = std::size(current_ranges);
inline constexpr std::size_t internal_current_ranges = 9;

// The option bits of the option word ("version?"): 2 the low-current option, 4 the high-current.
inline constexpr int option_bits = 6;
inline constexpr int low_current_option = 2;
inline constexpr int high_current_option = 4;

// Where internal current range 1 stands in current_ranges: the high-current analyser (its 50 A
// shunt) counts from 100 mA, the low-current one from 3 mA, any other (the 30 A shunt) from 30 mA.
inline constexpr std::size_t current_range_first(int option_word) {
    switch (option_word & option_bits) {
    case low_current_option: return 0;
    case high_current_option: return 3;
    default: return 2;
    }
}

// The smallest range holding `peak` with a margin; the largest when none does.
inline double range_above(const double* table, std::size_t n, double peak) {
    for (std::size_t i = 0; i < n; ++i)
        if (table[i] >= peak * 1.1) return table[i];
    return table[n - 1];
}

// The analyser's own current range that automatic ranging takes for `peak`.
inline double current_range_above(int option_word, double peak) {
    return range_above(current_ranges + current_range_first(option_word), internal_current_ranges, peak);
}

// "PHASE2" -> 1; nothing for any other text.
inline std::optional<int> phase_of(std::string_view field) {
    if (field.size() == 6 && equals_no_case(field.substr(0, 5), "PHASE") && field[5] >= '1' && field[5] <= '3')
        return field[5] - '1';
    return std::nullopt;
}

}  // namespace sim::lmq55
