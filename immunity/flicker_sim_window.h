// The flicker simulation window: the AC source plays a rectangular modulation of a known Pst and
// the analyser's reading of it is judged against the band around the expected value.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/winapi.h"

inline constexpr const char* FSIM_PST_TEXTS[3] = {"1.000", "0.800", "0.500"};
inline constexpr const char* FSIM_OUTPUT_TEXTS[2] = {"50Hz at 230V", "60Hz at 120V"};

// The texts of the stored choices; an index outside its table counts as the first entry.
const char* fsim_pst_text(int pst_index);
const char* fsim_output_text(int output_index);
// The expected Pst of the stored choice (1.0, 0.8 or 0.5).
double fsim_expected_pst(int pst_index);
// "Pass" when the final Pst lies within 0.9 to 1.1 times the expected value, both included.
bool fsim_pst_passes(double final_pst, double expected);

// The analyser's final Pst of the last run; 0 before a run, after a reset and with an external unit.
extern double g_flicker_sim_final_pst;
