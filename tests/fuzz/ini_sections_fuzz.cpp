// Feeds arbitrary files to the immunity windows' section listing, whole-section delete and
// whole-section write. The first byte picks the section to delete. A delete drops every section
// of that name, letter case aside, and leaves every other section listed in its place with its
// lines; a write then gives back exactly its keys.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "immunity/ini_sections.h"
#include "platform/winapi.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::check;

std::string lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// A section's "key=value" lines as the profile functions give them.
std::string lines_of(const std::string& path, const std::string& name) {
    std::string lines(1 << 16, '\0');
    const DWORD n = GetPrivateProfileSectionA(name.c_str(), lines.data(), static_cast<DWORD>(lines.size()), path.c_str());
    lines.resize(n);
    return lines;
}

constexpr std::size_t kSectionsCompared = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // A name holding a NUL cannot travel in the profile functions' lists, as with the system's.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (char& ch : text) ch = ch == '\0' ? ' ' : ch;
    const std::string path =
        fuzz_support::write_file("sections.ini", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

    const std::vector<std::string> before = ini_section_names(path);
    std::vector<std::string> kept_lines;
    const std::string victim = before.empty() ? std::string("Nowhere") : before[data[0] % before.size()];
    std::vector<std::string> expected;
    for (const std::string& name : before)
        if (lower(name) != lower(victim)) expected.push_back(name);
    for (std::size_t i = 0; i < expected.size() && i < kSectionsCompared; ++i) kept_lines.push_back(lines_of(path, expected[i]));

    check(ini_section_exists(path, victim) == !before.empty());
    check(ini_delete_section(path, victim) == !before.empty());
    check(ini_section_names(path) == expected);
    check(!ini_section_exists(path, victim));
    for (std::size_t i = 0; i < kept_lines.size(); ++i) check(lines_of(path, expected[i]) == kept_lines[i]);

    const IniKeys keys = {{"Type_1", "1"}, {"Dip_1", "50.00"}};
    check(ini_write_section(path, "Fuzz", keys));
    check(lines_of(path, "Fuzz") == std::string("Type_1=1") + '\0' + "Dip_1=50.00" + '\0');
    return 0;
}
