// Custom dip sequences in Sequences.ini: one section per sequence, six keys per row.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/record_codec.h"
#include "app/settings.h"
#include "app/ui_text.h"
#include "immunity/dips_config.h"
#include "immunity/dips_sequences.h"
#include "immunity/dips_window.h"
#include "immunity/immunity_frame.h"

namespace {

// The key texts "Type_%d" to "Phase_%d".
constexpr int kFirstKeyText = 1800;
// Must equal the number of SequenceKey enumerators: read_row sizes its value table with it and the
// writer casts 0 to 5 back to keys.
constexpr int kKeysPerRow = 6;

// The enumerator is the offset into the text table: angle (5) takes text 1805, filled in with the
// row number. Reader and writer both get their key names here, so they can't drift apart.
std::string key_name(SequenceKey key, int n) {
    char name[32];
    std::snprintf(name, sizeof name, g_ui_text[static_cast<std::size_t>(kFirstKeyText + static_cast<int>(key))], n);
    return name;
}


// The source plays durations and a variation's pause in whole half cycles.
bool half_cycle_steps(double cycles, double least) {
    // Doubling turns half cycles into whole numbers: 2.5 gives 5 and passes, 2.25 gives 4.5 and
    // fails. The range comes first, and its comparisons are false for a value that is not a
    // number.
    return cycles >= least && cycles <= kSequenceCyclesMax && std::fabs(cycles * 2 - std::round(cycles * 2)) < 1e-9;
}

// Written so that a value that is not a number fails each range too.
bool within(double value, double low, double below) { return value >= low && value < below; }

// A format with a single %d leaves the number unused, which printf permits.
std::string fault_text(const char* format, int n, double number = 0.0) {
    char text[200];
    std::snprintf(text, sizeof text, format, n, number);
    return text;
}

// One row as stored, or the refusal of its section.
struct StoredRow {
    SequenceRow row;
    bool skipped = false;  // a row the file leaves out, as an unused type does
};

// Row n of the pass as the window reads it: defaults for missing keys, the variation's two levels
// split at "_"; a value the dialog would refuse ends the reading with its refusal.
bool read_row(const std::string& name, const IniSection& section, int n, int pass, StoredRow& stored, std::string& refusal) {
    auto read_key = [&](SequenceKey key, const char* fallback) { return section.value(key_name(key, n), fallback); };
    // Gives back false so that read_row can return it directly. The value passed in is the text as
    // stored, so the message quotes what the file holds.
    auto refuse = [&](SequenceKey key, const std::string& value, const std::string& why) {
        refusal = ini_value_refusal("custom sequence", name, key_name(key, n), value, why);
        return false;
    };
    const std::string type_text = read_key(SequenceKey::type, "0");
    long type = 0;
    if (!ini_whole_number(type_text, type)) return refuse(SequenceKey::type, type_text, "The type is not a whole number");
    // The range is tested before the cast to int. A row of another pass is skipped before its
    // other keys are read, so a fault in them comes up in the pass its type belongs to.
    if (type < DIPS_DIP || type > DIPS_VARIATION_NEGATIVE || dips_group_of(static_cast<int>(type)) != pass) {
        stored.skipped = true;
        return true;
    }
    SequenceRow& r = stored.row;
    r.type = static_cast<int>(type);
    std::string level;
    if (pass == 2) {
        level = read_key(SequenceKey::level, "50.0_100.0");
        // Exactly one "_" is required: "80_40" gives 80 and 40, while "80" and "80_40_10" leave
        // the row out without a refusal.
        const std::size_t split = level.find('_');
        if (split == std::string::npos || level.find('_', split + 1) != std::string::npos) {
            stored.skipped = true;
            return true;
        }
        r.level1 = ini_number(level.substr(0, split));
        r.level2 = ini_number(level.substr(split + 1));
    } else {
        // The fallback follows the pass, since a missing level means 50% for a dip but 0% for an
        // interruption.
        level = read_key(SequenceKey::level, pass == 0 ? "50.0" : "0.0");
        r.level1 = ini_number(level);
    }
    const std::string cycles_50 = read_key(SequenceKey::cycles_50, "10.0");
    const std::string cycles_60 = read_key(SequenceKey::cycles_60, "12.0");
    const std::string pause = read_key(SequenceKey::pause, pass == 2 ? "1.0" : "0.0");
    const std::string angle = read_key(SequenceKey::angle, "0.0");
    r.cycles_50 = ini_number(cycles_50);
    r.cycles_60 = ini_number(cycles_60);
    // A pause between half cycles, which the dialog refuses, reads from an older file as the
    // whole half cycles the source held it for.
    r.pause = ini_number(pause);
    // 1.3 cycles becomes 2.6, then 2, then 1.0. A negative pause is not rounded and goes to
    // sequence_row_fault as read, to be refused there. Durations get no such rounding, so 10.3
    // cycles is refused.
    if (r.pause >= 0) r.pause = std::floor(r.pause * 2) / 2;
    // So does an angle between whole degrees, read as the whole degree the event started at.
    r.angle = ini_number(angle);
    // 179.9 reads as 179 and passes; 180.5 reads as 180 and is still refused.
    if (r.angle >= 0) r.angle = std::floor(r.angle);
    if (const auto fault = sequence_row_fault(r, n)) {
        // In SequenceKey order, because the fault's key is the index. These are the texts from
        // before the rounding, so a refused angle is quoted as "180.5" and not as 180.
        const std::string* values[kKeysPerRow] = {&type_text, &level, &cycles_50, &cycles_60, &pause, &angle};
        return refuse(fault->key, *values[static_cast<int>(fault->key)], fault->text);
    }
    return true;
}

// Percent becomes a fraction and cycles become a count of half cycles: 40% is stored as 0.4 and
// 12.5 cycles as 25. The row must have passed sequence_row_fault first; its limit of 100000 cycles
// keeps the counts at 200000 or less, well inside an int.
DipsEvent event_of(const SequenceRow& r) {
    DipsEvent e;
    e.type = r.type;
    e.level = r.level1 / 100.0;
    // Outside a variation the row's second level has no meaning, so a fixed 1.0 is stored whatever
    // level2 holds.
    e.second_level = dips_is_variation(r.type) ? r.level2 / 100.0 : 1.0;
    e.half_cycles_50hz = static_cast<int>(r.cycles_50 * 2);
    e.half_cycles_60hz = static_cast<int>(r.cycles_60 * 2);
    e.pause = static_cast<int>(r.pause * 2);
    e.start_angle = static_cast<int>(r.angle);
    return e;
}

}  // namespace

