// What the DC dips window's own files share.
#pragma once

#include "platform/winapi.h"

// The set-up row of a schedule line's buttons, -1 for a heading or an empty line.
int dcdips_line_row(int line);
// The DC voltage of the set-up written into its field and its copy on the other pages.
void dcdips_show_voltage();
// The stage a row gets when the Testing page turns to it.
int dcdips_rest_stage(int row);
// Ends a running row without touching the source: the pending phase and trigger go.
void dcdips_stop_run();
void dcdips_close(HWND window);
