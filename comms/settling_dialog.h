// The "AC Source Settling" dialog (187): output on, trigger, then the settling countdown.
#pragma once

#include "platform/winapi.h"

// The open settling dialog, null while none is shown; the test window keeps it in front.
extern HWND g_settling_dialog;

// Commands the countdown record of the caller names for the dialog.
inline constexpr int kCmdSettlingTick = 1046;
inline constexpr int kCmdSettlingEnd = 1069;

// Opened with DialogBoxParamA and the address of the caller's CountdownTimer (its duration, tick
// and end commands; the dialog works on a copy). Ends with 0 once the countdown has run out,
// 1 when cancelled before.
INT_PTR CALLBACK source_settling_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
