// Flicker limits and verdicts: every verdict code, the Pst/Plt check, maxima, Zref, Zmax and
// the inrush cap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "comms/source_settings.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_verdicts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "panes/inrush_data.h"

namespace {

class FlickerJudging : public ::testing::Test {
protected:
    void SetUp() override {
        saved_settings_ = g_flicker_settings;
        saved_kind_ = g_test_kind;
        saved_60hz_ = g_ztest_60hz;
        saved_ztest_ = g_ztest_value;
        g_flicker_settings = FlickerSettings{};
        g_flicker_settings.PLT = 3;
        g_flicker_settings.MeasureMode = 2;
        g_flicker_settings.IgnorePLT = SETTING_CLEAR;
        g_flicker_settings.IgnorePST = SETTING_CLEAR;
        g_test_kind = KIND_FLICKER_2013_A1;
        g_ztest_60hz = 0;
        g_ztest_value = 1.0;
        g_flicker_cancelled = false;
        g_inrush_summary = InrushSummary{};
        g_inrush_eval_current = 0.0;
        g_inrush_eval_ripple = 0.0;
    }
    void TearDown() override {
        g_flicker_settings = saved_settings_;
        g_test_kind = saved_kind_;
        g_ztest_60hz = saved_60hz_;
        g_ztest_value = saved_ztest_;
        g_flicker_cancelled = false;
        g_inrush_summary = InrushSummary{};
        g_inrush_eval_current = 0.0;
        g_inrush_eval_ripple = 0.0;
    }

