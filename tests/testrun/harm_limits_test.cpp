// Harmonic current limits by class and edition, the JIS rules, the IEC 61000-3-12 tables with
// their Rsce interpolation and the supply-source limits. Table values were checked against the
// published IEC 61000-3-2 tables (Class A/B/C/D) and IEC 61000-3-12 tables 2 to 5.
#include <gtest/gtest.h>

#include "testrun/harm_limits.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

class LimitSettings : public ::testing::Test {
protected:
    void SetUp() override {
        saved_kind_ = g_test_kind;
        saved_set_ = g_standard_set;
        saved_settings_ = g_harmonics_settings;
        g_test_kind = KIND_HARM_2018;
        g_standard_set = STANDARD_IEC;
        g_harmonics_settings = HarmonicsSettings{};
    }
    void TearDown() override {
        g_test_kind = saved_kind_;
        g_standard_set = saved_set_;
        g_harmonics_settings = saved_settings_;
    }

private:
    int saved_kind_ = 0;
    int saved_set_ = 0;
    HarmonicsSettings saved_settings_{};
};

struct IecCase {
    const char* what;
    int kind;
    int cls;
    int n;
    double iin, i1, pf, watts;
    double expected;
};

// Every class of both editions, with the worked examples of the limit rules.
const IecCase k_iec_cases[] = {
    {"A order 1 has no limit", KIND_HARM_2014, HARM_CLASS_A, 1, 1, 1, 1, 100, 0.0},
    {"A order 2", KIND_HARM_2014, HARM_CLASS_A, 2, 1, 1, 1, 100, 1.08},
    {"A order 3", KIND_HARM_2014, HARM_CLASS_A, 3, 1, 1, 1, 100, 2.3},
    {"A order 8 even rule", KIND_HARM_2014, HARM_CLASS_A, 8, 1, 1, 1, 100, 0.23},
    {"A order 13", KIND_HARM_2018, HARM_CLASS_A, 13, 1, 1, 1, 100, 0.21},
    {"A order 21 odd rule", KIND_HARM_2018, HARM_CLASS_A, 21, 1, 1, 1, 100, 0.15 * 15 / 21},
    {"A order 40", KIND_HARM_2018, HARM_CLASS_A, 40, 1, 1, 1, 100, 0.046},
    {"A 300 A lifts small rows to 0.6 %", KIND_HARM_2018, HARM_CLASS_A, 5, 300, 1, 1, 100, 1.8},
    {"A 300 A keeps order 3", KIND_HARM_2018, HARM_CLASS_A, 3, 300, 1, 1, 100, 2.3},
    {"A order 39 at 5 mA floor", KIND_HARM_2018, HARM_CLASS_A, 39, 0.1, 1, 1, 100, 0.15 * 15 / 39},
    {"C dimmer follows A", KIND_HARM_2018, HARM_CLASS_C_DIMMER, 7, 1, 1, 1, 100, 0.77},
    {"B is 1.5 x A", KIND_HARM_2014, HARM_CLASS_B, 3, 1, 1, 1, 100, 3.45},
    {"B at 300 A floors before the factor", KIND_HARM_2014, HARM_CLASS_B, 5, 300, 1, 1, 100, 2.7},
    {"C order 3 by power factor", KIND_HARM_2018, HARM_CLASS_C, 3, 1, 1, 0.95, 100, 0.285},
    {"C order 3 fixed on 2018+A1", KIND_HARM_2018_A1, HARM_CLASS_C, 3, 1, 1, 0.95, 100, 0.27},
    {"C order 3 fixed on 2018+A1 2-ph", KIND_HARM_2018_A1_2PH, HARM_CLASS_C, 3, 1, 1, 0.95, 100, 0.27},
    {"C order 4 none", KIND_HARM_2018, HARM_CLASS_C, 4, 1, 1, 0.95, 100, 0.0},
    {"C order 2", KIND_HARM_2018, HARM_CLASS_C, 2, 1, 1, 0.95, 100, 0.02},
    {"C order 5", KIND_HARM_2018, HARM_CLASS_C, 5, 1, 1, 0.95, 100, 0.10},
    {"C order 9", KIND_HARM_2018, HARM_CLASS_C, 9, 1, 1, 0.95, 100, 0.05},
    {"C order 39", KIND_HARM_2018, HARM_CLASS_C, 39, 1, 1, 0.95, 100, 0.03},
    {"C at 20 W uses D per watt", KIND_HARM_2018, HARM_CLASS_C, 3, 0.1, 1, 0.95, 20, 0.068},
    {"C at 20 W lifted to 0.6 %", KIND_HARM_2018, HARM_CLASS_C, 3, 20, 1, 0.95, 20, 0.12},
    {"D 1000 W order 3 capped", KIND_HARM_2014, HARM_CLASS_D, 3, 4, 4, 1, 1000, 2.3},
    {"D 1000 W order 13 capped by A", KIND_HARM_2014, HARM_CLASS_D, 13, 4, 4, 1, 1000, 0.21},
    {"D 100 W order 5", KIND_HARM_2018, HARM_CLASS_D, 5, 0.5, 0.5, 1, 100, 0.19},
    {"D 100 W order 21", KIND_HARM_2018, HARM_CLASS_D, 21, 0.5, 0.5, 1, 100, 0.385 / 21},
    {"D even order none", KIND_HARM_2018, HARM_CLASS_D, 4, 0.5, 0.5, 1, 100, 0.0},
    {"D fridge follows D", KIND_HARM_2018, HARM_CLASS_D_FRIDGE, 7, 0.5, 0.5, 1, 100, 0.1},
    {"C waveform order 3", KIND_HARM_2018, HARM_CLASS_C_WAVEFORM, 3, 1, 0.2, 1, 20, 0.172},
    {"C waveform order 5 at 5 mA", KIND_HARM_2018, HARM_CLASS_C_WAVEFORM, 5, 1, 0.001, 1, 20, 0.005},
    {"C waveform order 7 none", KIND_HARM_2018, HARM_CLASS_C_WAVEFORM, 7, 1, 0.2, 1, 20, 0.0},
    {"C THD order 13 none", KIND_HARM_2018, HARM_CLASS_C_THD, 13, 1, 1, 1, 20, 0.0},
    {"C THD order 2", KIND_HARM_2018, HARM_CLASS_C_THD, 2, 1, 1, 1, 20, 0.05},
    {"C THD order 2 at 5 mA", KIND_HARM_2018, HARM_CLASS_C_THD, 2, 1, 0.05, 1, 20, 0.005},
    {"C THD order 7", KIND_HARM_2018, HARM_CLASS_C_THD, 7, 1, 1, 1, 20, 0.30},
    {"A >600W has no IEC rule", KIND_HARM_2018, HARM_CLASS_A_600W, 3, 1, 1, 1, 1000, 0.0},
    {"order 41 none", KIND_HARM_2018, HARM_CLASS_A, 41, 1, 1, 1, 100, 0.0},
};

