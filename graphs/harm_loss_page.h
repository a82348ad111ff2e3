// The harmonics report's "Loss Factor" page, drawn on the report's white bitmap (any thread).
#pragma once

#include "platform/winapi.h"

void harm_page_draw_loss(HDC dc, const RECT* rect);
