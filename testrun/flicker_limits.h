// Flicker limits: the dmax limit of the Dmax Testing choice, the reference impedance, Zmax,
// the checks that let the inrush switching test cap dc and Tmax, a phase's verdict, and the status
// and limits of a Pst results row.
#pragma once

#include <string>

#include "testrun/flicker_records.h"

double flicker_dmax_limit();
// "0%", "4%", "6%" or "7%"; a MeasureMode outside 1..4 has no limit and shows "0%".
const char* flicker_dmax_limit_text();

// Zref in ohms of the current kind and Ztest frequency, and Zref / ZtestVal.
double flicker_reference_impedance();
double flicker_zref_ratio();

bool inrush_eval_has_result();
// The window's test holds something to export: its Pst results or readings, or inrush results,
// which export alone.
bool flicker_export_possible();
bool inrush_eval_within_limits();
bool inrush_switching_complete();
// The inrush switchings made, 0 to 24.
int inrush_switchings_made();
// Switchings were made but stopped short of their count, and no inrush evaluation within its limits
// exempts the equipment: the flicker verdict beside them is in doubt.
bool inrush_switching_in_doubt();
// A phase's outcome of the inrush test: the evaluation within its limits passes it; otherwise the
// switchings' average dmax against the dmax limit (none while no switching is averaged), or, without
// switchings, an evaluation not within its limits fails it. None when nothing was judged.
enum class InrushOutcome { none, pass, fail };
InrushOutcome inrush_outcome(int phase);
// The "Inrush Results" value of a phase in every report: "Phase1: Pass", "Phase2: N/A - INCOMPLETE".
std::string inrush_results_text(int phase);
// The inrush cap rule: for a kind of the current editions whose inrush evaluation is not within
// its limits while the switching test is complete, dc and Tmax become no larger than the
// switching test's values of the phase. Only ever lowers them.
void flicker_inrush_cap(int phase, double& dc, double& tmax);
// The dmax, dc and Tmax a phase is judged on and its reports print: the largest of all its
// periods, dc and Tmax capped by the inrush switching test where its rule allows.
FlickerPeriodMaxima flicker_phase_maxima(int phase);
// The verdict code of a phase, judged on those maxima.
int flicker_phase_code(int phase);

// Long-term severity of a phase: settled once the PLT series holds the value of the last
// period of the PLT period (N values); before that no Plt is read.
bool flicker_plt_settled(const ExportSeriesPair& series);
double flicker_final_plt(const ExportSeriesPair& series);  // -1 when not settled

// The maximum permissible supply impedance of a phase in ohms: the smallest of the candidates its
// dc, dmax, Pst and Plt give; infinite when none of them gives one.
double flicker_zmax_compute(const ExportSeriesPair& series, double dmax, double dmax_limit, double dc);
// The Zmax of a phase of the window's test, from the maxima its verdict and reports state (never the
// newest reading, which may belong to a period begun after the test) and its Pst and Plt series.
double flicker_phase_zmax(int phase);
// A Zmax some measured value bounds: only such a one is offered, printed or starred.
bool flicker_zmax_supported(double zmax);

// A tick box of the flicker settings is ticked when its value is above 1.
bool flicker_box_ticked(int value);

// What a Pst results row gives of its period beside its Pst and Plt, alike in the window and every
// report: the period's status, and the limits it stands against.

// The row's status: the verdict word of its code, "INVALID - " before it when the filter wait was skipped.
std::string flicker_period_status(int code);
// A Pst or a Plt as the window gives a period's results: "1.3501".
std::string flicker_result_text(double value);
// The verdict code of period i's row of a phase, judged on what the row shows: its Pst, its Plt where
// it closed the Plt window, and the dmax, dc and Tmax of the period itself.
int flicker_period_code(int phase, int period);
// The period the test was stopped in: it never completed, so it closed no Plt window.
bool flicker_period_cut_short(const FlickerPhaseData& data, int period);
// The Pst limit stands on every row unless Pst is ignored.
bool flicker_pst_limit_shown();
// The period is the last of the Plt window and completed it: only its row has a Plt limit.
bool flicker_period_closes_plt_window(const FlickerPhaseData& data, int period);
// The Plt limit stands on that row alone, unless Plt is ignored.
bool flicker_plt_limit_shown(const FlickerPhaseData& data, int period);
