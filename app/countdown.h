// Countdown records driven by a timer-queue timer of their own: tick commands while time remains,
// one end command when it has run out.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

struct CountdownTimer {
    std::uint64_t start;       // clock at the first callback; 0 before
    std::uint64_t duration;
    std::uint64_t elapsed;     // as of the last callback
    HWND target_window;
    std::int32_t end_command;  // posted once; 0 or negative: nothing
    std::int32_t tick_command; // posted at every callback before the end; 0 or negative: nothing
    std::uint8_t expired;
};

// The same clock as clock_ms.
std::uint64_t pane_clock_ms();

// Timer-queue callbacks; the parameter is the record. The first posts lParam 0, the second the
// record's address. The owner creates the timer after filling the record and deletes it before
// arming the record again.
void CALLBACK countdown_timer_proc(PVOID record, BOOLEAN fired);
void CALLBACK countdown_timer_post_record(PVOID record, BOOLEAN fired);

// Elapsed time of a running countdown, read whole while the callback may be writing it.
std::uint64_t countdown_elapsed(const CountdownTimer* record);
