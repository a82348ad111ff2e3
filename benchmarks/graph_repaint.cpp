// Repaint time of each harmonics graph with a 24-hour three-phase history (5 records a second
// a phase): the first paint, and the repaint after each new record, as the pane repaints while
// a test runs. Goal: a repaint under 16 ms, so the screen never lags the analyser.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "graphs/harm_bars.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "graphs/harm_results_panel.h"
#include "graphs/harm_time_plot.h"
#include "testrun/harm_run.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "testrun/harm_test_record.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreePhaseKind = 8;
constexpr int kPhases = 3;
constexpr int kRecordsPerSecond = 5;
constexpr int kHours = 24;
constexpr int kWindows = kRecordsPerSecond * 3600 * kHours;
constexpr int kRepaints = 20;
constexpr int kWidth = 1020;
constexpr int kHeight = 620;

double class_a_limit(int n) {
    if (n == 1) return 0.0;
    if (n % 2 == 1) return n <= 13 ? 2.30 * 3.0 / n : 0.15 * 15.0 / n;
    return n <= 6 ? 1.08 * 2.0 / n : 0.23 * 8.0 / n;
}

HarmonicSample sample(int window, int phase, std::uint64_t start) {
    HarmonicSample s;
    s.time_ms = start + 200ull * static_cast<unsigned>(window);
    s.values[HV_FREQUENCY] = 50.0;
    s.values[HV_VOLTAGE_RMS] = 230.0;
    s.values[HV_CURRENT_RMS] = 6.5 + 0.1 * phase;
    s.values[HV_ACTIVE_POWER] = 1450.0;
    s.values[HV_POWER_FACTOR] = 0.97;
    s.values[HV_VOLTAGE_CREST] = 1.41;
    s.values[HV_CURRENT_CREST] = 1.9;
    s.values[harm_order_value(1)] = 6.2;
    for (int n = 2; n <= HARM_ORDERS; ++n)
        s.values[harm_order_value(n)] = class_a_limit(n) * (0.4 + 0.2 * std::sin(window * 0.01 + n));
    return s;
}

void add_window(HarmTestRecord& t, int window) {
    for (int p = 0; p < kPhases; ++p) {
        const HarmonicSample s = sample(window, p, t.start_time);
        t.records.push_back(s);
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            t.sum[p].values[v] += s.values[v];
            t.maximum[p].values[v] = std::max(t.maximum[p].values[v], s.values[v]);
        }
        ++t.sum_count[p];
        g_harm_latest_records[p] = s;
    }
    ++t.record_count;
}

void fill_history(HarmTestRecord& t) {
    t.start_time = 86'400'000ull * 400;
    t.records.reserve(static_cast<std::size_t>(kWindows + kRepaints + 1) * kPhases);
    for (int w = 0; w < kWindows; ++w) add_window(t, w);
    for (int p = 0; p < kPhases; ++p) {
        for (int n = 1; n <= HARM_ORDERS; ++n) {
            t.limit[p].values[harm_order_value(n)] = class_a_limit(n);
            double* e = t.results[p][n - 1];
            e[HR_STATUS] = 1;
            e[HR_MAXIMUM] = t.maximum[p].values[harm_order_value(n)];
            e[HR_AVERAGE] = t.sum[p].values[harm_order_value(n)] / t.sum_count[p];
            e[HR_LIMIT] = class_a_limit(n);
            double* src = t.source_results[p][n - 1];
            src[HR_STATUS] = 1;
            src[HR_LIMIT] = 2.0;
            src[HR_MAXIMUM] = 0.8;
        }
    }
}

// The pane's record and time scroll bars, as the test window makes them.
void make_scroll_bars(HWND host) {
    const int ids[] = {17713, 17714};
    for (int i = 0; i < 2; ++i) {
        WindowRecord& r = g_test_harm_group_controls[13 + i];
        r.id = ids[i];
        r.hwnd = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_HORZ, 0, 0, 100, 16, host,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids[i])), nullptr, nullptr);
    }
}