TEST_F(LimitSettings, IecClassRules) {
    for (const IecCase& c : k_iec_cases) {
        g_test_kind = c.kind;
        EXPECT_NEAR(harm_current_limit(c.n, c.cls, c.iin, c.i1, c.pf, c.watts, false), c.expected, 1e-9) << c.what;
    }
}

TEST_F(LimitSettings, BsEnUsesTheIecRules) {
    g_standard_set = STANDARD_BSEN;
    EXPECT_DOUBLE_EQ(harm_current_limit(3, HARM_CLASS_A, 1, 1, 1, 100, false), 2.3);
}

struct JisCase {
    const char* what;
    int kind;
    int vnom;
    int cls;
    int n;
    double watts;
    double expected;
};

const JisCase k_jis_cases[] = {
    {"A 100 V", KIND_HARM_2018, 100, HARM_CLASS_A, 3, 100, 5.29},
    {"A 100 V order 1", KIND_HARM_2018, 100, HARM_CLASS_A, 1, 100, 0.0},
    {"A three-phase 200 V", KIND_HARM_2018_3PH, 200, HARM_CLASS_A, 3, 100, 4.6},
    {"B three-phase 200 V", KIND_HARM_2018_3PH, 200, HARM_CLASS_B, 3, 100, 6.9},
    {"dimmer single-phase 200 V", KIND_HARM_2018, 200, HARM_CLASS_C_DIMMER, 3, 100, 1.15 * 2.3},
    {"D 100 V 1000 W order 13 capped", KIND_HARM_2018, 100, HARM_CLASS_D, 13, 1000, 2.3 * 0.21},
    {"D 100 V 1000 W order 3 capped", KIND_HARM_2018, 100, HARM_CLASS_D, 3, 1000, 2.3 * 2.3},
    {"D 100 V 100 W order 5", KIND_HARM_2018, 100, HARM_CLASS_D, 5, 100, 2.3 * 0.19},
    {"D even none", KIND_HARM_2018, 100, HARM_CLASS_D, 6, 100, 0.0},
    {"A>600W at 1600 W order 3", KIND_HARM_2018, 230, HARM_CLASS_A_600W, 3, 1600, 2.3 + 2.83},
    {"A>600W at 1600 W order 8", KIND_HARM_2018, 230, HARM_CLASS_A_600W, 8, 1600, 0.23 + 0.09},
    {"A>600W at 1600 W order 15", KIND_HARM_2018, 230, HARM_CLASS_A_600W, 15, 1600, 0.35},
    {"A>600W three-phase 200 V order 2", KIND_HARM_2018_3PH, 200, HARM_CLASS_A_600W, 2, 600, 2 * 1.08},
    {"A>600W below 600 W not clamped", KIND_HARM_2018, 230, HARM_CLASS_A_600W, 3, 500, 2.3 - 0.283},
    {"C waveform not scaled", KIND_HARM_2018, 100, HARM_CLASS_C_WAVEFORM, 3, 20, 0.86},
    {"C at 20 W gets JIS class D", KIND_HARM_2018, 100, HARM_CLASS_C, 3, 20, 2.3 * 0.068},
    {"C at 100 W falls back to IEC", KIND_HARM_2018, 100, HARM_CLASS_C, 5, 100, 0.10},
};

