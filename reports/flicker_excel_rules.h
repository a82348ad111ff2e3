// The judgements of the flicker workbook that do not touch a sheet: the inrush flags of a phase,
// whether the results pages are written, and the verdict line with its colour.
#pragma once

#include <string>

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

struct FlickerVerdictInputs {
    int code = -4;              // the phase's flicker verdict code
    bool invalid = false;       // the filters were skipped or the analyser has fewer phases
    bool in_doubt = false;      // invalid, ended early, or its inrush switchings incomplete
    bool inrush_only = false;
    bool inrush_present = false;
    int inrush_count = 0;
    bool inrush_failed = false;
    bool inrush_passes = false;  // the inrush verdict of an inrush-only workbook
    bool zmax_done = false;
};

struct FlickerVerdictLine {
    std::string text;
    int colour = 0;  // R + 256 G + 65536 B
};

// The verdict text of the Results rows. "PASS*" stands only for a valid phase that failed a
// flicker limit and has a calculated Zmax: an invalid, missing or inrush-failed result keeps its
// own words.
FlickerVerdictLine flicker_report_verdict(const FlickerVerdictInputs& in);
