// The waveform check's block: its codec, and how the verdicts read the check from it.
#include "panes/waveform_block.h"

#include <cstring>

#include "app/record_codec.h"
#include "testrun/harm_verdicts.h"

// Starts as zeros, so the captured byte is 0 and waveform_analysis_held is false until something
// fills the image.
unsigned char g_waveform_analysis_block[WAVEFORM_BLOCK_SIZE] = {};

namespace {

using namespace record_codec;

// One list of the channel's fields serves both directions.
template <typename Visit, typename Channel>
void visit_channel(Visit&& visit, Channel& c) {
    // Offsets count from the channel's start. Bytes 8 to 11 are left out because present is a byte
    // array, which both callers copy as it is.
    visit(0, c.coupling);
    visit(4, c.bandwidth);
    visit(12, c.range);
    visit(16, c.reply_field_2);
    // The bound includes the padding word: sample 250 sits at 1020 and ends at 1024, where
    // first_half_max begins.
    for (int i = 0; i <= SCOPE_SAMPLES; ++i) visit(20 + 4 * static_cast<std::size_t>(i), c.samples[i]);
    visit(1024, c.first_half_max);
    visit(1032, c.second_half_min);
    visit(1040, c.first_peak_index);
    visit(1044, c.second_peak_index);
    visit(1048, c.first_peak);
    visit(1056, c.second_peak);
}

template <typename Visit, typename Block>
void visit_block(Visit&& visit, Block& b) {
    // The order of this table is the stored order, from tm_sec at offset 0 to tm_isdst at 32.
    // Reordering it would misread saved files.
    constexpr std::int32_t TestDate::*date_fields[] = {&TestDate::tm_sec,  &TestDate::tm_min,  &TestDate::tm_hour,
                                                       &TestDate::tm_mday, &TestDate::tm_mon,  &TestDate::tm_year,
                                                       &TestDate::tm_wday, &TestDate::tm_yday, &TestDate::tm_isdst};
    for (std::size_t f = 0; f < 9; ++f) visit(WFB_CAPTURE_DATE + 4 * f, b.capture_date.*date_fields[f]);
    visit(WFB_VOLTAGE_RANGE, b.voltage_range);
    visit(WFB_CURRENT_RANGE, b.current_range);
    visit(WFB_COUPLING, b.coupling);
    visit(WFB_BANDWIDTH, b.bandwidth);
    visit(WFB_TIME_BASE, b.time_base);
    // Doubles step by 8 bytes and integers by 4, so the third phase has its voltage scale at 6496
    // and its cycle start at 6536.
    for (std::size_t p = 0; p < 3; ++p) {
        visit(WFB_MULTILOG + 8 * p, b.multilog[p]);
        visit(WFB_VOLTAGE_SCALE + 8 * p, b.voltage_scale[p]);
        visit(WFB_CURRENT_SCALE + 8 * p, b.current_scale[p]);
        visit(WFB_CYCLE_START + 4 * p, b.cycle_start[p]);
        visit(WFB_CYCLE_END + 4 * p, b.cycle_end[p]);
    }
}

static_assert(sizeof(TestDate) == 36);
// The pass bytes are copied as one run of 18, so the array's size and index order are part of the
// stored format.
static_assert(sizeof(WaveformAnalysisBlock::pass) == 18);

} // namespace

// The visited fields and the raw copies together fill all 6576 bytes. The compiler does not
// enforce the array size in the parameter, so the caller must supply that much room.
void waveform_block_write(const WaveformAnalysisBlock& block, unsigned char out[WAVEFORM_BLOCK_SIZE]) {
    const FieldWriter writer{out};
    visit_block(writer, block);
    std::memcpy(out + 36, block.reserved, 4);
    for (int ch = 0; ch < WF_CHANNELS; ++ch) {
        unsigned char* at = out + WFB_CHANNELS + SCOPE_CHANNEL_SIZE * static_cast<std::size_t>(ch);
        visit_channel(FieldWriter{at}, block.channels[ch]);
        std::memcpy(at + 8, block.channels[ch].present, 4);
    }
    out[WFB_CAPTURED] = block.captured;
    std::memcpy(out + WFB_CYCLE_FOUND, block.cycle_found, 3);
    std::memcpy(out + 6452, block.padding_a, 4);
    std::memcpy(out + WFB_PASS, block.pass, 18);
    std::memcpy(out + 6570, block.padding_b, 6);
}

bool waveform_block_read(const unsigned char* in, std::size_t size, WaveformAnalysisBlock& block) {
    // Tested before anything is stored, so a refused image leaves the block as it was. A longer
    // image is accepted and its extra bytes are ignored.
    if (!in || size < static_cast<std::size_t>(WAVEFORM_BLOCK_SIZE)) return false;
    const FieldReader reader{in};
    visit_block(reader, block);
    std::memcpy(block.reserved, in + 36, 4);
    for (int ch = 0; ch < WF_CHANNELS; ++ch) {
        const unsigned char* at = in + WFB_CHANNELS + SCOPE_CHANNEL_SIZE * static_cast<std::size_t>(ch);
        visit_channel(FieldReader{at}, block.channels[ch]);
        std::memcpy(block.channels[ch].present, at + 8, 4);
    }
    block.captured = in[WFB_CAPTURED];
    std::memcpy(block.cycle_found, in + WFB_CYCLE_FOUND, 3);
    std::memcpy(block.padding_a, in + 6452, 4);
    std::memcpy(block.pass, in + WFB_PASS, 18);
    std::memcpy(block.padding_b, in + 6570, 6);
    return true;
}

bool waveform_analysis_held() { return g_waveform_analysis_block[WFB_CAPTURED] == 1; }

double waveform_sample_interval_ms(const WaveformAnalysisBlock& block) {
    constexpr double kMsPerSecond = 1000.0;
    // A time base of 0.005 s gives 0.005 * 10 / 250 * 1000 = 0.2 ms.
    return block.time_base * SCOPE_DIVISIONS / SCOPE_SAMPLES * kMsPerSecond;
}

// Any byte other than 1 fails, including other nonzero values. A phase that waveform_check did not
// judge holds zeros and fails too.
bool waveform_phase_passed(const WaveformAnalysisBlock& block, int phase) {
    if (phase < 0 || phase >= WAVEFORM_PHASES) return false;
    for (int c = 0; c < WAVEFORM_CRITERIA; ++c)
        for (int h = 0; h < WAVEFORM_HALVES; ++h)
            if (block.pass[c][phase][h] != 1) return false;
    return true;
}

namespace {

// The verdicts read the check from the live block: a capture's result, or none when no capture
// completed (never run, cleared, or the scope's trace not read).
HarmWaveformCheck live_waveform_check(int phase) {
    WaveformAnalysisBlock block;
    if (!waveform_analysis_held() || !waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, block))
        return HarmWaveformCheck::not_run;
    // Once a capture is held, an unjudged phase or one outside 0 to 2 comes back as failed, not as
    // not_run.
    return waveform_phase_passed(block, phase) ? HarmWaveformCheck::passed : HarmWaveformCheck::failed;
}

// The initialiser registers the reader as a side effect. Initialisation order between source files
// is unspecified, so the setter must not rely on another file's dynamically initialised objects.
const bool g_waveform_check_told = (harm_set_waveform_reader(live_waveform_check), true);

}  // namespace
