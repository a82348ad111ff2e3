// A flicker run in demo mode without an analyser: the remembered test file's flicker results
// stand in for the analyser's.
#pragma once

#include "platform/winapi.h"
#include "testrun/flicker_records.h"

// Start of a run: reads the file's flicker results; false, after "No data", when phase 1 of
// them holds no reading.
bool flicker_demo_start_allowed(HWND window);
// The end of the run: the live Pst and Plt series of every phase of the test take the stored
// ones, repeated over the test's Pst periods. ok[p] tells whether phase p got values.
void flicker_demo_fill_series(bool ok[FLICKER_PHASES]);
