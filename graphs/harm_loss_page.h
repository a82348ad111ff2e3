// The harmonics report's "Loss Factor" page, drawn on the report's white bitmap (any thread).
#pragma once

#include "platform/winapi.h"

struct HarmGraphView;

// What the window's graph state shows.
void harm_page_draw_loss(HDC dc, const RECT* rect);
// The view handed over, its y range the decibel scale: nothing a window paints from is read or changed.
void harm_page_draw_loss_view(HDC dc, const RECT* rect, const HarmGraphView& view);
