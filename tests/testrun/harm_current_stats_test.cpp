// The running mean THC, mean PWHC and largest POHC of the shown test agree with a walk over the
// whole test after records are taken in, after a clear and after another test is loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "testrun/harm_run.h"
#include "testrun/harm_summary.h"
#include "tests/testrun/harm_series_fixture.h"

namespace {

// Fills a test record with made-up windows, then compares the running figures of whichever test
// g_current_test points at with the same figures worked out from that test's records. The pointer
// must therefore be set before expect_walk is called.
class HarmCurrentStats : public HarmSeries {
protected:
    // Orders placed around 1 % of a current that wanders, so the cut keeps crossing them.
    void take_in(HarmTestRecord& t, int windows, double base_amps, int test_number) {
        const int phases = harm_phase_count(g_test_kind);
        for (int w = 0; w < windows; ++w) {
            // Numbering goes on from the windows already held, so repeated calls with one window
            // build the same current pattern as one long call.
            const int k = t.record_count;
            for (int p = 0; p < phases; ++p) {
                HarmonicSample s;
                s.time_ms = 1000u * static_cast<std::uint64_t>(test_number) + 200u * static_cast<std::uint64_t>(k);
                s.test_number = test_number;
                // The current holds for 37 windows, then steps through factors 1.0, 1.15, 1.3,
                // 1.45 and 1.6 before dropping back. A base of 4.0 gives 5.2 on phase 0 at k = 74
                // and 5.8 at k = 111.
                const double amps = base_amps * (1.0 + 0.6 * ((k / 37) % 5) / 4.0) + 0.2 * p;
                s.values[HV_CURRENT_RMS] = amps;
                s.values[harm_order_value(1)] = amps;
                for (int n = 2; n <= HARM_ORDERS; ++n)
                    s.values[harm_order_value(n)] = 0.01 * amps * (0.7 + 0.6 * next_fraction());
                t.records.push_back(s);
                // Sums and counts are kept per phase beside the records, while record_count below
                // goes up once per window, not once per record.
                for (int v = 0; v < HARM_VALUE_COUNT; ++v) t.sum[p].values[v] += s.values[v];
                ++t.sum_count[p];
            }
            ++t.record_count;
        }
    }

    // Repeatable fraction from 0 up to but not including 1: the multiplication wraps at 64 bits,
    // and the top 53 bits fit a double exactly.
    double next_fraction() {
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed_ >> 11) / static_cast<double>(1ull << 53);
    }

    static void expect_walk(int phase, const char* when) {
        const HarmTestRecord& t = *g_current_test;
        double max_pohc = 0.0;
        for (int k = 0; k < t.record_count; ++k)
            if (const std::optional<HarmonicSample> r = harm_record_at(t, harm_record_phase_count(), k, phase))
                max_pohc = std::max(max_pohc, harm_pohc_of_record(*r));
        const double thc = harm_mean_thc_of(t, phase);
        const double pwhc = harm_mean_pwhc_of(t, phase);
        // The means may differ by rounding, so the tolerance is relative above 1 and absolute
        // below it. The maximum is one of the values itself and must match exactly.
        EXPECT_NEAR(harm_mean_thc_current(phase), thc, 1e-12 * std::max(1.0, thc)) << when << " phase " << phase;
        EXPECT_NEAR(harm_mean_pwhc_current(phase), pwhc, 1e-12 * std::max(1.0, pwhc)) << when << " phase " << phase;
        EXPECT_EQ(harm_max_pohc_current(phase), max_pohc) << when << " phase " << phase;
    }

private:
    std::uint64_t seed_ = 7;
};

TEST_F(HarmCurrentStats, FollowTheWalkRecordByRecordAsTheReferenceCurrentMoves) {
    struct Case {
        int kind;
        int mode;
        double specified_amps;
    } cases[] = {
        {KIND_HARM_2018, 1, 0.0},
        {KIND_HARM_2014_3PH, 1, 0.0},
        {KIND_HARM_2018, 2, 5.6},  // the reference current jumps between the specified and the measured
    };
    for (const Case& c : cases) {
        g_test_kind = c.kind;
        g_harmonics_settings.Mode = c.mode;
        g_harmonics_settings.Amps = c.specified_amps;
        harm_live_test_reset();
        g_current_test = &g_harm_live_test;
        for (int phase = 0; phase < 3; ++phase) expect_walk(phase, "empty");
        // Checking after each single window shows the first one at which the figures part; 300
        // windows include the drop from factor 1.6 to 1.0 at k = 185.
        for (int w = 0; w < 300; ++w) {
            take_in(g_harm_live_test, 1, 4.0, 1);
            for (int phase = 0; phase < harm_record_phase_count(); ++phase) expect_walk(phase, "intake");
        }
    }
}

TEST_F(HarmCurrentStats, StartAfreshAfterAClearAndAfterALoad) {
    take_in(g_harm_live_test, 200, 3.0, 1);
    expect_walk(0, "before clear");
    harm_live_test_reset();
    expect_walk(0, "cleared");
    take_in(g_harm_live_test, 120, 8.0, 1);
    expect_walk(0, "refilled");

    HarmTestRecord one, two;
    take_in(one, 150, 2.0, 1);
    take_in(two, 90, 9.0, 2);
    store()[1] = one;
    store()[2] = two;
    g_harm_test_count = 2;
    g_current_test = &g_harm_loaded_test;
    // Each load puts a test of another length and current into the same object, so its address
    // alone cannot tell that the test has changed.
    for (int n : {1, 2, 1}) {
        ASSERT_TRUE(harm_load_stored_test(n));
        expect_walk(0, "loaded");
    }
    g_current_test = &g_harm_live_test;
    expect_walk(0, "live again");
}

}  // namespace
