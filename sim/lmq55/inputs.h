// The LMQ55's inputs as its measuring and scope commands name them: range tables and phases.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "sim/framing.h"

namespace sim::lmq55 {

// Peak full scales of the ranges: voltage range n (1-based) and internal current range n.
inline constexpr double voltage_ranges[] = {0.3, 1, 3, 10, 30, 100, 300, 1000, 3000};
inline constexpr double current_ranges[] = {0.003, 0.01, 0.03, 0.1, 0.3, 1, 3, 10, 30, 100, 300, 1000};
inline constexpr std::size_t voltage_range_count = std::size(voltage_ranges);
inline constexpr std::size_t current_range_count = std::size(current_ranges);
inline constexpr int current_range_first = 3;  // internal range 1 is current_ranges[3] (100 mA)

// The smallest range holding `peak` with a margin; the largest when none does.
inline double range_above(const double* table, std::size_t n, double peak) {
    for (std::size_t i = 0; i < n; ++i)
        if (table[i] >= peak * 1.1) return table[i];
    return table[n - 1];
}

// "PHASE2" -> 1; nothing for any other text.
inline std::optional<int> phase_of(std::string_view field) {
    if (field.size() == 6 && equals_no_case(field.substr(0, 5), "PHASE") && field[5] >= '1' && field[5] <= '3')
        return field[5] - '1';
    return std::nullopt;
}

}  // namespace sim::lmq55
