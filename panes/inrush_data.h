// The inrush switching test's shared data: the summary of its 24 tests, the samples of the test
// that is running, and the checks on the sample messages of its measurement thread.
#pragma once

#include <cstdint>
#include <optional>

struct FlickerResultRecord;

inline constexpr int INRUSH_TESTS = 24;
inline constexpr int INRUSH_PHASES = 3;
inline constexpr int INRUSH_SLOTS = 3000;  // far above one test's polls (one per 200 ms for 60 s)

// Sample messages of the measurement thread, by phase count.
inline constexpr int INRUSH_MSG_ONE_PHASE = 1068;
inline constexpr int INRUSH_MSG_TWO_PHASES = 1327;
inline constexpr int INRUSH_MSG_THREE_PHASES = 1150;

struct InrushPhaseSums {
    double frequency_sum = 0.0;
    double vrms_sum = 0.0;
};

// Saved and reloaded with flicker tests; test_count below 24 marks an incomplete test.
struct InrushSummary {
    std::int32_t test_count = 0;
    double dmax[INRUSH_PHASES][INRUSH_TESTS] = {};  // percent, [phase][test]
    std::int32_t lowest_test[INRUSH_PHASES] = {};
    std::int32_t highest_test[INRUSH_PHASES] = {};
    InrushPhaseSums sums[INRUSH_PHASES] = {};
    std::int32_t sample_count = 0;  // sample messages accepted over all tests
    double peak_dc[INRUSH_PHASES] = {};    // percent
    double peak_tmax[INRUSH_PHASES] = {};  // seconds
};
extern InrushSummary g_inrush_summary;

// A phase's mean dmax over the tests run, leaving out its highest and lowest test (one test
// when both indices name the same); none while no test is left or for a phase out of range.
std::optional<double> inrush_running_average(const InrushSummary& summary, int phase);
// The same, 0 when there is none, as the reports write it.
double inrush_average_without_extremes(const InrushSummary& summary, int phase);
// The average measured voltage and frequency of a phase; 0 before any sample.
double inrush_average_vrms(const InrushSummary& summary, int phase);
double inrush_average_frequency(const InrushSummary& summary, int phase);

struct InrushSlot {
    double dc = 0.0;    // percent
    double tmax = 0.0;  // seconds
    double dmax = 0.0;  // percent
    std::uint64_t time_ms = 0;
};

// The samples of the running test; sample n of phase p at slots[p][n].
struct InrushSampleTable {
    std::uint64_t measure_start_ms = 0;
    std::uint64_t first_sample_ms = 0;
    std::uint64_t measure_end_ms = 0;  // while set, sample messages are dropped
    std::int32_t sample_count = 0;     // one count for all phases
    InrushSlot slots[INRUSH_PHASES][INRUSH_SLOTS] = {};
};
extern InrushSampleTable g_inrush_samples;

// Phase count of a test kind for the inrush test: 3, 2, or 1 for every other kind.
int inrush_phase_count(int kind);
// The sample message the measurement thread posts for a kind.
int inrush_sample_message(int kind);

// A two- or three-phase sample message is taken only when its table and every phase pointer it
// reads are set; otherwise the fault is traced to the debugger output and the whole message is
// ignored. Returns whether it may be taken.
bool inrush_sample_table_usable(const FlickerResultRecord* const* table, int phases);
