// Save and open time of a harmonics test file holding a 24-hour three-phase test (1.3 million
// records, values scattered as a real load's are). Goal: under 0.5 s each.
// The save starts where a finished run leaves the program: the test in memory and in its cache
// file. The open's figure runs until everything an export right after it waits for is done: the
// test shown and its cache file complete.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/day_long_test.h"
#include "files/file_services.h"
#include "files/harmonics_file.h"
#include "platform/platform.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr double kGoalSeconds = 0.5;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
    g_harm_current_test_index = 1;
    // As a finished run leaves it: saved to its cache file, and shown.
    g_harm_live_test = day_test::make_test(1);
    harm_cache_save_test();
    harm_test_record_assign(&g_harm_loaded_test, &g_harm_live_test);
    harm_cache_adopt_loaded(1);
    g_current_test = &g_harm_loaded_test;
    const std::size_t records = g_harm_live_test.records.size();
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("caldrix_bench_day_" + std::to_string(::getpid()) + ".vavozo")).string();

    std::printf("24-hour three-phase harmonics test: %d windows, %zu records; cache files %s\n", day_test::kWindows,
                records, in_memory ? "in memory (/dev/shm)" : "on the disk");
    std::vector<double> saves, opens;
    bool ok = true;
    std::uintmax_t size = 0;
    for (int round = 1; round <= kRuns && ok; ++round) {
        const Clock::time_point save_start = Clock::now();
        const bool saved = harmonics_file_write(path, g_test_kind, g_eut_details, g_harmonics_settings,
                                                g_flicker_settings, g_standard_set);
        saves.push_back(seconds_since(save_start));
        size = saved ? std::filesystem::file_size(path) : 0;

        const Clock::time_point open_start = Clock::now();
        const int opened = testfile_load_harmonics_flicker(nullptr, path.c_str());
        harm_cache_finish_writes();
        opens.push_back(seconds_since(open_start));
        ok = saved && opened == 1 && g_harm_loaded_test.records.size() == records;
        g_current_test = &g_harm_loaded_test;
        std::printf("round %d: file %.1f MB, save %.3f s%s, open %.3f s%s\n", round, static_cast<double>(size) / 1e6,
                    saves.back(), saved ? "" : " (failed)", opens.back(),
                    opened == 1 && g_harm_loaded_test.records.size() == records ? "" : " (failed)");
    }
    const auto verdict = [](double s) { return s < kGoalSeconds ? "met" : "NOT MET"; };
    const double save = median(saves), open = median(opens);
    std::printf("median of %d: save %.3f s (goal under %.3f s; ratio %.2f: %s)\n", kRuns, save, kGoalSeconds,
                save / kGoalSeconds, verdict(save));
    std::printf("median of %d: open, cache file included, %.3f s (goal under %.3f s; ratio %.2f: %s)\n", kRuns, open,
                kGoalSeconds, open / kGoalSeconds, verdict(open));
    std::filesystem::remove(path);
    std::filesystem::remove_all(run);
    return ok ? 0 : 1;
}
