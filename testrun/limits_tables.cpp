// The harmonic limit tables: IEC 61000-3-2 classes, the JIS rows, IEC 61000-3-12 tables 2 to 5
// and the supply-source limits.
#include "testrun/limits_tables.h"

#include <initializer_list>
#include <utility>

namespace limits_tables {

const std::array<double, 13> k_class_a_low_orders = {
    0.0,   // 1: the fundamental has no limit
    1.08,  // 2
    2.3,   // 3
    0.43,  // 4
    1.14,  // 5
    0.3,   // 6
    0.77,  // 7
    0.0,   // 8: even rule
    0.4,   // 9
    0.0,   // 10: even rule
    0.33,  // 11
    0.0,   // 12: even rule
    0.21,  // 13
};

const std::array<PerWattRow, 5> k_class_d_rows = {{
    {3, 0.0034, 2.3},
    {5, 0.0019, 1.14},
    {7, 0.001, 0.77},
    {9, 0.0005, 0.4},
    {11, 0.00035, 0.33},
}};

const std::array<FractionRow, 2> k_class_c_waveform_rows = {{{3, 0.86}, {5, 0.61}}};

const std::array<FractionRow, 6> k_class_c_thd_rows = {{
    {2, 0.05}, {3, 0.35}, {5, 0.25}, {7, 0.30}, {9, 0.20}, {11, 0.20},
}};

const std::array<PowerSlopeRow, 13> k_jis_class_a_600w_low_orders = {{
    {0.0, 0.0},          // 1
    {1.08, 0.00033},     // 2
    {2.3, 0.00283},      // 3
    {0.43, 0.00017},     // 4
    {1.14, 0.0007},      // 5
    {0.3, 0.00012},      // 6
    {0.77, 0.00083},     // 7
    {0.0, 0.0},          // 8: even rule
    {0.4, 0.00033},      // 9
    {0.0, 0.0},          // 10: even rule
    {0.33, 0.00025},     // 11
    {0.0, 0.0},          // 12: even rule
    {0.21, 0.00022},     // 13
}};

namespace {

using OrderValue = std::pair<int, double>;

// Every table gives the even orders 2 to 12 16/n %; "Table 5" also fills 14..40 with a default.
constexpr Iec312Row row(int rsce, std::initializer_list<OrderValue> orders, double thc, double pwhc,
                        double high_order_default = 0.0) {
    Iec312Row r{rsce, {}, thc, pwhc};
    for (int n = 2; n <= 12; n += 2) r.order_percent[n] = 16.0 / n;
    for (int n = 14; n <= 40; ++n) r.order_percent[n] = high_order_default;
    for (const OrderValue& o : orders) r.order_percent[o.first] = o.second;
    return r;
}

}  // namespace

const std::array<Iec312Table, IEC_3_12_TABLE_COUNT> k_iec_3_12_tables = {{
    // "Table 2": equipment other than balanced three-phase.
    {5,
     {{
         row(33, {{3, 21.6}, {5, 10.7}, {7, 7.2}, {9, 3.8}, {11, 3.1}, {13, 2}}, 23, 23),
         row(66, {{3, 24}, {5, 13}, {7, 8}, {9, 5}, {11, 4}, {13, 3}}, 26, 26),
         row(120, {{3, 27}, {5, 15}, {7, 10}, {9, 6}, {11, 5}, {13, 4}}, 30, 30),
         row(250, {{3, 35}, {5, 20}, {7, 13}, {9, 9}, {11, 8}, {13, 6}}, 40, 40),
         row(350, {{3, 41}, {5, 24}, {7, 15}, {9, 12}, {11, 10}, {13, 8}}, 47, 47),
     }}},
    // "Table 3": balanced three-phase.
    {5,
     {{
         row(33, {{5, 10.7}, {7, 7.2}, {11, 3.1}, {13, 2}}, 13, 22),
         row(66, {{5, 14}, {7, 9}, {11, 5}, {13, 3}}, 16, 25),
         row(120, {{5, 19}, {7, 12}, {11, 7}, {13, 4}}, 22, 28),
         row(250, {{5, 31}, {7, 20}, {11, 12}, {13, 7}}, 37, 38),
         row(350, {{5, 40}, {7, 25}, {11, 15}, {13, 10}}, 48, 46),
     }}},
    // "Table 4": balanced three-phase under the table's conditions.
    {2,
     {{
         row(33, {{5, 10.7}, {7, 7.2}, {11, 3.1}, {13, 2}}, 13, 22),
         row(120, {{5, 40}, {7, 25}, {11, 15}, {13, 10}}, 48, 46),
     }}},
    // "Table 5": balanced three-phase under its own conditions; orders from 14 it does not
    // list take the last column.
    {2,
     {{
         row(33,
             {{5, 10.7}, {7, 7.2}, {11, 3.1}, {13, 2}, {17, 2}, {19, 1.5}, {23, 1.5}, {25, 1.5},
              {29, 1}, {31, 1}, {35, 1}, {37, 1}},
             13, 22, 1),
         row(250,
             {{5, 25}, {7, 17.3}, {11, 12.1}, {13, 10.7}, {17, 8.4}, {19, 7.8}, {23, 6.8}, {25, 6.5},
              {29, 5.4}, {31, 5.2}, {35, 4.9}, {37, 4.7}},
             35, 70, 3),
     }}},
}};

namespace {

// Orders 2..13 named, 14..40 one value; order 1 and order 0 have no limit.
constexpr std::array<double, 41> source_fractions(std::initializer_list<OrderValue> named, double from_14) {
    std::array<double, 41> a{};
    a[0] = -1.0;
    a[1] = -1.0;
    for (const OrderValue& o : named) a[o.first] = o.second;
    for (int n = 14; n <= 40; ++n) a[n] = from_14;
    return a;
}

}  // namespace

const std::array<double, 41> k_source_fraction_3_2 = source_fractions(
    {{2, 0.002}, {3, 0.009}, {4, 0.002}, {5, 0.004}, {6, 0.002}, {7, 0.003}, {8, 0.002}, {9, 0.002},
     {10, 0.002}, {11, 0.001}, {12, 0.001}, {13, 0.001}},
    0.001);

const std::array<double, 41> k_source_fraction_3_12 = source_fractions(
    {{2, 0.004}, {3, 0.0125}, {4, 0.004}, {5, 0.015}, {6, 0.004}, {7, 0.0125}, {8, 0.004}, {9, 0.006},
     {10, 0.004}, {11, 0.007}, {12, 0.003}, {13, 0.006}},
    0.003);

const std::array<int, 20> k_single_phase_zref_kinds = {1,  2,  3,  4,  5,  10, 30, 32, 33, 35,
                                                       36, 37, 80, 82, 84, 86, 88, 90, 95, 97};

const std::array<DmaxRow, 4> k_dmax_limits = {{
    {0.0, "0%"},  // 1: none
    {4.0, "4%"},
    {6.0, "6%"},
    {7.0, "7%"},
}};

}  // namespace limits_tables
