// Class presets, flat-curve ratios and level checks of the harmonics and interharmonics
// immunity test.
#include "immunity/ih_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/text_utils.h"
#include "immunity/dips_config.h"

// Supplies the levels the stages play and decides which entered or stored levels may be used. A
// class preset is copied into the settings record. Records read from a file are brought into range
// before their class or verdicts index anything, and typed text passes the same numeric check as
// stored levels. Not tested is the exact value -1 throughout, compared with ==, so it must never
// be computed. This table starts at 70 %, so a level's entry is its whole percent minus 70.
const double FLAT_CURVE_RATIO_TABLE[30] = {
    1.220224, 1.207561, 1.195332, 1.183525, 1.172125, 1.161124, 1.150514, 1.140274, 1.130395, 1.12087,
    1.111695, 1.102865, 1.094368, 1.086198, 1.078348, 1.070813, 1.063588, 1.056696, 1.050124, 1.043852,
    1.037917, 1.0323,   1.027023, 1.022076, 1.017506, 1.013312, 1.009522, 1.006194, 1.003375, 1.001193};

namespace {

struct ClassPreset {
    double flat_level, h3, h5;
    // One level per sweep range, in the order the sweep engine walks them: up to 2, 10, 20, 30 and
    // 40 times the fundamental.
    double sweep[5];
    // Positions follow IH_HARMONIC_ORDERS, not the order number: slot 12 is the third harmonic,
    // 9.0 in Class 3.
    double harmonic[IH_HARMONIC_SLOTS];  // stored order
    double interharmonic[5];
    // The first two are percent levels; the 4500 entries are the curve's constant, not a
    // percentage.
    double meister[4];
    // Matches the table entry for flat_level rounded to four places: 95 gives 1.013312, kept here
    // as 1.0133.
    double ratio;
};

constexpr double N = IH_NOT_TESTED;

// Class 3's second interharmonic level is 9.0 here and 7.5 at 60 Hz.
constexpr ClassPreset kPresets[3] = {
    {95.0, 4.0, 3.0, {2.0, 5.0, 4.0, 2.0, 2.0},
     {4.5, 4.5, 4.5, 4.0, 3.0, 2.0, 2.0, 2.0, 1.5, 1.5, 1.5, 1.5, 4.5, 2.0, N, N, N, N, N, 3.0, 1.5, N, N, N, N},
     {N, N, N, N, N}, {N, N, N, N}, 1.0133},
    {90.0, 6.0, 4.0, {3.0, 9.0, 4.5, 2.0, 2.0},
     {9.0, 7.5, 5.0, 4.5, 3.0, 2.0, 2.0, 2.0, 1.5, 1.5, 1.5, 1.5, 8.0, 2.5, N, N, N, N, N, 3.0, 1.5, N, N, N, N},
     {2.5, 5.0, 3.5, 2.0, 1.5}, {3.0, 9.0, 4500.0, 4500.0}, 1.0379},
    {80.0, 8.0, 5.0, {4.5, 14.0, 9.0, 6.0, 4.0},
     {12.0, 10.0, 7.0, 7.0, 6.0, 6.0, 6.0, 6.0, 5.0, 3.0, 3.0, 3.0, 9.0, 4.0, 3.0, 2.0, 2.0, 2.0, 2.0, 5.0, 2.0, 1.5,
      1.5, 1.5, 1.5},
     {4.0, 9.0, 5.0, 3.0, 2.0}, {4.0, 10.0, 4500.0, 4500.0}, 1.1117},
};

// Class X and any out-of-range class fall back to Class 2, so the index always stays inside the
// three presets.
const ClassPreset& preset_of(int test_class) {
    return kPresets[test_class >= IH_CLASS_1 && test_class <= IH_CLASS_3 ? test_class : IH_CLASS_2];
}

}  // namespace

// Slot 24 lives in a field of its own, outside the array. Returning a reference lets the preset
// loop write all 25 slots alike; the slot itself is not range-checked.
double& ih_harmonic_level(ImmunitySettings& s, int slot) {
    return slot == IH_EVEN_12_TO_40_SLOT ? s.IndividualH12to40Level : s.individual_levels[slot];
}

double ih_harmonic_level(const ImmunitySettings& s, int slot) {
    return slot == IH_EVEN_12_TO_40_SLOT ? s.IndividualH12to40Level : s.individual_levels[slot];
}

ImmunityStage& ih_stage(ImmunitySettings& s, int stage) {
    // The order must match IhStage, since the stage number is the index and is not checked.
    ImmunityStage* stages[IH_STAGE_COUNT] = {&s.combination, &s.sweep, &s.individual, &s.meister};
    return *stages[stage];
}

const ImmunityStage& ih_stage(const ImmunitySettings& s, int stage) {
    // The cast is harmless because the other overload only takes addresses, and the result is
    // const again.
    return ih_stage(const_cast<ImmunitySettings&>(s), stage);
}

