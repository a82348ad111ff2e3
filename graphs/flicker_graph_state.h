// What the flicker graphs show: the view, the periods compared and shown, the ranges, the hover
// cells, and the verdict boxes the IFS and PST graphs share.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "graphs/harm_graph_state.h"
#include "platform/winapi.h"

enum FlickerView : int { FV_REAL_TIME = 0, FV_IFS = 1, FV_PST = 2, FV_TABLE = 3, FV_RESULTS = 4 };

extern int g_flicker_view;
extern int g_flicker_pst_selection[2];
extern int g_flicker_shown_pst;
extern bool g_flicker_scrolling;
extern double g_flicker_time_max;
extern double g_flicker_time_min;
extern double g_flicker_value_max[2];
extern double g_flicker_value_min[2];
extern std::map<int, TextCell> g_flicker_cells;
extern int g_flicker_last_hint;

// Takes every hover cell out of the hit tests (the test window changed the view).
void flicker_graph_clear_hover_cells();

void flicker_graph_time_range();
void flicker_graph_value_range();
void flicker_graph_reset_ranges();

// The verdict box's words of a phase: "Phase1: " and its verdict line, as every report gives it.
std::string flicker_verdict_box_text(int phase);
// The hover hint of a phase's verdict: why it is in doubt, or what it failed.
void flicker_verdict_hint(int phase, char* out, std::size_t size, const char* dmax_format);
// The shown phase's test has ended, all its periods run or stopped early: its verdict stands and
// is shown, as every report gives it.
bool flicker_phase_judged();
// The same for a given phase, for painters that draw a phase other than the shown one.
bool flicker_phase_judged_of(int phase);
// The verdict box (right edge given) and the "Incomplete Test" box (left edge given); with a cell
// key pointer the verdict's hint goes to that hover cell, taking the next free key on first use.
void flicker_paint_boxes(HDC dc, int verdict_right, int incomplete_left, COLORREF text, int* cell_key);
void flicker_paint_boxes_of(HDC dc, int verdict_right, int incomplete_left, COLORREF text, int* cell_key, int phase);
