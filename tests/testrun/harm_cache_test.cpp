// Cache files of a harmonics series: both layouts, comments that hold line breaks, and files
// whose counts do not fit what they hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fstream>
#include <iterator>
#include <string>

#include "app/comment_table.h"
#include "app/record_codec.h"
#include "testrun/harm_run.h"
#include "testrun/harm_summary.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

class HarmCacheTest : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        start_afresh();
    }
    void start_afresh() {
        g_test_kind = KIND_HARM_2014;
        for (int n = 0; n <= 5; ++n) std::remove(harm_cache_path(n).c_str());
        g_harm_loaded_test = HarmTestRecord{};
        g_harm_live_test = HarmTestRecord{};
        g_test_comments.clear();
        g_harm_test_count = 1;
    }
    void TearDown() override {
        for (int n = 0; n <= 5; ++n) std::remove(harm_cache_path(n).c_str());
        g_harm_loaded_test = HarmTestRecord{};
        g_harm_live_test = HarmTestRecord{};
        g_test_comments.clear();
        WizardFixture::TearDown();
    }

    static void set_first_value(HarmTestRecord& t, double value) {
        HarmonicSample r = t.records[0];
        r.values[0] = value;
        t.records.set(0, r);
    }

    // A live test of windows x phases records with recognisable values.
    static void fill_live_test(int windows, int phases, int test_number) {
        HarmTestRecord& t = g_harm_live_test;
        for (int w = 0; w < windows; ++w)
            for (int p = 0; p < phases; ++p) {
                HarmonicSample r;
                r.time_ms = 86'400'000ULL + 1000ULL * w;
                r.test_number = test_number;
                for (int v = 0; v < HARM_VALUE_COUNT; ++v) r.values[v] = w * 100 + p * 10 + v * 0.5;
                t.records.push_back(r);
            }
        t.record_count = windows;
        t.start_time = 86'400'000ULL;
        for (int p = 0; p < HARM_PHASES; ++p) {
            t.sum_count[p] = windows;
            t.sum[p].values[2] = 3.5 + p;
            t.maximum[p].values[7] = 1.25 + p;
            t.limit[p].values[9] = 2.3;
            t.results[p][2][HR_STATUS] = 5;
            t.results[p][2][HR_LIMIT] = 2.3;
            t.source_results[p][4][HR_MAXIMUM] = 0.75;
            t.current_thd[p] = 12.5 + p;
            t.voltage_thd[p] = 1.5;
            t.excursions[p][2] = HarmExcursion{1, 86'401'000ULL, 2000, 3000};
        }
        t.test_date = TestDate{1, 2, 3, 4, 5, 126, 6, 7, 0};
    }
};

TEST_F(HarmCacheTest, AThreePhaseTestRoundTripsWithItsCommentsWhole) {
    g_test_kind = KIND_HARM_2014_3PH;
    fill_live_test(5, 3, 1);
    g_test_comments.set(2, "first line\r\nsecond line");
    g_test_comments.set(4, "plain");
    harm_cache_save_test();
    g_test_comments.clear();

    ASSERT_TRUE(harm_cache_load_test(1));
    const HarmTestRecord& t = g_harm_loaded_test;
    ASSERT_EQ(t.records.size(), 15u) << "five windows of three phases";
    EXPECT_EQ(t.record_count, 5);
    EXPECT_EQ(t.records[14].values[46], g_harm_live_test.records[14].values[46]);
    EXPECT_EQ(t.records[14].time_ms, g_harm_live_test.records[14].time_ms);
    EXPECT_EQ(t.sum_count[2], 5);
    EXPECT_EQ(t.sum[1].values[2], 4.5);
    EXPECT_EQ(t.maximum[2].values[7], 3.25);
    EXPECT_EQ(t.limit[0].values[9], 2.3);
    EXPECT_EQ(t.results[1][2][HR_STATUS], 5);
    EXPECT_EQ(t.source_results[2][4][HR_MAXIMUM], 0.75);
    EXPECT_DOUBLE_EQ(t.current_thd[2], 14.5);
    EXPECT_EQ(t.start_time, 86'400'000ULL);
    EXPECT_EQ(t.test_date.tm_min, 2);
    EXPECT_EQ(t.test_date.tm_year, 126);
    EXPECT_EQ(t.excursions[2][2].accumulated, 2000u);
    EXPECT_EQ(t.excursions[2][2].above, 1);
    char text[CommentTable::TEXT_SIZE] = {};
    ASSERT_TRUE(g_test_comments.lookup(2, text));
    EXPECT_STREQ(text, "first line\r\nsecond line");
    ASSERT_TRUE(g_test_comments.lookup(4, text)) << "the comment after a broken line is still read";
    EXPECT_STREQ(text, "plain");
    EXPECT_EQ(g_harm_latest_records[2].values[0], g_harm_live_test.records[14].values[0]);

    EXPECT_FALSE(harm_cache_load_test(1)) << "test 1 is loaded already";
}

