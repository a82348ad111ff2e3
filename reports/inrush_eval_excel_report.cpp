// The inrush evaluation workbook: one page with the source and instrument, the equipment under
// test, the evaluation's duration, inrush current and ripple against their limits, the test's
// people and place, notes, signature and the verdict. No window offers it; the export worker
// runs it for an export job of its kind.
#include <cstdio>
#include <string>

#include "app/neighbour_services.h"
#include "app/text_utils.h"
#include "export/export_job.h"
#include "export/report_generators.h"
#include "immunity/inrush_eval_window.h"
#include "reports/single_sheet_excel.h"

namespace {

constexpr const char* kTitle = "Inrush Evaluation";
constexpr int kTitleSize = 16;
constexpr int kColumnJ = 148;
constexpr int kColumnJKorean = 122;
// Spreadsheet colours, red in the low byte.
constexpr int kInvalidColour = 0xa03070;
constexpr int kNotExemptColour = 0x0a6de4;
constexpr int kExemptColour = 0x50d092;

int verdict_colour(InrushEvalTone tone) {
    switch (tone) {
    case InrushEvalTone::invalid: return kInvalidColour;
    case InrushEvalTone::not_exempt: return kNotExemptColour;
    default: return kExemptColour;
    }
}

std::string against_limit(double value, double limit) {
    char text[128];
    std::snprintf(text, sizeof text, "%0.2f A / %0.2f A", value, limit);
    return text;
}

} // namespace

void inrush_eval_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    single_sheet_excel_report(EXPORT_INRUSH_EVAL_EXCEL, date, options, dialog, [&](SingleSheetReport& r) {
        r.open(kTitle, kTitleSize, options.page_format == PAGE_KOREAN_A4 ? kColumnJKorean : kColumnJ);
        // The evaluation always measures with the analyser.
        r.source_and_instrument(true, true);
        r.equipment_under_test();

        RowLook three_decimals;
        three_decimals.number_format = "0.000";
        char duration[64];
        std::snprintf(duration, sizeof duration, "%d Minutes", g_inrush_eval_minutes);
        r.heading("Test Details", true);
        r.row("Duration", duration);
        r.row("Inrush Current", against_limit(g_inrush_eval_current, kInrushEvalCurrentLimit), three_decimals);
        r.row("Inrush Ripple", against_limit(g_inrush_eval_ripple, kInrushEvalRippleLimit), three_decimals);

        r.additional_details();

        // The window's words and colours, so that the two never disagree.
        const std::string verdict = inrush_eval_verdict_words(g_inrush_eval_current, g_inrush_eval_ripple);
        r.results_box(&verdict, verdict_colour(inrush_eval_verdict_tone(g_inrush_eval_current, g_inrush_eval_ripple)));
        r.outline();
    });
}
