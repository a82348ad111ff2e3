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
// "1 h, 2 m, 3 s": hours not folded into days, milliseconds never shown, "0 s" for none.
std::string source_duration_text(std::uint64_t ms);
