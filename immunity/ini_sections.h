// The small INI files of the immunity windows (sequences, set-ups, level templates): one
// section per user-named entry. Names are checked before they become headers, a section is
// written or deleted whole in one locked rewrite of the file, and a value read back that a
// window would refuse names its entry and key in the refusal.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

enum class IniNameCheck { ok, empty, too_long, unsafe };
// Refuses names that would break the file: brackets, "=", ";" (a comment), control characters,
// blanks at either end, and names longer than max_length.
IniNameCheck ini_name_check(const std::string& name, std::size_t max_length);

// Every section of the file in file order, however many; none for a missing file.
std::vector<std::string> ini_section_names(const std::string& path);
// A section of that name exists, letter case aside.
bool ini_section_exists(const std::string& path, const std::string& name);
// Drops the named section (header to the next header) and nothing else; false when the file or
// the section is missing or the rewrite failed, the file then unchanged.
bool ini_delete_section(const std::string& path, const std::string& name);

// A section's keys and values in writing order.
using IniKeys = std::vector<std::pair<std::string, std::string>>;
// Makes the section hold exactly these keys, created at the end of the file when it is new; no
// other program's change to the file in the meantime is lost.
bool ini_write_section(const std::string& path, const std::string& name, const IniKeys& keys);

// A section's keys and values as read in one go, looked up by key without regard to case; the
// first of two like-named keys counts, as for a single key's read.
class IniSection {
public:
    IniSection(const std::string& path, const std::string& name);
    // The key's value, or the fallback when the section lacks the key.
    std::string value(const std::string& key, const char* fallback) const;

private:
    std::vector<std::pair<std::string, std::string>> keys_;  // key in lower case, value
};

// The message for an entry refused on reading: what it is ("custom sequence"), its name, the key
// and value at fault and why (a window's own refusal text, or a few words).
std::string ini_value_refusal(const char* what, const std::string& name, const std::string& key,
                              const std::string& value, const std::string& why);
// The value as the windows read a typed number: a plain number, or NaN for any other text, which
// every range check refuses.
double ini_number(const std::string& value);
// A whole number with nothing else: an optional sign and digits only.
bool ini_whole_number(const std::string& value, long& number);
