// Stand-ins for services of subsystems not built yet; each says what is missing.
#include "app/neighbour_services.h"

#include <cstdio>
#include <map>
#include <string>

#include "app/comment_table.h"
#include "files/file_services.h"
#include "platform/winapi.h"
#include "testrun/harm_test_record.h"
#include "wizard/wizard.h"

void report_missing_service(const char* what, const char* owner) {
    const std::string text = std::string(what) + ": " + owner + " is not built yet\n";
    OutputDebugStringA(text.c_str());
}

int g_flicker_run_state = 0;

int g_flicker_pane_pst_minutes = 0;
std::uint8_t g_flicker_results_invalid = 0;
int g_flicker_row_number = 0;
bool g_flicker_filter_done = false;

namespace {

// A test window that is not built yet: the engineer is told, and the wizard stays shown.
bool tell_test_missing(const char* what, const char* owner) {
    report_missing_service(what, owner);
    const std::string text = std::string("This test is not available in this version (") + owner + ").";
    MessageBoxA(nullptr, text.c_str(), "Caldrix", MB_OK | MB_ICONINFORMATION);
    return false;
}

// Closing an immunity test window brings the wizard back: to the AC-source page, or to the
// Welcome page for a test that came from a file.
LRESULT CALLBACK missing_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_CLOSE) return DefWindowProcA(hwnd, message, wparam, lparam);
    const bool from_file = g_test_from_file;
    g_test_from_file = false;
    wizard_set_step(from_file ? WIZARD_STEP_WELCOME : WIZARD_STEP_SOURCE);
    return 0;
}

// The wizard enters the test's step before the window would show, so a window that is missing
// closes as soon as the step is stored: without it the wizard would stay on an empty page.
bool close_missing_window(const char* what, const char* owner) {
    static HWND window = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = missing_window_proc;
        wc.lpszClassName = "CaldrixMissingTestWindow";
        RegisterClassExA(&wc);
        return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }();
    tell_test_missing(what, owner);
    PostMessageA(window, WM_CLOSE, 0, 0);
    return false;
}

} // namespace


int g_flicker_shown_period = 0;
TestDate g_test_date = {};


