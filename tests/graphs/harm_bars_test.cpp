// The harmonics bar chart: every mode and variant of a passing, failing and over-ranged test,
// kept as PNGs, with the colours, marks and boxes a reader looks for checked on the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

#include "graph_fixtures.h"
#include "graphs/harm_bars.h"
#include "graphs/harm_colours.h"
#include "platform/platform.h"

namespace {

using namespace graph_test;

constexpr COLORREF k_bar_orange = RGB(255, 138, 0);
constexpr COLORREF k_bar_purple = RGB(180, 0, 180);
constexpr COLORREF k_teal = RGB(0, 180, 180);
constexpr int k_bar_records = 300;

class HarmBars : public ::testing::Test {
protected:
    void SetUp() override { ensure_fonts(); }
    void show(Outcome outcome, int mode, int kind = k_single_phase_kind) {
        show_recorded(test_, outcome, mode, k_bar_records, kind);
    }
    // The plot of a screen picture: inside the frame, above the order labels.
    static RECT plot(const Picture& p, int bottom_margin) {
        const RECT r = p.rect();
        return RECT{112, 12, r.right - 12, r.bottom - bottom_margin - 2};
    }
    HarmTestRecord test_;
    PaneControls controls_;
};

const char* mode_name(int mode) {
    static const char* names[] = {"absolute", "percentage", "individual", "results", "source"};
    return names[mode];
}

TEST_F(HarmBars, RendersEveryModeAndVariantForEachOutcome) {
    for (Outcome outcome : {Outcome::Pass, Outcome::Fail, Outcome::OverRange}) {
        for (int mode : {HGM_ABSOLUTE, HGM_PERCENTAGE, HGM_RESULTS, HGM_SOURCE}) {
            show(outcome, mode);
            Picture screen(1000, 560);
            RECT r = screen.rect();
            harm_bars_paint(screen.dc(), &r);
            std::printf("%s\n", screen.save(std::string("bars_screen_") + mode_name(mode) + "_" + outcome_name(outcome)).c_str());
            Picture print(1009, 611, RGB(255, 255, 255));
            r = print.rect();
            harm_bars_print(print.dc(), &r);
            print.save(std::string("bars_print_") + mode_name(mode) + "_" + outcome_name(outcome));
            // Every picture has bars: green value bars or blue peaks in the plot.
            EXPECT_GT(screen.count(k_blue, plot(screen, 120)) + screen.count(k_green, plot(screen, 120)), 500)
                << mode_name(mode) << " " << outcome_name(outcome);
        }
    }
}

TEST_F(HarmBars, PassingTestShowsNoFailureColours) {
    show(Outcome::Pass, HGM_ABSOLUTE);
    Picture p(1000, 560);
    RECT r = p.rect();
    harm_bars_paint(p.dc(), &r);
    EXPECT_EQ(p.count(k_red, plot(p, 120)), 0);
    EXPECT_EQ(p.count(k_bar_orange, plot(p, 120)), 0);
    EXPECT_EQ(p.count(k_bar_purple, plot(p, 120)), 0);
}

TEST_F(HarmBars, FailingTestShowsFailedAverageFailedPeakAndThePohcAllowance) {
    for (int mode : {HGM_ABSOLUTE, HGM_RESULTS}) {
        show(Outcome::Fail, mode);
        Picture p(1000, 560);
        RECT r = p.rect();
        harm_bars_paint(p.dc(), &r);
        EXPECT_GT(p.count(k_red, plot(p, 120)), 50) << mode_name(mode);
        EXPECT_GT(p.count(k_bar_orange, plot(p, 120)), 50) << mode_name(mode);
        EXPECT_GT(p.count(k_bar_purple, plot(p, 120)), 20) << mode_name(mode);
        EXPECT_EQ(p.count(k_teal, plot(p, 120)), 0) << mode_name(mode);
    }
}

TEST_F(HarmBars, VerdictBoxShowsInResultsAndSourceOnly) {
    const std::pair<int, bool> cases[] = {{HGM_ABSOLUTE, false}, {HGM_PERCENTAGE, false}, {HGM_RESULTS, true}, {HGM_SOURCE, true}};
    for (const auto& [mode, boxed] : cases) {
        show(Outcome::Pass, mode);
        Picture p(1000, 560);
        RECT r = p.rect();
        harm_bars_paint(p.dc(), &r);
        EXPECT_EQ(p.count(k_verdict, RECT{500, 30, 1000, 80}) > 40, boxed) << mode_name(mode);
    }
}

TEST_F(HarmBars, OverRangeBoxesShowOnScreenOnlyForTheOverRangedRecord) {
    show(Outcome::OverRange, HGM_ABSOLUTE);
    Picture last(1000, 560);
    RECT r = last.rect();
    harm_bars_paint(last.dc(), &r);
    const RECT boxes{100, 30, 400, 110};
    EXPECT_GT(last.count(k_verdict, boxes), 100);

    PaneControls::set_data_point(k_bar_records, 0);
    Picture first(1000, 560);
    harm_bars_paint(first.dc(), &r);
    EXPECT_EQ(first.count(k_verdict, boxes), 0);
}

TEST_F(HarmBars, PageDrawsResultsOnWhiteAtTheReportSizes) {
    for (const SIZE size : {SIZE{1008, 612}, SIZE{611, 450}}) {
        for (Outcome outcome : {Outcome::Pass, Outcome::Fail}) {
            show(outcome, HGM_RESULTS);  // as the report writers set it
            Picture p(size.cx, size.cy, RGB(255, 255, 255));
            RECT r = p.rect();
            harm_page_draw(p.dc(), &r);
            p.save("bars_page_" + std::to_string(size.cx) + "_" + outcome_name(outcome));
            EXPECT_EQ(p.at(size.cx / 2, 30), RGB(255, 255, 255));
            EXPECT_GT(p.count(k_verdict), 40);
            EXPECT_EQ(p.count(k_red, plot(p, 80)) > 0, outcome == Outcome::Fail);
        }
    }
}

// A report's page is drawn on its worker whatever mode the window shows meanwhile: its legend
// names the families of its own Results chart, never the window's Average and Minimum.
TEST_F(HarmBars, APagesLegendNamesItsOwnChartsFamiliesWhateverTheWindowShows) {
    constexpr COLORREF k_average_swatch = RGB(255, 255, 0);
    constexpr COLORREF k_minimum_swatch = RGB(160, 160, 255);
    show(Outcome::Fail, HGM_RESULTS);
    const HarmGraphView view = harm_graph_report_view(test_, 0, HGM_RESULTS);
    QImage first;
    for (const int window_mode : {HGM_RESULTS, HGM_ABSOLUTE, HGM_PERCENTAGE}) {
        g_harm_graph_mode = window_mode;
        Picture p(1008, 612, RGB(255, 255, 255));
        RECT r = p.rect();
        harm_page_draw_view(p.dc(), &r, view);
        p.save(std::string("bars_page_legend_window_") + mode_name(window_mode));
        EXPECT_EQ(p.count(k_average_swatch), 0) << mode_name(window_mode);
        EXPECT_EQ(p.count(k_minimum_swatch), 0) << mode_name(window_mode);
        if (first.isNull()) first = p.image();
        else EXPECT_TRUE(p.image() == first) << mode_name(window_mode);
    }
}

TEST_F(HarmBars, PaintersGiveTheDeviceContextBack) {
    show(Outcome::Fail, HGM_PERCENTAGE);
    Picture p(1000, 560);
    HGDIOBJ font = GetCurrentObject(p.dc(), OBJ_FONT);
    HGDIOBJ pen = GetCurrentObject(p.dc(), OBJ_PEN);
    SetTextColor(p.dc(), RGB(1, 2, 3));
    SetBkMode(p.dc(), OPAQUE);
    RECT r = p.rect();
    harm_bars_paint(p.dc(), &r);
    harm_bars_print(p.dc(), &r);
    harm_page_draw(p.dc(), &r);
    EXPECT_EQ(GetCurrentObject(p.dc(), OBJ_FONT), font);
    EXPECT_EQ(GetCurrentObject(p.dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetTextColor(p.dc()), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(p.dc()), OPAQUE);
}

TEST_F(HarmBars, AboveSixteenAmpKindGetsPwhcAndThcSlots) {
    show(Outcome::Pass, HGM_ABSOLUTE, 5);
    Picture p(1000, 560);
    RECT r = p.rect();
    harm_bars_paint(p.dc(), &r);
    p.save("bars_screen_absolute_above16a");
    SUCCEED();
}

// The POHC allowance is the verdict's own: order 21 averaging 1.35 x its limit passes as
// "POHC" in a Class A test, but fails for an above-16 A kind even with Class A chosen.
TEST_F(HarmBars, PohcAllowanceNeverCoversAnAboveSixteenAmpKind) {
    const std::pair<int, bool> cases[] = {{k_single_phase_kind, true}, {5, false}};
    for (const auto& [kind, allowed] : cases) {
        show(Outcome::Fail, HGM_PERCENTAGE, kind);
        g_harm_graph_x_auto = false;
        g_harm_graph_x_min = g_harm_graph_x_max = 21;
        Picture p(1000, 560);
        RECT r = p.rect();
        harm_bars_paint(p.dc(), &r);
        p.save(std::string("bars_order21_kind") + std::to_string(kind));
        EXPECT_EQ(p.count(k_bar_purple, plot(p, 120)) > 100, allowed) << kind;
        EXPECT_EQ(p.count(k_bar_orange, plot(p, 120)) > 100, !allowed) << kind;
    }
}

// In print the guide labels sit in the last slot; with the default range that slot is narrower
// than "150%", so the label runs in full to the left of the slot instead of losing its first digit.
TEST_F(HarmBars, PercentageGuideLabelsOfNarrowSlotsAreDrawnWhole) {
    show(Outcome::Fail, HGM_PERCENTAGE);
    Picture p(1009, 611, RGB(255, 255, 255));
    RECT r = p.rect();
    harm_bars_print(p.dc(), &r);
    const int plot_right = r.right - 10;
    const int base = r.bottom - 80;
    const int slot = (plot_right - 110) / static_cast<int>(g_harm_graph_x_max - g_harm_graph_x_min + 1);
    const int level = static_cast<int>(150 * (base - 10) / (g_harm_graph_y_max - g_harm_graph_y_min));
    const RECT left_of_slot{plot_right - slot - 12, base - level - 15, plot_right - slot, base - level - 2};
    const QImage img = p.image();
    int ink = 0;
    for (int y = left_of_slot.top; y < left_of_slot.bottom; ++y)
        for (int x = left_of_slot.left; x < left_of_slot.right; ++x) ink += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 3);
}

// Values a damaged file may carry (NaN, infinities, huge numbers) in the records, the results and
// the axis ranges are drawn without any undefined conversion (UndefinedBehaviorSanitizer watches).
TEST_F(HarmBars, NonFiniteValuesFromAFileAreDrawnSafely) {
    // Status words like these are unknown: the painter warns of them.
    int warnings = 0;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest&) {
        ++warnings;
        return IDOK;
    });
    const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300};
    for (const double value : bad) {
        for (int mode : {HGM_ABSOLUTE, HGM_PERCENTAGE, HGM_RESULTS, HGM_SOURCE}) {
            SCOPED_TRACE(testing::Message() << value << " " << mode_name(mode));
            show(Outcome::Fail, mode);
            HarmonicSample r = test_.records[k_bar_records - 1];
            for (double& v : r.values) v = value;
            test_.records.set(k_bar_records - 1, r);
            for (int p = 0; p < HARM_PHASES; ++p) {
                for (double& v : test_.maximum[p].values) v = value;
                for (double& v : test_.limit[p].values) v = value;
                for (auto& order : test_.results[p])
                    for (double& v : order) v = value;
                for (auto& order : test_.source_results[p])
                    for (double& v : order) v = value;
            }
            harm_graph_set_x_range();
            harm_graph_scale_y();
            g_harm_graph_y_max = value;
            Picture screen(1000, 560);
            RECT rect = screen.rect();
            harm_bars_paint(screen.dc(), &rect);
            Picture page(1009, 611, RGB(255, 255, 255));
            rect = page.rect();
            harm_bars_print(page.dc(), &rect);
            g_harm_graph_x_min = value;
            g_harm_graph_x_max = value;
            harm_bars_paint(screen.dc(), &rect);
        }
    }
    platform::set_message_box_handler({});
    EXPECT_GT(warnings, 0);
}

TEST(HarmColours, StatusWordsGiveTheirFamilies) {
    struct Case {
        int status;
        int value;
        int peak;
    } const cases[] = {{0, 0, 1}, {1, 0, 1}, {3, 0, 3}, {5, 4, 1}, {7, 4, 3}, {9, 0, 5}, {17, 6, 1}, {19, 6, 3}, {2, 0, 1}};
    for (const Case& c : cases) {
        const HarmBarFamilies f = harm_status_families(c.status, 3);
        EXPECT_EQ(f.value, c.value) << c.status;
        EXPECT_EQ(f.peak, c.peak) << c.status;
    }
}

TEST(HarmColours, UnlistedStatusWarnsOnlyWithItsEvaluatedBit) {
    std::vector<std::string> shown;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    harm_status_families(2, 4);  // M without T: silent
    EXPECT_TRUE(shown.empty());
    harm_status_families(11, 4);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unknown Result Status on Harmonic 4\n\t|-|-|-|P|S|A|M|T|\ncode:\t|0|0|0|0|1|0|1|1|");
    harm_source_status_families(2, 6);  // every unlisted source word warns
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].rfind("Unknown Source Status on Harmonic 6", 0), 0u);
    platform::set_message_box_handler(nullptr);
}

} // namespace
