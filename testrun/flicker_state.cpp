// The flicker run's shared state; the graphs read the running and invalid flags.
#include "testrun/flicker_run.h"

FlickerMeasureControl g_flicker_measure;
std::atomic<bool> g_flicker_pst_change{false};
bool g_flicker_end_requested = false;
bool g_flicker_start_guard = false;
std::atomic<bool> g_flicker_stop_wait{false};
std::int64_t g_flicker_first_time = 0;
double g_flicker_zmax[FLICKER_PHASES] = {};
bool g_flicker_zmax_done[FLICKER_PHASES] = {};
bool g_flicker_test_running = false;
bool g_flicker_invalid = false;
