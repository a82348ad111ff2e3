// Repeatability extremes, allowance and difference of an order, and the choice of the pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "testrun/repeatability.h"
#include "tests/testrun/harm_series_fixture.h"

namespace {

class Repeatability : public HarmSeries {
protected:
    void SetUp() override {
        HarmSeries::SetUp();
        saved_limit_ = g_repeatability_limit;
        g_repeatability_limit = 0.05;
        harm_repeatability_reset();
    }
    void TearDown() override {
        g_repeatability_limit = saved_limit_;
        harm_repeatability_reset();
        HarmSeries::TearDown();
    }

    // A finished test: one window of the given mean current, every order averaging avg, with
    // limit 1 A on orders 2..40.
    static HarmTestRecord finished(double current, double avg, std::uint64_t start) {
        HarmTestRecord t;
        add_window(t, current, 1.0, {});
        for (int i = 0; i < HARM_ORDERS; ++i) t.results[0][i][HR_AVERAGE] = avg;
        for (int n = 2; n <= HARM_ORDERS; ++n) t.limit[0].values[harm_order_value(n)] = 1.0;
        t.start_time = start;
        return t;
    }

private:
    double saved_limit_ = 0.0;
};

TEST_F(Repeatability, ResetLeavesEmptyExtremes) {
    EXPECT_EQ(g_repeatability_extremes[0].lower[5], 2147483647.0);
    EXPECT_EQ(g_repeatability_extremes[0].higher[5], -1.0);
    EXPECT_EQ(g_repeatability_extremes[1].higher[5], 0.0);  // single-phase kind: phase 2 untouched
}

TEST_F(Repeatability, OneTestSetsBothExtremesToItsFlooredAverage) {
    g_harm_live_test = finished(2.0, 0.004, 1);
    store()[1] = g_harm_live_test;
    g_harm_test_count = 1;
    g_harm_current_test_index = 1;
    harm_repeatability_update();
    const RepeatabilityRecord& r = g_repeatability_extremes[0];
    EXPECT_EQ(r.changed, 1);
    EXPECT_DOUBLE_EQ(r.lower[3], 0.012);  // 4 mA lifted to 0.6 % of 2 A
    EXPECT_DOUBLE_EQ(r.higher[3], 0.012);
    EXPECT_EQ(r.lower_test[3], 1);
    EXPECT_EQ(r.higher_test[3], 1);
    EXPECT_EQ(harm_order_value(r, 4, REPEAT_DIFFERENCE, 0), 0.0f);
    EXPECT_EQ(harm_order_value(r, 4, REPEAT_WITHIN, 0), 1.0f);
    EXPECT_TRUE(harm_orders_zero_check(r, 0));
}

TEST_F(Repeatability, SmallAveragesAreFlooredBeforeComparing) {
    struct Case {
        double current;
        double lo, hi;
        float difference;
    } cases[] = {{0.5, 0.002, 0.004, 0.0f}, {2.0, 0.002, 0.004, 0.0f}, {1.0, 0.1, 0.15, 0.05f}};
    for (const Case& c : cases) {
        store()[1] = finished(c.current, c.lo, 1);
        store()[2] = finished(c.current, c.hi, 2);
        RepeatabilityRecord r;
        harm_repeat_compare(store()[1], 1, store()[2], 2, 0, r);
        EXPECT_EQ(r.higher_test[4], 2);
        EXPECT_EQ(r.lower_test[4], 1);
        EXPECT_NEAR(harm_order_value(r, 5, REPEAT_DIFFERENCE, 0), c.difference, 1e-6) << c.current;
    }
    EXPECT_DOUBLE_EQ(harm_floored_average(0.002, 2.0), 0.012);
    EXPECT_DOUBLE_EQ(harm_floored_average(0.002, 0.5), 0.005);
}

TEST_F(Repeatability, AllowanceAndWithinEdges) {
    RepeatabilityRecord r;
    r.higher[2] = 0.0;  // two averages of exactly 0 give no difference
    r.lower[2] = 0.0;
    EXPECT_EQ(harm_order_value(r, 3, REPEAT_DIFFERENCE, 0), 0.0f);
    // A compared test without records has no limits: allowance 0, so any difference is within.
    r.higher[2] = 5.0;
    r.lower_test[2] = 1;
    r.higher_test[2] = 2;
    store()[1] = finished(1.0, 0.1, 1);
    store()[2] = HarmTestRecord{};
    store()[2].limit[0].values[harm_order_value(3)] = 1.0;
    g_harm_test_count = 2;
    EXPECT_EQ(harm_order_value(r, 3, REPEAT_ALLOWANCE, 0), 0.0f);
    EXPECT_EQ(harm_order_value(r, 3, REPEAT_WITHIN, 0), 1.0f);
    store()[2] = finished(1.0, 0.1, 2);
    EXPECT_FLOAT_EQ(harm_order_value(r, 3, REPEAT_ALLOWANCE, 0), 0.05f);
    EXPECT_EQ(harm_order_value(r, 3, REPEAT_WITHIN, 0), 0.0f);
    EXPECT_FALSE(harm_orders_zero_check(r, 0));
}

// A fridge's table shows each order's allowance at both fractions: each is its fraction of the
// lower of the two tests' limits, and reading them judges nothing at another limit than the one
// in force.
TEST_F(Repeatability, AnAllowanceAtAFractionLeavesTheLimitInForce) {
    constexpr double kLowerLimit = 0.5;
    RepeatabilityRecord r;
    r.lower[2] = 0.100;
    r.higher[2] = 0.130;  // 30 mA apart: within 10 % of 0.5 A, not within 5 %
    r.lower_test[2] = 1;
    r.higher_test[2] = 2;
    store()[1] = finished(1.0, 0.1, 1);
    store()[2] = finished(1.0, 0.1, 2);
    store()[2].limit[0].values[harm_order_value(3)] = kLowerLimit;
    g_harm_test_count = 2;
    for (const double in_force : {REPEATABILITY_LIMIT_MET, REPEATABILITY_LIMIT_NOT_MET}) {
        SCOPED_TRACE(in_force);
        g_repeatability_limit = in_force;
        for (const double fraction : {REPEATABILITY_LIMIT_MET, REPEATABILITY_LIMIT_NOT_MET})
            EXPECT_FLOAT_EQ(harm_order_allowance_at(r, 3, 0, fraction), static_cast<float>(fraction * kLowerLimit));
        EXPECT_FLOAT_EQ(harm_order_value(r, 3, REPEAT_ALLOWANCE, 0), static_cast<float>(in_force * kLowerLimit));
        EXPECT_EQ(harm_repeat_row(r, 3, 0).within, in_force == REPEATABILITY_LIMIT_NOT_MET);
    }
}

// The phase's mark and its rows agree: an order under both floors shows N/A however far apart the
// two tests' floors lie (here 6 mA and 60 mA, against a 5 mA allowance), the fundamental has no
// row, and the mark fails exactly when a shown row does.
TEST_F(Repeatability, TheMarkFailsExactlyWhenAShownRowFails) {
    constexpr int kOrder = 7;
    struct Case {
        const char* what;
        double first, second;  // order 7's averages in the two tests
        int failing_rows;
    } const cases[] = {
        {"every order under both floors", 0.001, 0.002, 0},
        {"order 7 alike in both tests", 0.2, 0.2, 0},
        {"order 7 beyond its allowance", 0.2, 0.3, 1},
    };
    auto run = [](double mean_current, double order_average, std::uint64_t start) {
        HarmTestRecord t;
        add_window(t, mean_current, mean_current, {});
        t.results[0][0][HR_AVERAGE] = mean_current;
        t.limit[0].values[harm_order_value(1)] = 0.1;
        for (int n = 2; n <= HARM_ORDERS; ++n) {
            t.results[0][n - 1][HR_AVERAGE] = 0.001;
            t.limit[0].values[harm_order_value(n)] = 0.1;
        }
        t.results[0][kOrder - 1][HR_AVERAGE] = order_average;
        t.start_time = start;
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store()[1] = run(1.0, c.first, 10);
        store()[2] = run(10.0, c.second, 20);
        g_harm_test_count = 2;
        g_harm_current_test_index = 2;
        harm_repeatability_reset();
        harm_repeatability_update();
        const RepeatabilityRecord& r = g_repeatability_extremes[0];
        int failing = 0;
        for (int n = REPEAT_FIRST_SHOWN_ORDER; n <= HARM_ORDERS; ++n) {
            const RepeatabilityRow row = harm_repeat_row(r, n, 0);
            EXPECT_EQ(row.ignored, n != kOrder || c.first < 0.006) << n;
            failing += row.within ? 0 : 1;
        }
        EXPECT_EQ(failing, c.failing_rows);
        EXPECT_EQ(harm_orders_zero_check(r, 0), failing == 0);
    }
}

// Each average is lifted to the floor of its own test (0.6 % of 2.1465 A is 12.879 mA, of 1.7737 A
// 10.642 mA), and the two are ranked as lifted: the lowest never reads above the highest, and an
// average under its floor counts as that floor however far under it lies.
TEST_F(Repeatability, TheLowestNeverReadsAboveTheHighest) {
    constexpr int kOrder = 5;
    constexpr double kLarge = 2.1465, kSmall = 1.7737;
    constexpr double kLargeFloor = 0.006 * kLarge, kSmallFloor = 0.006 * kSmall;
    struct Case {
        const char* what;
        double current[2], average[2];  // tests 1 and 2: mean current and order 5
        int lowest_test;
        double lowest, highest;  // as shown
        bool lowest_marked, highest_marked, ignored;
    } const cases[] = {
        {"both under their floors, the smaller average's the larger", {kLarge, kSmall}, {0.002, 0.003}, 2, kSmallFloor,
         kLargeFloor, true, true, true},
        {"far under the larger floor", {kLarge, kSmall}, {0.002, 0.011}, 2, 0.011, kLargeFloor, false, true, false},
        {"just under the larger floor", {kLarge, kSmall}, {0.012, 0.011}, 2, 0.011, kLargeFloor, false, true, false},
        {"under its floor, below a measured average", {kLarge, kSmall}, {0.012, 0.014}, 1, kLargeFloor, 0.014, true,
         false, false},
        {"under the smaller floor", {kSmall, kLarge}, {0.002, 0.020}, 1, kSmallFloor, 0.020, true, false, false},
    };
    auto run = [](double current, double average, std::uint64_t start) {
        HarmTestRecord t;
        add_window(t, current, current, {});
        t.results[0][kOrder - 1][HR_AVERAGE] = average;
        t.limit[0].values[harm_order_value(kOrder)] = 1.0;
        t.start_time = start;
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store()[1] = run(c.current[0], c.average[0], 10);
        store()[2] = run(c.current[1], c.average[1], 20);
        RepeatabilityRecord r;
        harm_repeat_compare(store()[1], 1, store()[2], 2, 0, r);
        EXPECT_EQ(r.lower_test[kOrder - 1], c.lowest_test);
        EXPECT_EQ(r.higher_test[kOrder - 1], 3 - c.lowest_test);
        const RepeatabilityRow row = harm_repeat_row(r, kOrder, 0);
        const double lowest = row.lower_floored ? row.lower_floor : r.lower[kOrder - 1];
        const double highest = row.higher_floored ? row.higher_floor : r.higher[kOrder - 1];
        EXPECT_NEAR(lowest, c.lowest, 1e-9);
        EXPECT_NEAR(highest, c.highest, 1e-9);
        EXPECT_EQ(row.lower_floored, c.lowest_marked);
        EXPECT_EQ(row.higher_floored, c.highest_marked);
        EXPECT_EQ(row.ignored, c.ignored);
        const double difference = c.ignored ? 0.0 : c.highest - c.lowest;
        EXPECT_NEAR(row.difference, difference, 1e-7) << "the shown values subtract to the difference";
        EXPECT_TRUE(row.within);
    }
}

// A Class D series: each test's limits follow its power (300, 250 and 200 W) and tests 2 and 3 are
// the closer pair. Their order 39 differs by 4 % of test 1's limit, 4.8 % of test 2's and 6 % of
// test 3's: it fails against the lower of the pair's two limits, whichever test is shown when the
// series is evaluated and whichever is loaded when its rows are read.
TEST_F(Repeatability, TheAllowancePairAndVerdictsDoNotDependOnTheTestShown) {
    constexpr int kOrder = 39;
    constexpr double kPowers[] = {300.0, 250.0, 200.0};
    constexpr double kMainsVolts = 230.0;
    auto run = [&](int n) {
        HarmTestRecord t;
        const double current = kPowers[n - 1] / kMainsVolts;
        add_window(t, current, current, {});
        for (int order = 2; order <= HARM_ORDERS; ++order) {
            t.results[0][order - 1][HR_AVERAGE] = n == 1 ? 0.5 : 0.3;
            // Class D limits the odd orders alone.
            t.limit[0].values[harm_order_value(order)] = order % 2 ? kPowers[n - 1] / kPowers[0] : 0.0;
        }
        if (n == 3) t.results[0][kOrder - 1][HR_AVERAGE] += 0.04;
        t.start_time = 10u * static_cast<std::uint64_t>(n);
        return t;
    };
    for (int n = 1; n <= 3; ++n) store()[n] = run(n);
    g_harm_test_count = 3;

    struct Seen {
        std::vector<float> values;  // per order: the row's allowance, difference and verdict, kinds 1 to 3
        std::vector<int> tests;     // per order: the tests of the lower and the higher average
        bool mark = true;
    };
    auto evaluate = [](int shown, int loaded) {
        g_harm_current_test_index = shown;
        harm_load_stored_test(shown);
        g_current_test = &g_harm_loaded_test;
        harm_repeatability_reset();
        harm_repeatability_update();
        harm_load_stored_test(loaded);
        const RepeatabilityRecord& r = g_repeatability_extremes[0];
        Seen seen;
        for (int n = REPEAT_FIRST_SHOWN_ORDER; n <= HARM_ORDERS; ++n) {
            const RepeatabilityRow row = harm_repeat_row(r, n, 0);
            seen.values.insert(seen.values.end(), {row.allowance, row.difference, row.within ? 1.0f : 0.0f});
            for (int kind = REPEAT_ALLOWANCE; kind <= REPEAT_WITHIN; ++kind) seen.values.push_back(harm_order_value(r, n, kind, 0));
            seen.tests.insert(seen.tests.end(), {r.lower_test[n - 1], r.higher_test[n - 1]});
        }
        seen.mark = harm_orders_zero_check(r, 0);
        return seen;
    };

    const Seen last = evaluate(3, 3);
    const RepeatabilityRecord& r = g_repeatability_extremes[0];
    EXPECT_EQ(r.lower_test[kOrder - 1], 2);
    EXPECT_EQ(r.higher_test[kOrder - 1], 3);
    EXPECT_FLOAT_EQ(harm_order_value(r, kOrder, REPEAT_ALLOWANCE, 0), static_cast<float>(0.05 * kPowers[2] / kPowers[0]));
    EXPECT_FALSE(harm_repeat_row(r, kOrder, 0).within);
    EXPECT_TRUE(harm_repeat_row(r, kOrder - 2, 0).within);
    EXPECT_FALSE(last.mark);

    const struct {
        int shown, loaded;
    } views[] = {{1, 1}, {2, 2}, {1, 3}, {3, 1}, {2, 1}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "test " << v.shown << " shown, test " << v.loaded << " loaded");
        const Seen seen = evaluate(v.shown, v.loaded);
        EXPECT_EQ(seen.tests, last.tests);
        EXPECT_EQ(seen.values, last.values);
        EXPECT_EQ(seen.mark, last.mark);
    }
}

