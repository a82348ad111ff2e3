// The harmonics bar chart in its three variants: the pane's screen, Print Screen and the report page.
// One painter draws all three; a variant record says where they differ.
#include "graphs/harm_bars.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/eng_number.h"
#include "app/float_convert.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_utils.h"
#include "testrun/harm_run.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_test_length.h"
#include "testrun/harm_verdicts.h"
#include "graphs/harm_colours.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_partials.h"
#include "testrun/harm_test_record.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

enum class Variant { Screen, Print, Page };

// Where the three variants differ.
struct VariantStyle {
    int bottom_margin;
    COLORREF strong;      // limit marks, guide lines, caret
    COLORREF dim;         // marks of levels the peak did not reach
    COLORREF dim_label;
    COLORREF verdict_text;
    COLORREF unjudged_text;  // a verdict that is not judged, in the reports' colour for it
};

constexpr COLORREF k_white = RGB(255, 255, 255);
constexpr COLORREF k_black = RGB(0, 0, 0);
constexpr COLORREF k_verdict_frame = RGB(250, 0, 0);
constexpr COLORREF k_grid = RGB(85, 85, 85);

// The reports' purple is too dark to read on the screen's black: the same hue, lighter.
constexpr COLORREF k_unjudged_on_black = RGB(190, 140, 240);

constexpr VariantStyle k_screen = {120, k_white, RGB(40, 40, 40), RGB(80, 80, 80), k_white, k_unjudged_on_black};
constexpr VariantStyle k_print = {80, k_black, RGB(220, 220, 220), RGB(220, 220, 220), k_black, HARM_UNJUDGED_COLOUR};

constexpr int LEFT_MARGIN = 110;
constexpr int EDGE_MARGIN = 10;
constexpr int MAX_SLOT_WIDTH = 50;
constexpr int ORDER_SLOTS_MAX = 40;
constexpr int LABEL_ROOM = 12;
constexpr int MARK_ROOM = 3;
constexpr int CLASS_A = 1;
constexpr int CLASS_A_ABOVE_600W = 7;
constexpr double DISREGARD_FLOOR = 0.005;   // amperes
constexpr double DISREGARD_SHARE = 0.006;   // of the rms current
constexpr std::uint64_t STL_MAX_MS = 600000;

const VariantStyle& style_of(Variant v) { return v == Variant::Screen ? k_screen : k_print; }

bool class_a() { return g_harmonics_settings.Class == CLASS_A || g_harmonics_settings.Class == CLASS_A_ABOVE_600W; }

void draw_text(HDC dc, const char* text, int left, int top, int right, int bottom, UINT format) {
    RECT r{left, top, right, bottom};
    DrawTextA(dc, text, -1, &r, format | DT_NOPREFIX);
}

SIZE text_size(HDC dc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size;
}

// Multi-line text measured as DrawText lays it out.
SIZE block_size(HDC dc, const char* text) {
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_LEFT | DT_NOPREFIX);
    return {r.right - r.left, r.bottom - r.top};
}

// A red-framed text box: the verdict and the over-range warnings.
void framed_text(HDC dc, const char* text, int right, int top, COLORREF colour, int text_dy) {
    HGDIOBJ old_font = SelectObject(dc, g_fonts[4]);
    const SIZE size = block_size(dc, text);
    const int left = right - size.cx - 10;
    HPEN pen = CreatePen(PS_SOLID, 1, k_verdict_frame);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left, top, right, top + size.cy + 5);
    SetTextColor(dc, colour);
    draw_text(dc, text, left + 4, top + text_dy, left + 4 + size.cx + 2, top + text_dy + size.cy, DT_LEFT);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    SelectObject(dc, old_font);
}

