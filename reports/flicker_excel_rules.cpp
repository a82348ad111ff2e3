// The flicker workbook's flags and verdict line.
#include "reports/flicker_excel_rules.h"

#include "app/neighbour_services.h"
#include "app/ui_text.h"
#include "panes/inrush_data.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/limits_tables.h"

namespace {

constexpr int kPassColour = 146 + 256 * 208 + 65536 * 80;
constexpr int kFailColour = 215 + 256 * 83 + 65536 * 73;
constexpr int kInvalidColour = 112 + 256 * 48 + 65536 * 160;
constexpr int kVerdictBase = 970;

}  // namespace

FlickerWorkbookFlags flicker_workbook_flags(int reported_periods) {
    FlickerWorkbookFlags f;
    f.inrush_present = g_inrush_summary.test_count >= 1;
    f.eval_entered = inrush_eval_has_result();
    // The one exemption rule of the inrush evaluation, whether or not it was entered.
    f.eval_exempt = g_inrush_eval_current <= limits_tables::INRUSH_CURRENT_LIMIT &&
                    g_inrush_eval_ripple < limits_tables::INRUSH_RIPPLE_LIMIT;
    f.inrush_only = reported_periods == 0 && (f.inrush_present || f.eval_entered);
    return f;
}

bool flicker_results_written(const FlickerWorkbookFlags& flags, int completed_periods, bool ended_early) {
    return !flags.inrush_only && (completed_periods > 0 || ended_early);
}

FlickerVerdictLine flicker_report_verdict(const FlickerVerdictInputs& in) {
    std::string text;
    bool invalid = in.invalid;
    if (!in.inrush_only) {
        invalid = invalid || in.in_doubt;
        const bool flicker_pass = in.code >= 1;
        const std::string word = flicker_pass && in.inrush_failed ? g_ui_text[973] : g_ui_text[kVerdictBase + in.code];
        text = invalid ? std::string(g_ui_text[972]) + " - " + word : word;
        const bool limit_failure = in.code <= 0 && in.code >= -3;
        if (limit_failure && in.zmax_done && !invalid && !in.inrush_failed) text = "PASS*";
    } else {
        const std::string word = in.inrush_passes ? g_ui_text[971] : g_ui_text[970];
        text = invalid ? std::string(g_ui_text[972]) + " - " + word : word;
        if (in.inrush_present && in.inrush_count < limits_tables::INRUSH_SWITCHING_TEST_COUNT) text += " - INCOMPLETE";
    }
    FlickerVerdictLine line{text, kFailColour};
    // A phase without results is undecided, as on the PDF: neither pass nor fail colours it.
    const bool undecided = text.find(g_ui_text[kVerdictBase + FLICKER_NO_RESULTS]) != std::string::npos;
    if (text.find("INVALID") != std::string::npos || undecided) line.colour = kInvalidColour;
    else if (text.find("PASS") != std::string::npos) line.colour = kPassColour;
    return line;
}
