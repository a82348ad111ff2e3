// The harmonics pane's evaluation of samples and its results window's range controls.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "app/window_records.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "tests/panes/harm_results_band_kept.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/eut_details.h"

namespace {

HarmonicSample sample_at(std::uint64_t t, double order3_amps) {
    HarmonicSample s{};
    s.time_ms = t;
    s.values[HV_CURRENT_RMS] = 1.0;
    s.values[harm_order_value(1)] = 100.0;  // the fundamental has no limit, so never counts
    s.values[harm_order_value(3)] = order3_amps;
    return s;
}

TEST(HarmPaneExcursions, AnOrderAboveOneAndAHalfLimitsIsTimedUntilItFallsBack) {
    HarmExcursion rows[HARM_ORDERS]{};
    // Class A order 3 is limited to 2.30 A: 4 A lies above 150 %, 1 A below.
    harm_pane_update_excursions(rows, sample_at(1000, 4.0), 100.0);
    harm_pane_update_excursions(rows, sample_at(1500, 4.0), 100.0);
    harm_pane_update_excursions(rows, sample_at(2500, 4.0), 100.0);
    EXPECT_EQ(rows[2].total, 1500u);
    EXPECT_EQ(rows[2].accumulated, 0u);
    harm_pane_update_excursions(rows, sample_at(3000, 1.0), 100.0);
    EXPECT_EQ(rows[2].accumulated, 2000u);
    EXPECT_EQ(rows[2].total, 2000u);
    EXPECT_EQ(rows[2].above, 0);
    EXPECT_EQ(rows[0].above, 0) << "order 1 has no limit";
    EXPECT_EQ(rows[0].total, 0u);
}

TEST(HarmPaneEvaluation, TheVerdictWordAndThePohcLimitComeFromTheTables) {
    HarmPaneState saved = g_harm_pane;
    g_harm_pane = HarmPaneState{};
    g_harm_pane.results[2].status = 3.0;
    g_harm_pane.results[4].status = 5.9;  // the integer part counts
    EXPECT_EQ(harm_pane_verdict_word(), 7u);
    g_harm_pane.limit.values[harm_order_value(21)] = 3.0;
    g_harm_pane.limit.values[harm_order_value(39)] = 4.0;
    g_harm_pane.limit.values[harm_order_value(22)] = 100.0;  // even orders are not part of it
    EXPECT_DOUBLE_EQ(harm_pane_pohc_limit(), 5.0);
    g_harm_pane = saved;
}

TEST(HarmPaneEvaluation, TheRatedPowerReplacesTheMeanWattsOnlyWithinTenPercent) {
    const EutDetails saved = g_eut_details;
    HarmonicSample sum{};
    sum.values[HV_ACTIVE_POWER] = 2000.0;  // mean 1000 W over two samples
    struct Case {
        const char* rated;
        double power;
    };
    // Only a rating that is one number, as the reports print it, stands for the power.
    for (const Case& c : {Case{"", 1000.0}, Case{"1100", 1100.0}, Case{"900", 900.0}, Case{"1101", 1000.0},
                          Case{"1.05k", 1050.0}, Case{"1050W", 1050.0}, Case{"1050 W approx", 1000.0},
                          Case{"1k05", 1000.0}}) {
        std::strcpy(g_eut_details.rated_power, c.rated);
        EXPECT_DOUBLE_EQ(harm_pane_limit_power(sum, 2), c.power) << c.rated;
    }
    g_eut_details = saved;
}

TEST(HarmPaneEvaluation, ADataRowHasTheTimeFiveValuesAndFortyOrders) {
    HarmonicSample s{};
    s.time_ms = ((13 * 60 + 4) * 60 + 5) * 1000 + 6;
    for (int v = 0; v < HARM_VALUE_COUNT; ++v) s.values[v] = v;
    char row[2048];
    harm_pane_data_row(s, 12, row, sizeof row);
    const std::string text = row;
    EXPECT_EQ(text.rfind("12\t13:04:05.006\t0.0000\t1.0000\t2.0000\t3.0000\t4.0000\t7.0000\t", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 8), "\t46.0000");
    int tabs = 0;
    for (char c : text) tabs += c == '\t';
    EXPECT_EQ(tabs, 46);
}

// The results window's range band, on the program's own windows.
class HarmResultsRanges : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        band_.emplace();
        g_harm_pane.graph_mode = HPG_ABSOLUTE;
    }
    void TearDown() override {
        band_.reset();
        g_harm_pane.graph_mode = HPG_ABSOLUTE;
        WizardFixture::TearDown();
    }
    static void set(int id, const char* text) { SetWindowTextA(ui_find_control(id), text); }
    static std::string text(int id) {
        char out[64] = {};
        GetWindowTextA(ui_find_control(id), out, sizeof out);
        return out;
    }
    std::optional<harm_results_band::BandKept> band_;
};

