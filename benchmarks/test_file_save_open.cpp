// Save and open time of a harmonics test file holding a 24-hour three-phase test (5 records a
// second a phase). Goal: under 0.5 s each. Opening includes rebuilding the test's cache file,
// as every open does.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/neighbour_services.h"
#include "files/file_services.h"
#include "files/harmonics_file.h"
#include "wizard/multipart_settings.h"
#include "platform/platform.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecordsPerSecond = 5;
constexpr int kHours = 24;
constexpr int kWindows = kRecordsPerSecond * 3600 * kHours;
constexpr int kPhases = 3;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The records' values are readings as the analyser sends them (five significant digits) with
// a little scatter from window to window, so the test packs in memory as a real one does.
HarmTestRecord day_long_test() {
    HarmTestRecord t;
    t.records.reserve(static_cast<std::size_t>(kWindows) * kPhases);
    std::mt19937_64 random(17);
    std::normal_distribution<double> unit(0.0, 1.0);
    std::vector<HarmonicSample> chunk(kPhases * 4096);
    for (std::size_t i = 0, total = static_cast<std::size_t>(kWindows) * kPhases; i < total;) {
        const std::size_t n = std::min(chunk.size(), total - i);
        for (std::size_t k = 0; k < n; ++k, ++i) {
            HarmonicSample& s = chunk[k];
            s.time_ms = 86'400'000ull + (i / kPhases) * 200;
            s.test_number = 1;
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                char text[32];
                std::snprintf(text, sizeof text, "%+.4E", (v + 1) * 0.37 * std::pow(10.0, v % 4 - 2) * (1.0 + 0.01 * unit(random)));
                s.values[v] = std::strtod(text, nullptr);
            }
        }
        t.records.append(chunk.data(), n);
    }
    t.record_count = kWindows;
    for (int p = 0; p < HARM_PHASES; ++p) t.sum_count[p] = kWindows;
    return t;
}

} // namespace

int main(int argc, char** argv) {
    // A runtime folder of its own: the cache files of tests running meanwhile never meet these. A
    // desktop session's runtime folder is held in memory, so the bench's is too where it can be;
    // the test file itself goes to the disk.
    const std::filesystem::path memory_folder = "/dev/shm";
    std::error_code no_shm;
    const bool in_memory = std::filesystem::is_directory(memory_folder, no_shm);
    std::string run = ((in_memory ? memory_folder : std::filesystem::temp_directory_path()) / "caldrix_bench_XXXXXX").string();
    if (!mkdtemp(run.data())) return 1;
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    platform::init(argc, argv);
    g_test_kind = KIND_HARM_2014_3PH;
    g_harm_test_count = 1;
    g_harm_live_test = day_long_test();
    harm_cache_save_test();
    const std::string path = (std::filesystem::temp_directory_path() / "caldrix_bench_day.vavozo").string();

    // The machine may be shared: several rounds, each figure printed, the best one compared with the goal.
    constexpr int kRounds = 3;
    double best_save = 1e9, best_open = 1e9;
    bool saved = true;
    int opened = 1;
    std::uintmax_t size = 0;
    std::printf("24-hour three-phase harmonics test: %d windows; cache files %s\n", kWindows,
                in_memory ? "in memory (/dev/shm)" : "on the disk");
    for (int round = 1; round <= kRounds && saved && opened == 1; ++round) {
        // The writer visits every test through the cache; the reload of the test is timed apart.
        const Clock::time_point reload_start = Clock::now();
        g_harm_loaded_test = HarmTestRecord{};
        harm_cache_load_test(1);
        const double reload_s = seconds_since(reload_start);
        const Clock::time_point save_start = Clock::now();
        saved = harmonics_file_write(path, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set);
        const double save_s = seconds_since(save_start);
        size = saved ? std::filesystem::file_size(path) : 0;

        g_harm_loaded_test = HarmTestRecord{};
        g_harm_live_test = HarmTestRecord{};
        const Clock::time_point open_start = Clock::now();
        opened = testfile_load_harmonics_flicker(nullptr, path.c_str());
        const double open_s = seconds_since(open_start);

        // Where the open goes: reading the file into memory, and rebuilding the test's cache file.
        double read_s = 0.0;
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            record_codec::BoundedReader in(file);
            std::string line;
            for (int i = 0; i < 2; ++i) in.line(line);
            unsigned char skip[TEST_HEADER_SIZE];
            for (std::size_t block : {TEST_HEADER_SIZE, MULTIPART_SETTINGS_SIZE}) {
                in.line(line);
                in.block(skip, block);
            }
            in.line(line);
            HarmonicsBody body;
            const Clock::time_point read_start = Clock::now();
            harmonics_body_read(in, g_test_kind, body);
            read_s = seconds_since(read_start);
            std::fclose(file);
        }
        const Clock::time_point cache_start = Clock::now();
        harm_cache_save_test();
        const double cache_s = seconds_since(cache_start);

        std::printf("round %d: file %.1f MB\n", round, static_cast<double>(size) / 1e6);
        std::printf("  save: %.3f s%s (reading the test back from its cache file before it: %.3f s)\n", save_s,
                    saved ? "" : " (failed)", reload_s);
        std::printf("  open: %.3f s%s (records loaded: %zu)\n", open_s, opened == 1 ? "" : " (failed)",
                    g_harm_loaded_test.records.size());
        std::printf("    of the open: reading the file %.3f s, writing the cache file %.3f s\n", read_s, cache_s);
        best_save = std::min(best_save, save_s);
        best_open = std::min(best_open, open_s);
    }
    std::printf("best: save %.3f s, open %.3f s; goal: under 0.500 s each\n", best_save, best_open);
    std::filesystem::remove(path);
    std::filesystem::remove_all(run);
    return saved && opened == 1 ? 0 : 1;
}
