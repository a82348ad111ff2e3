// The harmonics bar chart: screen, Print Screen and report-page variants. Each draws into the
// rectangle at (0, 0) and gives the device context back as it found it.
#pragma once

#include "graphs/harm_graph_state.h"
#include "platform/winapi.h"

void harm_bars_paint(HDC dc, const RECT* rect);
void harm_bars_print(HDC dc, const RECT* rect);
void harm_page_draw(HDC dc, const RECT* rect);
// The report page of a view handed over, reading nothing of the window's graph state.
void harm_page_draw_view(HDC dc, const RECT* rect, const HarmGraphView& view);