TEST_F(HarmResultsRanges, StartUpTicksBothAutoBoxesWithTheDefaultRanges) {
    EXPECT_EQ(SendMessageA(ui_find_control(HR_AMP_AUTO), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(ui_find_control(HR_HARM_AUTO), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(text(HR_AMP_MAX), "0.1");
    EXPECT_EQ(text(HR_HARM_MIN), "2");
    EXPECT_EQ(text(HR_HARM_MAX), "40");
}

TEST_F(HarmResultsRanges, TypedRangesAreTakenOnlyWithinTheirBounds) {
    g_harm_ranges.amplitude_auto = false;
    g_harm_ranges.harmonic_auto = false;
    struct Amp {
        const char* text;
        double y_max;
    };
    g_harm_ranges.y_max = 7.0;
    for (const Amp& a : {Amp{"1000.5", 7.0}, Amp{"0", 7.0}, Amp{"-3", 7.0}, Amp{"x", 7.0}, Amp{"1000", 1000.0},
                         Amp{"2.5", 2.5}}) {
        set(HR_AMP_MAX, a.text);
        set(HR_HARM_MIN, "2");
        set(HR_HARM_MAX, "40");
        harm_results_read_ranges(ui_harmonics_results_window());
        EXPECT_DOUBLE_EQ(g_harm_ranges.y_max, a.y_max) << a.text;
    }
    struct Harm {
        const char* min;
        const char* max;
        double x_min;
        double x_max;
    };
    g_harm_ranges.x_min = 3;
    g_harm_ranges.x_max = 30;
    for (const Harm& h : {Harm{"40", "40", 3, 30}, Harm{"6", "5", 3, 30}, Harm{"2", "41", 3, 30},
                          Harm{"5", "5", 5, 5}, Harm{"1", "40", 1, 40}}) {
        set(HR_HARM_MIN, h.min);
        set(HR_HARM_MAX, h.max);
        harm_results_read_ranges(ui_harmonics_results_window());
        EXPECT_DOUBLE_EQ(g_harm_ranges.x_min, h.x_min) << h.min << ".." << h.max;
        EXPECT_DOUBLE_EQ(g_harm_ranges.x_max, h.x_max) << h.min << ".." << h.max;
    }
    EXPECT_TRUE(g_harm_ranges.harmonic_range_set);
    EXPECT_TRUE(g_harm_ranges.amplitude_range_set);
}

TEST_F(HarmResultsRanges, RedrawIsEnabledOnlyWhenATypedRangeCanMatter) {
    struct Case {
        int mode;
        bool amp_auto;
        bool harm_auto;
        bool redraw;
        bool amp_max;
    };
    for (const Case& c : {Case{HPG_ABSOLUTE, true, true, false, false}, Case{HPG_ABSOLUTE, false, true, true, true},
                          Case{HPG_PERCENTAGE, false, true, false, false},
                          Case{HPG_INDIVIDUAL, true, false, false, false},
                          Case{HPG_INDIVIDUAL, false, false, true, false}}) {
        g_harm_pane.graph_mode = c.mode;
        g_harm_ranges.amplitude_auto = c.amp_auto;
        g_harm_ranges.harmonic_auto = c.harm_auto;
        harm_results_enable_controls();
        EXPECT_EQ(IsWindowEnabled(ui_find_control(HR_REDRAW)) != FALSE, c.redraw) << c.mode;
        EXPECT_EQ(IsWindowEnabled(ui_find_control(HR_AMP_MAX)) != FALSE, c.amp_max) << c.mode;
        EXPECT_EQ(IsWindowEnabled(ui_find_control(HR_HARM_MIN)) != FALSE, !c.harm_auto) << c.mode;
    }
}

} // namespace
