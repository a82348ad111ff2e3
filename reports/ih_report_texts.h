// What both reports of the harmonics and interharmonics immunity test take from its record: the
// stages they report and the texts of its levels, frequencies and codes, written with "." and
// no grouping whatever number format the settings choose.
#pragma once

#include <ostream>
#include <string>

#include "immunity/immunity_records.h"

// A stage is reported when it belongs to the test and has a verdict (not required included).
bool ih_stage_reported(const ImmunitySettings& s, int stage);
int ih_reported_count(const ImmunitySettings& s);

// A level in percent as every report of the test writes it, "2.75%": two decimals, so a level
// reads as it was played. A stream keeps its own punctuation and precision.
struct IhPercent {
    double level;
};
inline IhPercent ih_percent(double level) { return {level}; }
std::ostream& operator<<(std::ostream& out, IhPercent percent);

// "4.60V (2.00%)" for 2 % of 230 V; "N/A" for a level not tested.
std::string ih_level_text(double level, double nominal_voltage);
// "16.50Hz to 100.00Hz" for 0.33 f to 2 f at 50 Hz.
std::string ih_range_text(double from, double to);
// "5.00Hz".
std::string ih_step_text(double step);
// A level of constant / F percent over the frequencies F from `from` to `to`:
// "9.20V to 4.60V (2000.00/f%)"; "N/A" for a level not tested.
std::string ih_falling_level_text(double constant, double from, double to, double nominal_voltage);

// One row of a sweep table: its span and step as multiples of the test frequency.
struct IhRange {
    double from, to, step;
};
inline constexpr IhRange IH_SWEEP_RANGES[5] = {
    {0.33, 2, 0.1}, {2, 10, 0.2}, {10, 20, 0.2}, {20, 30, 0.5}, {30, 40, 0.5}};
inline constexpr IhRange IH_MEISTER_RANGES[4] = {{0.33, 2, 0.1}, {2, 10, 0.2}, {10, 20, 0.2}, {20, 40, 0.5}};
// The interharmonic ranges; the first starts at 16 Hz on a 50 Hz supply and at 20 Hz otherwise.
inline constexpr IhRange IH_INTERHARMONIC_RANGES[5] = {
    {0, 2, 0.1}, {2, 10, 0.2}, {10, 15, 0.2}, {15, 20, 0.2}, {20, 40, 0.5}};
double ih_interharmonic_start(double frequency);
// The level text of Meister row i (0 to 3): constant levels, then levels falling with frequency.
std::string ih_meister_level_text(const ImmunitySettings& s, int i);

// The harmonic table: three columns of orders, each entry the slot of its stored level.
struct IhHarmonicColumn {
    int count;
    int slots[12];
};
extern const IhHarmonicColumn IH_HARMONIC_COLUMNS[3];
// "H5", or "Even H12 to H40" for the one level of the even orders 12 to 40.
std::string ih_harmonic_label(int slot);

// "Class 1" .. "Class X"; the sequence texts; a code outside its table gives an empty text.
const char* ih_class_text(int test_class);
const char* ih_sequence_text(int flag);
