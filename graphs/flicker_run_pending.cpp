// Stand-ins for the flicker run's state that the flicker graphs read, until the run lands.
#include "graphs/flicker_run_pending.h"

bool g_flicker_test_running = false;
bool g_flicker_invalid = false;
