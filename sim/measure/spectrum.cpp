// The discrete Fourier transform the analyser's window measurement runs on.
#include "sim/measure/spectrum.h"

#include <cmath>
#include <numbers>

namespace sim::measure {

namespace {

using Complex = std::complex<double>;

int smallest_factor(std::size_t n) {
    for (std::size_t f = 2; f * f <= n; ++f)
        if (n % f == 0) return static_cast<int>(f);
    return static_cast<int>(n);
}

// Mixed-radix decimation in time: split by the smallest prime factor, transform each
// part, then combine with twiddles.
// `roots` holds e^{-2 pi i j / N} for the whole length N; a part of length n uses every
// (N / n)-th of them. `scratch` has room for n values; each part uses the matching stretch
// of `out` as its own scratch, so nothing is allocated on the way down.
void transform(const Complex* in, std::size_t stride, std::size_t n, Complex* out, Complex* scratch,
               const std::vector<Complex>& roots) {
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    const std::size_t p = static_cast<std::size_t>(smallest_factor(n));
    const std::size_t m = n / p;
    for (std::size_t r = 0; r < p; ++r) transform(in + r * stride, stride * p, m, scratch + r * m, out + r * m, roots);
    const std::size_t scale = roots.size() / n;
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t q = 0; q < p; ++q) {
            std::size_t bin = k + q * m;
            Complex sum = scratch[k];
            for (std::size_t r = 1; r < p; ++r) sum += scratch[r * m + k] * roots[(r * bin % n) * scale];
            out[bin] = sum;
        }
}

// The roots of one length, kept: every window has the same length.
const std::vector<Complex>& roots_of(std::size_t n) {
    thread_local std::vector<Complex> roots;
    if (roots.size() != n) {
        roots.resize(n);
        const double step = -2.0 * std::numbers::pi / static_cast<double>(n);
        for (std::size_t j = 0; j < n; ++j) roots[j] = std::polar(1.0, step * static_cast<double>(j));
    }
    return roots;
}

}  // namespace

std::vector<Complex> real_spectrum(const std::vector<double>& samples) {
    std::vector<Complex> in(samples.begin(), samples.end());
    std::vector<Complex> out(samples.size());
    std::vector<Complex> scratch(samples.size());
    if (!samples.empty()) transform(in.data(), 1, in.size(), out.data(), scratch.data(), roots_of(samples.size()));
    out.resize(samples.size() / 2 + 1);
    return out;
}

}  // namespace sim::measure
