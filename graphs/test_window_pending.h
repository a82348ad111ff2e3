// What the graphs use of the wizard test window, declared here until that window lands in
// testrun/; then this header and its file go.
#pragma once

// The harmonics view of the test window: 0 Data, 1 Graph, 2 Table.
extern int g_test_view;

// Makes the comment of a data point the tooltip of the pane's comment marker.
void harm_comment_tooltip(int data_number);

// A recorded test being replayed, and how far the replay has come (milliseconds).
extern bool g_harm_replay_running;
extern long long g_replay_elapsed_ms;
