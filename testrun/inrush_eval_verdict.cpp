// The inrush evaluation's exemption rule, words and tone.
#include "testrun/inrush_eval_verdict.h"

#include "app/verdict_words.h"
#include "testrun/flicker_records.h"
#include "testrun/limits_tables.h"

using limits_tables::INRUSH_CURRENT_LIMIT;
using limits_tables::INRUSH_RIPPLE_LIMIT;

bool inrush_eval_current_within(double current) { return current <= INRUSH_CURRENT_LIMIT; }

bool inrush_eval_ripple_within(double ripple) { return ripple < INRUSH_RIPPLE_LIMIT; }

bool inrush_eval_exempt(double current, double ripple) {
    return inrush_eval_current_within(current) && inrush_eval_ripple_within(ripple);
}

const char* inrush_eval_verdict_text(double current, double ripple) {
    return inrush_eval_exempt(current, ripple) ? "Exempt" : "Not Exempt";
}

bool inrush_eval_invalid() { return g_flicker_invalid; }

std::string inrush_eval_verdict_words(double current, double ripple) {
    return verdict_words(inrush_eval_verdict_text(current, ripple), inrush_eval_invalid());
}

InrushEvalTone inrush_eval_verdict_tone(double current, double ripple) {
    if (inrush_eval_invalid()) return InrushEvalTone::invalid;
    return inrush_eval_exempt(current, ripple) ? InrushEvalTone::exempt : InrushEvalTone::not_exempt;
}
