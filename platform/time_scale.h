// A test seam: the program's clock, its timers and Sleep run faster by one factor, so an
// end-to-end test can run a 15-minute stage in seconds. Real time (1) is the default and
// nothing a user starts changes it; wall-clock dates (GetLocalTime, GetSystemTime) never scale.
#pragma once

#include <chrono>

namespace platform {

// Sets the factor (clamped to 1e-3 .. 1e6); the scaled clock stays continuous across a change.
void set_time_scale(double factor);
double time_scale();

// Monotonic time on the scaled clock (what the performance counter and the tick count read).
std::chrono::nanoseconds scaled_monotonic_now();
// The real time that `ms` milliseconds on the scaled clock take.
std::chrono::nanoseconds real_duration(double ms);

} // namespace platform
