// The harmonics bar chart of the main window's harmonics pane.
#include "app/window_utils.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"

void harm_results_draw_bars(HDC dc, const RECT* area) {
    RECT plot{area->left + 90, area->top + 10, area->right - 10, area->bottom - 120};
    draw_framed_cell(dc, &plot, 4, true, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void harm_results_draw_legend(HDC, int, int, int) {}
