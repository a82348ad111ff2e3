// The Real Time values panel of the harmonics results window: the latest sample of the pane's
// run as 47 labelled cells, yellow values on black, fonts fitted to the cells.
#include <cstdio>
#include <cstring>

#include "app/eng_number.h"
#include "app/ui_text.h"
#include "app/window_utils.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "testrun/harm_summary.h"

namespace {

constexpr int FIRST_LABEL_TEXT = 750;
// Cells 0 to 4 show the sample's first five values and cells 5 to 44 the orders 1 to 40; THD and
// THC follow.
constexpr int THD_CELL = 45;
constexpr int THC_CELL = 46;
constexpr const char* FACE = "Industry-Medium";
// The value font is fitted to this text and not to a reading, so its size does not change with the
// readings.
constexpr const char* VALUE_SAMPLE_TEXT = " -8.8888 mVAr ";

struct GridShape {
    int capacity;
    int columns;
    int rows;
};

// Sorted by rising capacity, since the first grid that holds all cells is taken: 47 cells get the
// 48-cell entry, 6 columns by 8 rows here and 8 by 6 in the tall table. The layout code counts on
// twelve entries in each.
constexpr GridShape WIDE_GRIDS[] = {{2, 1, 2},   {4, 2, 2},   {9, 3, 3},   {12, 4, 3},  {16, 4, 4},  {25, 5, 5},
                                    {30, 6, 5},  {36, 6, 6},  {42, 6, 7},  {48, 6, 8},  {56, 7, 8},  {60, 8, 8}};
constexpr GridShape TALL_GRIDS[] = {{2, 1, 2},   {4, 2, 2},   {9, 3, 3},   {12, 4, 3},  {16, 4, 4},  {25, 5, 5},
                                    {30, 5, 6},  {36, 6, 6},  {42, 7, 6},  {48, 8, 6},  {56, 8, 7},  {60, 8, 8}};

// Cache of the last layout: area is the rectangle the cells were worked out for, all zero while
// there is none. The two fonts are owned here and live until the next harm_values_make_fonts.
struct ValuesPanelCells {
    RECT labels[HARM_VALUE_CELLS]{};
    RECT values[HARM_VALUE_CELLS]{};
    RECT area{};
    HFONT label_font = nullptr;
    HFONT value_font = nullptr;
} g_cells;

const char* unit_of(int i) {
    static constexpr const char* FIRST_UNITS[] = {"Hz", "V", "A", "W", ""};
    if (i < 5) return FIRST_UNITS[i];
    return i == THD_CELL ? "%" : "A";
}

const char* label_of(int i) { return g_ui_text[static_cast<std::size_t>(FIRST_LABEL_TEXT + i)]; }

// The sample carries no THD or THC; both are worked out from its orders.
double value_of(const HarmonicSample& s, int i) {
    if (i < 5) return s.values[i];
    if (i == THD_CELL) return harm_thd_percent(s);
    if (i == THC_CELL) return harm_thc_of_record(s, 0.0);
    return s.values[harm_order_value(i - 4)];
}

bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Returns true only when the cells were worked out anew, which tells the caller to remake the
// fonts, as their size depends on the cells.
bool harm_values_layout_cells(const RECT* area) {
    if (same_rect(*area, g_cells.area)) return false;
    const bool wide = area->right - area->left > area->bottom - area->top;
    const GridShape* grids = wide ? WIDE_GRIDS : TALL_GRIDS;
    GridShape shape = grids[11];
    for (int k = 0; k < 12; ++k)
        if (grids[k].capacity >= HARM_VALUE_CELLS) {
            shape = grids[k];
            break;
        }
    // Whole pixels only: 1000 pixels over 6 columns give 166 each and leave 4 unused at the right.
    const int cw = area->right / shape.columns;
    const int ch = area->bottom / shape.rows;
    for (int i = 0; i < HARM_VALUE_CELLS; ++i) {
        const int x = (i % shape.columns) * cw;
        const int y = (i / shape.columns) * ch;
        // The label takes the upper half and the value the lower: with ch 40 they span 0 to 19 and
        // 21 to 40, which leaves a gap of 2 pixels.
        g_cells.labels[i] = RECT{x, y, x + cw, y + ch / 2 - 1};
        g_cells.values[i] = RECT{x + 2, y + ch / 2 + 1, x + cw - 2, y + ch};
    }
    g_cells.area = *area;
    return true;
}

// Needs a finished layout. The old fonts may be deleted only while no device context has them
// selected, which harm_values_draw ensures by putting the caller's font back at its end.
void harm_values_make_fonts(HDC dc) {
    if (g_cells.label_font) DeleteObject(g_cells.label_font);
    if (g_cells.value_font) DeleteObject(g_cells.value_font);
    // The label with the most characters stands for all of them, and cell 0 for all cells, since
    // they share one size.
    int longest = 0;
    for (int i = 1; i < HARM_VALUE_CELLS; ++i)
        if (std::strlen(label_of(i)) > std::strlen(label_of(longest))) longest = i;
    g_cells.label_font = create_fitting_font(dc, nullptr, label_of(longest), &g_cells.labels[0], -6, false, FACE);
    g_cells.value_font = create_fitting_font(dc, nullptr, VALUE_SAMPLE_TEXT, &g_cells.values[0], -2, false, FACE);
}

// Makes the next draw with a non-zero area lay out the cells and refit the fonts; the old fonts
// are kept until then.
void harm_values_forget_layout() { g_cells.area = RECT{}; }

// The index is not checked, and the rectangle is all zero before the first layout.
RECT harm_values_cell(int i) { return g_cells.values[i]; }

void harm_values_draw(HDC dc, const RECT* area) {
    if (harm_values_layout_cells(area)) harm_values_make_fonts(dc);
    const HarmonicSample& latest = g_harm_pane.latest;
    HGDIOBJ old_font = SelectObject(dc, g_cells.label_font);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, RGB(0, 0, 0));
    for (int i = 0; i < HARM_VALUE_CELLS; ++i)
        DrawTextA(dc, label_of(i), -1, &g_cells.labels[i], DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SelectObject(dc, g_cells.value_font);
    SetTextColor(dc, RGB(255, 255, 0));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (int i = 0; i < HARM_VALUE_CELLS; ++i) {
        char text[64];
        if (i == THD_CELL) {
            std::snprintf(text, sizeof text, "%s", harm_thd_text(value_of(latest, i)).c_str());
        } else {
            char number[41];
            format_eng(value_of(latest, i), number, sizeof number);
            std::snprintf(text, sizeof text, "%s%s", number, unit_of(i));
        }
        // The text is drawn with a transparent background, so the previous reading has to be
        // painted over first.
        FillRect(dc, &g_cells.values[i], black);
        DrawTextA(dc, text, -1, &g_cells.values[i], DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
}
