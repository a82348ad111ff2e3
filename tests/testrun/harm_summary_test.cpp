// THC, PWHC, POHC and THD of records, tests and series; the reference current; crest factor
// and load checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/number_format.h"
#include "testrun/harm_summary.h"
#include "tests/testrun/harm_series_fixture.h"
#include "tests/testrun/scattered_harm_test.h"

namespace {

// Only H1 and the listed orders are written, so the expected figures count on every other value of
// a fresh HarmonicSample being zero. The list is applied after H1, so an entry for order 1 would
// replace it.
HarmonicSample record(double h1, std::initializer_list<std::pair<int, double>> orders) {
    HarmonicSample s;
    s.values[harm_order_value(1)] = h1;
    for (const auto& o : orders) s.values[harm_order_value(o.first)] = o.second;
    return s;
}

// One record is built to straddle the cut-off: 1 % of 10 A is 0.1 A, so H2 and H14 sit exactly on
// it and H3 just under. The tolerances allow for rounding only; letting H3 in would move the THC
// by far more than 1e-12.
TEST(RecordQuantities, OrdersBelowOnePercentOfIrefAreLeftOut) {
    // Iref 10 A: 0.1 A counts, just below does not; THD counts everything.
    const HarmonicSample r = record(1.0, {{2, 0.1}, {3, 0.0999}, {14, 0.1}, {13, 0.5}});
    // H2, H14 and H13 remain: the root of 0.27, about 0.52 A.
    EXPECT_NEAR(harm_thc_of_record(r, 10.0), std::sqrt(0.01 + 0.01 + 0.25), 1e-12);
    // Each squared current is weighted by its order before the root is taken. H2 passes the
    // cut-off but lies below order 14, so it adds nothing either.
    EXPECT_NEAR(harm_pwhc_of_record(r, 10.0), std::sqrt(14 * 0.01), 1e-12);  // H13 ignored, H14 x 14
    EXPECT_NEAR(harm_thd_percent(r), 100.0 * std::sqrt(0.01 + 0.0999 * 0.0999 + 0.01 + 0.25), 1e-9);
    // With no fundamental there is nothing to divide by, and the answer is 0 rather than infinity.
    EXPECT_EQ(harm_thd_percent(record(0.0, {{3, 1.0}})), 0.0);
    // Odd orders only: 0.3 and 0.4 give 0.5, and the 9.0 A at H22 would swamp the result if even
    // orders were counted. H21 and H39 are both included. No Iref is passed, so no one percent
    // cut-off applies here.
    EXPECT_NEAR(harm_pohc_of_record(record(1.0, {{21, 0.3}, {22, 9.0}, {39, 0.4}})), 0.5, 1e-12);
}

// A resistive load's distortion is a few 1e-13 %: it reads as nothing, in the notation of every
// other THD, never in exponent notation or with a sign.
TEST(RecordQuantities, AThdReadsInFixedNotationWithThreeDecimalsEverywhere) {
    // The negative case would print as "-0.000%" if the sign of a value rounded to zero were kept.
    // 123.45 shows that trailing zeros are written out, and 12.34567 that the third decimal is
    // rounded.
    struct Case {
        double percent;
        const char* uk;
        const char* french;
    } cases[] = {
        {5.256e-13, "0.000%", "0,000%"},
        {-1e-15, "0.000%", "0,000%"},
        {0.0, "0.000%", "0,000%"},
        {12.34567, "12.346%", "12,346%"},
        {123.45, "123.450%", "123,450%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uk);
        // The text form takes no stream and so no locale: it gives the decimal point, while the
        // comma appears only through a stream imbued with the French format.
        EXPECT_EQ(harm_thd_text(c.percent), c.uk);
        for (const int format : {NUM_FORMAT_UK, NUM_FORMAT_FRENCH}) {
            std::ostringstream out;
            imbue_number_format(out, format);
            // The stream is put in scientific notation with four digits on purpose. The THD must
            // ignore that and then put it back, which the 0.5 written afterwards shows: it has to
            // come out as 5.0000e-01, not 0.500.
            out.setf(std::ios::scientific, std::ios::floatfield);
            out.precision(4);
            harm_write_thd(out, c.percent);
            out << ' ' << 0.5;
            const bool uk = format == NUM_FORMAT_UK;
            EXPECT_EQ(out.str(), std::string(uk ? c.uk : c.french) + (uk ? " 5.0000e-01" : " 5,0000e-01"))
                << "the stream keeps its own notation after the THD";
        }
    }
}

// The end-of-test reply gives a THD with five digits; the last record measured it whole.
TEST(TestThd, AReplyThatRoundsTheLastRecordsThdTakesItWholeAndNoReplyTakesTheRecords) {
    // The two records have clearly different THDs, 120 % and about 303.0265 %, so a figure taken
    // from the first record would be noticed. The last one becomes 303.03 at five digits, which is
    // the first reply below; 303.10 cannot come from rounding it and is therefore kept as it
    // stands.
    const HarmonicSample first = record(1.0, {{3, 1.2}}), last = record(1.0, {{3, 3.0302488}, {5, 0.01}});
    const double last_thd = harm_thd_percent(last);  // 303.026...
    struct Case {
        const char* name;
        double reply;
        int records;
        double expected;
    } const cases[] = {
        {"the reply rounded", 303.03, 2, last_thd},
        {"a reply that says otherwise", 303.10, 2, 303.10},
        {"no reply: the last record", 0.0, 2, last_thd},
        {"no reply and no record", 0.0, 0, 0.0},
    };
    // This test has no fixture to restore the settings, so it saves the kind itself. The checks in
    // the loop are EXPECTs, which do not leave the function, so the line that puts the kind back
    // is reached even when one fails.
    const int saved_kind = g_test_kind;
    g_test_kind = KIND_HARM_2014;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HarmTestRecord t;
        if (c.records) {
            t.records.push_back(first);
            t.records.push_back(last);
        }
        t.current_thd[0] = c.reply;
        // The reply and the records must both be in place before this call, since it compares the
        // one with the other.
        harm_take_whole_thds(t);
        // Compared for equality, without a tolerance: the record's own THD must be taken over with
        // all its digits, not a value near it.
        EXPECT_EQ(harm_test_thd(t, 0), c.expected);
    }
    g_test_kind = saved_kind;
}

// With 10 A specified, 9.2 is 8 % off and gives 10, while 8.8 is 12 % off and stays as measured
// unless the override is ticked. 11.0 lies exactly ten percent above and still gives 10. In mode 1
// the specified current is not used, so 9.2 stays 9.2.
TEST_F(HarmSeries, ReferenceCurrentTakesSpecifiedAmpsWithinTenPercent) {
    struct Case {
        double measured;
        int mode;
        bool override_ticked;
        double expected;
    } cases[] = {
        {9.2, 2, false, 10.0}, {8.8, 2, false, 8.8}, {8.8, 2, true, 10.0}, {9.2, 1, false, 9.2}, {11.0, 2, false, 10.0},
    };
    for (const Case& c : cases) {
        HarmTestRecord t;
        // One window only, so its current is at once the mean and the maximum of the test.
        add_window(t, c.measured, 1.0, {});
        g_harmonics_settings.Mode = c.mode;
        g_harmonics_settings.Amps = 10.0;
        g_iec60974_override = c.override_ticked;
        EXPECT_NEAR(harm_reference_current(t, 0), c.expected, 1e-12) << c.measured;
    }
}

TEST_F(HarmSeries, MeansAndMaximaOverOneTest) {
    add_window(g_harm_live_test, 10.0, 1.0, {{3, 1.0}, {21, 0.3}});
    add_window(g_harm_live_test, 10.0, 1.0, {{3, 3.0}, {21, 0.4}});
    // The mean is taken over the THC of each window, not from a mean spectrum: that would have H3
    // at 2.0 and H21 at 0.35 and give about 2.030 instead of 2.035.
    EXPECT_NEAR(harm_mean_thc_current(0), (std::sqrt(1.09) + std::sqrt(9.16)) / 2, 1e-12);
    EXPECT_NEAR(harm_max_pohc_current(0), 0.4, 1e-12);
    EXPECT_NEAR(harm_mean_pwhc_current(0), (std::sqrt(21 * 0.09) + std::sqrt(21 * 0.16)) / 2, 1e-12);
    // A test with no records gives 0, not the NaN of dividing zero by zero.
    EXPECT_EQ(harm_mean_thc_of(HarmTestRecord{}, 0), 0.0);
}

TEST_F(HarmSeries, StoredTestOutsideTheSeriesGivesMinusOneAndLoadsNothing) {
    HarmTestRecord t;
    add_window(t, 1.0, 1.0, {{3, 0.5}});
    store()[1] = t;
    g_harm_test_count = 1;
    // Test numbers run from 1 to the count, so 0 and 2 are the nearest numbers outside. A THC is a
    // root and cannot be negative, which lets -1 stand for "no such test".
    EXPECT_EQ(harm_max_thc_of_test(0, 0), -1.0);
    EXPECT_EQ(harm_max_thc_of_test(2, 0), -1.0);
    // The range is checked before the loader is called; the fixture's loader counts each call,
    // even one that finds nothing.
    EXPECT_EQ(loads(), 0);
    EXPECT_NEAR(harm_max_thc_of_test(1, 0), 0.5, 1e-12);
}

TEST_F(HarmSeries, WalkingStoredTestsPutsBackWhatWasShown) {
    HarmTestRecord one, two;
    add_window(one, 1.0, 1.0, {{3, 0.5}, {21, 0.2}});
    add_window(two, 1.0, 1.0, {{3, 0.7}, {21, 0.1}});
    two.limit[0].values[harm_order_value(21)] = 0.3;
    two.limit[0].values[harm_order_value(23)] = 0.4;
    store()[1] = one;
    store()[2] = two;
    g_harm_test_count = 2;
    g_harm_current_test_index = 1;
    // Test 1 is loaded as the one being shown, and then the current test is pointed at the live
    // one. The two differ, so the checks at the end can tell whether each was put back on its own.
    harm_load_stored_test(1);
    g_current_test = &g_harm_live_test;

    // The root of 0.7 and 0.1 squared comes from test 2, so a different test from the one shown
    // has to be read.
    EXPECT_NEAR(harm_mean_thc_of_test(2, 0), std::sqrt(0.49 + 0.01), 1e-12);
    EXPECT_NEAR(harm_mean_pohc_of_test(2, 0), 0.1, 1e-12);
    EXPECT_NEAR(harm_max_pohc_of_test(1, 0), 0.2, 1e-12);
    // The limits of the single orders combine as the currents do: 0.3 at H21 and 0.4 at H23 give
    // 0.5.
    EXPECT_NEAR(harm_pohc_limit_of_test(2, 0), 0.5, 1e-12);
    EXPECT_EQ(g_current_test, &g_harm_live_test);
    // H3 would read 0.7 here if test 2 had been left in the loaded record.
    EXPECT_NEAR(g_harm_loaded_test.records[0].values[harm_order_value(3)], 0.5, 1e-12);
}

// Reports print this as "Average THC": a true mean over every record of every test.
TEST_F(HarmSeries, AverageThcOverTheSeriesIsAMean) {
    // The tests have one and three records so that the weighting shows: over records the mean is
    // 10 / 4 = 2.5, while a mean of the two test means would be 2.0. At 100 A the cut-off is 1.0
    // A, so the H3 of the first test counts only because the cut-off itself is included.
    HarmTestRecord one, two;
    add_window(one, 100.0, 1.0, {{3, 1.0}});
    for (int k = 0; k < 3; ++k) add_window(two, 100.0, 1.0, {{3, 3.0}});
    store()[1] = one;
    store()[2] = two;
    g_harm_test_count = 2;
    EXPECT_NEAR(harm_mean_thc_all_tests(0), (1.0 + 3 * 3.0) / 4, 1e-12);
    // The second test stays in the store but is now outside the series, so a mean kept from the
    // call before would be wrong here.
    g_harm_test_count = 1;
    EXPECT_NEAR(harm_mean_thc_all_tests(0), 1.0, 1e-12);
}

TEST_F(HarmSeries, SeriesSpectraAndMaxima) {
    HarmTestRecord one, two;
    for (int k = 0; k < 150; ++k) add_window(one, -2.0, 1.0, {{3, 0.1}});  // over-range sign: summed by magnitude
    one.averaging_limit = 120;
    add_window(two, 1.0, 2.0, {{3, 0.4}, {40, 5.0}});
    // The record is copied out, changed and handed back through set. That leaves the test's
    // running sums and maxima as add_window made them, so the 300 W and its power factor can be
    // found only by reading the records.
    HarmonicSample first = two.records[0];
    first.values[HV_ACTIVE_POWER] = 300.0;
    first.values[HV_POWER_FACTOR] = 0.9;
    two.records.set(0, first);
    add_window(two, 1.0, 1.0, {});
    store()[1] = one;
    store()[2] = two;
    g_harm_test_count = 2;

    HarmonicSample sums;
    // 120 of the 150 windows of the first test, cut by its averaging limit, plus both windows of
    // the second.
    EXPECT_EQ(harm_average_spectrum_all(sums, 0), 122);
    EXPECT_NEAR(sums.values[HV_CURRENT_RMS], 120 * 2.0 + 2.0, 1e-9);

    HarmonicSample maxima;
    double pf = 0.0;
    harm_max_spectrum_all(maxima, 0, &pf);
    // The magnitude of the -2.0 A windows; a signed comparison would give 1.0 from the second
    // test.
    EXPECT_EQ(maxima.values[HV_CURRENT_RMS], 2.0);
    EXPECT_EQ(maxima.values[harm_order_value(40)], 5.0);
    // This is the power factor of the window with the highest active power, not a maximum of its
    // own.
    EXPECT_EQ(pf, 0.9);
    // H40 counts in a THD, and the fundamental is that of the same window, 2.0: about 250.8 %,
    // against 10 % in the first test.
    EXPECT_NEAR(harm_max_thd_all_tests(0), 100.0 * std::sqrt(0.16 + 25.0) / 2.0, 1e-9);
}

TEST_F(HarmSeries, MinimumOverASpanAndCrestFactorMean) {
    HarmTestRecord t;
    EXPECT_EQ(harm_min_record_value(t, 0, 5, HV_CURRENT_RMS), 0.0);
    for (double a : {3.0, 1.0, 2.0}) add_window(t, a, 1.0, {});
    EXPECT_EQ(harm_min_record_value(t, 0, 2, HV_CURRENT_RMS), 1.0);
    // Starting from the last record, the 1.0 before it is no longer seen.
    EXPECT_EQ(harm_min_record_value(t, 2, 2, HV_CURRENT_RMS), 2.0);
    // The sum is overwritten to fix the mean: add_window has counted three windows, and 2.82 / 3
    // is 0.94.
    t.sum[0].values[HV_VOLTAGE_CREST] = 2.82;
    EXPECT_NEAR(harm_phase_summary_mean(t, 0), 0.94, 1e-12);
    EXPECT_EQ(harm_phase_summary_mean(HarmTestRecord{}, 0), 0.0);
}

// For the 2018 kind, classes 3 and 4 are held to a window: 1.40 and 1.42 pass, 1.39 and 1.43 do
// not. Classes 1, 2 and 7 pass with values outside it, as does class 3 under the 2011 kind.
TEST_F(HarmSeries, CrestFactorWindowByClassAndKind) {
    struct Case {
        int kind, cls;
        double cf;
        bool ok;
    } cases[] = {
        {KIND_HARM_2018, 4, 1.43, false}, {KIND_HARM_2018, 2, 1.43, true},  {KIND_HARM_2018, 4, 1.40, true},
        {KIND_HARM_2018, 4, 1.42, true},  {KIND_HARM_2018, 3, 1.39, false}, {KIND_HARM_2018, 1, 1.2, true},
        {KIND_HARM_2018, 7, 1.2, true},   {KIND_HARM_HC_2011, 3, 1.2, true},
    };
    for (const Case& c : cases) {
        g_test_kind = c.kind;
        g_harmonics_settings.Class = c.cls;
        EXPECT_EQ(harm_crest_factor_ok(c.cf), c.ok) << c.cls << " " << c.cf;
    }
}

TEST(DutDetection, AHarmonicAboveTheFundamentalIsNoLoad) {
    EXPECT_TRUE(harm_dut_detected(record(1.0, {{3, 0.9}}), false));
    EXPECT_FALSE(harm_dut_detected(record(1.0, {{3, 1.1}}), false));
    // The very record refused above is accepted once the second argument is true.
    EXPECT_TRUE(harm_dut_detected(record(1.0, {{3, 1.1}}), true));
}

}  // namespace

