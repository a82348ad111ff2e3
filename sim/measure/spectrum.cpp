// The discrete Fourier transform the analyser's window measurement runs on.
#include "sim/measure/spectrum.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace sim::measure {

namespace {

using Complex = std::complex<double>;

// Plain products: std::complex's guards against infinities cost a library call per product.
inline Complex mul(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline Complex times_minus_i(Complex a) { return {a.imag(), -a.real()}; }

Complex root(std::size_t j, std::size_t n) {
    return std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(j % n) / static_cast<double>(n));
}

// A complex transform of one length, as passes of small radices that leave the bins in order
// (no bit reversal): each pass turns `count` transforms of length L* into count / p of length
// L* p, with its twiddles kept.
struct ComplexPlan {
    struct Pass {
        std::size_t p = 0;       // radix
        std::size_t l_star = 0;  // transform length before the pass
        std::size_t r = 0;       // transforms left after it
        std::vector<Complex> twiddles;  // [f * (p - 1) + q - 1] = w_{L* p}^{f q}
        std::vector<Complex> roots;     // w_p^j, for radices without a butterfly of their own
    };
    std::size_t n = 0;
    std::vector<Pass> passes;
    std::vector<Complex> a, b, gathered;

    explicit ComplexPlan(std::size_t length) : n(length), a(length), b(length) {
        std::vector<std::size_t> radices;
        std::size_t rest = n;
        while (rest % 4 == 0) radices.push_back(4), rest /= 4;
        for (std::size_t f = 2; rest > 1; ++f)
            while (rest % f == 0) radices.push_back(f), rest /= f;
        std::size_t l_star = 1;
        for (std::size_t p : radices) {
            Pass pass;
            pass.p = p;
            pass.l_star = l_star;
            pass.r = n / (l_star * p);
            pass.twiddles.resize(l_star * (p - 1));
            for (std::size_t f = 0; f < l_star; ++f)
                for (std::size_t q = 1; q < p; ++q) pass.twiddles[f * (p - 1) + q - 1] = root(f * q, l_star * p);
            if (p != 2 && p != 3 && p != 4 && p != 5) {
                pass.roots.resize(p);
                for (std::size_t j = 0; j < p; ++j) pass.roots[j] = root(j, p);
                gathered.resize(std::max(gathered.size(), p));
            }
            passes.push_back(std::move(pass));
            l_star *= p;
        }
    }

