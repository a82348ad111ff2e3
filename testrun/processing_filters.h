// The "Processing Filters" dialog (109): the wait for the analyser's flicker filters to settle,
// with a countdown, and a Skip that marks the test invalid once the analyser has data.
#pragma once

#include <cstdint>

#include "app/countdown.h"
#include "platform/winapi.h"

inline constexpr int PROCESSING_FILTERS_DIALOG = 109;
// What every caller waits.
inline constexpr std::uint64_t FILTERS_WAIT_MS = 60000;
// The commands a caller's countdown names for the dialog: the tick, and the end that either
// turns Cancel into "Continue" or closes the dialog by itself.
inline constexpr int FILTERS_CMD_TICK = 1046;
inline constexpr int FILTERS_CMD_END_CONTINUE = 1069;
inline constexpr int FILTERS_CMD_END_CLOSE = 2;

// Results of the dialog.
enum FiltersResult : int {
    FILTERS_PASSED = 0,     // the countdown ran to its end
    FILTERS_CANCELLED = 1,  // Cancel before the end
    FILTERS_SKIPPED = 2,    // the engineer skipped the rest: the test is invalid
};

// Dialog procedure; lParam of WM_INITDIALOG is the caller's CountdownTimer, which the dialog
// copies and counts on with itself as the target.
INT_PTR CALLBACK processing_filters_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Runs the dialog modally over owner (none allowed) with a countdown of FILTERS_WAIT_MS and the
// given end command; one of FiltersResult.
int processing_filters_run(HWND owner, int end_command);

// Copies all seven fields of a countdown record.
CountdownTimer* countdown_record_copy(CountdownTimer* destination, const CountdownTimer* source);

// The pause after a confirmed Skip when the Pst period is one minute; tests shorten it.
extern DWORD g_filters_skip_pause_ms;
