// What the flicker graphs use of the flicker run, declared here until that run lands in testrun/;
// then this header and its file go.
#pragma once

// A flicker run is going on; the filter processing was skipped (the results are invalid).
extern bool g_flicker_test_running;
extern bool g_flicker_invalid;
