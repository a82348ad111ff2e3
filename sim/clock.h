// The bench's one clock. Everything the devices time (sequence steps, measurement windows, Pst
// periods, time stamps, held and late replies) reads it, so a test can run the whole lab faster
// by one factor; the exchange log's date stamps stay wall time.
#pragma once

#include <chrono>

namespace sim {

using Clock = std::chrono::steady_clock;

class BenchClock {
public:
    // factor: bench seconds per real second (1 = real time).
    explicit BenchClock(double factor = 1.0);

    double factor() const { return factor_; }
    // Bench time now: from the clock's start it runs `factor` times as fast as real time.
    Clock::time_point now() const { return to_bench(Clock::now()); }
    Clock::time_point to_bench(Clock::time_point real) const;
    // The real time until a bench time is reached (0 when it has passed).
    Clock::duration real_until(Clock::time_point bench_time, Clock::time_point bench_now) const;
    // Milliseconds of bench time since the clock started (the output record's time).
    double ms_since_start(Clock::time_point bench_time) const;
    Clock::time_point start() const { return origin_; }

private:
    double factor_;
    Clock::time_point origin_;
};

}  // namespace sim
