// The voltage dips test's configurations: the built-in class tables, defaults, the cursor, the
// timing and the source's sequence for one event, and the texts the pages show for them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "immunity/immunity_records.h"

// Event types (0 an empty row).
enum DipsEventType : int {
    DIPS_NONE = 0,
    DIPS_DIP = 1,
    DIPS_INTERRUPT = 2,
    DIPS_VARIATION = 3,
    DIPS_DIP_NEGATIVE = 4,
    DIPS_INTERRUPT_NEGATIVE = 5,
    DIPS_VARIATION_NEGATIVE = 6,
};
inline constexpr int DIPS_CLASS_COUNT = 4;
inline constexpr int DIPS_SERIES_COUNT = 3;

bool dips_is_dip(int type);
bool dips_is_interrupt(int type);
bool dips_is_variation(int type);
bool dips_is_negative(int type);
// 0 dips, 1 interruptions, 2 variations; -1 for no event.
int dips_group_of(int type);

// The kind flags, set when the window opens.
extern bool g_dips_three_phase;
extern bool g_dips_above_16a;

// The cursor of the test, written on the window thread only.
extern int g_dips_config_index;
extern int g_dips_event_index;
extern int g_dips_phase_step;
extern int g_dips_schedule_heading_rows[3];

// One configuration: defaults (force, or an empty list) or a copy of the list's last one,
// without verdicts or notes.
void dips_config_defaults(DipsConfig& config, bool force);
// The list holds one default configuration; clear_date also clears the test date (the scratch
// list of the sequence dialog keeps the running test's date).
void dips_list_reset(std::vector<DipsConfig>& list, bool clear_date = true);
// Every verdict and event note of every configuration cleared, and the test date.
void dips_results_clear();
// Loads a built-in class (1 to 3) into the configuration: rows and count; labels stay.
void dips_load_class(DipsConfig& config, int class_index);
// Two rows that play the same event.
bool dips_same_event(const DipsEvent& a, const DipsEvent& b);
// The tests a configuration holds, as the pages walk them: up to the first empty row.
std::vector<DipsEvent> dips_held_events(const DipsConfig& config);
// How a configuration's tests stand against a built-in class's table (1 to 3): the row numbers
// (from 0) of the tests the table lacks, and the table's tests the configuration does not hold.
// A file written elsewhere, or by hand, can hold either.
struct DipsClassDifference {
    std::vector<int> beyond_table;
    std::vector<DipsEvent> not_held;
};
DipsClassDifference dips_class_difference(const DipsConfig& config, int class_index);
// A list read from a file made usable: indexes within their tables, counts within the rows,
// texts ended, and at least one configuration.
void dips_configs_sanitise(std::vector<DipsConfig>& list);

DipsConfig& dips_current_config();
// The current event's row; an index out of range gives an empty row.
const DipsEvent& dips_current_event();

// The durations are taken from the 50 Hz column for supplies from 49.9 to 50.1 Hz, from the
// 60 Hz column otherwise: one rule for the timer, the source and every text.
bool dips_uses_50hz_column(double frequency);
int dips_half_cycles(const DipsConfig& config, const DipsEvent& event);
// One repetition's timed phase (the event plus 5 cycles) and the event's own length, in ms.
int dips_run_length_ms(const DipsConfig& config, const DipsEvent& event);
int dips_own_length_ms(const DipsConfig& config, const DipsEvent& event);

// The phase steps of a testing series: first and last.
int dips_first_phase_step(const DipsConfig& config);
int dips_last_phase_step(const DipsConfig& config);

// The source's limit in V rms by its model and output.
double dips_source_limit();

// The checks of a configuration, typed or read from a file: the nominal voltage within the
// source's limit (above 0 V for a three-phase test), and each event's voltages (n from 1) within
// it. The message, or nothing.
std::optional<std::string> dips_voltage_refusal(double u, double limit, bool three_phase);
std::optional<std::string> dips_event_voltage_refusal(const DipsEvent& event, int n, double u, double limit);

// The sequence that plays the event at the phase step, in sending order; pause_after[i] tells
// whether a pause follows command i. A three-phase phase-to-phase dip computes the programmed
// amplitude and phase shift by the law of cosines.
struct DipsProgram {
    std::vector<std::string> commands;
    std::vector<bool> pause_after;
};
DipsProgram dips_program_commands(const DipsConfig& config, const DipsEvent& event, int phase_step,
                                  bool three_phase);
// Amplitude X and shift S (degrees) of the one phase that gives a phase-to-phase residual of
// v (line to neutral equivalent) on a supply of un; false when un is 0.
bool dips_phase_to_phase(double v, double un, double& x, double& shift);

// Texts.
std::string dips_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string dips_class_short(const DipsConfig& config);
std::string dips_class_long(const DipsConfig& config);
const char* dips_series_text(int series);
const char* dips_type_word(int type);
double dips_cycles(const DipsConfig& config, const DipsEvent& event);
int dips_shown_angle(const DipsEvent& event);
// One event as the Test Sequence page names it: "Dip 70.00% for 25.0 cycles at 0 deg".
std::string dips_event_text(const DipsConfig& config, const DipsEvent& event);
// Later pending events: in the configuration after the event, or the first configuration
// after it that has one (-1 for none).
int dips_next_pending_event(const DipsConfig& config, int after_event);
int dips_next_pending_config(int after_config);
