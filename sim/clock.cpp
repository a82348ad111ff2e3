// The bench's one clock, scaled by the test's factor.
#include "sim/clock.h"

#include <algorithm>
#include <cmath>

namespace sim {

BenchClock::BenchClock(double factor)
    : factor_(std::isfinite(factor) && factor > 0.0 ? std::clamp(factor, 1e-3, 1e6) : 1.0), origin_(Clock::now()) {}

Clock::time_point BenchClock::to_bench(Clock::time_point real) const {
    if (factor_ == 1.0) return real;
    auto elapsed = std::chrono::duration<double, std::nano>(real - origin_) * factor_;
    return origin_ + std::chrono::duration_cast<Clock::duration>(elapsed);
}

Clock::duration BenchClock::real_until(Clock::time_point bench_time, Clock::time_point bench_now) const {
    if (bench_time <= bench_now) return Clock::duration::zero();
    auto left = std::chrono::duration<double, std::nano>(bench_time - bench_now) / factor_;
    return std::chrono::duration_cast<Clock::duration>(left);
}

double BenchClock::ms_since_start(Clock::time_point bench_time) const {
    return std::chrono::duration<double, std::milli>(bench_time - origin_).count();
}

}  // namespace sim