TEST_F(LimitSettings, JisRules) {
    g_standard_set = STANDARD_JIS;
    for (const JisCase& c : k_jis_cases) {
        g_test_kind = c.kind;
        g_harmonics_settings.VNom = c.vnom;
        EXPECT_NEAR(harm_current_limit(c.n, c.cls, 1.0, 1.0, 1.0, c.watts, false), c.expected, 1e-9) << c.what;
    }
}

TEST_F(LimitSettings, ForceIecIgnoresTheJisSet) {
    g_standard_set = STANDARD_JIS;
    g_harmonics_settings.VNom = 100;
    EXPECT_DOUBLE_EQ(harm_current_limit(3, HARM_CLASS_A, 1, 1, 1, 100, true), 2.3);
}

TEST(PohcAverage, RootSumOfSquaredOddAverages) {
    HarmonicSample sum;
    EXPECT_EQ(harm_pohc_average(sum, 0), 0.0);
    sum.values[harm_order_value(21)] = 6.0;  // average 3 over two records
    sum.values[harm_order_value(23)] = 8.0;  // average 4
    sum.values[harm_order_value(22)] = 100.0;  // even orders do not count
    EXPECT_DOUBLE_EQ(harm_pohc_average(sum, 2), 5.0);
}

struct RowCase {
    const char* what;
    int type, rsce, order;
    int quantity;
    double low, high;
};

const RowCase k_row_cases[] = {
    {"T2 100 rows", 1, 100, 5, IEC312_ROW_RSCE, 66, 120},
    {"T2 100 order 5", 1, 100, 5, IEC312_ORDER, 13, 15},
    {"T2 350 top row twice", 1, 350, 3, IEC312_ORDER, 41, 41},
    {"T2 1000 stays top", 1, 1000, 13, IEC312_ORDER, 8, 8},
    {"T2 even order 16/n", 1, 33, 4, IEC312_ORDER, 4, 4},
    {"T2 order 15 none", 1, 33, 15, IEC312_ORDER, 0, 0},
    {"T2 THC", 1, 66, -1, IEC312_THC, 26, 30},
    {"T3 PWHC", 2, 250, -1, IEC312_PWHC, 38, 46},
    {"T3 order 3 none", 2, 33, 3, IEC312_ORDER, 0, 0},
    {"T4 rows", 3, 119, 5, IEC312_ROW_RSCE, 33, 120},
    {"T5 order 15 default", 4, 33, 15, IEC312_ORDER, 1, 3},
    {"T5 order 16 default", 4, 33, 16, IEC312_ORDER, 1, 3},
    {"T5 order 9 none", 4, 33, 9, IEC312_ORDER, 0, 0},
    {"T5 order 37", 4, 33, 37, IEC312_ORDER, 1, 4.7},
    {"T5 PWHC", 4, 300, -1, IEC312_PWHC, 70, 70},
    {"Rsce 32 no row", 1, 32, 5, IEC312_ORDER, -1, -1},
    {"type 0 no table", 0, 100, 5, IEC312_ORDER, -1, -1},
    {"type 5 no table", 5, 100, 5, IEC312_THC, -1, -1},
};

TEST(Iec312Rows, LowerAndUpperRows) {
    for (const RowCase& c : k_row_cases) {
        EXPECT_NEAR(harm_3_12_row_low(c.type, c.quantity, c.rsce, c.order), c.low, 1e-12) << c.what;
        EXPECT_NEAR(harm_3_12_row_high(c.type, c.quantity, c.rsce, c.order), c.high, 1e-12) << c.what;
    }
}

struct InterpolationCase {
    const char* what;
    int order, type, rsce;
    double iref;
    int selector;
    double expected;
};

