// The harmonics graphs' display state and the x range, y scale and dB scale they draw with.
#include "graphs/harm_graph_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/dates.h"
#include "app/window_records.h"
#include "graphs/harm_graph_window.h"
#include "testrun/harm_run.h"
#include "testrun/harm_series_verdict.h"
#include "testrun/harm_test_record.h"
#include "testrun/harm_verdicts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

// Holds the display state that the harmonics graphs share as globals, and works out the x range, y
// scale and decibel scale from it. For the window, the x range is set first and the y scale is
// then sought over it, from the test's maxima or from the edit controls, as the auto flags say.
// For a report, a HarmGraphView is filled from a given test while the window's ranges stay as they
// are. Both kinds of view yield their verdict box lines the same way.
int g_harm_graph_mode = HGM_ABSOLUTE;
int g_harm_table_mode = HTM_ABSOLUTE;
int g_shown_phase = 0;
int g_harm_individual_order = 2;
double g_harm_graph_x_min = 2.0;
double g_harm_graph_x_max = 40.0;
double g_harm_graph_y_min = 0.0;
double g_harm_graph_y_max = 1.0;
double g_harm_db_scale_min = 0.0;
double g_harm_db_scale_max = 1.0;
bool g_harm_graph_y_auto = true;
bool g_harm_graph_x_auto = true;
bool g_harm_graph_y_fixed = false;
bool g_harm_graph_x_fixed = false;
bool g_harm_series_shown[HS_COUNT] = {true, true, false, true};
bool g_harm_results_colour = false;
std::atomic<bool> g_harm_scroll_dragging{false};
std::map<int, TextCell> g_harm_cells;
RECT g_results_panel_rect{};
RECT g_results_label_rects[RESULTS_CELL_COUNT] = {};
RECT g_results_value_rects[RESULTS_CELL_COUNT] = {};
int g_harm_last_hint = 0;

