// The harmonics results panel: the pane's text view of the shown phase, 55 judged tiles.
#pragma once

#include "platform/winapi.h"

extern HFONT g_results_label_font;
extern HFONT g_results_value_font;

// Paints the panel into the rectangle (at the origin), laying the tiles out again when it changed.
void harm_results_panel_draw(HDC dc, const RECT* rect);
// Lays the 55 tiles out for the rectangle; false when it is the one laid out last.
bool results_panel_layout(const RECT* rect);
// Fits the name and value fonts to the first tile.
void results_panel_fonts(HDC dc);
