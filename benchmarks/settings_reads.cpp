// Reading settings from a large INI file: the time of the first read (which parses the file)
// and of each read after it, as start-up and page entry read key after key.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/winapi.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSections = 2000;
constexpr int kKeysPerSection = 50;
constexpr int kReads = 2000;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main() {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "caldrix-bench-settings.ini";
    {
        std::ofstream out(path, std::ios::binary);
        for (int s = 0; s < kSections; ++s) {
            out << "[Section" << s << "]\r\n";
            for (int k = 0; k < kKeysPerSection; ++k) out << "Key" << k << "=some stored value " << s * k << "\r\n";
        }
    }
    const double mb = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    char value[256];
    auto start = Clock::now();
    GetPrivateProfileStringA("Section1999", "Key49", "", value, sizeof value, path.string().c_str());
    const double first = ms_since(start);
    start = Clock::now();
    for (int i = 0; i < kReads; ++i) {
        const std::string section = "Section" + std::to_string((i * 7919) % kSections);
        const std::string key = "Key" + std::to_string(i % kKeysPerSection);
        GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof value, path.string().c_str());
    }
    const double each = ms_since(start) / kReads;
    std::printf("settings file                      %7.1f MB\n", mb);
    std::printf("first read (parses the file)       %7.1f ms\n", first);
    std::printf("each later read                    %7.3f ms\n", each);
    std::filesystem::remove(path);
    return 0;
}
