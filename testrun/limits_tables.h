// The limit tables of IEC 61000-3-2 (with the JIS variant), IEC 61000-3-12 and the supply
// source, kept as data apart from the code that walks them (harm_limits.cpp).
#pragma once

#include <array>

namespace limits_tables {

// Floors every IEC 61000-3-2 limit is lifted to: 5 mA, and 0.6 % of the input current.
inline constexpr double FLOOR_AMPS = 0.005;
inline constexpr double FLOOR_INPUT_FRACTION = 0.006;

// Class A, in amperes, orders 2 to 13 that the table names; 0 for orders it leaves to a rule.
// Index n - 1 for order n.
extern const std::array<double, 13> k_class_a_low_orders;
inline constexpr double CLASS_A_EVEN_BASE = 0.23;  // even 8..40: 0.23 x 8 / n
inline constexpr double CLASS_A_ODD_BASE = 0.15;   // odd 15..39: 0.15 x 15 / n
inline constexpr double CLASS_B_FACTOR = 1.5;

// Class C above 25 W, fractions of the fundamental. Order 3 of the 2018+A1 kinds is fixed;
// other kinds take 0.30 x the power factor.
inline constexpr double CLASS_C_ORDER2 = 0.02;
inline constexpr double CLASS_C_ORDER3_FIXED = 0.27;
inline constexpr double CLASS_C_ORDER3_PER_PF = 0.30;
inline constexpr double CLASS_C_ORDER5 = 0.10;
inline constexpr double CLASS_C_ORDER7 = 0.07;
inline constexpr double CLASS_C_ORDER9 = 0.05;
inline constexpr double CLASS_C_ODD_11_39 = 0.03;
inline constexpr double CLASS_C_LOW_POWER_WATTS = 25.0;  // at or below: the Class D rule

// Class D per watt with its cap, orders 3 to 11; from 13 on 3.85 mA/W / n capped by Class A.
struct PerWattRow {
    int order;
    double amps_per_watt;
    double cap_amps;
};
extern const std::array<PerWattRow, 5> k_class_d_rows;
inline constexpr double CLASS_D_HIGH_ORDER_RATE = 0.00385;

// Class C - Waveform and Class C - THD, fractions of the fundamental by order (0 = no limit).
struct FractionRow {
    int order;
    double fraction;
};
extern const std::array<FractionRow, 2> k_class_c_waveform_rows;
extern const std::array<FractionRow, 6> k_class_c_thd_rows;

// JIS "Class A >600W": base + slope x (P - 600 W), orders 2..13 by index n - 1; the even and
// odd high-order rules follow the Class A shape.
struct PowerSlopeRow {
    double base;
    double per_watt;
};
extern const std::array<PowerSlopeRow, 13> k_jis_class_a_600w_low_orders;
inline constexpr PowerSlopeRow JIS_600W_EVEN = {0.23, 0.00009};
inline constexpr PowerSlopeRow JIS_600W_ODD = {0.15, 0.0002};
inline constexpr double JIS_600W_THRESHOLD = 600.0;
inline constexpr double JIS_REFERENCE_VOLTS = 230.0;
inline constexpr double JIS_REFERENCE_VOLTS_3PH = 400.0;

// IEC 61000-3-12: one row of a table, values in % of the reference current.
inline constexpr int IEC_3_12_MAX_ROWS = 5;
inline constexpr int IEC_3_12_TABLE_COUNT = 4;
inline constexpr int IEC_3_12_MIN_RSCE = 33;
struct Iec312Row {
    int rsce;
    std::array<double, 41> order_percent;  // index n, orders 1..40; 0 = no individual limit
    double thc_percent;
    double pwhc_percent;
};
struct Iec312Table {
    int row_count;
    std::array<Iec312Row, IEC_3_12_MAX_ROWS> rows;
};
// Types 1..4 ("Table 2" .. "Table 5") at index type - 1.
extern const std::array<Iec312Table, IEC_3_12_TABLE_COUNT> k_iec_3_12_tables;

// Permitted harmonic voltage of the supply source, fractions of the mean rms voltage, index n
// for orders 1..40; -1 where no limit applies.
extern const std::array<double, 41> k_source_fraction_3_2;
extern const std::array<double, 41> k_source_fraction_3_12;

// ---- Flicker (IEC 61000-3-3, IEC 61000-3-11) ----

inline constexpr double PST_LIMIT = 1.0;
inline constexpr double PLT_LIMIT = 0.65;
inline constexpr double DC_LIMIT_PERCENT = 3.3;
inline constexpr double TMAX_LIMIT_SECONDS = 0.5;  // time with d(t) above 3.3 %

// Reference impedance in ohms at 50 Hz and 60 Hz.
struct ZrefRow {
    double ohms_50hz;
    double ohms_60hz;
};
inline constexpr ZrefRow ZREF_THREE_PHASE = {0.283, 0.3};
inline constexpr ZrefRow ZREF_SINGLE_PHASE = {0.47169, 0.49994};  // also the split-phase kinds
inline constexpr ZrefRow ZREF_OTHER = {1.0, 1.0};
// Single-phase kinds that have a reference impedance.
extern const std::array<int, 20> k_single_phase_zref_kinds;

// The dmax limit of each Dmax Testing choice (MeasureMode 1..4 at index mode - 1); 0 = not tested.
struct DmaxRow {
    double percent;
    const char* text;
};
extern const std::array<DmaxRow, 4> k_dmax_limits;

// The inrush switching test is complete at 24 tests; an inrush evaluation within these limits
// keeps the measured dc and Tmax.
inline constexpr int INRUSH_SWITCHING_TEST_COUNT = 24;
inline constexpr double INRUSH_CURRENT_LIMIT = 20.0;
inline constexpr double INRUSH_RIPPLE_LIMIT = 1.5;

}  // namespace limits_tables