std::string sequences_ini_path() { return std::string(g_app_data_dir) + "/Sequences.ini"; }

std::vector<std::string> sequences_ini_names() { return ini_section_names(sequences_ini_path()); }

bool sequence_name_taken(const std::string& name) { return ini_section_exists(sequences_ini_path(), name); }

// Goes through level, 50 Hz cycles, 60 Hz cycles, pause and angle, and stops at the first fault.
// The type itself is not judged: one that is no variation gets the single-level range. Upper level
// bounds are exclusive, so 199.99 passes for a variation and 200 does not.
std::optional<SequenceRowFault> sequence_row_fault(const SequenceRow& r, int n) {
    if (dips_is_variation(r.type) ? !within(r.level1, 0, 200) || !within(r.level2, 0, 200) : !within(r.level1, 0, 100))
        return SequenceRowFault{SequenceKey::level,
                                fault_text(dips_is_variation(r.type)
                                               ? "Test %d is invalid, Test Level 1 and 2 must be between 0.0%% and 199.99%%"
                                               : "Test %d is invalid, Test Level must be between 0.0%% and 99.9%%",
                                           n)};
    // Both durations must hold whatever the test's frequency, since an event carries both. Zero is
    // refused here, unlike for a pause.
    for (const auto& [key, cycles] : {std::pair{SequenceKey::cycles_50, r.cycles_50}, {SequenceKey::cycles_60, r.cycles_60}}) {
        if (half_cycle_steps(cycles, 0.5)) continue;
        return SequenceRowFault{key, fault_text("Test %d is invalid, Test duration must be between 0.5 and %0.0f cycles, in "
                                                "half-cycle steps",
                                                n, kSequenceCyclesMax)};
    }
    if (!half_cycle_steps(r.pause, 0.0))
        return SequenceRowFault{SequenceKey::pause, fault_text("Test %d is invalid, Pause must be between 0 and %0.0f cycles, "
                                                               "in half-cycle steps",
                                                               n, kSequenceCyclesMax)};
    // The source starts an event at a whole degree.
    if (!within(r.angle, 0, 180) || r.angle != std::floor(r.angle))
        return SequenceRowFault{SequenceKey::angle, fault_text("Test %d is invalid, Starting Phase Angle must be 0 or more "
                                                               "and less than 180 degress, in steps of 1 degree",
                                                               n)};
    return std::nullopt;
}

