// The flicker run's readings, Pst periods, time bins and per-phase state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int FLICKER_PHASES = 3;
inline constexpr int FLICKER_VALUE_COUNT = 11;  // the values of one reading, in reply order
inline constexpr int FLICKER_BIN_COUNT = 146;
inline constexpr std::size_t FLICKER_RECORD_SIZE = 96;        // a reading as held and stored in test files
inline constexpr std::size_t FLICKER_CACHE_RECORD_SIZE = 104; // with its Pst period, in the results file
inline constexpr std::int32_t PST_ENTRY_RESERVED = 3000;

// One reading of one phase.
struct FlickerResultRecord {
    std::int64_t time_ms = 0;
    double frequency = 0.0;
    double vrms = 0.0;
    double pinst = 0.0;
    double pinst_max = 0.0;
    double pst0 = 0.0;
    double pst = 0.0;
    double plt = 0.0;
    double d = 0.0;
    double dmax = 0.0;
    double dc = 0.0;
    double tmax = 0.0;

    // Value i of the reply order (0 frequency .. 10 Tmax).
    double value(int i) const;
    void set_value(int i, double v);
};

// The 96-byte form, and the 104-byte form with the Pst period index.
void flicker_record_to_bytes(const FlickerResultRecord& r, unsigned char* out);
void flicker_record_from_bytes(const unsigned char* in, FlickerResultRecord& r);
void flicker_cache_record_to_bytes(const FlickerResultRecord& r, std::int32_t period, unsigned char* out);
void flicker_cache_record_from_bytes(const unsigned char* in, FlickerResultRecord& r, std::int32_t& period);

struct PstEntry {
    std::int32_t reserved = PST_ENTRY_RESERVED;
    std::int32_t sample_count = 0;
    std::vector<FlickerResultRecord> samples;
};

// The analyser's classifier counts of one Pst period; value 0 is the count over all classes.
struct FlickerTimeBins {
    double values[FLICKER_BIN_COUNT] = {};
};

struct FlickerBinsStore {
    std::int32_t archived_count = 0;
    std::int32_t reserved = 0;
    std::vector<FlickerTimeBins> archive;  // completed periods, oldest first
    FlickerTimeBins current;
};

struct FlickerPhaseData {
    std::int32_t period_count = 1;
    std::int32_t current_period = 0;
    std::vector<PstEntry> pst_list;
    double frequency_sum = 0.0;
    double vrms_sum = 0.0;
    std::int32_t sample_count = 0;
    // The Pst the analyser gave each completed period with the reading that reported its end; a
    // stopped run's Pst series is built from them. Not stored: the series holds them after the run.
    std::vector<double> period_psts;
};

// The largest dmax, dc and Tmax (percent, percent, seconds) of a Pst period or of a whole phase.
struct FlickerPeriodMaxima {
    double dmax = 0.0;
    double dc = 0.0;
    double tmax = 0.0;
};

// Two series of equal length: per Pst period the Pst (-1 where missing) and the Plt read when it ended.
struct ExportSeriesPair {
    std::vector<double> first;
    std::vector<double> second;
};

// Phase count of a flicker record set: 3, 2 or 1 by test kind.
int flicker_phase_count(int kind);

extern FlickerPhaseData g_flicker_phase_data[FLICKER_PHASES];
extern FlickerBinsStore g_flicker_bins[FLICKER_PHASES];
extern ExportSeriesPair g_flicker_series[FLICKER_PHASES];
extern FlickerResultRecord g_flicker_latest[FLICKER_PHASES];
extern int g_flicker_phase_verdict[FLICKER_PHASES];
// The engineer confirmed the cancellation of the running test, or its results came incomplete:
// no Plt is judged then. Kept in the test file, as is the invalid mark.
extern bool g_flicker_cancelled;
// A flicker run is going on; the filter processing was skipped (the results are invalid).
extern bool g_flicker_test_running;
extern bool g_flicker_invalid;
