// caldrix-bench as a child process of a test.
#include "tests/support/bench_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace bench_program {

std::string path() {
    namespace fs = std::filesystem;
    // Goes up two folders from the running test program, whatever the current folder is:
    // /b/tests/unit gives /b/caldrix-bench.
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "caldrix-bench").string();
}

Child spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (args.empty() || pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit ends the forked copy without running the exit
        // handlers or flushing the stdio buffers it got from the test process.
        _exit(127);
    }
    // With this write end still open, reads here would never see the end of the output after the
    // child exits.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {};
    }
    return {pid, fdopen(fds[0], "r")};
}

std::string start_lines(const Child& child) {
    std::string start;
    if (!child.out) return start;
    char line[256];
    while (std::fgets(line, sizeof line, child.out)) {
        start += line;
        if (std::string(line).rfind("COM folder:", 0) == 0) break;
    }
    return start;
}

void stop(Child& child) {
    if (child.pid > 0) {
        kill(child.pid, SIGTERM);
        waitpid(child.pid, nullptr, 0);
    }
    if (child.out) std::fclose(child.out);
    // Back to pid -1 and a null stream, so a second stop does nothing.
    child = Child{};
}

}  // namespace bench_program