    // Transforms `a` in place (its result may land in `b`); returns where the bins are.
    const Complex* run() {
        Complex* in = a.data();
        Complex* out = b.data();
        for (const Pass& pass : passes) {
            run_pass(pass, in, out);
            std::swap(in, out);
        }
        return in;
    }

private:
    // Input laid out [f][q][k], output [t][f][k], for f < L*, q and t < p, k < r.
    void run_pass(const Pass& pass, const Complex* in, Complex* out) {
        const std::size_t p = pass.p, r = pass.r, stride = pass.l_star * r;
        static const double sin60 = std::sqrt(3.0) / 2.0;
        static const double c1 = std::cos(2.0 * std::numbers::pi / 5.0), c2 = std::cos(4.0 * std::numbers::pi / 5.0);
        static const double s1 = std::sin(2.0 * std::numbers::pi / 5.0), s2 = std::sin(4.0 * std::numbers::pi / 5.0);
        for (std::size_t f = 0; f < pass.l_star; ++f) {
            const Complex* tw = pass.twiddles.data() + f * (p - 1);
            const Complex* src = in + f * r * p;
            Complex* dst = out + f * r;
            switch (p) {
            case 2:
                for (std::size_t k = 0; k < r; ++k) {
                    Complex a0 = src[k], a1 = mul(tw[0], src[r + k]);
                    dst[k] = a0 + a1;
                    dst[stride + k] = a0 - a1;
                }
                break;
            case 3:
                for (std::size_t k = 0; k < r; ++k) {
                    Complex a0 = src[k], a1 = mul(tw[0], src[r + k]), a2 = mul(tw[1], src[2 * r + k]);
                    Complex t = a0 - 0.5 * (a1 + a2);
                    Complex u = times_minus_i(sin60 * (a1 - a2));
                    dst[k] = a0 + a1 + a2;
                    dst[stride + k] = t + u;
                    dst[2 * stride + k] = t - u;
                }
                break;
            case 4:
                for (std::size_t k = 0; k < r; ++k) {
                    Complex a0 = src[k], a1 = mul(tw[0], src[r + k]), a2 = mul(tw[1], src[2 * r + k]),
                            a3 = mul(tw[2], src[3 * r + k]);
                    Complex s02 = a0 + a2, d02 = a0 - a2, s13 = a1 + a3, d13 = times_minus_i(a1 - a3);
                    dst[k] = s02 + s13;
                    dst[stride + k] = d02 + d13;
                    dst[2 * stride + k] = s02 - s13;
                    dst[3 * stride + k] = d02 - d13;
                }
                break;
            case 5:
                for (std::size_t k = 0; k < r; ++k) {
                    Complex a0 = src[k], a1 = mul(tw[0], src[r + k]), a2 = mul(tw[1], src[2 * r + k]),
                            a3 = mul(tw[2], src[3 * r + k]), a4 = mul(tw[3], src[4 * r + k]);
                    Complex s14 = a1 + a4, d14 = a1 - a4, s23 = a2 + a3, d23 = a2 - a3;
                    Complex e1 = a0 + c1 * s14 + c2 * s23, e2 = a0 + c2 * s14 + c1 * s23;
                    Complex o1 = times_minus_i(s1 * d14 + s2 * d23), o2 = times_minus_i(s2 * d14 - s1 * d23);
                    dst[k] = a0 + s14 + s23;
                    dst[stride + k] = e1 + o1;
                    dst[2 * stride + k] = e2 + o2;
                    dst[3 * stride + k] = e2 - o2;
                    dst[4 * stride + k] = e1 - o1;
                }
                break;
            default:
                for (std::size_t k = 0; k < r; ++k) {
                    gathered[0] = src[k];
                    for (std::size_t q = 1; q < p; ++q) gathered[q] = mul(tw[q - 1], src[q * r + k]);
                    for (std::size_t t = 0; t < p; ++t) {
                        Complex sum = gathered[0];
                        for (std::size_t q = 1; q < p; ++q) sum += mul(gathered[q], pass.roots[t * q % p]);
                        dst[t * stride + k] = sum;
                    }
                }
                break;
            }
        }
    }
};

// A real transform of even length n runs as a complex one of n / 2 on the even and odd
// samples paired, then parts them; an odd length runs whole.
struct RealPlan {
    std::size_t n;
    ComplexPlan complex;
    std::vector<Complex> split;  // w_n^k, k <= n / 2

    explicit RealPlan(std::size_t length) : n(length), complex(length % 2 == 0 ? length / 2 : length) {
        if (n % 2 == 0) {
            split.resize(n / 2 + 1);
            for (std::size_t k = 0; k <= n / 2; ++k) split[k] = root(k, n);
        }
    }

    void run(const double* x, std::size_t bins, std::vector<Complex>& out) {
        out.resize(bins);
        if (n % 2 != 0) {
            for (std::size_t j = 0; j < n; ++j) complex.a[j] = Complex(x[j], 0.0);
            const Complex* z = complex.run();
            for (std::size_t k = 0; k < bins; ++k) out[k] = z[k];
            return;
        }
        const std::size_t h = n / 2;
        for (std::size_t j = 0; j < h; ++j) complex.a[j] = Complex(x[2 * j], x[2 * j + 1]);
        const Complex* z = complex.run();
        for (std::size_t k = 0; k < bins; ++k) {
            Complex zk = z[k % h], zc = std::conj(z[(h - k % h) % h]);
            Complex even = 0.5 * (zk + zc);
            Complex odd = times_minus_i(0.5 * (zk - zc));
            out[k] = even + mul(split[k], odd);
        }
    }
};

// Every window of a run has the same length: the plans of the last few lengths are kept.
RealPlan& plan_of(std::size_t n) {
    thread_local std::vector<std::unique_ptr<RealPlan>> plans;
    for (auto& p : plans)
        if (p->n == n) return *p;
    if (plans.size() >= 4) plans.erase(plans.begin());
    plans.push_back(std::make_unique<RealPlan>(n));
    return *plans.back();
}

}  // namespace

void real_spectrum(const double* samples, std::size_t n, std::size_t bins, std::vector<Complex>& out) {
    bins = std::min(bins, n / 2 + 1);
    if (n == 0) {
        out.clear();
        return;
    }
    plan_of(n).run(samples, bins, out);
}

std::vector<Complex> real_spectrum(const std::vector<double>& samples) {
    std::vector<Complex> out;
    real_spectrum(samples.data(), samples.size(), samples.size() / 2 + 1, out);
    return out;
}

}  // namespace sim::measure
