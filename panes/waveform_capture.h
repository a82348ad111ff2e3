// The scope capture of the waveform check: one picture of phase 1's voltage and current from
// the analyser, with its full scales and settings, into the live waveform block.
#pragma once

#include <cstddef>
#include <string>

#include "panes/waveform_block.h"
#include "platform/winapi.h"

// Channel indices: quantity x 4 + input (quantity 0 voltage, 1 current; input 0..3 PHASE1,
// PHASE2, PHASE3, NEUTR).
inline constexpr int SCOPE_CHANNEL_V1 = 0;
inline constexpr int SCOPE_CHANNEL_I1 = 4;
inline constexpr int SCOPE_TRACE_FIELDS = 252;  // range, a stored field, 250 samples
inline constexpr int SCOPE_REPLY_MAX = 2048;

// Settles the source, reads the traces twice, keeps the scales, then analyses, checks and writes
// the graph bitmaps. Runs on the user-interface thread; its pauses keep the windows answering.
// True when it set the analyser up for the scope, whether or not the traces were read; false
// when the engineer ended the settling first, and nothing was sent.
bool waveform_capture(HWND window);
// Reads the time base and both traces of phase 1 once; true when the read failed.
bool scope_read_traces(HWND window, WaveformAnalysisBlock& block);
// 252 when a trace was read, 0 when the wiring has no such input, -1 on failure.
int scope_read_channel(int channel, ScopeChannelRecord& record);

// One trace reply of `length` bytes (no terminator needed): fields of whole numbers, the
// samples within the full scale. 252 when it held a whole trace, -1 (record untouched) when it
// is short, garbled or out of range; fields past the 252nd are ignored.
int scope_parse_trace(const char* reply, std::size_t length, ScopeChannelRecord& record);
// Whether a channel's range index names a range of the analyser's tables.
bool scope_range_known(int channel, int range);
// The trigger-delay command made from the multilog value: a sixth of it before the trigger.
std::string scope_trigger_delay_command(double multilog);
