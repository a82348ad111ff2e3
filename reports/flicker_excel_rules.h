// The judgements of the flicker workbook that do not touch a sheet: the inrush flags of a phase,
// whether the results pages are written, and the colour of its verdict line.
#pragma once

#include "testrun/flicker_verdicts.h"

struct FlickerWorkbookFlags {
    bool inrush_present = false;  // the inrush switching test holds a test
    bool eval_entered = false;    // the inrush evaluation has a current or ripple
    bool eval_exempt = false;     // current at most 20 A and ripple below 1.5 A
    bool inrush_only = false;     // no Pst period reported, but inrush data
};

// From the inrush records and the phase's reported Pst period count (flicker_reported_periods).
FlickerWorkbookFlags flicker_workbook_flags(int reported_periods);

// The Flicker Results and PLT Graph pages exist for a phase with a completed period or an ended
// test that is not an inrush-only workbook.
bool flicker_results_written(const FlickerWorkbookFlags& flags, int completed_periods, bool ended_early);

// The workbook's font colour of a verdict line's tone (R + 256 G + 65536 B).
int flicker_verdict_colour(FlickerVerdictTone tone);
