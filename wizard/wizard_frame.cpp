// The wizard window: its step switching, its frame procedure and the page area that hands
// every message to the page of the current step.
#include "wizard/wizard.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/control_builders.h"
#include "app/focus_nav.h"
#include "app/neighbour_services.h"
#include "testrun/harm_run.h"
#include "app/startup.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "immunity/dcdips_window.h"
#include "immunity/dcripple_window.h"
#include "immunity/dips_window.h"
#include "immunity/flicker_sim_window.h"
#include "immunity/fvar_window.h"
#include "immunity/vfluct_window.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

int g_wizard_step = 0;
int g_wizard_last_step = 0;
bool g_wizard_source_step_reached = false;

namespace {

// Harmonics result caches a test run leaves in the temporary folder: harmonfile1.dat to 99.
constexpr int HARMONICS_CACHE_FIRST = 1;
constexpr int HARMONICS_CACHE_LAST = HARMONICS_MAX_TESTS;
constexpr DWORD TEMP_PATH_CHARS = 259;

constexpr char FRONT_PANEL_UNLOCK[] = "keyboa,enable\n";
constexpr char LOG_CLOSED_LINE[] = "***\tLOG FILE CLOSED\t***\n";

void show_control(int id, bool show) {
    ShowWindow(ui_find_control(id), show ? SW_SHOW : SW_HIDE);
}

void enable_control(int id, bool enable) {
    EnableWindow(ui_find_control(id), enable ? TRUE : FALSE);
}

// The Test Setup step button that fits the test kind: flicker, harmonics or plain.
void show_setup_step_button() {
    int shown = STEP_BUTTON_SETUP;
    if ((g_step_flags & STEP_FLICKER) || kind_is_flicker(g_test_kind))
        shown = STEP_BUTTON_SETUP_FLICKER;
    else if ((g_step_flags & STEP_HARMONICS) || kind_is_harmonics(g_test_kind))
        shown = STEP_BUTTON_SETUP_HARMONICS;
    for (const int id : {STEP_BUTTON_SETUP, STEP_BUTTON_SETUP_FLICKER, STEP_BUTTON_SETUP_HARMONICS})
        show_control(id, id == shown);
}

// A loaded file brings the Test Setup page back on the view that fits its test kind.
int step_flags_for_loaded_kind(int kind, int standard_set) {
    int flags = 0;
    if (kind_is_immunity(kind)) {
        // the kind selection
    } else if (kind_is_harmonics(kind) || kind_is_flicker(kind)) {
        flags = STEP_SETTINGS_PAGE2 | (kind_is_harmonics(kind) ? STEP_HARMONICS : STEP_FLICKER);
        if (kind_is_three_phase(kind)) flags |= STEP_THREE_PHASE;
        if (kind_is_above_16a(kind)) flags |= STEP_ABOVE_16A;
    } else if (kind == KIND_FLICKER_SIMULATION) {
        // Offered only under the JIS set, so its JIS bit comes with it.
        flags = STEP_STANDARD_JIS | STEP_FLICKER_SIMULATION | STEP_SETTINGS_PAGE1;
    }
    if (standard_set == STANDARD_IEC) flags |= STEP_STANDARD_IEC;
    else if (standard_set == STANDARD_JIS) flags |= STEP_STANDARD_JIS;
    return flags;
}

// The instrument page's refresh reads saved connection details; a failure there must not keep
// the engineer off the page.
void refresh_instrument_page() {
    try {
        analyser_panel_refresh();
    } catch (...) {
        MessageBoxA(nullptr, "Error Initialising auto connect information", "Error", MB_OK);
    }
}

// Opens the test window of steps 6 to 13; the wizard keeps its IEC-only flags meanwhile. False
// when the window stayed closed and the wizard keeps its page.
bool open_test_window(int step) {
    switch (step) {
    case WIZARD_STEP_DIPS: dips_open(); break;
    case WIZARD_STEP_DC_DIPS: dcdips_open(); break;
    case WIZARD_STEP_HARMONICS_IMMUNITY: ih_open(); break;
    case WIZARD_STEP_FLICKER_SIMULATION:
        if (!flicker_sim_open()) return false;
        break;
    case WIZARD_STEP_DC_RIPPLE: dcripple_open(); break;
    case WIZARD_STEP_VOLTAGE_FLUCTUATION: vfluct_open(); break;
    case WIZARD_STEP_FREQUENCY_VARIATION: fvar_open(); break;
    default: return true;
    }
    g_step_flags = STEP_STANDARD_IEC;
    if (step == WIZARD_STEP_DIPS && kind_is_three_phase(g_test_kind)) g_step_flags |= STEP_THREE_PHASE;
    return true;
}

// Runs the enter action of a step and returns the step as it stands afterwards.
int enter_step(int step) {
    switch (step) {
    case WIZARD_STEP_EUT:
        eut_page_enter();
        break;
    case WIZARD_STEP_TEST_SETUP:
        setup_page_enter();
        break;
    case WIZARD_STEP_SOURCE:
        g_wizard_source_step_reached = true;
        source_panel_fill();
        break;
    case WIZARD_STEP_INSTRUMENT:
        refresh_instrument_page();
        break;
    case WIZARD_STEP_HARMONICS_FLICKER_TEST:
        // A refused test leaves the engineer on the page they came from.
        if (!wizard_begin_test(g_test_from_file && !g_simulation_mode)) step = g_wizard_last_step;
        break;
    case WIZARD_STEP_DIPS:
    case WIZARD_STEP_DC_DIPS:
    case WIZARD_STEP_HARMONICS_IMMUNITY:
    case WIZARD_STEP_FLICKER_SIMULATION:
    case WIZARD_STEP_DC_RIPPLE:
    case WIZARD_STEP_VOLTAGE_FLUCTUATION:
    case WIZARD_STEP_FREQUENCY_VARIATION:
        if (!open_test_window(step)) step = g_wizard_last_step;
        break;
    case WIZARD_STEP_LOADED_SETUP:
        g_step_flags = step_flags_for_loaded_kind(g_test_kind, g_standard_set);
        step = WIZARD_STEP_TEST_SETUP;
        setup_page_enter();
        break;
    default:
        break;
    }
    return step;
}

void show_page(int page, bool show) {
    switch (page) {
    case WIZARD_STEP_WELCOME: welcome_page_show(show); break;
    case WIZARD_STEP_INSTRUMENT: analyser_panel_show(show); break;
    case WIZARD_STEP_SOURCE: source_panel_show(show); break;
    case WIZARD_STEP_TEST_SETUP: setup_page_refresh(show); break;
    case WIZARD_STEP_EUT: eut_page_show(show); break;
    default: break;
    }
}

// A page not made yet has nothing to hide.
void show_pages(int step) {
    for (const int page : {WIZARD_STEP_WELCOME, WIZARD_STEP_INSTRUMENT, WIZARD_STEP_SOURCE, WIZARD_STEP_TEST_SETUP,
                           WIZARD_STEP_EUT})
        if (page == step || ui_wizard_page_made(page)) show_page(page, page == step);
}

// Steps up to the current one stay reachable; once the AC-source page has been reached, the
// earlier ones do too (the instrument page only by going forward).
void enable_step_buttons(int step, bool source_reached) {
    const bool setup = step >= WIZARD_STEP_TEST_SETUP || source_reached;
    enable_control(STEP_BUTTON_SETUP, setup);
    enable_control(STEP_BUTTON_SETUP_FLICKER, setup);
    enable_control(STEP_BUTTON_SETUP_HARMONICS, setup);
    enable_control(STEP_BUTTON_INSTRUMENT, step >= WIZARD_STEP_INSTRUMENT);
    enable_control(STEP_BUTTON_SOURCE, step >= WIZARD_STEP_SOURCE || source_reached);
    enable_control(STEP_BUTTON_WELCOME, step >= WIZARD_STEP_WELCOME || source_reached);
    enable_control(STEP_BUTTON_EUT, step >= WIZARD_STEP_EUT || source_reached);
}

// One listing of the folder rather than a query per possible file: it is nearly always empty.
// Without a temporary folder there is nothing to clean: a bare name would reach the working folder.
void remove_harmonics_caches() {
    char folder[TEMP_PATH_CHARS + 1] = {};
    const DWORD length = GetTempPathA(TEMP_PATH_CHARS, folder);
    if (length == 0 || length > TEMP_PATH_CHARS) return;
    harm_cache_finish_writes();  // a write still going would bring a file back
    std::set<std::string> names;  // made at the first entry, so an empty folder costs start-up nothing
    std::vector<std::string> caches;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (names.empty())
            for (int n = HARMONICS_CACHE_FIRST; n <= HARMONICS_CACHE_LAST; ++n) names.insert(harm_cache_file_name(n));
        if (names.count(entry.path().filename().string())) caches.push_back(entry.path().string());
    }
    for (const std::string& path : caches) DeleteFileA(path.c_str());
}

