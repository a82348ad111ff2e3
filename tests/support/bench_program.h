// caldrix-bench run as a child process, as scripts/run runs it, with its output on a pipe.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench_program {

struct Child {
    int pid = -1;
    std::FILE* out = nullptr;
};

// The caldrix-bench program built beside the test programs.
std::string path();
// Runs args[0] with the rest as its arguments; pid -1 when it could not be started.
Child spawn(const std::vector<std::string>& args);
// What the bench prints at its start, up to and including its COM folder line.
std::string start_lines(const Child& child);
// Stops it as scripts/run does (SIGTERM), waits for its end and closes its output.
void stop(Child& child);

// A bench child stopped when this goes, whatever the test did.
class Running {
public:
    explicit Running(const std::vector<std::string>& args) : child_(spawn(args)) {}
    ~Running() { stop(child_); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    const Child& child() const { return child_; }

private:
    Child child_;
};

}  // namespace bench_program
