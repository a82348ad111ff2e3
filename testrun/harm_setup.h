// Setting the analyser up for a harmonics test, on the "Setting Up" dialog's worker thread.
#pragma once

#include "platform/winapi.h"

// The data wait after the trigger gives up after this long, with a message; tests shorten it.
inline constexpr DWORD HARM_SETUP_DATA_WAIT_MS = 60000;
extern DWORD g_harm_setup_data_wait_ms;

// The work routine of the "Setting Up" dialog; parameter is the dialog's SettingUpTask.
DWORD WINAPI harm_setup_thread(LPVOID task);
// Voltage and current ranges and the current input; may correct both arguments in place.
void instr_setup_ranges(int* current_range, int* low_current);
// "%.2E" with the exponent written as exactly two digits.
void format_two_digit_exponent(double value, char* out, int size);
