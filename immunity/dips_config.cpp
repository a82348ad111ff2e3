// The voltage dips configurations, their class tables and the sequence of one event.
#include "immunity/dips_config.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/neighbour_services.h"
#include "app/text_utils.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "immunity/dips_sequences.h"
#include "immunity/immunity_frame.h"
#include "wizard/test_kinds.h"

// Builds voltage dips configurations from fixed class tables, checks or repairs ones that came
// from elsewhere, and turns one event into the command strings for the source. The flags and
// indices below are shared state: the above-16 A flag decides which class table and class name
// apply, so it must be set before a class is loaded. Configurations live in g_dips_configs, and
// the current one is reached through an index that is corrected on each access. A run walks the
// phase steps of a configuration's series, asks for the program of each step, and finds remaining
// work by looking for events with verdict 0.
bool g_dips_three_phase = false;
bool g_dips_above_16a = false;
int g_dips_config_index = 0;
int g_dips_event_index = 0;
int g_dips_phase_step = 0;
int g_dips_schedule_heading_rows[3] = {0, 0, 0};

namespace {

// One table row: the level is a fraction of the nominal voltage, so 0.7 at 230 V gives 161 V.
struct EventParams {
    int type;
    double level;
    int half_cycles_50;
    int half_cycles_60;
};

// Only the first count rows are meaningful; the unused ones are zero-filled and must not be read
// as events.
struct ClassTable {
    int count;
    EventParams rows[6];
};

// Levels are residual voltages; durations in half cycles at 50 Hz / 60 Hz.
constexpr ClassTable kClass2 = {4, {{1, 0.0, 1, 1}, {1, 0.0, 2, 2}, {1, 0.7, 50, 60}, {2, 0.0, 500, 600}}};
constexpr ClassTable kClass3 = {
    6, {{1, 0.0, 1, 1}, {1, 0.0, 2, 2}, {1, 0.4, 20, 24}, {1, 0.7, 50, 60}, {1, 0.8, 500, 600}, {2, 0.0, 500, 600}}};
constexpr ClassTable kClass2Above16A = {3, {{1, 0.0, 2, 2}, {1, 0.7, 50, 60}, {2, 0.0, 500, 600}}};
constexpr ClassTable kClass3Above16A = {
    5, {{1, 0.0, 2, 2}, {1, 0.4, 20, 24}, {1, 0.7, 50, 60}, {1, 0.8, 500, 600}, {2, 0.0, 500, 600}}};
// Differs from the 3a table only in the 20/24 half-cycle dip, which goes down to 0.5 instead of
// 0.4.
constexpr ClassTable kClass3bAbove16A = {
    5, {{1, 0.0, 2, 2}, {1, 0.5, 20, 24}, {1, 0.7, 50, 60}, {1, 0.8, 500, 600}, {2, 0.0, 500, 600}}};

// Class 0 has no table, since its events are not fixed here, and gives null as does an unknown
// index. Classes 1 and 2 depend on the above-16 A flag at the time of the call; class 3 has a
// single table.
const ClassTable* class_table(int class_index) {
    switch (class_index) {
    case 1: return g_dips_above_16a ? &kClass2Above16A : &kClass2;
    case 2: return g_dips_above_16a ? &kClass3Above16A : &kClass3;
    case 3: return &kClass3bAbove16A;
    default: return nullptr;
    }
}

constexpr double kDegreesPerRadian = 57.29577951308234;
constexpr double kCos30 = 0.86602540378443864676;

// The size must be that of the whole array and at least 1. A full buffer loses its last character,
// but later string reads then stop inside it.
void end_text(char* text, std::size_t size) { text[size - 1] = '\0'; }

}  // namespace

// The arguments pass through C varargs, so a std::string has to be given as c_str() and each type
// must match its format specifier.
std::string dips_printf(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    string_vprintf(text, format, args);
    va_end(args);
    return text;
}

bool dips_is_dip(int type) { return type == DIPS_DIP || type == DIPS_DIP_NEGATIVE; }
bool dips_is_interrupt(int type) { return type == DIPS_INTERRUPT || type == DIPS_INTERRUPT_NEGATIVE; }
bool dips_is_variation(int type) { return type == DIPS_VARIATION || type == DIPS_VARIATION_NEGATIVE; }
// A range test: it relies on the negative types being consecutive, from the negative dip to the
// negative variation.
bool dips_is_negative(int type) { return type >= DIPS_DIP_NEGATIVE && type <= DIPS_VARIATION_NEGATIVE; }
int dips_group_of(int type) {
    if (dips_is_dip(type)) return 0;
    if (dips_is_interrupt(type)) return 1;
    if (dips_is_variation(type)) return 2;
    return -1;
}

