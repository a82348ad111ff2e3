// An external input's range is printed as the full-scale current its voltage range stands for.
#include "reports/current_range_label.h"

#include <cstdio>
#include <string>

#include "app/eng_number.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "wizard/test_settings.h"

namespace {

constexpr int kVoltageRangeNames = 239;
constexpr int kCurrentRangeNamesLow = 254;
constexpr int kCurrentRangeNames = 255;
constexpr int kRanges = 9;
constexpr int kLabelSize = 64;
constexpr int kLowCurrentShunt = 2;
constexpr int kPhases = 3;

} // namespace

void fmt_current_range_label(int range_index, int input_kind, double scale, double shunt, bool low_current,
                             char* out) {
    if (range_index < 0 || range_index >= kRanges) {
        out[0] = '\0';
        return;
    }
    if (input_kind >= 2 && input_kind <= 6) {
        const char* name = g_ui_text[kVoltageRangeNames + range_index];
        // Without a validity flag the reader passes over the brackets and the unit letter.
        const double volts = parse_user_number(name, nullptr);
        const double divisor = shunt <= 0.0 ? 1.0 : shunt;
        double amps = 0.0;
        switch (input_kind) {
        case 3: amps = volts * 1000.0; break;
        case 4: amps = volts / 0.0005; break;
        case 5: amps = volts / 0.001; break;
        default: amps = volts / divisor * scale; break;
        }
        char current[32];
        format_eng_prec(amps, current, sizeof current - 1, 1);
        std::snprintf(current + std::char_traits<char>::length(current), 2, "A");
        if (input_kind <= 3) std::snprintf(out, kLabelSize, "%s  %s", current, name);
        else std::snprintf(out, kLabelSize, "%*s %s", -8, current, name);
        return;
    }
    std::snprintf(out, kLabelSize, "%s",
                  g_ui_text[(low_current ? kCurrentRangeNamesLow : kCurrentRangeNames) + range_index]);
}

std::string test_current_range_label(int current_range, int low_current, int phase) {
    char label[kLabelSize] = {};
    const int p = phase < 0 ? 0 : phase >= kPhases ? kPhases - 1 : phase;
    fmt_current_range_label(current_range - 1, g_current_meas_kind, g_shunt_scales[p], g_shunt_values[p],
                            low_current == kLowCurrentShunt, label);
    return label;
}
