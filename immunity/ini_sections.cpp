// Section names, name checks, whole-section writes and deletes of the immunity windows' INI
// files, through the platform's profile functions so that each change is one locked rewrite.
#include "immunity/ini_sections.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "app/text_utils.h"
#include "platform/winapi.h"

namespace {

std::string lower(std::string text) {
    // The cast comes first because std::tolower is undefined for negative values, which a signed
    // char holds for bytes from 0x80 up.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

std::string trimmed(const std::string& line) {
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(line[last - 1]))) --last;
    return line.substr(first, last - first);
}

// The listing is read into a buffer that grows until the list fits, as a cut list fills it.
constexpr DWORD kFirstListSize = 4096;

// A value shown in a refusal: enough to recognise it.
constexpr std::size_t kShownValueMax = 40;

}  // namespace

IniNameCheck ini_name_check(const std::string& name, std::size_t max_length) {
    // The tests run from cheap to detailed and the first that fails decides the answer, so an
    // overlong name with a bracket in it reports too_long.
    if (name.empty()) return IniNameCheck::empty;
    if (name.size() > max_length) return IniNameCheck::too_long;
    if (name != trimmed(name)) return IniNameCheck::unsafe;
    for (const char ch : name) {
        // Compared as unsigned, bytes from 0x80 up pass; as signed char they would be negative and
        // count as control characters.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (ch == '[' || ch == ']' || ch == '=' || ch == ';' || c < 0x20 || c == 0x7F) return IniNameCheck::unsafe;
    }
    return IniNameCheck::ok;
}

std::vector<std::string> ini_section_names(const std::string& path) {
    std::string list(kFirstListSize, '\0');
    DWORD n = 0;
    // A list cut short makes the call return the buffer size less two, so 4094 of 4096 means
    // doubling to 8192 and reading again.
    while ((n = GetPrivateProfileSectionNamesA(list.data(), static_cast<DWORD>(list.size()), path.c_str())) >=
           list.size() - 2)
        list.assign(list.size() * 2, '\0');
    std::vector<std::string> names;
    // Names lie end to end, each closed by a NUL: for "ab" and "cd" the reads start at 0 and 3,
    // and the loop stops at 6.
    for (std::size_t at = 0; at < n; at += names.back().size() + 1) names.emplace_back(list.c_str() + at);
    return names;
}

bool ini_section_exists(const std::string& path, const std::string& name) {
    const std::string wanted = lower(name);
    for (const std::string& existing : ini_section_names(path))
        if (lower(existing) == wanted) return true;
    return false;
}

bool ini_delete_section(const std::string& path, const std::string& name) {
    // Checked first so that a missing section gives false rather than depending on what the delete
    // call reports for it.
    if (!ini_section_exists(path, name)) return false;
    // A null key tells the profile function to remove the whole section.
    return WritePrivateProfileStringA(name.c_str(), nullptr, nullptr, path.c_str()) != FALSE;
}

bool ini_write_section(const std::string& path, const std::string& name, const IniKeys& keys) {
    std::string lines;
    for (const auto& [key, value] : keys) {
        lines += key + "=" + value;
        lines += '\0';
    }
    // The extra NUL ends the list: a=1 and b=2 become "a=1", NUL, "b=2", NUL, NUL.
    lines += '\0';
    return WritePrivateProfileSectionA(name.c_str(), lines.c_str(), path.c_str()) != FALSE;
}

IniSection::IniSection(const std::string& path, const std::string& name) {
    std::string lines(kFirstListSize, '\0');
    DWORD n = 0;
    while ((n = GetPrivateProfileSectionA(name.c_str(), lines.data(), static_cast<DWORD>(lines.size()), path.c_str())) >=
           lines.size() - 2)
        lines.assign(lines.size() * 2, '\0');
    for (std::size_t at = 0; at < n;) {
        const std::string line = lines.c_str() + at;
        at += line.size() + 1;
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c".
        const std::size_t equals = line.find('=');
        // A line without "=" is a key without a value.
        keys_.emplace_back(lower(line.substr(0, equals)), equals == std::string::npos ? "" : line.substr(equals + 1));
    }
}

// The fallback must not be null, as it is turned into a std::string.
std::string IniSection::value(const std::string& key, const char* fallback) const {
    const std::string wanted = lower(key);
    for (const auto& [name, value] : keys_)
        if (name == wanted) return value;
    return fallback;
}

std::string ini_value_refusal(const char* what, const std::string& name, const std::string& key,
                              const std::string& value, const std::string& why) {
    const std::string shown = value.size() > kShownValueMax ? value.substr(0, kShownValueMax) + "..." : value;
    return std::string("The ") + what + " \"" + name + "\" was not loaded: " + key + "=" + shown + ". " + why;
}

double ini_number(const std::string& value) {
    return plain_number(value).value_or(std::numeric_limits<double>::quiet_NaN());
}

bool ini_whole_number(const std::string& value, long& number) {
    // An empty text and a lone sign both leave no digits: for "+", first_digit and the size are
    // both 1.
    const std::size_t first_digit = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    if (first_digit == value.size()) return false;
    for (std::size_t i = first_digit; i < value.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(value[i]))) return false;
    // std::strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    number = std::strtol(value.c_str(), nullptr, 10);
    return errno != ERANGE;
}
