// The individual harmonic time plot of the main window's harmonics pane: one order over time
// against its 100 %, 150 % and (class A) 200 % limit lines, in a 60-second window that the
// time scroll bar moves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/eng_number.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "graphs/harm_colours.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "testrun/harm_limits.h"

namespace {

constexpr int PLOT_LEFT = 90;
constexpr int PLOT_TOP = 10;
constexpr int PLOT_RIGHT = 25;
constexpr int PLOT_BOTTOM = 120;
constexpr std::int64_t WINDOW_MS = 60000;
constexpr int WINDOW_SECONDS = 60;
constexpr int LABEL_CLEARANCE = 13;

// Maps a record to pixels: x is PLOT_LEFT plus milliseconds since start times px, and y is bottom
// minus amperes times py, since y grows downwards. start is counted from the first record.
struct Frame {
    int bottom;
    int width;
    int height;
    double px;   // pixels per millisecond
    double py;   // pixels per ampere
    std::int64_t start;
};

int text_width(HDC dc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
}

void centred_text(HDC dc, const char* text, int centre_x, int y) {
    TextOutA(dc, centre_x - text_width(dc, text) / 2, y, text, static_cast<int>(std::strlen(text)));
}

// Updates the time scroll bar from the span; the window's start in milliseconds.
std::int64_t place_window(std::int64_t span) {
    HWND bar = ui_find_control(HR_TIME_SCROLL);
    const std::int64_t seconds = span / 1000;
    SCROLLINFO old{};
    old.cbSize = sizeof old;
    old.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &old);
    const int old_range = old.nMax - old.nMin;
    // Keeps the thumb at the same fraction of a growing range: position 20 of 41, with a run now
    // 101 s long, gives 20 * 42 / 41, cut to 20. An old range of 0 would divide by zero.
    int position = old_range == 0 ? 0 : static_cast<int>(old.nPos * (seconds - 59) / old_range);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = static_cast<int>(g_harm_ranges.x_min);
    // A run of 100 s gives 41, so the last window spans 41 s to 101 s and still covers the part
    // second that the division by 1000 dropped.
    info.nMax = seconds > WINDOW_SECONDS ? static_cast<int>(seconds - 59) : 0;
    info.nPage = 1;
    // Keeps a view at the end on the newest data: with nMax 41, positions 40 and 41 both become
    // 41. A thumb being dragged is exempt, or it would jump away from the user. With nMax 0 the
    // unsigned bound is the largest value, so position 0 stays.
    if (static_cast<unsigned>(position) >= static_cast<unsigned>(info.nMax - 1) && !g_harm_ranges.thumb_tracking)
        position = info.nMax;
    // std::clamp needs a lower bound that is not above the upper one, hence the inner max.
    info.nPos = std::clamp(position, info.nMin, std::max(info.nMin, info.nMax));
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    return span >= WINDOW_MS ? static_cast<std::int64_t>(info.nPos) * 1000 : static_cast<std::int64_t>(g_harm_ranges.x_min);
}

// Moves the step by at most one stage a call: singly up to 10, then 20, 40 and 60. It is kept
// between draws, so a 60 s window needs twelve calls to get from 1 to 60; a length of 0 resets it.
void grow_tick_step(std::int64_t length_ms) {
    unsigned& step = g_harm_ranges.time_tick_step;
    if (length_ms == 0) {
        step = 1;
        return;
    }
    const std::int64_t seconds = length_ms / 1000;
    if (seconds <= static_cast<std::int64_t>(step)) return;
    if (step < 10) step += 1;
    else if (step == 40) step = 60;
    else step *= 2;
}

// The step picks how far the ticks are thinned and is not their distance. At step 60 every 3rd
// second has a label and every 6th a line; at step 40 it is every 2nd and every 4th. Adding the
// window's start makes the labels count from the start of the run.
void draw_time_ticks(HDC dc, const Frame& f, std::int64_t length) {
    const unsigned step = g_harm_ranges.time_tick_step;
    for (std::int64_t u = length / 1000; u >= 0; --u) {
        const int x = static_cast<int>(std::lround(static_cast<double>(u) * 1000.0 * f.px));
        bool labelled = step > 40 ? u % 3 == 0 : step > 20 ? u % 2 == 0 : u != 0;
        if (labelled) {
            char label[32];
            std::snprintf(label, sizeof label, "%d", static_cast<int>(u + f.start / 1000));
            RECT box{PLOT_LEFT + x - 5, f.bottom + 5, PLOT_LEFT + x + 2 * f.width / static_cast<int>(step),
                     f.bottom + 25};
            DrawTextA(dc, label, -1, &box, DT_SINGLELINE | DT_VCENTER);
        }
        const bool line = step > 40 ? u % 6 == 0 : step > 20 ? u % 4 == 0 : step > 10 ? u % 2 == 0 && u != 0 : u != 0;
        if (line) {
            MoveToEx(dc, PLOT_LEFT + x, f.bottom, nullptr);
            LineTo(dc, PLOT_LEFT + x, f.bottom - f.height);
        }
    }
}

