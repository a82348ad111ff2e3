// Walks the limit tables: the IEC 61000-3-2 class rules, the JIS variant, IEC 61000-3-12
// interpolation by Rsce and the supply-source limits.
#include "testrun/harm_limits.h"

#include <algorithm>
#include <cmath>

#include "app/window_utils.h"
#include "testrun/limits_tables.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

using namespace limits_tables;

namespace {

constexpr int FIRST_POHC_ORDER = 21;
constexpr int LAST_POHC_ORDER = 39;

bool order_in_range(int n) { return n >= 1 && n <= HARM_ORDERS; }

// The larger of the 0.6 % floor, the value and the 5 mA floor.
double floored(double value, double input_amps) {
    return std::max({FLOOR_INPUT_FRACTION * input_amps, value, FLOOR_AMPS});
}

// At least 5 mA, without the 0.6 % floor.
double at_least_5ma(double value) { return std::max(value, FLOOR_AMPS); }

// Class A table value of order n before any floor; 0 where no row names it.
double class_a_table(int n) {
    if (n < 2 || n > HARM_ORDERS) return 0.0;
    if (n <= 13 && k_class_a_low_orders[n - 1] != 0.0) return k_class_a_low_orders[n - 1];
    if (n % 2 == 0) return CLASS_A_EVEN_BASE * 8.0 / n;
    if (n >= 15) return CLASS_A_ODD_BASE * 15.0 / n;
    return 0.0;
}

double class_a_limit(int n, double input_amps) {
    const double v = class_a_table(n);
    return v == 0.0 ? 0.0 : floored(v, input_amps);
}

bool is_2018_a1_kind(int kind) {
    return kind == KIND_HARM_2018_A1 || kind == KIND_HARM_2018_A1_3PH || kind == KIND_HARM_2018_A1_2PH;
}

double class_c_fraction(int n, double power_factor) {
    switch (n) {
        case 2: return CLASS_C_ORDER2;
        case 3: return is_2018_a1_kind(g_test_kind) ? CLASS_C_ORDER3_FIXED : CLASS_C_ORDER3_PER_PF * power_factor;
        case 5: return CLASS_C_ORDER5;
        case 7: return CLASS_C_ORDER7;
        case 9: return CLASS_C_ORDER9;
        default: return (n % 2 == 1 && n >= 11 && n <= 39) ? CLASS_C_ODD_11_39 : 0.0;
    }
}

const PerWattRow* class_d_row(int n) {
    for (const PerWattRow& row : k_class_d_rows)
        if (row.order == n) return &row;
    return nullptr;
}

template <std::size_t N>
double fraction_of(const std::array<FractionRow, N>& rows, int n) {
    for (const FractionRow& row : rows)
        if (row.order == n) return row.fraction;
    return 0.0;
}

double iec_class_d(int n, double input_amps, double watts) {
    if (const PerWattRow* row = class_d_row(n)) return floored(std::min(watts * row->amps_per_watt, row->cap_amps), input_amps);
    if (n % 2 == 1 && n >= 13 && n <= 39)
        return floored(std::min(CLASS_D_HIGH_ORDER_RATE / n * watts, class_a_limit(n, input_amps)), input_amps);
    return 0.0;
}

double fundamental_fraction(double fraction, double fundamental_amps) {
    return fraction == 0.0 ? 0.0 : at_least_5ma(fraction * fundamental_amps);
}

// Nominal voltage of the settings; an unset one takes the page's default.
double nominal_volts() {
    const int v = g_harmonics_settings.VNom;
    if (v > 0) return v;
    return kind_is_three_phase(g_test_kind) ? JIS_REFERENCE_VOLTS_3PH : JIS_REFERENCE_VOLTS;
}

double jis_scale(int cls, bool flag) {
    const bool class_a = cls == HARM_CLASS_A || cls == HARM_CLASS_A_600W;
    if (class_a && kind_is_three_phase(g_test_kind) && !flag) return JIS_REFERENCE_VOLTS_3PH / nominal_volts();
    return JIS_REFERENCE_VOLTS / nominal_volts();
}

double jis_class_a_600w(int n, double watts, double s) {
    const double m = watts - JIS_600W_THRESHOLD;
    if (n < 2 || n > HARM_ORDERS) return 0.0;
    double v = 0.0;
    if (n <= 13 && k_jis_class_a_600w_low_orders[n - 1].base != 0.0) {
        const PowerSlopeRow& row = k_jis_class_a_600w_low_orders[n - 1];
        v = row.base + row.per_watt * m;
    } else if (n % 2 == 0) {
        v = (JIS_600W_EVEN.base + JIS_600W_EVEN.per_watt * m) * 8.0 / n;
    } else if (n >= 15) {
        v = (JIS_600W_ODD.base + JIS_600W_ODD.per_watt * m) * 15.0 / n;
    }
    return v == 0.0 ? 0.0 : at_least_5ma(s * v);
}

}  // namespace

