// The flickermeter against the reference points of IEC 61000-4-15 (its Pst = 1 table of
// rectangular changes and its Pinst = 1 sinusoidal points), computed offline on synthetic voltages.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sim/measure/flickermeter.h"

namespace {

using sim::measure::Flickermeter;
using sim::measure::FlickerSettings;
using sim::measure::Lamp;

constexpr double rate = 800.0;
constexpr double flickermeter_two_pi = 2.0 * std::numbers::pi;

FlickerSettings settings_for(Lamp lamp, double period_seconds) {
    FlickerSettings s;
    s.lamp = lamp;
    s.nominal_volts = lamp == Lamp::v230_50hz ? 230.0 : 120.0;
    s.supply_frequency = lamp == Lamp::v230_50hz ? 50.0 : 60.0;
    s.sample_rate = rate;
    s.period_seconds = period_seconds;
    return s;
}

// Feeds `seconds` of the nominal sine, starting at `degrees`, whose amplitude follows envelope(t).
template <class Envelope>
void feed(Flickermeter& meter, const FlickerSettings& s, double seconds, Envelope envelope, double degrees = 0.0) {
    const double angle = degrees * std::numbers::pi / 180.0;
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    std::vector<double> block;
    block.reserve(800);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        block.push_back(envelope(t) * s.nominal_volts * std::sqrt(2.0) * std::sin(flickermeter_two_pi * s.supply_frequency * t + angle));
        if (block.size() == 800) {
            meter.feed(block.data(), block.size());
            block.clear();
        }
    }
    meter.feed(block.data(), block.size());
}

// Rectangular changes of relative size dv (percent), `per_minute` changes a minute, 50 % duty.
double pst_of_rectangular(Lamp lamp, double per_minute, double dv_percent) {
    auto s = settings_for(lamp, 600.0);
    Flickermeter meter(s);
    const double half_period = 60.0 / per_minute;
    const double step = dv_percent / 100.0;
    // The first change comes within the first seconds of the period, as the table's note asks.
    feed(meter, s, 600.0, [&](double t) {
        long n = static_cast<long>(std::floor((t + half_period - 2.0) / half_period));
        return (n % 2 == 0) ? 1.0 + step / 2.0 : 1.0 - step / 2.0;
    });
    return meter.pst_values().empty() ? 0.0 : meter.pst_values().front();
}

struct RectangularPoint {
    double per_minute;
    double dv_230v_50hz;  // percent, Pst = 1
    double dv_120v_60hz;
};
// IEC 61000-4-15:2010, rectangular changes for Pst = 1.00.
constexpr RectangularPoint rectangular_points[] = {
    {1, 2.715, 3.181},  {2, 2.191, 2.564},  {7, 1.450, 1.694},     {39, 0.894, 1.040},
    {110, 0.722, 0.844}, {1620, 0.407, 0.548},
};

TEST(Flickermeter, RectangularChangesOfTheTableGivePstOne230V) {
    for (const auto& p : rectangular_points) {
        double pst = pst_of_rectangular(Lamp::v230_50hz, p.per_minute, p.dv_230v_50hz);
        std::printf("230V %6.0f/min %.3f%% -> Pst %.4f\n", p.per_minute, p.dv_230v_50hz, pst);
        EXPECT_NEAR(pst, 1.0, 0.05) << p.per_minute << " changes a minute";
    }
}

TEST(Flickermeter, RectangularChangesOfTheTableGivePstOne120V) {
    for (const auto& p : rectangular_points) {
        double pst = pst_of_rectangular(Lamp::v120_60hz, p.per_minute, p.dv_120v_60hz);
        std::printf("120V %6.0f/min %.3f%% -> Pst %.4f\n", p.per_minute, p.dv_120v_60hz, pst);
        EXPECT_NEAR(pst, 1.0, 0.05) << p.per_minute << " changes a minute";
    }
}

struct SinePoint {
    double hz;
    double dv_percent;  // Pinst = 1 on the 230 V lamp
};
constexpr SinePoint sine_points[] = {
    {0.5, 2.325}, {1.0, 1.397}, {2.0, 0.879}, {5.0, 0.396}, {8.8, 0.250}, {10.0, 0.261}, {15.0, 0.438}, {20.0, 0.704}, {25.0, 1.037},
};

TEST(Flickermeter, SinusoidalFluctuationsOfTheTableGivePinstOne) {
    for (const auto& p : sine_points) {
        auto s = settings_for(Lamp::v230_50hz, 600.0);
        Flickermeter meter(s);
        const double a = p.dv_percent / 200.0;
        feed(meter, s, 20.0, [&](double t) { return 1.0 + a * std::sin(flickermeter_two_pi * p.hz * t); });
        // Settled: the maximum over the last seconds only.
        double max = 0.0, sum = 0.0;
        int n = 0;
        std::vector<double> one(1);
        for (int i = 0; i < 8000; ++i) {
            double t = 20.0 + i / rate;
            one[0] = (1.0 + a * std::sin(flickermeter_two_pi * p.hz * t)) * 230.0 * std::sqrt(2.0) * std::sin(flickermeter_two_pi * 50.0 * t);
            meter.feed(one.data(), 1);
            max = std::max(max, meter.pinst());
            sum += meter.pinst();
            ++n;
        }
        std::printf("sine %5.1f Hz %.3f%% -> Pinst max %.4f mean %.4f\n", p.hz, p.dv_percent, max, sum / n);
        EXPECT_NEAR(max, 1.0, 0.05) << p.hz << " Hz";
    }
}

// Phases 2 and 3 of a three-phase supply start 120 and 240 degrees on; the start of a run must
// not show in the first period wherever in the cycle it falls.
TEST(Flickermeter, TheFirstPeriodDoesNotDependOnWhereInTheCycleTheRunStarts) {
    for (double degrees : {0.0, -120.0, 120.0, 45.0, 90.0}) {
        SCOPED_TRACE(degrees);
        auto s = settings_for(Lamp::v230_50hz, 10.0);
        Flickermeter steady(s);
        feed(steady, s, 10.0, [](double) { return 1.0; }, degrees);
        ASSERT_EQ(steady.pst_values().size(), 1u);
        EXPECT_LT(steady.pst_values()[0], 0.02);

        // 110 rectangular changes a minute of the table's size: Pst 1 from the first period on.
        Flickermeter changing(s);
        feed(changing, s, 20.0, [](double t) { return std::fmod(t + 0.1, 60.0 / 55.0) < 30.0 / 55.0 ? 1.00361 : 0.99639; },
             degrees);
        ASSERT_EQ(changing.pst_values().size(), 2u);
        EXPECT_NEAR(changing.pst_values()[0], changing.pst_values()[1], 0.05);
    }
}

}  // namespace
