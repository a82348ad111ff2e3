// The Individual mode's time plot, on screen and for Print Screen: one algorithm, two styles.
#include "graphs/harm_time_plot.h"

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
#include "graphs/harm_graph_state.h"
#include "graphs/harm_partials.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

int g_time_plot_density = 1;
int g_time_plot_print_density = 1;

namespace {

constexpr int PLOT_LEFT = 110;
constexpr int PLOT_TOP = 10;
constexpr int RIGHT_MARGIN = 25;
constexpr int TIME_SCROLL_ID = 17714;
constexpr long long WINDOW_MS = 60000;
constexpr int WINDOW_SECONDS = 60;
constexpr COLORREF k_white = RGB(255, 255, 255);
constexpr COLORREF k_black = RGB(0, 0, 0);
constexpr COLORREF k_grey = RGB(80, 80, 80);
constexpr COLORREF k_grid = RGB(85, 85, 85);

struct Style {
    bool screen;
    int bottom_margin;
    COLORREF lines;  // limit lines and their labels
};

struct Pens {
    HPEN strong, grey, dotted, green, red, dark;
    explicit Pens(const Style& style)
        : strong(CreatePen(PS_SOLID, 2, style.lines)),
          grey(CreatePen(PS_SOLID, 2, k_grey)),
          dotted(CreatePen(PS_DOT, 1, k_grid)),
          green(CreatePen(PS_SOLID, 3, g_harm_bar_colours[HCF_CURRENT][HARM_NORMAL_SHADE])),
          red(CreatePen(PS_SOLID, 3, g_harm_bar_colours[HCF_FAIL_PEAK][HARM_NORMAL_SHADE])),
          dark(CreatePen(PS_SOLID, 3, g_harm_bar_colours[HCF_NOT_APPLICABLE][0])) {}
    ~Pens() {
        for (HPEN pen : {strong, grey, dotted, green, red, dark}) DeleteObject(pen);
    }
    Pens(const Pens&) = delete;
    Pens& operator=(const Pens&) = delete;
};

struct Plot {
    HDC dc;
    const Style* style;
    int width;    // W
    int height;   // H
    int bottom;   // B
    long long start = 0;  // S, ms from the first record
    long long length = 0; // L
    double xs = 1.0;
    double ys = 1.0;
    double top_value = 0; // T
};

void text_out(HDC dc, int x, int y, const char* text) { TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text))); }

SIZE text_size(HDC dc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size;
}

void draw_text(HDC dc, const char* text, RECT r, UINT format) { DrawTextA(dc, text, -1, &r, format | DT_NOPREFIX); }

void frame_and_titles(Plot& p, const RECT& r) {
    RECT plot{PLOT_LEFT, PLOT_TOP, r.right - RIGHT_MARGIN, p.bottom};
    HBRUSH white = p.style->screen ? nullptr : CreateSolidBrush(k_white);
    HBRUSH brush = p.style->screen ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : white;
    FillRect(p.dc, &plot, brush);
    draw_framed_cell(p.dc, &plot, 4, true, brush);
    if (white) DeleteObject(white);

    SelectObject(p.dc, g_fonts[5]);
    SetTextColor(p.dc, k_black);
    const char* time_title = g_ui_text[876];
    text_out(p.dc, r.right / 2 - text_size(p.dc, time_title).cx / 2, p.height + 30, time_title);
    char order_title[64];
    std::snprintf(order_title, sizeof order_title, g_ui_text[880], g_harm_individual_order);
    text_out(p.dc, r.right / 2 - text_size(p.dc, order_title).cx / 2, p.height + 50, order_title);
    SelectObject(p.dc, g_fonts[7]);
    const char* current_title = g_ui_text[870];
    text_out(p.dc, -10, p.height / 2 + text_size(p.dc, current_title).cx / 2 + 10, current_title);
    SelectObject(p.dc, g_fonts[0]);
}

// The scroll bar follows the test; its position picks the 60-second window.
void place_window(Plot& p) {
    const long long span = static_cast<long long>(g_harm_graph_x_max - g_harm_graph_x_min);
    const long long secs = span / 1000;
    HWND bar = ui_find_control(TIME_SCROLL_ID);
    SCROLLINFO old{};
    old.cbSize = sizeof old;
    old.fMask = SIF_ALL;
    if (bar) GetScrollInfo(bar, SB_CTL, &old);
    const int maximum = secs > WINDOW_SECONDS ? static_cast<int>(secs - 59) : 0;
    int position = old.nMax - old.nMin != 0 ? static_cast<int>(static_cast<long long>(old.nPos) * (secs - 59) / (old.nMax - old.nMin))
                                            : maximum;
    if (maximum >= 1 && position >= maximum - 1 && !g_harm_scroll_dragging) position = maximum;
    if (bar) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = static_cast<int>(g_harm_graph_x_min);
        info.nMax = maximum;
        info.nPage = 1;
        info.nPos = position;
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
    }
    if (span >= WINDOW_MS) {
        p.start = static_cast<long long>(position) * 1000;
        p.length = WINDOW_MS;
    } else {
        p.start = static_cast<long long>(g_harm_graph_x_min);
        p.length = static_cast<long long>(g_harm_graph_x_max) - p.start;
    }
}

