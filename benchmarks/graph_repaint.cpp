// First paint of every harmonics graph view of a day-long three-phase test (1.3 million records,
// values scattered as a real run leaves them), and the repaint after each new record, as the pane
// repaints while a test runs. Each first paint is of a fresh copy of the test, so no view finds
// figures another view left behind; what the program keeps up to date as records arrive is made
// for each copy first and timed on a line of its own. The "opened" rows open the test from a
// saved file for each copy, as a user does, and time the first paint after it.
// The main window's classic pane paints a day of one phase's records. Goals: a first paint under
// 100 ms, a repaint under 16 ms. Figures are medians over five copies.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "benchmarks/day_long_test.h"
#include "files/file_services.h"
#include "files/harmonics_file.h"
#include "graphs/harm_bars.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "graphs/harm_partials.h"
#include "graphs/harm_results_panel.h"
#include "graphs/harm_time_plot.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreePhaseKind = 8;
constexpr int kCopies = 5;
constexpr int kRepaints = 20;
constexpr int kWidth = 1020;
constexpr int kHeight = 620;
constexpr double kFirstGoalMs = 100.0;
constexpr double kRepaintGoalMs = 16.0;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A new measurement window: one record a phase, folded into the running figures as the intake does.
void add_window(HarmTestRecord& t, const HarmTestRecord& source) {
    const std::size_t at = static_cast<std::size_t>(t.record_count % source.record_count) * day_test::kPhases;
    for (int p = 0; p < day_test::kPhases; ++p) {
        HarmonicSample s = source.records[at + static_cast<std::size_t>(p)];
        s.time_ms = t.start_time + 200ull * static_cast<unsigned>(t.record_count);
        t.records.push_back(s);
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            t.sum[p].values[v] += s.values[v];
            t.maximum[p].values[v] = std::max(t.maximum[p].values[v], s.values[v]);
        }
        ++t.sum_count[p];
        g_harm_latest_records[p] = s;
    }
    ++t.record_count;
    harm_partials_follow(t);
}

// A scroll bar of a control table, as its window makes it.
void make_scroll_bar(HWND host, WindowRecord& r, int id) {
    r.id = id;
    r.hwnd = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_HORZ, 0, 0, 100, 16, host,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

constexpr int kTestRecordScroll = 17713;
constexpr int kPaneRecordScroll = 16015;

void follow_end(int scroll_id, int records) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    info.nMax = records - 1;
    info.nPos = records - 1;
    SetScrollInfo(ui_find_control(scroll_id), SB_CTL, &info, FALSE);
}

struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT rect{0, 0, kWidth, kHeight};
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

struct Figures {
    std::vector<double> kept, first, repaint_mean, repaint_worst;
};

void print_row(const char* name, const Figures& f) {
    const double first = median(f.first);
    const double repaint = median(f.repaint_mean);
    std::printf("%-34s %9.2f %9.2f %7.2f %9.2f %9.2f%s\n", name, f.kept.empty() ? 0.0 : median(f.kept), first,
                first / kFirstGoalMs, repaint, median(f.repaint_worst),
                first < kFirstGoalMs && repaint < kRepaintGoalMs ? "" : "  (over goal)");
}

// A copy of the test as the program holds it before its first paint; kept(ms) times what it made.
using TestCopy = std::function<HarmTestRecord&(Figures&)>;

// The test window's harmonics graph: a fresh copy of the test per run.
Figures measure_view(const HarmTestRecord& base, int view, int mode, const std::function<void(HDC, const RECT*)>& painter,
                     const TestCopy& make_copy) {
    Figures f;
    Canvas canvas;
    for (int copy = 0; copy < kCopies; ++copy) {
        HarmTestRecord& t = make_copy(f);
        g_current_test = &t;
        g_test_view = view;
        g_harm_graph_mode = mode;
        follow_end(kTestRecordScroll, t.record_count);
        auto start = Clock::now();
        harm_graph_set_x_range();
        harm_graph_scale_y();
        painter(canvas.dc, &canvas.rect);
        f.first.push_back(ms_since(start));
        double mean = 0.0, worst = 0.0;
        for (int i = 0; i < kRepaints; ++i) {
            add_window(t, base);
            follow_end(kTestRecordScroll, t.record_count);
            start = Clock::now();
            painter(canvas.dc, &canvas.rect);
            const double ms = ms_since(start);
            mean += ms / kRepaints;
            worst = std::max(worst, ms);
        }
        f.repaint_mean.push_back(mean);
        f.repaint_worst.push_back(worst);
    }
    return f;
}

