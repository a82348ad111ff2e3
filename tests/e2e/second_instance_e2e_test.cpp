// Two instances side by side: a second one started beside a finished test leaves that test's
// results and cache files alone, so the first can still export it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "export/text_exports.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "tests/support/program_once.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A finished one-test harmonics series of this instance: its results file and its cache file.
void finish_a_harmonics_test() {
    g_test_kind = 1;
    g_harmonics_settings = {};
    g_harmonics_settings.Class = 1;
    g_harmonics_settings.Mode = 1;
    HarmTestRecord& t = g_harm_live_test;
    t = HarmTestRecord{};
    HarmonicSample s;
    s.time_ms = ((9 * 60 + 30) * 60 + 1) * 1000ULL;
    s.values[HV_FREQUENCY] = 50;
    t.records.push_back(s);
    t.record_count = 1;
    g_harm_test_count = 1;
    harm_cache_save_test();
    harm_cache_finish_writes();
    std::ofstream(g_harm_results_path) << "results";
    std::ofstream(g_flicker_results_path) << "results";
}

TEST(SecondInstance, StartedBesideAFinishedTestLeavesItsResultsExportable) {
    settings_load();
    finish_a_harmonics_test();
    const std::string harm_results = g_harm_results_path;
    const std::string flicker_results = g_flicker_results_path;

    ASSERT_EQ(program_once::start_and_wait(), 0);

    EXPECT_TRUE(fs::exists(harm_results));
    EXPECT_TRUE(fs::exists(flicker_results));
    const std::string exported = (fs::path(harm_results).parent_path() / "export.txt").string();
    export_harmonics_text(exported.c_str(), harm_results.c_str(), 1);
    const auto l = lines_of(exported);
    ASSERT_GE(l.size(), 2u) << "the export found nothing to export";
    EXPECT_EQ(l[1].rfind("1          \t1          \t1          \t09:30:01:000\t", 0), 0u) << l[1];
    g_harm_live_test = HarmTestRecord{};
    g_harm_test_count = 0;
}

}  // namespace
