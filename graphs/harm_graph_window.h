// The harmonics pane of the wizard test window.
#pragma once

#include "platform/winapi.h"

// WM_COMMAND id of a repaint; lParam not 0 after a layout or view change.
inline constexpr int HARM_GRAPH_REPAINT = 1043;
inline constexpr int RESULTS_CELL_COUNT = 55;

LRESULT CALLBACK harm_graph_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT harm_graph_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Reads the view-mode combo into the mode of the current view; restore first selects the stored mode.
void harm_view_mode_from_combo(bool restore);
void harm_graph_read_ranges();
void harm_graph_enable_controls();
void harm_graph_reset();
// The graph's range controls at their first texts, the automatic boxes as the state stands.
void harm_graph_reset_controls();

void harm_paint_screen(HWND window, HDC dc, const RECT* rect);
void harm_paint_for_print(HDC dc, const RECT* rect);

// The right-click menu for the current view and mode; null where there is none. The caller destroys it.
HMENU harm_graph_build_menu();
void harm_graph_context_menu(HWND window, LPARAM position);
void harm_graph_show_hint(int target);
// The drawing area: the client rectangle less 6 pixels on the left and top; full gets the whole.
void harm_graph_client_rect(HWND window, RECT* area, RECT* full);

// The results panel's cell layout, laid out again when the pane's drawing area changes.
extern RECT g_results_panel_rect;
extern RECT g_results_label_rects[RESULTS_CELL_COUNT];
extern RECT g_results_value_rects[RESULTS_CELL_COUNT];
