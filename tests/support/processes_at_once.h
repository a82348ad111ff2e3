// Runs one piece of work in several child processes released at the same moment, as several
// instances of the program would run it, and tells whether every child succeeded.
#pragma once

#include <functional>

namespace test_processes {

// work(index) runs in child `index` (0 to count - 1) and returns its success; the children start
// together once all are forked, and this returns when all have ended.
bool run_at_once(int count, const std::function<bool(int index)>& work);

}  // namespace test_processes
