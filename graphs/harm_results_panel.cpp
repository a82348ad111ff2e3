// The harmonics results panel: 55 tiles of the shown phase, each a name over a judged value,
// with their hover hints. Also its cell layout and fitted fonts.
#include "graphs/harm_results_panel.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "app/eng_number.h"
#include "app/ui_text.h"
#include "app/window_utils.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_colours.h"
#include "graphs/harm_graph_window.h"
#include "graphs/harm_partials.h"
#include "testrun/harm_run.h"
#include "testrun/harm_series_verdict.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_test_length.h"
#include "testrun/harm_verdicts.h"
#include "testrun/repeatability.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

HFONT g_results_label_font = nullptr;
HFONT g_results_value_font = nullptr;

namespace {

constexpr int LABEL_KEY = 0;
constexpr int VALUE_KEY = 56;
constexpr int PANE_MARGIN = 6;
constexpr int FIRST_HINT = 2070;
constexpr const char* FONT_FACE = "Industry-Medium";
constexpr const char* VALUE_SAMPLE = " -8.8888 mVAr ";
constexpr double CREST_LOW = 1.4;
constexpr double CREST_HIGH = 1.42;
constexpr std::uint64_t STL_MAX_MS = 600000;

constexpr COLORREF k_pass = RGB(100, 255, 100);
constexpr COLORREF k_fail = RGB(255, 100, 100);
constexpr COLORREF k_yellow = RGB(250, 250, 50);
constexpr COLORREF k_orange = RGB(250, 150, 30);
constexpr COLORREF k_purple = RGB(112, 48, 160);
constexpr COLORREF k_untouched_text = RGB(255, 255, 0);
constexpr COLORREF k_unjudged_text = RGB(255, 255, 255);

enum Row : int {
    ROW_FREQUENCY = 0, ROW_VRMS = 1, ROW_ARMS = 2, ROW_WATTS = 3, ROW_PF = 4, ROW_VCF = 5, ROW_ICF = 6,
    ROW_THD = 7, ROW_THC = 8, ROW_THC_AVG = 9, ROW_H1 = 10, ROW_H40 = 49, ROW_POHC = 50, ROW_POHC_MAX = 51,
    ROW_HARMONICS = 52, ROW_SOURCE = 53, ROW_REPEATABILITY = 54,
};

// Grid shapes: the first whose cell count holds the tiles.
struct ResultsGridShape {
    int cells;
    int columns;
    int rows;
};
constexpr ResultsGridShape k_grid_tall[] = {{2, 1, 2},  {4, 2, 2},  {9, 3, 3},  {12, 4, 3}, {16, 4, 4}, {25, 5, 5},
                                            {30, 5, 6}, {36, 6, 6}, {42, 7, 6}, {48, 8, 6}, {56, 8, 7}, {60, 8, 8}};
constexpr ResultsGridShape k_grid_wide[] = {{2, 1, 2},  {4, 2, 2},  {9, 3, 3},  {12, 4, 3}, {16, 4, 4}, {25, 5, 5},
                                            {30, 6, 5}, {36, 6, 6}, {42, 6, 7}, {48, 6, 8}, {56, 7, 8}, {60, 8, 8}};

int name_text(int row) {
    const bool above_16a = kind_is_above_16a(g_test_kind);
    static constexpr int k_first_rows[] = {750, 751, 752, 753, 754, 887, 888, 795, 796, 798};
    if (row < ROW_H1) return row == ROW_THC_AVG && above_16a ? 866 : k_first_rows[row];
    if (row <= ROW_H40) return 755 + row - ROW_H1;
    if (row == ROW_POHC) return above_16a ? 885 : 797;
    if (row == ROW_POHC_MAX) return above_16a ? 886 : 799;
    return 862 + row - ROW_HARMONICS;
}

int hint_text(int row) {
    if (row == ROW_POHC && kind_is_above_16a(g_test_kind)) return 2125;
    if (row == ROW_POHC_MAX && kind_is_above_16a(g_test_kind)) return 2126;
    return FIRST_HINT + row;
}

// Rows shown: the verdict rows come with final results (Source with verification on, Repeatability from two tests).
int visible_rows() {
    int v = RESULTS_CELL_COUNT;
    if (!g_harm_results_final) --v;
    if (!g_harm_results_final || g_harmonics_settings.VerifySource != SETTING_TICKED) --v;
    if (!g_harm_results_final || g_harm_test_count < 2) --v;
    return v;
}

// Without source verification the Repeatability tile moves up into the Source tile's place.
int shown_row(int row) {
    if (row == ROW_SOURCE && g_harmonics_settings.VerifySource != SETTING_TICKED) return ROW_REPEATABILITY;
    return row;
}

std::string format(const char* pattern, ...) {
    char text[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

std::string eng(double value, const char* unit) {
    char text[64];
    format_eng(value, text, sizeof text);
    return std::string(text) + unit;
}

// One tile's outcome.
struct Tile {
    std::string value;
    std::string hint;
    COLORREF fill = RGB(0, 0, 0);
    bool coloured = false;  // black tile with yellow text when false
    COLORREF text = k_untouched_text;
    void colour(COLORREF c, COLORREF text_colour = RGB(0, 0, 0)) {
        fill = c;
        coloured = true;
        text = text_colour;
    }
};

// What one paint shares across the rows.
struct Panel {
    const HarmTestRecord* test;
    int phase;
    const HarmonicSample* latest;
    double iref;
    bool above_16a;
    int cls;
    bool pohc_granted = false;
    bool stl_granted = false;
};

void judge_limit(Tile& t, const char* name, double value, double limit) {
    const bool over = value > limit;
    t.colour(over ? k_fail : k_pass);
    t.hint = format("%s %s %0.2fA", name, g_ui_text[over ? 2042 : 2040], limit);
}

void harmonic_tile(Panel& p, Tile& t, int n) {
    const HarmTestRecord& test = *p.test;
    const int v = harm_order_value(n);
    const double lim = test.limit[p.phase].values[v];
    const int count = test.sum_count[p.phase];
    const double avg = count ? test.sum[p.phase].values[v] / count : 0.0;
    const double max = test.maximum[p.phase].values[v];
    t.value = eng(p.latest->values[v], "A");
    if (lim == 0.0) {
        t.hint = format(g_ui_text[2055], n);
        return;
    }
    t.hint = format(g_ui_text[lim > avg ? 2056 : 2057], n) + format(" %0.4fA ", lim) + g_ui_text[1.5 * lim > max ? 2058 : 2059] +
             format(" %0.4fA", 1.5 * lim);
    if (!g_harm_results_colour) return;
    const bool class_a = p.cls == 1 || p.cls == 7;
    int average_state = 0;
    if (avg > lim) {
        average_state = -1;
        if (class_a && !p.above_16a && n % 2 == 1 && n >= 21 && n <= 39 && !p.stl_granted && avg <= 1.5 * lim &&
            harm_pohc_average(test.sum[p.phase], count) < harm_pohc_limit(test, p.phase)) {
            average_state = 2;
            p.pohc_granted = true;
        }
    } else if (avg > 0.8 * lim) {
        average_state = 1;
    }
    int peak_state = 0;
    if (max > 2 * lim) {
        peak_state = -1;
    } else if (max > 1.5 * lim) {
        peak_state = -1;
        const std::uint64_t total = test.excursions[p.phase][n - 1].total;
        const double elapsed = test.records.empty() ? 0.0 : static_cast<double>(p.latest->time_ms - test.records.front().time_ms);
        if (class_a && !p.above_16a && !p.pohc_granted && avg < 0.9 * lim && static_cast<double>(total) < 0.1 * elapsed &&
            total < STL_MAX_MS) {
            peak_state = 2;
            p.stl_granted = true;
        }
    } else if (max > lim) {
        peak_state = 1;
    }
    if (average_state == -1 || peak_state == -1) t.colour(k_fail);
    else if (average_state == 2 || peak_state == 2) t.colour(k_orange);
    else if (average_state == 1 || peak_state == 1) t.colour(k_yellow);
    else t.colour(k_pass);
}

// A test cut short by a device fault, or stopped before its time, passes nothing: it was judged on
// the records taken. `flags` are the series' words: in a series of several the tile says a test of
// it was, as the shown one may have run its time.
void cut_short_tile(Tile& t, const HarmTestRecord& shown, int flags) {
    t.colour(k_orange);
    const bool interrupted = (flags & HARM_VERDICT_INTERRUPTED) != 0;
    t.value = interrupted ? "INTERRUPTED" : "INCOMPLETE";
    if (g_harm_test_count > 1) {
        t.hint = std::string("A test of the series was ") + (interrupted ? "interrupted" : "stopped before its time") +
                 ": the series is judged on the records taken";
        return;
    }
    if (interrupted) {
        t.hint = "The test was interrupted by an instrument fault and is judged on the records taken";
        return;
    }
    std::ostringstream hint;
    hint << "The test was stopped after ";
    harm_write_length(hint, harm_test_length_ms(shown));
    hint << " of its ";
    harm_write_set_duration(hint);
    hint << " and is judged on the records taken";
    t.hint = hint.str();
}

// A phase that is not judged says why, in the words and colour of its reports.
bool unjudged_tile(Tile& t, const HarmJudgement& judgement, const char* what = "Harmonics") {
    const HarmUnjudged why = judgement.why();
    if (why == HarmUnjudged::none) return false;
    t.value = harm_unjudged_tile_words(why);
    t.colour(HARM_UNJUDGED_COLOUR, k_unjudged_text);
    t.hint = harm_unjudged_hint(judgement, what);
    return true;
}

// The shown test's own verdict, in the few words a tile holds.
std::string own_words(const Panel& p) {
    const HarmUnjudged why = harm_test_judgement(*p.test, p.phase).why();
    if (why != HarmUnjudged::none) return harm_unjudged_tile_words(why);
    const int flags = harm_phase_verdict_flags(*p.test, p.phase);
    if (harm_order_failed(flags)) return "FAIL";
    if (flags & HARM_VERDICT_CUT_SHORT) return p.test->interrupted ? "INTERRUPTED" : "INCOMPLETE";
    return "PASS";
}

// In a series of several tests the tile judges the series, as the reports do; its hint names the
// shown test's own verdict.
void name_own_verdict(const Panel& p, Tile& t) {
    if (g_harm_test_count < 2) return;
    t.hint += "  (test " + std::to_string(g_harm_current_test_index) + " of " + std::to_string(g_harm_test_count) +
              ": " + own_words(p) + ")";
}

void series_verdict_tile(const Panel& p, Tile& t, const HarmSeriesVerdict& series) {
    if (unjudged_tile(t, series.judgement)) return;
    const int flags = series.word;
    const HarmonicsSettings& s = g_harmonics_settings;
    if (harm_order_failed(flags)) {
        t.value = "FAIL";
        t.colour(k_fail);
        if ((flags & 0x06) == 0x06) t.hint = g_ui_text[2143];
        else if (flags & 0x04) t.hint = g_ui_text[2141];
        else if (flags & 0x02) t.hint = g_ui_text[2142];
        else if (flags & 0x80) t.hint = format(g_ui_text[2148], HARM_THD_LIMIT_PERCENT);
        else if (flags & 0x40) t.hint = format(g_ui_text[2146], harm_3_12_limit_interpolate(-1, s.Class, s.Rsce, p.iref, IEC312_SEL_PWHC));
        else if (flags & 0x20) t.hint = format(g_ui_text[2147], harm_3_12_limit_interpolate(-1, s.Class, s.Rsce, p.iref, IEC312_SEL_THC));
        else t.hint = "Fail - Unknown";
        return;
    }
    if (flags & HARM_VERDICT_CUT_SHORT) {
        cut_short_tile(t, *p.test, flags);
        return;
    }
    t.value = "PASS";
    t.colour(k_pass);
    t.hint = g_ui_text[(flags & 0x08) ? 2144 : (flags & 0x10) ? 2145 : 2140];
}

void harmonics_verdict_tile(const Panel& p, Tile& t) {
    series_verdict_tile(p, t, harm_window_series_verdict(p.phase));
    name_own_verdict(p, t);
}

void source_tile(const Panel& p, Tile& t) {
    const HarmSeriesVerdict series = harm_window_series_verdict(p.phase);
    // Without a supply throughout there is no source to judge either.
    if (series.judgement.no_supply && unjudged_tile(t, series.judgement, "Source")) return;
    if (!series.source_failed && (series.word & HARM_VERDICT_CUT_SHORT)) {
        cut_short_tile(t, *p.test, series.word);
        return;
    }
    if (!series.source_failed) {
        t.value = "PASS";
        t.colour(k_pass);
        t.hint = g_ui_text[2155];
        return;
    }
    t.value = "FAIL";
    t.colour(k_fail);
    t.hint = harm_crest_factor_ok(harm_phase_summary_mean(*p.test, p.phase)) ? g_ui_text[2156]
                                                                              : format(g_ui_text[2157], CREST_LOW, CREST_HIGH);
}

// A finished test shows its one THD, the one its reports print; a run or a replay shows the
// THD of the record it is at.
double shown_thd(const Panel& p) {
    if (g_harm_results_final && !g_harm_replay_running) return harm_test_thd(*p.test, p.phase);
    return harm_thd_percent(*p.latest);
}

void repeatability_tile(const Panel& p, Tile& t) {
    constexpr int CLASS_D_FRIDGE = 8;
    const HarmSeriesVerdict series = harm_window_series_verdict(p.phase);
    // A test of the series without a supply throughout leaves nothing to compare.
    if (!series.repeat_judged && unjudged_tile(t, series.judgement, "Repeatability")) return;
    const bool passed = !series.repeat_failed;
    t.value = passed ? "PASS" : "FAIL";
    t.hint = g_ui_text[passed ? 2165 : 2166];
    if (p.cls == CLASS_D_FRIDGE) t.colour(passed ? k_yellow : k_orange);
    else t.colour(passed ? k_pass : k_fail);
}

Tile judge_row(Panel& p, int row) {
    Tile t;
    const HarmonicSample& n = *p.latest;
    const HarmonicsSettings& s = g_harmonics_settings;
    const bool source_on = s.VerifySource == SETTING_TICKED;
    switch (row) {
    case ROW_FREQUENCY: t.value = eng(std::fabs(n.values[HV_FREQUENCY]), "Hz"); break;
    case ROW_VRMS:
    case ROW_ARMS: {
        const double value = n.values[row == ROW_VRMS ? HV_VOLTAGE_RMS : HV_CURRENT_RMS];
        t.value = eng(std::fabs(value), row == ROW_VRMS ? "V" : "A");
        if (value < 0) {
            t.fill = k_purple;
            t.coloured = true;
            t.hint = g_ui_text[row == ROW_VRMS ? 2132 : 2133];
        } else if (row == ROW_VRMS) {
            // A test that has gone without its supply says so where the voltage is read, while it runs.
            const HarmJudgement judgement = harm_test_judgement(*p.test, p.phase);
            if (judgement.no_supply) {
                t.colour(HARM_UNJUDGED_COLOUR, k_unjudged_text);
                t.hint = harm_unjudged_hint(judgement, "Vrms");
            }
        }
        break;
    }
    case ROW_WATTS: t.value = eng(std::fabs(n.values[HV_ACTIVE_POWER]), "W"); break;
    case ROW_PF: t.value = format("%.4lf", n.values[HV_POWER_FACTOR]); break;
    case ROW_VCF: {
        const double cf = std::fabs(n.values[HV_VOLTAGE_CREST]);
        t.value = eng(cf, "");
        if (source_on && !p.above_16a && p.cls != 1 && p.cls != 7 && p.cls != 2) {
            const bool outside = cf < CREST_LOW || cf > CREST_HIGH;
            t.colour(outside ? k_fail : k_pass);
            t.hint = format("%s %s %0.2f to %0.2f", "Voltage CF", g_ui_text[outside ? 2044 : 2043], CREST_LOW, CREST_HIGH);
        }
        break;
    }
    case ROW_ICF: t.value = eng(std::fabs(n.values[HV_CURRENT_CREST]), ""); break;
    case ROW_THD: {
        const double thd = shown_thd(p);
        t.value = harm_thd_text(thd);
        if (kind_is_harmonics_2018_or_later(g_test_kind) && p.cls == 9) {
            t.colour(thd > HARM_THD_LIMIT_PERCENT ? k_fail : k_pass);
            t.hint = format(g_ui_text[thd > HARM_THD_LIMIT_PERCENT ? 2135 : 2136], HARM_THD_LIMIT_PERCENT);
        }
        break;
    }
    case ROW_THC: t.value = eng(harm_thc_of_record(n, p.iref), "A"); break;
    case ROW_THC_AVG: {
        const double value = harm_mean_thc_current(p.phase);
        t.value = eng(value, "A");
        if (p.above_16a) judge_limit(t, "THC Avg", value, harm_3_12_limit_interpolate(-1, s.Class, s.Rsce, p.iref, IEC312_SEL_THC));
        break;
    }
    case ROW_POHC:
        if (p.above_16a) {
            t.value = eng(harm_pwhc_of_record(n, p.iref), "A");
        } else {
            const double value = harm_pohc_average(p.test->sum[p.phase], p.test->sum_count[p.phase]);
            const double limit = harm_pohc_limit(*p.test, p.phase);
            t.value = eng(value, "A");
            t.hint = format("%s %s %0.2fA", "POHC", g_ui_text[value > limit ? 2042 : 2040], limit);
        }
        break;
    case ROW_POHC_MAX:
        if (p.above_16a) {
            const double value = harm_mean_pwhc_current(p.phase);
            t.value = eng(value, "A");
            judge_limit(t, "PWHC Avg", value, harm_3_12_limit_interpolate(-1, s.Class, s.Rsce, p.iref, IEC312_SEL_PWHC));
        } else {
            t.value = eng(harm_max_pohc_current(p.phase), "A");
        }
        break;
    case ROW_HARMONICS: harmonics_verdict_tile(p, t); break;
    case ROW_SOURCE: source_tile(p, t); break;
    case ROW_REPEATABILITY: repeatability_tile(p, t); break;
    default: harmonic_tile(p, t, row - ROW_H1 + 1); break;
    }
    return t;
}

void draw_text(HDC dc, const std::string& text, RECT r) {
    DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

void name_pass(HDC dc, int visible) {
    SelectObject(dc, g_results_label_font);
    SetTextColor(dc, RGB(0, 0, 0));
    for (int row = 0; row < RESULTS_CELL_COUNT; ++row) {
        const bool shown = row < visible;
        const std::string name = shown ? g_ui_text[static_cast<std::size_t>(name_text(shown_row(row)))] : "";
        TextCell& cell = g_harm_cells[LABEL_KEY + row];
        cell.text = g_ui_text[static_cast<std::size_t>(shown ? hint_text(shown_row(row)) : FIRST_HINT + row)];
        if (shown) cell.active = true;
        draw_text(dc, name, g_results_label_rects[row]);
    }
}

void value_pass(HDC dc, Panel& p, int visible) {
    SelectObject(dc, g_results_value_font);
    for (int row = 0; row < visible; ++row) {
        const Tile t = judge_row(p, shown_row(row));
        TextCell& cell = g_harm_cells[VALUE_KEY + row];
        if (!t.hint.empty()) cell.active = true;
        cell.text = t.hint;
        HBRUSH brush = t.coloured ? CreateSolidBrush(t.fill) : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FillRect(dc, &g_results_value_rects[row], brush);
        if (t.coloured) DeleteObject(brush);
        SetTextColor(dc, t.text);
        draw_text(dc, t.value, g_results_value_rects[row]);
    }
}

} // namespace

void results_panel_fonts(HDC dc) {
    if (g_results_label_font) DeleteObject(g_results_label_font);
    if (g_results_value_font) DeleteObject(g_results_value_font);
    const char* longest = "";
    for (int row = 0; row < RESULTS_CELL_COUNT; ++row) {
        const char* text = g_ui_text[static_cast<std::size_t>(name_text(row))];
        if (std::strlen(text) > std::strlen(longest)) longest = text;
    }
    g_results_label_font = create_fitting_font(dc, nullptr, longest, &g_results_label_rects[0], -6, false, FONT_FACE);
    g_results_value_font = create_fitting_font(dc, nullptr, VALUE_SAMPLE, &g_results_value_rects[0], -2, false, FONT_FACE);
}

bool results_panel_layout(const RECT* rect) {
    if (EqualRect(rect, &g_results_panel_rect)) return false;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    const auto& table = width > height ? k_grid_wide : k_grid_tall;
    ResultsGridShape shape = table[std::size(table) - 1];
    for (const ResultsGridShape& s : table)
        if (s.cells >= RESULTS_CELL_COUNT) {
            shape = s;
            break;
        }
    const int cell_width = rect->right / shape.columns;
    const int cell_height = rect->bottom / shape.rows;
    for (int i = 0; i < RESULTS_CELL_COUNT; ++i) {
        const int x0 = (i % shape.columns) * cell_width;
        const int y0 = (i / shape.columns) * cell_height;
        g_results_label_rects[i] = RECT{x0, y0, x0 + cell_width, y0 + cell_height / 2 - 1};
        g_results_value_rects[i] = RECT{x0 + 2, y0 + cell_height / 2 + 1, x0 + cell_width - 2, y0 + cell_height};
        for (const auto& [key, r] : {std::pair{LABEL_KEY + i, g_results_label_rects[i]}, std::pair{VALUE_KEY + i, g_results_value_rects[i]}}) {
            TextCell& cell = g_harm_cells[key];
            cell.rect = r;
            OffsetRect(&cell.rect, PANE_MARGIN, PANE_MARGIN);
            cell.text.clear();
            cell.active = false;
        }
    }
    g_results_panel_rect = *rect;
    return true;
}

void harm_results_panel_draw(HDC dc, const RECT* rect) {
    const RECT area{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    if (results_panel_layout(&area)) results_panel_fonts(dc);
    const int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    Panel p{};
    p.test = g_current_test;
    p.phase = g_shown_phase;
    p.latest = &g_harm_latest_records[p.phase];
    p.above_16a = kind_is_above_16a(g_test_kind);
    p.cls = g_harmonics_settings.Class;
    const HarmReference reference = harm_reference_values(p.test->maximum[p.phase], p.test->sum[p.phase], p.test->sum_count[p.phase]);
    p.iref = reference.current;
    const int visible = visible_rows();
    name_pass(dc, visible);
    value_pass(dc, p, visible);
    RestoreDC(dc, saved);
}