const InterpolationCase k_interpolation_cases[] = {
    {"T2 Rsce 100 order 5", 5, 1, 100, 20, IEC312_SEL_ORDER, (13 + 2.0 * 34 / 54) / 100 * 20},
    {"T2 Rsce 33 exact row", 3, 1, 33, 100, IEC312_SEL_ORDER, 21.6},
    {"T2 Rsce 350 exact row", 3, 1, 350, 100, IEC312_SEL_ORDER, 41},
    {"T2 Rsce 1000 top row", 9, 1, 1000, 100, IEC312_SEL_ORDER, 12},
    {"T2 THC between rows", -1, 1, 93, 100, IEC312_SEL_THC, 28},
    {"T4 Rsce 50 order 5", 5, 3, 50, 100, IEC312_SEL_ORDER, 10.7 + (40 - 10.7) * 17 / 87},
    {"T4 Rsce 120 order 5", 5, 3, 120, 100, IEC312_SEL_ORDER, 40},
    {"T5 Rsce 33 order 15", 15, 4, 33, 100, IEC312_SEL_ORDER, 1},
    {"T5 Rsce 250 order 15", 15, 4, 250, 100, IEC312_SEL_ORDER, 3},
    {"T5 Rsce 33 order 9", 9, 4, 33, 100, IEC312_SEL_ORDER, 0},
    {"T3 order 3", 3, 2, 120, 100, IEC312_SEL_ORDER, 0},
    {"T3 PWHC Rsce 66", -1, 2, 66, 10, IEC312_SEL_PWHC, 2.5},
    {"row Rsce", 5, 1, 100, 20, IEC312_SEL_ROW_RSCE, 66},
};

TEST(Iec312Limits, InterpolatesByRsce) {
    for (const InterpolationCase& c : k_interpolation_cases)
        EXPECT_NEAR(harm_3_12_limit_interpolate(c.order, c.type, c.rsce, c.iref, c.selector), c.expected, 1e-9) << c.what;
    EXPECT_NEAR(harm_3_12_limit_interpolate(5, 1, 100, 20, IEC312_SEL_ORDER), 2.852, 5e-4);
}

// A table row needs Rsce 33 or more and a table type 1..4: anything else would give -1 % of
// Iref, a negative limit that fails every order. Such settings give no limit instead.
TEST(Iec312Limits, RefusesSettingsWithoutARow) {
    for (int selector : {IEC312_SEL_ORDER, IEC312_SEL_THC, IEC312_SEL_PWHC}) {
        EXPECT_EQ(harm_3_12_limit_interpolate(5, 1, 32, 20, selector), 0.0);
        EXPECT_EQ(harm_3_12_limit_interpolate(5, 0, 100, 20, selector), 0.0);
        EXPECT_EQ(harm_3_12_limit_interpolate(5, 5, 100, 20, selector), 0.0);
    }
    EXPECT_EQ(harm_3_12_limit_interpolate(5, 1, 32, 20, IEC312_SEL_ROW_RSCE), -1.0);
    EXPECT_FALSE(harm_3_12_settings_valid(1, 32));
    EXPECT_FALSE(harm_3_12_settings_valid(5, 33));
    EXPECT_TRUE(harm_3_12_settings_valid(4, 33));
}

struct SourceCase {
    int order;
    double limit_3_2, limit_3_12;  // fractions of U
};

const SourceCase k_source_cases[] = {
    {1, -1, -1}, {2, 0.002, 0.004}, {3, 0.009, 0.0125}, {4, 0.002, 0.004}, {5, 0.004, 0.015},
    {7, 0.003, 0.0125}, {9, 0.002, 0.006}, {10, 0.002, 0.004}, {11, 0.001, 0.007}, {12, 0.001, 0.003},
    {13, 0.001, 0.006}, {14, 0.001, 0.003}, {40, 0.001, 0.003}, {41, -1, -1}, {0, -1, -1},
};

TEST(SourceLimits, PerOrderFractionsOfTheMeanVoltage) {
    const double u = 230.0;
    for (const SourceCase& c : k_source_cases) {
        const double e32 = c.limit_3_2 < 0 ? -1.0 : c.limit_3_2 * u;
        const double e312 = c.limit_3_12 < 0 ? -1.0 : c.limit_3_12 * u;
        EXPECT_NEAR(harm_source_limit_3_2(c.order, u), e32, 1e-12) << c.order;
        EXPECT_NEAR(harm_source_limit_3_12(c.order, u), e312, 1e-12) << c.order;
    }
    EXPECT_NEAR(harm_source_limit_3_2(3, 230), 2.07, 1e-12);
}

}  // namespace
