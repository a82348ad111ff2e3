// The IEC 61000-3-2 harmonic current limits the analyser judges its own status bits by.
#pragma once

#include <array>
#include <string_view>

#include "sim/measure/window.h"

namespace sim::measure {

enum class LimitClass { a, b, c, d };

// What the limits of a class depend on: the power and, for lighting, the fundamental current
// and power factor (measured, or as the program specifies them).
struct LimitBasis {
    LimitClass limit_class = LimitClass::a;
    double watts = 0.0;
    double fundamental_amps = 0.0;
    double power_factor = 1.0;
};

// Limits in amps RMS per order; [n] = 0 where the order has no limit ([0] and [1] always 0).
std::array<double, max_order + 1> harmonic_limits(const LimitBasis& basis);

// The class the analyser's class word selects ("CLASSA", "CLCDIM", ...); nothing for other words.
bool limit_class_of(std::string_view word, LimitClass& out);

// Status bits of one order: 0x01 evaluated, 0x02 the maximum above 150 % of the limit,
// 0x04 the average above the limit.
int harmonic_status(double maximum, double average, double limit);

}  // namespace sim::measure