TEST_F(Repeatability, ThePairWithTheLowestScoreIsChosen) {
    store()[1] = finished(1.0, 0.50, 10);
    store()[2] = finished(1.0, 0.58, 20);
    store()[3] = finished(1.0, 0.52, 30);
    g_harm_test_count = 3;
    g_harm_current_test_index = 3;
    harm_repeatability_update();
    const RepeatabilityRecord& r = g_repeatability_extremes[0];
    EXPECT_EQ(r.lower_test[7], 1);
    EXPECT_EQ(r.higher_test[7], 3);
    EXPECT_EQ(r.pair_passed, 1);
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(g_harm_loaded_test.start_time, 30u);  // the last test is loaded at the end
}

TEST_F(Repeatability, APairWithEqualStartTimesIsNotScored) {
    store()[1] = finished(1.0, 0.50, 10);
    store()[2] = finished(1.0, 0.58, 20);
    store()[3] = finished(1.0, 0.52, 10);
    g_harm_test_count = 3;
    g_harm_current_test_index = 3;
    harm_repeatability_update();
    EXPECT_EQ(g_repeatability_extremes[0].lower_test[7], 3);
    EXPECT_EQ(g_repeatability_extremes[0].higher_test[7], 2);
}

TEST_F(Repeatability, AFailingPairNeverReplacesAPassingOne) {
    store()[1] = finished(1.0, 0.50, 10);
    store()[2] = finished(1.0, 0.58, 20);
    HarmTestRecord failing = finished(1.0, 0.52, 30);
    failing.results[0][4][HR_STATUS] = 0x05;
    store()[3] = failing;
    g_harm_test_count = 3;
    g_harm_current_test_index = 3;
    harm_repeatability_update();
    EXPECT_EQ(g_repeatability_extremes[0].lower_test[7], 1);
    EXPECT_EQ(g_repeatability_extremes[0].higher_test[7], 2);
    EXPECT_EQ(g_repeatability_extremes[0].pair_passed, 1);
}

