// The harmonics table's rows made when shown read exactly as the rows made one after another as
// the records came, whichever row is asked for first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testrun/harm_table_rows.h"
#include "tests/testrun/scattered_harm_test.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

class HarmTableRowsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        saved_kind_ = g_test_kind;
        g_test_kind = GetParam();
        path_ = (std::filesystem::temp_directory_path() /
                 ("caldrix-table-rows-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".DAT"))
                    .string();
    }
    void TearDown() override {
        std::filesystem::remove(path_);
        g_test_kind = saved_kind_;
    }

    // Two tests back to back in the results file, as a repeated run writes them.
    std::vector<HarmonicSample> write_results(int windows_each) {
        std::uint64_t seed = 7;
        std::vector<HarmonicSample> all;
        for (int n = 1; n <= 2; ++n) {
            const HarmTestRecord t = scattered_three_phase_test(n, windows_each, seed, n == 2);
            for (std::size_t k = 0; k < t.records.size(); ++k) all.push_back(t.records[k]);
        }
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        unsigned char bytes[HARMONIC_SAMPLE_SIZE];
        for (const HarmonicSample& r : all) {
            harmonic_sample_to_bytes(r, bytes);
            std::fwrite(bytes, 1, sizeof bytes, file);
        }
        std::fclose(file);
        return all;
    }

    // Every row, asked for from the last back to the first, then a screenful in the middle.
    static void expect_rows(HarmTableRows& rows, const std::vector<std::string>& expected) {
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = expected.size(); i-- > 0;) ASSERT_EQ(rows.row(i), expected[i]) << "row " << i;
        const std::size_t middle = expected.size() / 2;
        rows.prepare(middle, middle + 40);
        for (std::size_t i = middle; i <= middle + 40; ++i) ASSERT_EQ(rows.row(i), expected[i]) << "row " << i;
        EXPECT_EQ(rows.row(expected.size()), "") << "past the end";
    }

    int saved_kind_ = 0;
    std::string path_;
};

// Rows taken in one window at a time, each with the reference current of its moment.
TEST_P(HarmTableRowsTest, RowsTakenInReadAsTheyWereMadeThen) {
    const std::vector<HarmonicSample> records = write_results(700);
    HarmTableRows rows(path_.c_str());
    HarmRowRunning live;
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const int phase = static_cast<int>(k % 3);
        const double iref = 4.0 + phase + 0.001 * static_cast<double>(k % 97);
        const HarmRowRunning before = live;
        HarmRowRunning made = live;
        expected.push_back(harm_data_row(static_cast<int>(k + 1), records[k], phase, iref, made));
        harm_data_row_fold(records[k], phase, iref, live);
        rows.append_file_row(k, static_cast<int>(k + 1), phase, 3, iref, before);
    }
    expect_rows(rows, expected);
}

// A whole results file or a whole stored test, one reference current a phase; text rows after.
TEST_P(HarmTableRowsTest, WholeFilesAndStoredTestsReadAsRowsMadeOneByOne) {
    const std::vector<HarmonicSample> records = write_results(500);
    const double iref[3] = {4.1, 5.05, 6.2};
    std::vector<std::string> expected;
    HarmRowRunning running;
    for (std::size_t k = 0; k < records.size(); ++k)
        expected.push_back(harm_data_row(static_cast<int>(k + 1), records[k], static_cast<int>(k % 3),
                                         iref[k % 3], running));
    HarmRecordStore store;
    for (std::size_t k = 0; k < 900; ++k) store.push_back(records[k]);
    HarmRowRunning fresh;
    for (std::size_t k = 0; k < store.size(); ++k)
        expected.push_back(harm_data_row(static_cast<int>(records.size() + k + 1), records[k], static_cast<int>(k % 3),
                                         iref[k % 3], fresh));
    expected.push_back("2\t1\tPASS");

    HarmTableRows rows(path_.c_str());
    rows.append_file_rows(records.size(), 3, iref);
    rows.append_store_rows(store, 3, static_cast<int>(records.size()) + 1, iref);
    store.clear();  // the rows keep their own
    rows.append_text("2\t1\tPASS");
    expect_rows(rows, expected);

    std::filesystem::remove(path_);
    HarmTableRows unread(path_.c_str());
    unread.append_file_rows(3, 3, iref);
    EXPECT_EQ(unread.row(1), "") << "a row whose record cannot be read is blank";
    rows.clear();
    EXPECT_EQ(rows.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HarmTableRowsTest, ::testing::Values(KIND_HARM_2014_3PH, KIND_HARM_HC_2011_3PH));

} // namespace
