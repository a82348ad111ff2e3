// The text the reports print for the peak-current range of a harmonics test.
#pragma once

// Range index 0..8; input kind 1 internal, 2..6 external; out holds 64 characters.
void fmt_current_range_label(int range_index, int input_kind, double scale, double shunt, bool low_current,
                             char* out);