// One paint: the test, the frame's geometry and what the bars share.
struct Chart {
    Variant variant;
    const VariantStyle* style;
    HDC dc;
    const HarmTestRecord* test;
    int mode;             // Results or Source on the page
    int phase;
    double x_min, x_max, y_min, y_max;
    HarmUnjudged unjudged;
    bool above_16a;
    int phase_count;
    RECT plot;
    int width;            // W
    int height;           // H
    int base;
    int order_slots;      // N
    int summary_slots;
    int slots;
    int slot_width;       // w
    double scale;         // pixels per unit
    // Per paint, from the data point.
    int point = 0;
    const HarmonicSample* current = nullptr;
    HarmonicSample current_record;  // what current points at
    HarmonicSample sum{};
    int sum_count = 0;
    HarmonicSample maximum{};
    HarmonicSample minimum{};
    HarmReference reference;
    std::uint32_t elapsed = 0;        // from the first record's stamp, for the short-term allowance
    std::uint32_t shown_elapsed = 0;  // the length measured to the data point, as the graph writes it
    bool pohc_used = false;
    bool stl_used = false;
    double last_block_arms = 0;
};

// Heights and positions in pixels: a value from a file may be NaN or huge; it stays where the
// integer sums of the drawing cannot overflow.
constexpr double PIXEL_LIMIT = 1e6;
int pixels(double value) { return clamp_to<int>(std::clamp(value, -PIXEL_LIMIT, PIXEL_LIMIT)); }
// Order slots an x range can ask for; far more than a plot has room for.
constexpr int ORDER_SLOT_LIMIT = 1000;
int first_order(const Chart& c) { return std::clamp(clamp_to<int>(c.x_min), -ORDER_SLOT_LIMIT, ORDER_SLOT_LIMIT); }

int level_of(const Chart& c, double value) { return pixels((value - c.y_min) * c.scale); }

// Step 1: the plot's background and its sunken frame.
void paint_background(Chart& c) {
    HBRUSH brush = nullptr;
    if (c.variant == Variant::Screen) brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (c.variant == Variant::Print) brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (brush) FillRect(c.dc, &c.plot, brush);
    RECT frame = c.plot;
    draw_framed_cell(c.dc, &frame, 4, true, brush);
}

// Step 2: the legend under the chart.
void paint_legend(Chart& c) {
    const double h = c.height;
    switch (c.variant) {
    case Variant::Screen: harm_legend_paint(c.dc, h + 90, c.plot.left - LEFT_MARGIN + 490, c.plot.right + EDGE_MARGIN - 80, false, c.mode); break;
    case Variant::Print: harm_legend_paint(c.dc, h + 70, 10, c.plot.right + EDGE_MARGIN + 20, true, c.mode); break;
    case Variant::Page: harm_legend_paint(c.dc, h + 70, 10, c.plot.right + EDGE_MARGIN + 50, true, c.mode); break;
    }
}

// Steps 4 and 5: the axis titles.
void paint_titles(Chart& c, const RECT& r) {
    SelectObject(c.dc, g_fonts[5]);
    SetTextColor(c.dc, k_black);
    const char* x_title = g_ui_text[875];
    const SIZE x_size = text_size(c.dc, x_title);
    TextOutA(c.dc, r.right / 2 - x_size.cx / 2, c.height + 35, x_title, static_cast<int>(std::strlen(x_title)));

    SelectObject(c.dc, g_fonts[7]);
    const char* y_title = c.mode == HGM_PERCENTAGE ? g_ui_text[869] : c.mode == HGM_SOURCE ? g_ui_text[874] : g_ui_text[870];
    const SIZE y_size = text_size(c.dc, y_title);
    TextOutA(c.dc, -10, c.height / 2 + y_size.cx / 2 + 10, y_title, static_cast<int>(std::strlen(y_title)));
    SelectObject(c.dc, g_fonts[0]);
}

