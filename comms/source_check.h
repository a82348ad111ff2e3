// Whether the AC source is still there during a test: one place decides that its link is gone,
// and every test window asks it.
#pragma once

#include <functional>
#include <string>

#include "platform/winapi.h"

// How often a window checks a source that it sends nothing to for a while (a long hold), in
// the program's milliseconds.
inline constexpr double kSourceCheckIntervalMs = 3000.0;
// A source that stops answering during a test is noticed within this long of its last reply, in
// milliseconds of real time.
inline constexpr double kSourceSilenceBoundMs = 8000.0;
// The source's reply to a check or to a run's "*ESR?" is awaited no longer than this (real
// milliseconds), whatever its link's time-out: a LAN link's is the analyser's too, which may be
// ten seconds.
inline constexpr unsigned kSourceReplyTimeoutMs = 3000;
// The next check comes within the interval and waits no longer than the reply's time-out; what
// is left of the bound is room for a loaded machine.
static_assert(kSourceCheckIntervalMs + kSourceReplyTimeoutMs <= 0.75 * kSourceSilenceBoundMs);

// Sends on the source link; false when the bytes did not go out (the link is lost then).
bool source_send(const char* text);
// The source link is gone since it was opened: the source closed it, a send or a read failed,
// or a check found the source silent or answering what it never answers.
bool source_lost();
// A reply that should have come did not, or came in a shape the source never gives.
void source_mark_lost();
// One reply line of the source, as comms_read_line reads it, waited for no longer than
// kSourceReplyTimeoutMs (or the link's time-out, when shorter).
int source_read_line(char* buf, int size);
// One query that the source answers whatever it is doing ("*ESR?" on the maker's sources,
// ":OUTP?" on the Pacific source), on the link as the caller holds it, opened or not; false,
// with the link lost, when no reply came within the reply's time-out or it did not parse.
bool source_check();
// The message that a lost source gives, naming it: "The AC source TQA30 on LAN 127.0.0.3 is no
// longer answering; " and what became of the test.
std::string source_lost_text(const std::string& consequence);
// What stops a source's sequence, as a window's Cancel sends it.
inline constexpr const char* kSourceStopCommands = "STOP;STOP\n";
// That message in a box titled "Connection Failed", after one try to stop what the source plays
// with stop_commands on a new connection (source_stop_after_loss), whose outcome it adds. The
// output is unknown from then on: show_output (the window's indicator and status line) is called
// before the box, so the window never shows it on behind the box.
void source_lost_message(HWND owner, const std::string& consequence, const char* stop_commands = kSourceStopCommands,
                         const std::function<void()>& show_output = {});
// The sentence that says whether the lost source took the stop.
std::string source_stop_outcome_text(bool stopped);
