// The flicker pane's view state, its ranges and the verdict boxes of its graphs.
#include "graphs/flicker_graph_state.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/ui_fonts.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "wizard/test_settings.h"

int g_flicker_view = FV_IFS;
int g_flicker_pst_selection[2] = {0, 0};
int g_flicker_shown_pst = 0;
bool g_flicker_scrolling = false;
double g_flicker_time_max = 0.0;
double g_flicker_time_min = 0.0;
double g_flicker_value_max[2] = {0.0, 0.0};
double g_flicker_value_min[2] = {0.0, 0.0};
std::map<int, TextCell> g_flicker_cells;
int g_flicker_last_hint = 0;

namespace {

constexpr double FLAT_VALUE = 1e-10;
constexpr COLORREF k_frame = RGB(250, 0, 0);

// The period a selection names, or null when it is outside the list or has no samples.
const PstEntry* selected_period(int selection) {
    const auto& list = g_flicker_phase_data[g_shown_phase].pst_list;
    if (selection < 0 || selection >= static_cast<int>(list.size())) return nullptr;
    const PstEntry& entry = list[static_cast<std::size_t>(selection)];
    return entry.samples.empty() ? nullptr : &entry;
}

} // namespace

void flicker_graph_clear_hover_cells() {
    for (auto& [key, cell] : g_flicker_cells) cell.active = false;
}

void flicker_graph_time_range() {
    const PstEntry* periods[2] = {selected_period(g_flicker_pst_selection[0]), selected_period(g_flicker_pst_selection[1])};
    if (!periods[0] || !periods[1]) return;
    double span = 0.0;
    for (const PstEntry* p : periods) {
        const double d = static_cast<double>(static_cast<std::uint64_t>(p->samples.back().time_ms - p->samples.front().time_ms));
        if (d > span) span = d;
    }
    if (span < 1.0) span = 1.0;
    if (span > g_flicker_time_max) g_flicker_time_max = span;
    g_flicker_time_min = 0.0;
}

void flicker_graph_value_range() {
    for (int s = 0; s < 2; ++s) {
        g_flicker_value_min[s] = 0.0;
        const PstEntry* period = selected_period(g_flicker_pst_selection[s]);
        double m = 0.0;
        if (period)
            for (const FlickerResultRecord& r : period->samples)
                if (r.pinst > m) m = r.pinst;
        g_flicker_value_max[s] = m < FLAT_VALUE ? FLAT_VALUE : m;
    }
}

void flicker_graph_reset_ranges() {
    g_flicker_time_max = g_flicker_time_min = 0.0;
    g_flicker_value_max[0] = g_flicker_value_max[1] = FLAT_VALUE;
    g_flicker_value_min[0] = g_flicker_value_min[1] = 0.0;
}

namespace {

// Why a verdict in doubt is marked, for its hover hint.
const char* doubt_hint(FlickerDoubt doubt) {
    switch (doubt) {
    case FlickerDoubt::filters_skipped: return "The result is invalid because the filtering process was skipped";
    case FlickerDoubt::phase_not_measured: return "The result is invalid because the instrument does not measure this phase";
    case FlickerDoubt::ended_early: return "The result is invalid because not every PST period was completed and judged";
    case FlickerDoubt::inrush_incomplete:
        return "The result is invalid because the inrush switching test stopped short of its 24 switchings";
    case FlickerDoubt::none: break;
    }
    return "";
}

void code_hint(int code, char* out, std::size_t size, const char* dmax_format) {
    switch (code) {
    case FLICKER_PASS: std::snprintf(out, size, "Pass"); break;
    case FLICKER_FAIL: std::snprintf(out, size, "PST/PLT Failed"); break;
    case FLICKER_FAIL_DMAX: std::snprintf(out, size, dmax_format, "DMax exceeded its limit of", flicker_dmax_limit(), '%'); break;
    case FLICKER_FAIL_DC: std::snprintf(out, size, dmax_format, "DC exceeded its limit of", 3.3, '%'); break;
    case FLICKER_FAIL_TMAX: std::snprintf(out, size, dmax_format, "Tmax exceeded its limit of", 0.5, 's'); break;
    default: std::snprintf(out, size, "Unable to gather results"); break;
    }
}

} // namespace

std::string flicker_verdict_box_text(int phase) {
    return "Phase" + std::to_string(phase + 1) + ": " + flicker_verdict_line(phase).text;
}

void flicker_verdict_hint(int phase, char* out, std::size_t size, const char* dmax_format) {
    const FlickerVerdictLine line = flicker_verdict_line(phase);
    const FlickerDoubt doubt = flicker_verdict_doubt(phase);
    if (line.marked) {
        std::snprintf(out, size, "%s", doubt_hint(doubt));
        return;
    }
    const int code = g_flicker_phase_verdict[phase];
    if (code >= FLICKER_PASS && inrush_outcome(phase) == InrushOutcome::fail) {
        std::snprintf(out, size, "The inrush test failed");
        return;
    }
    code_hint(code, out, size, dmax_format);
    if (line.starred) {
        // "PASS*": failed, yet allowed on a supply of lower impedance than its Zmax.
        const std::size_t used = std::strlen(out);
        std::snprintf(out + used, size - used, " - passes on a supply below %0.3f Ohms", g_flicker_zmax[phase]);
    }
}

bool flicker_phase_judged() { return flicker_phase_judged_of(g_shown_phase); }

bool flicker_phase_judged_of(int phase) {
    if (g_flicker_test_running) return false;
    return g_flicker_phase_data[phase].current_period == g_flicker_settings.PLT || g_flicker_cancelled;
}

namespace {

RECT framed_box(HDC dc, const char* text, int left, int right, COLORREF colour) {
    RECT measured{0, 0, 0, 0};
    DrawTextA(dc, text, -1, &measured, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    const int width = measured.right - measured.left;
    const int height = measured.bottom - measured.top;
    if (right < 0) right = left + width + 10;
    else left = right - width - 10;
    const RECT box{left, 35, right, 35 + height + 5};
    HPEN pen = CreatePen(PS_SOLID, 1, k_frame);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    SetTextColor(dc, colour);
    TextOutA(dc, left + 4, 37, text, static_cast<int>(std::strlen(text)));
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    return box;
}

} // namespace

void flicker_paint_boxes(HDC dc, int verdict_right, int incomplete_left, COLORREF text, int* cell_key) {
    flicker_paint_boxes_of(dc, verdict_right, incomplete_left, text, cell_key, g_shown_phase);
}

void flicker_paint_boxes_of(HDC dc, int verdict_right, int incomplete_left, COLORREF text, int* cell_key, int phase) {
    HGDIOBJ old_font = SelectObject(dc, g_fonts[4]);
    if (flicker_phase_judged_of(phase)) {
        // The verdict in the words of every report of the test.
        const std::string words = flicker_verdict_box_text(phase);
        RECT box = framed_box(dc, words.c_str(), 0, verdict_right, text);
        if (cell_key) {
            if (*cell_key < 0) *cell_key = static_cast<int>(g_flicker_cells.size());
            char hint[128];
            flicker_verdict_hint(phase, hint, sizeof hint, "%s %0.2f%c");
            TextCell& cell = g_flicker_cells[*cell_key];
            OffsetRect(&box, 6, 6);
            cell.rect = box;
            cell.text = hint;
            cell.active = true;
        }
    }
    if (g_flicker_cancelled) framed_box(dc, "Incomplete Test", incomplete_left, -1, text);
    SelectObject(dc, old_font);
}