TEST_F(Repeatability, AFailingPairReplacesAnotherFailingOne) {
    HarmTestRecord failing = finished(1.0, 0.50, 10);
    failing.results[0][4][HR_STATUS] = 0x05;
    store()[1] = failing;
    store()[2] = finished(1.0, 0.58, 20);
    store()[3] = finished(1.0, 0.52, 30);
    g_harm_test_count = 3;
    g_harm_current_test_index = 3;
    harm_repeatability_update();
    // (1,2) is chosen first though test 1 failed; (1,3) scores lower and replaces it; (2,3)
    // passes both but scores higher than (1,3).
    EXPECT_EQ(g_repeatability_extremes[0].lower_test[7], 1);
    EXPECT_EQ(g_repeatability_extremes[0].higher_test[7], 3);
    EXPECT_EQ(g_repeatability_extremes[0].pair_passed, 0);
}

// 39 orders (2..40) each differing by their whole allowance score 39 x 100 / 40.
TEST_F(Repeatability, FullAllowanceOnEveryOrderScores97Point5) {
    store()[1] = finished(1.0, 0.50, 10);
    store()[2] = finished(1.0, 0.55, 20);
    g_harm_current_test_index = 2;
    harm_load_stored_test(2);
    RepeatabilityRecord c;
    harm_repeat_compare(store()[1], 1, store()[2], 2, 0, c);
    double score = 0.0;
    for (int n = 2; n <= HARM_ORDERS; ++n)
        score += harm_order_value(c, n, REPEAT_DIFFERENCE, 0) / harm_order_value(c, n, REPEAT_ALLOWANCE, 0) * 100.0;
    EXPECT_NEAR(score / 40, 97.5, 1e-3);
}

