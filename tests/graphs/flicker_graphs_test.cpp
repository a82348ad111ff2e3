// The flicker pane's painters: IFS and PST graphs, the PST SUM page and the Real Time panel for a
// passing, a failing and an invalid, cut-short test, kept as PNGs and checked on their pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graph_fixtures.h"
#include "graphs/flicker_graph_state.h"
#include "graphs/flicker_graphs.h"
#include "testrun/flicker_records.h"

namespace {

using namespace graph_test;

enum class FlickerOutcome { Pass, Fail, Invalid };

const char* name_of(FlickerOutcome o) { return o == FlickerOutcome::Pass ? "pass" : o == FlickerOutcome::Fail ? "fail" : "invalid"; }

constexpr int k_flicker_kind = 86;
constexpr int k_periods = 2;

// Two complete periods of 90 s (samples every 200 ms) on phase 1, their classifier bins and the latest reading.
void fill_flicker(FlickerOutcome outcome, int seconds = 90) {
    g_test_kind = k_flicker_kind;
    g_shown_phase = 0;
    g_flicker_settings = FlickerSettings{};
    g_flicker_settings.PLT = k_periods;
    g_flicker_settings.MeasureMode = 2;  // dmax limit 4 %
    FlickerPhaseData& phase = g_flicker_phase_data[0];
    phase = FlickerPhaseData{};
    phase.period_count = k_periods;
    phase.current_period = k_periods;
    const double level = outcome == FlickerOutcome::Fail ? 3.0 : 0.6;
    const double dmax = outcome == FlickerOutcome::Fail ? 4.6 : 3.2;
    for (int p = 0; p < k_periods; ++p) {
        PstEntry entry;
        for (int i = 0; i <= seconds * 5; ++i) {
            FlickerResultRecord r;
            r.time_ms = 1'000'000 + p * 600'000 + i * 200;
            r.vrms = 229.8;
            r.pinst = level * (1.0 + 0.6 * std::sin(i * (0.05 + 0.03 * p))) * (p == 0 ? 1.0 : 0.7);
            // The analyser's maxima since the period began, reaching the latest reading's.
            r.dmax = dmax * i / (seconds * 5);
            r.dc = 1.1 * i / (seconds * 5);
            r.tmax = 0.1 * i / (seconds * 5);
            entry.samples.push_back(r);
        }
        entry.sample_count = static_cast<int>(entry.samples.size());
        phase.pst_list.push_back(entry);
    }
    FlickerBinsStore& bins = g_flicker_bins[0];
    bins = FlickerBinsStore{};
    for (int p = 0; p < k_periods; ++p) {
        FlickerTimeBins b;
        for (int k = 0; k < FLICKER_BIN_COUNT; ++k) b.values[k] = 1000.0 * std::exp(-k / (outcome == FlickerOutcome::Fail ? 60.0 : 25.0 + 10 * p));
        bins.archive.push_back(b);
    }
    bins.archived_count = k_periods;
    FlickerResultRecord& latest = g_flicker_latest[0];
    latest = FlickerResultRecord{};
    latest.frequency = 50.0;
    latest.vrms = 229.8;
    latest.pinst = level;
    latest.pinst_max = level * 1.6;
    latest.pst0 = outcome == FlickerOutcome::Fail ? 1.3 : 0.45;
    latest.pst = outcome == FlickerOutcome::Fail ? 1.25 : 0.95;   // pass: close to its limit
    latest.plt = outcome == FlickerOutcome::Fail ? 0.9 : 0.4;
    latest.d = 2.1;
    latest.dmax = dmax;
    latest.dc = 1.1;
    latest.tmax = 0.1;
    // The results the end of the run fetched: a Pst and a Plt each period.
    g_flicker_series[0] = {std::vector<double>(k_periods, latest.pst), std::vector<double>(k_periods, latest.plt)};
    g_flicker_phase_verdict[0] = outcome == FlickerOutcome::Fail ? -1 : 1;
    g_flicker_test_running = false;
    g_flicker_invalid = outcome == FlickerOutcome::Invalid;
    g_flicker_cancelled = outcome == FlickerOutcome::Invalid;
    g_flicker_pst_selection[0] = 0;
    g_flicker_pst_selection[1] = 1;
    g_flicker_shown_pst = k_periods;
    flicker_graph_reset_ranges();
    flicker_graph_time_range();
    flicker_graph_value_range();
}

RECT inner(const Picture& p, int left, int top, int right_margin, int bottom_margin) {
    const RECT r = p.rect();
    return RECT{left, top, r.right - right_margin, r.bottom - bottom_margin};
}

class FlickerGraphs : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_fonts();
        scroll_ = CreateWindowExA(0, "ScrollBar", "", WS_POPUP | SBS_HORZ, 0, 0, 200, 16, nullptr, nullptr, nullptr, nullptr);
        WindowRecord& r = g_test_flicker_group_controls[6];
        r = WindowRecord{};
        r.id = 17722;
        r.hwnd = scroll_;
    }
    void TearDown() override {
        g_test_flicker_group_controls[6] = WindowRecord{};
        DestroyWindow(scroll_);
        g_flicker_cancelled = g_flicker_invalid = false;
        g_flicker_series[0] = {};
    }
    HWND scroll_ = nullptr;
};

