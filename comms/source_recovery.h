// After a lost AC source: what the program no longer knows of it, the one try to stop what it
// plays, and the way back through a whole set-up. Every test window that drives the source uses
// these, so none trusts its old picture of the source.
#pragma once

#include <functional>

#include "platform/winapi.h"

// The source was lost and has not since been set up again and confirmed on: a run may not begin.
bool source_needs_setup();
// A run may begin: the output confirmed on, and no loss since its last whole set-up.
bool source_ready_for_run();

// The stop's check waits no longer than this (or the link's time-out, when shorter): the message
// that follows should not wait a whole time-out more on a source that was just found silent, and
// one this slow is told as not stopped.
inline constexpr unsigned kSourceStopAnswerMs = 1000;

// Where a loss is noticed: the link closed, the source reached once on a fresh connection and
// told to stop what it plays (stop_commands, as the window's Cancel sends them), and asked
// whether it took them. From then on its output is unknown and it needs the whole set-up again.
// True when it answered.
bool source_stop_after_loss(const char* stop_commands);

// The output indicator's word: "ON", "OFF", or "ON?" while unknown after a loss ("On", "Off",
// "On?" without capitals).
const char* source_output_word(bool capitals);
// The indicator is shown as live (red) while the output is on or may be.
bool source_output_may_be_on();

// Start Source after a loss: the link opened anew, the set-up the wizard sends at connection
// (recall, transformer, wiring, coupling, sense), then the window's own (window_setup, with the
// link open: phase selection, supply), then the output switched on and its relays confirmed.
// The link is left open when leave_open. True once the output is confirmed on; a failed step
// has given its own message.
bool source_recover(const std::function<bool()>& window_setup, bool leave_open);
