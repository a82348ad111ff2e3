// Whether the AC source is still there during a test: one place decides that its link is gone,
// and every test window asks it.
#pragma once

#include <string>

#include "platform/winapi.h"

// How often a window checks a source that it sends nothing to for a while (a long hold), in
// the program's milliseconds.
inline constexpr double kSourceCheckIntervalMs = 3000.0;

// Sends on the source link; false when the bytes did not go out (the link is lost then).
bool source_send(const char* text);
// The source link is gone since it was opened: the source closed it, a send or a read failed,
// or a check found the source silent or answering what it never answers.
bool source_lost();
// A reply that should have come did not, or came in a shape the source never gives.
void source_mark_lost();
// One query that the source answers whatever it is doing ("*ESR?" on the maker's sources,
// ":OUTP?" on the Pacific source), on the link as the caller holds it, opened or not; false,
// with the link lost, when no reply came within the link's time-out or it did not parse.
bool source_check();
// The message that a lost source gives, naming it: "The AC source TQA30 on LAN 127.0.0.3 is no
// longer answering; " and what became of the test.
std::string source_lost_text(const std::string& consequence);
// What stops a source's sequence, as a window's Cancel sends it.
inline constexpr const char* kSourceStopCommands = "STOP;STOP\n";
// That message in a box titled "Connection Failed", after one try to stop what the source plays
// with stop_commands on a new connection (source_stop_after_loss), whose outcome it adds.
void source_lost_message(HWND owner, const std::string& consequence, const char* stop_commands = kSourceStopCommands);
// The sentence that says whether the lost source took the stop.
std::string source_stop_outcome_text(bool stopped);