// Overwrites every event row, with rows past the table's count set to an empty event so that none
// from a longer class linger. Verdicts and notes are left alone. For a class without a table
// nothing changes, not even event_count.
void dips_load_class(DipsConfig& config, int class_index) {
    const ClassTable* table = class_table(class_index);
    if (!table) return;
    config.event_count = table->count;
    for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
        DipsEvent e;
        if (row < table->count) {
            e.type = table->rows[row].type;
            e.level = table->rows[row].level;
            e.half_cycles_50hz = table->rows[row].half_cycles_50;
            e.half_cycles_60hz = table->rows[row].half_cycles_60;
        }
        config.events[row] = e;
    }
}

bool dips_same_event(const DipsEvent& a, const DipsEvent& b) {
    // Levels come back from a file with six decimals.
    constexpr double kLevelTolerance = 1e-6;
    if (a.type != b.type || a.half_cycles_50hz != b.half_cycles_50hz || a.half_cycles_60hz != b.half_cycles_60hz ||
        a.start_angle != b.start_angle || std::fabs(a.level - b.level) > kLevelTolerance)
        return false;
    // Only a variation plays its second level and its hold.
    return !dips_is_variation(a.type) ||
           (std::fabs(a.second_level - b.second_level) <= kLevelTolerance && a.pause == b.pause);
}

// Stops at the first empty row and ignores event_count, so an event placed after a gap is not
// returned.
std::vector<DipsEvent> dips_held_events(const DipsConfig& config) {
    std::vector<DipsEvent> held;
    for (const DipsEvent& e : config.events) {
        if (e.type == DIPS_NONE) break;
        held.push_back(e);
    }
    return held;
}

// Compares the held events with the class table regardless of order. For class 0 the load changes
// nothing, so the configuration is compared with itself and no difference results.
DipsClassDifference dips_class_difference(const DipsConfig& config, int class_index) {
    DipsClassDifference difference;
    DipsConfig table = config;
    dips_load_class(table, class_index);
    const std::vector<DipsEvent> held = dips_held_events(config);
    std::vector<DipsEvent> unmatched = dips_held_events(table);
    for (std::size_t n = 0; n < held.size(); ++n) {
        const auto match = std::find_if(unmatched.begin(), unmatched.end(),
                                        [&](const DipsEvent& e) { return dips_same_event(e, held[n]); });
        // A matched table event is removed so it can satisfy one held event only: if the same dip
        // is held twice and the table has it once, the second is reported as beyond the table. The
        // number stored is the zero-based row.
        if (match == unmatched.end()) difference.beyond_table.push_back(static_cast<int>(n));
        else unmatched.erase(match);
    }
    difference.not_held = unmatched;
    return difference;
}

// Without force, a new configuration starts as a copy of the last one in the list, keeping its
// events and descriptions. Verdicts and event notes are cleared either way, because results belong
// to the configuration that was tested.
void dips_config_defaults(DipsConfig& config, bool force) {
    if (force || g_dips_configs.empty()) {
        config = DipsConfig{};
        config.class_index = 1;
        config.nominal_voltage = 230.0;
        config.frequency = 50.0;
        config.testing_series = 0;
        for (char* text : {config.description.eut_type, config.description.input_port,
                           config.description.operation_mode, config.description.connection,
                           config.description.cables, config.description.peripherals})
            std::strcpy(text, "N/A");
        dips_load_class(config, 1);
    } else {
        config = g_dips_configs.back();
    }
    for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
        config.verdict[row] = 0;
        config.event_notes[row][0] = '\0';
    }
}

// Leaves exactly one default configuration. The forced defaults matter: otherwise a list that
// still had entries would pass its last configuration on.
void dips_list_reset(std::vector<DipsConfig>& list, bool clear_date) {
    DipsConfig config;
    dips_config_defaults(config, true);
    list.assign(1, config);
    if (clear_date) g_test_date = TestDate{};
}

void dips_results_rewind() {
    g_dips_config_index = 0;
    for (int& row : g_dips_schedule_heading_rows) row = 0;
    dips_list_reset(g_dips_configs);
}

