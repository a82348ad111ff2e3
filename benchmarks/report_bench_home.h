// What the report benchmarks share: a folder of their own as home and runtime folder, the platform
// started in it, and message boxes printed rather than waited on.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/platform.h"
#include "platform/winapi.h"

inline std::filesystem::path report_bench_home(const char* name, int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    platform::init(argc, argv);
    platform::set_message_box_handler([](const platform::MessageBoxRequest& r) {
        std::printf("message: %s\n", r.text.c_str());
        return IDOK;
    });
    return dir;
}