TEST_F(FlickerGraphs, RendersEveryViewForEachOutcome) {
    for (FlickerOutcome outcome : {FlickerOutcome::Pass, FlickerOutcome::Fail, FlickerOutcome::Invalid}) {
        fill_flicker(outcome);
        const std::string suffix = std::string("_") + name_of(outcome);
        Picture ifs(1000, 560);
        RECT r = ifs.rect();
        flicker_paint_ifs(ifs.dc(), &r);
        ifs.save("flicker_ifs_screen" + suffix);
        EXPECT_GT(ifs.count(k_blue, inner(ifs, 112, 12, 112, 107)), 200);
        EXPECT_GT(ifs.count(k_green, inner(ifs, 112, 12, 112, 107)), 200);
        EXPECT_GT(ifs.count(k_verdict), 40);

        Picture ifs_print(1009, 611, RGB(255, 255, 255));
        r = ifs_print.rect();
        flicker_paint_ifs_print(ifs_print.dc(), &r);
        ifs_print.save("flicker_ifs_print" + suffix);

        Picture pst(1000, 560);
        r = pst.rect();
        flicker_paint_pst(pst.dc(), &r);
        pst.save("flicker_pst_screen" + suffix);
        EXPECT_GT(pst.count(k_green), 200);

        Picture realtime(1000, 560);
        r = realtime.rect();
        flicker_paint_realtime(realtime.dc(), &r);
        realtime.save("flicker_realtime" + suffix);
        const RECT& result = g_realtime_value_rects[11];
        const COLORREF result_fill = realtime.at(result.left + 3, result.top + 3);
        EXPECT_EQ(result_fill, outcome == FlickerOutcome::Pass ? k_pass : outcome == FlickerOutcome::Fail ? k_fail : k_purple);
    }
}

TEST_F(FlickerGraphs, RealTimeBandsFollowTheLimits) {
    fill_flicker(FlickerOutcome::Pass);
    Picture p(1000, 560);
    RECT r = p.rect();
    flicker_paint_realtime(p.dc(), &r);
    auto fill_of = [&](int cell) { return p.at(g_realtime_value_rects[cell].left + 3, g_realtime_value_rects[cell].top + 3); };
    EXPECT_EQ(fill_of(5), k_warning);  // PST 0.95: close to 1.0
    EXPECT_EQ(fill_of(8), k_warning);  // Dmax 3.2 under 4 %
    EXPECT_EQ(g_flicker_cells[12 + 8].text, "Dmax is currently close to its limit of 4.00%");
    EXPECT_EQ(fill_of(6), k_pass);     // PLT 0.4
    EXPECT_EQ(fill_of(0), RGB(0, 0, 0));
    // An ignored Pst is read plain while the run goes on, and not given once it has ended.
    g_flicker_settings.IgnorePST = SETTING_TICKED;
    g_flicker_test_running = true;
    flicker_paint_realtime(p.dc(), &r);
    EXPECT_EQ(fill_of(5), RGB(0, 0, 0));
    EXPECT_EQ(g_flicker_cells[12 + 5].text, "");
    g_flicker_test_running = false;
    flicker_paint_realtime(p.dc(), &r);
    EXPECT_EQ(fill_of(5), RGB(0, 0, 0));
    EXPECT_EQ(g_flicker_cells[12 + 5].text, "PST - Not available: it is ignored in the flicker settings");
}

