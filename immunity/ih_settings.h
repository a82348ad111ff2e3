// The harmonics and interharmonics immunity test's settings: the class presets, the flat-curve
// ratios and the checks of the levels the engineer types.
#pragma once

#include <optional>
#include <string>

#include "immunity/immunity_records.h"

enum IhClass : int { IH_CLASS_1 = 0, IH_CLASS_2 = 1, IH_CLASS_3 = 2, IH_CLASS_X = 3 };
enum IhStage : int { IH_STAGE_COMBINATION = 0, IH_STAGE_SWEEP = 1, IH_STAGE_INDIVIDUAL = 2, IH_STAGE_MEISTER = 3 };
inline constexpr int IH_STAGE_COUNT = 4;

// A level of exactly this value is not tested and shows as "N/A".
inline constexpr double IH_NOT_TESTED = -1.0;
inline constexpr int IH_VERDICT_NOT_REQUIRED = -1;

// The harmonic levels in stored order: 24 single orders, then one level for the even orders
// 12 to 40 (its order given as 12).
inline constexpr int IH_HARMONIC_SLOTS = 25;
inline constexpr int IH_EVEN_12_TO_40_SLOT = 24;
inline constexpr int IH_HARMONIC_ORDERS[IH_HARMONIC_SLOTS] = {5,  7,  11, 13, 17, 19, 23, 25, 29, 31, 35, 37, 3,
                                                               9,  15, 21, 27, 33, 39, 2,  4,  6,  8,  10, 12};
double& ih_harmonic_level(ImmunitySettings& s, int slot);
double ih_harmonic_level(const ImmunitySettings& s, int slot);

ImmunityStage& ih_stage(ImmunitySettings& s, int stage);
const ImmunityStage& ih_stage(const ImmunitySettings& s, int stage);

// The flat-curve voltage ratio for the levels 70 % to 99 %, by the level's whole percent.
extern const double FLAT_CURVE_RATIO_TABLE[30];
// "%0.5f" of the table's ratio for a level the pages accept, "N/A" otherwise.
std::string ih_flat_curve_ratio_text(double level);
// The fixed ratio of Class 1, 2 or 3.
double ih_class_ratio(int test_class);

// The stages Class 1, 2 or 3 run.
bool ih_class_runs_stage(int test_class, int stage);
// Every level of the record from the preset of Class 1, 2 or 3 (Class X takes Class 2's);
// the second interharmonic level of Class 3 depends on the frequency.
void ih_apply_class_preset(ImmunitySettings& s, int test_class, bool sixty_hz);
// A record a file gave: it indexes tables by its class and verdicts, so they are kept in range;
// its flat curve is the level that was played.
void ih_settings_sanitise(ImmunitySettings& s);
// Each stage's verdict pending when it runs, "Not Required" when it does not.
void ih_verdicts_from_enables(ImmunitySettings& s);
// The four stages' notes emptied and verdicts pending, run or not.
void ih_results_clear(ImmunitySettings& s);

// The largest nominal voltage the source can give.
double ih_max_nominal_voltage();

// The highest overswing, range or harmonic level: above every class's levels (the Meister
// curve's constant is 4500) with room to spare, so that no voltage made from a level overflows.
inline constexpr double IH_LEVEL_MAX = 10000.0;
// The source plays the flat curve at whole percents: a level's fraction is cut off.
double ih_flat_level_played(double level);
// How a typed level is accepted: the flat curve a whole percent within 70..99, an overswing
// above 0, a range or harmonic level above 0 or exactly "N/A" (not tested), none above
// IH_LEVEL_MAX. An empty text reads as not tested.
enum class IhLevelKind { flat_curve, overswing, range };
bool ih_level_from_text(const std::string& text, IhLevelKind kind, double& value);
// The same for a level as a number; "not tested" is no number here.
bool ih_level_accepted(double value, IhLevelKind kind);
// A level a template or a file gives: accepted, or not tested where a level may be left so: any
// range, and the flat curve and overswing levels while their stage does not run.
bool ih_stored_level_accepted(double value, IhLevelKind kind, bool combination_runs);
// What a level of the kind must be, with both bounds: "Set a level between 70.0% and 99.0%".
std::string ih_level_bounds_text(IhLevelKind kind);
// A typed level: a number, with or without its "%"; nullopt for letters.
std::optional<double> ih_level_typed(const std::string& text);
// The nominal voltage typed: a number, with or without its "V" or a multiplier ("0.23k");
// nullopt for letters or an empty field.
std::optional<double> ih_nominal_voltage_typed(const std::string& text);
