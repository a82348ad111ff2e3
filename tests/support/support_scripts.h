// The helper scripts of tests/support, run with the system's Python and read back line by line.
#pragma once

#include <string>
#include <vector>

namespace support_scripts {

// Runs tests/support/<name> with these arguments; its output lines, standard error included. The
// spreadsheet application it may start keeps its profile in the build tree (office.py).
std::vector<std::string> run(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace support_scripts
