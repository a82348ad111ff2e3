// The flicker pane and its painters: the IFS graph, the PST graph with the reports' PST SUM page,
// and the Real Time panel. Each painter takes a rectangle at (0, 0) and gives the DC back as found.
#pragma once

#include "platform/winapi.h"

LRESULT CALLBACK flicker_graph_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT flicker_graph_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void flicker_graph_show_hint(int target);

void flicker_paint_screen(HWND window, HDC dc, const RECT* rect);
void flicker_paint_for_print(HWND window, HDC dc, const RECT* rect);

void flicker_paint_ifs(HDC dc, const RECT* rect);
void flicker_paint_ifs_print(HDC dc, const RECT* rect);
void flicker_paint_pst(HDC dc, const RECT* rect);
void flicker_paint_pst_print(HDC dc, const RECT* rect);
void flicker_page_pst_sum(HDC dc, const RECT* rect);
// The PST SUM page of a given phase; a report worker draws the phase it was handed.
void flicker_page_pst_sum_of(HDC dc, const RECT* rect, int phase);

void flicker_paint_realtime(HDC dc, const RECT* rect);
bool flicker_realtime_layout(const RECT* rect);
void flicker_realtime_fonts(HDC dc);
extern RECT g_realtime_label_rects[12];
extern RECT g_realtime_value_rects[12];
