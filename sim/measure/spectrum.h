// The discrete Fourier transform the analyser's window measurement runs on.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace sim::measure {

// The spectrum of real samples: bin k of the result is sum x[n] e^{-2 pi i k n / N}, for k
// up to N/2. Any length works; lengths made of small primes (10 or 12 cycles of 256 samples)
// are fast.
std::vector<std::complex<double>> real_spectrum(const std::vector<double>& samples);

// The same bins 0..min(bins, N/2 + 1) - 1 into `out`, which keeps its storage from call to
// call: a window needs only the bins up to its highest harmonic group.
void real_spectrum(const double* samples, std::size_t n, std::size_t bins, std::vector<std::complex<double>>& out);

}  // namespace sim::measure
