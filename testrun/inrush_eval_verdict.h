// The inrush evaluation's verdict: the exemption rule, its words and its tone, read alike by the
// evaluation window and every report that prints the verdict.
#pragma once

#include <string>

// Exempt: the largest inrush current of all phases at most its limit and the ripple below its own.
bool inrush_eval_current_within(double current);
bool inrush_eval_ripple_within(double ripple);
bool inrush_eval_exempt(double current, double ripple);
// "Exempt" or "Not Exempt".
const char* inrush_eval_verdict_text(double current, double ripple);
// The result is judged with the flicker test it is kept with: invalid while that test holds data
// measured with the filter wait skipped, as its file and every report mark it.
bool inrush_eval_invalid();
// "Exempt", "Not Exempt", or either marked invalid.
std::string inrush_eval_verdict_words(double current, double ripple);
// How it is coloured: an invalid result in its own colour, whatever the verdict.
enum class InrushEvalTone { exempt, not_exempt, invalid };
InrushEvalTone inrush_eval_verdict_tone(double current, double ripple);
