// The flicker simulation's choices as texts and its verdict rule.
#include <cstdlib>

#include "immunity/flicker_sim_window.h"

double g_flicker_sim_final_pst = 0.0;

const char* fsim_pst_text(int pst_index) { return FSIM_PST_TEXTS[pst_index >= 0 && pst_index < 3 ? pst_index : 0]; }

const char* fsim_output_text(int output_index) {
    return FSIM_OUTPUT_TEXTS[output_index == 1 ? 1 : 0];
}

double fsim_expected_pst(int pst_index) { return std::strtod(fsim_pst_text(pst_index), nullptr); }

bool fsim_pst_passes(double final_pst, double expected) {
    return final_pst >= expected * 0.9 && final_pst <= expected * 1.1;
}
