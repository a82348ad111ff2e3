// The harmonics pane's results window: its range controls, display state and the range and
// scale computations its three painters share.
#pragma once

#include "platform/winapi.h"

struct HarmGraphRanges {
    bool amplitude_auto = false;
    bool harmonic_auto = false;
    bool amplitude_range_set = false;
    bool harmonic_range_set = false;
    bool thumb_tracking = false;
    double x_min = 0.0;
    double x_max = 0.0;
    double y_min = 0.0;
    double y_max = 0.0;
    int shown_order = 2;
    int column_width = 50;
    unsigned time_tick_step = 1;
    int percent_full_scale = 100;
    double individual_full_scale = 1e-6;
    int individual_order_seen = 0;
    int span_max = -1;
    int records_seen = 0;
    double max_absolute_auto = 0.0;
    double max_absolute_typed = 0.0;
    double max_results_auto = 0.0;
    double max_results_typed = 0.0;
};

extern HarmGraphRanges g_harm_ranges;

// Posted by the bar chart after a paint that met a result status word it does not know:
// lParam holds the order in its high word and the status word in its low word.
inline constexpr int HARM_RESULTS_WARN_STATUS = 1072;

LRESULT CALLBACK harm_results_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT harm_results_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void harm_results_layout(HWND window, RECT* out, bool full, RECT* client);
void harm_results_paint(HWND window, HDC dc, const RECT* area);
// Both ranges automatic, none typed: the state at start-up.
void harm_results_reset_ranges();
void harm_results_create_controls();
void harm_pane_set_x_range();
void harm_pane_scale_y();
void harm_results_read_ranges(HWND window);
void harm_results_enable_controls();
void ui_show_harmonics_view(bool show);

// The painters of the three forms, each on the paint area moved to the origin.
void harm_results_draw_bars(HDC dc, const RECT* area);
void harm_results_draw_legend(HDC dc, int y, int left, int right);
// Where the legend under the bars must end (paint-area coordinates): before the Redraw button,
// and at `fallback` at the most.
int harm_results_legend_right(int fallback);
// The Y-axis title beside the plot, turned to read downwards and centred on `centre_y`.
void harm_results_y_title(HDC dc, const char* title, int centre_y);
// The sums (with their count) and the maxima of the records 0..position; nothing changes for
// a position below 0 or past the record count.
struct HarmonicSample;
void harm_pane_sum_to(int position, HarmonicSample* sum, int* count);
void harm_pane_max_to(int position, HarmonicSample* maximum);
void harm_results_draw_individual(HDC dc, const RECT* area);
void harm_values_draw(HDC dc, const RECT* area);
bool harm_values_layout_cells(const RECT* area);
void harm_values_make_fonts(HDC dc);
// Forgets the values panel's layout, so the next paint lays its cells out and fits its fonts.
void harm_values_forget_layout();
// The value rectangle of cell i (0..46), in paint-area coordinates.
RECT harm_values_cell(int i);
inline constexpr int HARM_VALUE_CELLS = 47;
