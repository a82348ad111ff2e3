// Verdict words of the harmonics and flicker evaluation.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_verdicts[] = {
    // Allowances of a passing harmonics phase: short and long words.
    {925, "STL"},
    {926, "POHC"},
    {935, "STL EXCEPTION"},
    {936, "POHC EXCEPTION"},
    // Flicker verdicts: text 970 + verdict code.
    {966, "NO RESULTS"},
    {967, "FAIL TMAX"},
    {968, "FAIL DC"},
    {969, "FAIL DMAX"},
    {970, "FAIL"},
    {971, "PASS"},
    {972, "INVALID"},
    {973, "FAIL INRUSH"},
};
