// What the graphs use of the wizard test window, declared here until that window lands in
// testrun/; then this header and its file go.
#pragma once

// The harmonics view of the test window: 0 Data, 1 Graph, 2 Table.
extern int g_test_view;

// Makes the comment of a data point the tooltip of the pane's comment marker.
void harm_comment_tooltip(int data_number);
