// The move a pane's WM_HSCROLL asks of one of its scroll bars, shared by the graph panes.
#pragma once

#include "platform/winapi.h"

// The position the scroll code asks of the bar (a line is line_step, a page the bar's page),
// kept inside the bar's range; false for a code that moves nothing (end of scroll) or when the
// bar already stands there.
bool scroll_bar_asked_position(HWND bar, int code, int line_step, int* position);

// Moves the bar's thumb to the position.
void scroll_bar_move_to(HWND bar, int position, bool redraw);
