// A harmonics run in demo mode without an analyser: the stored test of the remembered test
// file is replayed as measurements.
#pragma once

#include <cstdint>
#include <vector>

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
// A pause within the stored test (a damaged time stamp, a long break) does not hold the demo.
inline constexpr std::uint64_t HARM_DEMO_LONGEST_GAP_MS = 2000;
// When each stored window is due, in milliseconds from the start of the replay, given their time
// stamps: at its recorded distance from the one before, a longer pause than the bound counting as
// the bound and a stamp that goes back as none.
std::vector<std::uint64_t> harm_demo_due_times(const std::vector<std::uint64_t>& stamps);
// The window's side of the thread's hand-over.
void harm_demo_take_source(LPARAM handover);
