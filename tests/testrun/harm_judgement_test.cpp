// Whether a harmonics phase is judged: no supply, equipment not detected, the 75 W rule; over one
// test and over a report's series.
#include <gtest/gtest.h>

#include <vector>
#include <string>

#include "comms/source_settings.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

class HarmJudged : public ::testing::Test {
protected:
    void SetUp() override {
        saved_kind_ = g_test_kind;
        saved_settings_ = g_harmonics_settings;
        saved_source_ = g_source_settings;
        g_test_kind = KIND_HARM_2018;
        g_harmonics_settings = HarmonicsSettings{};
        g_harmonics_settings.Class = HARM_CLASS_A;
        g_harmonics_settings.Mode = 1;
        g_source_settings = SourceSettings{};
        g_harm_dut_override = false;
    }
    void TearDown() override {
        g_test_kind = saved_kind_;
        g_harmonics_settings = saved_settings_;
        g_source_settings = saved_source_;
        g_harm_dut_override = false;
    }

    // A one-window test whose phase peaked at these volts and watts.
    static HarmTestRecord peaked(double vrms, double watts) {
        HarmTestRecord t;
        HarmonicSample s;
        s.values[HV_VOLTAGE_RMS] = vrms;
        s.values[HV_ACTIVE_POWER] = watts;
        t.records.push_back(s);
        t.record_count = 1;
        t.maximum[0] = s;
        return t;
    }

    int saved_kind_ = 0;
    HarmonicsSettings saved_settings_;
    SourceSettings saved_source_;
};