// Drops the results but keeps the configurations themselves, unlike the rewind, which replaces the
// list.
void dips_results_clear() {
    for (DipsConfig& c : g_dips_configs)
        for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
            c.verdict[row] = 0;
            c.event_notes[row][0] = '\0';
        }
    g_test_date = TestDate{};
}

// Repairs values in place instead of refusing them, so that later code can index and format them.
// An empty list gets one default configuration without touching the test date.
void dips_configs_sanitise(std::vector<DipsConfig>& list) {
    if (list.empty()) {
        dips_list_reset(list, false);
        return;
    }
    for (DipsConfig& c : list) {
        if (c.class_index < 0 || c.class_index >= DIPS_CLASS_COUNT) c.class_index = 1;
        if (c.testing_series < 0 || c.testing_series >= DIPS_SERIES_COUNT) c.testing_series = 0;
        c.event_count = std::clamp(c.event_count, 0, DIPS_EVENT_ROWS);
        if (!std::isfinite(c.frequency) || c.frequency <= 0.0) c.frequency = 50.0;
        if (!std::isfinite(c.nominal_voltage) || c.nominal_voltage < 0.0) c.nominal_voltage = 0.0;
        for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
            DipsEvent& e = c.events[row];
            // A non-finite level cannot be corrected to anything meaningful, so the whole event
            // becomes empty rather than only that field.
            if (e.type < DIPS_NONE || e.type > DIPS_VARIATION_NEGATIVE || !std::isfinite(e.level) ||
                !std::isfinite(e.second_level))
                e = DipsEvent{};
            e.half_cycles_50hz = std::max(e.half_cycles_50hz, 0);
            e.half_cycles_60hz = std::max(e.half_cycles_60hz, 0);
            e.pause = std::max(e.pause, 0);
            if (c.verdict[row] < 0 || c.verdict[row] > 3) c.verdict[row] = 0;
            end_text(c.row_label[row], IMMUNITY_NOTES_SIZE);
            end_text(c.event_notes[row], IMMUNITY_NOTES_SIZE);
        }
        ImmunityDescription& d = c.description;
        for (char* text : {d.eut_type, d.input_port, d.operation_mode, d.connection, d.cables, d.peripherals})
            end_text(text, IMMUNITY_TEXT_SIZE);
        end_text(d.setup_notes, IMMUNITY_NOTES_SIZE);
        end_text(d.general_notes, IMMUNITY_NOTES_SIZE);
    }
}

// May change state: an empty list is refilled and the index is pulled into range, so index 4 with
// two configurations becomes 1. The reference points into the vector and must not be kept across a
// change to the list.
DipsConfig& dips_current_config() {
    if (g_dips_configs.empty()) dips_list_reset(g_dips_configs, false);
    g_dips_config_index = std::clamp(g_dips_config_index, 0, static_cast<int>(g_dips_configs.size()) - 1);
    return g_dips_configs[static_cast<std::size_t>(g_dips_config_index)];
}

// An event index outside the rows gives a shared empty event, so callers get a valid reference
// even when no event is selected.
const DipsEvent& dips_current_event() {
    static const DipsEvent none{};
    const DipsConfig& c = dips_current_config();
    if (g_dips_event_index < 0 || g_dips_event_index >= DIPS_EVENT_ROWS) return none;
    return c.events[g_dips_event_index];
}

// Anything outside 49.9 to 50.1 Hz uses the 60 Hz durations, not only 60 Hz itself.
bool dips_uses_50hz_column(double frequency) { return frequency >= 49.9 && frequency <= 50.1; }

int dips_half_cycles(const DipsConfig& config, const DipsEvent& event) {
    return dips_uses_50hz_column(config.frequency) ? event.half_cycles_50hz : event.half_cycles_60hz;
}

namespace {
// A zero or negative frequency falls back to the 20 ms of a 50 Hz cycle, which avoids a division
// by zero.
double cycle_ms(const DipsConfig& config) {
    return config.frequency > 0.0 ? 1000.0 / config.frequency : 20.0;
}
}  // namespace

// Adds five cycles to the event's own length: 50 half cycles at 50 Hz are 25 cycles, so 30 cycles
// of 20 ms give 600 ms. The event alone, below, gives 500 ms. Both results are cut to whole
// milliseconds.
int dips_run_length_ms(const DipsConfig& config, const DipsEvent& event) {
    return static_cast<int>((dips_half_cycles(config, event) / 2.0 + 5.0) * cycle_ms(config));
}