// Step 6: the y labels and the dotted grid.
void paint_y_grid(Chart& c) {
    const bool percent = c.mode == HGM_PERCENTAGE && c.variant != Variant::Page;
    const int divisions = percent ? 4 : 6;
    const double span = c.y_max - c.y_min;
    HPEN dotted = CreatePen(PS_DOT, 1, k_grid);
    HGDIOBJ old_pen = SelectObject(c.dc, dotted);
    for (int k = 0; k <= divisions; ++k) {
        const int y = static_cast<int>(static_cast<double>(k) * c.height / divisions);
        char label[64];
        if (percent) {
            std::snprintf(label, sizeof label, "%d%%", clamp_to<int>(span / 4 * k + c.y_min));
        } else {
            char number[48];
            format_eng_prec(span / 6 * k + c.y_min, number, sizeof number, 2);
            std::snprintf(label, sizeof label, "%s%s", number, c.mode == HGM_SOURCE ? "V" : "A");
        }
        draw_text(c.dc, label, c.plot.left - 80, c.base - y - 10, c.plot.left - 10, c.base - y + 10,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        if (k > 0 && k < divisions) {
            MoveToEx(c.dc, c.plot.left, c.base - y, nullptr);
            LineTo(c.dc, c.plot.right, c.base - y);
        }
    }
    SelectObject(c.dc, old_pen);
    DeleteObject(dotted);
}

// Step 7: the order numbers under the slots and the summary slots' names.
void paint_order_labels(Chart& c) {
    for (int i = 0; i < c.slots && i < c.summary_slots + ORDER_SLOTS_MAX; ++i) {
        const int x = c.plot.left + i * c.slot_width;
        char label[32];
        if (i < c.order_slots) {
            std::snprintf(label, sizeof label, "%d", first_order(c) + i);
            draw_text(c.dc, label, x - 2, c.base + 5, x + c.slot_width - 2, c.base + 25, DT_CENTER | DT_SINGLELINE);
        } else {
            const bool first = i == c.order_slots;
            std::snprintf(label, sizeof label, first ? (c.above_16a ? "\nPW\nHC\n%%" : "\nPO\nHC\n%%") : "\nTH\nC%%");
            draw_text(c.dc, label, x - 2, c.base - 8, x + c.slot_width - 2, c.base + 80, DT_CENTER);
        }
    }
}

// Steps 9 and 10: the data point and the elapsed time.
void paint_point_texts(Chart& c) {
    const HarmTestRecord& t = *c.test;
    char text[128];
    if (c.variant != Variant::Page) {
        std::snprintf(text, sizeof text, "%d/%d", c.point + 1, t.record_count);
        TextOutA(c.dc, 6, c.height + (c.variant == Variant::Screen ? 35 : 45), text, static_cast<int>(std::strlen(text)));
    }
    harm_elapsed_text(c.shown_elapsed, c.variant == Variant::Page, text, sizeof text);
    const int x = c.variant == Variant::Screen ? 100 : c.variant == Variant::Print ? 80 : 20;
    const int y = c.height + (c.variant == Variant::Screen ? 35 : c.variant == Variant::Print ? 45 : 40);
    TextOutA(c.dc, x, y, text, static_cast<int>(std::strlen(text)));
}

// What one slot draws.
struct Slot {
    int left = 0;
    bool order = true;
    int n = 0;
    int value = 0, average = 0, minimum = 0, peak = 0, limit = 0;  // levels in pixels
    int value_family = HCF_CURRENT, average_family = HCF_AVERAGE, minimum_family = HCF_MINIMUM,
        peak_family = HCF_PEAK;
    bool value_grey = false, average_grey = false, minimum_grey = false, peak_grey = false;
    bool draw_value = false, draw_average = false, draw_minimum = false, draw_peak = false;
    bool nothing = false;
};

bool disregarded(double v, double arms) { return v < DISREGARD_FLOOR || v < DISREGARD_SHARE * arms; }

// The verdict's POHC allowance (never for the above-16 A kinds), judged on the sums up to the
// data point that the chart shows, in amperes.
bool pohc_allowance(const Chart& c, int n, double average, double limit) {
    // On the heap: a whole test record in thread-local storage would be set up in every thread.
    thread_local std::unique_ptr<HarmTestRecord> record;
    if (!record) record = std::make_unique<HarmTestRecord>();
    HarmTestRecord& at_point = *record;
    at_point.sum[c.phase] = c.sum;
    at_point.sum_count[c.phase] = c.sum_count;
    at_point.limit[c.phase] = c.test->limit[c.phase];
    return harm_pohc_allowance_applies(at_point, c.phase, n, average, limit);
}

// The average and peak families of Absolute and Percentage order slots, with the two allowances.
void judge_live_families(Chart& c, Slot& s, double average, double limit) {
    if (s.limit != 0 && s.average > s.limit) {
        const bool pohc = !c.stl_used && pohc_allowance(c, s.n, average, limit);
        s.average_family = pohc ? HCF_POHC : HCF_FAIL_AVG;
        if (pohc) c.pohc_used = true;
    }
    if (s.limit == 0) return;
    if (s.peak > 2 * s.limit) {
        s.peak_family = HCF_FAIL_PEAK;
    } else if (s.peak > 1.5 * s.limit) {
        const std::uint64_t t = c.test->excursions[c.phase][s.n - 1].total;
        const bool stl = !c.pohc_used && class_a() && 0.1 * c.elapsed > static_cast<double>(t) &&
                         0.9 * s.limit > s.average && t < STL_MAX_MS;
        s.peak_family = stl ? HCF_STL : HCF_FAIL_PEAK;
        if (stl) c.stl_used = true;
    }
}

void fill_live_order_slot(Chart& c, Slot& s) {
    const int v = harm_order_value(s.n);
    const HarmonicSample& cur = *c.current;
    const double arms = cur.values[HV_CURRENT_RMS];
    const double average = c.sum_count ? c.sum.values[v] / c.sum_count : 0.0;
    const double minimum = c.minimum.values[v];
    s.value_grey = disregarded(cur.values[v], arms);
    s.average_grey = disregarded(average, arms);
    s.minimum_grey = disregarded(minimum, arms);
    s.peak_grey = disregarded(c.maximum.values[v], arms);
    const double limit = harm_raise_limit(*const_cast<HarmTestRecord*>(c.test), c.phase, s.n, c.reference);
    if (c.mode == HGM_PERCENTAGE) {
        if (limit == 0.0) {
            s.nothing = true;
            return;
        }
        s.value = pixels(cur.values[v] / limit * 100 * c.scale);
        s.peak = pixels(c.maximum.values[v] / limit * 100 * c.scale);
        s.average = pixels(average / limit * 100 * c.scale);
        s.minimum = pixels(minimum / limit * 100 * c.scale);
        s.limit = pixels(100 * c.scale);
    } else {
        s.limit = arms == 0.0 ? 0 : level_of(c, limit);
        s.peak = level_of(c, c.maximum.values[v]);
        s.minimum = level_of(c, minimum);
        s.value = level_of(c, cur.values[v]);
        s.average = level_of(c, average);
    }
    judge_live_families(c, s, average, limit);
}

// Absolute mode's POHC (or PWHC and THC) slots: the larger of value and limit reaches full scale.
void fill_summary_slot(Chart& c, Slot& s, int summary_index) {
    const HarmonicsSettings& set = g_harmonics_settings;
    const int index = c.point * c.phase_count + c.phase;
    double q = 0;
    double r = 0;
    int fail_family = HCF_FAIL_PEAK;
    if (c.above_16a && summary_index == 0) {
        q = harm_pwhc_of_record_at(*c.test, index, c.reference.current);
        r = harm_3_12_limit_interpolate(-1, set.Class, set.Rsce, c.reference.current, 2);
        fail_family = HCF_POHC;
    } else if (c.above_16a) {
        q = harm_thc_of_record_at(*c.test, index, c.reference.current);
        r = harm_3_12_limit_interpolate(-1, set.Class, set.Rsce, c.reference.current, 1);
        fail_family = HCF_STL;
    } else {
        q = harm_pohc_average(c.sum, c.sum_count);
        r = harm_pohc_limit(*c.test, c.phase);
    }
    const double full = c.y_max * c.scale;
    s.draw_value = true;
    if (r == 0.0) return;
    if (r >= q) {
        s.value = pixels(q / r * full);
        s.limit = pixels(full);
    } else {
        s.limit = pixels(r / q * full);
        s.value = pixels(full);
        s.value_family = fail_family;
    }
}

void fill_results_slot(Chart& c, Slot& s) {
    const double* e = c.test->results[c.phase][s.n - 1];
    s.value_grey = e[HR_AVERAGE] < DISREGARD_FLOOR || DISREGARD_SHARE * c.last_block_arms > e[HR_AVERAGE];
    s.peak_grey = e[HR_MAXIMUM] < DISREGARD_FLOOR || DISREGARD_SHARE * c.last_block_arms > e[HR_MAXIMUM];
    s.value = level_of(c, e[HR_AVERAGE]);
    s.peak = level_of(c, e[HR_MAXIMUM]);
    s.limit = level_of(c, e[HR_LIMIT]);
    const HarmBarFamilies f = harm_status_families(clamp_to<int>(e[HR_STATUS]), s.n);
    s.value_family = f.value;
    s.peak_family = f.peak;
}

void fill_source_slot(Chart& c, Slot& s) {
    const double* e = c.test->source_results[c.phase][s.n - 1];
    s.peak = level_of(c, e[HR_MAXIMUM]);
    s.limit = level_of(c, e[HR_LIMIT]);
    s.peak_family = harm_source_status_families(clamp_to<int>(e[HR_STATUS]), s.n).peak;
}

void choose_series(const Chart& c, Slot& s) {
    if (c.mode == HGM_ABSOLUTE || c.mode == HGM_PERCENTAGE) {
        s.draw_value = g_harm_series_shown[HS_CURRENT];
        s.draw_average = g_harm_series_shown[HS_AVERAGE];
        s.draw_minimum = g_harm_series_shown[HS_MINIMUM];
        s.draw_peak = g_harm_series_shown[HS_PEAK];
    } else {
        s.draw_value = c.mode == HGM_RESULTS;
        s.draw_peak = true;
    }
}

void bar(const Chart& c, int x, int width, int level, COLORREF colour) {
    const int top_limit = pixels(c.y_max * c.scale);
    const int h = std::clamp(level, 0, std::max(0, top_limit));
    if (h > 0 && width > 0) fill_rect_colour(c.dc, x, c.base - h, width, h, colour);
}

void paint_slot_bars(const Chart& c, const Slot& s) {
    const int w = c.slot_width;
    auto colour = [](bool grey, int grey_shade, int family) {
        return grey ? g_harm_bar_colours[HCF_NOT_APPLICABLE][grey_shade] : g_harm_bar_colours[family][HARM_NORMAL_SHADE];
    };
    if (s.draw_peak) bar(c, s.left, w - 3, s.peak, colour(s.peak_grey, 0, s.peak_family));
    if (s.draw_value) bar(c, s.left, w - 3, s.value, colour(s.value_grey, 1, s.value_family));
    if (s.draw_average) bar(c, s.left + w / 4, w - 1 - w / 2, s.average, colour(s.average_grey, 2, s.average_family));
    if (s.draw_minimum) bar(c, s.left, w - 3, s.minimum, colour(s.minimum_grey, 3, s.minimum_family));
}

// A level's mark: a two-pixel outline across the slot.
void mark(const Chart& c, const Slot& s, int level, COLORREF pen_colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, pen_colour);
    HGDIOBJ old = SelectObject(c.dc, pen);
    Rectangle(c.dc, s.left, c.base - level - 1, s.left + c.slot_width - 1, c.base - level + 1);
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

void mark_label(const Chart& c, const Slot& s, int level, const char* text, COLORREF colour) {
    SetTextColor(c.dc, colour);
    draw_text(c.dc, text, s.left, c.base - level - 15, s.left + c.slot_width - 1, c.base - level - 2,
              DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
}

void paint_caret(const Chart& c, const Slot& s) {
    HGDIOBJ old = SelectObject(c.dc, g_fonts[0]);
    SetTextColor(c.dc, c.style->strong);
    const int middle = s.left + c.slot_width / 2;
    if (c.variant == Variant::Page)
        TextOutA(c.dc, middle - 4, c.plot.top, "^", 1);
    else
        draw_text(c.dc, "^", middle - 4, c.plot.top, middle + 2, c.plot.top + 15, DT_CENTER | DT_SINGLELINE);
    SelectObject(c.dc, old);
}

COLORREF label_colour(const Chart& c, const Slot& s, int level, bool drawn) {
    if (!drawn) return c.style->dim_label;
    const bool covered = s.draw_average && s.average > level + LABEL_ROOM;
    switch (c.variant) {
    case Variant::Screen: return covered ? k_black : k_white;
    case Variant::Print: return covered ? k_white : k_black;
    case Variant::Page: break;
    }
    return k_black;
}

// The limit marks at 100 %, 150 % and 200 % of the limit and their labels.
void paint_limit_marks(const Chart& c, const Slot& s) {
    const int levels[3] = {s.limit, pixels(1.5 * s.limit), pixels(2.0 * s.limit)};
    const bool drawn[3] = {true, s.peak > s.limit, s.peak > 1.5 * s.limit && class_a() && !c.above_16a};
    const char* texts[3] = {s.order ? "1" : "100%", "1.5", "2"};
    const bool room = 1.5 * s.limit > s.limit + LABEL_ROOM;
    const int highest = drawn[2] ? 2 : drawn[1] ? 1 : 0;
    HGDIOBJ old_font = SelectObject(c.dc, g_fonts[11]);
    HGDIOBJ old_brush = SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !s.order) break;
        if (k == 2 && (!class_a() || c.above_16a)) break;
        const int level = levels[k];
        if (level + MARK_ROOM < c.height) {
            mark(c, s, level, drawn[k] ? c.style->strong : c.style->dim);
        } else {
            if (k == 0 && s.order) paint_caret(c, s);
            continue;
        }
        const bool labelled = drawn[k] && (room || k == highest);
        if (labelled && level + LABEL_ROOM < c.height) mark_label(c, s, level, texts[k], label_colour(c, s, level, drawn[k]));
    }
    SelectObject(c.dc, old_brush);
    SelectObject(c.dc, old_font);
}

