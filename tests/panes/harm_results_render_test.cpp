// The harmonics pane's results window drawn from a made-up run: the Real Time panel, the bar
// chart in each mode and the time plot, rendered to PNG files for a reader to look at.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "app/startup.h"
#include "app/window_records.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "platform/platform.h"
#include "tests/panes/harm_results_band_kept.h"
#include "tests/support/texts_drawn.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

constexpr int CMD_HARMONICS_MODE = 40009;
constexpr int RECORDS = 90;
constexpr std::uint64_t START_MS = 10 * 3600 * 1000;

HarmonicSample made_up(int k) {
    HarmonicSample s{};
    s.time_ms = START_MS + static_cast<std::uint64_t>(k) * 1000;
    s.values[HV_FREQUENCY] = 50.0;
    s.values[HV_VOLTAGE_RMS] = 230.0;
    s.values[HV_CURRENT_RMS] = 4.0;
    s.values[HV_ACTIVE_POWER] = 900.0;
    s.values[HV_POWER_FACTOR] = 0.98;
    s.values[harm_order_value(1)] = 3.9;
    for (int n = 2; n <= HARM_ORDERS; ++n) s.values[harm_order_value(n)] = (n % 2 ? 1.2 : 0.2) / n;
    // Order 5 swells above its limit for a while.
    s.values[harm_order_value(5)] = 0.8 + 0.9 * std::sin(k / 12.0) * std::sin(k / 12.0);
    return s;
}

class HarmResultsRender : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        band_.emplace();
        saved = g_harm_pane;
        SendMessageA(ui_main_window(), WM_COMMAND, CMD_HARMONICS_MODE, 0);
        g_harm_pane.setup.cls = 1;
        for (int k = 0; k < RECORDS; ++k) {
            const HarmonicSample s = made_up(k);
            g_harm_pane.records.push_back(s);
            ++g_harm_pane.summed;
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                g_harm_pane.sum.values[v] += s.values[v];
                g_harm_pane.maximum.values[v] = std::max(g_harm_pane.maximum.values[v], s.values[v]);
            }
        }
        g_harm_pane.latest = g_harm_pane.records.back();
        g_harm_pane.first_time = START_MS;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_POS;
        info.nMax = RECORDS - 1;
        info.nPos = RECORDS - 1;
        SetScrollInfo(ui_find_control(HR_RECORD_SCROLL), SB_CTL, &info, FALSE);
    }
    void TearDown() override {
        g_harm_pane = saved;
        band_.reset();
        WizardFixture::TearDown();
    }

    static void show(int view, int mode) {
        SendMessageA(ui_harmonics_pane(), WM_COMMAND, view, 0);
        if (view != HP_VIEW_REAL_TIME) {
            SendMessageA(ui_find_control(HP_VIEW_COMBO), CB_SETCURSEL, mode, 0);
            SendMessageA(ui_harmonics_pane(), WM_COMMAND, MAKEWPARAM(HP_VIEW_COMBO, 9), 0);
        }
        deliver_posted();
    }

    static std::string render(const char* name) {
        const std::string path = std::string("harm_results_") + name + ".png";
        EXPECT_TRUE(platform::render_window_png(ui_main_window(), path));
        return path;
    }

    HarmPaneState saved;
    std::optional<harm_results_band::BandKept> band_;
};

