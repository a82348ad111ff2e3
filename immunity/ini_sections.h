// The small INI files of the immunity windows (sequences, set-ups, level templates): one
// section per user-named entry. Names are checked before they become headers, and a delete
// drops exactly one whole section.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class IniNameCheck { ok, empty, too_long, unsafe };
// Refuses names that would break the file: brackets, "=", ";" (a comment), control characters,
// blanks at either end, and names longer than max_length.
IniNameCheck ini_name_check(const std::string& name, std::size_t max_length);

// Every section of the file in file order, however many; none for a missing file.
std::vector<std::string> ini_section_names(const std::string& path);
// A section of that name exists, letter case aside.
bool ini_section_exists(const std::string& path, const std::string& name);
// Rewrites the file through temp_path without the named section (header to the next header);
// false when the file or the section is missing or the rewrite failed, the file then unchanged.
bool ini_delete_section(const std::string& path, const std::string& temp_path, const std::string& name);
