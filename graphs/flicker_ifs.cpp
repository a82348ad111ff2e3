// The IFS graph: Pinst of two PST periods of the shown phase against time, on screen and in print.
#include "graphs/flicker_graphs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/eng_number.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "graphs/flicker_graph_state.h"
#include "testrun/flicker_records.h"

namespace {

constexpr int PLOT_LEFT = 110;
constexpr int PLOT_TOP = 10;
constexpr int SCROLL_ID = 17722;
constexpr long long WINDOW_MS = 60000;
constexpr COLORREF k_black = RGB(0, 0, 0);
constexpr COLORREF k_white = RGB(255, 255, 255);
constexpr COLORREF k_left_curve = RGB(100, 100, 255);
constexpr COLORREF k_right_curve = RGB(0, 225, 0);
constexpr COLORREF k_left_title = RGB(85, 85, 210);
constexpr COLORREF k_right_title = RGB(0, 205, 0);
constexpr COLORREF k_grid = RGB(85, 85, 85);

// What lasts between paints, one set per painter.
struct IfsMemory {
    unsigned tick_level = 1;
    long long stored_last = -1;
};
IfsMemory g_screen_memory;
IfsMemory g_print_memory;
int g_ifs_verdict_cell = -1;

void text_out(HDC dc, int x, int y, const char* text) { TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text))); }
int text_width(HDC dc, const char* text) {
    SIZE s{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
    return s.cx;
}
void draw_text(HDC dc, const char* text, RECT r, UINT format) { DrawTextA(dc, text, -1, &r, format | DT_NOPREFIX | DT_SINGLELINE); }

const PstEntry* period(int selection) {
    const auto& list = g_flicker_phase_data[g_shown_phase].pst_list;
    if (selection < 0 || selection >= static_cast<int>(list.size())) return nullptr;
    const PstEntry& e = list[static_cast<std::size_t>(selection)];
    return e.samples.empty() ? nullptr : &e;
}

// Step 7: the scroll bar follows the right curve's period unless the user holds it.
int place_scroll_bar(IfsMemory& memory, long long span_s, long long last, long long last_s) {
    HWND bar = ui_find_control(SCROLL_ID);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (bar) GetScrollInfo(bar, SB_CTL, &info);
    const int maximum = span_s > 61 ? static_cast<int>(span_s - 59) : 0;
    int position = info.nPos;
    if (!g_flicker_scrolling) position = last_s > 60 ? static_cast<int>(last_s - 59) : 0;
    if (maximum != 0 && position >= maximum - 2 && !g_flicker_scrolling) position = maximum;
    if (maximum != 0 && last != memory.stored_last && bar) {
        SCROLLINFO update{};
        update.cbSize = sizeof update;
        update.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        update.nMin = static_cast<int>(g_flicker_time_min);
        update.nMax = maximum;
        update.nPage = 1;
        update.nPos = position;
        SetScrollInfo(bar, SB_CTL, &update, TRUE);
        memory.stored_last = last;
    }
    return position;
}

void paint(HDC dc, const RECT* rect, bool screen) {
    IfsMemory& memory = screen ? g_screen_memory : g_print_memory;
    const int wr = rect->right - rect->left;
    const int hr = rect->bottom - rect->top;
    RECT plot{PLOT_LEFT, PLOT_TOP, wr - 110, hr - (screen ? 105 : 60)};
    const int w = plot.right - plot.left;
    const int h = plot.bottom - plot.top;
    if (w <= 0 || h <= 0) return;
    const int saved = SaveDC(dc);
    HPEN dotted = CreatePen(PS_DOT, 1, k_grid);
    HPEN left_pen = CreatePen(PS_SOLID, 2, k_left_curve);
    HPEN right_pen = CreatePen(PS_SOLID, 2, k_right_curve);

    HBRUSH background = static_cast<HBRUSH>(GetStockObject(screen ? BLACK_BRUSH : WHITE_BRUSH));
    FillRect(dc, &plot, background);
    RECT frame = plot;
    draw_framed_cell(dc, &frame, 4, true, background);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, g_fonts[5]);
    SetTextColor(dc, k_black);
    text_out(dc, wr / 2 - text_width(dc, "Time (s)") / 2, h + 30, "Time (s)");
    char title[32];
    std::snprintf(title, sizeof title, "IFS (PST%d)", g_flicker_pst_selection[0] + 1);
    SelectObject(dc, g_fonts[7]);
    SetTextColor(dc, k_left_title);
    // Turned a quarter anticlockwise the title's glyphs stand right of its reference point.
    text_out(dc, 4, h / 2 + text_width(dc, title) / 2 + 10, title);
    std::snprintf(title, sizeof title, "IFS (PST%d)", g_flicker_pst_selection[1] + 1);
    SelectObject(dc, g_fonts[6]);
    SetTextColor(dc, k_right_title);
    text_out(dc, wr - 1, h / 2 + 10 - text_width(dc, title) / 2, title);

    SelectObject(dc, g_fonts[0]);
    SetTextColor(dc, k_black);
    SelectObject(dc, dotted);
    double ymax[2];
    double ymin[2];
    for (int s = 0; s < 2; ++s) {
        ymax[s] = round_up_one_digit(1.2 * g_flicker_value_max[s]);
        ymin[s] = g_flicker_value_min[s];
    }
    const double step = h / 6.0;
    for (int i = 0; i <= 6; ++i) {
        const int dy = static_cast<int>(i * step);
        char number[48];
        format_eng_prec((ymax[0] - ymin[0]) / 6 * i + ymin[0], number, sizeof number, 2);
        draw_text(dc, number, RECT{40, plot.bottom - dy - 10, 100, plot.bottom - dy + 10}, DT_RIGHT | DT_VCENTER);
        format_eng_prec((ymax[1] - ymin[1]) / 6 * i + ymin[1], number, sizeof number, 2);
        draw_text(dc, number, RECT{w + 120, plot.bottom - dy - 10, w + 180, plot.bottom - dy + 10}, DT_LEFT | DT_VCENTER);
        if (i > 0 && i < 6) {
            MoveToEx(dc, plot.left, plot.bottom - dy, nullptr);
            LineTo(dc, plot.right, plot.bottom - dy);
        }
    }

    if (!g_flicker_phase_data[g_shown_phase].pst_list.empty()) {
        const long long span = static_cast<long long>(g_flicker_time_max - g_flicker_time_min);
        const long long span_s = span / 1000;
        const PstEntry* right_period = period(g_flicker_pst_selection[1]);
        const long long last = right_period ? right_period->samples.back().time_ms - right_period->samples.front().time_ms : 0;
        const int position = place_scroll_bar(memory, span_s, last, last / 1000);
        long long start = static_cast<long long>(g_flicker_time_min);
        long long end = static_cast<long long>(g_flicker_time_max);
        if (span >= WINDOW_MS) {
            start = static_cast<long long>(position) * 1000;
            end = start + WINDOW_MS;
        }
        const long long len = end - start;
        const long long secs = len / 1000;
        if (secs > static_cast<long long>(memory.tick_level))
            memory.tick_level = secs < 10 ? static_cast<unsigned>(secs + 1) : secs == 40 ? 60u : static_cast<unsigned>(2 * secs);
        const unsigned level = memory.tick_level;
        const double xs = len != 0 ? static_cast<double>(w) / static_cast<double>(len) : 1.0;
        double ys[2];
        for (int s = 0; s < 2; ++s) ys[s] = ymax[s] - ymin[s] != 0.0 ? h / (ymax[s] - ymin[s]) : 1e-10;

        for (long long i = span_s; i >= 0; --i) {
            const bool numbered = (level > 40 && i % 3 == 0) || (level > 20 && level <= 40 && i % 2 == 0) || (level <= 20 && i != 0);
            if (!numbered) continue;
            const int x = static_cast<int>(std::lround(static_cast<double>(i) * 1000 * xs));
            if (x - 5 > w) continue;
            char number[32];
            std::snprintf(number, sizeof number, "%lld", i + start / 1000);
            const int label_width = static_cast<int>(static_cast<unsigned>(w) / level) > 30 ? static_cast<int>(static_cast<unsigned>(w) / level) : 30;
            draw_text(dc, number, RECT{plot.left + x - 5, plot.bottom + 5, plot.left + x + label_width, plot.bottom + 25}, DT_LEFT | DT_VCENTER);
            const bool line = (level > 40 && i % 6 == 0) || (level > 20 && level <= 40 && i % 4 == 0) ||
                              (level > 10 && level <= 20 && i % 2 == 0 && i != 0) || (level <= 10 && i != 0);
            if (line) {
                SelectObject(dc, dotted);
                MoveToEx(dc, plot.left + x, plot.bottom, nullptr);
                LineTo(dc, plot.left + x, plot.top);
            }
        }

        for (int s = 0; s < 2; ++s) {
            const PstEntry* p = period(g_flicker_pst_selection[s]);
            if (!p) continue;
            SelectObject(dc, s == 0 ? left_pen : right_pen);
            const long long t0 = p->samples.front().time_ms;
            std::size_t k = 0;
            while (k < p->samples.size() && p->samples[k].time_ms - t0 - start < 0) ++k;
            if (k == p->samples.size()) continue;
            double px = static_cast<double>(p->samples[k].time_ms - t0 - start) * xs;
            double py = plot.bottom - p->samples[k].pinst * ys[s];
            MoveToEx(dc, static_cast<int>(plot.left + px), static_cast<int>(py), nullptr);
            for (++k; k < p->samples.size(); ++k) {
                const double x = static_cast<double>(p->samples[k].time_ms - t0 - start) * xs;
                const double y = plot.bottom - p->samples[k].pinst * ys[s];
                if (x > w) {
                    double cx = 0;
                    double cy = 0;
                    line_y_at_x(px, py, x, y, w, &cx, &cy);
                    LineTo(dc, static_cast<int>(plot.left + cx), static_cast<int>(cy));
                    break;
                }
                LineTo(dc, static_cast<int>(plot.left + x), static_cast<int>(y));
                px = x;
                py = y;
            }
        }
        flicker_paint_boxes(dc, plot.right - 15, plot.left + 15, screen ? k_white : k_black, screen ? &g_ifs_verdict_cell : nullptr);
    }
    RestoreDC(dc, saved);
    DeleteObject(dotted);
    DeleteObject(left_pen);
    DeleteObject(right_pen);
}

} // namespace

void flicker_paint_ifs(HDC dc, const RECT* rect) { paint(dc, rect, true); }
void flicker_paint_ifs_print(HDC dc, const RECT* rect) { paint(dc, rect, false); }
