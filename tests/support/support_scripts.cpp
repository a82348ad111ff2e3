// Runs the helper scripts of tests/support: see support_scripts.h.
#include "tests/support/support_scripts.h"

#include <cstdio>
#include <filesystem>

#include "tests/support/source_tree.h"

namespace support_scripts {
namespace {

// One word for the shell, whatever it holds.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::vector<std::string> run(const std::string& name, const std::vector<std::string>& arguments) {
    // The system's interpreter carries the distribution's openpyxl.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string templates = std::string(test_support::build_dir()) + "/office-profiles";
    std::string command = "CALDRIX_OFFICE_TEMPLATES=" + quoted(templates) + " " + python + " " +
                          quoted(std::string(test_support::source_dir()) + "/tests/support/" + name);
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    command += " 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    char buffer[4096];
    std::string line;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (line.back() != '\n') continue;  // a line longer than the buffer comes in pieces
        line.pop_back();
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    pclose(pipe);
    return lines;
}

}  // namespace support_scripts
