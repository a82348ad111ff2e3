// State the shell, the test windows and the panes share.
#include "app/neighbour_services.h"

int g_flicker_run_state = 0;

int g_flicker_pane_pst_minutes = 0;
std::uint8_t g_flicker_results_invalid = 0;
int g_flicker_row_number = 0;
bool g_flicker_filter_done = false;

int g_flicker_shown_period = 0;
TestDate g_test_date = {};