namespace {

// The seed is passed by reference, so tests built one after another can draw on one sequence;
// building them in another order could change their contents and with them the expected digests.
HarmTestRecord scattered_series_test(int n, int windows, std::uint64_t& seed) {
    HarmTestRecord t = ::scattered_three_phase_test(n, windows, seed, true);
    // The limits differ by order and by phase, H21 having 0.31 on the first phase and 2.31 on the
    // third, so a mix-up of phases changes the result.
    for (int p = 0; p < 3; ++p)
        for (int o = 21; o <= 39; o += 2) t.limit[p].values[harm_order_value(o)] = 0.1 + 0.01 * o + p;
    return t;
}

} // namespace

// Every summary of every test and phase of a long scattered series, under each way of taking
// Iref, bit for bit as it was: the digest of their bit patterns is what they gave before the
// summaries were gathered in one pass.
TEST_F(HarmSeries, EverySummaryOfAScatteredSeriesKeepsItsValue) {
    g_test_kind = KIND_HARM_2014_3PH;
    std::uint64_t seed = 99;
    store()[1] = scattered_series_test(1, 150, seed);
    store()[2] = scattered_series_test(2, 170, seed);
    store()[2].averaging_limit = 120;
    store()[3] = scattered_series_test(3, 100, seed);
    g_harm_test_count = 3;
    struct Case {
        int mode;
        double amps;
        bool override_ticked;
        std::uint64_t digest;
    } cases[] = {
        {1, 0.0, false, 0xad22783ede10f4beULL},
        {2, 5.1, false, 0xd5b0cd585e66ad57ULL},   // within 10 % of phase 2's current
        {2, 20.0, true, 0xed25d06e4ec8ae9fULL},
    };
    for (const Case& c : cases) {
        g_harmonics_settings.Mode = c.mode;
        g_harmonics_settings.Amps = c.amps;
        g_iec60974_override = c.override_ticked;
        std::uint64_t digest = 14695981039346656037ULL;
        std::string shown;
        // Each value goes in byte by byte, lowest byte first, and the digest depends on the order
        // of the calls. Adding, removing or moving a take therefore changes all three expected
        // digests. The label is only for the printed list and does not enter the digest.
        auto take = [&](const char* what, double v) {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
            for (int k = 0; k < 8; ++k) digest = (digest ^ ((bits >> (8 * k)) & 0xff)) * 1099511628211ULL;
            char line[96];
            // The %a form writes a double exactly in hexadecimal, so the lists of two runs can be
            // compared to find the value that changed.
            std::snprintf(line, sizeof line, "%s %a\n", what, v);
            shown += line;
        };
        for (int p = 0; p < 3; ++p) {
            // Numbers 0 and 4 lie just outside the three tests, so the answers given there are
            // part of the digest too.
            for (int n = 0; n <= 4; ++n) {
                take("max thc", harm_max_thc_of_test(n, p));
                take("mean thc", harm_mean_thc_of_test(n, p));
                take("max pwhc", harm_max_pwhc_of_test(n, p));
                take("mean pwhc", harm_mean_pwhc_of_test(n, p));
                take("max pohc", harm_max_pohc_of_test(n, p));
                take("mean pohc", harm_mean_pohc_of_test(n, p));
                take("pohc limit", harm_pohc_limit_of_test(n, p));
            }
            take("mean thc all", harm_mean_thc_all_tests(p));
            take("max thd all", harm_max_thd_all_tests(p));
            HarmonicSample average, maximum;
            take("average count", harm_average_spectrum_all(average, p));
            double pf = -1.0;
            harm_max_spectrum_all(maximum, p, &pf);
            take("pf at max power", pf);
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                take("average", average.values[v]);
                take("maximum", maximum.values[v]);
            }
        }
        EXPECT_EQ(digest, c.digest) << "mode " << c.mode << std::hex << " digest 0x" << digest << "\n" << shown;
    }
}

