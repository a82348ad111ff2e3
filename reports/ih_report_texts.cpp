// Stages and value texts of the harmonics and interharmonics immunity reports.
#include "reports/ih_report_texts.h"

#include <iomanip>

#include "app/ui_text.h"
#include "immunity/ih_settings.h"
#include "reports/dips_report_texts.h"

namespace {

// Both numbers are places in g_ui_text from which the texts follow in the order of their codes.
constexpr int kIhClassTexts = 2350;
constexpr int kSequenceTexts = 2610;
constexpr int kLevelDecimals = 2;

std::string fixed2(double value) { return report_text(std::fixed, std::setprecision(2), value); }

} // namespace

// The one test that decides about tabs, summary rows, pages and the progress count, which keeps
// them in agreement.
bool ih_stage_reported(const ImmunitySettings& s, int stage) {
    const ImmunityStage& st = ih_stage(s, stage);
    return st.enabled != 0 && st.verdict != 0;
}

int ih_reported_count(const ImmunitySettings& s) {
    int n = 0;
    for (int i = 0; i < IH_STAGE_COUNT; ++i) n += ih_stage_reported(s, i) ? 1 : 0;
    return n;
}

std::ostream& operator<<(std::ostream& out, IhPercent percent) {
    // Fixed notation and precision stay set on a stream, so both are put back afterwards;
    // otherwise later numbers would also print with two decimals.
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out << std::fixed << std::setprecision(kLevelDecimals) << percent.level << '%';
    out.flags(flags);
    out.precision(precision);
    return out;
}

std::string ih_level_text(double level, double nominal_voltage) {
    // The marker is tested before scaling, or it would be printed as a voltage.
    if (level == IH_NOT_TESTED) return "N/A";
    return fixed2(level / 100 * nominal_voltage) + "V (" + report_text(ih_percent(level)) + ")";
}

std::string ih_range_text(double from, double to) { return fixed2(from) + "Hz to " + fixed2(to) + "Hz"; }

std::string ih_step_text(double step) { return fixed2(step) + "Hz"; }

// The constant is divided by each frequency in hertz, so neither end may be zero. For 2000 from
// 500 to 1000 Hz at 230 V the ends are 4 % and 2 %.
std::string ih_falling_level_text(double constant, double from, double to, double nominal_voltage) {
    if (constant == IH_NOT_TESTED) return "N/A";
    return fixed2(constant / from / 100 * nominal_voltage) + "V to " + fixed2(constant / to / 100 * nominal_voltage) +
           "V (" + fixed2(constant) + "/f%)";
}

double ih_interharmonic_start(double frequency) { return frequency == 50.0 ? 16.0 : 20.0; }

std::string ih_meister_level_text(const ImmunitySettings& s, int i) {
    const double level = s.meister_levels[i];
    // Rows 0 and 1 store a percentage, rows 2 and 3 the constant. At 50 Hz row 2 runs from 500 to
    // 1000 Hz.
    if (i < 2) return ih_level_text(level, s.nominal_voltage);
    // Each end of the range at its own frequency: the level is the constant over that frequency.
    const IhRange& r = IH_MEISTER_RANGES[i];
    return ih_falling_level_text(level, r.from * s.frequency, r.to * s.frequency, s.nominal_voltage);
}

// Slots past count are filled with zero, which is also a valid slot, so readers must stop at
// count.
const IhHarmonicColumn IH_HARMONIC_COLUMNS[3] = {
    {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {7, {12, 13, 14, 15, 16, 17, 18}},
    {6, {19, 20, 21, 22, 23, IH_EVEN_12_TO_40_SLOT}},
};

std::string ih_harmonic_label(int slot) {
    // Tested before the lookup because this slot stands for a group and has no single order.
    if (slot == IH_EVEN_12_TO_40_SLOT) return "Even H12 to H40";
    return report_text("H", IH_HARMONIC_ORDERS[slot]);
}

const char* ih_class_text(int test_class) {
    // The check comes before the lookup, so a stray code cannot reach another text.
    return test_class >= 0 && test_class <= 3 ? g_ui_text[kIhClassTexts + test_class] : "";
}

const char* ih_sequence_text(int flag) {
    return flag == 0 || flag == 1 ? g_ui_text[kSequenceTexts + flag] : "";
}
