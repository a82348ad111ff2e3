// A harmonics run in demo mode without an analyser: the stored test of the remembered test
// file is replayed as measurements.
#pragma once

#include "platform/winapi.h"

struct HarmMeasureControl;

// The measurement thread hands its read of the stored test to the test window with this command
// (lParam: the hand-over), so only the window's thread changes the shared state.
inline constexpr int CMD_DEMO_SOURCE = 1073;

// Start of a run: reads stored test 1; false, after "No Data", when it holds nothing to replay.
bool harm_demo_start_allowed(HWND window);
// The measurement thread without an analyser: the windows of the stored test are posted at the
// pace they were recorded, then the thread waits for the run to end.
DWORD harm_demo_replay(HarmMeasureControl* control);
// The window's side of the thread's hand-over.
void harm_demo_take_source(LPARAM handover);
