// The text the reports print for the peak-current range of a harmonics or flicker test.
#pragma once

#include <string>

// Range index 0..8; input kind 1 internal, 2..6 external; out holds 64 characters.
void fmt_current_range_label(int range_index, int input_kind, double scale, double shunt, bool low_current,
                             char* out);

// The label of the range a test measured on, the item the Test Setup page lists for it: the range
// as the settings store it (1..9), counted on the 30 A shunt's list when low_current is 2, through
// the phase's external sensor where one is used.
std::string test_current_range_label(int current_range, int low_current, int phase);
