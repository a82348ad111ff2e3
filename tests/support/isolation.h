// What every test process starts with, set by the tests' shared main: an empty COM folder of
// its own (no machine serial port is ever opened), discovery broadcasts that stay on loopback,
// a pair of discovery ports no other test process uses, and a home, data and temporary folder
// of its own, so files at fixed names (settings, cache and results files) are never shared with
// a test running beside it or with the user's program. Tests that point these elsewhere
// for a while put them back with the restore calls.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_isolation {

void apply();
void restore_com_dir();
void restore_broadcast();
// A mkdtemp pattern for a folder in the process's own temporary folder, which goes with the
// process: "<TMPDIR>/<prefix>-XXXXXX".
std::string temp_pattern(const std::string& prefix);

// Settings of the environment put back as they were found when it goes: a test that points the
// program's folders elsewhere leaves the tests after it in the folders the process had.
class EnvironmentKept {
public:
    explicit EnvironmentKept(std::initializer_list<const char*> names);
    ~EnvironmentKept();
    EnvironmentKept(const EnvironmentKept&) = delete;
    EnvironmentKept& operator=(const EnvironmentKept&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> found_;
};

// A path the program keeps in a fixed field (its settings file, a results file), put back as it
// was found when this goes.
template <std::size_t N>
class PathKept {
public:
    explicit PathKept(char (&field)[N]) : field_(field) { std::memcpy(found_, field, N); }
    ~PathKept() { std::memcpy(field_, found_, N); }
    PathKept(const PathKept&) = delete;
    PathKept& operator=(const PathKept&) = delete;

private:
    char (&field_)[N];
    char found_[N];
};

// The settings the program's folders derive from, kept.
class FolderSettingsKept : public EnvironmentKept {
public:
    FolderSettingsKept() : EnvironmentKept({"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {}
};

} // namespace test_isolation
