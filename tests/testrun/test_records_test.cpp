// The stored layouts of harmonics samples and flicker readings, and the record helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "testrun/flicker_records.h"
#include "testrun/harm_test_record.h"

// Checks the stored byte forms at literal offsets as well as by reading them back, so moving a
// field in both writer and reader still fails here. The record helpers run on small hand-made
// records whose expected results can be worked out by hand.
TEST(HarmonicSampleLayout, RoundTripsThroughItsLittleEndianBytes) {
    HarmonicSample s;
    s.time_ms = 0x0102030405060708ULL;
    s.test_number = 7;
    s.reserved = 99;  // never stored
    for (int i = 0; i < HARM_VALUE_COUNT; ++i) s.values[i] = i * 1.5 - 3.0;
    unsigned char bytes[HARMONIC_SAMPLE_SIZE];
    // The 0xCC fill proves that the writer sets the byte: the zero expected at offset 12 can't be
    // left over from the buffer.
    std::memset(bytes, 0xCC, sizeof bytes);
    harmonic_sample_to_bytes(s, bytes);
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[7], 0x01);
    EXPECT_EQ(bytes[8], 7);
    EXPECT_EQ(bytes[12], 0);
    double order1;  // value 7 sits at 16 + 7 * 8
    std::memcpy(&order1, bytes + 16 + 7 * 8, 8);
    EXPECT_EQ(order1, s.values[harm_order_value(1)]);

    HarmonicSample back;
    harmonic_sample_from_bytes(bytes, back);
    EXPECT_EQ(back.time_ms, s.time_ms);
    EXPECT_EQ(back.test_number, 7);
    EXPECT_EQ(back.reserved, 0);
    EXPECT_EQ(0, std::memcmp(back.values, s.values, sizeof s.values));
}

TEST(HarmTestRecordAccess, ThreePhaseRecordsInterleaveAndEmptyAveragesAreZero) {
    HarmTestRecord t;
    for (int k = 0; k < 10; ++k)
        for (int p = 0; p < 3; ++p) {
            HarmonicSample s;
            s.values[0] = k * 10 + p;
            t.records.push_back(s);
        }
    ASSERT_EQ(t.records.size(), 30u);
    // Phases lie side by side within a window, so window 4, phase 2 of three is record 4 * 3 + 2 =
    // 14, which holds 4 * 10 + 2 = 42.
    EXPECT_EQ(harm_record_at(t, 3, 4, 2)->values[0], 42.0);
    EXPECT_FALSE(harm_record_at(t, 3, 10, 0));
    // Phase 3 of window 0 would work out as record 3, which exists, so the phase needs a bound of
    // its own.
    EXPECT_FALSE(harm_record_at(t, 3, 0, 3));
    EXPECT_EQ(harm_average(t, 0, HV_CURRENT_RMS), 0.0);
    t.sum[1].values[HV_CURRENT_RMS] = 9.0;
    t.sum_count[1] = 4;
    EXPECT_EQ(harm_average(t, 1, HV_CURRENT_RMS), 2.25);
}

TEST(FlickerRecordLayout, CacheFormCarriesThePeriodAfterTheNinetySixBytes) {
    FlickerResultRecord r;
    r.time_ms = -5;
    for (int i = 0; i < FLICKER_VALUE_COUNT; ++i) r.set_value(i, i + 0.25);
    unsigned char bytes[FLICKER_CACHE_RECORD_SIZE];
    std::memset(bytes, 0xCC, sizeof bytes);
    flicker_cache_record_to_bytes(r, 12, bytes);
    double tmax;
    // Value 10 sits at 8 + 10 * 8 = 88 and holds 10 + 0.25.
    std::memcpy(&tmax, bytes + 88, 8);
    EXPECT_EQ(tmax, 10.25);
    EXPECT_EQ(bytes[96], 12);
    EXPECT_EQ(bytes[100], 0);

    FlickerResultRecord back;
    std::int32_t period = -1;
    flicker_cache_record_from_bytes(bytes, back, period);
    EXPECT_EQ(period, 12);
    EXPECT_EQ(back.time_ms, -5);
    for (int i = 0; i < FLICKER_VALUE_COUNT; ++i) EXPECT_EQ(back.value(i), i + 0.25);
}

TEST(FlickerPhaseCount, FollowsTheKindLists) {
    EXPECT_EQ(flicker_phase_count(13), 3);
    EXPECT_EQ(flicker_phase_count(11), 2);
    EXPECT_EQ(flicker_phase_count(2), 1);
    // Kind 11 has two phases for flicker but one for harmonics, so neither function can replace
    // the other.
    EXPECT_EQ(harm_phase_count(11), 1);
    EXPECT_EQ(harm_phase_count(8), 3);
}
