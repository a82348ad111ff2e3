// The flicker pane's results window: the newest sample as eleven value cells, and in the Graph
// view the IFS graph of the two chosen periods with its verdict box.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/eng_number.h"
#include "app/neighbour_services.h"
#include "app/ui_fonts.h"
#include "app/verdict_words.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "panes/flicker_pane.h"

namespace {

// Draws the results window through a memory bitmap, either as a grid of cells showing the newest
// sample or as two Pinst traces sharing one time axis. New data and selector changes arrive as
// WM_COMMAND, which invalidates areas; the drawing itself happens in WM_PAINT. The grid's
// rectangles and fonts are cached and rebuilt when the area changes. The graph reads axis limits
// kept in file-level variables, so the update functions must run before a repaint for new data to
// be scaled correctly.
constexpr int MARGIN = 6;
// Four columns by three rows. The grid has one place more than there are labels, so the last cell
// is laid out but not painted.
constexpr int CELLS = 12;
constexpr int VALUES = FLICKER_VALUE_COUNT;
// Smallest y maximum, above zero so that an empty or all-zero period still gives an axis that can
// be divided by.
constexpr double SCALE_FLOOR = 1e-10;
constexpr const char* FACE = "Industry-Medium";
// Indexed like g_flicker_pane_last_sample.value(i) and UNITS; the three orders must stay in step.
constexpr const char* LABELS[VALUES] = {"Frequency", "Vrms", "Pinst", "Pinst max", "PST0", "PST",
                                        "PLT",       "D",    "Dmax",  "Dc",        "Tmax"};
constexpr const char* UNITS[VALUES] = {"Hz", "V", "", "", "", "", "", "V", "%", "%", "s"};

// Time range in milliseconds. The minimum stays at 0 because a trace is drawn relative to its own
// first sample.
double g_x_min = 0.0;
double g_x_max = 0.0;
// Largest Pinst of the left period at index 0 and of the right period at index 1.
double g_y_max[2] = {SCALE_FLOOR, SCALE_FLOOR};

// Cached grid. The area is the key that tells whether the rectangles and fonts still fit; the two
// fonts are owned here and deleted when replaced.
struct Cells {
    RECT labels[CELLS]{};
    RECT values[CELLS]{};
    RECT area{};
    HFONT label_font = nullptr;
    HFONT value_font = nullptr;
} g_cells;

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Returns true when the rectangles were recomputed, which tells paint_cells to make new fonts. The
// area must start at 0,0, since its right and bottom are taken as width and height. For 800 x 300,
// w is 200 and h is 100, so cell 5 gets the label {200, 100, 400, 149} and the value box {202,
// 151, 398, 200}.
bool cell_layout(const RECT* area) {
    if (same(*area, g_cells.area)) return false;
    const int w = area->right / 4;
    const int h = area->bottom / 3;
    for (int i = 0; i < CELLS; ++i) {
        const int x = (i % 4) * w;
        const int y = (i / 4) * h;
        g_cells.labels[i] = RECT{x, y, x + w, y + h / 2 - 1};
        g_cells.values[i] = RECT{x + 2, y + h / 2 + 1, x + w - 2, y + h};
    }
    g_cells.area = *area;
    return true;
}

// The old fonts can be deleted because paint_cells puts the previous font back into its DC before
// it returns.
void cell_fonts(HDC dc) {
    if (g_cells.label_font) DeleteObject(g_cells.label_font);
    if (g_cells.value_font) DeleteObject(g_cells.value_font);
    // One font serves all the labels, so it is sized for the longest. On a tie the earlier one
    // stays: "Frequency" and "Pinst max" both have 9 characters, and "Frequency" is used.
    int longest = 0;
    for (int i = 1; i < VALUES; ++i)
        if (std::strlen(LABELS[i]) > std::strlen(LABELS[longest])) longest = i;
    g_cells.label_font = create_fitting_font(dc, nullptr, LABELS[longest], &g_cells.labels[0], -6, false, FACE);
    // The sample text stands in for a wide reading, so the font size does not change as the values
    // do.
    g_cells.value_font = create_fitting_font(dc, nullptr, " -8.8888 mVAr ", &g_cells.values[0], -2, false, FACE);
}

void paint_cells(HDC dc, const RECT* area) {
    if (cell_layout(area)) cell_fonts(dc);
    HGDIOBJ old_font = SelectObject(dc, g_cells.label_font);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, RGB(0, 0, 0));
    for (int i = 0; i < VALUES; ++i)
        DrawTextA(dc, LABELS[i], -1, &g_cells.labels[i], DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SelectObject(dc, g_cells.value_font);
    SetTextColor(dc, RGB(255, 255, 0));
    for (int i = 0; i < VALUES; ++i) {
        // The black fill also wipes the previous reading, which is why a value cell can be
        // invalidated without erasing.
        FillRect(dc, &g_cells.values[i], static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        char number[48];
        format_eng(g_flicker_pane_last_sample.value(i), number, sizeof number);
        char text[64];
        std::snprintf(text, sizeof text, "%s%s", number, UNITS[i]);
        DrawTextA(dc, text, -1, &g_cells.values[i], DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
}

// The test for a zero count is needed because 0 completed of 0 periods would otherwise count as
// done and bring up a verdict.
bool every_period_done() {
    return g_flicker_pane_periods.count != 0 && g_flicker_pane_periods.completed >= g_flicker_pane_periods.count;
}

// Leaves its own font and white text colour selected in the DC; paint_graph restores both
// afterwards.
void draw_verdict(HDC dc, int pw) {
    const std::string text = verdict_words(g_flicker_pane_passed ? "PASS" : "FAIL", g_flicker_results_invalid);
    SelectObject(dc, g_fonts[0]);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The 90 is the plot's left margin, so the text starts four fifths of the way across the plot:
    // for pw = 600, at 480 + 90 = 570.
    const int left = static_cast<int>(pw * 0.8 + 90);
    const int right = left + size.cx + (g_flicker_results_invalid ? 0 : 15);
    const int bottom = 35 + size.cy + 10;
    SelectObject(dc, g_fonts[4]);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(250, 0, 0));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    // A hollow brush keeps Rectangle from painting over the traces behind the box.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left - 5, 35, right + size.cx - 12, bottom + size.cy - 10);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, left, 35, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
}

// Each chosen period's Pinst over its own time, on its own axis, in the selector's colour.
void draw_trace(HDC dc, int which, int period, const RECT& plot, std::int64_t start, double px) {
    const auto& entries = g_flicker_pane_periods.entries;
    // A selector may name a period that has no entry yet; its trace is then left out.
    if (period < 0 || period >= static_cast<int>(entries.size())) return;
    const auto& samples = entries[static_cast<std::size_t>(period)].samples;
    if (samples.size() < 2) return;
    // The 1.2 leaves headroom above the peak. paint_graph uses the same expression for the axis
    // labels, so the two must change together or the labels no longer fit the curve.
    const double top = round_up_one_digit(1.2 * g_y_max[which]);
    const double py = top > 0.0 ? (plot.bottom - plot.top) / top : 1.0;
    HPEN pen = CreatePen(PS_SOLID, 1, which == 0 ? RGB(100, 100, 255) : RGB(0, 225, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    const std::int64_t first = samples.front().time_ms;
    bool moved = false;
    for (const FlickerResultRecord& s : samples) {
        // px is pixels per millisecond. With 600 pixels for 60000 ms it is 0.01, so a sample 15 s
        // after the period's first lands 150 pixels from the left edge.
        const double x = (s.time_ms - first - start) * px;
        // Samples beyond the plot are skipped, not moved to its edge, where they would pile up as
        // a vertical line.
        if (x < 0 || x > plot.right - plot.left) continue;
        const int px_x = plot.left + static_cast<int>(x);
        // The clamp to top keeps the line inside the frame if a sample exceeds the stored maximum,
        // for example before the scale has been updated.
        const int px_y = plot.bottom - static_cast<int>(std::min(s.pinst, top) * py);
        // The first sample drawn sets the pen position; without this the line would start from
        // wherever the DC's last drawing ended.
        if (!moved) MoveToEx(dc, px_x, px_y, nullptr);
        else LineTo(dc, px_x, px_y);
        moved = true;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Expects an area starting at 0,0. The side margins of 90 hold the two y axes' labels, and the 120
// below the plot leaves room for the time title.
void paint_graph(HDC dc, const RECT* area) {
    const int w = area->right;
    const int h = area->bottom;
    RECT plot{90, 10, w - 90, h - 120};
    const int pw = plot.right - plot.left;
    const int ph = plot.bottom - plot.top;
    RECT cell = plot;
    draw_framed_cell(dc, &cell, 4, true, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ old_font = SelectObject(dc, g_fonts[5]);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, RGB(0, 0, 0));
    const char* title = "Time (s)";
    SIZE size{};
    GetTextExtentPoint32A(dc, title, 8, &size);
    TextOutA(dc, w / 2 - size.cx / 2, ph + 30, title, 8);

    const std::int64_t span = static_cast<std::int64_t>(g_x_max - g_x_min);
    const std::int64_t start = 0;
    // At most the first minute is shown. A span of 45000 ms fills the whole width, while one of
    // 90000 ms is cut at 60000.
    const std::int64_t end = span >= 60000 ? start + 60000 : span;
    // After a reset the span is 0; the fixed factor avoids a division by zero.
    const double px = end == start ? 1.0 : static_cast<double>(pw) / static_cast<double>(end - start);
    SelectObject(dc, g_fonts[0]);
    for (int k = 0; k <= 6; ++k) {
        // Multiplying before dividing spreads the rounding: with ph = 100, the steps are 0, 16,
        // 33, 50, 66, 83 and 100, so the last label meets the top exactly.
        const int y = plot.bottom - k * ph / 6;
        for (int which = 0; which < 2; ++which) {
            const double top = round_up_one_digit(1.2 * g_y_max[which]);
            char label[48];
            format_eng_prec(top / 6 * k, label, sizeof label, 2);
            // plot.right equals pw + 90, so the right-hand labels begin 10 pixels outside the
            // plot, matching the 10-pixel gap on the left.
            RECT box = which == 0 ? RECT{30, y - 10, 80, y + 10} : RECT{pw + 100, y - 10, pw + 150, y + 10};
            DrawTextA(dc, label, -1, &box, DT_SINGLELINE | DT_VCENTER | (which == 0 ? DT_RIGHT : DT_LEFT));
        }
    }
    draw_trace(dc, 0, g_flicker_left_pst, plot, start, px);
    draw_trace(dc, 1, g_flicker_right_pst, plot, start, px);
    // Drawn after the traces so that the verdict lies on top of them.
    if (every_period_done()) draw_verdict(dc, pw);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
}

// The picture is completed in memory and copied in one step, so the background fill does not show
// as a flash between repaints.
void paint(HWND window) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    RECT area{};
    flicker_results_layout(window, &area, true, nullptr);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // A window shrunk to its margins or less leaves nothing to draw, and a bitmap of that size
    // would be no use.
    if (width > 0 && height > 0) {
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The painters work from 0,0 in the bitmap; BitBlt adds the window margins again.
        RECT origin{0, 0, width, height};
        FillRect(memory, &origin, GetSysColorBrush(COLOR_BTNFACE));
        if (g_flicker_pane_view == FPV_GRAPH) paint_graph(memory, &origin);
        else paint_cells(memory, &origin);
        BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
        // The bitmap must be out of the DC before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(window, &ps);
}

// For a read-back, a nonzero lparam asks for a full rebuild and zero for a refresh of the changed
// parts.
void command(HWND window, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    RECT area{};
    if (id == FLICKER_PANE_READ_BACK && lparam != 0) {
        // Emptying the cached area makes cell_layout see a difference, so the next grid paint
        // recomputes rectangles and fonts.
        g_cells.area = RECT{};
        flicker_results_layout(window, &area, true, nullptr);
        InvalidateRect(window, &area, TRUE);
    } else if (id == FLICKER_PANE_READ_BACK) {
        flicker_results_layout(window, &area, false, nullptr);
        if (g_flicker_pane_view == FPV_GRAPH) {
            InvalidateRect(window, &area, TRUE);
            return;
        }
        for (int i = 0; i < VALUES; ++i) {
            // Cached rectangles are relative to the bitmap, so they are shifted by the margins to
            // window coordinates before being invalidated.
            RECT cell = g_cells.values[i];
            OffsetRect(&cell, area.left, area.top);
            InvalidateRect(window, &cell, FALSE);
        }
    } else if ((id == FP_LEFT_PST || id == FP_RIGHT_PST) && HIWORD(wparam) == 9) {
        // CB_GETCURSEL gives -1 when nothing is selected, and the max with 0 turns that into the
        // first period.
        const int selection = static_cast<int>(SendMessageA(ui_find_control(id), CB_GETCURSEL, 0, 0));
        (id == FP_LEFT_PST ? g_flicker_left_pst : g_flicker_right_pst) = std::max(0, selection);
        // The scale comes before the redraw request, so that the new trace is drawn against its
        // own maximum.
        flicker_results_update_y_scale();
        SendMessageA(window, WM_COMMAND, FLICKER_PANE_READ_BACK, 0);
    }
}

} // namespace

LRESULT CALLBACK flicker_results_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
    case WM_DESTROY: return 0;
    // Only invalidation is needed here: the next paint finds the changed size and rebuilds the
    // grid by itself.
    case WM_SIZE: {
        RECT area{};
        flicker_results_layout(window, &area, true, nullptr);
        InvalidateRect(window, &area, TRUE);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT inner{};
        RECT full{};
        flicker_results_layout(window, &inner, false, &full);
        ui_fill_background(window, reinterpret_cast<HDC>(wparam), &full, &inner, nullptr);
        // A nonzero result tells Windows that the background has been dealt with.
        return 1;
    }
    case WM_PAINT: paint(window); return 0;
    case WM_COMMAND: command(window, wparam, lparam); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

// Insets the client area by the margin, leaving the right and bottom edges alone if asked. A
// client of 800 x 400 gives {6, 6, 800, 400} with keep_right_bottom and {6, 6, 794, 394} without.
// The untouched client rectangle goes to full, which may be null; out may not.
void flicker_results_layout(HWND window, RECT* out, bool keep_right_bottom, RECT* full) {
    RECT c{};
    GetClientRect(window, &c);
    if (full) *full = c;
    *out = c;
    out->left += MARGIN;
    out->top += MARGIN;
    if (!keep_right_bottom) {
        out->right -= MARGIN;
        out->bottom -= MARGIN;
    }
}

void flicker_results_create_controls() {
    for (const int id : {FP_LEFT_PST, FP_RIGHT_PST}) {
        // One period is offered at the start, and both selectors point to it as index 0.
        SendMessageA(ui_find_control(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("PST1"));
        SendMessageA(ui_find_control(id), CB_SETCURSEL, 0, 0);
    }
    SetWindowLongPtrA(ui_find_control(FP_LEFT_PST), GWLP_USERDATA, RGB(250, 0, 0));
    SetWindowLongPtrA(ui_find_control(FP_RIGHT_PST), GWLP_USERDATA, RGB(0, 0, 200));
}

// Takes the longer of the two chosen periods, so that both fit one time axis. If either is missing
// or has no samples, the range is left as it was.
void flicker_results_update_x_range() {
    const auto& entries = g_flicker_pane_periods.entries;
    double span = 0.0;
    for (const int period : {g_flicker_left_pst, g_flicker_right_pst}) {
        if (period < 0 || period >= static_cast<int>(entries.size())) return;
        const auto& samples = entries[static_cast<std::size_t>(period)].samples;
        if (samples.empty()) return;
        span = std::max(span, static_cast<double>(samples.back().time_ms - samples.front().time_ms));
    }
    span = std::max(span, 1.0);
    // The range grows but does not shrink here: after a 45000 ms period, one of 30000 ms keeps the
    // 45000 ms axis. Going back takes flicker_results_reset_scales.
    g_x_max = std::max(g_x_max, span);
    g_x_min = 0.0;
}

// Recomputed from scratch, so unlike the x range it can shrink when a quieter period is chosen. A
// missing period falls to the floor without affecting the other trace.
void flicker_results_update_y_scale() {
    const auto& entries = g_flicker_pane_periods.entries;
    const int chosen[2] = {g_flicker_left_pst, g_flicker_right_pst};
    for (int which = 0; which < 2; ++which) {
        double maximum = 0.0;
        const int period = chosen[which];
        if (period >= 0 && period < static_cast<int>(entries.size()))
            for (const FlickerResultRecord& s : entries[static_cast<std::size_t>(period)].samples)
                maximum = std::max(maximum, s.pinst);
        g_y_max[which] = std::max(maximum, SCALE_FLOOR);
    }
}

// Returns the axes to their empty state; without it a new run would inherit the longest time span
// of the previous one.
void flicker_results_reset_scales() {
    g_x_min = g_x_max = 0.0;
    g_y_max[0] = g_y_max[1] = SCALE_FLOOR;
}
