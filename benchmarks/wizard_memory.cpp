// Memory the program holds: idle on the Welcome page, and after every wizard page was shown
// and painted. Runs the real start-up offscreen, in a fresh home, with no devices to find.
// Goals: under 60 MB idle, under 100 MB after every page.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup.h"
#include "benchmarks/private_home.h"
#include "comms/comms_ui.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

namespace {

constexpr double kIdleGoalMb = 60;
constexpr double kAllPagesGoalMb = 100;
constexpr DWORD kSettleMs = 300;

// "VmRSS" or "VmHWM" from /proc/self/status, in MB.
double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0;
}

// Lets the program run its posted work and paint, as an idle message loop would.
void settle() {
    const DWORD start = GetTickCount();
    do {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    } while (GetTickCount() - start < kSettleMs);
}

void paint_everything(const std::string& folder) {
    UpdateWindow(g_wizard_window);
    platform::render_window_png(g_wizard_window, folder + "/wizard.png");
}

void print(const char* what, double mb, double goal) {
    std::printf("%-34s %7.1f MB  (goal under %.0f MB: %s)\n", what, mb, goal, mb < goal ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    // The program's debug output (the communications log, the missing services) would drown
    // the figures.
    if (!std::freopen("/dev/null", "w", stderr)) return 1;
    const std::string home = private_program_home("memory");
    platform::init(argc, argv);
    set_comms_ui(comms_window_ui());
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDOK; });
    platform::set_file_dialog_handler([](const platform::FileDialogRequest&) { return platform::FileDialogAnswer{}; });
    g_hinstance = GetModuleHandleA(nullptr);
    register_window_classes(g_hinstance);
    if (!init_instance(g_hinstance, SW_SHOWNORMAL)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    settle();
    paint_everything(home);
    settle();
    const double idle = status_mb("VmRSS");

    g_test_kind = KIND_HARM_2014;
    const int pages[] = {WIZARD_STEP_EUT, WIZARD_STEP_TEST_SETUP, WIZARD_STEP_SOURCE, WIZARD_STEP_INSTRUMENT,
                         WIZARD_STEP_WELCOME};
    for (int page : pages) {
        wizard_set_step(page);
        settle();
        paint_everything(home);
    }
    settle();
    const double all_pages = status_mb("VmRSS");

    print("idle on Welcome (resident)", idle, kIdleGoalMb);
    print("after every page (resident)", all_pages, kAllPagesGoalMb);
    std::printf("%-34s %7.1f MB\n", "peak resident", status_mb("VmHWM"));
    std::filesystem::remove_all(home);
    std::fflush(stdout);
    _exit(0);  // the figures are the result; the goals are read from them
}
