// The DC dips set-up: its default, its results cleared, the check that guards a run, the
// sequence the source plays for one row, and the saved set-ups of DCDips.ini.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "immunity/immunity_records.h"
#include "platform/winapi.h"

enum DcDipType : int { DCDIP_DIP = 1, DCDIP_INTERRUPTION = 2, DCDIP_VARIATION = 3 };
inline constexpr int DCDIPS_MAX_ROWS = 10;
// The highest DC voltage the source gives, and the highest test voltage.
inline constexpr double DCDIPS_SOURCE_LIMIT_V = 400.0;
// The notes the window keeps of a row.
inline constexpr int DCDIPS_NOTES_MAX = 126;

// A typed number: the leading number of the text, 0 when it starts with none; a value out of
// the doubles' finite range reads as the largest one of its sign, so range checks refuse it.
double dcdips_number(const std::string& text);

// What a row's field takes while the engineer types it, what Next and a run take, and what a
// saved set-up must hold: percent for the levels, seconds for the duration. A typed value
// outside is refused with the message and never stored.
struct DcDipsEntryLimit {
    double low, high;
    const char* text;
    const char* caption;
    double step = 0.0;  // what the source plays between the bounds; 0 for any value
};
inline constexpr DcDipsEntryLimit DCDIPS_LEVEL_LIMIT = {0, 99, "The dip must be between 0% and 99%", "Dip out of range"};
inline constexpr DcDipsEntryLimit DCDIPS_VARIATION_LEVEL_LIMIT = {0, 199, "The dip must be between 0% and 199%",
                                                                   "Dip out of range"};
inline constexpr DcDipsEntryLimit DCDIPS_HIGH_LIMIT = {0, 199, "The high must be between 0% and 199%", "High out of range"};
// The source plays events in whole milliseconds, none shorter than one.
inline constexpr DcDipsEntryLimit DCDIPS_DURATION_LIMIT = {
    0.001, 60, "The duration of a dip must be between 0.001 s and 60 s, in steps of 0.001 s", "Duration out of range",
    0.001};
const DcDipsEntryLimit& dcdips_level_limit(int dip_type);
// A row's level or high level while its edit holds a text the row cannot use (its duration is
// then 0 ms): the edit keeps that text, and Next waits for a usable one.
inline constexpr double DCDIPS_NO_LEVEL = std::numeric_limits<double>::quiet_NaN();
// A value out of the doubles' finite range reads as the largest one, so it is never within.
inline bool dcdips_within(const DcDipsEntryLimit& limit, double value) { return value >= limit.low && value <= limit.high; }
// A typed value the source plays as it is shown: within the bounds and a whole number of steps.
bool dcdips_playable(const DcDipsEntryLimit& limit, double value);
// Seconds as whole milliseconds, rounded: 1.001 s is 1001 ms, though 1.001 x 1000 falls just below.
std::uint64_t dcdips_duration_ms(double seconds);

DcDipRow dcdips_default_row();
void dcdips_setup_defaults();
void dcdips_clear_results();
// A set-up read from a file made usable: at most ten rows, types outside 1 to 3 as empty rows
// (type 0), verdicts within their list, notes ended.
void dcdips_setup_sanitise(DcDipsSetup& setup);

// The check when the engineer leaves the Setup page: durations, the DC voltage text, the rows
// ordered by type, the source limit. On success the rows are reordered; the DC voltage is stored
// once it passes, even when a row then exceeds the limit. A refusal gives its text and caption.
struct DcDipsRefusal {
    std::string text;
    const char* caption = "";
    UINT icon = 0;
};
bool dcdips_check(DcDipsSetup& setup, const std::string& voltage_text, DcDipsRefusal& refusal);
// The DC voltage text's value when it may be used, with the refusal otherwise.
bool dcdips_voltage_check(const std::string& voltage_text, double& volts, DcDipsRefusal& refusal);
// The same for the window's set-up and DC voltage field, with the refusal shown over the window.
bool dcdips_validate(HWND window);

// The lines that upload one event of the row at DC voltage u, in sending order.
std::vector<std::string> dcdips_program_lines(double u, const DcDipRow& row);

// The texts the Schedule and Testing pages show for a row.
std::string dcdips_schedule_line(const DcDipRow& row);
std::string dcdips_row_description(const DcDipRow& row);

// ---- DCDips.ini

std::string dcdips_ini_path();
// A set-up name must be a clean section name: not empty, at most 126 characters, no brackets,
// "=", ";", control characters or blanks at either end.
bool dcdips_setup_name_ok(const std::string& name);
// Every section of the file in file order.
std::vector<std::string> dcdips_setup_names();
bool dcdips_setup_exists(const std::string& name);

// A set-up as the Setup page shows it: the DC voltage text and each row's type index (0 Dip,
// 1 Interruption, 2 Variation) and level, high level and duration texts.
struct DcDipsSetupTexts {
    std::string voltage;
    struct Row {
        int type_index = 0;
        std::string dip, high, duration;
    };
    std::vector<Row> rows;
};
// Writes the section: the voltage and ten row slots, -2 in the slots beyond the rows.
void dcdips_ini_write_named(const std::string& name, const DcDipsSetupTexts& texts);
// Reads the section by its keys into the set-up (12.0 V and no rows for a missing section). A
// value the Setup page would refuse refuses the set-up with a message naming the set-up and the
// key, and leaves the set-up as it was.
bool dcdips_ini_read_named(const std::string& name, DcDipsSetup& setup, std::string& refusal);
// Drops the whole section and nothing else; false when the file or the section is missing.
bool dcdips_ini_delete_named(const std::string& name);