// What a page gets once its controls exist, with the wizard or later.
void dress_page(int page) {
    wizard_set_page_icons(page);
    if (page == WIZARD_STEP_INSTRUMENT) SendMessageA(ui_find_control(INSTRUMENT_AUTO_DETECT), BM_SETCHECK, BST_CHECKED, 0);
}

LRESULT on_create(HWND hwnd) {
    ui_create_wizard_controls(hwnd);
    center_window_over(hwnd, nullptr);
    wizard_init_step_buttons();
    for (const int page : {WIZARD_STEP_INSTRUMENT, WIZARD_STEP_TEST_SETUP})
        if (ui_wizard_page_made(page)) dress_page(page);
    wizard_set_step(WIZARD_STEP_WELCOME);
    remove_harmonics_caches();
    return 0;
}

// The instrument page locks the analyser's front panel while logging; closing gives it back.
LRESULT on_close() {
    if (g_analyser_link.connected && comms_log_is_enabled()) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        comms_send(FRONT_PANEL_UNLOCK, &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    }
    comms_log_write(LOG_CLOSED_LINE);
    PostQuitMessage(0);
    return 0;
}

} // namespace

void wizard_page_made(int page) {
    dress_page(page);
    show_page(page, false);
}

void wizard_set_step(int step) {
    if (step == WIZARD_STEP_LAST) step = g_wizard_last_step;
    // Made before its enter action, which fills it.
    ui_make_wizard_page(step == WIZARD_STEP_LOADED_SETUP ? WIZARD_STEP_TEST_SETUP : step);
    show_setup_step_button();
    step = enter_step(step);
    if (step == WIZARD_STEP_WELCOME || step == WIZARD_STEP_EUT) g_step_flags = STEP_STANDARD_IEC;
    if (g_test_kind == KIND_NONE) g_wizard_source_step_reached = false;
    if (step >= 0) g_wizard_step = step;
    g_wizard_last_step = g_wizard_step;
    show_pages(g_wizard_step);
    enable_step_buttons(g_wizard_step, g_wizard_source_step_reached);
}

LRESULT wizard_frame_on_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (LOWORD(wparam)) {
    case CMD_FOCUS_NEXT:
        ui_focus_next_wizard(g_wizard_step, false);
        return 0;
    case CMD_FOCUS_PREVIOUS:
        ui_focus_next_wizard(g_wizard_step, true);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

LRESULT CALLBACK wizard_frame_wndproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        return on_create(hwnd);
    case WM_SHOWWINDOW:
        return 0;
    case WM_COMMAND:
        return wizard_frame_on_command(hwnd, message, wparam, lparam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
    case WM_DESTROY:
        return on_close();
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

LRESULT CALLBACK wizard_child_wndproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (g_wizard_step) {
    case WIZARD_STEP_WELCOME: return welcome_page_proc(hwnd, message, wparam, lparam);
    case WIZARD_STEP_EUT: return eut_page_proc(hwnd, message, wparam, lparam);
    case WIZARD_STEP_TEST_SETUP: return setup_page_proc(hwnd, message, wparam, lparam);
    case WIZARD_STEP_SOURCE: return source_page_proc(hwnd, message, wparam, lparam);
    case WIZARD_STEP_INSTRUMENT: return analyser_page_proc(hwnd, message, wparam, lparam);
    default: return 0;
    }
}
