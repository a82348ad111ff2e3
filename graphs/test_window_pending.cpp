// Stand-ins for the wizard test window's state and services that the graphs use, until it lands.
#include "graphs/test_window_pending.h"

#include "app/neighbour_services.h"

int g_test_view = 2;

void harm_comment_tooltip(int) { report_missing_service("harm_comment_tooltip", "the wizard test window"); }

bool g_harm_replay_running = false;
std::atomic<std::int64_t> g_replay_elapsed_ms{0};
bool g_harm_results_final = false;
HarmonicSample g_harm_latest_records[HARM_PHASES] = {};

bool g_flicker_test_running = false;
bool g_flicker_invalid = false;
