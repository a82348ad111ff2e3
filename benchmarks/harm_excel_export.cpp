// The time of the harmonics workbook of one phase of a 24-hour three-phase test (1.3 million
// records, values scattered as a real load's are), with source pages and dB graphs, as a user
// exports it right after the run: the test is in its cache file and shown, read back from it.
// Goal: at most 1/25 of the floor the out-of-process application's 1 ms pause a call imposed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/day_long_test.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "benchmarks/report_bench_home.h"
#include "export/excel_automation.h"
#include "export/report_generators.h"
#include "platform/platform.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFloorPerCall = 1e-3;
constexpr double kGoalFractionOfFloor = 1.0 / 25.0;
constexpr int kRuns = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const fs::path dir = report_bench_home("caldrix_bench_harm_excel", argc, argv);
    // The maker logo the program writes at start-up: the report page carries it twice.
    std::snprintf(g_app_data_dir, sizeof g_app_data_dir, "%s", dir.c_str());
    write_maker_logo();

    g_test_kind = KIND_HARM_2014_3PH;
    g_harmonics_settings.Class = 1;
    g_harmonics_settings.Mode = 1;
    g_harmonics_settings.VerifySource = 2;
    g_harmonics_settings.CurrentRange = 5;
    g_harm_test_count = 1;
    g_harm_live_test = day_test::make_test(1);
    // As a finished run leaves it: saved to its cache file, read back as the test shown.
    harm_cache_save_test();
    harm_test_record_assign(&g_harm_loaded_test, &g_harm_live_test);
    harm_cache_adopt_loaded(1);
    g_current_test = &g_harm_loaded_test;

    ExportOptions options;
    options.add_db_graphs = 1;
    const std::u16string path = (dir / "Bench.xlsx").u16string();
    std::copy(path.begin(), path.end(), options.excel_save_path);
    std::vector<double> times;
    std::uint64_t calls = 0;
    bool saved = true;
    for (int run = 0; run < kRuns && saved; ++run) {
        fs::remove(dir / "Bench_ph1.xlsx");
        const std::uint64_t calls_before = g_excel_call_count;
        const auto start = Clock::now();
        harm_export_excel(nullptr, 0, TestDate{}, options, 0, nullptr, 0);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        calls = g_excel_call_count - calls_before;
        saved = fs::exists(dir / "Bench_ph1.xlsx");
        std::printf("run %d: %.3f s\n", run + 1, times.back());
    }
    const double s = median(times);
    const double goal = static_cast<double>(calls) * kFloorPerCall * kGoalFractionOfFloor;
    std::printf("harmonics workbook, phase 1 of a 24-hour three-phase test (%d windows), source pages and dB "
                "graphs: %llu calls (saved: %s)\n",
                day_test::kWindows, static_cast<unsigned long long>(calls), saved ? "yes" : "no");
    std::printf("median of %d: %.3f s; goal at most %.3f s (1/25 of the 1 ms-a-call floor); ratio %.2f: %s\n",
                kRuns, s, goal, s / goal, s <= goal ? "met" : "NOT MET");
    fs::remove_all(dir);
    return saved ? 0 : 1;
}
