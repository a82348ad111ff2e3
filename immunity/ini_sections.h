// Sections of the immunity windows' INI files (Sequences.ini, DCDips.ini): their names, a name
// that is safe to write as a section, and one section dropped whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Refuses names that would break the file: empty, longer than max_length, brackets, "=", ";"
// (a comment), control characters, or blanks at either end.
enum class IniNameCheck { ok, empty, too_long, unsafe };
IniNameCheck ini_section_name_check(const std::string& name, std::size_t max_length);

// Every section of the file in file order; none for a missing file.
std::vector<std::string> ini_section_names(const std::string& path);
// Whether a section of that name exists, without regard to case.
bool ini_section_exists(const std::string& path, const std::string& name);

// Copies the file without the named section (case-insensitive, from its own header line to the
// next header line) through temp_path; false when the file or the section is missing.
bool ini_section_delete(const std::string& path, const std::string& temp_path, const std::string& name);
