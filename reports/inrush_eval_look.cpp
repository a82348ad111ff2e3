// The inrush evaluation's verdict as the flicker reports print it.
#include "reports/inrush_eval_look.h"

#include "app/neighbour_services.h"
#include "testrun/inrush_eval_verdict.h"

namespace {

// Passes the same two globals to the words and to the tone lookup, then maps the tone to a PDF
// colour, so text and colour describe one state.
constexpr PdfColour kNotExempt = {250, 150, 30};

PdfColour colour_of(InrushEvalTone tone) {
    switch (tone) {
    case InrushEvalTone::invalid: return PDF_UNDECIDED;
    case InrushEvalTone::not_exempt: return kNotExempt;
    // Leaves the switch for the pass colour below.
    case InrushEvalTone::exempt: break;
    }
    return PDF_PASS;
}

}  // namespace

InrushEvalPrinted inrush_eval_printed() {
    return {inrush_eval_verdict_words(g_inrush_eval_current, g_inrush_eval_ripple),
            colour_of(inrush_eval_verdict_tone(g_inrush_eval_current, g_inrush_eval_ripple))};
}
