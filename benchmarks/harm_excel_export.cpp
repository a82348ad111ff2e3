// The time of a harmonics workbook of one phase for a three-test, three-phase series with source
// pages and dB graphs, against the 1 ms a call that the out-of-process application's pause imposed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchmarks/report_bench_home.h"
#include "export/excel_automation.h"
#include "export/report_generators.h"
#include "platform/platform.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "testrun/harm_verdicts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFloorPerCall = 1e-3;
constexpr int kTests = 3;
constexpr int kWindows = 600;  // ten minutes of 1 s windows a test

void store_test(int n) {
    HarmTestRecord t;
    for (int w = 0; w < kWindows; ++w) {
        for (int p = 0; p < HARM_PHASES; ++p) {
            HarmonicSample s;
            s.test_number = n;
            s.time_ms = 1000u * static_cast<unsigned>(w);
            s.values[HV_FREQUENCY] = 50.0;
            s.values[HV_VOLTAGE_RMS] = 230.0;
            s.values[HV_CURRENT_RMS] = 5.0;
            s.values[HV_ACTIVE_POWER] = 1100.0;
            s.values[HV_POWER_FACTOR] = 0.95;
            for (int o = 1; o <= HARM_ORDERS; ++o) s.values[harm_order_value(o)] = 4.5 / o;
            t.records.push_back(s);
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                t.sum[p].values[v] += s.values[v];
                t.maximum[p].values[v] = std::max(t.maximum[p].values[v], s.values[v]);
            }
            ++t.sum_count[p];
        }
        ++t.record_count;
    }
    for (int p = 0; p < HARM_PHASES; ++p)
        for (int o = 1; o <= HARM_ORDERS; ++o) {
            double* r = t.results[p][o - 1];
            r[HR_STATUS] = HARM_STATUS_EVALUATED;
            r[HR_MAXIMUM] = t.maximum[p].values[harm_order_value(o)];
            r[HR_AVERAGE] = t.sum[p].values[harm_order_value(o)] / t.sum_count[p];
            r[HR_LIMIT] = o == 1 ? 0.0 : 2.0;
            t.source_results[p][o - 1][HR_LIMIT] = 0.5;
        }
    t.test_date = TestDate{0, 30, 10, 3, 2, 124, 0, 0, 0};
    g_harm_live_test = t;
    g_harm_test_count = n;
    harm_cache_save_test();
}

} // namespace

int main(int argc, char** argv) {
    const fs::path dir = report_bench_home("caldrix_bench_harm_excel", argc, argv);

    g_test_kind = KIND_HARM_2014_3PH;
    g_harmonics_settings.Class = 1;
    g_harmonics_settings.Mode = 1;
    g_harmonics_settings.VerifySource = 2;
    g_harmonics_settings.CurrentRange = 5;
    for (int n = 1; n <= kTests; ++n) store_test(n);

    ExportOptions options;
    options.add_db_graphs = 1;
    const std::u16string path = (dir / "Bench.xlsx").u16string();
    std::copy(path.begin(), path.end(), options.excel_save_path);
    const std::uint64_t calls_before = g_excel_call_count;
    const auto start = Clock::now();
    harm_export_excel(nullptr, 0, TestDate{}, options, 0, nullptr, 0);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    const std::uint64_t calls = g_excel_call_count - calls_before;
    const bool saved = fs::exists(dir / "Bench_ph1.xlsx");
    const double floor_s = static_cast<double>(calls) * kFloorPerCall;
    std::printf("harmonics workbook, %d three-phase tests of %d windows, source pages and dB graphs: %llu calls, "
                "%.3f s (saved: %s)\n",
                kTests, kWindows, static_cast<unsigned long long>(calls), s, saved ? "yes" : "no");
    std::printf("floor of the automation layer's 1 ms pause: %.1f s; the export takes %.1f%% of it\n", floor_s,
                100.0 * s / floor_s);
    fs::remove_all(dir);
    return saved ? 0 : 1;
}