    static ExportSeriesPair series(std::vector<double> pst, std::vector<double> plt) { return {std::move(pst), std::move(plt)}; }

private:
    FlickerSettings saved_settings_{};
    int saved_kind_ = 0;
    std::uint8_t saved_60hz_ = 0;
    double saved_ztest_ = 1.0;
};

TEST_F(FlickerJudging, VerdictTexts) {
    EXPECT_STREQ(flicker_verdict_text(FLICKER_NO_RESULTS), "NO RESULTS");
    EXPECT_STREQ(flicker_verdict_text(FLICKER_FAIL_TMAX), "FAIL TMAX");
    EXPECT_STREQ(flicker_verdict_text(FLICKER_FAIL_DC), "FAIL DC");
    EXPECT_STREQ(flicker_verdict_text(FLICKER_FAIL_DMAX), "FAIL DMAX");
    EXPECT_STREQ(flicker_verdict_text(FLICKER_FAIL), "FAIL");
    EXPECT_STREQ(flicker_verdict_text(FLICKER_PASS), "PASS");
    EXPECT_STREQ(flicker_verdict_text(2), "");
}

struct LimitCase {
    const char* what;
    int kind;
    int measure_mode;
    double dmax, dc, tmax;
    FlickerVerdictCode expected;
};

const LimitCase k_limit_cases[] = {
    {"all at their limits pass", KIND_FLICKER_2013_A1, 2, 4.0, 3.3, 0.5, FLICKER_PASS},
    {"dmax above 4 % decides first", KIND_FLICKER_2013_A1, 2, 5.0, 4.0, 0.0, FLICKER_FAIL_DMAX},
    {"dc above 3.3 %", KIND_FLICKER_2013_A1, 2, 3.0, 3.4, 0.0, FLICKER_FAIL_DC},
    {"Tmax above 0.5 s", KIND_FLICKER_2013_A1, 3, 5.0, 3.0, 0.6, FLICKER_FAIL_TMAX},
    {"7 % limit", KIND_FLICKER_2013_A1, 4, 7.5, 0.0, 0.0, FLICKER_FAIL_DMAX},
    {"no dmax testing on a current kind judges no dc or Tmax", KIND_FLICKER_2013_A1, 1, 9.0, 5.0, 2.0, FLICKER_PASS},
    {"no dmax testing on kind 2 still judges dc", KIND_FLICKER_2013, 1, 9.0, 5.0, 2.0, FLICKER_FAIL_DC},
    {"no dmax testing on kind 2 judges Tmax", KIND_FLICKER_2013, 1, 9.0, 1.0, 2.0, FLICKER_FAIL_TMAX},
    {"unknown mode has no limit", KIND_FLICKER_2013_A1, 5, 9.0, 5.0, 2.0, FLICKER_PASS},
    {"no readings (-1) pass", KIND_FLICKER_2013_A1, 2, -1.0, -1.0, -1.0, FLICKER_PASS},
};

TEST_F(FlickerJudging, LimitRuleByKindAndDmaxTesting) {
    const ExportSeriesPair s = series({0.5, 0.6, 0.7}, {0.1, 0.2, 0.3});
    for (const LimitCase& c : k_limit_cases) {
        g_test_kind = c.kind;
        g_flicker_settings.MeasureMode = c.measure_mode;
        EXPECT_EQ(flicker_verdict_all(s, c.dmax, flicker_dmax_limit(), c.dc, c.tmax), c.expected) << c.what;
        EXPECT_EQ(flicker_verdict_phase(s, 1, c.dmax, flicker_dmax_limit(), c.dc, c.tmax), c.expected) << c.what;
    }
}

TEST_F(FlickerJudging, PstAndPltChecks) {
    EXPECT_EQ(flicker_verdict_all(series({1.0, 0.2, 0.3}, {0.1, 0.2, 0.65}), 0, 4, 0, 0), FLICKER_PASS);
    EXPECT_EQ(flicker_verdict_all(series({1.01, 0.2, 0.3}, {0.1, 0.2, 0.3}), 0, 4, 0, 0), FLICKER_FAIL);
    EXPECT_EQ(flicker_verdict_all(series({0.5, 0.2, 0.3}, {0.1, 0.2, 0.66}), 0, 4, 0, 0), FLICKER_FAIL);
    EXPECT_EQ(flicker_verdict_phase(series({1.01, 0.2, 0.3}, {0.1, 0.2, 0.3}), 1, 0, 4, 0, 0), FLICKER_PASS);

    g_flicker_settings.IgnorePST = SETTING_TICKED;
    EXPECT_TRUE(flicker_pst_plt_ok(series({5.0, 5.0, 5.0}, {0.1, 0.2, 0.3}), 0));
    EXPECT_FALSE(flicker_pst_plt_ok(series({0.1, 0.1, 0.1}, {0.1, 0.2, 0.9}), 0));
    g_flicker_settings.IgnorePLT = SETTING_TICKED;
    EXPECT_EQ(flicker_verdict_all(series({5.0, 5.0, 5.0}, {0.9, 0.9, 0.9}), 5.0, 4, 0, 0), FLICKER_FAIL_DMAX);
    g_flicker_settings.IgnorePST = SETTING_CLEAR;
    EXPECT_TRUE(flicker_pst_plt_ok(series({0.5, 0.5, 0.5}, {0.9, 0.9, 0.9}), 2));
    EXPECT_FALSE(flicker_pst_plt_ok(series({0.5, 0.5, 1.5}, {0.9, 0.9, 0.9}), 2));
}

TEST_F(FlickerJudging, ACancelledTestJudgesNoPlt) {
    g_flicker_cancelled = true;
    EXPECT_EQ(flicker_verdict_all(series({0.5, -1, -1}, {0.9, -1, -1}), 0, 4, 0, 0), FLICKER_PASS);
}

// Fewer PLT values than the period count: the final Plt does not exist yet, so it is not read
// and fails nothing; Pst is still judged.
TEST_F(FlickerJudging, AnUnsettledPltIsNotRead) {
    const ExportSeriesPair s = series({0.5, 0.6}, {0.9});
    EXPECT_FALSE(flicker_plt_settled(s));
    EXPECT_EQ(flicker_final_plt(s), -1.0);
    EXPECT_TRUE(flicker_pst_plt_ok(s, 0));
    EXPECT_EQ(flicker_verdict_all(s, 0, 4, 0, 0), FLICKER_PASS);
    EXPECT_EQ(flicker_verdict_all(series({1.5, 0.6}, {0.9}), 0, 4, 0, 0), FLICKER_FAIL);
    g_flicker_settings.IgnorePST = SETTING_TICKED;
    EXPECT_TRUE(flicker_pst_plt_ok(s, 0));
    g_flicker_settings.PLT = 0;
    EXPECT_TRUE(flicker_pst_plt_ok(series({0.5}, {}), 0));
}

TEST_F(FlickerJudging, NoResults) {
    const ExportSeriesPair s = series({0.5, 0.6, 0.7}, {0.1, 0.2});
    EXPECT_EQ(flicker_verdict_all(series({}, {}), 0, 4, 0, 0), FLICKER_NO_RESULTS);
    EXPECT_EQ(flicker_verdict_phase(series({}, {}), 0, 0, 4, 0, 0), FLICKER_NO_RESULTS);
    EXPECT_EQ(flicker_verdict_phase(s, -1, 0, 4, 0, 0), FLICKER_NO_RESULTS);
    EXPECT_EQ(flicker_verdict_phase(s, 3, 0, 4, 0, 0), FLICKER_NO_RESULTS);
    EXPECT_EQ(flicker_verdict_phase(s, 2, 0, 4, 0, 0), FLICKER_PASS);
    EXPECT_EQ(flicker_verdict_phase(series({0.5}, {0.1, 0.2, 0.3}), 2, 0, 4, 0, 0), FLICKER_NO_RESULTS);
}

// A Pst given up on (-1) is no value to judge: its period has no results, and a phase is judged on
// the periods that have one, or has none itself.
TEST_F(FlickerJudging, APstThatNeverCameIsJudgedNeitherWay) {
    struct Case {
        const char* name;
        std::vector<double> pst;
        int period;  // -1: the phase
        FlickerVerdictCode verdict;
    } const cases[] = {
        {"no Pst of the phase came", {-1, -1, -1}, -1, FLICKER_NO_RESULTS},
        {"its period", {-1, -1, -1}, 1, FLICKER_NO_RESULTS},
        {"the others judge the phase", {0.5, -1, 0.6}, -1, FLICKER_PASS},
        {"a failing one among them", {-1, 1.5, 0.6}, -1, FLICKER_FAIL},
        {"a period that has one", {-1, 1.5, 0.6}, 1, FLICKER_FAIL},
    };
    for (const Case& c : cases) {
        const ExportSeriesPair s = series(c.pst, {0.1, 0.2, 0.3});
        const FlickerVerdictCode got =
            c.period < 0 ? flicker_verdict_all(s, 0, 4, 0, 0) : flicker_verdict_phase(s, c.period, 0, 4, 0, 0);
        EXPECT_EQ(got, c.verdict) << c.name;
    }
}

// No supply is a phase none of whose readings reached a tenth of its nominal voltage: the source's
// set voltage, or 100 V when none is set. Its Psts and Plts are forgotten, another phase's kept.
TEST_F(FlickerJudging, APhaseWhoseVoltageStayedFarBelowNominalHadNoSupply) {
    const SourceSettings saved = g_source_settings;
    struct Case {
        const char* name;
        double source_volts;
        std::vector<double> vrms;
        bool unsupplied;
    } const cases[] = {
        {"no voltage at all", 0.0, {0.0, 0.02}, true},
        {"below a tenth of 100 V", 0.0, {3.0, 9.9}, true},
        {"one reading at a tenth", 0.0, {0.0, 10.0}, false},
        {"below a tenth of the source's 230 V", 230.0, {20.0}, true},
        {"an over-ranged channel reads negative", 230.0, {-250.0}, false},
        {"no reading", 230.0, {}, false},
    };
    for (const Case& c : cases) {
        g_source_settings.voltage_v = c.source_volts;
        FlickerPhaseData d;
        d.pst_list.resize(2);
        for (double v : c.vrms) {
            FlickerResultRecord r;
            r.vrms = v;
            d.pst_list[1].samples.push_back(r);
        }
        EXPECT_EQ(flicker_phase_unsupplied(d), c.unsupplied) << c.name;
    }
    g_flicker_phase_data[0] = FlickerPhaseData{};
    g_flicker_phase_data[0].pst_list.resize(1);
    g_flicker_phase_data[0].pst_list[0].samples.resize(3);  // 0 V
    g_flicker_phase_data[1] = g_flicker_phase_data[0];
    g_flicker_phase_data[1].pst_list[0].samples[1].vrms = 229.0;
    g_flicker_series[0] = series({0.2, 0.3}, {0.1, 0.2});
    g_flicker_series[1] = g_flicker_series[0];
    flicker_forget_unsupplied_results(2);
    EXPECT_EQ(g_flicker_series[0].first, (std::vector<double>{-1.0, -1.0}));
    EXPECT_EQ(g_flicker_series[0].second, (std::vector<double>{-1.0, -1.0}));
    for (int period : {0, 1}) EXPECT_FALSE(flicker_plt_shown(g_flicker_series[0], period)) << period;
    EXPECT_EQ(g_flicker_series[1].first, (std::vector<double>{0.2, 0.3}));
    EXPECT_EQ(g_flicker_series[1].second, (std::vector<double>{0.1, 0.2}));
    EXPECT_TRUE(flicker_plt_shown(g_flicker_series[1], 1));
    for (int p : {0, 1}) {
        g_flicker_phase_data[p] = FlickerPhaseData{};
        g_flicker_series[p] = ExportSeriesPair{};
    }
    g_source_settings = saved;
}

// A period's row is judged on what it shows: its Pst against its limit unless Pst is ignored, its
// Plt only on the row of the period that closed the Plt window (the only one with a Plt limit), and
// the dmax, dc and Tmax of its own period; the phase's verdict judges the closed window's Plt.
TEST_F(FlickerJudging, APeriodRowIsJudgedOnWhatItShows) {
    struct Case {
        const char* name;
        std::vector<double> pst, plt;
        std::vector<double> dc;  // of each period's readings
        bool ignore_pst, ignore_plt, stopped;
        std::vector<int> rows;
        int phase;
    } const cases[] = {
        {"a Plt in an open window fails nothing", {0.71, 0.71}, {0.71, 0.71}, {1, 1}, false, false, false,
         {FLICKER_PASS, FLICKER_FAIL}, FLICKER_FAIL},
        {"Pst ignored: the closed window's Plt alone", {1.5, 1.5}, {0.5, 0.9}, {1, 1}, true, false, false,
         {FLICKER_PASS, FLICKER_FAIL}, FLICKER_FAIL},
        {"Plt ignored", {0.5, 0.5}, {0.9, 0.9}, {1, 1}, false, true, false, {FLICKER_PASS, FLICKER_PASS},
         FLICKER_PASS},
        {"a Pst over its limit fails its row alone", {1.2, 0.5}, {1.2, 0.6}, {1, 1}, false, false, false,
         {FLICKER_FAIL, FLICKER_PASS}, FLICKER_FAIL},
        {"dc over its limit in the first period", {0.5, 0.5}, {0.5, 0.5}, {4, 1}, false, false, false,
         {FLICKER_FAIL_DC, FLICKER_PASS}, FLICKER_FAIL_DC},
        {"stopped in the last period: no window closed", {0.5, -1}, {0.9, -1}, {1, 1}, false, false, true,
         {FLICKER_PASS, FLICKER_NO_RESULTS}, FLICKER_PASS},
        {"stopped with the window closed: its Plt is judged", {0.5, 0.5}, {0.5, 0.9}, {1, 1}, false, false, true,
         {FLICKER_PASS, FLICKER_FAIL}, FLICKER_FAIL},
    };
    g_test_kind = KIND_FLICKER_2013;
    g_flicker_settings.PLT = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_flicker_settings.IgnorePST = c.ignore_pst ? SETTING_TICKED : SETTING_CLEAR;
        g_flicker_settings.IgnorePLT = c.ignore_plt ? SETTING_TICKED : SETTING_CLEAR;
        g_flicker_cancelled = c.stopped;
        FlickerPhaseData& d = g_flicker_phase_data[0];
        d = FlickerPhaseData{};
        d.pst_list.resize(2);
        for (std::size_t i = 0; i < 2; ++i) {
            FlickerResultRecord r;
            r.vrms = 230.0;
            r.dc = c.dc[i];
            d.pst_list[i].samples = {r};
            d.pst_list[i].sample_count = 1;
        }
        d.current_period = c.stopped && c.pst[1] < 0 ? 1 : 2;
        g_flicker_series[0] = series(c.pst, c.plt);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(flicker_period_code(0, i), c.rows[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(flicker_phase_code(0), c.phase);
    }
    g_flicker_phase_data[0] = FlickerPhaseData{};
    g_flicker_series[0] = ExportSeriesPair{};
}

// A period counts with the largest of its readings: the analyser's values are maxima since its
// period began, and the last reading filed may have been taken once it had begun the next.
TEST_F(FlickerJudging, MaximaOverPeriodsTakeEachPeriodsLargestReading) {
    FlickerPhaseData d;
    EXPECT_EQ(flicker_max_dc_all(d), -1.0);
    d.pst_list.resize(3);
    auto reading = [](double dmax, double dc, double tmax) {
        FlickerResultRecord r;
        r.dmax = dmax;
        r.dc = dc;
        r.tmax = tmax;
        return r;
    };
    d.pst_list[0].samples = {reading(0.5, 1.0, 0.0), reading(1.0, 2.0, 0.1), reading(0.0, 0.0, 0.0)};
    d.pst_list[2].samples = {reading(3.0, 0.5, 0.3)};
    EXPECT_EQ(flicker_max_dmax_all(d), 3.0);
    EXPECT_EQ(flicker_max_dc_all(d), 2.0);
    EXPECT_EQ(flicker_max_tmax_all(d), 0.3);
    EXPECT_EQ(flicker_max_dc_upto(d, 0), 2.0);
    EXPECT_EQ(flicker_max_dmax_upto(d, 1), 1.0);
    EXPECT_EQ(flicker_max_tmax_upto(d, 2), 0.3);
    EXPECT_EQ(flicker_max_dc_upto(d, 3), -1.0);
    EXPECT_EQ(flicker_max_dc_upto(d, -1), -1.0);
}

TEST_F(FlickerJudging, DmaxLimitAndText) {
    const struct {
        int mode;
        double limit;
        const char* text;
    } cases[] = {{1, 0, "0%"}, {2, 4, "4%"}, {3, 6, "6%"}, {4, 7, "7%"}, {0, 0, "0%"}, {5, 0, "0%"}};
    for (const auto& c : cases) {
        g_flicker_settings.MeasureMode = c.mode;
        EXPECT_EQ(flicker_dmax_limit(), c.limit) << c.mode;
        EXPECT_STREQ(flicker_dmax_limit_text(), c.text) << c.mode;
    }
}

TEST_F(FlickerJudging, ReferenceImpedanceByKindAndFrequency) {
    const struct {
        int kind;
        std::uint8_t at_60hz;
        double ohms;
    } cases[] = {
        {KIND_FLICKER_2013_3PH, 1, 0.3},      {KIND_FLICKER_2013_3PH, 0, 0.283}, {KIND_FLICKER_SIMULATION, 0, 1.0},
        {KIND_HARM_2014_2PH, 0, 0.47169},     {KIND_HARM_2014_2PH, 1, 0.49994},  {KIND_FLICKER_2013, 0, 0.47169},
        {KIND_FLICKER_2013_A2, 1, 0.49994},   {KIND_FLICKER_HC_2000_2PH, 0, 1.0},
    };
    for (const auto& c : cases) {
        g_test_kind = c.kind;
        g_ztest_60hz = c.at_60hz;
        EXPECT_DOUBLE_EQ(flicker_reference_impedance(), c.ohms) << c.kind;
    }
    g_test_kind = KIND_FLICKER_2013;
    g_ztest_60hz = 0;
    g_ztest_value = 0.5;
    EXPECT_DOUBLE_EQ(flicker_zref_ratio(), 0.47169 / 0.5);
}

TEST_F(FlickerJudging, ZmaxIsTheSmallestCandidate) {
    g_test_kind = KIND_FLICKER_2013;  // Zref 0.47169 at 50 Hz
    const ExportSeriesPair s = series({0.3, 0.5, 0.4}, {0.2, 0.3, 0.4});
    EXPECT_NEAR(flicker_zmax_compute(s, 3.0, 4.0, 2.0), 0.6289, 5e-5);
    EXPECT_NEAR(flicker_zmax_compute(s, 3.0, 0.0, 2.0), 0.7783, 5e-5);
    // Only the Pst and Plt candidates: 1.3341 and 0.9771.
    EXPECT_NEAR(flicker_zmax_compute(s, 0.0, 4.0, 0.0), 0.9771, 5e-5);
    g_flicker_settings.IgnorePLT = SETTING_TICKED;
    EXPECT_NEAR(flicker_zmax_compute(s, 0.0, 4.0, 0.0), 1.3341, 5e-5);
    g_flicker_settings.IgnorePST = SETTING_TICKED;
    EXPECT_TRUE(std::isinf(flicker_zmax_compute(s, 0.0, 4.0, 0.0)));
    g_flicker_settings.IgnorePLT = SETTING_CLEAR;
    EXPECT_TRUE(std::isinf(flicker_zmax_compute(series({0.5}, {0.4}), 0.0, 4.0, 0.0)));  // Plt not settled
    g_flicker_cancelled = true;
    EXPECT_TRUE(std::isinf(flicker_zmax_compute(s, 0.0, 4.0, 0.0)));
}

TEST_F(FlickerJudging, InrushCapOnlyLowersAndOnlyWhereAllowed) {
    EXPECT_FALSE(inrush_eval_has_result());
    g_inrush_eval_ripple = 0.1;
    EXPECT_TRUE(inrush_eval_has_result());
    EXPECT_TRUE(inrush_eval_within_limits());
    g_inrush_eval_current = 21.0;
    EXPECT_FALSE(inrush_eval_within_limits());
    g_inrush_eval_current = 20.0;
    g_inrush_eval_ripple = 1.5;
    EXPECT_FALSE(inrush_eval_within_limits());

    g_inrush_summary.peak_dc[1] = 1.0;
    g_inrush_summary.peak_tmax[1] = 0.9;
    double dc = 4.0, tmax = 0.2;
    g_inrush_summary.test_count = 23;
    flicker_inrush_cap(1, dc, tmax);
    EXPECT_EQ(dc, 4.0);
    g_inrush_summary.test_count = 24;
    EXPECT_TRUE(inrush_switching_complete());
    flicker_inrush_cap(1, dc, tmax);
    EXPECT_EQ(dc, 1.0);
    EXPECT_EQ(tmax, 0.2);
    dc = 4.0;
    g_test_kind = KIND_FLICKER_2013;  // earlier edition: never capped
    flicker_inrush_cap(1, dc, tmax);
    EXPECT_EQ(dc, 4.0);
}

// The words and tone of a phase's verdict line, which the window and every report give it.
TEST(FlickerVerdictLine, WordsAndToneOfAFlickerPhase) {
    using Tone = FlickerVerdictTone;
    struct Case {
        const char* name;
        FlickerVerdictInputs in;
        const char* text;
        Tone tone;
    };
    auto with = [](auto change) {
        FlickerVerdictInputs in;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"pass", with([](auto& i) { i.code = 1; }), "PASS", Tone::pass},
        {"dc failed", with([](auto& i) { i.code = -2; }), "FAIL DC", Tone::fail},
        {"dmax failed", with([](auto& i) { i.code = -1; }), "FAIL DMAX", Tone::fail},
        // A phase without results is undecided, not coloured as a failure.
        {"no results", with([](auto& i) { i.code = -4; }), "NO RESULTS", Tone::undecided},
        {"inrush failed", with([](auto& i) { i.code = 1; i.inrush = InrushOutcome::fail; }), "FAIL INRUSH", Tone::fail},
        {"inrush passed", with([](auto& i) { i.code = 1; i.inrush = InrushOutcome::pass; }), "PASS", Tone::pass},
        {"inrush switchings stopped short",
         with([](auto& i) { i.code = 1; i.doubt = FlickerDoubt::inrush_incomplete; }), "INVALID - PASS", Tone::undecided},
        {"failed, ended early", with([](auto& i) { i.code = 0; i.doubt = FlickerDoubt::ended_early; }),
         "INVALID - FAIL", Tone::undecided},
        {"failed with Zmax", with([](auto& i) { i.code = 0; i.zmax_done = true; }), "PASS*", Tone::pass},
        {"dmax failed with Zmax", with([](auto& i) { i.code = -1; i.zmax_done = true; }), "PASS*", Tone::pass},
        // A Zmax never turns an invalid, missing or inrush-failed result into a pass.
        {"invalid with Zmax",
         with([](auto& i) { i.code = 0; i.zmax_done = true; i.doubt = FlickerDoubt::filters_skipped; }),
         "INVALID - FAIL", Tone::undecided},
        {"no results with Zmax", with([](auto& i) { i.code = -4; i.zmax_done = true; }), "NO RESULTS", Tone::undecided},
        {"inrush failed with Zmax",
         with([](auto& i) { i.code = -3; i.zmax_done = true; i.inrush = InrushOutcome::fail; }), "FAIL TMAX", Tone::fail},
    };
    for (const Case& c : cases) {
        const FlickerVerdictLine line = flicker_verdict_line_of(c.in);
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.tone, c.tone) << c.name;
        EXPECT_EQ(line.marked, c.in.doubt != FlickerDoubt::none) << c.name;
    }
}

