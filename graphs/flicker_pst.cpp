// The PST graph: the classifier's cumulative probability of one period or of all ("PST SUM"),
// on screen, in print and as the reports' PST SUM page.
#include "graphs/flicker_graphs.h"

#include <cstdio>
#include <cstring>

#include "app/ui_fonts.h"
#include "app/window_utils.h"
#include "graphs/flicker_graph_state.h"
#include "testrun/flicker_records.h"
#include "wizard/test_settings.h"

namespace {

enum class PstVariant { Screen, Print, Page };

constexpr COLORREF k_black = RGB(0, 0, 0);
constexpr COLORREF k_white = RGB(255, 255, 255);
constexpr COLORREF k_grid = RGB(85, 85, 85);
constexpr COLORREF k_curve = RGB(0, 225, 0);
int g_pst_verdict_cell = -1;

void text_out(HDC dc, int x, int y, const char* text) { TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text))); }
SIZE text_size(HDC dc, const char* text) {
    SIZE s{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
    return s;
}

double cumulative_percent(int k, double scale, const double* bins) { return bins[0] != 0.0 ? bins[k] / bins[0] * 100 * scale : 0.0; }

void add(double* sum, const FlickerTimeBins& bins) {
    for (int k = 0; k < FLICKER_BIN_COUNT; ++k) sum[k] += bins.values[k];
}

// Step 8: the bins of the shown period, the live ones, or the sum of all.
void choose_bins(PstVariant variant, double* bins, int phase) {
    const FlickerBinsStore& store = g_flicker_bins[phase];
    const int archived = static_cast<int>(store.archive.size());
    if (variant == PstVariant::Page) {
        for (const FlickerTimeBins& b : store.archive) add(bins, b);
        return;
    }
    if (variant == PstVariant::Screen && g_flicker_shown_pst > archived) g_flicker_shown_pst = archived;
    const int against = variant == PstVariant::Screen ? g_flicker_phase_data[phase].current_period : g_flicker_settings.PLT;
    const int shown = g_flicker_shown_pst;
    if (shown < against && archived < against && shown >= archived) {
        add(bins, store.current);
    } else if (shown == against) {
        for (const FlickerTimeBins& b : store.archive) add(bins, b);
        add(bins, store.current);
    } else if (shown >= 0 && shown < archived) {
        add(bins, store.archive[static_cast<std::size_t>(shown)]);
    } else {
        add(bins, store.current);
    }
}

void paint(HDC dc, const RECT* rect, PstVariant variant, int phase) {
    const int wr = rect->right - rect->left;
    const int hr = rect->bottom - rect->top;
    RECT plot{90, 10, wr - 20, hr - 50};
    const int w = plot.right - plot.left;
    const int h = plot.bottom - plot.top;
    if (w <= 0 || h <= 0) return;
    const bool screen = variant == PstVariant::Screen;
    const int saved = SaveDC(dc);
    HPEN dotted = CreatePen(PS_DOT, 1, k_grid);
    HPEN tick = CreatePen(PS_SOLID, 2, variant == PstVariant::Page ? k_black : k_white);
    HPEN curve = CreatePen(PS_SOLID, 2, k_curve);

    HBRUSH background = static_cast<HBRUSH>(GetStockObject(screen ? BLACK_BRUSH : WHITE_BRUSH));
    FillRect(dc, &plot, background);
    RECT frame = plot;
    draw_framed_cell(dc, &frame, 4, true, background);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, k_black);
    SelectObject(dc, g_fonts[5]);
    text_out(dc, wr / 2 - text_size(dc, "Class").cx / 2, h + 30, "Class");
    SelectObject(dc, g_fonts[7]);
    text_out(dc, 1, h / 2 + text_size(dc, "Probability").cy / 2 + 40, "Probability");

    const FlickerBinsStore& store = g_flicker_bins[phase];
    const bool no_data = store.archive.empty() && store.current.values[0] == 0.0;
    if (variant == PstVariant::Print && no_data) {
        RestoreDC(dc, saved);
        for (HPEN pen : {dotted, tick, curve}) DeleteObject(pen);
        return;
    }
    SelectObject(dc, g_fonts[3]);
    char title[32];
    if (screen) {
        const bool single = g_flicker_shown_pst < g_flicker_phase_data[phase].current_period;
        if (single) std::snprintf(title, sizeof title, "PST %d", g_flicker_shown_pst + 1);
        else std::snprintf(title, sizeof title, "PST SUM");
        text_out(dc, 35, plot.bottom + 28, title);
    } else if (variant == PstVariant::Page) {
        text_out(dc, 5, plot.bottom + 20, "PST SUM");
    }

    SelectObject(dc, g_fonts[0]);
    const float dx = static_cast<float>(w) / 146.0f;
    const float dy = static_cast<float>(h) / 100.0f;
    SelectObject(dc, dotted);
    for (int i = 0; i < FLICKER_BIN_COUNT; ++i) {
        if ((i + 1) % 10 != 0 && i != 0 && i != 145) continue;
        const int x = static_cast<int>(i * dx);
        if (i != 0 && i != 145) {
            MoveToEx(dc, plot.left + x, plot.bottom, nullptr);
            LineTo(dc, plot.left + x, plot.top);
        }
        char number[12];  // any int
        std::snprintf(number, sizeof number, "%d", i + 1);
        text_out(dc, plot.left + x - 5, plot.bottom + 10, number);
    }
    SelectObject(dc, tick);
    for (int j = 0; j <= 10; ++j) {
        const int y = static_cast<int>(j * 10 * dy);
        MoveToEx(dc, plot.left, plot.bottom - y, nullptr);
        LineTo(dc, plot.left - 5, plot.bottom - y);
        char number[8];
        std::snprintf(number, sizeof number, "%d%%", j * 10);
        text_out(dc, plot.left - 35, plot.bottom - y - 5, number);
    }

    if (!(screen && no_data)) {
        double bins[FLICKER_BIN_COUNT] = {};
        choose_bins(variant, bins, phase);
        SelectObject(dc, curve);
        MoveToEx(dc, plot.left, static_cast<int>(plot.bottom - cumulative_percent(0, dy, bins)), nullptr);
        for (int k = 0; k < FLICKER_BIN_COUNT; ++k) {
            const float x = k * dx;
            if (x > w) break;
            LineTo(dc, static_cast<int>(plot.left + x), static_cast<int>(plot.bottom - cumulative_percent(k, dy, bins)));
        }
        flicker_paint_boxes_of(dc, plot.right - 15, plot.left + 15, screen ? k_white : k_black, screen ? &g_pst_verdict_cell : nullptr, phase);
    }
    RestoreDC(dc, saved);
    for (HPEN pen : {dotted, tick, curve}) DeleteObject(pen);
}

} // namespace

void flicker_paint_pst(HDC dc, const RECT* rect) { paint(dc, rect, PstVariant::Screen, g_shown_phase); }
void flicker_paint_pst_print(HDC dc, const RECT* rect) { paint(dc, rect, PstVariant::Print, g_shown_phase); }
void flicker_page_pst_sum(HDC dc, const RECT* rect) { paint(dc, rect, PstVariant::Page, g_shown_phase); }
void flicker_page_pst_sum_of(HDC dc, const RECT* rect, int phase) { paint(dc, rect, PstVariant::Page, phase); }
