// Saved set-ups of the main window's harmonics and flicker panes: their set-up dialogs, the
// default and named set-ups in the settings INI, and the analyser commands they send.
#pragma once

#include "platform/winapi.h"

// Runs "Harmonics Setup" (dialog 110) over owner; non-zero when a set-up was sent.
INT_PTR harm_setup_run(HWND owner);