int dips_own_length_ms(const DipsConfig& config, const DipsEvent& event) {
    return static_cast<int>(dips_half_cycles(config, event) / 2.0 * cycle_ms(config));
}

// Steps 0 to 2 are the phase-to-phase dips and 3 to 5 the phase-to-neutral ones. Series 0 runs 0
// to 5, series 1 stops at 2 and series 2 starts at 3.
int dips_first_phase_step(const DipsConfig& config) { return config.testing_series == 2 ? 3 : 0; }
int dips_last_phase_step(const DipsConfig& config) { return config.testing_series == 1 ? 2 : 5; }

double dips_source_limit() {
    if (g_source_link.model == MODEL_TQA100) return g_source_transformer ? 404.0 : 270.0;
    return 300.0;
}

std::optional<std::string> dips_voltage_refusal(double u, double limit, bool three_phase) {
    if (auto refusal = immunity_voltage_refusal(u, limit)) return refusal;
    // A phase-to-phase dip is worked out from the nominal voltage; at 0 V there is none.
    if (three_phase && u <= 0.0)
        return dips_printf("A three-phase test needs a nominal voltage above %0.1fV and up to %0.1fV", 0.0, limit);
    return std::nullopt;
}

// Refuses when a level times the nominal voltage exceeds the limit; exactly at the limit is
// accepted. At 250 V a level of 1.2 gives 300 V, which a 270 V limit refuses. The second level
// counts only for a variation, and n is the number shown to the user.
std::optional<std::string> dips_event_voltage_refusal(const DipsEvent& e, int n, double u, double limit) {
    const bool variation = dips_is_variation(e.type);
    if (e.level * u <= limit && !(variation && e.second_level * u > limit)) return std::nullopt;
    if (variation)
        return dips_printf("Test %d in the chosen sequence exceeds the voltage limit of the source\nTest voltage: "
                           "%0.2fV to %0.2fV\nSource limit: %0.2fVrms",
                           n, e.level * u, e.second_level * u, limit);
    return dips_printf("Test %d in the chosen sequence exceeds the voltage limit of the source\nTest voltage: "
                       "%0.2fV\nSource limit: %0.2fVrms",
                       n, e.level * u, limit);
}

namespace {

// One configuration of a file, checked field by field as the Configure page and the sequence
// dialog check them; the lists' choices (class, series, frequency) must be among theirs.
std::optional<std::string> config_refusal(const DipsConfig& c, bool three_phase, bool above_16a, double limit) {
    // Up to 16 A the last class is withheld, so a file naming it is refused there.
    const int classes = above_16a ? DIPS_CLASS_COUNT : DIPS_CLASS_COUNT - 1;
    if (c.class_index < 0 || c.class_index >= classes) return dips_printf("Class %d is not a class of this test", c.class_index);
    if (c.testing_series < 0 || c.testing_series >= DIPS_SERIES_COUNT)
        return dips_printf("Testing series %d is not a series of this test", c.testing_series);
    // An exact comparison, stricter than the tolerance used to choose the duration column.
    if (c.frequency != 50.0 && c.frequency != 60.0) return dips_printf("Frequency %g Hz: the test runs at 50 Hz or 60 Hz", c.frequency);
    if (c.event_count < 0 || c.event_count > DIPS_EVENT_ROWS)
        return dips_printf("%d tests: a configuration holds 0 to %d", c.event_count, DIPS_EVENT_ROWS);
    if (auto refusal = dips_voltage_refusal(c.nominal_voltage, limit, three_phase))
        return dips_printf("Nominal Voltage %g V: %s", c.nominal_voltage, refusal->c_str());
    for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
        const DipsEvent& e = c.events[row];
        // Empty rows are skipped rather than ending the loop, so events after a gap are checked as
        // well.
        if (e.type == DIPS_NONE) continue;
        if (e.type < DIPS_NONE || e.type > DIPS_VARIATION_NEGATIVE)
            return dips_printf("Test %d: type %d is not a type of test", row + 1, e.type);
        if (const auto fault = sequence_row_fault(sequence_row_of(e), row + 1)) return fault->text;
        if (auto refusal = dips_event_voltage_refusal(e, row + 1, c.nominal_voltage, limit)) return refusal;
        if (c.verdict[row] < 0 || c.verdict[row] > 3) return dips_printf("Test %d: verdict %d is not a verdict", row + 1, c.verdict[row]);
    }
    return std::nullopt;
}

}  // namespace

