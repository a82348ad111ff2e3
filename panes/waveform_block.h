// The waveform check's capture and results: a 6576-byte little-endian block, stored raw as the
// last block of a harmonics test file and read by the harmonics reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/dates.h"

inline constexpr int WAVEFORM_BLOCK_SIZE = 6576;
inline constexpr std::size_t SCOPE_CHANNEL_SIZE = 1064;
inline constexpr int SCOPE_SAMPLES = 250;
inline constexpr int WAVEFORM_PHASES = 3;
inline constexpr int WAVEFORM_CRITERIA = 3;  // 5 % by 60 degrees, peak by 65, above 5 % to 90
inline constexpr int WAVEFORM_HALVES = 2;
// A scope picture spans ten divisions of the time base, which the analyser gives in seconds a
// division.
inline constexpr double SCOPE_DIVISIONS = 10.0;

// Offsets of the block's fields.
inline constexpr std::size_t WFB_CAPTURE_DATE = 0;
inline constexpr std::size_t WFB_CHANNELS = 40;
inline constexpr std::size_t WFB_VOLTAGE_RANGE = 6424;
inline constexpr std::size_t WFB_CURRENT_RANGE = 6428;
inline constexpr std::size_t WFB_COUPLING = 6432;
inline constexpr std::size_t WFB_BANDWIDTH = 6436;
inline constexpr std::size_t WFB_TIME_BASE = 6440;
inline constexpr std::size_t WFB_CAPTURED = 6448;
inline constexpr std::size_t WFB_CYCLE_FOUND = 6449;
inline constexpr std::size_t WFB_MULTILOG = 6456;
inline constexpr std::size_t WFB_VOLTAGE_SCALE = 6480;
inline constexpr std::size_t WFB_CURRENT_SCALE = 6504;
inline constexpr std::size_t WFB_CYCLE_START = 6528;
inline constexpr std::size_t WFB_CYCLE_END = 6540;
inline constexpr std::size_t WFB_PASS = 6552;
static_assert(WFB_CHANNELS + 6 * SCOPE_CHANNEL_SIZE == WFB_VOLTAGE_RANGE);
static_assert(WFB_PASS + WAVEFORM_CRITERIA * WAVEFORM_PHASES * WAVEFORM_HALVES + 6 == WAVEFORM_BLOCK_SIZE);

inline constexpr double WAVEFORM_UNSET_HIGH = -2147483647.0;  // start of a running maximum
inline constexpr double WAVEFORM_UNSET_LOW = 2147483647.0;    // start of a running minimum

// One scope channel. samples[250] is the padding word after the trace, read as the sample after
// the last one.
struct ScopeChannelRecord {
    std::int32_t coupling = 0;   // voltage channels of the captured phase: 0 ac + dc, 1 ac, 2 dc
    std::int32_t bandwidth = 0;  // 0 Wide, 1 Low, 2 dc
    std::uint8_t present[4] = {};  // PHASE1, PHASE2, PHASE3, NEUTR
    std::int32_t range = 0;
    std::int32_t reply_field_2 = 0;
    std::int32_t samples[SCOPE_SAMPLES + 1] = {};
    double first_half_max = 0.0;
    double second_half_min = 0.0;
    std::int32_t first_peak_index = 0;
    std::int32_t second_peak_index = 0;
    double first_peak = 0.0;
    double second_peak = 0.0;
};

enum WaveformChannel { WF_V1, WF_V2, WF_V3, WF_I1, WF_I2, WF_I3, WF_CHANNELS };

struct WaveformAnalysisBlock {
    TestDate capture_date = {};
    std::uint8_t reserved[4] = {};
    ScopeChannelRecord channels[WF_CHANNELS];
    std::int32_t voltage_range = 0;
    std::int32_t current_range = 0;
    std::int32_t coupling = 0;   // -1 when the analysed voltage channels differ, -2 none analysed
    std::int32_t bandwidth = 0;
    double time_base = 0.0;
    std::uint8_t captured = 0;
    std::uint8_t cycle_found[WAVEFORM_PHASES] = {};
    std::uint8_t padding_a[4] = {};
    double multilog[3] = {};
    double voltage_scale[WAVEFORM_PHASES] = {};
    double current_scale[WAVEFORM_PHASES] = {};
    std::int32_t cycle_start[WAVEFORM_PHASES] = {};
    std::int32_t cycle_end[WAVEFORM_PHASES] = {};
    std::uint8_t pass[WAVEFORM_CRITERIA][WAVEFORM_PHASES][WAVEFORM_HALVES] = {};
    std::uint8_t padding_b[6] = {};

    ScopeChannelRecord& voltage(int phase) { return channels[WF_V1 + phase]; }
    ScopeChannelRecord& current(int phase) { return channels[WF_I1 + phase]; }
    const ScopeChannelRecord& voltage(int phase) const { return channels[WF_V1 + phase]; }
    const ScopeChannelRecord& current(int phase) const { return channels[WF_I1 + phase]; }
};

// The stored image of the live block: the test files save and load these bytes as they stand.
extern unsigned char g_waveform_analysis_block[WAVEFORM_BLOCK_SIZE];

// Field by field, little-endian, at the stored offsets (padding included). Reading refuses an
// image shorter than the block and never reads past size.
void waveform_block_write(const WaveformAnalysisBlock& block, unsigned char out[WAVEFORM_BLOCK_SIZE]);
bool waveform_block_read(const unsigned char* in, std::size_t size, WaveformAnalysisBlock& block);

// Whether the live block holds a trace read from the analyser (a waveform graph exists).
bool waveform_analysis_held();
// Milliseconds from one sample of a trace to the next.
double waveform_sample_interval_ms(const WaveformAnalysisBlock& block);
// A phase passes when all six of its pass bytes are 1.
bool waveform_phase_passed(const WaveformAnalysisBlock& block, int phase);
