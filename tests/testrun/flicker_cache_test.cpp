// The flicker results file: appends, read-back by entry and phase, bounds and the clear.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "testrun/flicker_run.h"
#include "tests/support/isolation.h"
#include "wizard/test_kinds.h"

namespace {

class FlickerCache : public ::testing::Test {
protected:
    void SetUp() override {
        saved_kind_ = g_test_kind;
        dir_ = std::filesystem::temp_directory_path() /
               ("flicker_cache_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::snprintf(g_flicker_results_path, sizeof g_flicker_results_path, "%s",
                      (dir_ / "FlickerResults.DAT").c_str());
        std::string reason;
        ASSERT_TRUE(flicker_records_clear(&reason)) << reason;
    }
    void TearDown() override {
        g_test_kind = saved_kind_;
        std::filesystem::remove_all(dir_);
    }
    // A set of P records whose frequency names entry and phase.
    static void fill(unsigned char* slots, int entry, int phases, int period = 0) {
        for (int p = 0; p < phases; ++p) {
            FlickerResultRecord r;
            r.frequency = entry * 10 + p;
            r.time_ms = entry;
            flicker_cache_record_to_bytes(r, period, slots + p * FLICKER_CACHE_RECORD_SIZE);
        }
    }
    static double frequency_of(const unsigned char* slot) {
        FlickerResultRecord r;
        std::int32_t period = 0;
        flicker_cache_record_from_bytes(slot, r, period);
        return r.frequency;
    }
    int saved_kind_ = 0;
    test_isolation::PathKept<sizeof g_flicker_results_path> results_path_{g_flicker_results_path};
    std::filesystem::path dir_;
};

TEST_F(FlickerCache, AppendsEntriesAndReadsEachPhaseBackByIndex) {
    struct Case { int kind; int phases; };
    for (const Case c : {Case{2, 1}, Case{92, 2}, Case{13, 3}}) {
        SCOPED_TRACE(c.kind);
        g_test_kind = c.kind;
        ASSERT_TRUE(flicker_records_clear(nullptr));
        unsigned char slots[3 * FLICKER_CACHE_RECORD_SIZE];
        for (int k = 0; k < 6; ++k) {
            fill(slots, k, c.phases);
            if (c.phases == 3)
                flicker_cache_append3(slots, slots + 104, slots + 208);
            else
                flicker_cache_append(slots);
            EXPECT_EQ(g_flicker_measure.newest_entry, k);
        }
        EXPECT_EQ(std::filesystem::file_size(g_flicker_results_path), 6u * 104u * c.phases);
        EXPECT_EQ(flicker_cache_entry_count(), 6);
        unsigned char out[FLICKER_CACHE_RECORD_SIZE];
        for (int p = 0; p < c.phases; ++p) {
            ASSERT_EQ(flicker_cache_read(5, out, p), 1);
            EXPECT_EQ(frequency_of(out), 50 + p);
        }
    }
}

TEST_F(FlickerCache, TheSameEntryTwiceIsDeliveredOnceAndAClearReadsEntryZeroAfresh) {
    g_test_kind = 2;
    unsigned char slot[FLICKER_CACHE_RECORD_SIZE];
    fill(slot, 0, 1);
    flicker_cache_append(slot);
    unsigned char out[FLICKER_CACHE_RECORD_SIZE];
    EXPECT_EQ(flicker_cache_read(0, out, 0), 1);
    EXPECT_EQ(flicker_cache_read(0, out, 0), 0);
    EXPECT_EQ(flicker_cache_read(-1, out, 0), 0);
    ASSERT_TRUE(flicker_records_clear(nullptr));
    EXPECT_FALSE(std::filesystem::exists(g_flicker_results_path));
    flicker_cache_append(slot);
    EXPECT_EQ(flicker_cache_read(0, out, 0), 1);
}

TEST_F(FlickerCache, ReadsNothingBeyondTheFileAndNothingOfAShortRecord) {
    g_test_kind = 92;
    unsigned char slots[2 * FLICKER_CACHE_RECORD_SIZE];
    for (int k = 0; k < 6; ++k) {
        fill(slots, k, 2);
        flicker_cache_append(slots);
    }
    unsigned char out[FLICKER_CACHE_RECORD_SIZE];
    std::memset(out, 0xAB, sizeof out);
    // Entry 5 phase 2 lies at (1 + 5 * 2) * 104 = 1144: cut the file inside it.
    std::filesystem::resize_file(g_flicker_results_path, 1144 + 50);
    EXPECT_EQ(flicker_cache_read(5, out, 1), -1);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(flicker_cache_read(5, out, 0), 1);
    EXPECT_EQ(frequency_of(out), 50);
    EXPECT_EQ(flicker_cache_read(1000000, out, 0), -1);
    EXPECT_EQ(flicker_cache_read(0x7fffffff, out, 1), -1);
    EXPECT_EQ(flicker_cache_entry_count(), 5);
}

TEST_F(FlickerCache, AThreePhaseAppendWithARecordMissingWritesNothing) {
    g_test_kind = 13;
    unsigned char slots[3 * FLICKER_CACHE_RECORD_SIZE];
    fill(slots, 0, 3);
    flicker_cache_append3(slots, slots + 104, slots + 208);
    flicker_cache_append3(slots, nullptr, slots + 208);
    EXPECT_EQ(g_flicker_measure.newest_entry, 0);
    EXPECT_EQ(std::filesystem::file_size(g_flicker_results_path), 312u);
}

TEST_F(FlickerCache, AnUnwritableFileGivesNoEntryAndAnUndeletableOneSaysWhy) {
    g_test_kind = 2;
    std::snprintf(g_flicker_results_path, sizeof g_flicker_results_path, "%s",
                  (dir_ / "missing" / "FlickerResults.DAT").c_str());
    unsigned char slot[FLICKER_CACHE_RECORD_SIZE];
    fill(slot, 0, 1);
    flicker_cache_append(slot);
    EXPECT_EQ(g_flicker_measure.newest_entry, -1);
    // A directory in the results file's place cannot be deleted as a file.
    const auto blocker = dir_ / "blocked";
    std::filesystem::create_directories(blocker / "inside");
    std::snprintf(g_flicker_results_path, sizeof g_flicker_results_path, "%s", blocker.c_str());
    std::string reason;
    EXPECT_FALSE(flicker_cache_delete(&reason));
    EXPECT_FALSE(reason.empty());
}

} // namespace
