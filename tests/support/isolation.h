// What every test process starts with, set by the tests' shared main: an empty COM folder of
// its own (no machine serial port is ever opened), discovery broadcasts that stay on loopback,
// a pair of discovery ports no other test process uses, and a home, data and temporary folder
// of its own, so files at fixed names (settings, cache and results files) are never shared with
// a test running beside it or with the user's program. Tests that point these elsewhere
// for a while put them back with the restore calls.
#pragma once

#include <string>

namespace test_isolation {

void apply();
void restore_com_dir();
void restore_broadcast();
// A mkdtemp pattern for a folder in the process's own temporary folder, which goes with the
// process: "<TMPDIR>/<prefix>-XXXXXX".
std::string temp_pattern(const std::string& prefix);

} // namespace test_isolation