void follow_end(int records) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    info.nMax = records - 1;
    info.nPos = records - 1;
    SetScrollInfo(ui_find_control(17713), SB_CTL, &info, FALSE);
}

struct Figures {
    double first_ms;
    double repaint_mean_ms;
    double repaint_max_ms;
};

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The first paint, then a repaint after each new measurement window.
Figures measure(HarmTestRecord& t, const std::function<void(HDC, const RECT*)>& painter, int& window) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT rect{0, 0, kWidth, kHeight};
    follow_end(t.record_count);
    auto start = Clock::now();
    painter(dc, &rect);
    Figures f{ms_since(start), 0.0, 0.0};
    for (int i = 0; i < kRepaints; ++i) {
        add_window(t, window++);
        follow_end(t.record_count);
        start = Clock::now();
        painter(dc, &rect);
        const double ms = ms_since(start);
        f.repaint_mean_ms += ms / kRepaints;
        f.repaint_max_ms = std::max(f.repaint_max_ms, ms);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::init(argc, argv);
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDOK; });
    ui_create_fonts(nullptr);
    HWND host = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    make_scroll_bars(host);

    g_test_kind = kThreePhaseKind;
    g_harmonics_settings.Class = 1;
    g_harmonics_settings.Mode = 1;
    g_harmonics_settings.VerifySource = SETTING_TICKED;
    auto* test = new HarmTestRecord;  // half a gigabyte of records: kept off the stack and never copied
    const auto fill_start = Clock::now();
    fill_history(*test);
    std::printf("history: %d windows x %d phases = %zu records (%.0f MB), built in %.0f ms\n", test->record_count, kPhases,
                test->records.size(), test->records.size() * 392.0 / (1024 * 1024), ms_since(fill_start));
    g_current_test = test;
    g_shown_phase = 1;
    g_harm_results_final = true;

    struct Graph {
        const char* name;
        int view;
        int mode;
        std::function<void(HDC, const RECT*)> painter;
    } const graphs[] = {
        {"bar chart, Absolute (screen)", HTV_GRAPH, HGM_ABSOLUTE, harm_bars_paint},
        {"bar chart, Percentage (screen)", HTV_GRAPH, HGM_PERCENTAGE, harm_bars_paint},
        {"bar chart, Results (screen)", HTV_GRAPH, HGM_RESULTS, harm_bars_paint},
        {"bar chart, Source (screen)", HTV_GRAPH, HGM_SOURCE, harm_bars_paint},
        {"bar chart, Absolute (print)", HTV_GRAPH, HGM_ABSOLUTE, harm_bars_print},
        {"bar chart, Results (report page)", HTV_GRAPH, HGM_RESULTS, harm_page_draw},
        {"time plot, Individual (screen)", HTV_GRAPH, HGM_INDIVIDUAL, harm_time_plot_draw},
        {"time plot, Individual (print)", HTV_GRAPH, HGM_INDIVIDUAL, harm_time_plot_print},
        {"results panel (data view)", HTV_DATA, HGM_ABSOLUTE, harm_results_panel_draw},
    };
    int window = test->record_count;
    std::printf("%-36s %12s %14s %14s\n", "graph", "first (ms)", "repaint (ms)", "worst (ms)");
    for (const Graph& g : graphs) {
        g_test_view = g.view;
        g_harm_graph_mode = g.mode;
        harm_graph_set_x_range();
        harm_graph_scale_y();
        const Figures f = measure(*test, g.painter, window);
        std::printf("%-36s %12.2f %14.2f %14.2f%s\n", g.name, f.first_ms, f.repaint_mean_ms, f.repaint_max_ms,
                    f.repaint_mean_ms < 16.0 ? "" : "  (over 16 ms)");
    }
    DestroyWindow(host);
    return 0;
}
