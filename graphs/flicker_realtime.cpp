// The Real Time panel: the shown phase's latest flicker reading in 11 judged cells, and its result
// once its test has ended.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/eng_number.h"
#include "app/ui_fonts.h"
#include "app/window_utils.h"
#include "graphs/flicker_graph_state.h"
#include "graphs/flicker_graphs.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_verdicts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

RECT g_realtime_label_rects[12] = {};
RECT g_realtime_value_rects[12] = {};
HFONT g_realtime_label_font = nullptr;
HFONT g_realtime_value_font = nullptr;
RECT g_realtime_layout_rect = {};

namespace {

constexpr int CELLS = 12;
constexpr int RESULT_CELL = 11;
constexpr int PANE_MARGIN = 6;
constexpr COLORREF k_yellow_text = RGB(255, 255, 0);
constexpr COLORREF k_pass = RGB(100, 255, 100);
constexpr COLORREF k_warning = RGB(255, 200, 50);
constexpr COLORREF k_fail = RGB(255, 100, 100);
constexpr COLORREF k_purple = RGB(112, 48, 160);
constexpr const char* VALUE_SAMPLE = " -8.8888 mVAr ";
// A fitted value keeps a twentieth of its cell's width clear on each side.
constexpr int VALUE_MARGIN_PARTS = 20;

enum RealtimeCell : int { RC_PST = 5, RC_PLT = 6, RC_DMAX = 8, RC_DC = 9, RC_TMAX = 10 };

struct CellText {
    const char* label;
    const char* unit;
    const char* hint;
};
constexpr CellText k_cells[CELLS] = {
    {"Frequency", "Hz", "Frequency - Frequency in Hz"},
    {"Vrms", "V", "Vrms - Measured Voltage RMS in Volts"},
    {"Pinst", "", "Pinst - Instantaneous Flicker Sensation"},
    {"Pinst max", "", "Pinst Max - Maximum Instantaneous Flicker Sensation"},
    {"PST0", "", "PST0 - A running calculation of the Short Term Flicker Severity"},
    {"PST", "", "PST - Short Term Flicker Severity"},
    {"PLT", "", "PLT - Long Term Flicker Severity"},
    {"D", "V", "D - The absolute voltage change in volts during an observation period"},
    {"Dmax", "%", "Dmax - Maximum absolute voltage change as a percentage during an observation period"},
    {"Dc", "%", "Dc - Maximum steady state voltage change as a percentage during an observation period"},
    {"Tmax", "s", "Tmax - Accumulated time during the observation period where d(t) exceeds the limit for dc"},
    {"Results", "", "Result - Test result"},
};

// Limit bands of the judged cells: pass up to the first bound, warning up to the second.
struct Band {
    int cell;
    double pass_bound;
    double warning_bound;
    double limit;
    const char* format;
};

constexpr const char* k_band_words[3] = {"is currently below its limit of", "is currently close to its limit of",
                                         "is currently exceeding its limit of"};

std::string format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// The kinds of the earlier flicker editions judge Dc and Tmax also without a dmax limit.
bool earlier_edition_kind() {
    const int k = g_test_kind;
    return k == 2 || k == 10 || k == 11 || k == 13 || k == 14;
}

struct Tile {
    std::string value;
    std::string hint;
    COLORREF fill = RGB(0, 0, 0);
    bool coloured = false;
    COLORREF text = k_yellow_text;
};

// What the view shows of the shown phase: while a run goes on, or before one, its newest reading.
// Once the run has ended, the results of the period its newest reading belongs to as the Results
// view and the reports give them: the period's Pst and Plt, and the dmax, dc and Tmax measured over
// it; never what the analyser began its next period with.
struct ShownValues {
    FlickerResultRecord values;
    const char* pst_missing = nullptr;  // why the PST tile reads "N/A"; null when it has a value
    const char* plt_missing = nullptr;
    const char* pst_unjudged = nullptr;  // why the PST tile's value is not judged; null when it is
    const char* plt_unjudged = nullptr;
    bool results = false;  // the period's results, worded as the Results view words them
    bool supplied = true;  // a supply was measured: the values stand against their limits
};

constexpr const char* k_no_result = "its period was cut short or gave no result";
constexpr const char* k_ignored = "it is ignored in the flicker settings";
constexpr const char* k_window_open = "its Plt window had not closed";
constexpr const char* k_pst_not_given = "the analyser gives the first Pst when the first period ends";
constexpr const char* k_plt_not_given = "the analyser gives the Plt when its Plt window closes";

// A reading as the analyser sent it: its Pst and Plt stand against their limits only once given.
ShownValues newest_reading(const FlickerPhaseData& data) {
    ShownValues shown{g_flicker_latest[g_shown_phase]};
    shown.supplied = flicker_reading_supplied(shown.values);
    const FlickerResultsGiven given = flicker_reading_results_given(flicker_newest_reading_period(data));
    if (!given.pst) shown.pst_unjudged = k_pst_not_given;
    if (!given.plt) shown.plt_unjudged = k_plt_not_given;
    return shown;
}

ShownValues shown_values() {
    const FlickerPhaseData& data = g_flicker_phase_data[g_shown_phase];
    const int period = g_flicker_test_running ? -1 : flicker_newest_reading_period(data);
    if (period < 0) return newest_reading(data);
    ShownValues shown{g_flicker_latest[g_shown_phase]};
    shown.results = true;
    const auto i = static_cast<std::size_t>(period);
    const PstEntry& entry = data.pst_list[i];
    const FlickerPeriodMaxima measured = flicker_period_maxima(entry);
    shown.values.dmax = measured.dmax;
    shown.values.dc = measured.dc;
    shown.values.tmax = measured.tmax;
    const ExportSeriesPair& series = g_flicker_series[g_shown_phase];
    if (flicker_pst_shown(series, period)) shown.values.pst = series.first[i];
    else shown.pst_missing = flicker_box_ticked(g_flicker_settings.IgnorePST) ? k_ignored : k_no_result;
    if (flicker_plt_shown(series, period)) shown.values.plt = series.second[i];
    else shown.plt_missing = flicker_box_ticked(g_flicker_settings.IgnorePLT) ? k_ignored : k_no_result;
    if (!flicker_plt_limit_shown(data, period)) shown.plt_unjudged = k_window_open;
    shown.supplied = !flicker_period_unsupplied(entry);
    return shown;
}

// The hint of a value shown plain, as sent, never in a band's colour.
std::string not_judged(int cell, const char* why) { return format("%s - Not judged: %s", k_cells[cell].label, why); }

void band(Tile& t, const Band& b, double value) {
    const int level = value <= b.pass_bound ? 0 : value <= b.warning_bound ? 1 : 2;
    static constexpr COLORREF k_fills[3] = {k_pass, k_warning, k_fail};
    t.fill = k_fills[level];
    t.coloured = true;
    t.text = RGB(0, 0, 0);
    t.hint = format(b.format, k_cells[b.cell].label, k_band_words[level], b.limit);
}

Tile judge(int i, const ShownValues& shown) {
    Tile t;
    const double dmax_limit = flicker_dmax_limit();
    const double value = i < RESULT_CELL ? shown.values.value(i) : 0.0;
    if (i == RC_DMAX || i == RC_DC) {
        t.value = format("%0.5f", value);
    } else if ((i == RC_PST || i == RC_PLT) && shown.results) {
        t.value = flicker_result_text(value);
    } else if (i == RESULT_CELL) {
        // The verdict in the words every report gives it.
        t.value = flicker_verdict_line(g_shown_phase).text;
    } else {
        char text[64];
        format_eng(value, text, sizeof text);
        t.value = text;
    }
    t.value += k_cells[i].unit;
    const char* missing = i == RC_PST ? shown.pst_missing : i == RC_PLT ? shown.plt_missing : nullptr;
    if (missing) {
        t.value = "N/A";
        t.hint = format("%s - Not available: %s", k_cells[i].label, missing);
        return t;
    }
    const bool judged_cell = i == RC_PST || i == RC_PLT || i == RC_DMAX || i == RC_DC || i == RC_TMAX;
    if (judged_cell && !shown.supplied) {
        // Without a supply a value is no measurement: shown plain, never in a band's colour.
        t.hint = not_judged(i, "no supply is measured");
        return t;
    }
    const bool dc_judged = dmax_limit != 0.0 || earlier_edition_kind();
    const char* not_tested = "is not tested against a limit when Dmax Testing is set to None";
    switch (i) {
    case RC_PST:
        if (g_flicker_settings.IgnorePST == SETTING_TICKED) break;
        if (shown.pst_unjudged) t.hint = not_judged(i, shown.pst_unjudged);
        else band(t, {RC_PST, 0.9, 1.0, 1.0, "%s %s %0.2f"}, value);
        break;
    case RC_PLT:
        if (g_flicker_settings.IgnorePLT == SETTING_TICKED) break;
        if (shown.plt_unjudged) t.hint = not_judged(i, shown.plt_unjudged);
        else band(t, {RC_PLT, 0.55, 0.65, 0.65, "%s %s %0.2f"}, value);
        break;
    case RC_DMAX:
        if (dmax_limit != 0.0) band(t, {RC_DMAX, dmax_limit - 1, dmax_limit, dmax_limit, "%s %s %0.2f%%"}, value);
        else t.hint = format("%s %s", k_cells[i].label, not_tested);
        break;
    case RC_DC:
        if (dc_judged) band(t, {RC_DC, 2.3, 3.3, 3.3, "%s %s %0.2f%%"}, value);
        else t.hint = format("%s %s", k_cells[i].label, not_tested);
        break;
    case RC_TMAX:
        if (dc_judged) band(t, {RC_TMAX, 0.4, 0.5, 0.5, "%s %s %0.2fs"}, value);
        else t.hint = format("%s %s", k_cells[i].label, not_tested);
        break;
    case RESULT_CELL: {
        t.coloured = true;
        t.text = RGB(0, 0, 0);
        // Coloured as the reports colour the verdict: neither pass nor fail while in doubt or without results.
        static constexpr COLORREF k_tone_fills[] = {k_pass, k_fail, k_purple};
        t.fill = k_tone_fills[static_cast<int>(flicker_verdict_line(g_shown_phase).tone)];
        char hint[160];
        flicker_verdict_hint(g_shown_phase, hint, sizeof hint, "%s %0.1f%c");
        t.hint = hint;
        break;
    }
    default: break;
    }
    return t;
}

void draw_centred(HDC dc, const std::string& text, RECT r) {
    DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

// A value wider than its cell (a verdict's whole words) is drawn smaller, never cut, and clear of
// the cell's edges.
void draw_value(HDC dc, const std::string& text, RECT r) {
    RECT room = r;
    InflateRect(&room, -(r.right - r.left) / VALUE_MARGIN_PARTS, 0);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (size.cx < room.right - room.left) {
        draw_centred(dc, text, r);
        return;
    }
    LOGFONTA value{};
    GetObjectA(g_realtime_value_font, sizeof value, &value);
    HFONT fitted = create_fitting_font(dc, &value, text.c_str(), &room, 0, false, nullptr);
    HGDIOBJ previous = SelectObject(dc, fitted);
    draw_centred(dc, text, r);
    SelectObject(dc, previous);
    DeleteObject(fitted);
}

} // namespace

bool flicker_realtime_layout(const RECT* rect) {
    if (EqualRect(rect, &g_realtime_layout_rect)) return false;
    // Twelve cells make four columns and three rows in both grid tables.
    constexpr int columns = 4;
    constexpr int rows = 3;
    const int cw = rect->right / columns;
    const int ch = rect->bottom / rows;
    for (int i = 0; i < CELLS; ++i) {
        const int x0 = (i % columns) * cw;
        const int y0 = (i / columns) * ch;
        g_realtime_label_rects[i] = RECT{x0, y0, x0 + cw, y0 + ch / 2 - 1};
        g_realtime_value_rects[i] = RECT{x0 + 2, y0 + ch / 2 - 1 + 2, x0 + cw - 2, y0 + ch};
        for (const auto& [key, r] : {std::pair{i, g_realtime_label_rects[i]}, std::pair{12 + i, g_realtime_value_rects[i]}}) {
            TextCell& cell = g_flicker_cells[key];
            cell.text.clear();
            cell.active = false;
            cell.rect = r;
            OffsetRect(&cell.rect, PANE_MARGIN, PANE_MARGIN);
        }
    }
    g_realtime_layout_rect = *rect;
    return true;
}

void flicker_realtime_fonts(HDC dc) {
    if (g_realtime_label_font) DeleteObject(g_realtime_label_font);
    if (g_realtime_value_font) DeleteObject(g_realtime_value_font);
    const char* longest = "";
    for (int i = 0; i < RESULT_CELL; ++i)
        if (std::strlen(k_cells[i].label) > std::strlen(longest)) longest = k_cells[i].label;
    LOGFONTA base{};
    GetObjectA(g_fonts[14], sizeof base, &base);
    LOGFONTA label = base;
    g_realtime_label_font = create_fitting_font(dc, &label, longest, &g_realtime_label_rects[0], 0, false, nullptr);
    LOGFONTA value = base;
    g_realtime_value_font = create_fitting_font(dc, &value, VALUE_SAMPLE, &g_realtime_value_rects[0], 0, false, nullptr);
}

void flicker_paint_realtime(HDC dc, const RECT* rect) {
    const RECT area{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    if (flicker_realtime_layout(&area)) flicker_realtime_fonts(dc);
    const int n = flicker_phase_judged() ? CELLS : CELLS - 1;
    const int saved = SaveDC(dc);
    SelectObject(dc, g_realtime_label_font);
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < n; ++i) {
        TextCell& cell = g_flicker_cells[i];
        cell.active = true;
        cell.text = k_cells[i].hint;
        draw_centred(dc, k_cells[i].label, g_realtime_label_rects[i]);
    }
    SelectObject(dc, g_realtime_value_font);
    const ShownValues shown = shown_values();
    for (int i = 0; i < n; ++i) {
        const Tile t = judge(i, shown);
        HBRUSH brush = t.coloured ? CreateSolidBrush(t.fill) : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FillRect(dc, &g_realtime_value_rects[i], brush);
        if (t.coloured) DeleteObject(brush);
        TextCell& cell = g_flicker_cells[12 + i];
        cell.active = true;
        cell.text = t.hint;
        SetTextColor(dc, t.text);
        draw_value(dc, t.value, g_realtime_value_rects[i]);
    }
    RestoreDC(dc, saved);
}
