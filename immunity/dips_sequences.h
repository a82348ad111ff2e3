// Sequences.ini: the custom dip sequences, by name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "immunity/immunity_records.h"
#include "immunity/ini_sections.h"

// A name must fit an event's label with its end.
inline constexpr std::size_t kSequenceNameMax = 126;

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
void sequences_ini_write(const std::string& name, const SequenceRow* rows, int row_count);
// Fills the configuration's rows from the named section: dips first, then interruptions, then
// variations; false when none was read.
bool sequence_read_into(const std::string& name, DipsConfig& config);
// Drops the named section and nothing else; false when the file or the section is missing.
bool sequences_ini_delete_named(const std::string& name);
