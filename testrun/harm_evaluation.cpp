// The table through which a run reaches the limits and verdicts; empty until their room fills it.
#include "testrun/harm_evaluation.h"

HarmEvaluationServices g_harm_evaluation;
