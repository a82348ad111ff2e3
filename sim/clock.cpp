// The bench's one clock, scaled by the test's factor.
#include "sim/clock.h"

#include <algorithm>
#include <cmath>

namespace sim {

// Turns steady-clock time into bench time: the origin plus the factor times the real time that has
// run, less the time spent frozen. freeze() notes a real instant and thaw() adds the gap to
// stalled_, so now() goes on from the value it stood at. A factor that is not finite or not above
// zero becomes 1.
BenchClock::BenchClock(double factor)
    : factor_(std::isfinite(factor) && factor > 0.0 ? std::clamp(factor, 1e-3, 1e6) : 1.0), origin_(Clock::now()) {}

BenchClock& BenchClock::operator=(const BenchClock& other) {
    if (this == &other) return *this;
    // Takes both mutexes together, so two clocks assigned to each other cannot deadlock; the self
    // check above keeps one mutex from being locked twice.
    std::scoped_lock hold(lock_, other.lock_);
    factor_ = other.factor_;
    origin_ = other.origin_;
    stalled_ = other.stalled_;
    frozen_at_ = other.frozen_at_;
    frozen_ = other.frozen_;
    return *this;
}

Clock::time_point BenchClock::bench_at(Clock::time_point real) const {
    if (factor_ == 1.0) return real;
    auto running = real - origin_ - stalled_;
    // At factor 60, 3 s after the origin with 1 s stalled, 2 s count and bench time is the origin
    // plus 120 s.
    auto elapsed = std::chrono::duration<double, std::nano>(running) * factor_;
    return origin_ + std::chrono::duration_cast<Clock::duration>(elapsed);
}

Clock::time_point BenchClock::now() const {
    std::lock_guard hold(lock_);
    return bench_at(frozen_ ? frozen_at_ : Clock::now());
}

void BenchClock::freeze() {
    if (factor_ <= 1.0) return;
    std::lock_guard hold(lock_);
    // A second freeze keeps the first instant, and a single thaw ends both.
    if (frozen_) return;
    frozen_ = true;
    frozen_at_ = Clock::now();
}

void BenchClock::thaw() {
    std::lock_guard hold(lock_);
    if (!frozen_) return;
    frozen_ = false;
    stalled_ += Clock::now() - frozen_at_;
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