namespace {

// The summaries of phase p of the stored series taken the plain way: every record in order,
// one at a time, as a single walk would.
struct PlainSeries {
    // One entry for each test in order, so test n is at index n - 1.
    std::vector<double> thc_max, thc_mean, pwhc_max, pwhc_mean, pohc_max, pohc_mean;
    double thc_all = 0.0, thd_max = 0.0, pf = -1.0;
    int average_count = 0;
    HarmonicSample average{}, maximum{};
};

// Reads the fixture's store directly, without the loader, and uses the library only for the
// figures of single records and for Iref. Every test needs at least one record, because the means
// divide by the count.
PlainSeries plain_series(int phase) {
    PlainSeries out;
    double thc_total_all = 0.0;
    long records_all = 0;
    for (int n = 1; n <= g_harm_test_count; ++n) {
        const HarmTestRecord& t = HarmSeries::store()[n];
        const double iref = harm_reference_current(t, phase);
        double thc_max = 0, thc_total = 0, pwhc_max = 0, pwhc_total = 0, pohc_max = 0, pohc_total = 0;
        for (int k = 0; k < t.record_count; ++k) {
            // The three phases of a window lie next to each other: window 10 of phase 2 is record
            // 32.
            const HarmonicSample r = t.records[static_cast<std::size_t>(3 * k + phase)];
            const double thc = harm_thc_of_record(r, iref), pwhc = harm_pwhc_of_record(r, iref);
            const double pohc = harm_pohc_of_record(r);
            // With the running maximum as first argument, std::max keeps it when the new value is
            // NaN. The total below does take the NaN, so the mean of that test becomes NaN while
            // its maximum stays a number.
            thc_max = std::max(thc_max, thc);
            thc_total += thc;
            pwhc_max = std::max(pwhc_max, pwhc);
            pwhc_total += pwhc;
            pohc_max = std::max(pohc_max, pohc);
            pohc_total += pohc;
            // Added record by record across the tests, not from the totals of each: floating-point
            // sums depend on the order of adding, and the last bits could differ.
            thc_total_all += thc;
            ++records_all;
            out.thd_max = std::max(out.thd_max, harm_thd_percent(r));
            // A limit of 1500 averages windows 0 to 1499; zero means no limit. The maxima and the
            // THC figures still take every window.
            const bool averaged = !(t.averaging_limit > 0 && k >= t.averaging_limit);
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                const bool magnitude = v == HV_VOLTAGE_RMS || v == HV_CURRENT_RMS || v == HV_VOLTAGE_CREST ||
                                       v == HV_CURRENT_CREST;
                const double x = magnitude ? std::fabs(r.values[v]) : r.values[v];
                if (averaged) out.average.values[v] += x;
                // Written as "skip if not greater" because of NaN: the comparison is then false,
                // so a NaN becomes the maximum, and the next value replaces it whatever its size.
                // Turning this into "if greater" would give other figures.
                if (x <= out.maximum.values[v]) continue;
                out.maximum.values[v] = x;
                if (v == HV_ACTIVE_POWER) out.pf = r.values[HV_POWER_FACTOR];
            }
            if (averaged) ++out.average_count;
        }
        const double c = t.record_count;
        out.thc_max.push_back(thc_max);
        out.thc_mean.push_back(thc_total / c);
        out.pwhc_max.push_back(pwhc_max);
        out.pwhc_mean.push_back(pwhc_total / c);
        out.pohc_max.push_back(pohc_max);
        out.pohc_mean.push_back(pohc_total / c);
    }
    out.thc_all = thc_total_all / static_cast<double>(records_all);
    return out;
}

