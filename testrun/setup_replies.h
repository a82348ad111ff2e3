// The analyser's replies to the queries of its set-up (a continued test's application, the
// harmonics and flicker set-up threads), and the end of a set-up whose analyser fell silent.
#pragma once

#include "app/setting_up.h"
#include "platform/winapi.h"

// An analyser that stops answering is given this long to answer again, from the start of the
// first query it left unanswered (program time); then the set-up stops at its next step and says
// so. With a query's own time-out of at most 10 s, the engineer hears of it within a minute.
inline constexpr DWORD SETUP_SILENCE_BOUND_MS = 30000;

// Sends a query to the analyser and reads its reply line into buf; false when no whole reply came.
// Nothing is sent once the analyser counts as gone.
bool setup_query(const char* query, char* buf, int size);
// "*esr?" answered with a number whose command-error bit is clear.
bool setup_esr_ok();
// The analyser's link is gone, or the analyser has left its queries unanswered for the bound.
bool setup_analyser_gone();
// A gone analyser ends a set-up the engineer has not cancelled: the log and the engineer are told,
// the set-up ends as a cancelled one does (status -1) and the dialog is told it ended. True then.
bool setup_stopped_for_silence(const SettingUpTask* task);