namespace {

constexpr int MAX_EDIT_ID = 17703;
constexpr int LOW_ORDER_EDIT_ID = 17707;
constexpr int HIGH_ORDER_EDIT_ID = 17709;
constexpr int RECORD_SCROLL_ID = 17713;
constexpr double FLAT_SCALE = 1e-10;

int phase_count() { return harm_phase_count(g_test_kind); }

// Keeps a scale at least one unit high when every value is the same.
void widen_flat_scale(double& low, double& high) {
    // Ends at least 1e-10 apart, in either order, pass unchanged. Equal ends give low to low + 1,
    // so 0 and 0 become 0 and 1; a high just under low first pulls low down to it.
    if (std::fabs(high - low) >= FLAT_SCALE) return;
    if (high > low) {
        high = low + 1.0;
    } else {
        low = high;
        high = low + 1.0;
    }
}

bool read_edit(int id, std::string& text) {
    HWND edit = ui_find_control(id);
    if (!edit) return false;
    char buffer[256] = {};
    GetWindowTextA(edit, buffer, sizeof buffer);
    text = buffer;
    return true;
}

// Takes the leading number and ignores what follows, so "1.5 A" gives 1.5. Text without a leading
// number fails.
bool parse_real(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str();
}

bool parse_int(const std::string& text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

// Individual mode counts in milliseconds, from 0 to the time between the shown phase's first and
// last records; the other modes count in orders. The Individual branch needs a current test.
void harm_graph_set_x_range() {
    if (g_harm_graph_mode != HGM_INDIVIDUAL) {
        g_harm_graph_x_min = 2.0;
        g_harm_graph_x_max = 40.0;
        return;
    }
    const HarmTestRecord& test = *g_current_test;
    std::int32_t span = 0;
    if (test.record_count > 0 && !test.records.empty()) {
        const int stride = phase_count();
        // Records are interleaved by phase. With a stride of 3, 100 data points and phase index 1,
        // the first record is at 1 and the last at 99 * 3 + 1 = 298. An index beyond the stored
        // records leaves the span at 0.
        const std::size_t last = static_cast<std::size_t>((test.record_count - 1) * stride + g_shown_phase);
        const std::size_t first = static_cast<std::size_t>(g_shown_phase);
        if (last < test.records.size() && first < test.records.size())
            span = static_cast<std::int32_t>(test.records[last].time_ms - test.records[first].time_ms);
    }
    g_harm_graph_x_min = 0.0;
    g_harm_graph_x_max = span;
}

// Takes typed limits while auto is off. Missing, unreadable or out-of-bounds input leaves the
// range and its fixed flag as they were. With auto on, the fixed flag is cleared but the range is
// not recomputed here.
void harm_graph_read_ranges() {
    std::string text;
    if (g_harm_graph_y_auto) {
        g_harm_graph_y_fixed = false;
    } else if (read_edit(MAX_EDIT_ID, text)) {
        double value = 0.0;
        if (parse_real(text, value) && value > 0.0 && value <= 1000.0) {
            g_harm_graph_y_max = value;
            g_harm_graph_y_fixed = true;
        }
    }
    if (g_harm_graph_x_auto) {
        g_harm_graph_x_fixed = false;
        return;
    }
    std::string low_text;
    std::string high_text;
    int low = 0;
    int high = 0;
    if (!read_edit(LOW_ORDER_EDIT_ID, low_text) || !read_edit(HIGH_ORDER_EDIT_ID, high_text)) return;
    if (!parse_int(low_text, low) || !parse_int(high_text, high)) return;
    // Both ends are taken together or not at all. 5 to 5 passes as a single order; 1 to 1 fails on
    // high > 1, and 40 to 40 on low < 40.
    if (low >= 1 && low < 40 && high > 1 && high <= 40 && low <= high) {
        g_harm_graph_x_min = low;
        g_harm_graph_x_max = high;
        g_harm_graph_x_fixed = true;
    }
}

namespace {

// The top of the automatic y scale of a mode over orders x_min to x_max.
double auto_y_high(const HarmTestRecord& test, int phase, int mode, double x_min, double x_max) {
    double high = 0.0;
    if (test.record_count > 0) {
        if (mode == HGM_PERCENTAGE) high = 100.0;
        // The Individual mode's range is in milliseconds: a day-long test's would be 86 million orders.
        for (int n = std::max(static_cast<int>(x_min), 1); n - 1 < x_max && n <= HARM_ORDERS; ++n) {
            const int v = harm_order_value(n);
            switch (mode) {
            case HGM_ABSOLUTE:
                high = std::max(high, test.maximum[phase].values[v]);
                break;
            case HGM_PERCENTAGE:
                // A limit of 0 is skipped, as it would divide by zero. A maximum of 1.2 against a
                // limit of 1.0 gives 120, which lifts the top above the 100 it starts from.
                if (test.limit[phase].values[v] != 0.0)
                    high = std::max(high, test.maximum[phase].values[v] / test.limit[phase].values[v] * 100.0);
                break;
            case HGM_INDIVIDUAL:
                // One order is plotted over time, so its own maximum is the top; further passes
                // assign the same value.
                high = test.maximum[phase].values[harm_order_value(g_harm_individual_order)];
                break;
            case HGM_RESULTS:
                high = std::max(high, test.results[phase][n - 1][HR_MAXIMUM]);
                break;
            case HGM_SOURCE:
                high = std::max(high, test.source_results[phase][n - 1][HR_MAXIMUM]);
                break;
            default:
                break;
            }
        }
    }
    return high;
}

} // namespace

// Copies the window's globals into a view. Without a current test it returns early, with the
// judgement and series fields at their defaults.
HarmGraphView harm_graph_shown_view() {
    HarmGraphView v;
    v.test = g_current_test;
    v.mode = g_harm_graph_mode;
    v.phase = std::clamp(g_shown_phase, 0, HARM_PHASES - 1);
    v.x_min = g_harm_graph_x_min;
    v.x_max = g_harm_graph_x_max;
    v.y_min = g_harm_graph_y_min;
    v.y_max = g_harm_graph_y_max;
    v.verdict = g_harm_phase_verdicts[v.phase] | harm_waveform_verdict_bits(v.phase);
    v.source_verdict = g_harm_source_verdicts[v.phase];
    if (!v.test) return v;
    v.unjudged = harm_test_judgement(*v.test, v.phase).why();
    if (g_harm_results_final && g_harm_test_count > 0) {
        v.window_series = true;
        v.series_tests = g_harm_test_count;
        v.test_number = g_harm_current_test_index;
    }
    return v;
}

namespace {

// The test's own verdict headed `head`: "Phase 1: PASS", or in a series "Test 2: SUPPLY LOST".
std::string own_verdict(const HarmGraphView& v, const std::string& head) {
    if (v.unjudged != HarmUnjudged::none) {
        const std::string words = harm_unjudged_verdict(v.unjudged, v.phase).text;
        // The phase index counts from 0, the wording from 1. For phase 0 and head "Test 2: ", the
        // text "Phase 1: SUPPLY LOST" loses its first 9 characters and becomes "Test 2: SUPPLY
        // LOST". Words without that prefix are returned whole, without the head.
        const std::string phase_head = "Phase " + std::to_string(v.phase + 1) + ": ";
        return words.rfind(phase_head, 0) == 0 ? head + words.substr(phase_head.size()) : words;
    }
    char text[HARM_VERDICT_TEXT_SIZE];
    const int* source = g_harmonics_settings.VerifySource > SETTING_CLEAR ? &v.source_verdict : nullptr;
    harm_verdict_text(v.verdict, source, nullptr, text, -1, false);
    return head + text;
}

}  // namespace

// Without series text the result is one line, the test's own verdict headed by its phase. A series
// of one test gives the series' line alone; a longer one gives both.
std::vector<HarmVerdictBoxLine> harm_graph_verdict_lines(const HarmGraphView& view) {
    HarmGraphView v = view;
    if (v.window_series) harm_graph_view_in_series(v, harm_window_series_verdict(v.phase), v.series_tests, v.test_number);
    const bool own_unjudged = v.unjudged != HarmUnjudged::none;
    if (v.series_line.text.empty()) return {{own_verdict(v, "Phase " + std::to_string(v.phase + 1) + ": "), own_unjudged}};
    std::vector<HarmVerdictBoxLine> lines{{v.series_line.text, v.series_unjudged}};
    if (v.series_tests > 1) lines.push_back({own_verdict(v, "Test " + std::to_string(v.test_number) + ": "), own_unjudged});
    return lines;
}

void harm_graph_view_in_series(HarmGraphView& view, const HarmSeriesVerdict& series, int tests, int number) {
    // The verdict is now supplied. If the flag stayed set, harm_graph_verdict_lines would replace
    // it with the window's own series.
    view.window_series = false;
    view.series_line = series.line;
    view.series_unjudged = series.judgement.why() != HarmUnjudged::none;
    view.series_tests = tests;
    view.test_number = number;
}

// The view keeps a pointer to test, so the test must outlive it. The phase is clamped before it
// serves as an index, and the x range comes from the struct's defaults.
HarmGraphView harm_graph_report_view(const HarmTestRecord& test, int phase, int mode) {
    HarmGraphView view;
    view.test = &test;
    view.mode = mode;
    view.phase = std::clamp(phase, 0, HARM_PHASES - 1);
    view.y_max = auto_y_high(test, view.phase, mode, view.x_min, view.x_max);
    widen_flat_scale(view.y_min, view.y_max);
    view.verdict = harm_phase_verdict_flags(test, view.phase) | harm_waveform_verdict_bits(view.phase);
    view.source_verdict = harm_source_flags_or(test, view.phase);
    // When harm_source_failed reports a failure that the combined flags do not show as over,
    // HARM_SOURCE_FAILED_VCF replaces them so that the view still carries a failure.
    if (harm_source_failed(test, view.phase) && !harm_flag_over(view.source_verdict))
        view.source_verdict = HARM_SOURCE_FAILED_VCF;
    view.unjudged = harm_test_judgement(test, view.phase).why();
    return view;
}

// In Absolute, Results and Source modes a manual scale is read from the edits, the x orders along
// with it. Percentage and Individual are scaled automatically whatever the auto flag says. The x
// range must be current first, because the top is sought over it.
void harm_graph_scale_y() {
    const int mode = g_harm_graph_mode;
    const bool manual_mode = mode == HGM_ABSOLUTE || mode == HGM_RESULTS || mode == HGM_SOURCE;
    if (!g_harm_graph_y_auto && manual_mode) {
        harm_graph_read_ranges();
        return;
    }
    double low = 0.0;
    double high = auto_y_high(*g_current_test, g_shown_phase, mode, g_harm_graph_x_min, g_harm_graph_x_max);
    widen_flat_scale(low, high);
    g_harm_graph_y_min = low;
    g_harm_graph_y_max = high;
    // Writing the top to the edit lets a switch to manual start from the scale on show, to three
    // decimals. A top of 0.0004 becomes "0.000", which harm_graph_read_ranges refuses, so the
    // scale stays.
    if (manual_mode) {
        if (HWND edit = ui_find_control(MAX_EDIT_ID)) {
            char text[64];
            std::snprintf(text, sizeof text, "%0.3f", high);
            SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        }
    }
}

double harm_db_ratio(double a, double b) {
    if (a == 0.0 || b == 0.0 || a > b) return 0.0;
    // Single precision on purpose: the page's scale was always computed so.
    const float quotient = static_cast<float>(a / b);
    const float logarithm = std::log10(quotient);
    // A quotient of 0.1 gives -20 and one of 0.01 gives -40; the sign is dropped on return.
    const float level = 20.0f * logarithm;
    return std::fabs(static_cast<double>(level));
}

// Returns the average of the order furthest below the fundamental, not its decibels: with a
// fundamental of 2.0 and averages of 0.2 (20 dB) and 0.02 (40 dB), the result is 0.02. Orders at 0
// score 0 dB and are never picked.
double harm_db_scale_top(const HarmTestRecord& test, int phase, double x_min, double x_max) {
    const double fundamental = test.record_count > 0 ? test.results[phase][0][HR_AVERAGE] : 0.0;
    double v = fundamental;
    for (int n = std::max(2, static_cast<int>(x_min)); n - 1 < x_max && n <= HARM_ORDERS; ++n) {
        const double average = test.results[phase][n - 1][HR_AVERAGE];
        if (harm_db_ratio(average, fundamental) > harm_db_ratio(v, fundamental)) v = average;
    }
    double low = 0.0;
    widen_flat_scale(low, v);
    return v;
}

void harm_db_scale() {
    g_harm_db_scale_min = 0.0;
    g_harm_db_scale_max = harm_db_scale_top(*g_current_test, g_shown_phase, g_harm_graph_x_min, g_harm_graph_x_max);
}

HarmGraphView harm_graph_report_loss_view(const HarmTestRecord& test, int phase) {
    HarmGraphView view = harm_graph_report_view(test, phase, HGM_RESULTS);
    view.y_min = 0.0;
    view.y_max = harm_db_scale_top(test, view.phase, view.x_min, view.x_max);
    return view;
}

int harm_graph_data_point() {
    const int count = g_current_test->record_count;
    HWND scroll = ui_find_control(RECORD_SCROLL_ID);
    int position = 0;
    if (scroll) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_POS;
        if (GetScrollInfo(scroll, SB_CTL, &info)) position = info.nPos;
    }
    // With no records this gives -1 and the function returns 0, so the caller can't take the
    // result as proof that a record exists.
    if (position > count - 1) position = count - 1;
    return position < 0 ? 0 : position;
}

std::string harm_test_page_name(int n, bool graph, bool source) {
    const char* shows = graph ? (source ? " Harmonics Source Graph" : " Harmonics Graph")
                              : (source ? " Harmonics Source Data" : " Harmonics Data");
    return "Test " + std::to_string(n) + shows;
}

void harm_elapsed_text(std::uint32_t ms, bool total, char* out, std::size_t size) {
    char parts[4][16];  // hours, minutes, seconds, ms
    fmt_ms_parts(ms, parts[3], parts[2], parts[1], parts[0]);
    static constexpr const char* k_first[4] = {"%s Hours", "%s Minutes", "%s Seconds", "%s ms"};
    static constexpr const char* k_first_total[4] = {"Total Elapsed: %s Hours", "Total Elapsed: %s Minutes",
                                                     "Total Elapsed: %s Seconds", "Total Elapsed: %s ms"};
    static constexpr const char* k_later[4] = {", %s Hours", ", %s Minutes", ", %s Seconds", ", %s ms"};
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // Zero parts are dropped, so an hour and five seconds reads "1 Hours, 5 Seconds", and a
        // time of 0 gives empty text.
        if (std::string(parts[i]) == "0") continue;
        char piece[64];
        const char* format = text.empty() ? (total ? k_first_total[i] : k_first[i]) : k_later[i];
        std::snprintf(piece, sizeof piece, format, parts[i]);
        text += piece;
    }
    std::snprintf(out, size, "%s", text.c_str());
}
