// The communications log: every command, reply and connection event with the time of day,
// appended to one file whole line by whole line, or sent to the debugger output when off.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "comms/comms.h"
#include "comms/comms_internal.h"
#include "comms/comms_ui.h"

namespace {

constexpr std::size_t kLogPathMax = 259;
constexpr char kMakerName[] = "Orvanta";
constexpr char kProductName[] = "Caldrix";
constexpr char kVersionMajor[] = "2";
constexpr char kVersionMinor[] = "7";
constexpr char kVersionBuild[] = "95";

std::atomic<bool> g_comms_log_enabled{false};
// One lock for the whole of each write, so lines from several threads never mix.
std::mutex g_log_lock;
std::string g_log_path;

std::string time_prefix() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    if (std::tm* t = std::localtime(&seconds)) local = *t;  // under g_log_lock
    char text[32];
    std::snprintf(text, sizeof text, "[%02d:%02d:%02d.%03d] ", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return text;
}

bool file_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool append_text(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// Creates the file with its header; false when it still does not exist.
bool create_log_file(const std::string& path, const std::string& prefix) {
    std::error_code error;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, error);
    char header[256];
    std::snprintf(header, sizeof header, "%s %s CommsLog\nSoftware Version %s_%s (build %s)\n%s***\tLOG FILE OPENED\t***\n",
                  kMakerName, kProductName, kVersionMajor, kVersionMinor, kVersionBuild, prefix.c_str());
    append_text(path, header);
    return file_exists(path);
}

} // namespace

void comms_debug_output(const char* text) {
    OutputDebugStringA(text);
}

void comms_log_set_path(const char* path) {
    std::lock_guard<std::mutex> lock(g_log_lock);
    g_log_path = path ? std::string(path).substr(0, kLogPathMax) : std::string();
}

std::string comms_log_get_path() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_log_path;
}

int comms_log_toggle() {
    return g_comms_log_enabled.exchange(!g_comms_log_enabled.load()) ? 1 : 0;
}

bool comms_log_is_enabled() {
    return g_comms_log_enabled.load();
}

std::string comms_log_write(const char* text) {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(g_log_lock);
        std::string prefix = time_prefix();
        line = prefix + (text ? text : "");
        if (!g_comms_log_enabled.load() || g_log_path.empty()) {
            comms_debug_output(line.c_str());
            return line;
        }
        if (file_exists(g_log_path) || create_log_file(g_log_path, prefix)) {
            append_text(g_log_path, line);  // a file that cannot be opened for appending loses the line
            return line;
        }
        g_comms_log_enabled = false;
    }
    // Shown after the lock is released: the box may wait for the user-interface thread,
    // which may itself be about to write a line.
    comms_ui().message_box(nullptr, "Error opening comms log for writing\nComms Logging disabled", "Error", 0);
    return std::string();
}