// Comparing bits lets a NaN match the same NaN and tells -0.0 from 0.0, neither of which == does.
std::uint64_t bits_of(double v) { return std::bit_cast<std::uint64_t>(v); }

} // namespace

// Tests long enough to be walked in many pieces, with NaNs and infinities where an analyser
// might send them and an averaging limit inside a piece, give every summary bit for bit as a
// plain walk of the records in order does, whether in a report (figures kept) or not.
TEST_F(HarmSeries, LongTestsWalkedInPiecesGiveThePlainWalksFigures) {
    g_test_kind = KIND_HARM_2014_3PH;
    std::uint64_t seed = 7;
    store()[1] = scattered_series_test(1, 9000, seed);
    store()[2] = scattered_series_test(2, 2100, seed);
    store()[2].averaging_limit = 1500;
    store()[3] = scattered_series_test(3, 4500, seed);
    // The places are chosen with care. The 1e6 W in window 2000 of test 2 lies past its averaging
    // limit of 1500, so it must reach the maximum but not the average. Window 4499 is the last of
    // test 3 and window 0 its first. The 50 W comes a hundred windows after the NaN in the same
    // value, to see how the maximum goes on from there.
    struct Odd {
        int test, window, phase, value;
        double x;
    } odd[] = {
        {1, 4200, 0, HV_ACTIVE_POWER, std::nan("")},   {1, 4300, 0, HV_ACTIVE_POWER, 50.0},
        {1, 5000, 1, harm_order_value(5), -HUGE_VAL},  {1, 7000, 2, HV_FREQUENCY, std::nan("")},
        {2, 10, 0, HV_CURRENT_RMS, std::nan("")},      {2, 2000, 1, HV_ACTIVE_POWER, 1e6},
        {3, 4499, 0, harm_order_value(3), HUGE_VAL},   {3, 0, 2, HV_POWER_FACTOR, -0.0},
    };
    for (const Odd& o : odd) {
        HarmonicSample r = store()[o.test].records[static_cast<std::size_t>(3 * o.window + o.phase)];
        r.values[o.value] = o.x;
        store()[o.test].records.set(static_cast<std::size_t>(3 * o.window + o.phase), r);
    }
    g_harm_test_count = 3;
    for (const bool in_report : {false, true}) {
        std::optional<HarmPrivateTests> report;
        HarmPrivateTestReader program_reader = nullptr;
        if (in_report) {
            // The reader is installed before the report object is made, so the report finds the
            // fixture's tests from the start.
            program_reader = harm_set_private_test_reader([](int n, HarmTestRecord& out) {
                out = store()[n];
                return true;
            });
            report.emplace();
        }
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(testing::Message() << "phase " << p << (in_report ? " in a report" : ""));
            const PlainSeries want = plain_series(p);
            for (int n = 1; n <= 3; ++n) {
                const std::size_t i = static_cast<std::size_t>(n - 1);
                EXPECT_EQ(bits_of(harm_max_thc_of_test(n, p)), bits_of(want.thc_max[i])) << n;
                EXPECT_EQ(bits_of(harm_mean_thc_of_test(n, p)), bits_of(want.thc_mean[i])) << n;
                EXPECT_EQ(bits_of(harm_max_pwhc_of_test(n, p)), bits_of(want.pwhc_max[i])) << n;
                EXPECT_EQ(bits_of(harm_mean_pwhc_of_test(n, p)), bits_of(want.pwhc_mean[i])) << n;
                EXPECT_EQ(bits_of(harm_max_pohc_of_test(n, p)), bits_of(want.pohc_max[i])) << n;
                EXPECT_EQ(bits_of(harm_mean_pohc_of_test(n, p)), bits_of(want.pohc_mean[i])) << n;
            }
            EXPECT_EQ(bits_of(harm_mean_thc_all_tests(p)), bits_of(want.thc_all));
            EXPECT_EQ(bits_of(harm_max_thd_all_tests(p)), bits_of(want.thd_max));
            HarmonicSample average, maximum;
            EXPECT_EQ(harm_average_spectrum_all(average, p), want.average_count);
            // The same starting value as in PlainSeries, so the two agree even if no window sets a
            // power factor.
            double pf = -1.0;
            harm_max_spectrum_all(maximum, p, &pf);
            EXPECT_EQ(bits_of(pf), bits_of(want.pf));
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                EXPECT_EQ(bits_of(average.values[v]), bits_of(want.average.values[v])) << "value " << v;
                EXPECT_EQ(bits_of(maximum.values[v]), bits_of(want.maximum.values[v])) << "value " << v;
            }
        }
        // The report goes first and the program's reader comes back after it, so the report never
        // exists alongside a reader other than the fixture's.
        report.reset();
        if (in_report) harm_set_private_test_reader(program_reader);
    }
}
