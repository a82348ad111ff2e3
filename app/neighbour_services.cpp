// Stand-ins for services of subsystems not built yet; each says what is missing.
#include "app/neighbour_services.h"

#include <string>

#include "platform/winapi.h"

namespace {

void lacking(const char* service, const char* owner) {
    const std::string text = std::string(service) + ": " + owner + " is not built yet\n";
    OutputDebugStringA(text.c_str());
}

} // namespace

int g_inrush_shown_phase = 0;
bool g_inrush_filters_settled = false;
int g_flicker_run_state = 0;
bool g_flicker_setup_done = false;
bool g_harm_setup_done = false;

void flicker_pane_create_controls() { lacking("flicker_pane_create_controls", "the flicker pane"); }
void flicker_results_create_controls() { lacking("flicker_results_create_controls", "the flicker results window"); }
void harm_pane_create_controls() { lacking("harm_pane_create_controls", "the harmonics pane"); }
void harm_results_create_controls() { lacking("harm_results_create_controls", "the harmonics results window"); }
void ui_show_flicker_view(bool) { lacking("ui_show_flicker_view", "the flicker pane"); }
void ui_show_harmonics_view(bool) { lacking("ui_show_harmonics_view", "the harmonics pane"); }
void ui_show_test_harmonics_view(bool) { lacking("ui_show_test_harmonics_view", "the wizard test window"); }
void harm_graph_reset() { lacking("harm_graph_reset", "the harmonics graph"); }
void wizard_set_step(int) { lacking("wizard_set_step", "the wizard frame"); }
