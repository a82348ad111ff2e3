// What the DC ripple, voltage fluctuation, frequency variation and flicker simulation reports take
// from their test records: the stored codes' texts, the verdicts and their colour, and the test
// duration in words.
#pragma once

#include <cstdint>
#include <string>

// A code outside its table gives an empty text.
const char* ripple_type_text(int type);                 // "1 Phase, Full wave" ...
const char* ripple_class_text(int class_index);         // "Class 1" .. "Class 4", "Class X"
const char* vfluct_class_text(int class_index);         // "Class 2", "Class 3", "Class X"
const char* fvar_class_text(int class_index);           // "Class 2", "Class 3", "Class 4", "Class X"
// Green for a pass, red for a fail, purple for anything else; R + 256 G + 65536 B.
int source_verdict_colour(int verdict);
// The flicker simulation's result as both its reports print it: the window's word, marked INVALID
// when the run skipped the filters' settling; "No Result" while the window has judged no run, and
// with the external unit named when one measured.
std::string fsim_report_verdict();
// The verdict whose colour it takes: the result's, or 1 (neither) for a run marked INVALID.
int fsim_report_verdict_code();
// "1 h, 2 m, 3 s": hours not folded into days, milliseconds never shown, "0 s" for none.
std::string source_duration_text(std::uint64_t ms);
