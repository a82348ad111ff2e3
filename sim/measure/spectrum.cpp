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
// (N / n)-th of them.
void transform(const Complex* in, std::size_t stride, std::size_t n, Complex* out, const std::vector<Complex>& roots) {
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    const std::size_t p = static_cast<std::size_t>(smallest_factor(n));
    const std::size_t m = n / p;
    std::vector<Complex> parts(n);
    for (std::size_t r = 0; r < p; ++r) transform(in + r * stride, stride * p, m, parts.data() + r * m, roots);
    const std::size_t total = roots.size();
    const std::size_t scale = total / n;
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t q = 0; q < p; ++q) {
            std::size_t bin = k + q * m;
            Complex sum = 0.0;
            for (std::size_t r = 0; r < p; ++r)
                sum += parts[r * m + k] * roots[(r * bin % n) * scale];
            out[bin] = sum;
        }
}

}  // namespace

std::vector<Complex> real_spectrum(const std::vector<double>& samples) {
    std::vector<Complex> in(samples.begin(), samples.end());
    std::vector<Complex> out(samples.size());
    std::vector<Complex> roots(samples.size());
    const double step = -2.0 * std::numbers::pi / static_cast<double>(samples.size());
    for (std::size_t j = 0; j < roots.size(); ++j) roots[j] = std::polar(1.0, step * static_cast<double>(j));
    if (!samples.empty()) transform(in.data(), 1, in.size(), out.data(), roots);
    out.resize(samples.size() / 2 + 1);
    return out;
}

}  // namespace sim::measure
