// Runs a step while no file of this process may grow past a few bytes: a write fault a test can
// inject into any file the step writes, without touching the code under test.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <functional>

namespace file_size_limit {

// `on_limit` is what happens to a write past `bytes`: SIG_IGN, the write fails; SIG_DFL, the
// process is killed by SIGXFSZ.
inline void run(rlim_t bytes, void (*on_limit)(int), const std::function<void()>& step) {
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = bytes;
    const auto old_handler = std::signal(SIGXFSZ, on_limit);
    setrlimit(RLIMIT_FSIZE, &small);
    step();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
}

}  // namespace file_size_limit