// An evaluation reads each stored test once and gives the figures it gives without one.
TEST_F(Repeatability, AnEvaluationReadsEachStoredTestOnce) {
    // Like the cache files' loader: asked for the test it holds, it reads nothing.
    static int held = 0;
    static int reads = 0;
    held = reads = 0;
    harm_set_stored_test_loader([](int n) {
        const auto it = store().find(n);
        if (n == held || it == store().end()) return false;
        g_harm_loaded_test = it->second;
        held = n;
        ++reads;
        return true;
    });
    for (int n = 1; n <= 4; ++n) store()[n] = finished(1.0, 0.5 + 0.02 * n, 10u * n);
    g_harm_test_count = 4;
    g_harm_current_test_index = 2;
    g_current_test = &g_harm_loaded_test;
    harm_repeatability_update();
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(held, 2) << "the update ends on the shown test";

    const RepeatabilityRecord r = g_repeatability_extremes[0];
    float outside[HARM_ORDERS + 1][3] = {};
    for (int n = 1; n <= HARM_ORDERS; ++n)
        for (int kind = REPEAT_ALLOWANCE; kind <= REPEAT_WITHIN; ++kind)
            outside[n][kind - 1] = harm_order_value(r, n, kind, 0);
    reads = 0;
    {
        RepeatabilityEvaluation evaluation;
        for (int n = 1; n <= HARM_ORDERS; ++n)
            for (int kind = REPEAT_ALLOWANCE; kind <= REPEAT_WITHIN; ++kind)
                EXPECT_EQ(harm_order_value(r, n, kind, 0), outside[n][kind - 1]) << n << " " << kind;
        EXPECT_TRUE(harm_orders_zero_check(r, 0));
    }
    EXPECT_LE(reads, 3) << "the pair's two tests and the shown test once more";
    EXPECT_EQ(held, 2) << "the shown test is loaded again, as after any difference";
}

