// The flicker simulation's choices as texts, its verdict rule and the verdict's words.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/verdict_words.h"
#include "immunity/flicker_sim_window.h"
#include "panes/inrush_window.h"
#include "wizard/test_settings.h"

// Zero stands for no measured value: fsim_has_report refuses a finished analyser run while this is
// still 0.
double g_flicker_sim_final_pst = 0.0;

// An index outside 0 to 2 falls back to the first text, so the table is never read out of bounds.
const char* fsim_pst_text(int pst_index) { return FSIM_PST_TEXTS[pst_index >= 0 && pst_index < 3 ? pst_index : 0]; }

const char* fsim_output_text(int output_index) {
    return FSIM_OUTPUT_TEXTS[output_index == 1 ? 1 : 0];
}

// Parsed from the displayed text, so the limit judged and the level played cannot drift from the
// choice shown.
double fsim_expected_pst(int pst_index) { return std::strtod(fsim_pst_text(pst_index), nullptr); }

// Both ends of the band pass: an expected 1.0 accepts 0.9 to 1.1.
bool fsim_pst_passes(double final_pst, double expected) {
    return final_pst >= expected * 0.9 && final_pst <= expected * 1.1;
}

FsimVerdict fsim_verdict() {
    const FlickerSimulationSettings& s = g_flicker_simulation_settings;
    if (s.external_unit != 0 || g_flicker_sim_state != FSIM_FINISHED) return FSIM_NO_VERDICT;
    return fsim_pst_passes(g_flicker_sim_final_pst, fsim_expected_pst(s.pst_index)) ? FSIM_PASSED : FSIM_FAILED;
}

std::string fsim_verdict_words() {
    // Only what the analyser measured is judged: without it the result says so plainly.
    if (g_flicker_simulation_settings.external_unit != 0) return "No Result - External Unit";
    const FsimVerdict verdict = fsim_verdict();
    if (verdict == FSIM_NO_VERDICT) return "No Result";
    return verdict_words(verdict == FSIM_PASSED ? "Pass" : "Fail", g_filter_skipped);
}

// A skipped filter takes the tone away, while fsim_verdict_words still passes on Pass or Fail.
FsimVerdict fsim_verdict_tone() { return g_filter_skipped ? FSIM_NO_VERDICT : fsim_verdict(); }

// An external unit's finished run has a report although it gets no verdict.
bool fsim_has_report() {
    if (g_flicker_sim_state != FSIM_FINISHED) return false;
    return g_flicker_simulation_settings.external_unit != 0 || g_flicker_sim_final_pst > 0.0;
}

namespace {
// 110 changes a minute: each level lasts 60/110 s, the nearest whole count of half-periods.
constexpr FsimModulation kModulations[2] = {
    {230.0, 50.0, 55, 0.0072499999999999995},
    {120.0, 60.0, 65, 0.008409999999999999},
};
} // namespace

const FsimModulation& fsim_modulation(int output_index) { return kModulations[output_index == 1 ? 1 : 0]; }

std::string fsim_sequence_line(int step, int output_index, int pst_index) {
    const FsimModulation& m = fsim_modulation(output_index);
    // Step 1 holds the nominal voltage, any other step the lowered one. The drop scales with the
    // expected Pst: for 1.0 at 120 V it is 120 * (1 - 0.00841), sent as 118.991.
    const double volts = step == 1 ? m.volts : (1.0 - fsim_expected_pst(pst_index) * m.relative_change_for_pst_1) * m.volts;
    char line[96];
    std::snprintf(line, sizeof line, "sequen,%d,%0.3f,%0.3f,%d\n", step, volts, m.hertz, m.half_periods);
    return line;
}