// A period the results give no Pst or Plt for shows none once the run is over, whatever its last
// reading said; while the run goes on that reading is judged.
TEST_F(FlickerGraphs, RealTimeShowsNoPstWhereTheResultsHaveNone) {
    struct Case {
        const char* name;
        bool running, stopped;
        double last_pst;
        bool pst_shown, plt_judged;
    } const cases[] = {
        {"a period cut short", false, true, -1.0, false, false},
        {"a period the analyser gave no Pst for", false, false, -1.0, false, true},
        // A running Plt: the analyser gives the Plt only when its window closes.
        {"the period running", true, true, -1.0, true, false},
        {"a whole period", false, false, 0.95, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_flicker(FlickerOutcome::Pass);
        g_flicker_test_running = c.running;
        g_flicker_cancelled = c.stopped;
        g_flicker_series[0].first.back() = c.last_pst;
        if (c.stopped) g_flicker_series[0].second.back() = -1.0;  // its Plt window never closed
        Picture p(1000, 560);
        RECT r = p.rect();
        flicker_paint_realtime(p.dc(), &r);
        auto fill_of = [&](int cell) {
            return p.at(g_realtime_value_rects[cell].left + 3, g_realtime_value_rects[cell].top + 3);
        };
        EXPECT_EQ(fill_of(5), c.pst_shown ? k_warning : RGB(0, 0, 0));
        EXPECT_EQ(fill_of(6), c.plt_judged ? k_pass : RGB(0, 0, 0));
        EXPECT_EQ(g_flicker_cells[12 + 5].text.find("Not available") == std::string::npos, c.pst_shown)
            << g_flicker_cells[12 + 5].text;
        if (c.name == std::string("a period cut short")) p.save("flicker_realtime_period_cut_short");
    }
    g_flicker_test_running = false;
}

TEST_F(FlickerGraphs, PstSumPageAtTheReportSizes) {
    fill_flicker(FlickerOutcome::Fail);
    for (const SIZE size : {SIZE{611, 450}, SIZE{600, 800}}) {
        Picture p(size.cx, size.cy, RGB(255, 255, 255));
        RECT r = p.rect();
        flicker_page_pst_sum(p.dc(), &r);
        p.save("flicker_pst_sum_page_" + std::to_string(size.cx));
        EXPECT_GT(p.count(k_green), 100);
    }
}

TEST_F(FlickerGraphs, TimeRangeNeverShrinksUntilReset) {
    fill_flicker(FlickerOutcome::Pass, 90);
    EXPECT_EQ(g_flicker_time_max, 90000.0);
    FlickerPhaseData& phase = g_flicker_phase_data[0];
    for (PstEntry& e : phase.pst_list) e.samples.resize(200);  // 39.8 s
    flicker_graph_time_range();
    EXPECT_EQ(g_flicker_time_max, 90000.0);
    flicker_graph_reset_ranges();
    flicker_graph_time_range();
    EXPECT_EQ(g_flicker_time_max, 39800.0);
    for (PstEntry& e : phase.pst_list) {
        e.samples.resize(1);
        e.samples[0].pinst = -1.0;
    }
    flicker_graph_reset_ranges();
    flicker_graph_time_range();
    flicker_graph_value_range();
    EXPECT_EQ(g_flicker_time_max, 1.0);
    EXPECT_EQ(g_flicker_value_max[0], 1e-10);
}

TEST_F(FlickerGraphs, PaintersGiveTheDeviceContextBack) {
    fill_flicker(FlickerOutcome::Fail);
    Picture p(1000, 560);
    HGDIOBJ font = GetCurrentObject(p.dc(), OBJ_FONT);
    HGDIOBJ pen = GetCurrentObject(p.dc(), OBJ_PEN);
    SetTextColor(p.dc(), RGB(1, 2, 3));
    RECT r = p.rect();
    for (auto painter : {flicker_paint_ifs, flicker_paint_ifs_print, flicker_paint_pst, flicker_paint_pst_print, flicker_page_pst_sum,
                         flicker_paint_realtime})
        painter(p.dc(), &r);
    EXPECT_EQ(GetCurrentObject(p.dc(), OBJ_FONT), font);
    EXPECT_EQ(GetCurrentObject(p.dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetTextColor(p.dc()), RGB(1, 2, 3));
}

} // namespace
