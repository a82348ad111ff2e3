// A home of the benchmark's own for the real program: no serial ports, and discovery that stays
// on this machine on ports no bench answers on, so no device is found.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::string private_program_home(const char* name) {
    std::string pattern = "/tmp/caldrix-bench-" + std::string(name) + "-XXXXXX";
    const std::string home = mkdtemp(pattern.data());
    std::filesystem::create_directories(home + "/com");
    std::filesystem::create_directories(home + "/run");
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("CALDRIX_COM_DIR", (home + "/com").c_str(), 1);
    setenv("CALDRIX_BROADCAST", "127.255.255.255", 1);
    setenv("CALDRIX_DISCOVERY_PORT", "60990", 1);
    setenv("CALDRIX_DISCOVERY_REPLY_PORT", "60991", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return home;
}
