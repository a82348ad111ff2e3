#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/record_codec.h"
#include "panes/waveform_analysis.h"
#include "panes/waveform_block.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int kSingle = 1;  // a single-phase harmonics kind
constexpr int kThree = 8;   // a three-phase harmonics kind

// Block fields at their stored offsets.
TEST(WaveformBlock, FieldsAtTheirStoredOffsets) {
    auto b = std::make_unique<WaveformAnalysisBlock>();
    b->capture_date.tm_year = 126;
    b->channels[WF_I1].range = 7;
    b->channels[WF_V1].samples[249] = -12345;
    b->channels[WF_V1].first_peak = 2.5;
    b->channels[WF_I3].second_peak = -4.0;
    b->channels[WF_V2].present[3] = 1;
    b->time_base = 0.02;
    b->captured = 1;
    b->cycle_found[2] = 1;
    b->current_scale[1] = 1.0 / 32768;
    b->cycle_end[2] = 211;
    b->pass[2][1][1] = 1;
    unsigned char out[WAVEFORM_BLOCK_SIZE];
    std::memset(out, 0xAA, sizeof out);
    waveform_block_write(*b, out);
    using namespace record_codec;
    EXPECT_EQ(read_i32_le(out + 20), 126);
    EXPECT_EQ(read_i32_le(out + 40 + 3 * 1064 + 12), 7);
    EXPECT_EQ(read_i32_le(out + 40 + 20 + 249 * 4), -12345);
    EXPECT_EQ(read_i32_le(out + 40 + 1020), 0);
    EXPECT_EQ(read_f64_le(out + 40 + 1048), 2.5);
    EXPECT_EQ(read_f64_le(out + 40 + 5 * 1064 + 1056), -4.0);
    EXPECT_EQ(out[40 + 1064 + 8 + 3], 1);
    EXPECT_EQ(read_f64_le(out + 6440), 0.02);
    EXPECT_EQ(out[6448], 1);
    EXPECT_EQ(out[6451], 1);
    EXPECT_EQ(read_f64_le(out + 6504 + 8), 1.0 / 32768);
    EXPECT_EQ(read_i32_le(out + 6548), 211);
    EXPECT_EQ(out[6552 + 6 * 2 + 2 * 1 + 1], 1);
    EXPECT_EQ(out[6575], 0);
}

TEST(WaveformBlock, StoredImageReadsBackByteForByte) {
    std::vector<unsigned char> image(WAVEFORM_BLOCK_SIZE);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    auto b = std::make_unique<WaveformAnalysisBlock>();
    ASSERT_TRUE(waveform_block_read(image.data(), image.size(), *b));
    std::vector<unsigned char> again(WAVEFORM_BLOCK_SIZE);
    waveform_block_write(*b, again.data());
    EXPECT_EQ(again, image);
}

TEST(WaveformBlock, ShortImageRefused) {
    std::vector<unsigned char> image(WAVEFORM_BLOCK_SIZE - 1, 1);
    auto b = std::make_unique<WaveformAnalysisBlock>();
    EXPECT_FALSE(waveform_block_read(image.data(), image.size(), *b));
    EXPECT_FALSE(waveform_block_read(nullptr, WAVEFORM_BLOCK_SIZE, *b));
    EXPECT_EQ(b->captured, 0);
}

TEST(WaveformBlock, HeldOnlyAfterACapture) {
    std::memset(g_waveform_analysis_block, 0, WAVEFORM_BLOCK_SIZE);
    EXPECT_FALSE(waveform_analysis_held());
    g_waveform_analysis_block[6448] = 1;
    EXPECT_TRUE(waveform_analysis_held());
    std::memset(g_waveform_analysis_block, 0, WAVEFORM_BLOCK_SIZE);
}

// One period of 200 samples: the voltage crosses zero exactly half-way between samples s and
// s + 1 and again every 100 samples, so the angle positions are 0.5 + 200 x fraction:
// k(60) 33, k(65) 36, k(90) 50, k(180) 100, k(240) 133, k(245) 136, k(270) 150.
constexpr int kStart = 10;

void square_voltage(ScopeChannelRecord& v) {
    for (int i = 0; i < SCOPE_SAMPLES; ++i) {
        const int k = i - kStart;
        const bool positive = (k >= 1 && k <= 100) || k >= 201;
        v.samples[i] = positive ? 1000 : -1000;
    }
    v.samples[kStart] = v.samples[kStart + 200] = -1;
    v.samples[kStart + 1] = v.samples[kStart + 201] = 1;
    v.samples[kStart + 100] = 1;
    v.samples[kStart + 101] = -1;
}