TEST_F(HarmResultsRender, EachFormDrawsFromTheRun) {
    show(HP_VIEW_REAL_TIME, 0);
    EXPECT_NE(GetWindowLongPtrA(ui_harmonics_results_window(), GWL_STYLE) & WS_VISIBLE, 0);
    {
        // The THD reads as it does in the test window and the reports.
        const texts_drawn::Listener heard;
        EXPECT_GT(std::filesystem::file_size(render("real_time")), 0u);
        int percentages = 0;
        for (const std::string& t : heard.texts()) {
            if (t.empty() || t.back() != '%') continue;
            ++percentages;
            EXPECT_TRUE(std::regex_match(t, std::regex("[0-9]+\\.[0-9]{3}%"))) << t;
        }
        EXPECT_EQ(percentages, 1) << "the Current THD cell";
    }

    show(HP_VIEW_GRAPH, HPG_ABSOLUTE);
    EXPECT_EQ(g_harm_pane.graph_mode, HPG_ABSOLUTE);
    render("absolute");
    EXPECT_GT(g_harm_pane.limit.values[harm_order_value(5)], 0.0) << "the chart raises the limit slots";
    EXPECT_LE(g_harm_ranges.column_width, 50);

    show(HP_VIEW_GRAPH, HPG_PERCENTAGE);
    EXPECT_EQ(g_harm_ranges.y_min, 0.0);
    EXPECT_GE(g_harm_ranges.y_max, 100.0);
    render("percentage");

    g_harm_ranges.shown_order = 5;
    show(HP_VIEW_GRAPH, HPG_INDIVIDUAL);
    EXPECT_DOUBLE_EQ(g_harm_ranges.x_max, (RECORDS - 1) * 1000.0);
    render("individual");
    HWND bar = ui_find_control(HR_TIME_SCROLL);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    EXPECT_EQ(info.nMax, (RECORDS - 1) - 59) << "an 89-second span scrolls a 60-second window";
    // With the thumb moved to the end the window shows the newest minute and stays there.
    SendMessageA(ui_harmonics_results_window(), WM_HSCROLL, SB_RIGHT, reinterpret_cast<LPARAM>(bar));
    render("individual_end");
    GetScrollInfo(bar, SB_CTL, &info);
    EXPECT_EQ(info.nPos, info.nMax);

    for (int n = 0; n < HARM_ORDERS; ++n)
        g_harm_pane.results[n] = HarmOrderResult{n == 4 ? 3.0 : 1.0, 0.3, 0.2, n == 0 ? 0.0 : 0.5};
    g_harm_pane.results_fetched = true;
    g_harm_pane.verdict_word = harm_pane_verdict_word();
    show(HP_VIEW_GRAPH, HPG_RESULTS);
    EXPECT_EQ(g_harm_pane.graph_mode, HPG_RESULTS);
    render("results");
    show(HP_VIEW_REAL_TIME, 0);
}

// The chart's turned Y-axis title shows whole inside the results window, and the legend's last
// column ("Not Applicable") ends before the Redraw button beside it.
TEST_F(HarmResultsRender, TheYTitleAndTheLegendStayClearOfTheEdgeAndTheRedrawButton) {
    show(HP_VIEW_GRAPH, HPG_ABSOLUTE);
    const QImage image(QString::fromStdString(render("absolute_layout")));
    ASSERT_FALSE(image.isNull());
    const HWND results = ui_harmonics_results_window();
    auto window_rect = [](HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        RECT main{};
        GetWindowRect(ui_main_window(), &main);
        return QRect(r.left - main.left, r.top - main.top, r.right - r.left, r.bottom - r.top);
    };
    const QRect area = window_rect(results);
    const QColor face(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                      GetBValue(GetSysColor(COLOR_BTNFACE)));
    auto ink = [&](int x, int y) { return QColor(image.pixel(x, y)).lightness() < face.lightness() - 60; };
    // The title stands left of the axis labels, over the plot's height; the chart is drawn from
    // the window's border and margin on (7 pixels in), where a cut glyph would end.
    constexpr int kPaintEdge = 7;
    int title_ink = 0, at_edge = 0;
    for (int y = area.top() + 20; y < area.top() + area.height() / 2; ++y) {
        for (int x = area.left() + kPaintEdge; x < area.left() + 40; ++x) title_ink += ink(x, y);
        for (int x = area.left() + kPaintEdge; x < area.left() + kPaintEdge + 3; ++x) at_edge += ink(x, y);
    }
    EXPECT_GT(title_ink, 100) << "the title shows";
    EXPECT_EQ(at_edge, 0) << "and no glyph is cut at the window's edge";
    // The legend's names: no ink in the gap just left of the Redraw button, on the legend's rows.
    const QRect redraw = window_rect(ui_find_control(HR_REDRAW));
    ASSERT_GT(redraw.width(), 0);
    int under_button_edge = 0;
    for (int y = redraw.top(); y < redraw.bottom(); ++y)
        for (int x = redraw.left() - 6; x < redraw.left() - 1; ++x) under_button_edge += ink(x, y);
    EXPECT_EQ(under_button_edge, 0) << "a legend name runs on under the button";
}

} // namespace