// Returns the first refusal found, prefixed with the configuration's number counted from 1. The
// limit is read once, so the whole list is judged against the same source.
std::optional<std::string> dips_configs_refusal(const std::vector<DipsConfig>& configs, int kind) {
    if (configs.empty()) return std::string("The test holds no configuration");
    const double limit = dips_source_limit();
    for (std::size_t i = 0; i < configs.size(); ++i)
        if (auto refusal = config_refusal(configs[i], kind_is_three_phase(kind), kind_is_above_16a(kind), limit))
            return dips_printf("Configuration %d: %s", static_cast<int>(i + 1), refusal->c_str());
    return std::nullopt;
}

// Finds the voltage x and phase shift that one phase needs for its voltage to a neighbour to fall
// to the given level, using the law of cosines. With un 230 V and v 115 V, x is 115 V and the
// shift 60 degrees; with v 0 V, x stays 230 V and the shift is 120; at full level the shift is 0.
bool dips_phase_to_phase(double v, double un, double& x, double& shift) {
    x = 0.0;
    shift = 0.0;
    // Written as a negation so that a NaN is refused too. With un above zero x never falls below
    // half of un, so the division below cannot be by zero.
    if (!(un > 0.0)) return false;
    const double vpp = v * std::sqrt(3.0);
    x = std::sqrt(vpp * vpp + un * un - 2.0 * vpp * un * kCos30);
    // Rounding can carry the cosine a hair past 1.
    const double cosine = std::clamp((un * un + x * x - vpp * vpp) / (2.0 * un * x), -1.0, 1.0);
    shift = 120.0 - std::acos(cosine) * kDegreesPerRadian;
    return true;
}

// Gives the commands for one event at one phase step. Single-phase programs ignore the step. In
// three-phase tests a dip is stepped through the phases, while interrupts and variations address
// all three at once.
DipsProgram dips_program_commands(const DipsConfig& config, const DipsEvent& event, int phase_step,
                                  bool three_phase) {
    DipsProgram p;
    // Texts and pause flags are pushed together so that both lists keep the same length and index.
    auto add = [&p](std::string text, bool pause = true) {
        p.commands.push_back(std::move(text));
        p.pause_after.push_back(pause);
    };
    const double un = config.nominal_voltage;
    const double f = config.frequency;
    const double v = un * event.level;
    const int d = dips_half_cycles(config, event);
    const int type = event.type;
    auto single = [&](int step, double volts, int length, const char* shape) {
        add(dips_printf("sequen,%d,%0.3f,%0.3f,%d,0,%s\n", step, volts, f, length, shape));
    };
    auto three = [&](int step, double volts, int length, int flag, const char* shape) {
        add(dips_printf("sequen,%d,%0.3f,%0.3f,%d,%d,%s\n", step, volts, f, length, flag, shape));
    };
    // A negative event gets an odd number of half cycles around it, which shifts its start by half
    // a period; a positive one gets two.
    const int tail = dips_is_negative(type) ? 3 : 2;

    if (!three_phase) {
        add("sequen,clear;sequen,single;\n");
        single(1, un, tail, "step");
        if (dips_is_variation(type)) {
            single(2, v, event.pause, "step");
            single(3, v, d, "linear");
            single(4, un * event.second_level, 1, "step");
            single(5, un, tail, "step");
        } else {
            // For a 0.7 dip of 50 half cycles at 230 V and 50 Hz this yields
            // "sequen,2,161.000,50.000,50,0,step".
            single(2, v, d, "step");
            single(3, un, tail, "step");
        }
        return p;
    }

    const int k = std::clamp(phase_step, 0, 5);
    const bool dip = dips_is_dip(type);
    const bool phase_to_phase = dip && k < 3;
    // Selects the phase for a dip, with steps 3 to 5 mapping back to 0 to 2; the value 3 is sent
    // for events on all phases. It is the only command here with no pause after it.
    add(dips_printf("config,119,%d\n", dip ? k % 3 : 3), false);
    double angle = event.start_angle;
    bool negative = dips_is_negative(type);
    double x = v;
    double shift = 0.0;
    if (phase_to_phase) {
        dips_phase_to_phase(v, un, x, shift);
        angle -= 30.0;
    }
    // An angle below zero is moved into the positive half by adding 180 and swapping the polarity,
    // which is the same point of the wave. A positive phase-to-phase dip at 0 degrees becomes -30,
    // then 150 with negative set, so its lead-in is three half cycles.
    if (angle < 0.0) {
        negative = !negative;
        angle += 180.0;
    }
    // A dip's sequence is sent only at the first step of each group, as the voltage is the same
    // for its three phases. Later steps send just the phase selection and, phase to phase, the
    // event line. They therefore depend on step 0 or 3 having been sent first.
    const bool lead_in = !dip || k == 0 || k == 3;
    if (lead_in) {
        add("sequen,clear;sequen,single;\n");
        single(1, un, negative ? 3 : 2, "step");
    }
    if (dips_is_variation(type)) {
        three(2, v, event.pause, 1, "step");
        three(3, v, d, 0, "linear");
        three(4, un * event.second_level, 1, 1, "step");
        three(5, un, tail, 1, "step");
        add(dips_printf("sequen,event,ALL,%0.3f,%0.3f\n", 0.0, angle));
        return p;
    }
    if (lead_in) {
        three(2, x, d, phase_to_phase ? 1 : 0, "step");
        single(3, un, tail, "step");
    }
    static constexpr const char* kPhases[] = {"PH1", "PH2", "PH3"};
    if (phase_to_phase) add(dips_printf("sequen,event,%s,%0.3f,%0.3f\n", kPhases[k % 3], shift, angle));
    return p;
}

