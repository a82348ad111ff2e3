// The supply rule: a reading's voltage against a tenth of the nominal.
#include "testrun/supply_rule.h"

#include <cmath>

#include "comms/source_settings.h"

namespace {

constexpr double SUPPLY_FRACTION = 0.1;
constexpr double LOWEST_MAINS_VOLTS = 100.0;

}  // namespace

bool supply_volts_measured(double vrms) {
    const double nominal = g_source_settings.voltage_v > 0.0 ? g_source_settings.voltage_v : LOWEST_MAINS_VOLTS;
    return std::fabs(vrms) >= SUPPLY_FRACTION * nominal;
}
