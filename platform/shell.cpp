// Opening links and documents: the desktop's handler (xdg-open), started without a shell.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <strings.h>
#include <thread>

#include "platform/shell_command.h"
#include "platform/win/shell.h"

extern char** environ;

namespace platform::detail {

std::vector<std::string> open_command(const char* operation, const char* file) {
    if (operation && strcasecmp(operation, "open") != 0) return {};
    if (!file || !*file || *file == '-') return {};
    return {"xdg-open", file};
}

} // namespace platform::detail

namespace {

constexpr INT_PTR kStarted = 42;  // any value above 32 means success

HINSTANCE result(INT_PTR code) {
    return reinterpret_cast<HINSTANCE>(code);
}

} // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, INT) {
    const std::vector<std::string> command = platform::detail::open_command(operation, file);
    if (command.empty()) return result(file && *file ? SE_ERR_NOASSOC : SE_ERR_FNF);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (failed) return result(failed == ENOMEM ? SE_ERR_OOM : failed == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_NOASSOC);
    // The handler may outlive the call (some wait for the browser); reap it in the background.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return result(kStarted);
}
