// One phase of one harmonics measurement window, and its stored layout.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int HARM_PHASES = 3;
inline constexpr int HARM_ORDERS = 40;            // orders 1 to 40
inline constexpr int HARM_VALUE_COUNT = 47;       // values of one phase of one window
inline constexpr int HARM_FIRST_ORDER_VALUE = 7;  // order n is value n + 6
inline constexpr std::size_t HARMONIC_SAMPLE_SIZE = 392;
inline constexpr std::size_t HARMONIC_SAMPLE_VALUES_AT = 16;  // where values[0] lies in the stored layout

// The value slots of a sample ahead of the harmonic currents.
enum HarmValue : int {
    HV_FREQUENCY = 0,
    HV_VOLTAGE_RMS = 1,
    HV_CURRENT_RMS = 2,
    HV_ACTIVE_POWER = 3,
    HV_POWER_FACTOR = 4,
    HV_VOLTAGE_CREST = 5,
    HV_CURRENT_CREST = 6,
};

constexpr int harm_order_value(int order) { return order + 6; }

// Indices of the four results an order carries per phase.
enum HarmResultSlot : int { HR_STATUS = 0, HR_MAXIMUM = 1, HR_AVERAGE = 2, HR_LIMIT = 3 };

// One phase of one measurement window; also the summary records' layout (head left zero).
struct HarmonicSample {
    std::uint64_t time_ms = 0;
    std::int32_t test_number = 0;
    std::int32_t reserved = 0;
    double values[HARM_VALUE_COUNT] = {};
};

void harmonic_sample_to_bytes(const HarmonicSample& sample, unsigned char* out);  // 392 bytes
void harmonic_sample_from_bytes(const unsigned char* in, HarmonicSample& sample);
