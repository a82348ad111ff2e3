// Switching the AC source's output on and off with relay confirmation, and the labels that
// show its state.
#pragma once

#include <atomic>

// The output is believed on; read by the test windows, written only here.
extern std::atomic<bool> g_source_output_on;
// After a lost source its output may be on or off until a switch is confirmed; written only here
// and by source_stop_after_loss.
extern std::atomic<bool> g_source_output_unknown;

// link_held: the caller has the source link open; otherwise it is opened (without
// resynchronising) and closed here. After three unconfirmed attempts a message box says so.
// Switches on at whatever the source holds: windows switch on through source_switch_on, which
// sends the test's supply first.
void source_output_on(bool link_held);
void source_output_off(bool link_held);
// One off command, no confirmation; always opens and closes the link.
void source_output_off_quick();

// The wizard test window's status line shows the hover hint of control_id (0 empties it).
void wizard_set_status_caption(int control_id);

// Sources counted as three-phase wherever one is asked for (9990 only from stored records).
bool is_three_phase_source(int model);
// Relays a test expects closed when the output is on: 3, 2 or 1 by the test kind.
int relays_expected_on(int test_kind);
// Fields of a relay? reply that read 1, counted as the source's kind allows; -1 when the reply
// has a shape the source does not give.
int relays_closed(const char* reply, int model);