std::string ih_flat_curve_ratio_text(double level) {
    // This check also guards the index below: 95 reads entry 25 and gives "1.01331", while 69 or
    // 85.5 never reaches the table.
    if (!ih_level_accepted(level, IhLevelKind::flat_curve)) return "N/A";
    char text[32];
    std::snprintf(text, sizeof text, "%0.5f", FLAT_CURVE_RATIO_TABLE[static_cast<int>(level) - 70]);
    return text;
}

double ih_class_ratio(int test_class) { return preset_of(test_class).ratio; }

bool ih_class_runs_stage(int test_class, int stage) {
    switch (stage) {
    case IH_STAGE_COMBINATION: return true;
    case IH_STAGE_SWEEP:
    case IH_STAGE_INDIVIDUAL: return test_class != IH_CLASS_2;
    case IH_STAGE_MEISTER: return test_class == IH_CLASS_2;
    default: return false;
    }
}

// Writes levels only; test_class, the stage enables and the verdicts stay as they were.
void ih_apply_class_preset(ImmunitySettings& s, int test_class, bool sixty_hz) {
    const ClassPreset& p = preset_of(test_class);
    s.HarmCombTLevel = p.flat_level;
    s.HarmCombH3OverSwing = p.h3;
    s.HarmCombH5OverSwing = p.h5;
    for (int i = 0; i < 5; ++i) s.sweep_levels[i] = p.sweep[i];
    for (int i = 0; i < IH_HARMONIC_SLOTS; ++i) ih_harmonic_level(s, i) = p.harmonic[i];
    for (int i = 0; i < 5; ++i) s.interharmonic_levels[i] = p.interharmonic[i];
    // Must follow the copy above, which has just stored the 9.0 used at other frequencies.
    if (test_class == IH_CLASS_3 && sixty_hz) s.interharmonic_levels[1] = 7.5;
    for (int i = 0; i < 4; ++i) s.meister_levels[i] = p.meister[i];
}

void ih_settings_sanitise(ImmunitySettings& s) {
    s.test_class = std::clamp(s.test_class, 0, 3);
    s.HarmCombTLevel = ih_flat_level_played(s.HarmCombTLevel);
    // Verdicts run from -1, not required, through 0, pending, to 3.
    for (int i = 0; i < IH_STAGE_COUNT; ++i) ih_stage(s, i).verdict = std::clamp(ih_stage(s, i).verdict, -1, 3);
}

void ih_verdicts_from_enables(ImmunitySettings& s) {
    for (int i = 0; i < IH_STAGE_COUNT; ++i) {
        ImmunityStage& stage = ih_stage(s, i);
        stage.verdict = stage.enabled ? 0 : IH_VERDICT_NOT_REQUIRED;
    }
}

void ih_results_clear(ImmunitySettings& s) {
    for (int i = 0; i < IH_STAGE_COUNT; ++i) {
        ih_stage(s, i).verdict = 0;
        // Ending the text at its first character is enough to empty it.
        ih_stage(s, i).notes[0] = '\0';
    }
}

double ih_max_nominal_voltage() { return dips_source_limit(); }

std::optional<double> ih_level_typed(const std::string& text) { return typed_number(text, "%"); }

std::optional<double> ih_nominal_voltage_typed(const std::string& text) { return typed_number(text, "V"); }

double ih_flat_level_played(double level) { return level == IH_NOT_TESTED ? level : std::trunc(level); }

bool ih_level_accepted(double value, IhLevelKind kind) {
    // 85.0 passes and 85.5 fails, because truncation changes it.
    if (kind == IhLevelKind::flat_curve) return value >= 70.0 && value <= 99.0 && value == std::trunc(value);
    return value > 0.0 && value <= IH_LEVEL_MAX;
}

bool ih_stored_level_accepted(double value, IhLevelKind kind, bool combination_runs) {
    if (ih_level_accepted(value, kind)) return true;
    // A range may be untested at any time; flat-curve and overswing levels only while the
    // combination stage is not running.
    return value == IH_NOT_TESTED && (kind == IhLevelKind::range || !combination_runs);
}

std::string ih_level_bounds_text(IhLevelKind kind) {
    if (kind == IhLevelKind::flat_curve) return dips_printf("Set a whole percent between %d%% and %d%%", 70, 99);
    const std::string bounds = dips_printf("Set a level above %0.1f%% and up to %0.1f%%", 0.0, IH_LEVEL_MAX);
    return kind == IhLevelKind::range ? bounds + ", or N/A when it is not tested" : bounds;
}

// On false, value keeps what it held, so the caller's old level survives a refused entry.
bool ih_level_from_text(const std::string& text, IhLevelKind kind, double& value) {
    // Letters are no level: they fail every check below, as a level out of range does.
    const double read = text.empty() ? IH_NOT_TESTED : ih_level_typed(text).value_or(IH_NOT_TESTED);
    if (!ih_level_accepted(read, kind)) {
        // Only the exact text "N/A" stores not tested, and only for a range; a typed -1 is
        // refused.
        if (kind != IhLevelKind::range || text != "N/A") return false;
        value = IH_NOT_TESTED;
        return true;
    }
    value = read;
    return true;
}