TEST_F(HarmJudged, EachReasonInItsPlace) {
    struct Case {
        const char* what;
        int cls, mode;
        double specified_watts, source_volts, vrms, watts;
        bool dut_override;
        HarmUnjudged expected;
    } const cases[] = {
        {"a 500 W load on 230 V", HARM_CLASS_A, 1, 0, 230, 230, 500, false, HarmUnjudged::none},
        {"no volts at all", HARM_CLASS_A, 1, 0, 0, 0, 0, false, HarmUnjudged::no_supply},
        {"no supply outranks the 75 W rule and the override", HARM_CLASS_A, 1, 0, 0, 0, 0, true, HarmUnjudged::no_supply},
        {"a tenth of the set source voltage is a supply", HARM_CLASS_A, 1, 0, 230, 23, 500, false, HarmUnjudged::none},
        {"below a tenth of it is none", HARM_CLASS_A, 1, 0, 230, 22.9, 500, false, HarmUnjudged::no_supply},
        {"without a set source, 10 V of the lowest mains", HARM_CLASS_A, 1, 0, 0, 9.9, 500, false, HarmUnjudged::no_supply},
        {"the override says the equipment was not detected", HARM_CLASS_A, 1, 0, 230, 230, 20, true, HarmUnjudged::invalid_dut},
        {"20 W of Class A", HARM_CLASS_A, 1, 0, 230, 230, 20, false, HarmUnjudged::below_75w},
        {"74.9 W of Class D", HARM_CLASS_D, 1, 0, 230, 230, 74.9, false, HarmUnjudged::below_75w},
        {"75 W or less has no limits", HARM_CLASS_D, 1, 0, 230, 230, 75, false, HarmUnjudged::below_75w},
        {"just above 75 W is judged", HARM_CLASS_D, 1, 0, 230, 230, 75.01, false, HarmUnjudged::none},
        {"lighting is judged at any power", HARM_CLASS_C, 1, 0, 230, 230, 20, false, HarmUnjudged::none},
        {"C - THD too", HARM_CLASS_C_THD, 1, 0, 230, 230, 20, false, HarmUnjudged::none},
        {"a fridge by its specified power", HARM_CLASS_D_FRIDGE, 1, 70, 230, 230, 150, false, HarmUnjudged::below_75w},
        {"specified within 10 % of measured decides", HARM_CLASS_A, 2, 80, 230, 230, 73, false, HarmUnjudged::none},
        {"specified further off does not", HARM_CLASS_A, 2, 60, 230, 230, 80, false, HarmUnjudged::none},
        {"specified at 90 % of 80 W counts", HARM_CLASS_A, 2, 72, 230, 230, 80, false, HarmUnjudged::below_75w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_harmonics_settings.Class = c.cls;
        g_harmonics_settings.Mode = c.mode;
        g_harmonics_settings.Watts = c.specified_watts;
        g_source_settings.voltage_v = c.source_volts;
        g_harm_dut_override = c.dut_override;
        EXPECT_EQ(harm_test_judgement(peaked(c.vrms, c.watts), 0).why(), c.expected);
    }
}

TEST_F(HarmJudged, ATestWithoutReadingsIsNoTestWithoutSupply) {
    const HarmJudgement j = harm_test_judgement(HarmTestRecord{}, 0);
    EXPECT_FALSE(j.no_supply) << "nothing was measured yet";
}

TEST_F(HarmJudged, EachReasonHasWordsInTheUndecidedTone) {
    struct Case {
        HarmUnjudged why;
        const char* verdict;
        const char* tile;
    } const cases[] = {
        {HarmUnjudged::no_supply, "Phase 2: NO SUPPLY MEASURED", "NO SUPPLY"},
        {HarmUnjudged::supply_late, "Phase 2: NO SUPPLY AT START", "NO SUPPLY"},
        {HarmUnjudged::supply_lost, "Phase 2: SUPPLY LOST", "SUPPLY LOST"},
        {HarmUnjudged::invalid_dut, "Test - N/A. Invalid DUT", "INVALID DUT"},
        {HarmUnjudged::below_75w, "Test - N/A. Rated Power < 75W", "N/A < 75W"},
    };
    for (const Case& c : cases) {
        const HarmReportVerdict v = harm_unjudged_verdict(c.why, 1);
        EXPECT_EQ(v.text, c.verdict);
        EXPECT_EQ(v.tone, HarmVerdictTone::undecided);
        EXPECT_STREQ(harm_unjudged_tile_words(c.why), c.tile);
    }
}

// A report judges the series: one test of it measured without a supply throughout leaves the
// whole series unjudged, naming that test, and the 75 W rule reads the largest power of every test.
TEST_F(HarmJudged, ASeriesIsUnjudgedByAnyTestWithoutSupplyThroughout) {
    g_source_settings.voltage_v = 230;
    auto facts = [](int number, HarmSupplyFault fault, double watts) {
        HarmTestFacts f;
        f.number = number;
        f.supply.fault = fault;
        f.supply.at_ms = 27000;
        f.peak_watts = watts;
        return f;
    };
    const std::vector<HarmTestFacts> held = {facts(1, HarmSupplyFault::none, 500), facts(2, HarmSupplyFault::none, 500)};
    EXPECT_EQ(harm_series_judgement(held, 500).why(), HarmUnjudged::none);
    EXPECT_EQ(harm_series_judgement(held, 20).why(), HarmUnjudged::below_75w);

    const std::vector<HarmTestFacts> lost = {facts(1, HarmSupplyFault::none, 500), facts(2, HarmSupplyFault::lost, 500),
                                             facts(3, HarmSupplyFault::never, 0)};
    const HarmJudgement j = harm_series_judgement(lost, 500);
    EXPECT_EQ(j.why(), HarmUnjudged::supply_lost) << "the first test without its supply decides";
    EXPECT_EQ(j.supply_test, 2);
    EXPECT_EQ(harm_supply_note(j).rfind("Not judged: the supply was lost after 27.000 s of test 2: ", 0), 0u)
        << harm_supply_note(j);
    EXPECT_EQ(harm_order_status_words(j, false, "PASS"), "N/A - SUPPLY LOST");
    EXPECT_EQ(harm_order_status_words(j, true, "PASS"), "N/A - SUPPLY LOST");

    // A test judged alone names no test number.
    const HarmJudgement alone = harm_series_judgement({facts(1, HarmSupplyFault::late, 500)}, 500);
    EXPECT_EQ(alone.supply_test, 0);
    EXPECT_EQ(harm_supply_note(alone).rfind("Not judged: no supply was measured for the first 27.000 s of the test, ", 0),
              0u)
        << harm_supply_note(alone);
    EXPECT_EQ(harm_order_status_words(alone, false, "PASS"), "N/A - NO SUPPLY");
    // A report of a waveform capture alone has no tests: nothing says no supply.
    EXPECT_EQ(harm_series_judgement({}, 0).why(), HarmUnjudged::below_75w);
}

} // namespace
