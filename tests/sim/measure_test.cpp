// The analyser's window measurement on signals of known content, and the rectifier models'
// spectra against the IEC 61000-3-2 limits.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sim/lab/rig.h"
#include "sim/measure/limits.h"
#include "sim/measure/window.h"

namespace {

using namespace sim;
constexpr double measure_two_pi = 2.0 * std::numbers::pi;

struct Tone {
    int order;
    double rms;
    double phase;
};

measure::PhaseSamples synthetic(double frequency, std::vector<Tone> volts, std::vector<Tone> amps) {
    measure::PhaseSamples s;
    s.frequency = frequency;
    s.cycles = measure::window_cycles(frequency);
    int n = s.cycles * lab::samples_per_cycle;
    for (int k = 0; k < n; ++k) {
        double theta = measure_two_pi * k / lab::samples_per_cycle;
        double v = 0.0, i = 0.0;
        for (auto t : volts) v += std::sqrt(2.0) * t.rms * std::sin(t.order * theta + t.phase);
        for (auto t : amps) i += std::sqrt(2.0) * t.rms * std::sin(t.order * theta + t.phase);
        s.voltage.push_back(v);
        s.current.push_back(i);
    }
    return s;
}

TEST(WindowMeasurement, KnownHarmonicsAreMeasuredWithinAThousandth) {
    for (double f : {50.0, 60.0}) {
        SCOPED_TRACE(f);
        std::vector<Tone> volts = {{1, 230.0, 0.0}, {3, 6.9, 0.4}, {5, 2.3, 1.0}};
        std::vector<Tone> amps = {{1, 5.0, -0.3}, {2, 0.2, 0.0}, {3, 2.0, 0.7}, {7, 1.0, 2.0}, {13, 0.3, 0.0}, {40, 0.05, 1.1}};
        auto w = measure::measure_window(synthetic(f, volts, amps));
        for (auto t : amps) EXPECT_NEAR(w.i_harmonic[t.order], t.rms, 0.001 * t.rms) << "order " << t.order;
        for (auto t : volts) EXPECT_NEAR(w.v_harmonic[t.order], t.rms, 0.001 * t.rms) << "order " << t.order;
        EXPECT_NEAR(w.i_harmonic[9], 0.0, 1e-9);
        double arms = std::sqrt(25.0 + 0.04 + 4.0 + 1.0 + 0.09 + 0.0025);
        double vrms = std::sqrt(230.0 * 230.0 + 6.9 * 6.9 + 2.3 * 2.3);
        double watts = 230.0 * 5.0 * std::cos(0.3) + 6.9 * 2.0 * std::cos(0.4 - 0.7);
        EXPECT_NEAR(w.arms, arms, 0.001 * arms);
        EXPECT_NEAR(w.vrms, vrms, 0.001 * vrms);
        EXPECT_NEAR(w.watts, watts, 0.001 * watts);
        EXPECT_NEAR(w.power_factor, watts / (vrms * arms), 0.001);
        EXPECT_NEAR(w.i_thd, 100.0 * std::sqrt(0.04 + 4.0 + 1.0 + 0.09 + 0.0025) / 5.0, 0.01);
        EXPECT_DOUBLE_EQ(w.frequency, f);
    }
}

TEST(WindowMeasurement, PeaksBeyondTheRangeComeAsNegativeValues) {
    auto w = measure::measure_window(synthetic(50.0, {{1, 230.0, 0.0}}, {{1, 10.0, 0.0}}));
    auto fits = measure::harmonics_block(w, {1000.0, 30.0});
    ASSERT_EQ(fits.size(), 47u);
    EXPECT_GT(fits[1], 0.0);
    EXPECT_GT(fits[2], 0.0);
    EXPECT_NEAR(fits[5], std::sqrt(2.0), 1e-3);
    auto over = measure::harmonics_block(w, {300.0, 10.0});  // 325 V and 14 A peaks
    EXPECT_NEAR(over[1], -230.0, 0.3);
    EXPECT_NEAR(over[2], -10.0, 0.02);
    EXPECT_LT(over[5], 0.0);
    EXPECT_LT(over[6], 0.0);
    EXPECT_NEAR(over[7], 10.0, 0.01);  // harmonics stay as measured
}

// IEC 61000-3-2 limits written out here from the standard's tables, apart from the code's own.
double class_d_limit(int n, double watts) {
    if (n % 2 == 0) return 0.0;
    const double per_watt[] = {0, 0, 0, 3.4, 0, 1.9, 0, 1.0, 0, 0.5, 0, 0.35};
    const double class_a[] = {0, 0, 0, 2.30, 0, 1.14, 0, 0.77, 0, 0.40, 0, 0.33, 0, 0.21};
    double milliamps_per_watt = n <= 11 ? per_watt[n] : 3.85 / n;
    double class_a_limit = n <= 13 ? class_a[n] : 0.15 * 15.0 / n;
    return std::min(milliamps_per_watt / 1000.0 * watts, class_a_limit);
}

measure::WindowResult rectifier_window(double watts, double choke_mh) {
    eut::Description description;
    description.kind = eut::Kind::rectifier;
    description.watts = watts;
    description.choke_mh = choke_mh;
    lab::Rig rig(description, [](int p) { return lab::Mains{}.phase(p); });
    rig.window(0, 0.0, false);
    return measure::measure_window(rig.window(0, 0.2, false));
}

TEST(Rectifier, ClassDVerdictsFollowTheLimits) {
    struct Case {
        double watts, choke_mh;
        bool passes;
    };
    for (auto c : {Case{300.0, 0.0, false}, Case{300.0, 80.0, true}}) {
        SCOPED_TRACE(c.choke_mh);
        auto w = rectifier_window(c.watts, c.choke_mh);
        EXPECT_NEAR(w.watts, c.watts, 0.05 * c.watts);
        EXPECT_GT(w.i_harmonic[1], w.i_harmonic[3]);  // a detectable EUT
        bool passes = true;
        for (int n = 2; n <= 40; ++n) {
            double limit = class_d_limit(n, w.watts);
            if (limit > 0.0 && w.i_harmonic[n] > limit) {
                passes = false;
                std::printf("  order %d: %.4f above %.4f\n", n, w.i_harmonic[n], limit);
            }
        }
        std::printf("rectifier %.0f W choke %.0f mH: H3 %.3f (limit %.3f) H5 %.3f (%.3f) PF %.3f\n", w.watts,
                    c.choke_mh, w.i_harmonic[3], class_d_limit(3, w.watts), w.i_harmonic[5], class_d_limit(5, w.watts),
                    w.power_factor);
        EXPECT_EQ(passes, c.passes);
        // The analyser's own status bits agree with the verdict.
        auto limits = measure::harmonic_limits({measure::LimitClass::d, w.watts, w.i_harmonic[1], w.power_factor});
        int status = 0;
        for (int n = 2; n <= 40; ++n) status |= measure::harmonic_status(w.i_harmonic[n], w.i_harmonic[n], limits[n]);
        EXPECT_EQ((status & 0x04) == 0, c.passes);
    }
}

}  // namespace