double harm_current_limit(int n, int cls, double input_amps, double fundamental_amps, double power_factor,
                          double watts, bool force_iec) {
    if (g_standard_set == STANDARD_JIS && !force_iec)
        return harm_current_limit_jis(n, cls, input_amps, fundamental_amps, power_factor, watts, false);
    if (!order_in_range(n)) return 0.0;
    switch (cls) {
        case HARM_CLASS_A:
        case HARM_CLASS_C_DIMMER: return class_a_limit(n, input_amps);
        case HARM_CLASS_B: return CLASS_B_FACTOR * class_a_limit(n, input_amps);
        case HARM_CLASS_C: {
            // Lighting at or below 25 W takes the Class D rule, JIS included.
            if (watts <= CLASS_C_LOW_POWER_WATTS)
                return harm_current_limit(n, HARM_CLASS_D, input_amps, fundamental_amps, power_factor, watts, false);
            const double f = class_c_fraction(n, power_factor);
            return f == 0.0 ? 0.0 : floored(f * fundamental_amps, input_amps);
        }
        case HARM_CLASS_D:
        case HARM_CLASS_D_FRIDGE: return iec_class_d(n, input_amps, watts);
        case HARM_CLASS_C_WAVEFORM: return fundamental_fraction(fraction_of(k_class_c_waveform_rows, n), fundamental_amps);
        case HARM_CLASS_C_THD: return fundamental_fraction(fraction_of(k_class_c_thd_rows, n), fundamental_amps);
        default: return 0.0;  // "Class A >600W" has no IEC rule
    }
}

double harm_current_limit_jis(int n, int cls, double input_amps, double fundamental_amps, double power_factor,
                              double watts, bool flag) {
    if (!order_in_range(n)) return 0.0;
    const double s = jis_scale(cls, flag);
    switch (cls) {
        case HARM_CLASS_A:
        case HARM_CLASS_C_DIMMER: {
            const double v = class_a_table(n);
            return v == 0.0 ? 0.0 : at_least_5ma(s * v);
        }
        case HARM_CLASS_B:
            return CLASS_B_FACTOR *
                   harm_current_limit_jis(n, HARM_CLASS_A, input_amps, fundamental_amps, power_factor, watts, flag);
        case HARM_CLASS_A_600W: return jis_class_a_600w(n, watts, s);
        case HARM_CLASS_D:
        case HARM_CLASS_D_FRIDGE: {
            if (const PerWattRow* row = class_d_row(n)) return at_least_5ma(s * std::min(watts * row->amps_per_watt, row->cap_amps));
            if (n % 2 == 1 && n >= 13 && n <= 39) {
                // The Class A cap at the 230 V scale is scaled once, not again with s.
                const double cap = harm_current_limit_jis(n, HARM_CLASS_A, input_amps, fundamental_amps, power_factor, watts, true);
                return at_least_5ma(std::min(s * CLASS_D_HIGH_ORDER_RATE * watts / n, cap));
            }
            return 0.0;
        }
        default:
            return harm_current_limit(n, cls, input_amps, fundamental_amps, power_factor, watts, true);
    }
}

