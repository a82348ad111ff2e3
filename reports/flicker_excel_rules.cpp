// The flicker workbook's flags and verdict line.
#include "reports/flicker_excel_rules.h"

#include "app/neighbour_services.h"
#include "app/ui_text.h"
#include "panes/inrush_data.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/inrush_eval_verdict.h"
#include "testrun/limits_tables.h"

namespace {

// The red part sits in the low byte, as the workbook's font colour wants it, so 146, 208, 80 packs
// to 146 + 53248 + 5242880 = 5296274.
constexpr int kPassColour = 146 + 256 * 208 + 65536 * 80;
constexpr int kFailColour = 215 + 256 * 83 + 65536 * 73;
constexpr int kInvalidColour = 112 + 256 * 48 + 65536 * 160;

}  // namespace

FlickerWorkbookFlags flicker_workbook_flags(int reported_periods) {
    FlickerWorkbookFlags f;
    f.inrush_present = g_inrush_summary.test_count >= 1;
    f.eval_entered = inrush_eval_has_result();
    // The one exemption rule of the inrush evaluation, whether or not it was entered.
    f.eval_exempt = inrush_eval_exempt(g_inrush_eval_current, g_inrush_eval_ripple);
    f.inrush_only = flicker_inrush_only(reported_periods);
    return f;
}

// An inrush-only phase gets no results pages even when it ended early. For other phases
// ended_early lets a test through that stopped with 0 completed periods.
bool flicker_results_written(const FlickerWorkbookFlags& flags, int completed_periods, bool ended_early) {
    return !flags.inrush_only && (completed_periods > 0 || ended_early);
}

int flicker_verdict_colour(FlickerVerdictTone tone) {
    switch (tone) {
    case FlickerVerdictTone::pass: return kPassColour;
    case FlickerVerdictTone::undecided: return kInvalidColour;
    // Leaves the switch for the return below, so a tone outside the listed ones also takes the
    // fail colour.
    case FlickerVerdictTone::fail: break;
    }
    return kFailColour;
}
