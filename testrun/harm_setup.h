// Setting the analyser up for a harmonics test, on the "Setting Up" dialog's worker thread.
#pragma once

#include "platform/winapi.h"

// The data wait after the trigger gives up after this long, with a message; tests shorten it.
inline constexpr DWORD HARM_SETUP_DATA_WAIT_MS = 60000;
extern DWORD g_harm_setup_data_wait_ms;
// The reply time-out the set-up sets on the analyser's link (it stays in force after); tests shorten it.
inline constexpr DWORD HARM_SETUP_REPLY_TIMEOUT_MS = 10000;
extern DWORD g_harm_setup_reply_timeout_ms;

// The work routine of the "Setting Up" dialog; parameter is the dialog's SettingUpTask.
DWORD WINAPI harm_setup_thread(LPVOID task);
// Voltage and current ranges and the current input; may correct both arguments in place, as
// align_current_range does.
void instr_setup_ranges(int* current_range, int* low_current);

// Brings a range number and the low-current setting it counts from (1 the 50 A shunt, 2 the 30 A
// one) in line with the connected analyser's shunt: the 50 A shunt of the high-current analyser
// (option word 3 or 4), the 30 A shunt of any other. The internal ranges of the 50 A shunt begin
// one step above the 30 A shunt's, so an internal range moves with the shunt and keeps its
// current; an external input's ranges are its own and stay. The range is kept within 1 to 9.
void align_current_range(int* current_range, int* low_current);
// "%.2E" with the exponent written as exactly two digits.
void format_two_digit_exponent(double value, char* out, int size);
