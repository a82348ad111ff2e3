// One harmonics test in memory: its measurement records, running summaries and downloaded results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/dates.h"

inline constexpr int HARM_PHASES = 3;
inline constexpr int HARM_ORDERS = 40;            // orders 1 to 40
inline constexpr int HARM_VALUE_COUNT = 47;       // values of one phase of one window
inline constexpr int HARM_FIRST_ORDER_VALUE = 7;  // order n is value n + 6
inline constexpr std::size_t HARMONIC_SAMPLE_SIZE = 392;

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

// How long one order of one phase has stayed above 150 % of its limit.
struct HarmExcursion {
    std::uint8_t above = 0;
    std::uint64_t start = 0;        // ms time stamp at which the open spell began
    std::uint64_t accumulated = 0;  // closed spells, ms
    std::uint64_t total = 0;        // accumulated plus the open spell, ms
};

struct HarmTestRecord {
    double results[HARM_PHASES][HARM_ORDERS][4] = {};
    double source_results[HARM_PHASES][HARM_ORDERS][4] = {};
    std::vector<HarmonicSample> records;
    HarmonicSample maximum[HARM_PHASES] = {};
    HarmonicSample limit[HARM_PHASES] = {};
    HarmonicSample sum[HARM_PHASES] = {};
    std::int32_t sum_count[HARM_PHASES] = {};
    HarmExcursion excursions[HARM_PHASES][HARM_ORDERS] = {};
    std::int32_t record_count = 0;
    std::uint64_t start_time = 0;
    TestDate test_date = {};
    std::int32_t averaging_limit = 0;
    double current_thd[HARM_PHASES] = {};
    double voltage_thd[HARM_PHASES] = {};
};

// Average of one value of one phase; 0 when nothing was summed.
double harm_average(const HarmTestRecord& test, int phase, int value);

// Record k of phase p of a test with the given phase count, or null past the list.
const HarmonicSample* harm_record_at(const HarmTestRecord& test, int phase_count, int window, int phase);

// 3 for the three-phase kinds, 1 for every other.
int harm_phase_count(int kind);

void harm_test_record_assign(HarmTestRecord* dst, const HarmTestRecord* src);

// The live test, the one stored test brought back, and the one shown and evaluated.
extern HarmTestRecord g_harm_live_test;
extern HarmTestRecord g_harm_loaded_test;
extern HarmTestRecord* g_current_test;
extern std::int32_t g_harm_test_count;          // tests of the series, 1 to 99
extern std::int32_t g_harm_current_test_index;  // 1-based number of the test shown
