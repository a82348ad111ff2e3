// What every test process starts with, set by the tests' shared main: an empty COM folder of
// its own (no machine serial port is ever opened), discovery broadcasts that stay on loopback,
// and a pair of discovery ports no other test process uses. Tests that point these elsewhere
// for a while put them back with the restore calls.
#pragma once

namespace test_isolation {

void apply();
void restore_com_dir();
void restore_broadcast();

} // namespace test_isolation