std::string dips_class_short(const DipsConfig& config) {
    switch (config.class_index) {
    case 0: {
        // The short form keeps the first ten characters of the sequence's name.
        constexpr std::size_t kShownNameChars = 10;
        // The bounded length also copes with a label that has no terminator in its first ten
        // characters. "Long sequence" is shown as "1 (Long seque)".
        const std::string name(config.row_label[0], strnlen(config.row_label[0], kShownNameChars));
        return "1 (" + name + ")";
    }
    case 2: return g_dips_above_16a ? "3a" : "3";
    case 3: return "3b";
    default: return "2";
    }
}

std::string dips_class_long(const DipsConfig& config) {
    switch (config.class_index) {
    case 0: return "Class 1";
    case 2: return g_dips_above_16a ? "Class 3a" : "Class 3";
    case 3: return "Class 3b";
    default: return "Class 2";
    }
}

const char* dips_series_text(int series) {
    static constexpr const char* kTexts[] = {"Ph-Ph + Ph-N", "Ph-Ph Only", "Ph-N Only"};
    return series >= 0 && series < DIPS_SERIES_COUNT ? kTexts[series] : "";
}

const char* dips_type_word(int type) {
    switch (dips_group_of(type)) {
    case 0: return "Dip";
    case 1: return "Interrupt";
    case 2: return "Variation";
    default: return "";
    }
}

double dips_cycles(const DipsConfig& config, const DipsEvent& event) { return dips_half_cycles(config, event) / 2.0; }

std::string dips_event_text(const DipsConfig& config, const DipsEvent& e) {
    if (dips_is_variation(e.type))
        return dips_printf("%s %0.2f%% to %0.2f%% for %.1f cycles at %d deg", dips_type_word(e.type), e.level * 100,
                           e.second_level * 100, dips_cycles(config, e), dips_shown_angle(e));
    return dips_printf("%s %0.2f%% for %.1f cycles at %d deg", dips_type_word(e.type), e.level * 100,
                       dips_cycles(config, e), dips_shown_angle(e));
}

// A negative event is stored with its positive angle, so 90 degrees is shown as 270.
int dips_shown_angle(const DipsEvent& event) {
    return event.start_angle + (dips_is_negative(event.type) ? 180 : 0);
}

// Looks strictly after the given row, so -1 starts at the first. Verdict 0 means not yet judged.
// It does not wrap round, and -1 means nothing is left after that row.
int dips_next_pending_event(const DipsConfig& config, int after_event) {
    const int count = std::clamp(config.event_count, 0, DIPS_EVENT_ROWS);
    for (int e = std::max(after_event + 1, 0); e < count; ++e)
        if (config.verdict[e] == 0) return e;
    return -1;
}

// Skips configurations whose events are all judged, and those with no events, since each is
// searched from its first row.
int dips_next_pending_config(int after_config) {
    for (int c = std::max(after_config + 1, 0); c < static_cast<int>(g_dips_configs.size()); ++c)
        if (dips_next_pending_event(g_dips_configs[static_cast<std::size_t>(c)], -1) >= 0) return c;
    return -1;
}
