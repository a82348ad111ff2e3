// Bringing the source and analyser to a measurement: output on, trigger, wait for data; and
// zeroing the analyser.
#pragma once

#include <atomic>

#include "platform/winapi.h"

// Commands the settling dialog and its worker exchange.
inline constexpr int kCmdStartSettlingWorker = 40009;
inline constexpr int kCmdAnalyserSynchronised = 40039;
// The worker's switch-on failed (and said why): the dialog ends as if cancelled.
inline constexpr int kCmdSourceNotOn = 40041;

// Unanswered "dav?" polls allowed per call, for the trigger and for the zero.
inline constexpr int kDataPollLimit = 30;

enum class SyncOutcome {
    no_analyser,  // the analyser is not connected: nothing was triggered
    no_output,    // the source's output did not come on at its supply (a box said why): nothing was triggered
    data,         // every cycle saw data (or was cut short by a cancel, see cancelled)
    cancelled,    // the running flag was cleared during the polls
    poll_limit,   // the poll limit was reached
};

// The worker's record: the dialog to signal and the flag it clears on Cancel.
struct SettlingWorkerRecord {
    HWND dialog = nullptr;
    const std::atomic<bool>* running = nullptr;
};

// A "dav?" reply that marks new data: the whole number it begins with is above 0 with any of bits
// 0 to 2 set; a reply that begins with no number marks none.
bool dav_reply_reports_data(const char* reply);

// Output on at the wizard's supply (when a source is in use), three trigger cycles with "dav?"
// polls; running may be null. The analyser link is opened and closed here.
SyncOutcome settling_output_and_trigger(const std::atomic<bool>* running);

// The dialog's worker thread: the steps above, then the signal to the dialog (40039) unless
// it was cancelled; past the poll limit a "Source Error" box first; kCmdSourceNotOn when the
// output did not come on.
DWORD WINAPI source_settling_worker(LPVOID record);
// The same worker body, callable on any thread; returns how the polls ended.
SyncOutcome source_settling_run(const SettlingWorkerRecord& record);

// On the calling thread, without a countdown: sends 40039 to hwnd when the analyser has data.
// False only when the source's output did not come on: nothing was measured then.
bool instr_trigger_and_wait(HWND hwnd);

// Zeroes the analyser; true when it reported data within the poll limit, otherwise a
// "Source Error" box says the zero was not confirmed.
bool instr_zero();
