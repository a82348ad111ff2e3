// Tests wait on the condition they check, never on elapsed time. The bound only ends a broken
// run with a failure before the test's time-out; no working run comes near it, however busy the
// machine.
#pragma once

#include <chrono>
#include <thread>

namespace test_wait {

inline constexpr std::chrono::seconds kBound{60};

// True once done() holds, checked every few milliseconds; false past the bound.
template <typename Condition>
bool until(Condition done, std::chrono::milliseconds bound = kBound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace test_wait