// A thread with a buffer of its own (a report's) reads stored tests into it: walks and loads of
// that thread leave the loaded test and the current test as the window shows them.
TEST_F(HarmCacheTest, AThreadsOwnBufferLeavesTheShownTestAlone) {
    fill_live_test(4, 1, 1);
    harm_cache_save_test();
    g_harm_live_test = HarmTestRecord{};
    fill_live_test(6, 1, 2);
    g_harm_test_count = 2;
    harm_cache_save_test();
    ASSERT_TRUE(harm_cache_load_test(1));
    g_current_test = &g_harm_loaded_test;
    g_harm_current_test_index = 1;
    const std::size_t shown_records = g_harm_loaded_test.records.size();

    {
        HarmPrivateTests own;
        EXPECT_EQ(&harm_stored_test_buffer(), &own.test);
        EXPECT_EQ(own.load(2).records.size(), 6u);
        HarmonicSample spectrum;
        EXPECT_EQ(harm_average_spectrum_all(spectrum, 0), 10) << "both tests walked";
        EXPECT_GE(harm_mean_thc_of_test(2, 0), 0.0);
        EXPECT_EQ(g_current_test, &g_harm_loaded_test);
        EXPECT_EQ(g_harm_current_test_index, 1);
        EXPECT_EQ(g_harm_loaded_test.records.size(), shown_records) << "the shown test was not replaced";
        EXPECT_EQ(own.held, 2);
    }
    EXPECT_EQ(&harm_stored_test_buffer(), &g_harm_loaded_test);
    g_current_test = &g_harm_live_test;
}

// A report's own buffer takes the loaded test from memory while it is what its cache file holds,
// and reads the file once the two part. The file is changed in place with its size and time kept,
// so only a read of the file can see the change.
TEST_F(HarmCacheTest, AReportTakesTheLoadedTestFromMemoryWhileItIsTheFilesOwn) {
    g_test_kind = KIND_HARM_2014_3PH;
    fill_live_test(100, 3, 1);
    harm_cache_save_test();
    ASSERT_TRUE(harm_cache_load_test(1));
    g_harm_loaded_test.averaging_limit = 40;  // kept in memory only, never in the file
    const double kept = g_harm_loaded_test.records[299].values[3];
    {
        struct stat before {};
        ASSERT_EQ(::stat(harm_cache_path(1).c_str(), &before), 0);
        std::FILE* file = std::fopen(harm_cache_path(1).c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        // The last record's place in the file, found by its bytes.
        std::ifstream in(harm_cache_path(1), std::ios::binary);
        const std::string all(std::istreambuf_iterator<char>(in), {});
        unsigned char bytes[HARMONIC_SAMPLE_SIZE];
        harmonic_sample_to_bytes(g_harm_loaded_test.records[299], bytes);
        const std::size_t at = all.find(std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
        ASSERT_NE(at, std::string::npos);
        unsigned char changed[HARMONIC_SAMPLE_SIZE];
        HarmonicSample other = g_harm_loaded_test.records[299];
        other.values[3] = kept + 1.0;
        harmonic_sample_to_bytes(other, changed);
        std::fseek(file, static_cast<long>(at), SEEK_SET);
        std::fwrite(changed, 1, sizeof changed, file);
        std::fclose(file);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, harm_cache_path(1).c_str(), times, 0), 0);
    }
    {
        HarmPrivateTests own;
        const HarmTestRecord& t = own.load(1);
        EXPECT_EQ(t.records[299].values[3], kept) << "taken from memory";
        EXPECT_EQ(t.averaging_limit, 0) << "as the file would give it";
        EXPECT_EQ(g_harm_loaded_test.averaging_limit, 40);
    }
    g_harm_loaded_test.records.set(0, g_harm_loaded_test.records[0]);  // no longer the file's own
    {
        HarmPrivateTests own;
        EXPECT_EQ(own.load(1).records[299].values[3], kept + 1.0) << "read from the file";
    }
}

