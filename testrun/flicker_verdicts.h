// Flicker verdicts of a phase and of a Pst period, and the per-phase maxima of dmax, dc and Tmax.
#pragma once

#include "testrun/flicker_records.h"

// The verdict of a phase or period; its text is UI text 970 + code.
enum FlickerVerdictCode : int {
    FLICKER_NO_RESULTS = -4,
    FLICKER_FAIL_TMAX = -3,
    FLICKER_FAIL_DC = -2,
    FLICKER_FAIL_DMAX = -1,
    FLICKER_FAIL = 0,
    FLICKER_PASS = 1,
};

const char* flicker_verdict_text(int code);

// The Pst/Plt check of period i. A Plt not yet settled (fewer than N values) fails nothing.
bool flicker_pst_plt_ok(const ExportSeriesPair& series, int period);
FlickerVerdictCode flicker_verdict_all(const ExportSeriesPair& series, double dmax, double dmax_limit, double dc,
                                       double tmax);
FlickerVerdictCode flicker_verdict_phase(const ExportSeriesPair& series, int period, double dmax, double dmax_limit,
                                         double dc, double tmax);

// Largest value over the Pst entries holding readings, each by its last reading; -1 for none.
double flicker_max_dmax_all(const FlickerPhaseData& data);
double flicker_max_dc_all(const FlickerPhaseData& data);
double flicker_max_tmax_all(const FlickerPhaseData& data);
// The same over entries 0..period; -1 when period is not below the entry count.
double flicker_max_dmax_upto(const FlickerPhaseData& data, int period);
double flicker_max_dc_upto(const FlickerPhaseData& data, int period);
double flicker_max_tmax_upto(const FlickerPhaseData& data, int period);