void paint_source_marks(const Chart& c, const Slot& s) {
    HGDIOBJ old_font = SelectObject(c.dc, g_fonts[11]);
    HGDIOBJ old_brush = SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    if (s.limit + MARK_ROOM < c.height) mark(c, s, s.limit, c.style->strong);
    if (s.limit + LABEL_ROOM < c.height) mark_label(c, s, s.limit, "1", c.style->strong);
    SelectObject(c.dc, old_brush);
    SelectObject(c.dc, old_font);
}

// The screen's percentage of a summary slot's limit above or inside its bar.
void paint_summary_percent(const Chart& c, const Slot& s) {
    if (s.limit <= s.value) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", clamp_to<int>(static_cast<double>(s.value) / s.limit * 100));
    SetTextColor(c.dc, k_white);
    HGDIOBJ old_font = SelectObject(c.dc, g_fonts[11]);
    const UINT format = DT_CENTER | DT_BOTTOM | DT_SINGLELINE;
    if (s.value >= 0.95 * s.limit)
        draw_text(c.dc, text, s.left, c.base - s.value, s.left + c.slot_width - 1, c.base - s.value + 15, format);
    else
        draw_text(c.dc, text, s.left, c.base - s.value - 15, s.left + c.slot_width - 1, c.base - s.value, format);
    SelectObject(c.dc, old_font);
}