void draw_value_ticks(HDC dc, const Frame& f, double top) {
    const double y_min = g_harm_ranges.y_min;
    for (int i = 0; i <= 6; ++i) {
        const int y = f.bottom - i * f.height / 6;
        const double v = std::round(((top - y_min) / 6 * i + y_min) * 10000.0) / 10000.0;
        char label[48];
        format_eng_prec(v, label, sizeof label, 2);
        RECT box{30, y - 10, 80, y + 10};
        DrawTextA(dc, label, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        if (i > 0 && i < 6) {
            MoveToEx(dc, PLOT_LEFT, y, nullptr);
            LineTo(dc, f.width + PLOT_LEFT, y);
        }
    }
}

// Returns the highest limit met so far for the shown order, not this record's own, and stores it
// in g_harm_pane.limit. From an empty slot, limits of 2.0, 1.8 and 2.1 A return 2.0, 2.0 and 2.1.
// Drawing thus changes pane state, which the limit lines and the trace share.
double limit_at(const HarmonicSample& s, double power) {
    const int n = g_harm_ranges.shown_order;
    const double l = harm_current_limit(n, g_harm_pane.setup.cls, s.values[HV_CURRENT_RMS], s.values[harm_order_value(1)],
                                        s.values[HV_POWER_FACTOR], power, false);
    double& slot = g_harm_pane.limit.values[harm_order_value(n)];
    slot = std::max(slot, l);
    return slot;
}

// One limit line at factor x the order's limit from record a on; the last limit drawn.
double limit_line(HDC dc, const Frame& f, std::size_t a, double factor, double power, HPEN pen) {
    const auto& records = g_harm_pane.records;
    double b = limit_at(records[a], power);
    // Leaves out a line at or above the plot's top; the caller still gets the limit, which it
    // needs for the later factors and the labels.
    if (!(f.height > factor * b * f.py)) return b;
    SelectObject(dc, pen);
    MoveToEx(dc, PLOT_LEFT, static_cast<int>(f.bottom - factor * b * f.py), nullptr);
    for (std::size_t u = a + 1; u < records.size(); ++u) {
        b = limit_at(records[u], power);
        LineTo(dc, f.width + PLOT_LEFT, static_cast<int>(f.bottom - factor * b * f.py));
    }
    return b;
}

void limit_label(HDC dc, const Frame& f, double g, const char* text) {
    RECT box{95, static_cast<int>(f.bottom - g - 15), 140, static_cast<int>(f.bottom - g - 2)};
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
}

// The index a has to be valid, as records[a] is read unchecked. Only a rise through the limit
// splits a segment in two colours; a fall back to or below it is drawn whole in the trace pen.
void draw_trace(HDC dc, const Frame& f, std::size_t a, double power, HPEN trace, HPEN excess) {
    const auto& records = g_harm_pane.records;
    const int n = harm_order_value(g_harm_ranges.shown_order);
    const double first = static_cast<double>(records.front().time_ms);
    auto x_of = [&](std::size_t k) { return (static_cast<double>(records[k].time_ms) - first - f.start) * f.px; };
    SelectObject(dc, trace);
    MoveToEx(dc, static_cast<int>(x_of(a) + PLOT_LEFT), static_cast<int>(f.bottom - records[a].values[n] * f.py),
             nullptr);
    for (std::size_t u = a + 1; u < records.size(); ++u) {
        const double b = limit_at(records[u], power);
        const double value = records[u].values[n];
        const double previous = records[u - 1].values[n];
        if (b != 0.0 && value > b) {
            // Going from 1 A to 3 A against a limit of 2 A, the part up to the crossing keeps the
            // current pen and the rest gets the excess pen. With the previous sample already at or
            // above the limit, the pen stays as it is.
            if (b > previous) {
                double cross_t = 0.0;
                double cross_v = 0.0;
                line_x_at_y(static_cast<double>(records[u - 1].time_ms), previous,
                            static_cast<double>(records[u].time_ms), value, b, &cross_t, &cross_v);
                LineTo(dc, static_cast<int>((cross_t - first - f.start) * f.px + PLOT_LEFT),
                       static_cast<int>(f.bottom - cross_v * f.py));
                SelectObject(dc, excess);
            }
        } else {
            SelectObject(dc, trace);
        }
        const double x = x_of(u);
        // The first sample beyond the window is replaced by the point where its segment meets the
        // right edge, so the trace ends there and later records are not drawn.
        if (x > f.width) {
            double edge_x = 0.0;
            double edge_y = 0.0;
            line_y_at_x(x_of(u - 1), previous, x, value, f.width, &edge_x, &edge_y);
            LineTo(dc, static_cast<int>(PLOT_LEFT + edge_x), static_cast<int>(f.bottom - edge_y * f.py));
            return;
        }
        LineTo(dc, static_cast<int>(x + PLOT_LEFT), static_cast<int>(f.bottom - value * f.py));
    }
}

} // namespace

