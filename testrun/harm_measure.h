// The harmonics measurement thread: one block of 47 values per phase and window, posted to the
// wizard test window.
#pragma once

#include <cstdint>

#include "platform/winapi.h"
#include "testrun/harm_test_record.h"

// One measurement window, posted with 1068 (one phase) or 1150 (three phases); the message owns it
// and the window deletes it once taken in.
struct HarmWindowPost {
    std::uint32_t run = 0;  // the run that measured it
    int phases = 1;
    HarmonicSample records[HARM_PHASES];
};

DWORD WINAPI harm_measure_thread(LPVOID control);
int harm_read_block(struct HarmMeasureControl* control);
// The run's one-shot timer: a countdown for timed runs, elapsed-time ticks for the others.
void harm_register_run_timer(struct HarmMeasureControl* control);
// Milliseconds of the high-resolution clock.
std::uint64_t test_clock_ms();
// Local time with date, in the program's time-stamp milliseconds.
std::uint64_t local_time_stamp_ms();