// Step 11: every slot's bars and marks.
void paint_slots(Chart& c) {
    for (int i = 0; i < c.slots && i < c.summary_slots + ORDER_SLOTS_MAX; ++i) {
        Slot s;
        s.left = c.plot.left + i * c.slot_width;
        s.order = i < c.order_slots;
        s.n = first_order(c) + i;
        if (s.order && (s.n < 1 || s.n > HARM_ORDERS)) continue;
        if (!s.order) {
            fill_summary_slot(c, s, i - c.order_slots);
        } else {
            choose_series(c, s);
            if (c.variant == Variant::Page) s.draw_average = s.draw_minimum = false;
            switch (c.mode) {
            case HGM_RESULTS: fill_results_slot(c, s); break;
            case HGM_SOURCE: fill_source_slot(c, s); break;
            default: fill_live_order_slot(c, s); break;
            }
        }
        if (s.nothing) continue;
        paint_slot_bars(c, s);
        if (s.limit == 0) continue;
        if (c.mode == HGM_SOURCE)
            paint_source_marks(c, s);
        else if (c.mode == HGM_ABSOLUTE || c.mode == HGM_RESULTS)
            paint_limit_marks(c, s);
        if (!s.order && c.variant == Variant::Screen) paint_summary_percent(c, s);
    }
}

