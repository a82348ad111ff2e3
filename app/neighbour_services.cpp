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

namespace {

// A test window that is not built yet: the engineer is told, and the wizard stays shown.
bool tell_test_missing(const char* what, const char* owner) {
    report_missing_service(what, owner);
    const std::string text = std::string("This test is not available in this version (") + owner + ").";
    MessageBoxA(nullptr, text.c_str(), "Caldrix", MB_OK | MB_ICONINFORMATION);
    return false;
}

} // namespace

bool wizard_begin_test(bool) { return tell_test_missing("wizard_begin_test", "the harmonics and flicker test window"); }
bool dips_open() { return tell_test_missing("dips_open", "the voltage dips window"); }
bool dcdips_open() { return tell_test_missing("dcdips_open", "the DC dips window"); }
bool dcripple_open() { return tell_test_missing("dcripple_open", "the DC ripple window"); }
bool ih_open() { return tell_test_missing("ih_open", "the harmonics and interharmonics immunity window"); }
void flicker_sim_open() { tell_test_missing("flicker_sim_open", "the flicker simulation window"); }
bool vfluct_open() { return tell_test_missing("vfluct_open", "the voltage fluctuation window"); }
bool fvar_open() { return tell_test_missing("fvar_open", "the frequency variation window"); }
void imped_page_reset() { report_missing_service("imped_page_reset", "the impedance window"); }
void flicker_custom_setup_names(int) { report_missing_service("flicker_custom_setup_names", "the flicker pane"); }
void harm_custom_setup_names(int) { report_missing_service("harm_custom_setup_names", "the harmonics pane"); }