void harm_results_draw_individual(HDC dc, const RECT* area) {
    const HarmGraphRanges& r = g_harm_ranges;
    RECT plot{area->left + PLOT_LEFT, area->top + PLOT_TOP, area->right - PLOT_RIGHT, area->bottom - PLOT_BOTTOM};
    Frame f{plot.bottom, plot.right - plot.left, plot.bottom - plot.top, 1.0, 1.0, 0};
    RECT cell = plot;
    draw_framed_cell(dc, &cell, 4, true, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    HGDIOBJ old_font = SelectObject(dc, g_fonts[5]);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, RGB(0, 0, 0));
    const int centre = (area->right - area->left) / 2;
    centred_text(dc, g_ui_text[876], centre, f.height + 30);
    char title[64];
    // Text 880 is itself the printf format, so it has to take the order as its one int argument.
    std::snprintf(title, sizeof title, g_ui_text[880], r.shown_order);
    centred_text(dc, title, centre, f.height + 50);
    harm_results_y_title(dc, g_ui_text[870], f.height / 2 + 10);
    SelectObject(dc, g_fonts[0]);

    HPEN white = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
    HPEN grey = CreatePen(PS_SOLID, 2, RGB(80, 80, 80));
    HPEN grid = CreatePen(PS_DOT, 1, RGB(85, 85, 85));
    HPEN trace = CreatePen(PS_SOLID, 3, g_harm_bar_colours[HCF_CURRENT][3]);
    HPEN excess = CreatePen(PS_SOLID, 3, g_harm_bar_colours[HCF_FAIL_PEAK][3]);
    HGDIOBJ old_pen = SelectObject(dc, grid);

    const std::int64_t span = static_cast<std::int64_t>(r.x_max) - static_cast<std::int64_t>(r.x_min);
    // The order matters: start fixes end and length, length fixes px, and grow_tick_step has to
    // update the step before draw_time_ticks reads it.
    f.start = place_window(span);
    const std::int64_t end = span >= WINDOW_MS ? f.start + WINDOW_MS : static_cast<std::int64_t>(r.x_max);
    const std::int64_t length = end - f.start;
    f.px = length == 0 ? 1.0 : static_cast<double>(f.width) / static_cast<double>(length);
    grow_tick_step(length);
    const double top = round_up_one_digit(r.y_max * 1.2);
    f.py = top == r.y_min ? 1.0 : f.height / (top - r.y_min);
    draw_time_ticks(dc, f, length);
    draw_value_ticks(dc, f, top);

    const auto& records = g_harm_pane.records;
    // Stays at records.size() when no record lies at or after the window's start; then only the
    // axes are drawn.
    std::size_t a = records.size();
    for (std::size_t k = 0; k < records.size(); ++k)
        if (static_cast<std::int64_t>(records[k].time_ms - records.front().time_ms) - f.start >= 0) {
            a = k;
            break;
        }
    if (a < records.size()) {
        const double power = harm_pane_limit_power(g_harm_pane.sum, g_harm_pane.summed);
        const double maximum = g_harm_pane.maximum.values[harm_order_value(r.shown_order)];
        double b = limit_line(dc, f, a, 1.0, power, white);
        double g = b * f.py;
        // limit_line returns the limit without its factor, so g is the height of the 100 % line
        // and each label test multiplies it itself. The 100 % and 150 % labels need g above 26 to
        // clear the next line: at g = 30 that line is at 45, above 30 + 13; at g = 20 it is at 30,
        // below 33.
        if (f.height > g + LABEL_CLEARANCE && 1.5 * g > g + LABEL_CLEARANCE) limit_label(dc, f, g, "100%");
        // Grey marks a line above the order's maximum: with a limit of 2 A the line stands at 3 A,
        // grey for a maximum of 2.5 A and white from 3 A on.
        b = limit_line(dc, f, a, 1.5, power, 1.5 * b > maximum ? grey : white);
        g = b * f.py;
        if (f.height > 1.5 * g + LABEL_CLEARANCE && 1.5 * g + LABEL_CLEARANCE < 2 * g)
            limit_label(dc, f, 1.5 * g, "150%");
        if (g_harm_pane.setup.cls == HARM_CLASS_A) {
            b = limit_line(dc, f, a, 2.0, power, maximum < 2 * b ? grey : white);
            g = b * f.py;
            if (f.height > 2 * g + LABEL_CLEARANCE) limit_label(dc, f, 2 * g, "200%");
        }
        draw_trace(dc, f, a, power, trace, excess);
    }

    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, old_pen);
    for (HPEN pen : {white, grey, grid, trace, excess}) DeleteObject(pen);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
}