double harm_pohc_average(const HarmonicSample& sum, int count) {
    if (count <= 0) return 0.0;
    double squares = 0.0;
    for (int n = FIRST_POHC_ORDER; n <= LAST_POHC_ORDER; n += 2) {
        const double a = sum.values[harm_order_value(n)] / count;
        squares += a * a;
    }
    return std::sqrt(squares);
}

// ---- IEC 61000-3-12 ----

namespace {

constexpr double NO_ROW = -1.0;

const Iec312Table* table_of(int type) {
    if (type < 1 || type > IEC_3_12_TABLE_COUNT) return nullptr;
    return &k_iec_3_12_tables[static_cast<std::size_t>(type - 1)];
}

// Index of the largest row whose Rsce is at most rsce; -1 when none.
int lower_row_index(const Iec312Table& table, int rsce) {
    int index = -1;
    for (int i = 0; i < table.row_count; ++i)
        if (table.rows[static_cast<std::size_t>(i)].rsce <= rsce) index = i;
    return index;
}

double row_value(const Iec312Row& row, int quantity, int order) {
    switch (quantity) {
        case IEC312_ROW_RSCE: return row.rsce;
        case IEC312_ORDER: return order_in_range(order) ? row.order_percent[static_cast<std::size_t>(order)] : 0.0;
        case IEC312_THC: return row.thc_percent;
        case IEC312_PWHC: return row.pwhc_percent;
        default: return NO_ROW;
    }
}

double row_lookup(int type, int quantity, int rsce, int order, bool upper) {
    const Iec312Table* table = table_of(type);
    if (!table) return NO_ROW;
    int i = lower_row_index(*table, rsce);
    if (i < 0) return NO_ROW;
    if (upper && i + 1 < table->row_count) ++i;
    return row_value(table->rows[static_cast<std::size_t>(i)], quantity, order);
}

}  // namespace

bool harm_3_12_settings_valid(int type, int rsce) {
    return table_of(type) != nullptr && rsce >= IEC_3_12_MIN_RSCE;
}

double harm_3_12_row_low(int type, int quantity, int rsce, int order) {
    return row_lookup(type, quantity, rsce, order, false);
}

double harm_3_12_row_high(int type, int quantity, int rsce, int order) {
    return row_lookup(type, quantity, rsce, order, true);
}

double harm_3_12_limit_interpolate(int order, int type, int rsce, double iref, int selector) {
    const double lo = harm_3_12_row_low(type, IEC312_ROW_RSCE, rsce, order);
    if (selector == IEC312_SEL_ROW_RSCE) return lo;
    // Without a table row every limit would come out as -1 % of Iref and fail everything.
    if (!harm_3_12_settings_valid(type, rsce)) return 0.0;
    if (selector < IEC312_SEL_ORDER || selector > IEC312_SEL_PWHC) return 0.0;
    const double hi = harm_3_12_row_high(type, IEC312_ROW_RSCE, rsce, order);
    const double t = (lo == hi) ? rsce / hi : (rsce - lo) / (hi - lo);
    const int quantity = selector + 1;
    const double v = lerp(harm_3_12_row_low(type, quantity, rsce, order), harm_3_12_row_high(type, quantity, rsce, order), t);
    return v / 100.0 * iref;
}

double harm_source_limit_3_2(int order, double mean_volts) {
    if (!order_in_range(order)) return -1.0;
    const double f = k_source_fraction_3_2[static_cast<std::size_t>(order)];
    return f < 0.0 ? -1.0 : f * mean_volts;
}

double harm_source_limit_3_12(int order, double mean_volts) {
    if (!order_in_range(order)) return -1.0;
    const double f = k_source_fraction_3_12[static_cast<std::size_t>(order)];
    return f < 0.0 ? -1.0 : f * mean_volts;
}