// A rectifier's current: a smooth pulse of 1000 counts centred at k = centre in each half.
void pulse_current(ScopeChannelRecord& c, double centre) {
    for (int i = 0; i < SCOPE_SAMPLES; ++i) {
        const double k = i - kStart;
        const double up = std::exp(-(k - centre) * (k - centre) / 288.0);
        const double down = std::exp(-(k - centre - 100) * (k - centre - 100) / 288.0);
        c.samples[i] = static_cast<int>(std::lround(1000 * up - 1000 * down));
    }
}

// A resistive load: the current follows the voltage and peaks at 90 degrees.
void sine_current(ScopeChannelRecord& c) {
    for (int i = 0; i < SCOPE_SAMPLES; ++i)
        c.samples[i] = static_cast<int>(std::lround(1000 * std::sin(2 * M_PI * (i - kStart - 0.5) / 200)));
}

std::unique_ptr<WaveformAnalysisBlock> captured_block() {
    auto b = std::make_unique<WaveformAnalysisBlock>();
    b->captured = 1;
    for (int p = 0; p < 3; ++p) b->voltage_scale[p] = 1.0;
    square_voltage(b->voltage(0));
    return b;
}

using Pass = std::array<std::array<int, 2>, 3>;  // [criterion][half] of phase 1

Pass pass_of(const WaveformAnalysisBlock& b) {
    Pass out{};
    for (int c = 0; c < 3; ++c)
        for (int h = 0; h < 2; ++h) out[c][h] = b.pass[c][0][h];
    return out;
}

TEST(WaveformAnalysis, FindsOnePeriodAndTheCurrentPeaks) {
    auto b = captured_block();
    pulse_current(b->current(0), 30);
    waveform_analyse(*b, kSingle);
    EXPECT_EQ(b->cycle_found[0], 1);
    EXPECT_EQ(b->cycle_start[0], kStart);
    EXPECT_EQ(b->cycle_end[0], kStart + 201);
    EXPECT_EQ(b->current(0).first_peak, 1000.0);
    EXPECT_EQ(b->current(0).first_peak_index, kStart + 30);
    EXPECT_EQ(b->current(0).second_peak, 1000.0);
    EXPECT_EQ(b->current(0).second_half_min, 1000.0);
    EXPECT_EQ(b->coupling, 0);
    EXPECT_EQ(b->voltage_range, 0);
    // Phases the analysis does not cover keep their initial values.
    EXPECT_EQ(b->cycle_start[1], 250);
    EXPECT_EQ(b->voltage(1).first_peak, WAVEFORM_UNSET_HIGH);
}

TEST(WaveformAnalysis, FewerThanThreeCrossingsIsNoPeriod) {
    auto b = captured_block();
    for (int i = kStart + 150; i <= SCOPE_SAMPLES; ++i) b->voltage(0).samples[i] = -1000;
    waveform_analyse(*b, kSingle);
    EXPECT_EQ(b->cycle_found[0], 0);
    EXPECT_EQ(b->cycle_start[0], 0);
    EXPECT_EQ(b->cycle_end[0], 250);
}

TEST(WaveformAnalysis, ZeroVoltageScaleFindsNoCrossing) {
    auto b = captured_block();
    b->voltage_scale[0] = 0.0;
    waveform_analyse(*b, kSingle);
    EXPECT_EQ(b->cycle_found[0], 0);
}

TEST(WaveformAnalysis, NarrowSpikeDoesNotReplaceAnEarlierPeak) {
    auto b = captured_block();
    ScopeChannelRecord& c = b->current(0);
    for (int i = 0; i < SCOPE_SAMPLES; ++i) c.samples[i] = 100;
    c.samples[kStart + 40] = 500;
    waveform_analyse(*b, kSingle);
    EXPECT_EQ(c.first_peak, 100.0);  // the first sample of the half is always taken
    EXPECT_EQ(c.first_peak_index, kStart + 1);
    EXPECT_EQ(c.first_half_max, 500.0);
}