// The main window's classic pane, one phase of the day's records.
Figures measure_pane(const HarmTestRecord& base, int mode) {
    Figures f;
    Canvas canvas;
    for (int copy = 0; copy < kCopies; ++copy) {
        HarmPaneState& s = g_harm_pane;
        s = HarmPaneState{};
        s.view = HPV_GRAPH;
        s.graph_mode = mode;
        s.setup.cls = 1;
        s.records.reserve(static_cast<std::size_t>(base.record_count) + kRepaints);
        base.records.for_each_strided(0, day_test::kPhases, static_cast<std::size_t>(base.record_count),
                                      [&](std::size_t, const HarmonicSample& r) { s.records.push_back(r); });
        s.first_time = s.records.front().time_ms;
        s.sum = base.sum[0];
        s.summed = base.sum_count[0];
        s.maximum = base.maximum[0];
        s.latest = s.records.back();
        for (int n = 1; n <= HARM_ORDERS; ++n) {
            s.results[n - 1] = {1.0, base.results[0][n - 1][HR_MAXIMUM], base.results[0][n - 1][HR_AVERAGE],
                                base.results[0][n - 1][HR_LIMIT]};
        }
        g_harm_ranges = HarmGraphRanges{};
        g_harm_ranges.amplitude_auto = true;
        g_harm_ranges.harmonic_auto = true;
        follow_end(kPaneRecordScroll, s.record_count());
        auto start = Clock::now();
        harm_pane_set_x_range();
        harm_pane_scale_y();
        harm_results_paint(nullptr, canvas.dc, &canvas.rect);
        f.first.push_back(ms_since(start));
        double mean = 0.0, worst = 0.0;
        for (int i = 0; i < kRepaints; ++i) {
            HarmonicSample r = s.records.back();
            r.time_ms += 200;
            s.records.push_back(r);
            s.latest = r;
            follow_end(kPaneRecordScroll, s.record_count());
            start = Clock::now();
            harm_pane_set_x_range();
            harm_pane_scale_y();
            harm_results_paint(nullptr, canvas.dc, &canvas.rect);
            const double ms = ms_since(start);
            mean += ms / kRepaints;
            worst = std::max(worst, ms);
        }
        f.repaint_mean.push_back(mean);
        f.repaint_worst.push_back(worst);
    }
    g_harm_pane.records = {};
    return f;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::init(argc, argv);
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDOK; });
    ui_create_fonts(nullptr);
    HWND host = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    make_scroll_bar(host, g_test_harm_group_controls[13], kTestRecordScroll);
    make_scroll_bar(host, g_test_harm_group_controls[14], 17714);
    make_scroll_bar(host, g_harm_range_controls[13], kPaneRecordScroll);
    make_scroll_bar(host, g_harm_range_controls[14], 16016);

    g_test_kind = kThreePhaseKind;
    g_harmonics_settings.Class = 1;
    g_harmonics_settings.Mode = 1;
    g_harmonics_settings.VerifySource = SETTING_TICKED;
    const auto fill_start = Clock::now();
    // Half a gigabyte unpacked: kept off the stack.
    const auto base = std::make_unique<HarmTestRecord>(day_test::make_test(1));
    for (int p = 0; p < day_test::kPhases; ++p)
        for (int n = 1; n <= HARM_ORDERS; ++n) {
            base->source_results[p][n - 1][HR_STATUS] = 1;
            base->source_results[p][n - 1][HR_MAXIMUM] = 0.8;
        }
    std::printf("history: %d windows x %d phases = %zu records, made in %.0f ms\n", base->record_count, day_test::kPhases,
                base->records.size(), ms_since(fill_start));
    g_shown_phase = 1;
    g_harm_results_final = true;

    struct View {
        const char* name;
        int view;
        int mode;
        std::function<void(HDC, const RECT*)> painter;
    } const views[] = {
        {"bar chart, Absolute (screen)", HTV_GRAPH, HGM_ABSOLUTE, harm_bars_paint},
        {"bar chart, Percentage (screen)", HTV_GRAPH, HGM_PERCENTAGE, harm_bars_paint},
        {"bar chart, Results (screen)", HTV_GRAPH, HGM_RESULTS, harm_bars_paint},
        {"bar chart, Source (screen)", HTV_GRAPH, HGM_SOURCE, harm_bars_paint},
        {"bar chart, Absolute (print)", HTV_GRAPH, HGM_ABSOLUTE, harm_bars_print},
        {"bar chart, Percentage (print)", HTV_GRAPH, HGM_PERCENTAGE, harm_bars_print},
        {"bar chart, Results (print)", HTV_GRAPH, HGM_RESULTS, harm_bars_print},
        {"bar chart, Results (report page)", HTV_GRAPH, HGM_RESULTS, harm_page_draw},
        {"time plot, Individual (screen)", HTV_GRAPH, HGM_INDIVIDUAL, harm_time_plot_draw},
        {"time plot, Individual (print)", HTV_GRAPH, HGM_INDIVIDUAL, harm_time_plot_print},
        {"results panel (data view)", HTV_DATA, HGM_ABSOLUTE, harm_results_panel_draw},
    };
    std::printf("first paint goal %.0f ms, repaint goal %.0f ms; medians of %d copies\n", kFirstGoalMs, kRepaintGoalMs,
                kCopies);
    std::printf("%-34s %9s %9s %7s %9s %9s\n", "view", "kept(ms)", "first(ms)", "ratio", "repaint", "worst");
    std::vector<std::unique_ptr<HarmTestRecord>> kept_alive;
    const TestCopy arrived = [&](Figures& f) -> HarmTestRecord& {
        // Kept alive to the end: a copy at a freed one's address must not look like it.
        kept_alive.push_back(std::make_unique<HarmTestRecord>(*base));
        HarmTestRecord& t = *kept_alive.back();
        const auto start = Clock::now();
        harm_partials_follow(t);
        f.kept.push_back(ms_since(start));
        return t;
    };
    // An argument picks the views whose names hold it.
    const auto picked = [&](const char* name) { return argc < 2 || std::strstr(name, argv[1]) != nullptr; };
    for (const View& v : views)
        if (picked(v.name)) print_row(v.name, measure_view(*base, v.view, v.mode, v.painter, arrived));
    kept_alive.clear();
    // A test opened from a file: saved once as a finished run leaves it, opened afresh for each copy.
    const std::pair<const char*, const View*> opened[] = {{"bar chart, Absolute, opened", &views[0]},
                                                          {"bar chart, Percentage, opened", &views[1]},
                                                          {"bar chart, Results, opened", &views[2]},
                                                          {"time plot, Individual, opened", &views[8]}};
    if (std::any_of(std::begin(opened), std::end(opened), [&](const auto& o) { return picked(o.first); })) {
        std::string run = (std::filesystem::temp_directory_path() / "caldrix_repaint_XXXXXX").string();
        if (!mkdtemp(run.data())) return 1;
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        const std::string path = run + "/day.vavozo";
        g_harm_test_count = 1;
        g_harm_current_test_index = 1;
        g_harm_live_test = *base;
        harm_cache_save_test();
        harm_test_record_assign(&g_harm_loaded_test, &g_harm_live_test);
        harm_cache_adopt_loaded(1);
        if (!harmonics_file_write(path, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                  g_standard_set))
            return 1;
        bool all_opened = true;
        const TestCopy open_file = [&](Figures&) -> HarmTestRecord& {
            all_opened = testfile_load_harmonics_flicker(nullptr, path.c_str()) == 1 && all_opened;
            harm_cache_finish_writes();
            return g_harm_loaded_test;
        };
        for (const auto& [name, v] : opened)
            if (picked(name)) print_row(name, measure_view(*base, v->view, v->mode, v->painter, open_file));
        g_current_test = &g_harm_live_test;
        g_harm_loaded_test = HarmTestRecord{};
        g_harm_live_test = HarmTestRecord{};
        std::filesystem::remove_all(run);
        if (!all_opened) std::printf("an opened row's file did not open\n");
    }

    struct PaneView {
        const char* name;
        int mode;
    } const pane_views[] = {
        {"pane bar chart, Absolute", HPG_ABSOLUTE},
        {"pane bar chart, Percentage", HPG_PERCENTAGE},
        {"pane bar chart, Results", HPG_RESULTS},
        {"pane time plot, Individual", HPG_INDIVIDUAL},
    };
    for (const PaneView& v : pane_views)
        if (picked(v.name)) print_row(v.name, measure_pane(*base, v.mode));
    std::printf("kept(ms): what the program makes as the test's records arrive, before any paint; "
                "\"opened\": the test opened from a saved file before each first paint\n");
    DestroyWindow(host);
    return 0;
}