int next_density(const Plot& p) {
    const long long seconds = p.length / 1000;
    if (!p.style->screen) {
        int& d = g_time_plot_print_density;
        if (p.length < 1) d = 1;
        else if (seconds > d) d = static_cast<int>(seconds);
        return d;
    }
    int& d = g_time_plot_density;
    if (p.length < 1) d = 1;
    if (seconds >= WINDOW_SECONDS) d = WINDOW_SECONDS;
    if (seconds > d) d = d < 10 ? d + 1 : d == 40 ? 60 : 2 * d;
    return d;
}

void time_axis(const Plot& p, int d) {
    SelectObject(p.dc, GetStockObject(NULL_PEN));
    for (long long i = p.length / 1000; i >= 0; --i) {
        const int px = static_cast<int>(std::lround(static_cast<double>(i) * 1000 * p.xs));
        const bool label = (d > 40 && i % 3 == 0) || (d > 20 && d <= 40 && i % 2 == 0) || d <= 20;
        if (label) {
            char text[32];
            std::snprintf(text, sizeof text, "%lld", i + p.start / 1000);
            draw_text(p.dc, text, RECT{PLOT_LEFT + px - 5, p.bottom + 5, PLOT_LEFT + px + 2 * p.width / d, p.bottom + 25},
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
        const bool line = (d > 40 && i % 6 == 0) || (d > 20 && d <= 40 && i % 4 == 0) ||
                          (d > 10 && d <= 20 && i % 2 == 0 && i != 0) || (d <= 10 && i != 0);
        if (line) {
            MoveToEx(p.dc, PLOT_LEFT + px, p.bottom, nullptr);
            LineTo(p.dc, PLOT_LEFT + px, p.bottom - p.height);
        }
    }
}

void current_axis(const Plot& p) {
    for (int k = 0; k <= 6; ++k) {
        const int yk = static_cast<int>(static_cast<double>(k) * p.height / 6);
        const double value = std::round(((p.top_value - g_harm_graph_y_min) / 6 * k + g_harm_graph_y_min) * 1e4) / 1e4;
        char text[48];
        format_eng_prec(value, text, sizeof text, 2);
        draw_text(p.dc, text, RECT{30, p.bottom - yk - 10, 100, p.bottom - yk + 10}, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        if (k > 0 && k < 6) {
            MoveToEx(p.dc, PLOT_LEFT, p.bottom - yk, nullptr);
            LineTo(p.dc, p.width + PLOT_LEFT, p.bottom - yk);
        }
    }
}

// One limit line with its label; the label needs room above the line and below the plot's top.
void limit_line(const Plot& p, HPEN pen, double level, const char* label, bool label_room) {
    const int y = static_cast<int>(p.bottom - level);
    SelectObject(p.dc, pen);
    MoveToEx(p.dc, PLOT_LEFT, y, nullptr);
    LineTo(p.dc, p.width + PLOT_LEFT, y);
    if (label_room) draw_text(p.dc, label, RECT{115, y - 15, 160, y - 2}, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
}

void limit_lines(const Plot& p, const Pens& pens, double limit, double maximum) {
    const bool above_16a = kind_is_above_16a(g_test_kind);
    const int cls = g_harmonics_settings.Class;
    const bool class_a = cls == 1 || cls == 7;
    const double level = limit * p.ys;
    SetTextColor(p.dc, p.style->lines);
    if (level < p.height) limit_line(p, pens.strong, level, "100%", level + 13 < p.height && level > 26);
    if (1.5 * level < p.height && !above_16a)
        limit_line(p, maximum < 1.5 * limit ? pens.grey : pens.strong, 1.5 * level, "150%",
                   1.5 * level + 13 < p.height && level > 26);
    if (class_a && 2 * level < p.height && !above_16a)
        limit_line(p, maximum < 2 * limit ? pens.grey : pens.strong, 2 * level, "200%", 2 * level + 13 < p.height);
}

// The order's value over the window: green, red above the limit from the crossing on, grey when too small.
void value_line(const Plot& p, const Pens& pens, const HarmTestRecord& t, std::size_t first, int stride, double limit) {
    const int v = harm_order_value(g_harm_individual_order);
    const std::uint64_t t0 = t.records.front().time_ms;
    auto x_of = [&](const HarmonicSample& r) { return PLOT_LEFT + (static_cast<double>(r.time_ms - t0) - p.start) * p.xs; };
    auto y_of = [&](double value) { return p.bottom - value * p.ys; };
    HarmonicSample previous = t.records[first];
    MoveToEx(p.dc, static_cast<int>(x_of(previous)), static_cast<int>(y_of(previous.values[v])), nullptr);
    SelectObject(p.dc, pens.green);
    for (std::size_t i = first + static_cast<std::size_t>(stride); i < t.records.size(); i += static_cast<std::size_t>(stride)) {
        const HarmonicSample& r = t.records[i];
        const double value = r.values[v];
        if (limit != 0.0 && value > limit) {
            if (previous.values[v] < limit) {
                double ms = 0;
                double at = 0;
                line_x_at_y(static_cast<double>(previous.time_ms - t0), previous.values[v], static_cast<double>(r.time_ms - t0),
                            value, limit, &ms, &at);
                LineTo(p.dc, static_cast<int>(PLOT_LEFT + (ms - p.start) * p.xs), static_cast<int>(y_of(limit)));
            }
            SelectObject(p.dc, pens.red);
        } else {
            const bool small = value < 0.005 || value < 0.006 * r.values[HV_CURRENT_RMS];
            SelectObject(p.dc, small ? pens.dark : pens.green);
        }
        const double x = x_of(r);
        const double y = y_of(value);
        if (x - PLOT_LEFT > p.width) {
            double cut_x = 0;
            double cut_y = 0;
            line_y_at_x(x_of(previous), y_of(previous.values[v]), x, y, PLOT_LEFT + p.width, &cut_x, &cut_y);
            LineTo(p.dc, static_cast<int>(cut_x), static_cast<int>(cut_y));
            return;
        }
        LineTo(p.dc, static_cast<int>(x), static_cast<int>(y));
        previous = r;
    }
}

void replay_cursor(const Plot& p) {
    const int x = static_cast<int>(PLOT_LEFT + (static_cast<double>(g_replay_elapsed_ms) - p.start - g_harm_graph_x_min) * p.xs);
    SelectObject(p.dc, GetStockObject(WHITE_PEN));
    MoveToEx(p.dc, x, p.bottom, nullptr);
    LineTo(p.dc, x, p.bottom - p.height);
    char text[128];
    harm_elapsed_text(static_cast<std::uint32_t>(g_replay_elapsed_ms), false, text, sizeof text);
    SetTextColor(p.dc, k_black);
    text_out(p.dc, PLOT_LEFT, p.bottom + 30, text);
}

// The phase's first record inside the window, or its last record; records are in time order.
std::size_t first_in_window(const HarmTestRecord& t, int stride, long long start) {
    const std::size_t phase = static_cast<std::size_t>(g_shown_phase);
    const std::size_t count = (t.records.size() - phase + static_cast<std::size_t>(stride) - 1) / static_cast<std::size_t>(stride);
    const std::uint64_t t0 = t.records.front().time_ms;
    std::size_t low = 0;
    std::size_t high = count - 1;  // never past the last record
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (static_cast<long long>(t.records[phase + mid * static_cast<std::size_t>(stride)].time_ms - t0) < start)
            low = mid + 1;
        else
            high = mid;
    }
    return phase + low * static_cast<std::size_t>(stride);
}

void paint(HDC dc, const RECT* rect, const Style& style) {
    const RECT r{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    Plot p{dc, &style, 0, 0, 0};
    p.bottom = r.bottom - style.bottom_margin;
    p.width = r.right - RIGHT_MARGIN - PLOT_LEFT;
    p.height = p.bottom - PLOT_TOP;
    if (p.width <= 0 || p.height <= 0) return;
    const int saved = SaveDC(dc);
    Pens pens(style);
    SetBkMode(dc, TRANSPARENT);
    frame_and_titles(p, r);
    SelectObject(dc, pens.dotted);

    place_window(p);
    const int d = next_density(p);
    p.xs = p.length != 0 ? static_cast<double>(p.width) / static_cast<double>(p.length) : 1.0;
    p.top_value = round_up_one_digit(1.2 * g_harm_graph_y_max);
    p.ys = p.top_value != g_harm_graph_y_min ? p.height / (p.top_value - g_harm_graph_y_min) : 1.0;
    time_axis(p, d);
    SelectObject(dc, pens.dotted);
    current_axis(p);

    HarmTestRecord& t = *g_current_test;
    const int phase = g_shown_phase;
    if (t.record_count > 0 && static_cast<std::size_t>(phase) < t.records.size()) {
        const int stride = harm_phase_count(g_test_kind);
        const std::size_t first = first_in_window(t, stride, p.start);
        const HarmReference reference = harm_reference_values(t.maximum[phase], t.sum[phase], t.sum_count[phase]);
        const double limit = harm_raise_limit(t, phase, g_harm_individual_order, reference);
        const bool follows = first + static_cast<std::size_t>(stride) < t.records.size();
        if (limit != 0.0 && follows)
            limit_lines(p, pens, limit, t.maximum[phase].values[harm_order_value(g_harm_individual_order)]);
        value_line(p, pens, t, first, stride, limit);
        if (style.screen && g_harm_replay_running) replay_cursor(p);
    }
    RestoreDC(dc, saved);
}

constexpr Style k_screen = {true, 95, k_white};
constexpr Style k_print = {false, 70, k_black};

} // namespace

void harm_time_plot_draw(HDC dc, const RECT* rect) { paint(dc, rect, k_screen); }
void harm_time_plot_print(HDC dc, const RECT* rect) { paint(dc, rect, k_print); }
