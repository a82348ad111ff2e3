// The individual harmonic time plot of the main window's harmonics pane.
#include "app/window_utils.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"

void harm_results_draw_individual(HDC dc, const RECT* area) {
    RECT plot{area->left + 90, area->top + 10, area->right - 25, area->bottom - 120};
    draw_framed_cell(dc, &plot, 4, true, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