// Two runs of the same equipment: the same order averages, mean currents a last bit apart. Orders
// below the 0.6 % floor differ by the floors' difference alone, a few tens of nanoamps, and every
// order is within its allowance.
TEST_F(Repeatability, TwoRunsALastBitApartInTheirMeanCurrentsPass) {
    constexpr double kMean = 4.2177;
    const double last_bit = std::ldexp(1.0, -17);
    auto run = [](double mean_current, std::uint64_t start) {
        HarmTestRecord t;
        add_window(t, mean_current, 3.9, {});
        for (int n = 2; n <= HARM_ORDERS; ++n) {
            // Odd orders fall with the order, some below the floor; even ones are noise.
            t.results[0][n - 1][HR_AVERAGE] = n % 2 ? 1.3 / (n * n) : 1e-13;
            t.limit[0].values[harm_order_value(n)] = n % 2 ? std::max(2.0 / n, 0.0253) : 0.0;
        }
        t.start_time = start;
        return t;
    };
    for (const double second : {kMean - last_bit, kMean + last_bit}) {
        SCOPED_TRACE(second);
        store()[1] = run(kMean, 10);
        store()[2] = run(second, 20);
        g_harm_test_count = 2;
        g_harm_current_test_index = 2;
        harm_repeatability_reset();
        harm_repeatability_update();
        const RepeatabilityRecord& r = g_repeatability_extremes[0];
        for (int n = 2; n <= HARM_ORDERS; ++n) {
            const bool floored = r.higher[n - 1] < 0.006 * kMean;
            const float expected = floored ? static_cast<float>(0.006 * std::fabs(second - kMean)) : 0.0f;
            EXPECT_FLOAT_EQ(harm_order_value(r, n, REPEAT_DIFFERENCE, 0), expected) << n;
            EXPECT_EQ(harm_order_value(r, n, REPEAT_WITHIN, 0), 1.0f) << n;
        }
        EXPECT_TRUE(harm_orders_zero_check(r, 0));
    }
}

