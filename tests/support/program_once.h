// A second instance of the program for tests: the test binary started again with
// kRunProgramOnce runs the program's whole start-up in that process, closes its wizard once it
// shows, and ends with the program's exit code. It shares the parent's home and folders.
#pragma once

#include <string>

namespace program_once {

inline constexpr char kRunProgramOnce[] = "--run-program-once";

// In the test binary's main, before anything else: runs the program when asked to.
bool asked(int argc, char** argv);
int run(int argc, char** argv);

// From a test: starts this binary as a second instance and waits for it; its exit code, or -1.
int start_and_wait();

}  // namespace program_once
