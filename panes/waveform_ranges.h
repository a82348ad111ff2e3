// The analyser's input ranges as the waveform graph and the capture name them: peak values and
// the offsets by which a channel's range index names a table entry.
#pragma once

#include <cstddef>

inline constexpr double WAVEFORM_VOLTAGE_RANGES[] = {0.3, 1, 3, 10, 30, 100, 300, 1000, 3000};
inline constexpr double WAVEFORM_CURRENT_RANGES[] = {0.003, 0.01, 0.03, 0.1, 0.3, 1, 3, 10, 30, 100, 300, 1000};
inline constexpr int WAVEFORM_VOLTAGE_RANGE_COUNT = static_cast<int>(std::size(WAVEFORM_VOLTAGE_RANGES));
inline constexpr int WAVEFORM_CURRENT_RANGE_COUNT = static_cast<int>(std::size(WAVEFORM_CURRENT_RANGES));
// UI texts naming the ranges: "300mV" .. "3kV" and "3mA" .. "1kA".
inline constexpr int WAVEFORM_VOLTAGE_RANGE_TEXT = 229;
inline constexpr int WAVEFORM_CURRENT_RANGE_TEXT = 252;

// Table offsets of the connected analyser's range indices (kV and kI).
int waveform_voltage_range_offset();
int waveform_current_range_offset();
// The table entry a range index names; -1 when it names none (a damaged file, a bad reply).
int waveform_voltage_range_entry(int range);
int waveform_current_range_entry(int range);