// Step 13: the Percentage mode's lines at 90, 100, 150 and 200 % across the plot.
void paint_percentage_guides(const Chart& c) {
    const int w = c.slot_width;
    const int p90 = pixels(90 * c.scale), p100 = pixels(100 * c.scale);
    const int p150 = pixels(150 * c.scale), p200 = pixels(200 * c.scale);
    HPEN pen = CreatePen(PS_SOLID, 1, c.style->strong);
    HGDIOBJ old_pen = SelectObject(c.dc, pen);
    HGDIOBJ old_font = SelectObject(c.dc, g_fonts[11]);
    SetTextColor(c.dc, c.style->strong);
    const bool screen = c.variant == Variant::Screen;
    auto line = [&](int level) {
        MoveToEx(c.dc, c.plot.left, c.base - level, nullptr);
        LineTo(c.dc, c.plot.right, c.base - level);
    };
    auto label = [&](int level, const char* text, bool shown) {
        if (!shown) return;
        const bool above = level + LABEL_ROOM < c.height;
        int left = screen ? c.plot.right - 2 * w : c.plot.right - w;
        int right = screen ? c.plot.right - w : c.plot.right - 5;
        if (screen && !above && std::strcmp(text, "100%") == 0) {
            left = c.plot.right - w;
            right = c.plot.right - 5;
        }
        // A label wider than its slot (narrow slots of a wide range) ends at the slot's right edge
        // in full instead of losing its first digit.
        SIZE size{};
        GetTextExtentPoint32A(c.dc, text, static_cast<int>(std::strlen(text)), &size);
        const UINT across = size.cx > right - left ? DT_RIGHT | DT_NOCLIP : DT_CENTER;
        if (above)
            draw_text(c.dc, text, left, c.base - level - 15, right, c.base - level - 2, across | DT_BOTTOM | DT_SINGLELINE);
        else
            draw_text(c.dc, text, left, c.base - level + 2, right, c.base - level + 15, across | DT_TOP | DT_SINGLELINE);
    };
    if (class_a()) {
        line(p90);
        label(p90, "90%", true);
    }
    if (p100 < c.height) {
        line(p100);
        label(p100, "100%", p150 > p100 + 13);
    }
    if (p150 < c.height) {
        line(p150);
        label(p150, "150%", p200 > p150 + 13);
    }
    if (p200 < c.height && class_a() && !c.above_16a) {
        line(p200);
        label(p200, "200%", true);
    }
    SelectObject(c.dc, old_font);
    SelectObject(c.dc, old_pen);
    DeleteObject(pen);
}