namespace {

TEST(OverLimitLoad, ExceedsItsClassLimitAtTheChosenOrderByTheMargin) {
    sim::eut::Description description;
    description.kind = sim::eut::Kind::over_limit;
    description.watts = 2000.0;
    description.limit_class = sim::measure::LimitClass::a;
    description.order = 7;
    description.margin_percent = 25.0;
    sim::lab::Rig rig(description, [](int p) { return sim::lab::Mains{}.phase(p); });
    auto w = sim::measure::measure_window(rig.window(0, 0.0, false));
    EXPECT_NEAR(w.i_harmonic[7], 0.77 * 1.25, 0.001);  // Class A limit of order 7: 0.77 A
    auto limits = sim::measure::harmonic_limits({sim::measure::LimitClass::a, w.watts, w.i_harmonic[1], 1.0});
    for (int n = 2; n <= 40; ++n)
        EXPECT_EQ(sim::measure::harmonic_status(w.i_harmonic[n], w.i_harmonic[n], limits[n]) & 0x04, n == 7 ? 0x04 : 0) << n;
}

}  // namespace

namespace {

// A switched-off EUT: a floor well under a milliamp in every window, with some harmonic above the
// fundamental, which is how the program tells that no load is there.
TEST(OffEut, ReadsOnlyAFloorWithNoFundamentalToSpeakOf) {
    sim::eut::Description description;
    description.kind = sim::eut::Kind::off;
    sim::lab::Rig rig(description, [](int p) { return sim::lab::Mains{}.phase(p); });
    for (int window = 0; window < 20; ++window) {
        SCOPED_TRACE(window);
        const auto w = sim::measure::measure_window(rig.window(0, 0.2 * window, false));
        EXPECT_GT(w.arms, 0.0);
        EXPECT_LT(w.arms, 0.001);
        double highest = 0.0;
        for (int n = 2; n <= 40; ++n) highest = std::max(highest, w.i_harmonic[n]);
        EXPECT_GT(highest, w.i_harmonic[1]);
    }
}

}  // namespace
