// Layout engine: frame adjustment, the start-up pass and the resize pass over every table.
//
// Anchor modes place a control against its parent's client area C (w, h its new size):
//   0 kept; 1 x = C.width/2 - base.x - w, y = C.top + base.y; 2 x = C.right - base.x - w;
//   3 y = C.bottom - base.y - h; 4 both of 2 and 3; 5 x as 1, y as 3.
// Resize modes add the top-level window's growth (dW, dH) to the base size:
//   0 kept; 1 width; 2 height; 3, 4, 5 both.
#pragma once

#include "app/window_records.h"

extern int g_screen_cx;
extern int g_screen_cy;

void ui_read_screen_size();
void ui_adjust_frame_size(WindowRecord* top);
void ui_init_record_rect(WindowRecord* table, int index, int source_index);
void ui_init_table_rects(WindowRecord* table, int count);
bool ui_apply_anchor(WindowRecord* record, const WindowRecord* top);
void ui_layout_startup();
void ui_layout_all();
// The layout pass over the tables of one top-level window only.
void ui_layout_within(HWND top);
// The layout pass over one table only, for controls made after the others.
void ui_layout_table(const WindowRecord* table);