// A loaded test whose first record carries the number asked for is only taken as loaded while
// it still is what that number's cache file holds.
TEST_F(HarmCacheTest, AStaleLoadedTestIsReadAgain) {
    const auto first_value = [] { return g_harm_loaded_test.records.at(0).values[0]; };
    struct Case {
        const char* what;
        void (*change)();  // what happens after test 1 was loaded with value 1.0
        std::size_t records_after;
        double value_after;
    };
    const Case cases[] = {
        {"the cache file was rewritten by a later series' test 1",
         [] {
             g_harm_live_test = HarmTestRecord{};
             fill_live_test(2, 1, 1);
             set_first_value(g_harm_live_test, 2.0);
             harm_cache_save_test();
         },
         2, 2.0},
        {"the loaded test was replaced by one from elsewhere that carries number 1",
         [] {
             g_harm_loaded_test.records.assign(7, g_harm_loaded_test.records[0]);
             set_first_value(g_harm_loaded_test, 9.0);
         },
         2, 1.0},
        {"the cache file was replaced behind the program's back",
         [] {
             g_harm_live_test = HarmTestRecord{};
             fill_live_test(3, 1, 1);
             set_first_value(g_harm_live_test, 3.0);
             g_harm_test_count = 2;
             harm_cache_save_test();
             g_harm_test_count = 1;
             std::ifstream in(harm_cache_path(2), std::ios::binary);
             std::ofstream(harm_cache_path(1), std::ios::binary | std::ios::trunc) << in.rdbuf();
         },
         3, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_harm_live_test = HarmTestRecord{};
        fill_live_test(2, 1, 1);
        set_first_value(g_harm_live_test, 1.0);
        g_harm_test_count = 1;
        harm_cache_save_test();
        g_harm_loaded_test = HarmTestRecord{};
        ASSERT_TRUE(harm_cache_load_test(1));
        ASSERT_EQ(first_value(), 1.0);
        EXPECT_FALSE(harm_cache_load_test(1)) << "nothing changed: no second read";

        c.change();
        EXPECT_TRUE(harm_cache_load_test(1));
        EXPECT_EQ(g_harm_loaded_test.records.size(), c.records_after);
        EXPECT_EQ(first_value(), c.value_after);
        EXPECT_FALSE(harm_cache_load_test(1));
    }
}

TEST_F(HarmCacheTest, AnAdoptedCopyOfTheSavedTestCountsAsLoaded) {
    fill_live_test(2, 1, 1);
    harm_cache_save_test();
    g_harm_loaded_test = g_harm_live_test;
    harm_cache_adopt_loaded(1);
    EXPECT_EQ(g_harm_latest_records[0].values[0], g_harm_live_test.records[1].values[0]);
    EXPECT_FALSE(harm_cache_load_test(1));
}

TEST_F(HarmCacheTest, AWriteThatFailsIsReported) {
    // A device that takes no data: the file opens, the writes fail when they reach it.
    std::remove(harm_cache_path(1).c_str());
    ASSERT_EQ(symlink("/dev/full", harm_cache_path(1).c_str()), 0);
    fill_live_test(2, 1, 1);
    harm_cache_save_test();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("could not be written"), std::string::npos) << boxes[0].text;
}

