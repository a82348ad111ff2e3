// The Individual mode's time plot: one order of the shown phase against time, over a
// 60-second window that follows the test, with its limit lines.
#pragma once

#include "platform/winapi.h"

extern int g_time_plot_density;
extern int g_time_plot_print_density;

void harm_time_plot_draw(HDC dc, const RECT* rect);
void harm_time_plot_print(HDC dc, const RECT* rect);
