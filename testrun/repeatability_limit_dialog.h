// The "Repeatability Limit" dialog (223): before a fridge series is exported, the engineer says
// whether the conditions for the 5 % repeatability limit were met.
#pragma once

#include "platform/winapi.h"

inline constexpr int REPEATABILITY_LIMIT_DIALOG = 223;
// Its two choices: the conditions met (5 %), not met (10 %).
inline constexpr int REPEATABILITY_LIMIT_MET_CHOICE = 1385;
inline constexpr int REPEATABILITY_LIMIT_NOT_MET_CHOICE = 1386;

// Sets g_repeatability_limit to 0.05 or 0.1 from the choice; Continue is its only way out (1).
INT_PTR CALLBACK repeatability_limit_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
