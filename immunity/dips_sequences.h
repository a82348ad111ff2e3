// Sequences.ini: the custom dip sequences, by name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "immunity/immunity_records.h"
#include "immunity/ini_sections.h"

// A name must fit an event's label with its end.
inline constexpr std::size_t kSequenceNameMax = 126;
// The longest duration or pause of an event, in cycles: far past any test, and its half cycles
// and milliseconds still fit the event's whole numbers.
inline constexpr double kSequenceCyclesMax = 100000.0;

using SequenceNameCheck = IniNameCheck;
inline SequenceNameCheck sequence_name_check(const std::string& name) { return ini_name_check(name, kSequenceNameMax); }

std::string sequences_ini_path();
// Every section of the file in file order, however many.
std::vector<std::string> sequences_ini_names();
bool sequence_name_taken(const std::string& name);

// One row of the dialog, as typed: percent, cycles, degrees.
struct SequenceRow {
    int type = 1;
    double level1 = 50.0;
    double level2 = 100.0;
    double cycles_50 = 10.0;
    double cycles_60 = 12.0;
    double pause = 0.0;
    double angle = 0.0;
};
// A row's keys, by their place after "Type_%d".
enum class SequenceKey : int { type = 0, level = 1, cycles_50 = 2, cycles_60 = 3, pause = 4, angle = 5 };
struct SequenceRowFault {
    SequenceKey key;
    std::string text;  // "Test %d is invalid, ..."
};
// The first fault of row number n (from 1), as the dialog refuses it on Save and the reader
// refuses it in the file; none for a row that may be sent to the source.
std::optional<SequenceRowFault> sequence_row_fault(const SequenceRow& row, int n);
// An event's row as the dialog would show it: percent, cycles and degrees.
SequenceRow sequence_row_of(const DipsEvent& event);

void sequences_ini_write(const std::string& name, const SequenceRow* rows, int row_count);

enum class SequenceRead { loaded, empty, refused };
// Fills the configuration's rows from the named section: dips first, then interruptions, then
// variations. A section with a value the dialog would refuse is refused whole with a message
// naming the sequence and the key, and the configuration is left as it was.
SequenceRead sequence_read_into(const std::string& name, DipsConfig& config, std::string& refusal);
// Drops the named section and nothing else; false when the file or the section is missing.
bool sequences_ini_delete_named(const std::string& name);
