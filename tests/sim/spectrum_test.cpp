// The window measurement's transform against the plain sum it stands for, and the lab's
// waveforms against their closed forms.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "sim/lab/rig.h"
#include "sim/measure/spectrum.h"

namespace {

using namespace sim;
constexpr double spectrum_two_pi = 2.0 * std::numbers::pi;

// Irregular samples with a DC part, so that no bin is special.
std::vector<double> samples_of(std::size_t n) {
    std::vector<double> x(n);
    std::uint64_t state = 12345 + n;
    for (auto& v : x) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        v = 3.0 + static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53) * 200.0 - 100.0;
    }
    return x;
}

std::complex<long double> direct_bin(const std::vector<double>& x, std::size_t k) {
    std::complex<long double> sum = 0.0L;
    const long double n = static_cast<long double>(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) {
        long double angle = -2.0L * std::numbers::pi_v<long double> * static_cast<long double>((k * j) % x.size()) / n;
        sum += static_cast<long double>(x[j]) * std::complex<long double>(std::cos(angle), std::sin(angle));
    }
    return sum;
}

TEST(Spectrum, EveryBinIsTheDirectSumWithinRounding) {
    // The window lengths at 50 and 60 Hz, and lengths that take every kind of pass: radix 2, 3,
    // 4 and 5, a prime with no butterfly of its own, odd lengths that run whole, the smallest.
    for (std::size_t n : {2560u, 3072u, 2u, 6u, 15u, 17u, 154u, 250u, 1u, 1210u}) {
        SCOPED_TRACE(n);
        auto x = samples_of(n);
        auto bins = measure::real_spectrum(x);
        ASSERT_EQ(bins.size(), n / 2 + 1);
        double scale = 0.0;
        for (double v : x) scale += std::abs(v);
        // Every bin a window's harmonic groups use, a sample of those above.
        for (std::size_t k = 0; k < bins.size(); k += k < 420 ? 1 : 11) {
            auto want = direct_bin(x, k);
            EXPECT_NEAR(bins[k].real(), static_cast<double>(want.real()), 1e-13 * scale) << "bin " << k;
            EXPECT_NEAR(bins[k].imag(), static_cast<double>(want.imag()), 1e-13 * scale) << "bin " << k;
        }
    }
}

TEST(Spectrum, TheLeadingBinsAreThoseOfTheWholeSpectrumAndKeepTheirStorage) {
    for (std::size_t n : {2560u, 3072u, 15u}) {
        SCOPED_TRACE(n);
        auto x = samples_of(n);
        auto whole = measure::real_spectrum(x);
        std::vector<std::complex<double>> part;
        measure::real_spectrum(x.data(), n, 406, part);
        ASSERT_EQ(part.size(), std::min<std::size_t>(406, n / 2 + 1));
        for (std::size_t k = 0; k < part.size(); ++k) EXPECT_EQ(part[k], whole[k]) << "bin " << k;
        // The next window of a run reuses the buffer: nothing allocated per window.
        const auto* storage = part.data();
        measure::real_spectrum(x.data(), n, 406, part);
        EXPECT_EQ(part.data(), storage);
    }
}

// A source output playing the mains as a steady source would, so that the EUT works out the
// supply's phase itself instead of taking the lab's.
class PlayedMains : public lab::SourceOutput {
public:
    lab::Supply supply_at(int phase, TimePoint) const override { return lab::Mains{}.phase(phase); }
    void fill(int phase, TimePoint t, double dt, std::size_t n, double* out) const override {
        const double t0 = std::chrono::duration<double>(t.time_since_epoch()).count();
        const double angle = lab::Mains{}.phase(phase).angle_deg * std::numbers::pi / 180.0;
        for (std::size_t k = 0; k < n; ++k)
            out[k] = std::sqrt(2.0) * 230.0 * std::sin(spectrum_two_pi * 50.0 * (t0 + dt * static_cast<double>(k)) + angle);
    }
};

// The six-pulse rectifier's current is its spectrum of orders 6k +- 1, whether the lab hands it the
// supply's phase (a steady supply) or it works the phase out (a source output).
TEST(SixPulseCurrent, IsItsSumOfSinesOnEveryPhase) {
    eut::Description description;
    description.kind = eut::Kind::six_pulse;
    description.watts = 18000.0;
    const double i1 = std::sqrt(2.0) * 18000.0 / (3.0 * 230.0);
    PlayedMains played;
    for (bool from_output : {false, true}) {
        lab::Rig rig(description, [](int p) { return lab::Mains{}.phase(p); });
        if (from_output) rig.set_output(&played);
        for (int phase = 0; phase < 3; ++phase) {
            SCOPED_TRACE(testing::Message() << "phase " << phase << (from_output ? ", source output" : ", mains"));
            const double t0 = 0.6;
            auto s = rig.window(phase, t0, true);
            ASSERT_EQ(s.current.size(), 2560u);
            const double dt = 1.0 / (50.0 * lab::samples_per_cycle);
            const double angle = -120.0 * phase * std::numbers::pi / 180.0;
            for (std::size_t k = 0; k < s.current.size(); k += 7) {
                double theta = spectrum_two_pi * 50.0 * (t0 + dt * static_cast<double>(k)) + angle;
                double want = i1 * std::sin(theta);
                for (int n = 5; n <= 40; n += 6)
                    for (int order : {n, n + 2})
                        if (order <= 40) want += i1 / (order * (1.0 + 0.02 * order * order)) * std::sin(order * theta);
                ASSERT_NEAR(s.current[k], want, 1e-9 * i1) << "sample " << k;
            }
        }
    }
}

}  // namespace
