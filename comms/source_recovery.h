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
// The status line of a window whose source is not switched on: "AC Source Ready", or from a loss
// until Start Source has set the source up again, that it needs Start Source.
const char* source_idle_status();

// Start Source of every test window, typed or loaded, first or after a loss: the test's own
// set-up (test_setup, with the link open: its mode, the phases its sequences act on, its supply,
// read back), then the output switched on and its relays confirmed. After a loss the set-up the
// wizard sends at connection (recall, transformer, wiring, coupling, sense) comes first. So the
// output never comes on at what a reset, a loss or an earlier run left on the source. A set-up
// that did not take leaves the output off (it has said so). The link is left open when
// leave_open. True once the output is confirmed on; a failed step has given its own message.
bool source_switch_on(const std::function<bool()>& test_setup, bool leave_open);

// The switch-on of the tests that play the wizard's supply (harmonics with or without settling,
// flicker, inrush, the waveform capture): source_switch_on with source_supply_setup, so a source
// that was reset or restarted since never comes on at what it holds now. When it fails (and has
// said why) an output that an earlier test left on is switched off: nothing plays a supply that
// did not take. True once the output is confirmed on.
bool source_switch_on_at_wizard_supply();
