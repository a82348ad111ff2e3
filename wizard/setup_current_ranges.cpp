// Peak current range items: analyser input ranges scaled through the external sensor, or the
// analyser's own internal ranges, with the item nearest the target current as the default.
#include "wizard/setup_current_ranges.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/eng_number.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int kRangeCount = 9;
constexpr int kInputRangeTexts = 239;      // "[300uV]" .. "[3V]"
constexpr int kLowInternalRangeTexts = 254; // "30mA" .. "300A"
constexpr int kInternalRangeTexts = 255;    // "100mA" .. "1kA"
constexpr int kDefaultRangeText = 1174;
constexpr std::size_t kBoxTextLimit = 30;

constexpr double kTargetCurrent = 100.0;
constexpr double kThreePhaseTargetCurrent = 300.0;
// Sensor sensitivities in V/A of the fixed external sensors.
constexpr double kHf200VoltsPerAmp = 0.0005;
constexpr double kHf100VoltsPerAmp = 0.001;

double box_number(const char* text)
{
    return parse_user_number(std::string(text).substr(0, kBoxTextLimit).c_str(), nullptr);
}

// Amps for the input range's full scale voltage.
double current_for(int kind, double volts, double shunt_value, double scale)
{
    switch (kind) {
    case CURRENT_MEAS_LEM_IT200: return volts * 1000.0;
    case CURRENT_MEAS_HF200: return volts / kHf200VoltsPerAmp;
    case CURRENT_MEAS_HF100: return volts / kHf100VoltsPerAmp;
    default: return volts / shunt_value * scale; // the manual and LEM interface shunts
    }
}

std::string item_text(int kind, double current, const char* range)
{
    char amps[64];
    format_eng_prec(current, amps, sizeof amps - 1, 1);
    std::string label = std::string(amps) + "A";
    std::string out;
    // The sensors' lists align their currents in a column; the others use two blanks.
    if (kind == CURRENT_MEAS_MANUAL_EXTERNAL || kind == CURRENT_MEAS_LEM_IT200)
        return string_printf(out, "%s  %s", label.c_str(), range);
    return string_printf(out, "%*s %s", -8, label.c_str(), range);
}

void fill_external(CurrentRangeList& list, const CurrentRangeInputs& in)
{
    double shunt_value = 0.0;
    double scale = 0.0;
    if (in.step_flags & STEP_THREE_PHASE) {
        shunt_value = g_shunt_values[0];
        scale = g_shunt_scales[0];
    } else {
        shunt_value = box_number(in.shunt_value_text);
        scale = box_number(in.scale_text);
    }
    if (shunt_value <= 0.0)
        shunt_value = 1.0;
    const double target = kind_is_three_phase(in.test_kind) ? kThreePhaseTargetCurrent : kTargetCurrent;

    double best_distance = 0.0;
    for (int k = 0; k < kRangeCount; ++k) {
        const char* range = g_ui_text[kInputRangeTexts + k];
        const double volts = parse_user_number(range, nullptr);
        list.items.push_back(item_text(in.meas_kind, current_for(in.meas_kind, volts, shunt_value, scale), range));
        // The read-back includes the range's own number: "300.0A  [300mV]" reads as 300.3.
        const double distance = std::fabs(parse_user_number(list.items.back().c_str(), nullptr) - target);
        if (k == 0 || distance < best_distance) {
            best_distance = distance;
            list.default_index = k;
        }
    }
}

void fill_internal(CurrentRangeList& list, const CurrentRangeInputs& in)
{
    const int first = in.low_range ? kLowInternalRangeTexts : kInternalRangeTexts;
    for (int k = 0; k < kRangeCount; ++k)
        list.items.emplace_back(g_ui_text[first + k]);
    // 10 A or 100 A, one range up on three-phase tests.
    list.default_index = (in.low_range ? 5 : 6) + ((in.step_flags & STEP_THREE_PHASE) ? 1 : 0);
}

} // namespace

CurrentRangeList setup_current_range_list(const CurrentRangeInputs& in)
{
    CurrentRangeList list;
    if (current_meas_external(in.meas_kind))
        fill_external(list, in);
    else
        fill_internal(list, in);
    string_printf(list.default_text, g_ui_text[kDefaultRangeText],
                  list.items[static_cast<std::size_t>(list.default_index)].c_str());
    return list;
}
