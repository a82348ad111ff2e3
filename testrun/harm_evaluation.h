// What a harmonics run needs of the limits and verdicts, as one table of entries. The room that
// builds the limits fills it at start-up; an entry left null means that piece is not built, and
// the run then leaves limits at 0 (not evaluated) and verdicts unset rather than guess them.
#pragma once

#include "testrun/harm_test_record.h"

struct HarmEvaluationServices {
    // Permitted current of an order (IEC 61000-3-2 and its regional variant).
    double (*current_limit)(int order, int harm_class, double iref, double i1, double pf, double power,
                            bool forced) = nullptr;
    // Permitted current of an order above 16 A (IEC 61000-3-12), interpolated over Rsce.
    double (*limit_3_12_interpolate)(int order, int table, int rsce, double iref, int flag) = nullptr;
    double (*source_limit_3_2)(int order, double voltage) = nullptr;
    double (*source_limit_3_12)(int order, double voltage) = nullptr;
    double (*thd_percent)(const HarmonicSample& record) = nullptr;
    double (*thc_of_record)(const HarmonicSample& record, double iref) = nullptr;
    double (*pohc_of_record)(const HarmonicSample& record) = nullptr;
    double (*pwhc_of_record)(const HarmonicSample& record, double iref) = nullptr;
    // Brings the phase and source verdict words of the current test up to date.
    void (*phase_verdicts_update)() = nullptr;
    void (*repeatability_update)() = nullptr;
    // The text of an order's status word for the results table.
    const char* (*verdict_text)(int status) = nullptr;
};

extern HarmEvaluationServices g_harm_evaluation;

// A downloaded status word with any bit above the five known ones is not a status word.
constexpr bool harm_status_invalid(int status) { return (status & ~0x1F) != 0; }
