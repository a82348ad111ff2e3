// A harmonics series held in memory in place of the cache files, with the settings the
// evaluation reads saved and restored around each test.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "testrun/harm_summary.h"
#include "testrun/harm_test_record.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

class HarmSeries : public ::testing::Test {
public:
    static std::map<int, HarmTestRecord>& store() {
        static std::map<int, HarmTestRecord> tests;
        return tests;
    }
    static int& loads() {
        static int count = 0;
        return count;
    }
    static bool load(int n) {
        ++loads();
        auto it = store().find(n);
        if (it == store().end()) return false;
        g_harm_loaded_test = it->second;
        return true;
    }

protected:
    void SetUp() override {
        saved_kind_ = g_test_kind;
        saved_set_ = g_standard_set;
        saved_settings_ = g_harmonics_settings;
        saved_override_ = g_iec60974_override;
        g_test_kind = KIND_HARM_2018;
        g_standard_set = STANDARD_IEC;
        g_harmonics_settings = HarmonicsSettings{};
        g_harmonics_settings.Class = 1;
        g_harmonics_settings.Mode = 1;
        g_harmonics_settings.VerifySource = 1;
        g_iec60974_override = 0;
        store().clear();
        loads() = 0;
        g_harm_live_test = HarmTestRecord{};
        g_harm_loaded_test = HarmTestRecord{};
        g_current_test = &g_harm_live_test;
        g_harm_test_count = 0;
        g_harm_current_test_index = 1;
        program_loader_ = harm_set_stored_test_loader(&HarmSeries::load);
    }
    void TearDown() override {
        harm_set_stored_test_loader(program_loader_);
        g_test_kind = saved_kind_;
        g_standard_set = saved_set_;
        g_harmonics_settings = saved_settings_;
        g_iec60974_override = saved_override_;
        g_current_test = &g_harm_live_test;
        g_harm_test_count = 0;
        g_harm_current_test_index = 0;
    }

    // Appends one single-phase window whose current, H1 and the given orders are set, and
    // keeps the sums, count and maxima as the record take-in would.
    static void add_window(HarmTestRecord& t, double arms, double h1, std::initializer_list<std::pair<int, double>> orders,
                           int phase = 0) {
        HarmonicSample s;
        s.values[HV_CURRENT_RMS] = arms;
        s.values[harm_order_value(1)] = h1;
        for (const auto& o : orders) s.values[harm_order_value(o.first)] = o.second;
        t.records.push_back(s);
        if (phase == 0) ++t.record_count;
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            t.sum[phase].values[v] += s.values[v];
            t.maximum[phase].values[v] = std::max(t.maximum[phase].values[v], s.values[v]);
        }
        ++t.sum_count[phase];
    }

private:
    int saved_kind_ = 0;
    int saved_set_ = 0;
    HarmonicsSettings saved_settings_{};
    std::uint8_t saved_override_ = 0;
    HarmStoredTestLoader program_loader_ = nullptr;  // the cache files' own, put back after
};
