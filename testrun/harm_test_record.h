// One harmonics test in memory: its measurement records, running summaries and downloaded results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/dates.h"
#include "testrun/harm_record_store.h"
#include "testrun/harmonic_sample.h"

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
    HarmRecordStore records;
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
    // A device fault cut the run short: the test is judged on the records taken and never passes.
    bool interrupted = false;
};

// Average of one value of one phase; 0 when nothing was summed.
double harm_average(const HarmTestRecord& test, int phase, int value);

// Record k of phase p of a test with the given phase count, or nothing past the list.
std::optional<HarmonicSample> harm_record_at(const HarmTestRecord& test, int phase_count, int window, int phase);

// 3 for the three-phase kinds, 1 for every other.
int harm_phase_count(int kind);

void harm_test_record_assign(HarmTestRecord* dst, const HarmTestRecord* src);

// The live test, the one stored test brought back, and the one shown and evaluated.
extern HarmTestRecord g_harm_live_test;
extern HarmTestRecord g_harm_loaded_test;
extern HarmTestRecord* g_current_test;
extern std::int32_t g_harm_test_count;          // tests of the series, 1 to 99
extern std::int32_t g_harm_current_test_index;  // 1-based number of the test shown
