// The harmonics bar chart of the main window's harmonics pane: one column per order of the
// shown range (and the POHC column in Absolute), peak, current and average bars coloured by
// verdict, limit markers, axes, the record counter, the elapsed time and the legend.
#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "app/eng_number.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "graphs/harm_colours.h"
#include "graphs/harm_graph_state.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_verdicts.h"

namespace {

// Draws the harmonics as bars in absolute, percentage or results mode, from ranges that must have
// been set beforehand. The chart turns the shared ranges into pixels per unit, builds a column of
// pixel heights for each shown order, picks its colours by verdict, and draws the bars before the
// limit markers that lie over them. Sums and maxima up to the scrolled record come from a fold of
// the records kept between paints. Painting also writes shared state: it stores the column width
// and, in absolute mode, may raise the stored limits.
constexpr int PLOT_LEFT = 90;
constexpr int PLOT_TOP = 10;
constexpr int PLOT_RIGHT = 10;
constexpr int PLOT_BOTTOM = 120;
constexpr int MAX_COLUMN_WIDTH = 50;
constexpr int LABEL_CLEARANCE = 12;
// An order below 5 mA, or below 0.6 percent of the sample's total current, is drawn in the Not
// Applicable colours. At 2 A the second bound is 12 mA and decides; at 0.5 A it is 3 mA and the
// fixed 5 mA decides.
constexpr double LOW_CURRENT_AMPS = 0.005;
constexpr double LOW_CURRENT_FRACTION = 0.006;
constexpr double STL_TIME_FRACTION = 0.1;
constexpr double STL_AVERAGE_FRACTION = 0.9;
constexpr std::uint64_t STL_TIME_LIMIT_MS = 600000;
constexpr COLORREF GRID = RGB(85, 85, 85);
constexpr COLORREF DIM_LABEL = RGB(80, 80, 80);

// The four numbers are pixel heights above the plot's bottom, not amperes, and a limit of 0 means
// that there is none. Verdicts compare these heights with multiples of the limit, which is valid
// only while y_min is 0, as the scaling code sets it.
struct Column {
    double peak = 0.0;
    double current = 0.0;
    double average = 0.0;
    double limit = 0.0;  // B
    int peak_family = HCF_PEAK;
    int current_family = HCF_CURRENT;
    int average_family = HCF_AVERAGE;
    bool low = false;
    // Marks the extra last column of absolute mode, which gets a single limit marker labelled
    // 100%.
    bool pohc = false;
};

struct Plot {
    int left, top, right, bottom;
    int width, height;
    double scale;  // pixels per unit
    int column_width;
};

// Result status word -> peak family and the inner bar's family, in the pane's own reading.
struct StatusRow {
    int status;
    int peak;
    int inner;
};
constexpr StatusRow STATUS_FAMILIES[] = {
    {0, HCF_PEAK, HCF_CURRENT},      {1, HCF_PEAK, HCF_CURRENT},     {3, HCF_FAIL_PEAK, HCF_CURRENT},
    {5, HCF_PEAK, HCF_FAIL_AVG},     {7, HCF_FAIL_PEAK, HCF_FAIL_AVG}, {9, HCF_STL, HCF_CURRENT},
    {17, HCF_POHC, HCF_CURRENT},     {19, HCF_FAIL_PEAK, HCF_POHC},
};

HPEN white_pen() {
    // Created on first use and kept for the life of the program, so callers select it but must not
    // delete it.
    static HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    return pen;
}

HPEN dark_pen() {
    static HPEN pen = CreatePen(PS_SOLID, 1, RGB(40, 40, 40));
    return pen;
}

COLORREF shade(int family, int s) { return g_harm_bar_colours[family][s]; }

int text_width(HDC dc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
}

void draw_text(HDC dc, const char* text, RECT box, UINT format) { DrawTextA(dc, text, -1, &box, format); }

// The warning about an unknown status word is shown once per order and word, after the paint.
void warn_once(int order, int status) {
    // The set lives as long as the program, so a pair once reported stays silent in later runs
    // too.
    static std::set<std::pair<int, int>> warned;
    if (!warned.insert({order, status}).second) return;
    // Posted, because a message box opened here would run its own message loop in the middle of a
    // paint. Order 5 with status 11 travels as 5 * 65536 + 11 = 327691.
    PostMessageA(ui_harmonics_results_window(), WM_COMMAND, HARM_RESULTS_WARN_STATUS,
                 static_cast<LPARAM>(order) << 16 | (status & 0xFFFF));
}

void results_families(Column& c, int status, int order) {
    for (const StatusRow& row : STATUS_FAMILIES)
        if (row.status == status) {
            c.peak_family = row.peak;
            c.current_family = row.inner;
            return;
        }
    // An unlisted word leaves the column's default colours in place. It is reported only when bit
    // 0 is set, as in 11; an unlisted even word passes silently.
    if (status & 1) warn_once(order, status);
}

// The class A allowance for a peak between 150 % and 200 % of the limit.
int allowance_family(int order, std::uint64_t elapsed, double average, double limit) {
    // Three conditions must hold together: the time spent above is under 10 percent of the elapsed
    // time, the average is under 90 percent of the limit, and the time above is under ten minutes.
    // After 30 minutes the first allows 3 minutes; beyond 100 minutes of elapsed time the fixed
    // ten minutes are the tighter bound.
    const std::uint64_t above = g_harm_pane.excursions[order - 1].total;
    const bool granted = above < STL_TIME_FRACTION * static_cast<double>(elapsed) &&
                         average < STL_AVERAGE_FRACTION * limit && above < STL_TIME_LIMIT_MS;
    return granted ? HCF_STL : HCF_FAIL_PEAK;
}

// Grades a peak against its limit, both in pixels. With a limit of 100, a peak of 150 still
// passes, 151 fails unless class A grants the allowance, and 201 fails in every class.
int peak_family(double peak, double limit, int cls, int order, std::uint64_t elapsed, double average) {
    if (limit == 0.0) return HCF_PEAK;
    if (peak > 2.0 * limit) return HCF_FAIL_PEAK;
    if (peak > 1.5 * limit) return cls == HARM_CLASS_A ? allowance_family(order, elapsed, average, limit) : HCF_FAIL_PEAK;
    return HCF_PEAK;
}

void draw_axes(HDC dc, const RECT* area, const Plot& p, bool percentage) {
    const HarmGraphRanges& r = g_harm_ranges;
    SelectObject(dc, g_fonts[5]);
    const char* x_title = g_ui_text[875];
    TextOutA(dc, (area->right - area->left) / 2 - text_width(dc, x_title) / 2, p.height + 35, x_title,
             static_cast<int>(std::strlen(x_title)));
    harm_results_y_title(dc, percentage ? g_ui_text[869] : g_ui_text[870], PLOT_TOP + p.height / 2);
    SelectObject(dc, g_fonts[0]);
    const int divisions = percentage ? 4 : 6;
    for (int i = 0; i <= divisions; ++i) {
        // Multiplying before dividing keeps the rounding from adding up: a height of 310 in 4
        // parts gives 0, 77, 155, 232 and 310.
        const int y = p.bottom - static_cast<int>(i * p.height / divisions);
        char label[64];
        if (percentage) {
            // The fraction is dropped, so a full scale of 130 is labelled 0, 32, 65, 97 and 130.
            std::snprintf(label, sizeof label, "%d%%", static_cast<int>((r.y_max - r.y_min) / 4 * i + r.y_min));
        } else {
            // Rounded to four decimals before formatting: the first step of a 0.1 A scale,
            // 0.01666..., becomes 0.0167.
            const double v = std::round(((r.y_max - r.y_min) / 6 * i + r.y_min) * 10000.0) / 10000.0;
            char number[48];
            format_eng_prec(v, number, sizeof number, 2);
            std::snprintf(label, sizeof label, "%sA", number);
        }
        draw_text(dc, label, RECT{30, y - 10, PLOT_LEFT - 5, y + 10}, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        // The bottom and top divisions get a label but no line, since the plot's frame is already
        // there. The lines use the dotted pen that the caller has selected.
        if (i > 0 && i < divisions) {
            MoveToEx(dc, PLOT_LEFT, y, nullptr);
            LineTo(dc, p.width + PLOT_LEFT, y);
        }
    }
}

void draw_bar(HDC dc, int x, int width, int bottom, double height, double clip, COLORREF colour) {
    // A value above full scale is cut at the top of the plot. Negative heights and columns too
    // narrow for a bar draw nothing.
    const int h = static_cast<int>(std::min(height, clip));
    if (h > 0 && width > 0) fill_rect_colour(dc, x, bottom, width, -h, colour);
}

void draw_bars(HDC dc, const Plot& p, int x, const Column& c) {
    const double clip = g_harm_ranges.y_max * p.scale;
    const int w = p.column_width;
    // The order matters: the current bar covers the lower part of the peak bar, so the peak shows
    // only where it rises above it, and the narrower average goes on top. A 50 pixel column has
    // two bars 47 wide and an average 24 wide that starts 12 in.
    draw_bar(dc, x, w - 3, p.bottom, c.peak, clip, c.low ? shade(HCF_NOT_APPLICABLE, 1) : shade(c.peak_family, 3));
    draw_bar(dc, x, w - 3, p.bottom, c.current, clip,
             c.low ? shade(HCF_NOT_APPLICABLE, 2) : shade(c.current_family, 3));
    draw_bar(dc, x + w / 4, w - 1 - w / 2, p.bottom, c.average, clip,
             c.low ? shade(HCF_NOT_APPLICABLE, 3) : shade(c.average_family, 3));
}

void marker(HDC dc, const Plot& p, int x, double level, HPEN pen) {
    // A marker at or above the plot's top edge is left out rather than moved, so it cannot suggest
    // a wrong level.
    if (level >= p.height) return;
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int y = p.bottom - static_cast<int>(level);
    // Rectangle excludes its bottom edge, so the outline covers two pixel rows and looks like a
    // thick line.
    Rectangle(dc, x, y - 1, x + p.column_width - 1, y + 1);
}

void marker_label(HDC dc, const Plot& p, int x, double level, const char* text, COLORREF colour) {
    // The label stands above its marker and is dropped when fewer than about 12 pixels remain
    // below the plot's top.
    if (!(p.height > level + LABEL_CLEARANCE)) return;
    SetTextColor(dc, colour);
    const int y = p.bottom - static_cast<int>(level);
    draw_text(dc, text, RECT{x, y - 15, x + p.column_width - 1, y - 2}, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
}

void draw_markers(HDC dc, const Plot& p, int x, const Column& c, int cls) {
    const double b = c.limit;
    if (b == 0.0) return;
    const bool class_a = cls == HARM_CLASS_A;
    // A level counts as reached when the peak passes the level before it: above 1 the 1.5 marker
    // turns white, and above 1.5 the 2 marker does so for class A.
    const bool reaches_1 = c.peak > b;
    const bool reaches_15 = c.peak > 1.5 * b && class_a;
    marker(dc, p, x, b, white_pen());
    if (!c.pohc) marker(dc, p, x, 1.5 * b, reaches_1 ? white_pen() : dark_pen());
    if (!c.pohc && class_a) marker(dc, p, x, 2.0 * b, reaches_15 ? white_pen() : dark_pen());

    SelectObject(dc, g_fonts[11]);
    auto colour_over = [&](double level, bool reached) {
        if (!reached) return DIM_LABEL;
        // Black text is used where the average bar is tall enough to lie behind the label, white
        // where it is not.
        return c.average > level + LABEL_CLEARANCE ? RGB(0, 0, 0) : RGB(255, 255, 255);
    };
    const char* one = c.pohc ? "100%" : "1";
    // The labels fit together only if the markers are more than 12 pixels apart, which needs a
    // limit above 24 pixels. Otherwise one label is drawn, for the next level the peak is heading
    // to: with a limit of 20 in class A, a peak of 31 gives 2, a peak of 25 gives 1.5 and a peak
    // of 10 gives 1.
    if (1.5 * b > b + LABEL_CLEARANCE) {
        marker_label(dc, p, x, b, one, colour_over(b, true));
        if (!c.pohc) marker_label(dc, p, x, 1.5 * b, "1.5", colour_over(1.5 * b, reaches_1));
        if (!c.pohc && class_a) marker_label(dc, p, x, 2.0 * b, "2", colour_over(2.0 * b, reaches_15));
    } else if (reaches_15 && !c.pohc) {
        marker_label(dc, p, x, 2.0 * b, "2", colour_over(2.0 * b, true));
    } else if (reaches_1 && !c.pohc) {
        marker_label(dc, p, x, 1.5 * b, "1.5", colour_over(1.5 * b, true));
    } else {
        marker_label(dc, p, x, b, one, colour_over(b, true));
    }
    // The chart's normal font is put back here, as the caller goes on drawing without selecting
    // one.
    SelectObject(dc, g_fonts[0]);
}

// In percentage mode the limit has the same height for each order, so lines across the whole plot
// replace the markers of single columns.
void draw_percentage_lines(HDC dc, const Plot& p, double b, int cls) {
    SelectObject(dc, white_pen());
    SetTextColor(dc, RGB(255, 255, 255));
    struct Line {
        double level;
        const char* label;
        bool labelled;
    };
    // A line is labelled only if the next one is more than 13 pixels higher. With the 100 percent
    // line at 26 pixels the next is at 39 and the label is dropped; at 27 it is kept.
    const Line lines[] = {{b, "100%", 1.5 * b > b + 13}, {1.5 * b, "150%", 2 * b > 1.5 * b + 13},
                          {2 * b, "200%", true}};
    for (int k = 0; k < 3; ++k) {
        // The 200 percent level matters only to class A, where a peak between 150 and 200 percent
        // may still be allowed.
        if (k == 2 && cls != HARM_CLASS_A) break;
        const double level = lines[k].level;
        if (level >= p.height) continue;
        const int y = p.bottom - static_cast<int>(level);
        MoveToEx(dc, PLOT_LEFT, y, nullptr);
        LineTo(dc, PLOT_LEFT + p.width, y);
        if (!lines[k].labelled) continue;
        RECT box{p.width + PLOT_LEFT - p.column_width, y - 15, p.width + 85, y - 2};
        // Without room above the line, the label moves below it.
        if (!(p.height > level + LABEL_CLEARANCE)) box = RECT{box.left, y + 2, box.right, y + 15};
        draw_text(dc, lines[k].label, box, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
    }
}

double limit_of(int n, const HarmonicSample& s, int cls, double power) {
    const bool class_c = cls == HARM_CLASS_C;
    // The fundamental and the power factor are passed on for class C only; other classes get zeros
    // in their place.
    const double l = harm_current_limit(n, cls, s.values[HV_CURRENT_RMS], class_c ? s.values[harm_order_value(1)] : 0.0,
                                        class_c ? s.values[HV_POWER_FACTOR] : 0.0, power, false);
    double& slot = g_harm_pane.limit.values[harm_order_value(n)];
    // Keeps the highest limit met so far, so the marker does not drop when a later or
    // scrolled-back sample gives a lower one. The percentage scaling raises the same slots.
    slot = std::max(slot, l);
    return slot;
}

void draw_verdict_box(HDC dc, double raw_width) {
    char text[HARM_VERDICT_TEXT_SIZE];
    harm_verdict_text(static_cast<int>(g_harm_pane.verdict_word), nullptr, nullptr, text, 0, true);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(250, 0, 0));
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The position uses the uncapped column width, so it follows the plot's width even when the
    // columns stop at 50 pixels. A width of 20 puts the text at 600 and the frame at 595.
    const int left = static_cast<int>(30 * raw_width - 5);
    Rectangle(dc, left, 35, left + size.cx + 15, 35 + size.cy + 10);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, static_cast<int>(30 * raw_width), 40, text, static_cast<int>(std::strlen(text)));
    // The stock pen replaces the red one first, because a pen that is still selected cannot be
    // deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

} // namespace

namespace {

// The pane's sums and maxima up to a record, marked every 1024 records: a day of records is a
// third of a gigabyte, too much to walk at every repaint. The list only grows until a run
// clears it, so the first record and the last one folded tell the list folded from another.
struct PaneFold {
    HarmonicSample sum{};
    HarmonicSample maximum{};
    int count = 0;

    // Folds one record into the totals. Maxima start from 0, so a quantity that is negative
    // throughout leaves its maximum at 0.
    void add(const HarmonicSample& r) {
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            sum.values[v] += r.values[v];
            maximum.values[v] = std::max(maximum.values[v], r.values[v]);
        }
        ++count;
    }
};

constexpr int kPaneMarkSpacing = 1024;

// The marks are snapshots for jumping back, and end covers all records folded so far. The copies
// in first and last serve to recognise the list on the next call.
struct PaneTrail {
    std::vector<PaneFold> marks;  // marks[j]: the first j * kPaneMarkSpacing records
    PaneFold end;
    HarmonicSample first{};
    HarmonicSample last{};
};
PaneTrail g_pane_trail;

bool same_record(const HarmonicSample& a, const HarmonicSample& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The records 0..last folded, last within the list.
PaneFold pane_fold_through(int last) {
    const auto& records = g_harm_pane.records;
    PaneTrail& t = g_pane_trail;
    const int size = static_cast<int>(records.size());
    // The fold may continue only if the list is no shorter than before and still has the same
    // first and last folded records. The count is tested first, which keeps both lookups within
    // the list.
    const bool fits = t.end.count <= size &&
                      (t.end.count == 0 || (same_record(t.first, records.front()) &&
                                            same_record(t.last, records[static_cast<std::size_t>(t.end.count - 1)])));
    if (!fits) t = PaneTrail{};
    // Only records added since the last call are folded, so a repaint during a run costs little.
    for (int k = t.end.count; k < size; ++k) {
        // The mark is stored before record k is added, so it covers exactly k records. The one at
        // k = 0 is empty and serves positions in the first block.
        if (k % kPaneMarkSpacing == 0) t.marks.push_back(t.end);
        t.end.add(records[static_cast<std::size_t>(k)]);
    }
    if (size > 0) {
        // Refreshed after each extension, so that last matches the record at end.count - 1 in the
        // next check.
        t.first = records.front();
        t.last = records.back();
    }
    // The newest position, the usual one during a run, needs no walk at all.
    if (last + 1 == t.end.count) return t.end;
    // Starts at the nearest mark at or before the position and adds the remainder. For last =
    // 2500, mark 2 holds 2048 records and 453 more are added, so fewer than 1024 records are
    // walked.
    PaneFold f = t.marks[static_cast<std::size_t>((last + 1) / kPaneMarkSpacing)];
    for (int k = f.count; k <= last; ++k) f.add(records[static_cast<std::size_t>(k)]);
    return f;
}

} // namespace

void harm_pane_sum_to(int position, HarmonicSample* sum, int* count) {
    const auto& records = g_harm_pane.records;
    if (position < 0 || position > static_cast<int>(records.size())) return;
    // A position equal to the record count folds the whole list. An empty list gives -1 here and
    // so a zeroed sample.
    const int last = std::min(position, static_cast<int>(records.size()) - 1);
    *sum = last < 0 ? HarmonicSample{} : pane_fold_through(last).sum;
    *count = position + 1;
}

void harm_pane_max_to(int position, HarmonicSample* maximum) {
    const auto& records = g_harm_pane.records;
    if (position < 0 || position > static_cast<int>(records.size())) return;
    const int last = std::min(position, static_cast<int>(records.size()) - 1);
    *maximum = last < 0 ? HarmonicSample{} : pane_fold_through(last).maximum;
}

// Draws frame, legend and axes first, then the column labels, and the bars only if there are
// records. The area must start at 0,0, because the drawing below places columns from PLOT_LEFT
// without adding the area's left edge.
void harm_results_draw_bars(HDC dc, const RECT* area) {
    HarmGraphRanges& r = g_harm_ranges;
    const int mode = g_harm_pane.graph_mode;
    const int cls = g_harm_pane.setup.cls;
    RECT frame{area->left + PLOT_LEFT, area->top + PLOT_TOP, area->right - PLOT_RIGHT, area->bottom - PLOT_BOTTOM};
    Plot p{frame.left, frame.top, frame.right, frame.bottom, frame.right - frame.left, frame.bottom - frame.top, 0, 0};
    RECT cell = frame;
    draw_framed_cell(dc, &cell, 4, true, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    harm_results_draw_legend(dc, p.height + 90, area->left + 490, harm_results_legend_right(area->right - 80));

    // The helpers change font, pen, brush and colour without restoring them, so the caller's state
    // is saved here and put back at the end.
    HGDIOBJ old_font = SelectObject(dc, g_fonts[0]);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, RGB(0, 0, 0));
    HPEN grid = CreatePen(PS_DOT, 1, GRID);
    HGDIOBJ old_pen = SelectObject(dc, grid);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    draw_axes(dc, area, p, mode == HPG_PERCENTAGE);

    // An empty or inverted range gives a scale of 0, so no bars appear and nothing is divided by
    // zero.
    p.scale = r.y_max > r.y_min ? p.height / (r.y_max - r.y_min) : 0.0;
    const int extra = mode == HPG_ABSOLUTE ? 1 : 0;
    // Both ends of the range are shown, and absolute mode adds one column: orders 2 to 40 make 39
    // columns, or 40 with the extra one.
    const int n = static_cast<int>(r.x_max - r.x_min + 1 + extra);
    const double raw_width = n > 0 ? static_cast<double>(p.width) / n : MAX_COLUMN_WIDTH;
    // Cut to whole pixels: 700 pixels for 40 columns give 17.5 and thus 17, leaving 20 pixels free
    // at the right. With few orders the cap keeps the bars from becoming very wide.
    p.column_width = static_cast<int>(std::min(raw_width, static_cast<double>(MAX_COLUMN_WIDTH)));
    r.column_width = p.column_width;
    for (int i = 0; i < n && i < HARM_ORDERS; ++i) {
        const int x = PLOT_LEFT + i * p.column_width;
        char label[16];
        if (mode == HPG_ABSOLUTE && i == n - 1) {
            draw_text(dc, "\nPOH\nC %", RECT{x - 2, p.bottom - 8, x + p.column_width - 2, p.bottom + 80}, DT_CENTER);
        } else {
            std::snprintf(label, sizeof label, "%d", static_cast<int>(r.x_min) + i);
            draw_text(dc, label, RECT{x - 2, p.bottom + 5, x + p.column_width - 2, p.bottom + 25},
                      DT_CENTER | DT_SINGLELINE);
        }
    }

    const auto& records = g_harm_pane.records;
    if (!records.empty()) {
        // The scroll position may lie outside the list, for instance after it was cleared, so it
        // is brought into range before it is used as an index.
        int position = std::clamp(harm_pane_record_position(), 0, static_cast<int>(records.size()) - 1);
        char counter[32];
        std::snprintf(counter, sizeof counter, "%d/%d", position + 1, static_cast<int>(records.size()));
        TextOutA(dc, 6, p.height + 35, counter, static_cast<int>(std::strlen(counter)));
        HarmonicSample sum{};
        int count = 0;
        HarmonicSample maximum{};
        // Average, peak and the power for the limits cover the records up to the scrolled one, so
        // scrolling back shows the state as it was then.
        harm_pane_sum_to(position, &sum, &count);
        harm_pane_max_to(position, &maximum);
        const HarmonicSample& shown = records[static_cast<std::size_t>(position)];
        const std::uint64_t elapsed = shown.time_ms - g_harm_pane.first_time;
        char elapsed_text[128];
        harm_elapsed_text(static_cast<std::uint32_t>(elapsed), false, elapsed_text, sizeof elapsed_text);
        TextOutA(dc, 80, p.height + 35, elapsed_text, static_cast<int>(std::strlen(elapsed_text)));
        const double power = harm_pane_limit_power(sum, count);

        for (int i = 0; i < n && i < HARM_ORDERS; ++i) {
            const int x = PLOT_LEFT + i * p.column_width;
            const int order = static_cast<int>(r.x_min) + i;
            Column c;
            if (mode == HPG_ABSOLUTE && i == n - 1) {
                c.pohc = true;
                const double value = harm_pohc_average(sum, count);
                const double limit = harm_pane_pohc_limit();
                const double top = r.y_max * p.scale;
                const double larger = std::max(value, limit);
                // This column has its own scale: the larger of value and limit fills the plot
                // height. A value of 4 against a limit of 2 gives a full bar with the marker at
                // half height.
                c.current = larger > 0.0 ? value / larger * top : 0.0;
                c.limit = larger > 0.0 ? limit / larger * top : 0.0;
            } else if (order < 1 || order > HARM_ORDERS) {
                continue;
            } else if (mode == HPG_ABSOLUTE) {
                const double v = shown.values[harm_order_value(order)];
                const double avg = sum.values[harm_order_value(order)] / count;
                c.low = v < LOW_CURRENT_AMPS || v < LOW_CURRENT_FRACTION * shown.values[HV_CURRENT_RMS];
                c.peak = (maximum.values[harm_order_value(order)] - r.y_min) * p.scale;
                c.current = (v - r.y_min) * p.scale;
                c.average = (avg - r.y_min) * p.scale;
                const double slot = limit_of(order, shown, cls, power);
                // A sample without current gets no limit, which turns off both the markers and the
                // verdict colours.
                c.limit = shown.values[HV_CURRENT_RMS] == 0.0 ? 0.0 : (slot - r.y_min) * p.scale;
                c.average_family = c.average > c.limit && c.limit != 0.0 ? HCF_FAIL_AVG : HCF_AVERAGE;
                c.peak_family = peak_family(c.peak, c.limit, cls, order, elapsed, c.average);
            } else if (mode == HPG_PERCENTAGE) {
                const double range = g_harm_pane.limit.values[harm_order_value(order)] - r.y_min;
                // An order without a limit has no percentage, and dividing by it would fail, so
                // its column stays empty.
                if (range == 0.0) continue;
                // The scale here is pixels per percent. With 2 pixels per percent, 0.5 A against a
                // limit of 0.25 A is 200 percent and 400 pixels high.
                c.current = shown.values[harm_order_value(order)] / range * p.scale * 100.0;
                c.peak = maximum.values[harm_order_value(order)] / range * p.scale * 100.0;
                c.average = sum.values[harm_order_value(order)] / count * p.scale / range * 100.0;
                c.limit = 100.0 * p.scale;
                c.average_family = c.average > c.limit ? HCF_FAIL_AVG : HCF_AVERAGE;
                c.peak_family = peak_family(c.peak, c.limit, cls, order, elapsed, c.average);
                if (i == 0) draw_percentage_lines(dc, p, c.limit, cls);
                SetTextColor(dc, RGB(0, 0, 0));
            } else {
                const HarmOrderResult& res = g_harm_pane.results[order - 1];
                c.peak = (res.peak - r.y_min) * p.scale;
                // The stored average takes the inner bar's place, while c.average stays 0 and
                // draws no third bar. The colours come from the status word, not from comparing
                // heights.
                c.current = (res.average - r.y_min) * p.scale;
                c.limit = (res.limit - r.y_min) * p.scale;
                results_families(c, static_cast<int>(res.status), order);
            }
            draw_bars(dc, p, x, c);
            // The markers follow the bars so that they stay visible on top of them. Percentage
            // mode has its lines across the plot instead.
            if (mode != HPG_PERCENTAGE) draw_markers(dc, p, x, c, cls);
            SetTextColor(dc, RGB(0, 0, 0));
        }
        if (mode == HPG_RESULTS) draw_verdict_box(dc, raw_width);
    }

    // The dotted pen has to be out of the device context before it can be deleted, so the old
    // objects return first.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(grid);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
}

void harm_results_y_title(HDC dc, const char* title, int centre_y) {
    // Turned a quarter clockwise, the glyphs stand left of the reference point: the point sits a
    // line height in from the edge so the whole title shows.
    constexpr int kEdge = 4;
    HGDIOBJ old_font = SelectObject(dc, g_fonts[6]);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The text runs downwards, so half its length is taken off centre_y to centre it vertically.
    TextOutA(dc, kEdge + tm.tmHeight, centre_y - text_width(dc, title) / 2, title, static_cast<int>(std::strlen(title)));
    SelectObject(dc, old_font);
}

void harm_results_draw_legend(HDC dc, int y, int left, int right) {
    constexpr int kColumns = 4;
    constexpr int kSwatch = 14 + 10;  // the colour box and the room before its name
    HPEN outline = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old_pen = SelectObject(dc, outline);
    HGDIOBJ old_font = SelectObject(dc, g_fonts[0]);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, RGB(0, 0, 0));
    // Each column as wide as its longest name, the room left over shared between the columns,
    // so "Not Applicable" ends before the Redraw button beside the legend.
    int widths[kColumns] = {};
    for (int i = 0; i < HCF_MINIMUM; ++i)
        widths[i % kColumns] = std::max(widths[i % kColumns], kSwatch + text_width(dc, g_ui_text[static_cast<std::size_t>(955 + i)]));
    int used = 0;
    for (int w : widths) used += w;
    // If the names need more than the room given, the spare room is 0 and the columns keep their
    // natural widths. With 400 pixels available and 320 used, the four columns get 20 more each.
    const int spare = std::max(0, (right - left - used) / kColumns);
    int starts[kColumns] = {left};
    for (int c = 1; c < kColumns; ++c) starts[c] = starts[c - 1] + widths[c - 1] + spare;
    // "Minimum" colours no bar of this chart, and the grid has no place for a ninth entry
    // below the plot, so it is left out.
    for (int i = 0; i < HCF_MINIMUM; ++i) {
        const int x = starts[i % kColumns];
        // Entries fill rows of four from left to right: entry 5 lands in the second row, second
        // column.
        const int row_y = y + (i / 4) * 16;
        // The same shade as the bars of applicable orders, so a swatch matches its bar exactly.
        HBRUSH fill = CreateSolidBrush(shade(i, 3));
        HGDIOBJ old_brush = SelectObject(dc, fill);
        Rectangle(dc, x, row_y, x + 14, row_y + 14);
        // The brush is created anew for each swatch and must be deselected before it is deleted,
        // or a handle would leak at each paint.
        SelectObject(dc, old_brush);
        DeleteObject(fill);
        const char* name = g_ui_text[static_cast<std::size_t>(955 + i)];
        TextOutA(dc, x + 14 + 10, row_y, name, static_cast<int>(std::strlen(name)));
    }
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
    SelectObject(dc, old_pen);
    DeleteObject(outline);
}