// A cache file written on its own thread is the file the window would have written, and whoever
// uses a cache file next finds it whole; a failure is reported then.
TEST_F(HarmCacheTest, ACacheFileWrittenInTheBackgroundIsWholeForItsFirstReader) {
    const auto file_bytes = [](int n) {
        std::ifstream in(harm_cache_path(n), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    fill_live_test(700, 3, 1);  // more than a few blocks of records
    g_test_comments.set(5, "a note");
    harm_cache_save_test();
    const std::string written_here = file_bytes(1);

    std::remove(harm_cache_path(1).c_str());
    harm_cache_save_test_in_background();
    g_harm_live_test = HarmTestRecord{};  // the live test goes on to other things meanwhile
    g_test_comments.clear();
    EXPECT_EQ(file_bytes(1), written_here);

    // Adopted while its file is still being written: counts as loaded once the file is there.
    fill_live_test(700, 3, 1);
    harm_cache_save_test_in_background();
    g_harm_loaded_test = g_harm_live_test;
    harm_cache_adopt_loaded(1);
    EXPECT_FALSE(harm_cache_load_test(1)) << "the loaded test is what the file holds";
    EXPECT_TRUE(boxes.empty());

    std::remove(harm_cache_path(2).c_str());
    ASSERT_EQ(symlink("/dev/full", harm_cache_path(2).c_str()), 0);
    g_harm_test_count = 2;
    harm_cache_save_test_in_background();
    EXPECT_TRUE(boxes.empty()) << "nothing reported before the write is waited for";
    harm_cache_finish_writes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("could not be written"), std::string::npos) << boxes[0].text;
}

TEST_F(HarmCacheTest, NothingIsWrittenForATestWithoutRecordsAndAMissingFileIsSilent) {
    harm_cache_save_test();
    EXPECT_FALSE(std::ifstream(harm_cache_path(1)).good());
    EXPECT_FALSE(harm_cache_load_test(1));
    EXPECT_TRUE(boxes.empty());
}

// The older layout: phase 1 only, no magic line and no THD lines.
std::string older_layout_file(int windows) {
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\n"; };
    auto sample = [&](double value0) {
        HarmonicSample s;
        s.test_number = 2;
        s.values[0] = value0;
        unsigned char bytes[HARMONIC_SAMPLE_SIZE];
        harmonic_sample_to_bytes(s, bytes);
        out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    };
    line("3");
    sample(30.0);
    line(std::to_string(windows));
    for (int w = 0; w < windows; ++w) sample(50.0 + w);
    sample(99.0);
    sample(1.0);
    out.append(2 * 1280, '\0');
    line("123456");
    out.append(36, '\0');
    out.append(40 * 32, '\0');
    line("5");
    out += "notes";
    return out;
}

TEST_F(HarmCacheTest, AFileOfTheOlderLayoutLoads) {
    std::ofstream(harm_cache_path(2), std::ios::binary) << older_layout_file(4);
    ASSERT_TRUE(harm_cache_load_test(2));
    const HarmTestRecord& t = g_harm_loaded_test;
    EXPECT_EQ(t.sum_count[0], 3);
    EXPECT_EQ(t.sum[0].values[0], 30.0);
    ASSERT_EQ(t.records.size(), 4u);
    EXPECT_EQ(t.records[3].values[0], 53.0);
    EXPECT_EQ(t.maximum[0].values[0], 99.0);
    EXPECT_EQ(t.start_time, 123456u);
    EXPECT_EQ(t.current_thd[0], 0.0);
    EXPECT_TRUE(boxes.empty());
}

// A stored test's mean, for a table that needs nothing else of it, is the one loading the test
// gives, bit for bit, and the test shown stays loaded.
TEST_F(HarmCacheTest, AStoredTestsMeanIsWhatLoadingItGivesAndLoadsNothing) {
    g_test_kind = KIND_HARM_2014_3PH;
    for (int n = 1; n <= 2; ++n) {
        g_harm_live_test = HarmTestRecord{};
        fill_live_test(6, 3, n);
        for (int p = 0; p < HARM_PHASES; ++p) g_harm_live_test.sum[p].values[HV_CURRENT_RMS] = 10.0 / 3.0 + n + 0.1 * p;
        g_harm_test_count = n;
        harm_cache_save_test();
    }
    std::ofstream(harm_cache_path(3), std::ios::binary) << older_layout_file(4);
    struct Case {
        int test, phase, value;
    } const cases[] = {{1, 0, HV_CURRENT_RMS}, {1, 2, HV_CURRENT_RMS}, {2, 1, HV_CURRENT_RMS},
                       {2, 2, 2},              {3, 0, 0},              {3, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "test " << c.test << " phase " << c.phase);
        g_harm_loaded_test = HarmTestRecord{};
        const double mean = harm_cache_stored_average(c.test, c.phase, c.value);
        EXPECT_TRUE(g_harm_loaded_test.records.empty()) << "nothing loaded";
        ASSERT_TRUE(harm_cache_load_test(c.test));
        EXPECT_EQ(mean, harm_average(g_harm_loaded_test, c.phase, c.value));
        // The older layout holds no phase but the first.
        EXPECT_EQ(mean == 0.0, c.test == 3 && c.phase > 0);
    }
    // The loaded test stands for its file: its own sums are what a load leaves.
    g_harm_loaded_test = HarmTestRecord{};
    ASSERT_TRUE(harm_cache_load_test(2));
    g_harm_loaded_test.sum[1].values[HV_CURRENT_RMS] = 60.0;
    EXPECT_EQ(harm_cache_stored_average(2, 1, HV_CURRENT_RMS), 10.0);
    EXPECT_EQ(harm_cache_stored_average(4, 0, HV_CURRENT_RMS), 0.0) << "no such file";
    EXPECT_EQ(harm_cache_stored_average(0, 0, HV_CURRENT_RMS), 0.0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HarmCacheTest, ACountTheFileCannotHoldGivesAMessageAndLeavesTheLoadedTest) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string current = "165648231\n0\n0\n0\n";
    current.append(3 * HARMONIC_SAMPLE_SIZE, '\0');
    current += "2000000000\n";
    const Case cases[] = {
        {"current layout, huge record count", current},
        {"older layout, huge record count", "1\n" + std::string(HARMONIC_SAMPLE_SIZE, '\0') + "999999999\n"},
        {"older layout, negative record count", "1\n" + std::string(HARMONIC_SAMPLE_SIZE, '\0') + "-5\n"},
    };
    for (const Case& c : cases) {
        g_harm_loaded_test = HarmTestRecord{};
        g_harm_loaded_test.record_count = 7;
        std::ofstream(harm_cache_path(3), std::ios::binary) << c.bytes;
        boxes.clear();
        EXPECT_TRUE(harm_cache_load_test(3)) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_NE(boxes[0].text.find("damaged"), std::string::npos) << c.what;
        EXPECT_EQ(g_harm_loaded_test.record_count, 7) << c.what;
    }
}

// A file cut anywhere after its records (in the summaries, the results, the dates or the
// comments) says it is damaged and loads nothing: the loaded test stays as it was.
TEST_F(HarmCacheTest, AFileCutAfterItsRecordsIsReportedAndLoadsNothing) {
    fill_live_test(3, 1, 1);
    g_test_comments.set(2, "a note");
    harm_cache_save_test();
    std::ifstream in(harm_cache_path(1), std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t head = std::string("165648231\n3\n3\n3\n").size();
    const std::size_t after_records = head + 3 * HARMONIC_SAMPLE_SIZE + 2 + 3 * HARMONIC_SAMPLE_SIZE;
    for (const std::size_t cut : {after_records, after_records + 6 * HARMONIC_SAMPLE_SIZE + 100, whole.size() - 400,
                                  whole.size() - 3, whole.size() - 2}) {
        SCOPED_TRACE(cut);
        std::ofstream(harm_cache_path(1), std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        g_harm_loaded_test = HarmTestRecord{};
        g_harm_loaded_test.record_count = 7;
        boxes.clear();
        EXPECT_TRUE(harm_cache_load_test(1));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("damaged"), std::string::npos);
        EXPECT_EQ(g_harm_loaded_test.record_count, 7);
        EXPECT_TRUE(g_harm_loaded_test.records.empty());
    }
    // The whole file still loads, its note with it.
    std::ofstream(harm_cache_path(1), std::ios::binary | std::ios::trunc) << whole;
    boxes.clear();
    g_test_comments.clear();
    ASSERT_TRUE(harm_cache_load_test(1));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_harm_loaded_test.records.size(), 3u);
    EXPECT_EQ(g_harm_loaded_test.test_date.tm_year, 126);
    EXPECT_TRUE(g_test_comments.lookup(2, nullptr));
}

// A note added to a stored test that is shown goes into that test's own cache file; the live
// test's file keeps its own comments.
// The finished test shown is made in memory as its cache file gives it back: THD to six
// decimals, no reserved words, no averaging limit. Bit for bit what a read of the file gives.
TEST_F(HarmCacheTest, TheFinishedTestMadeInMemoryIsWhatItsFileGivesBack) {
    struct Case {
        const char* what;
        int kind;
        int windows;
        double thd[HARM_PHASES];
    } const cases[] = {
        {"single phase, plain", KIND_HARM_2014, 3, {12.5, 0, 0}},
        {"three phases over several blocks", KIND_HARM_2014_3PH, 70, {12.3456789, 0.0000004, -0.0000004}},
        {"odd values", KIND_HARM_2014_3PH, 2, {std::nan(""), 1e300 / 3, -2.5e-7}},
    };
    const auto same = [](const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_afresh();
        g_test_kind = c.kind;
        const int phases = c.kind == KIND_HARM_2014 ? 1 : 3;
        fill_live_test(c.windows, phases, 1);
        HarmTestRecord& live = g_harm_live_test;
        for (int p = 0; p < HARM_PHASES; ++p) {
            live.current_thd[p] = c.thd[p];
            live.voltage_thd[p] = c.thd[(p + 1) % HARM_PHASES] * 3;
            live.sum[p].reserved = live.maximum[p].reserved = live.limit[p].reserved = 7 + p;
            live.excursions[p][5].above = 9;
        }
        live.averaging_limit = 42;
        live.interrupted = true;
        g_test_comments.set(3, "line one\r\nline two");

        ASSERT_TRUE(harm_cache_save_and_load_live(1));
        const HarmTestRecord made = g_harm_loaded_test;
        const std::vector<HarmonicSample> made_records(made.records.begin(), made.records.end());
        char made_comment[CommentTable::TEXT_SIZE] = {};
        ASSERT_TRUE(g_test_comments.lookup(3, made_comment));
        EXPECT_FALSE(harm_cache_load_test(1)) << "the made test counts as loaded from its file";
        EXPECT_EQ(g_harm_latest_records[phases - 1].values[0], live.records.back().values[0]);

        g_harm_loaded_test.records.clear();
        ASSERT_TRUE(harm_cache_load_test(1));
        const HarmTestRecord& read = g_harm_loaded_test;
        EXPECT_TRUE(same(made.results, read.results, sizeof read.results));
        EXPECT_TRUE(same(made.source_results, read.source_results, sizeof read.source_results));
        EXPECT_TRUE(same(made.maximum, read.maximum, sizeof read.maximum));
        EXPECT_TRUE(same(made.limit, read.limit, sizeof read.limit));
        EXPECT_TRUE(same(made.sum, read.sum, sizeof read.sum));
        EXPECT_TRUE(same(made.sum_count, read.sum_count, sizeof read.sum_count));
        EXPECT_TRUE(same(made.current_thd, read.current_thd, sizeof read.current_thd));
        EXPECT_TRUE(same(made.voltage_thd, read.voltage_thd, sizeof read.voltage_thd));
        EXPECT_TRUE(same(&made.test_date, &read.test_date, sizeof read.test_date));
        for (int p = 0; p < HARM_PHASES; ++p)
            for (int o = 0; o < HARM_ORDERS; ++o) {
                const HarmExcursion &a = made.excursions[p][o], &b = read.excursions[p][o];
                EXPECT_TRUE(a.above == b.above && a.start == b.start && a.accumulated == b.accumulated &&
                            a.total == b.total)
                    << "excursion " << p << "/" << o;
            }
        EXPECT_EQ(made.record_count, read.record_count);
        EXPECT_EQ(made.start_time, read.start_time);
        EXPECT_EQ(made.averaging_limit, read.averaging_limit);
        EXPECT_EQ(made.interrupted, read.interrupted);
        ASSERT_EQ(made_records.size(), read.records.size());
        for (std::size_t i = 0; i < made_records.size(); ++i) {
            const HarmonicSample from_file = read.records[i];
            ASSERT_TRUE(same(&made_records[i], &from_file, sizeof from_file)) << "record " << i;
        }
        char read_comment[CommentTable::TEXT_SIZE] = {};
        ASSERT_TRUE(g_test_comments.lookup(3, read_comment));
        EXPECT_STREQ(made_comment, read_comment);
        EXPECT_TRUE(boxes.empty());
    }
}

// What the file would change beyond that (a reserved word in a record), and a test other than
// the live one, are left to a real read: nothing is written.
TEST_F(HarmCacheTest, AFinishedTestTheFileWouldChangeOtherwiseIsNotMadeInMemory) {
    fill_live_test(100, 1, 1);
    HarmonicSample odd = g_harm_live_test.records[10];
    odd.reserved = 5;
    g_harm_live_test.records.set(10, odd);
    EXPECT_FALSE(harm_cache_save_and_load_live(1));
    odd.reserved = 0;
    g_harm_live_test.records.set(10, odd);
    EXPECT_FALSE(harm_cache_save_and_load_live(2)) << "test 2 is not the live one";
    struct stat st {};
    EXPECT_NE(::stat(harm_cache_path(1).c_str(), &st), 0);
    EXPECT_TRUE(harm_cache_save_and_load_live(1));
}

TEST_F(HarmCacheTest, ANoteOnAShownStoredTestStaysWithThatTest) {
    auto comment = [](int n) {
        char text[CommentTable::TEXT_SIZE] = {};
        return g_test_comments.lookup(n, text) ? std::string(text) : std::string("(none)");
    };
    for (int n = 1; n <= 2; ++n) {
        g_harm_live_test = HarmTestRecord{};
        fill_live_test(3, 1, n);
        g_harm_test_count = n;
        g_test_comments.clear();
        g_test_comments.set(0, n == 1 ? "stored test" : "live test");
        harm_cache_save_test();
    }
    ASSERT_TRUE(harm_cache_load_test(1));
    g_current_test = &g_harm_loaded_test;
    g_test_comments.set(1, "door opened");
    harm_cache_save_shown_test();
    g_current_test = &g_harm_live_test;

    ASSERT_TRUE(harm_cache_load_test(2));
    EXPECT_EQ(comment(0), "live test");
    EXPECT_EQ(comment(1), "(none)");
    ASSERT_TRUE(harm_cache_load_test(1));
    EXPECT_EQ(comment(0), "stored test");
    EXPECT_EQ(comment(1), "door opened");
    EXPECT_EQ(g_harm_loaded_test.record_count, 3) << "the stored test's records are written back whole";
    EXPECT_EQ(g_harm_loaded_test.records.at(2).test_number, 1);
}

} // namespace
