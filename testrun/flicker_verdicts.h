// Flicker verdicts of a phase and of a Pst period, the verdict line every view gives a phase, and the
// per-phase maxima of dmax, dc and Tmax.
#pragma once

#include <string>

#include "testrun/flicker_limits.h"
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

// The -1 that stands where the analyser gave no Pst (a download given up): shown as "N/A".
bool flicker_pst_missing(double pst);
// The -1 put in for a Plt never given: that of a period that never closed its Plt window (a test
// ended early), or of a phase without supply. Shown as "N/A", never as a value.
bool flicker_plt_padded(double plt);

// The Pst/Plt check of period i within its phase's verdict: its Pst and the Plt of the closed
// window. A Plt not yet settled (fewer than N values), or of a window never closed, fails nothing.
bool flicker_pst_plt_ok(const ExportSeriesPair& series, int period);
// A period without a Pst (-1) has no results and a phase is judged on the periods that have one;
// without any, it has no results either.
FlickerVerdictCode flicker_verdict_all(const ExportSeriesPair& series, double dmax, double dmax_limit, double dc,
                                       double tmax);
// The verdict of a period's row, on what the row shows: its Pst unless ignored, its Plt only where
// the period closed the Plt window (a running Plt fails nothing), and the dmax, dc and Tmax given.
FlickerVerdictCode flicker_verdict_phase(const ExportSeriesPair& series, int period, double dmax, double dmax_limit,
                                         double dc, double tmax);

// What a Pst results row shows of period i, in the window and every report alike: its Pst unless
// Pst is ignored or the period has none, its Plt unless Plt is ignored or the period never closed it.
bool flicker_pst_shown(const ExportSeriesPair& series, int period);
bool flicker_plt_shown(const ExportSeriesPair& series, int period);

// Why a phase's verdict is marked "INVALID", the first reason that holds; none when it stands.
enum class FlickerDoubt {
    none,
    filters_skipped,     // data measured with the filter wait skipped
    phase_not_measured,  // the analyser, once identified, has fewer phases
    ended_early,         // the test ended before its periods did
    inrush_incomplete,   // the inrush switchings beside it stopped short of their count, unexempted
};
// The one rule for "INVALID" before a phase's flicker verdict, in the window and every report.
FlickerDoubt flicker_verdict_doubt(int phase);
// The reasons that also mark the verdict of an inrush-only report: the data themselves are in doubt.
bool flicker_doubt_marks_inrush(FlickerDoubt doubt);

// The verdict line of a phase: the words the window's verdict box and Real Time result and every
// report (PDF, workbook, text export) give it, and the tone they colour it in.
// How a verdict reads at a glance: passed, failed, or neither (in doubt, or without results).
enum class FlickerVerdictTone { pass, fail, undecided };

struct FlickerVerdictInputs {
    int code = FLICKER_NO_RESULTS;  // the phase's flicker verdict code
    FlickerDoubt doubt = FlickerDoubt::none;
    bool inrush_only = false;     // no Pst period reported, only inrush results
    bool inrush_present = false;  // switchings were made
    int inrush_count = 0;
    InrushOutcome inrush = InrushOutcome::none;
    bool zmax_done = false;  // a Zmax was calculated for the failed phase
};

struct FlickerVerdictLine {
    std::string text;  // without the "Phase1: " its views put before it
    FlickerVerdictTone tone = FlickerVerdictTone::fail;
    bool marked = false;  // "INVALID - " stands before the verdict
    bool starred = false;  // "PASS*": the Zmax footnote stands under it, and nowhere else
};

// "PASS*" stands only for a phase that failed a flicker limit, has a calculated Zmax and stands
// unmarked beside no failed inrush test: an invalid, missing or inrush-failed result keeps its words.
FlickerVerdictLine flicker_verdict_line_of(const FlickerVerdictInputs& in);
// The line of a phase of the window's test, from its records.
FlickerVerdictLine flicker_verdict_line(int phase);
// Whether a phase is reported on its inrush results alone: none of its Pst periods is reported
// (flicker_reported_periods) while it has switchings or an inrush evaluation.
bool flicker_inrush_only(int reported_periods);

// Some Pst entry of the phase holds a reading: without one its maxima and means were never measured.
bool flicker_phase_has_readings(const FlickerPhaseData& data);
// The period of the phase's newest reading, the last that holds readings; -1 when none does.
int flicker_newest_reading_period(const FlickerPhaseData& data);
// The periods a test reports of a phase: those completed and, of a test ended early, the one it was
// stopped in when that holds readings.
int flicker_reported_periods(const FlickerPhaseData& data);

// A reading was taken with a supply on (supply_volts_measured).
bool flicker_reading_supplied(const FlickerResultRecord& reading);
// No reading of the period, or of the phase, came near its nominal voltage: there was no supply, so
// nothing it gave is a Pst or a Plt, and nothing it measured is judged. False without readings.
bool flicker_period_unsupplied(const PstEntry& entry);
bool flicker_phase_unsupplied(const FlickerPhaseData& data);
// Every Pst and Plt of a phase without supply becomes missing (-1), so that no view or report
// shows or judges it.
void flicker_forget_unsupplied_results(int phases);
// Which of the analyser's results a reading taken in Pst period `period` (from 0; -1 for none)
// carries. Its Pst is that of the last period ended, sent as 0 until the first one ends; its Plt is
// a running value until every period of the Plt window has ended, which happens only after the
// test's own readings. A result not given is not judged, in the Real Time tiles or the Table.
struct FlickerResultsGiven {
    bool pst = false;
    bool plt = false;
};
FlickerResultsGiven flicker_reading_results_given(int period);
// The dmax, dc and Tmax the analyser measured over a Pst period: the largest of its readings. The
// analyser's values are maxima since its period began, so a reading taken once it had begun its
// next period, filed last, lowers none of them. 0 for a period without readings.
FlickerPeriodMaxima flicker_period_maxima(const PstEntry& entry);
// Largest value over the Pst entries holding readings, each by its period's maxima; -1 for none.
double flicker_max_dmax_all(const FlickerPhaseData& data);
double flicker_max_dc_all(const FlickerPhaseData& data);
double flicker_max_tmax_all(const FlickerPhaseData& data);
// The same over entries 0..period; -1 when period is not below the entry count.
double flicker_max_dmax_upto(const FlickerPhaseData& data, int period);
double flicker_max_dc_upto(const FlickerPhaseData& data, int period);
double flicker_max_tmax_upto(const FlickerPhaseData& data, int period);
