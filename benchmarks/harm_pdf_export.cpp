// The time to write the harmonics PDF of one phase of a 24-hour three-phase test: one test of
// 86,400 one-second windows, source verification on, so every page kind but repeatability.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>

#include "benchmarks/report_bench_home.h"
#include "comms/connection_record.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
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

// Each window yields one record per phase, so the stored test holds HARM_PHASES times this many
// records.
constexpr int kWindows = 24 * 3600;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A day of a drive whose load swings slowly: each phase's orders fall off as 1/n around 6 A.
void store_day() {
    HarmTestRecord& t = g_harm_live_test;
    // Sums, maxima and counts build up in place below, so the global test must start from a fresh
    // record or an earlier test's totals would be added in.
    t = HarmTestRecord{};
    for (int w = 0; w < kWindows; ++w) {
        // One cycle lasts 3600 windows, an hour, and runs between 0.8 and 1.2. At w = 900 the
        // swing is 1.2, so the RMS current is 7.2 A and order 3 is 5.8 * 1.2 / 3 = 2.32.
        const double swing = 1.0 + 0.2 * std::sin(w * 2.0 * 3.14159265358979 / 3600.0);
        for (int p = 0; p < HARM_PHASES; ++p) {
            HarmonicSample s;
            s.test_number = 1;
            s.time_ms = 1000ull * static_cast<unsigned long long>(w);
            s.values[HV_FREQUENCY] = 50.0;
            s.values[HV_VOLTAGE_RMS] = 230.0 + p;
            s.values[HV_CURRENT_RMS] = 6.0 * swing;
            s.values[HV_ACTIVE_POWER] = 1300.0 * swing;
            s.values[HV_POWER_FACTOR] = 0.94;
            s.values[HV_VOLTAGE_CREST] = 1.41;
            s.values[HV_CURRENT_CREST] = 1.9;
            for (int o = 1; o <= HARM_ORDERS; ++o) s.values[harm_order_value(o)] = 5.8 * swing / o;
            t.records.push_back(s);
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                t.sum[p].values[v] += s.values[v];
                t.maximum[p].values[v] = std::max(t.maximum[p].values[v], s.values[v]);
            }
            ++t.sum_count[p];
        }
        // Counts windows, not records: it rises once after all phases of a window are stored,
        // while sum_count rises per phase.
        ++t.record_count;
    }
    // Averages need the complete sums, so the results are filled in only after the last window.
    for (int p = 0; p < HARM_PHASES; ++p) {
        for (int o = 1; o <= HARM_ORDERS; ++o) {
            double* r = t.results[p][o - 1];
            r[HR_STATUS] = HARM_STATUS_EVALUATED;
            r[HR_MAXIMUM] = t.maximum[p].values[harm_order_value(o)];
            r[HR_AVERAGE] = t.sum[p].values[harm_order_value(o)] / t.sum_count[p];
            // For order 3 this gives 2.3, between the average of about 1.93 (the swing cancels
            // over 24 whole cycles) and the maximum of 2.32. The fundamental gets 0.
            r[HR_LIMIT] = o == 1 ? 0.0 : 2.3 / o * 3;
            // The source figures are fixed values, the same for each phase, and are not derived
            // from the voltages in the records.
            double* v = t.source_results[p][o - 1];
            v[HR_STATUS] = HARM_STATUS_EVALUATED;
            v[HR_AVERAGE] = o == 1 ? 230.0 : 0.2;
            v[HR_MAXIMUM] = o == 1 ? 231.0 : 0.3;
            v[HR_LIMIT] = o == 1 ? 0.0 : 0.46;
        }
        t.current_thd[p] = 42.0;
        t.voltage_thd[p] = 0.4;
    }
    t.test_date = TestDate{0, 0, 8, 2, 3, 124, 0, 0, 0};
    g_harm_test_count = 1;
    // The save takes no arguments, so the test and its count must be in the globals first.
    harm_cache_save_test();
}

} // namespace

int main(int argc, char** argv) {
    const fs::path dir = report_bench_home("caldrix_bench_harm_pdf", argc, argv);
    std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ55,A1234,3.10");

    g_test_kind = KIND_HARM_2014_3PH;
    g_harmonics_settings.Class = 1;
    g_harmonics_settings.Mode = 1;
    g_harmonics_settings.VerifySource = 2;
    g_harmonics_settings.CurrentRange = 5;
    g_harmonics_settings.VNom = 400;
    // Storing is timed apart, so the export times below exclude it.
    const auto stored = Clock::now();
    store_day();
    std::printf("a 24-hour three-phase test: %d windows stored in %.2f s\n", kWindows, seconds_since(stored));

    ExportJob job;
    // This is only the base name: phase index 0 is looked for as Day_ph1.pdf.
    std::snprintf(job.path, sizeof job.path, "%s", (dir / "Day.pdf").c_str());
    bool all_saved = true;
    for (int phase = 0; phase < HARM_PHASES; ++phase) {
        // Clears the previous phase's outcome, so that an old failure is not counted against this
        // one.
        export_outcome_reset();
        const auto start = Clock::now();
        harm_export_pdf(&job, TestDate{0, 0, 8, 2, 3, 124, 0, 0, 0}, ExportOptions{}, nullptr, phase);
        const double s = seconds_since(start);
        const fs::path saved = dir / ("Day_ph" + std::to_string(phase + 1) + ".pdf");
        const bool ok = fs::exists(saved) && export_outcome_failure().empty();
        // A failed phase does not end the loop; the others are still timed, and the exit code
        // becomes 1.
        all_saved = all_saved && ok;
        // The size is asked for only when the file was saved, because file_size throws on a
        // missing file.
        std::printf("harmonics PDF of phase %d (5 pages): %.3f s, %lld bytes%s%s\n", phase + 1, s,
                    ok ? static_cast<long long>(fs::file_size(saved)) : 0LL, ok ? "" : ", failed: ",
                    ok ? "" : export_outcome_failure().c_str());
    }
    fs::remove_all(dir);
    return all_saved ? 0 : 1;
}