// Step 12: the shown phase's verdict, one framed line under another: the window and the reports
// give the phase's verdict over the series, and in a series of several tests the test's own.
void paint_verdict(const Chart& c, const HarmGraphView& view) {
    constexpr int kTop = 35, kGap = 8;
    const int right = c.plot.left + c.width - 15;
    int top = kTop;
    for (const HarmVerdictBoxLine& line : harm_graph_verdict_lines(view)) {
        framed_text(c.dc, line.text.c_str(), right, top, line.unjudged ? c.style->unjudged_text : c.style->verdict_text, 2);
        HGDIOBJ old = SelectObject(c.dc, g_fonts[4]);
        top += block_size(c.dc, line.text.c_str()).cy + 5 + kGap;
        SelectObject(c.dc, old);
    }
}

// Step 14: boxes for a current record the analyser could not range.
void paint_over_range(const Chart& c) {
    const int right = c.plot.left + c.width / 4;
    HGDIOBJ old = SelectObject(c.dc, g_fonts[4]);
    const int text_height = text_size(c.dc, "X").cy;
    SelectObject(c.dc, old);
    if (c.current->values[HV_VOLTAGE_RMS] < 0) framed_text(c.dc, g_ui_text[2380], right, 35, k_white, 2);
    if (c.current->values[HV_CURRENT_RMS] < 0) framed_text(c.dc, g_ui_text[2381], right, text_height + 45, k_white, 2);
}

