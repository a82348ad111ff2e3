// The supply rule: a reading's voltage against a tenth of the nominal.
#include "testrun/supply_rule.h"

#include "comms/source_settings.h"

namespace {

constexpr double SUPPLY_FRACTION = 0.1;
constexpr double LOWEST_MAINS_VOLTS = 100.0;

}  // namespace

double supply_threshold_volts() {
    const double nominal = g_source_settings.voltage_v > 0.0 ? g_source_settings.voltage_v : LOWEST_MAINS_VOLTS;
    return SUPPLY_FRACTION * nominal;
}

bool supply_volts_measured(double vrms) { return vrms < 0.0 || vrms >= supply_threshold_volts(); }
