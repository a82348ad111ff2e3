// What the graphs use of the wizard test window, declared here until that window lands in
// testrun/; then this header and its file go.
#pragma once

#include <atomic>
#include <cstdint>

#include "testrun/harm_test_record.h"

// The harmonics view of the test window: 0 Data, 1 Graph, 2 Table.
extern int g_test_view;

// Makes the comment of a data point the tooltip of the pane's comment marker.
void harm_comment_tooltip(int data_number);

// A recorded test being replayed, and how far the replay has come (milliseconds).
extern bool g_harm_replay_running;
extern std::atomic<std::int64_t> g_replay_elapsed_ms;


// The harmonics results shown are final (after the end-of-test download, or a loaded finished test).
extern bool g_harm_results_final;
// The newest measurement record of each phase.
extern HarmonicSample g_harm_latest_records[HARM_PHASES];

// A flicker run is going on; the filter processing was skipped (the results are invalid).
extern bool g_flicker_test_running;
extern bool g_flicker_invalid;