TEST(WaveformCheck, PhaseAngleCriteria) {
    const struct {
        const char* name;
        std::function<void(WaveformAnalysisBlock&)> make;
        Pass expected;
    } cases[] = {
        {"rectifier peaking at k = 30 passes", [](auto& b) { pulse_current(b.current(0), 30); },
         Pass{{{1, 1}, {1, 1}, {1, 1}}}},
        {"resistive load peaks too late", [](auto& b) { sine_current(b.current(0)); },
         Pass{{{1, 1}, {0, 0}, {1, 1}}}},
        {"peaks exactly at k(65) and k(245) are too late", [](auto& b) { pulse_current(b.current(0), 36); },
         Pass{{{1, 1}, {0, 0}, {1, 1}}}},
        {"peak one sample earlier is in time", [](auto& b) { pulse_current(b.current(0), 35); },
         Pass{{{1, 1}, {1, 1}, {1, 1}}}},
        {"below 5 % at k(90) fails", [](auto& b) {
             pulse_current(b.current(0), 30);
             b.current(0).samples[kStart + 50] = 49;
         },
         Pass{{{1, 1}, {1, 1}, {0, 1}}}},
        {"exactly 5 % at k(90) holds", [](auto& b) {
             pulse_current(b.current(0), 30);
             b.current(0).samples[kStart + 50] = 50;
         },
         Pass{{{1, 1}, {1, 1}, {1, 1}}}},
        {"exactly 5 % at k(60) is not reached", [](auto& b) {
             pulse_current(b.current(0), 30);
             b.current(0).samples[kStart + 33] = 50;
         },
         Pass{{{0, 1}, {1, 1}, {1, 1}}}},
        {"second half judged on magnitudes", [](auto& b) {
             pulse_current(b.current(0), 30);
             b.current(0).samples[kStart + 150] = -20;
         },
         Pass{{{1, 1}, {1, 1}, {1, 0}}}},
    };
    for (const auto& c : cases) {
        auto b = captured_block();
        c.make(*b);
        waveform_analyse(*b, kSingle);
        waveform_check(*b, kSingle);
        EXPECT_EQ(pass_of(*b), c.expected) << c.name;
        const Pass all_met{{{1, 1}, {1, 1}, {1, 1}}};
        EXPECT_EQ(waveform_phase_passed(*b, 0), c.expected == all_met) << c.name;
    }
}

TEST(WaveformCheck, EveryCheckRewritesEveryByte) {
    auto b = captured_block();
    pulse_current(b->current(0), 30);
    waveform_analyse(*b, kSingle);
    waveform_check(*b, kSingle);
    ASSERT_TRUE(waveform_phase_passed(*b, 0));
    sine_current(b->current(0));
    waveform_analyse(*b, kSingle);
    waveform_check(*b, kSingle);
    EXPECT_FALSE(waveform_phase_passed(*b, 0));
    EXPECT_EQ(b->pass[1][0][0], 0);
}

TEST(WaveformCheck, UncapturedPhasesOfAThreePhaseKindFail) {
    ASSERT_TRUE(kind_is_three_phase(kThree));
    auto b = captured_block();
    pulse_current(b->current(0), 30);
    waveform_analyse(*b, kThree);
    waveform_check(*b, kThree);
    EXPECT_TRUE(waveform_phase_passed(*b, 0));
    for (int p = 1; p < 3; ++p) {
        EXPECT_EQ(b->cycle_found[p], 0);
        for (int c = 0; c < 3; ++c)
            for (int h = 0; h < 2; ++h) EXPECT_EQ(b->pass[c][p][h], 0) << p << c << h;
    }
}

TEST(WaveformCheck, DamagedCycleIndicesNeverReadOutsideTheTrace) {
    const struct {
        int start, end;
    } cases[] = {{100000, -5}, {-2147483647 - 1, 2147483647}, {249, 250}, {-1, 0}};
    for (const auto& c : cases) {
        auto b = captured_block();
        pulse_current(b->current(0), 30);
        waveform_analyse(*b, kSingle);
        b->cycle_start[0] = c.start;
        b->cycle_end[0] = c.end;
        waveform_check(*b, kSingle);
        EXPECT_FALSE(waveform_phase_passed(*b, 0)) << c.start << " " << c.end;
    }
}

TEST(WaveformCheck, LiveBlockRunsForTheCurrentKind) {
    auto b = captured_block();
    pulse_current(b->current(0), 30);
    waveform_block_write(*b, g_waveform_analysis_block);
    const int kind = g_test_kind;
    g_test_kind = kSingle;
    waveform_analyse();
    waveform_check();
    g_test_kind = kind;
    WaveformAnalysisBlock after;
    ASSERT_TRUE(waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, after));
    EXPECT_TRUE(waveform_phase_passed(after, 0));
    EXPECT_EQ(after.cycle_end[0], kStart + 201);
    std::memset(g_waveform_analysis_block, 0, WAVEFORM_BLOCK_SIZE);
}

} // namespace
