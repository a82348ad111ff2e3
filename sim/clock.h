// The bench's one clock. Everything the devices time (sequence steps, measurement windows, Pst
// periods, time stamps, held and late replies) reads it, so a test can run the whole lab faster
// by one factor; the exchange log's date stamps stay wall time.
#pragma once

#include <chrono>
#include <mutex>

namespace sim {

using Clock = std::chrono::steady_clock;

class BenchClock {
public:
    // factor: bench seconds per real second (1 = real time).
    explicit BenchClock(double factor = 1.0);
    BenchClock& operator=(const BenchClock& other);

    double factor() const { return factor_; }
    // Bench time now: from the clock's start it runs `factor` times as fast as real time.
    Clock::time_point now() const;
    // The real time until a bench time is reached (0 when it has passed).
    Clock::duration real_until(Clock::time_point bench_time, Clock::time_point bench_now) const;
    // Milliseconds of bench time since the clock started (the output record's time).
    double ms_since_start(Clock::time_point bench_time) const;
    Clock::time_point start() const { return origin_; }

    // Faster than real time the bench stands still while it computes (between freeze and thaw),
    // so a lab that needs longer than its scaled time to compute a window never skips one; in
    // real time the clock never stops.
    void freeze();
    void thaw();

private:
    Clock::time_point bench_at(Clock::time_point real) const;

    double factor_;
    Clock::time_point origin_;
    mutable std::mutex lock_;
    Clock::duration stalled_{0};           // real time spent frozen
    Clock::time_point frozen_at_{};        // real time of the freeze, when frozen
    bool frozen_ = false;
};

}  // namespace sim