// Two runs whose order averages differ by the whole allowance: the analyser gives the second run's
// average as the single-precision value nearest that sum, a last bit above or below it, and the
// order is within its allowance either way. A real excess, a microamp over, still fails.
TEST_F(Repeatability, ADifferenceOfTheWholeAllowanceIsWithinWhateverItsLastBits) {
    constexpr double kMean = 4.21685791015625;  // the Class D rectifier's current
    struct Case {
        int order;
        double lower;  // the first run's average, as the analyser gives it
        double limit;
        double excess;  // beyond the allowance, A
        float within;
    } cases[] = {
        {5, 1.3074951171875, 0.56812412109375, 0.0, 1.0f},
        {9, 1.2417430877685547, 0.14950634765625, 0.0, 1.0f},
        {39, 0.23847699165344238, 0.029517919921875, 0.0, 1.0f},
        {3, 1.3267669677734375, 1.0166431640625, 0.0, 1.0f},
        {5, 1.3074951171875, 0.56812412109375, 1e-6, 0.0f},
        {39, 0.23847699165344238, 0.029517919921875, 1e-6, 0.0f},
    };
    auto run = [](const Case& c, double average, std::uint64_t start) {
        HarmTestRecord t;
        add_window(t, kMean, 1.3364849090576172, {});
        t.results[0][c.order - 1][HR_AVERAGE] = average;
        t.limit[0].values[harm_order_value(c.order)] = c.limit;
        t.start_time = start;
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << ", excess " << c.excess);
        const double higher = static_cast<float>(c.lower + 0.05 * c.limit + c.excess);
        store()[1] = run(c, c.lower, 10);
        store()[2] = run(c, higher, 20);
        g_harm_test_count = 2;
        g_harm_current_test_index = 2;
        harm_repeatability_update();
        const RepeatabilityRecord& r = g_repeatability_extremes[0];
        ASSERT_EQ(r.higher_test[c.order - 1], 2);
        EXPECT_NEAR(harm_order_value(r, c.order, REPEAT_DIFFERENCE, 0), 0.05 * c.limit + c.excess, 1e-7);
        EXPECT_EQ(harm_order_value(r, c.order, REPEAT_WITHIN, 0), c.within);
        EXPECT_EQ(harm_orders_zero_check(r, 0), c.within == 1.0f);
    }
}

}  // namespace
