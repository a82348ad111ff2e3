// A second instance of the program for tests: see program_once.h.
#include "tests/support/program_once.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "app/startup.h"
#include "platform/platform.h"
#include "platform/win/ui_thread.h"
#include "platform/winapi.h"

extern char** environ;

namespace program_once {
namespace {

constexpr int kShowTries = 3000;  // of 10 ms: the wizard of a loaded machine shows well within
constexpr int kNotShownExit = 3;

}  // namespace

bool asked(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], kRunProgramOnce) == 0;
}

int run(int argc, char** argv) {
    platform::init(argc, argv);
    std::thread closer([] {
        bool shown = false;
        for (int tries = 0; tries < kShowTries && !shown; ++tries) {
            platform::ui_thread::run([&] { shown = g_wizard_window && IsWindowVisible(g_wizard_window); });
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (shown) PostMessageA(g_wizard_window, WM_CLOSE, 0, 0);
        else platform::ui_thread::run([] { PostQuitMessage(kNotShownExit); });
    });
    char no_file[] = "";
    const int code = win_main(GetModuleHandleA(nullptr), nullptr, no_file, SW_SHOWNORMAL);
    closer.join();
    return code;
}

int start_and_wait() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    char flag[sizeof kRunProgramOnce];
    std::memcpy(flag, kRunProgramOnce, sizeof flag);
    char* argv[] = {self, flag, nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, self, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace program_once