// The reverse of event_of: 25 half cycles become 12.5 cycles and a level of 0.4 becomes 40%.
SequenceRow sequence_row_of(const DipsEvent& e) {
    SequenceRow r;
    r.type = e.type;
    r.level1 = e.level * 100.0;
    r.level2 = e.second_level * 100.0;
    r.cycles_50 = e.half_cycles_50hz / 2.0;
    r.cycles_60 = e.half_cycles_60hz / 2.0;
    r.pause = e.pause / 2.0;
    r.angle = e.start_angle;
    return r;
}

void sequences_ini_write(const std::string& name, const SequenceRow* rows, int row_count) {
    IniKeys keys;
    auto put = [&](SequenceKey key, int n, const std::string& value) { keys.emplace_back(key_name(key, n), value); };
    // Two decimals are kept, so a level of 33.333 is stored as 33.33; half-cycle steps and whole
    // degrees lose nothing.
    auto number = [](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%0.2f", value);
        return std::string(text);
    };
    for (int n = 1; n <= DIPS_EVENT_ROWS; ++n) {
        // Rows past row_count are written too, with "0" for each key. That is the type read_row
        // also assumes for a row without a type key.
        if (n > row_count) {
            for (int key = 0; key < kKeysPerRow; ++key) put(static_cast<SequenceKey>(key), n, "0");
            continue;
        }
        // Rows count from 0 in memory and from 1 in the file.
        const SequenceRow& r = rows[n - 1];
        put(SequenceKey::type, n, std::to_string(r.type));
        put(SequenceKey::level, n, dips_is_variation(r.type) ? number(r.level1) + "_" + number(r.level2) : number(r.level1));
        put(SequenceKey::cycles_50, n, number(r.cycles_50));
        put(SequenceKey::cycles_60, n, number(r.cycles_60));
        put(SequenceKey::pause, n, number(r.pause));
        put(SequenceKey::angle, n, number(r.angle));
    }
    ini_write_section(sequences_ini_path(), name, keys);
}

void sequences_ini_list(HWND list) {
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : sequences_ini_names())
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The refill drops the earlier selection and picks the first name, so a caller that wants
    // another must select it afterwards, as dips_configure_fill does. With no names this selects
    // nothing.
    SendMessageA(list, CB_SETCURSEL, 0, 0);
}

SequenceRead sequence_read_into(const std::string& name, DipsConfig& config, std::string& refusal) {
    const IniSection section(sequences_ini_path(), name);
    // Work goes on in a copy that replaces the configuration only after the last pass, so a
    // refusal in any row changes nothing. An empty result is still copied back and leaves the
    // configuration with no events.
    DipsConfig c = config;
    c.event_count = 0;
    for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
        c.events[row] = DipsEvent{};
        // The name goes into each row's label; dips_configure_fill finds the sequence again by the
        // label of row 0.
        record_codec::copy_fixed_text(c.row_label[row], name);
    }
    // One pass per group, with file order kept inside a group: a file holding dip, variation, dip
    // yields rows 1, 3, 2.
    for (int pass = 0; pass < 3; ++pass) {
        for (int n = 1; n <= DIPS_EVENT_ROWS && c.event_count < DIPS_EVENT_ROWS; ++n) {
            StoredRow stored;
            if (!read_row(name, section, n, pass, stored, refusal)) return SequenceRead::refused;
            if (!stored.skipped) c.events[c.event_count++] = event_of(stored.row);
        }
    }
    config = c;
    return c.event_count > 0 ? SequenceRead::loaded : SequenceRead::empty;
}

SequenceRead sequences_ini_read(HWND list, std::vector<DipsConfig>& configs, std::string& refusal) {
    if (configs.empty()) return SequenceRead::empty;
    // The clamp keeps a stale index inside the vector; the empty case has returned already, so the
    // upper bound is at least 0.
    const std::size_t index = static_cast<std::size_t>(std::clamp(g_dips_config_index, 0, static_cast<int>(configs.size()) - 1));
    return sequence_read_into(immunity_list_text(list), configs[index], refusal);
}

bool sequences_ini_delete_named(const std::string& name) { return ini_delete_section(sequences_ini_path(), name); }

void sequences_ini_delete(HWND list) {
    // Taken before the list is refilled, which would change the selection. The refill happens even
    // when nothing was selected or deleted.
    const std::string name = immunity_list_text(list);
    if (!name.empty()) sequences_ini_delete_named(name);
    sequences_ini_list(list);
}