// A phase reported on its inrush results alone is judged on them: marked only where its data are in
// doubt, and without results where no switching was averaged.
TEST(FlickerVerdictLine, AnInrushOnlyPhaseJudgesTheInrush) {
    FlickerVerdictInputs in;
    in.inrush_only = true;
    in.inrush_present = true;
    in.inrush_count = 10;
    in.inrush = InrushOutcome::pass;
    in.code = 0;
    in.zmax_done = true;  // the footnote may show, the verdict has no star
    EXPECT_EQ(flicker_verdict_line_of(in).text, "PASS - INCOMPLETE");
    in.doubt = FlickerDoubt::inrush_incomplete;  // the switchings' own count says so already
    EXPECT_EQ(flicker_verdict_line_of(in).text, "PASS - INCOMPLETE");
    in.inrush_count = 24;
    in.doubt = FlickerDoubt::none;
    EXPECT_EQ(flicker_verdict_line_of(in).text, "PASS");
    in.inrush = InrushOutcome::fail;
    in.doubt = FlickerDoubt::phase_not_measured;
    EXPECT_EQ(flicker_verdict_line_of(in).text, "INVALID - FAIL");
    EXPECT_EQ(flicker_verdict_line_of(in).tone, FlickerVerdictTone::undecided);
    in.doubt = FlickerDoubt::none;
    in.inrush_count = 1;
    in.inrush = InrushOutcome::none;
    EXPECT_EQ(flicker_verdict_line_of(in).text, "NO RESULTS - INCOMPLETE");
    EXPECT_EQ(flicker_verdict_line_of(in).tone, FlickerVerdictTone::undecided);
    in = FlickerVerdictInputs{};
    in.inrush_only = true;  // an entered evaluation alone, not exempt
    in.inrush = InrushOutcome::fail;
    EXPECT_EQ(flicker_verdict_line_of(in).text, "FAIL");
}

