// What a countdown dialog showed at its ticks, judged against the time it can have counted. Each
// tick shows the time left when the dialog handles it, and a busy machine hands the dialog its
// ticks late, so how many ticks come and which seconds they show depend on the machine; what a
// countdown must never do is show less time left than the clock allows, count back up, or end
// before its whole time has passed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/timer_services.h"

namespace countdown_ticks {

struct Shown {
    std::uint64_t at_ms = 0;  // the program's clock when the dialog showed it
    std::string remaining;    // "Time Remaining:  N seconds"
};

// What one opening of a countdown dialog showed, stamped on the program's clock.
struct Watch {
    std::uint64_t armed_ms = 0;  // before the countdown could start: its dialog opened or signalled
    std::vector<Shown> ticks;
    std::uint64_t ended_ms = 0;  // when the dialog showed the end; 0 before

    void arm() { armed_ms = clock_ms(); }
    void tick(std::string remaining) { ticks.push_back({clock_ms(), std::move(remaining)}); }
    void end() { ended_ms = clock_ms(); }
};

// The seconds a tick shows, or -1 when it shows no count.
inline int seconds_shown(const std::string& remaining) {
    const std::string head = "Time Remaining:  ";
    if (remaining.rfind(head, 0) != 0) return -1;
    try {
        return std::stoi(remaining.substr(head.size()));
    } catch (const std::exception&) {
        return -1;
    }
}

// A countdown of duration_ms, as watched: the first callback starts it and shows a tick, each tick
// shows whole seconds left of what the clock allows, and the end comes after the whole time.
inline void expect_counted_by_the_clock(const Watch& watch, std::uint64_t duration_ms) {
    ASSERT_FALSE(watch.ticks.empty()) << "the countdown never showed itself";
    const auto duration = static_cast<std::int64_t>(duration_ms);
    int previous = static_cast<int>(duration / 1000);
    for (const Shown& shown : watch.ticks) {
        const int seconds = seconds_shown(shown.remaining);
        ASSERT_GE(seconds, 0) << shown.remaining;
        EXPECT_LE(seconds, previous) << shown.remaining << ": the time left rose";
        // Shown as whole seconds rounded down: more than duration - (seconds + 1) s had gone.
        const auto passed = static_cast<std::int64_t>(shown.at_ms - watch.armed_ms);
        EXPECT_LT(duration - (seconds + 1) * 1000, passed)
            << shown.remaining << " after " << passed << " ms: more counted than had passed";
        previous = seconds;
    }
    if (watch.ended_ms != 0) {
        EXPECT_GE(watch.ended_ms - watch.armed_ms, duration_ms) << "the countdown ended before its time";
    }
}

}  // namespace countdown_ticks
