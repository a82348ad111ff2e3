// A file named on the command line: decided by its extension, opened by the wizard's Welcome page.
#include "app/startup.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/window_records.h"

char g_cmdline_path[MAX_PATH] = {};

namespace {

struct FileKind {
    const char* extension;
    int command;
};

// Searched in this order anywhere in the path; the first found decides.
constexpr FileKind kFileKinds[] = {
    {".iecfg", CMD_OPEN_CONFIG_FILE},
    {".vovava", CMD_OPEN_IMMUNITY_FILE},
    {".vavozo", CMD_OPEN_TEST_FILE},
};

std::string without_quotes(const char* command_line) {
    std::string path;
    for (const char* c = command_line; *c; ++c)
        if (*c != '"') path += *c;
    return path;
}

bool names_existing_file(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

} // namespace

int command_for_file_path(const char* path) {
    std::string lowered = path;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const FileKind& kind : kFileKinds)
        if (lowered.find(kind.extension) != std::string::npos) return kind.command;
    return 0;
}

void open_command_line_file(const char* command_line) {
    const std::string path = without_quotes(command_line);
    // A longer path would not reach the loaders whole; a cut one would name another file.
    if (path.size() >= sizeof g_cmdline_path) {
        std::fprintf(stderr, "caldrix: command-line path longer than %zu characters ignored\n",
                     sizeof g_cmdline_path - 1);
        return;
    }
    if (!names_existing_file(path)) return;
    const int command = command_for_file_path(path.c_str());
    if (command == 0) {
        MessageBoxA(nullptr, "File not recognised", "Invalid File", MB_OK);
        return;
    }
    // The file system tells case apart: the loaders get the path as typed, not lower-cased.
    std::memcpy(g_cmdline_path, path.c_str(), path.size() + 1);
    // Posted, so the page area handles it once the loop runs and the Welcome page is up.
    PostMessageA(ui_wizard_child_pane(), WM_COMMAND, static_cast<WPARAM>(command),
                 reinterpret_cast<LPARAM>(g_cmdline_path));
}