// The inrush outcome of a phase: the switchings' average against the dmax limit, none while no
// switching is averaged, and the evaluation where it exempts or stands alone.
TEST_F(FlickerJudging, TheInrushOutcomeNeedsAnAverageOrAnEvaluation) {
    struct Case {
        const char* name;
        int switchings;
        double eval_current;
        int measure_mode;
        InrushOutcome outcome;
        const char* results;
    } const cases[] = {
        {"nothing", 0, 0.0, 2, InrushOutcome::none, "Phase1: N/A - INCOMPLETE"},
        {"one switching: nothing averaged", 1, 0.0, 2, InrushOutcome::none, "Phase1: N/A - INCOMPLETE"},
        {"one switching, no dmax limit", 1, 0.0, 1, InrushOutcome::none, "Phase1: N/A - INCOMPLETE"},
        {"one switching, exempting evaluation", 1, 12.0, 2, InrushOutcome::pass, "Phase1: Pass - INCOMPLETE"},
        {"three switchings within 4 %", 3, 0.0, 2, InrushOutcome::pass, "Phase1: Pass - INCOMPLETE"},
        {"three switchings, no dmax limit", 3, 0.0, 1, InrushOutcome::pass, "Phase1: Pass - INCOMPLETE"},
        {"24 switchings over 4 %", 24, 0.0, 2, InrushOutcome::fail, "Phase1: Fail"},
        {"an evaluation alone, not exempt", 0, 25.0, 2, InrushOutcome::fail, "Phase1: Fail - INCOMPLETE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_inrush_summary = InrushSummary{};
        g_inrush_summary.test_count = c.switchings;
        // The middle switchings at 3 %, or at 5 % when all 24 were made; the first the lowest, the last the highest.
        for (int t = 0; t < c.switchings; ++t) g_inrush_summary.dmax[0][t] = c.switchings == 24 ? 5.0 : 3.0;
        g_inrush_summary.highest_test[0] = c.switchings > 0 ? c.switchings - 1 : 0;
        g_inrush_eval_current = c.eval_current;
        g_flicker_settings.MeasureMode = c.measure_mode;
        EXPECT_EQ(inrush_outcome(0), c.outcome);
        EXPECT_EQ(inrush_results_text(0), c.results);
    }
}

}  // namespace
