// How the running export ended: a report that fails says why, so the progress dialog can say it.
#pragma once

#include <string>

// Clears the outcome before a report starts.
void export_outcome_reset();
// Records that the report failed (the first reason is kept).
void export_outcome_fail(const std::string& why);
// The reason, or empty when the report did not fail.
std::string export_outcome_failure();
