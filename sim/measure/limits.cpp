// The IEC 61000-3-2 harmonic current limits the analyser judges its own status bits by.
#include "sim/measure/limits.h"

#include <algorithm>

#include "sim/framing.h"

namespace sim::measure {

namespace {

// Class A, amps: orders 2..10 as listed, higher orders by formula.
constexpr double class_a_low[] = {0, 0, 1.08, 2.30, 0.43, 1.14, 0.30, 0.77, 0.23, 0.40, 0.184};
constexpr double class_a_odd_11 = 0.33, class_a_odd_13 = 0.21;
constexpr double class_b_factor = 1.5;
// Class C above 25 W: percent of the fundamental (order 3 is 30 x the power factor).
constexpr double class_c_2 = 2.0, class_c_3_per_pf = 30.0, class_c_5 = 10.0, class_c_7 = 7.0, class_c_9 = 5.0,
                 class_c_odd_high = 3.0;
// Class C at or below 25 W: orders 3 and 5 relative to the fundamental.
constexpr double class_c_small_3 = 86.0, class_c_small_5 = 61.0, class_c_small_watts = 25.0;
// Class D, milliamps per watt for orders 3..11, then 3.85 / n.
constexpr double class_d_per_watt[] = {0, 0, 0, 3.4, 0, 1.9, 0, 1.0, 0, 0.5, 0, 0.35};
constexpr double class_d_high = 3.85;

double class_a(int n) {
    if (n <= 10) return class_a_low[n];
    if (n % 2 == 0) return 0.23 * 8.0 / n;
    if (n == 11) return class_a_odd_11;
    if (n == 13) return class_a_odd_13;
    return 0.15 * 15.0 / n;
}

double class_c(int n, const LimitBasis& b) {
    double percent = 0.0;
    if (b.watts <= class_c_small_watts) {
        percent = n == 3 ? class_c_small_3 : n == 5 ? class_c_small_5 : 0.0;
    } else if (n == 2) percent = class_c_2;
    else if (n == 3) percent = class_c_3_per_pf * b.power_factor;
    else if (n == 5) percent = class_c_5;
    else if (n == 7) percent = class_c_7;
    else if (n == 9) percent = class_c_9;
    else if (n % 2 == 1) percent = class_c_odd_high;
    return percent / 100.0 * b.fundamental_amps;
}

double class_d(int n, const LimitBasis& b) {
    if (n % 2 == 0) return 0.0;
    double per_watt = n <= 11 ? class_d_per_watt[n] : class_d_high / n;
    // Never above the class A limit.
    return std::min(per_watt / 1000.0 * b.watts, class_a(n));
}

}  // namespace

std::array<double, max_order + 1> harmonic_limits(const LimitBasis& basis) {
    std::array<double, max_order + 1> limits{};
    for (int n = 2; n <= max_order; ++n) {
        switch (basis.limit_class) {
        case LimitClass::a: limits[n] = class_a(n); break;
        case LimitClass::b: limits[n] = class_b_factor * class_a(n); break;
        case LimitClass::c: limits[n] = class_c(n, basis); break;
        case LimitClass::d: limits[n] = class_d(n, basis); break;
        }
    }
    return limits;
}

bool limit_class_of(std::string_view word, LimitClass& out) {
    struct Name {
        std::string_view word;
        LimitClass limit_class;
    };
    constexpr Name names[] = {
        {"CLASSA", LimitClass::a}, {"CLAAIR", LimitClass::a}, {"CLASSB", LimitClass::b},
        {"CLASSC", LimitClass::c}, {"CLCDIM", LimitClass::c}, {"CLCWVF", LimitClass::c},
        {"CLASSD", LimitClass::d}, {"CLDFRI", LimitClass::d},
    };
    for (const auto& n : names)
        if (equals_no_case(n.word, word)) {
            out = n.limit_class;
            return true;
        }
    return false;
}

int harmonic_status(double maximum, double average, double limit) {
    if (limit <= 0.0) return 0;
    int status = 0x01;
    if (maximum > 1.5 * limit) status |= 0x02;
    if (average > limit) status |= 0x04;
    return status;
}

}  // namespace sim::measure
