// Stand-ins for services of subsystems not built yet; each says what is missing.
#include "app/neighbour_services.h"

#include <string>

#include "platform/winapi.h"

void report_missing_service(const char* what, const char* owner) {
    const std::string text = std::string(what) + ": " + owner + " is not built yet\n";
    OutputDebugStringA(text.c_str());
}

int g_inrush_shown_phase = 0;
bool g_inrush_filters_settled = false;
int g_flicker_run_state = 0;
bool g_flicker_setup_done = false;
bool g_harm_setup_done = false;

void flicker_pane_create_controls() { report_missing_service("flicker_pane_create_controls", "the flicker pane"); }
void flicker_results_create_controls() { report_missing_service("flicker_results_create_controls", "the flicker results window"); }
void harm_pane_create_controls() { report_missing_service("harm_pane_create_controls", "the harmonics pane"); }
void harm_results_create_controls() { report_missing_service("harm_results_create_controls", "the harmonics results window"); }
void ui_show_flicker_view(bool) { report_missing_service("ui_show_flicker_view", "the flicker pane"); }
void ui_show_harmonics_view(bool) { report_missing_service("ui_show_harmonics_view", "the harmonics pane"); }
void ui_show_test_harmonics_view(bool) { report_missing_service("ui_show_test_harmonics_view", "the wizard test window"); }
void harm_graph_reset() { report_missing_service("harm_graph_reset", "the harmonics graph"); }