// Step 9 onward needs the data point, its record and the partial records up to it.
void take_data_point(Chart& c) {
    const HarmTestRecord& t = *c.test;
    c.point = c.variant == Variant::Page ? t.record_count - 1 : harm_graph_data_point();
    const std::size_t index = static_cast<std::size_t>(c.point * c.phase_count + c.phase);
    c.current_record = t.records[std::min(index, t.records.size() - 1)];
    c.current = &c.current_record;
    // Only the live modes draw from the records up to the point; the Results and Source modes
    // (and the reports' pages of them) draw the downloaded results alone.
    HarmPartials partials;
    if (c.mode != HGM_RESULTS && c.mode != HGM_SOURCE && harm_partials_at(t, c.point, c.phase, &partials)) {
        c.sum = partials.sum;
        c.sum_count = partials.count;
        c.maximum = partials.maximum;
        c.minimum = partials.minimum;
    }
    c.reference = harm_reference_values(c.maximum, c.sum, c.sum_count);
    const std::uint64_t first = c.variant == Variant::Screen ? t.records[static_cast<std::size_t>(c.phase)].time_ms : t.start_time;
    c.elapsed = static_cast<std::uint32_t>(c.current->time_ms - first);
    c.shown_elapsed = static_cast<std::uint32_t>(harm_length_through_ms(t, c.point));
    const std::size_t last_block = static_cast<std::size_t>((t.record_count - 1) * (c.phase_count == 3 ? 3 : 1));
    c.last_block_arms = t.records[std::min(last_block, t.records.size() - 1)].values[HV_CURRENT_RMS];
}

void paint(HDC dc, const RECT* rect, Variant variant, const HarmGraphView& view) {
    const RECT r{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    Chart c{};
    c.variant = variant;
    c.style = &style_of(variant);
    c.dc = dc;
    c.test = view.test;
    c.mode = view.mode;
    if (variant == Variant::Page) c.mode = view.mode == HGM_SOURCE ? HGM_SOURCE : HGM_RESULTS;
    c.phase = std::clamp(view.phase, 0, HARM_PHASES - 1);
    c.x_min = view.x_min;
    c.x_max = view.x_max;
    c.y_min = view.y_min;
    c.y_max = view.y_max;
    c.unjudged = view.unjudged;
    c.above_16a = kind_is_above_16a(g_test_kind);
    c.phase_count = harm_phase_count(g_test_kind);
    c.plot = {r.left + LEFT_MARGIN, r.top + EDGE_MARGIN, r.right - EDGE_MARGIN, r.bottom - c.style->bottom_margin};
    c.width = c.plot.right - c.plot.left;
    c.height = c.plot.bottom - c.plot.top;
    c.base = c.plot.bottom;
    if (c.width <= 0 || c.height <= 0) return;
    c.order_slots = std::clamp(clamp_to<int>(c.x_max - c.x_min + 1), 0, ORDER_SLOT_LIMIT);
    c.summary_slots = c.mode == HGM_ABSOLUTE && variant != Variant::Page ? (c.above_16a ? 2 : 1) : 0;
    c.slots = std::max(1, c.order_slots + c.summary_slots);
    c.slot_width = std::min(MAX_SLOT_WIDTH, c.width / c.slots);
    const double span = c.y_max - c.y_min;
    c.scale = span > 0 ? c.height / span : 0.0;

    const int saved = SaveDC(dc);
    paint_background(c);
    paint_legend(c);
    SelectObject(dc, g_fonts[0]);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, k_black);
    paint_titles(c, r);
    paint_y_grid(c);
    paint_order_labels(c);
    const bool has_records = c.test->record_count > 0 && !c.test->records.empty();
    if (has_records) {
        take_data_point(c);
        SetTextColor(dc, k_black);
        paint_point_texts(c);
        SelectObject(dc, g_fonts[1]);
        paint_slots(c);
        if (variant == Variant::Page || c.mode == HGM_RESULTS || c.mode == HGM_SOURCE) paint_verdict(c, view);
        // A run that lost its supply says so over every chart: what it measures is no longer judged.
        else if (harm_unjudged_for_supply(c.unjudged)) paint_verdict(c, view);
        if (variant != Variant::Page && c.mode == HGM_PERCENTAGE) paint_percentage_guides(c);
        if (variant == Variant::Screen) paint_over_range(c);
    }
    RestoreDC(dc, saved);
}

} // namespace

void harm_bars_paint(HDC dc, const RECT* rect) { paint(dc, rect, Variant::Screen, harm_graph_shown_view()); }
void harm_bars_print(HDC dc, const RECT* rect) { paint(dc, rect, Variant::Print, harm_graph_shown_view()); }
void harm_page_draw(HDC dc, const RECT* rect) { paint(dc, rect, Variant::Page, harm_graph_shown_view()); }
void harm_page_draw_view(HDC dc, const RECT* rect, const HarmGraphView& view) { paint(dc, rect, Variant::Page, view); }
