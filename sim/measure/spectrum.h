// The discrete Fourier transform the analyser's window measurement runs on.
#pragma once

#include <complex>
#include <vector>

namespace sim::measure {

// The spectrum of real samples: bin k of the result is sum x[n] e^{-2 pi i k n / N}, for k
// up to N/2. Any length works; lengths made of small primes (10 or 12 cycles of 256 samples)
// are fast.
std::vector<std::complex<double>> real_spectrum(const std::vector<double>& samples);

}  // namespace sim::measure
