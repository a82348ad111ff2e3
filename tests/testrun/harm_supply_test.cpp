// Whether a harmonics test had its supply throughout: never, late, lost, held, window by window,
// as a run takes its windows in and as a test of three phases stores them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/source_settings.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_supply.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr std::uint64_t kWindowMs = 200;

class HarmSupply : public ::testing::Test {
protected:
    void SetUp() override {
        saved_kind_ = g_test_kind;
        saved_source_ = g_source_settings;
        saved_settings_ = g_harmonics_settings;
        g_test_kind = KIND_HARM_2018;
        g_harmonics_settings = HarmonicsSettings{};
        g_source_settings = SourceSettings{};
        g_source_settings.voltage_v = 230;  // a supply reads 23 V or more
    }
    void TearDown() override {
        g_test_kind = saved_kind_;
        g_source_settings = saved_source_;
        g_harmonics_settings = saved_settings_;
    }

    // Appends one window of one phase per voltage, a window apart.
    static void take_in(HarmTestRecord& t, const std::vector<double>& volts) {
        for (double v : volts) {
            HarmonicSample s;
            s.time_ms = 1000 + kWindowMs * static_cast<std::uint64_t>(t.record_count);
            s.values[HV_VOLTAGE_RMS] = v;
            t.records.push_back(s);
            ++t.record_count;
        }
    }

    int saved_kind_ = 0;
    SourceSettings saved_source_;
    HarmonicsSettings saved_settings_;
};

TEST_F(HarmSupply, EveryWindowCountsNotOnlyTheLargest) {
    struct Case {
        const char* what;
        std::vector<double> volts;
        HarmSupplyFault fault;
        int first_without, lost_at;
    } const cases[] = {
        {"held throughout", {230, 231, 229}, HarmSupplyFault::none, -1, -1},
        {"over-ranged reads negative: still a supply", {230, -400, 230}, HarmSupplyFault::none, -1, -1},
        {"a tenth of the nominal is a supply", {23, 23, 23}, HarmSupplyFault::none, -1, -1},
        {"never", {0, 0.5, 0}, HarmSupplyFault::never, 0, -1},
        {"switched on late", {0, 0, 230, 230}, HarmSupplyFault::late, 0, -1},
        {"late, then lost again", {0, 230, 0}, HarmSupplyFault::late, 0, 2},
        {"lost part-way", {230, 230, 230, 0, 0}, HarmSupplyFault::lost, 3, 3},
        {"lost in the last window", {230, 230, 22.9}, HarmSupplyFault::lost, 2, 2},
        {"lost and back", {230, 0, 230}, HarmSupplyFault::lost, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HarmTestRecord t;
        take_in(t, c.volts);
        const HarmSupplyHistory h = harm_supply_history(t, 0);
        EXPECT_EQ(h.fault(), c.fault);
        EXPECT_EQ(h.windows, static_cast<int>(c.volts.size()));
        EXPECT_EQ(h.first_without, c.first_without);
        EXPECT_EQ(h.lost_at, c.lost_at);
        EXPECT_EQ(harm_test_judgement(t, 0).no_supply, c.fault != HarmSupplyFault::none);
    }
    EXPECT_EQ(harm_supply_history(HarmTestRecord{}, 0).fault(), HarmSupplyFault::none) << "nothing measured yet";
}

// A run's test is asked about after every window: the window that loses the supply counts the
// moment it is taken in, and the time named is the test time the supply lasted.
TEST_F(HarmSupply, ARunningTestLosesItsSupplyAtTheWindowThatHasNone) {
    HarmTestRecord t;
    take_in(t, {230, 230, 230});
    EXPECT_EQ(harm_supply_event(t, 0).fault, HarmSupplyFault::none);
    take_in(t, {0});
    HarmSupplyEvent e = harm_supply_event(t, 0);
    EXPECT_EQ(e.fault, HarmSupplyFault::lost);
    EXPECT_EQ(e.at_ms, 3 * kWindowMs) << "three windows measured with it";
    EXPECT_EQ(harm_supply_event_text(e), "The supply was lost after 0.600 s of the test");
    take_in(t, {230, 230});
    e = harm_supply_event(t, 0);
    EXPECT_EQ(e.fault, HarmSupplyFault::lost) << "a supply that came back does not make the test whole";
    EXPECT_EQ(e.at_ms, 3 * kWindowMs);

    // The same test read afresh, as a file opened again reads it, says the same.
    HarmTestRecord reread;
    take_in(reread, {230, 230, 230, 0, 230, 230});
    EXPECT_EQ(harm_supply_event(reread, 0).fault, e.fault);
    EXPECT_EQ(harm_supply_event(reread, 0).at_ms, e.at_ms);
}

// The records of a three-phase test lie window by window, phase after phase: each phase is read
// apart, so one phase without its supply leaves the others judged.
TEST_F(HarmSupply, EachPhaseOfAThreePhaseTestIsReadApart) {
    g_test_kind = KIND_HARM_2018_3PH;
    HarmTestRecord t;
    for (int w = 0; w < 4; ++w) {
        for (int p = 0; p < 3; ++p) {
            HarmonicSample s;
            s.time_ms = 1000 + kWindowMs * static_cast<std::uint64_t>(w);
            s.values[HV_VOLTAGE_RMS] = (p == 1 && w >= 2) ? 0.0 : 230.0;
            t.records.push_back(s);
        }
        ++t.record_count;
    }
    EXPECT_EQ(harm_supply_history(t, 0).fault(), HarmSupplyFault::none);
    EXPECT_EQ(harm_supply_history(t, 1).fault(), HarmSupplyFault::lost);
    EXPECT_EQ(harm_supply_history(t, 1).lost_at, 2);
    EXPECT_EQ(harm_supply_history(t, 2).fault(), HarmSupplyFault::none);
}

} // namespace
