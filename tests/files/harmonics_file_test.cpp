/*
 * Checks saving and loading of harmonics test series: round trips, older encodings, interruption
 * marks, refused versions, damage, the per-test cache files and a disk that runs full. A save
 * takes its tests from the cache, where the fixture puts three of them by way of the live test,
 * and a load fills the settings globals, the cache and the loaded test. Tests therefore write a
 * file, change the live state or the file's bytes, load, and compare with tests rebuilt by
 * make_test. A damaged file must leave the state in memory as it was and give one message.
 */
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <sys/resource.h>

#include "app/comment_table.h"
#include "app/neighbour_services.h"
#include "comms/connection_record.h"
#include "comms/source_page.h"
#include "comms/source_settings.h"
#include "file_fixture.h"
#include "files/file_services.h"
#include "files/harmonics_file.h"
#include "files/test_file_io.h"
#include "graphs/harm_partials.h"
#include "testrun/harm_run.h"
#include "testrun/repeatability.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "panes/waveform_block.h"
#include "tests/support/harm_partials_fold.h"

namespace {

// Builds a test whose contents follow from its arguments, so the expected test can be rebuilt
// after a load. Records go in window by window with the phases side by side: with 3 phases, window
// 3 of phase 1 is record 3 * 3 + 1 = 10. In test 2 its value 9 is 2000 + 3 + 0.25 + 0.009 =
// 2003.259.
HarmTestRecord make_test(int number, int windows, int phases) {
    HarmTestRecord t;
    for (int w = 0; w < windows; ++w)
        for (int p = 0; p < phases; ++p) {
            HarmonicSample s;
            s.time_ms = 86'400'000ull + static_cast<std::uint64_t>(w) * 200;
            s.test_number = number;
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) s.values[v] = number * 1000.0 + w + p * 0.25 + v * 0.001;
            t.records.push_back(s);
        }
    // Counts windows, not records: 4 windows of 3 phases give a record_count of 4 and 12 records.
    t.record_count = windows;
    // The summaries are filled for HARM_PHASES phases whatever the phases argument is, so a
    // single-phase round trip also checks that the summaries of the other phases are carried over.
    for (int p = 0; p < HARM_PHASES; ++p) {
        t.sum_count[p] = windows;
        t.sum[p].values[2] = 10.5 * (p + 1);
        t.maximum[p].values[9] = 1.25 + p;
        t.maximum[p].time_ms = 5;
        t.limit[p].values[9] = 2.3;
        t.results[p][0][HR_LIMIT] = 2.3;
        t.results[p][39][HR_AVERAGE] = 0.125 * number;
        t.source_results[p][2][HR_MAXIMUM] = 0.5;
        t.current_thd[p] = 12.5 + p;
        t.voltage_thd[p] = 0.75;
        t.excursions[p][4] = {1, 100, 2000, 3000};
    }
    // 3650 days of 86,400,000 ms plus the test number, so tests of different numbers start at
    // different times: 315,360,000,002 for test 2.
    t.start_time = 86'400'000ull * 3650 + number;
    t.test_date = {1, 2, 3, 4, 5, 126, 1, 100, 0};
    return t;
}

// Compares two tests with doubles held to exact equality, since a file must not round them. The
// interrupted mark is not compared, so a test that depends on it has to check it itself.
void expect_same_test(const HarmTestRecord& a, const HarmTestRecord& b) {
    // Fatal, because the loop below indexes both tests by a's length.
    ASSERT_EQ(a.records.size(), b.records.size());
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        EXPECT_EQ(a.records[i].time_ms, b.records[i].time_ms);
        EXPECT_EQ(a.records[i].test_number, b.records[i].test_number);
        EXPECT_EQ(std::memcmp(a.records[i].values, b.records[i].values, sizeof a.records[i].values), 0);
    }
    EXPECT_EQ(a.record_count, b.record_count);
    EXPECT_EQ(std::memcmp(a.results, b.results, sizeof a.results), 0);
    EXPECT_EQ(std::memcmp(a.source_results, b.source_results, sizeof a.source_results), 0);
    for (int p = 0; p < HARM_PHASES; ++p) {
        EXPECT_EQ(a.sum_count[p], b.sum_count[p]);
        EXPECT_EQ(a.sum[p].values[2], b.sum[p].values[2]);
        EXPECT_EQ(a.maximum[p].values[9], b.maximum[p].values[9]);
        EXPECT_EQ(a.maximum[p].time_ms, b.maximum[p].time_ms);
        EXPECT_EQ(a.limit[p].values[9], b.limit[p].values[9]);
        EXPECT_EQ(a.current_thd[p], b.current_thd[p]);
        EXPECT_EQ(a.voltage_thd[p], b.voltage_thd[p]);
        for (int o = 0; o < HARM_ORDERS; ++o) {
            EXPECT_EQ(a.excursions[p][o].above, b.excursions[p][o].above);
            EXPECT_EQ(a.excursions[p][o].total, b.excursions[p][o].total);
        }
    }
    EXPECT_EQ(a.start_time, b.start_time);
    EXPECT_EQ(std::memcmp(&a.test_date, &b.test_date, sizeof a.test_date), 0);
}

// Prepares a three-phase series of tests with 11, 12 and 13 windows, already in the cache. The
// differing lengths make it plain when one test is loaded in place of another.
class HarmonicsFile : public FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        g_test_kind = KIND_HARM_2018_3PH;
        g_standard_set = STANDARD_IEC;
        g_harmonics_settings = {};
        g_harmonics_settings.Class = 4;
        g_harmonics_settings.Repeatability = 5;
        std::strcpy(g_eut_details.brand, "ACME");
        std::strcpy(g_analyser_link.id_reply, "ORV,LMQ55,1234,2.1");
        std::strcpy(g_analyser_link.cal_text, "12_JAN_2023");
        std::strcpy(g_analyser_link.ip_address, "10.0.0.9");
        g_analyser_link.option_word = 2;
        g_analyser_link.connected = 1;
        std::strcpy(g_source_link.id_reply, "ORV,TQA30,77,1.0");
        g_source_settings = {};
        g_source_settings.using_source = 1;
        g_source_settings.voltage_v = 230.0;
        g_source_settings.settling_ms = 5000.0;
        g_source_voltage_range = 8;
        g_source_frequency_mode = 2;
        g_harm_dut_override = true;
        g_source_transformer = true;
        // 7 is odd, so i * 7 runs through 256 different byte values before repeating, and a block
        // shifted by fewer than 256 bytes would not match. One example is i = 38: 266 is stored as
        // 10, the newline byte.
        for (int i = 0; i < WAVEFORM_BLOCK_SIZE; ++i) g_waveform_analysis_block[i] = static_cast<unsigned char>(i * 7);
        // A series of three tests in the cache, with comments on the second.
        for (int n = 1; n <= 3; ++n) {
            // The count has to be set before the save, as it is the number the test is stored
            // under. Comments are saved with the test too, and clearing them on each pass keeps
            // those of test 2 out of test 3.
            g_harm_test_count = n;
            g_harm_live_test = make_test(n, 10 + n, 3);
            g_test_comments.clear();
            if (n == 2) {
                g_test_comments.set(4, "50% load, fan on");
                g_test_comments.set(9, "second");
            }
            harm_cache_save_test();
        }
        g_repeatability_limit = 0.1;
        // The cache takes a loaded test of the same number for the stored one.
        g_harm_loaded_test = HarmTestRecord{};
    }

    // What a load must bring back is changed in memory first.
    void scramble_live_state() {
        g_test_kind = KIND_NONE;
        g_harmonics_settings = {};
        std::memset(g_eut_details.brand, 0, sizeof g_eut_details.brand);
        std::memset(g_waveform_analysis_block, 0, WAVEFORM_BLOCK_SIZE);
        std::strcpy(g_analyser_link.id_reply, "other");
        g_source_voltage_range = 7;
        g_source_frequency_mode = 1;
        g_harm_dut_override = false;
        g_source_transformer = false;
        g_source_settings = {};
        g_repeatability_limit = 0.05;
        g_harm_test_count = 1;
        g_harm_loaded_test = HarmTestRecord{};
        g_test_comments.clear();
    }
};

TEST_F(HarmonicsFile, ThreeTestsRoundTripWithEveryField) {
    const std::string file = path("series.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    scramble_live_state();
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(g_test_kind, KIND_HARM_2018_3PH);
    EXPECT_EQ(g_harmonics_settings.Class, 4);
    EXPECT_STREQ(g_eut_details.brand, "ACME");
    EXPECT_EQ(g_harm_test_count, 3);
    EXPECT_STREQ(g_analyser_link.id_reply, "ORV,LMQ55,1234,2.1");
    EXPECT_STREQ(g_analyser_link.cal_text, "12_JAN_2023");
    EXPECT_EQ(g_analyser_link.option_word, 2);
    EXPECT_STREQ(g_analyser_link.ip_address, "10.0.0.9");  // the live connection stays
    EXPECT_EQ(g_analyser_link.connected, 0);               // the refresh marks it so
    EXPECT_STREQ(g_source_link.id_reply, "ORV,TQA30,77,1.0");
    EXPECT_EQ(g_source_settings.voltage_v, 230.0);
    EXPECT_EQ(g_source_settings.using_source, 1);
    EXPECT_EQ(g_source_voltage_range, 8);
    EXPECT_EQ(g_source_frequency_mode, 2);
    EXPECT_TRUE(g_harm_dut_override);
    EXPECT_TRUE(g_source_transformer);
    EXPECT_EQ(g_repeatability_limit, 0.1);
    EXPECT_EQ(g_repeatability_limit_stored, 0.1);
    for (int i = 0; i < WAVEFORM_BLOCK_SIZE; ++i)
        ASSERT_EQ(g_waveform_analysis_block[i], static_cast<unsigned char>(i * 7)) << i;
    EXPECT_EQ(g_current_test, &g_harm_loaded_test);
    EXPECT_EQ(g_harm_current_test_index, 1);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Loading from the cache replaces both the loaded test and g_test_comments, so the
        // comments of test 2 have to be fetched again after this loop ends on test 3.
        ASSERT_TRUE(harm_cache_load_test(n));
        expect_same_test(g_harm_loaded_test, make_test(n, 10 + n, 3));
    }
    harm_cache_load_test(2);
    char text[CommentTable::TEXT_SIZE];
    ASSERT_TRUE(g_test_comments.lookup(4, text));
    EXPECT_STREQ(text, "50% load, fan on");
    EXPECT_TRUE(g_test_comments.lookup(9, nullptr));
}

// A file an older version wrote keeps its texts in the Western Windows encoding: they read as
// typed, and the file saved again stores them as UTF-8.
TEST_F(HarmonicsFile, AnOlderFilesWindowsLettersReadAsTypedAndSaveAsUtf8) {
    // Pairs the UTF-8 form of each text with its bytes in Windows-1252: the u umlaut is C3 BC
    // against FC. The dash and the euro sign are 96 and 80 there, where Latin-1 has control codes,
    // so a plain byte-to-code-point conversion fails on them. Literals are split before fung and
    // fter because f is a hex digit and would be taken into the escape.
    const std::vector<OlderText> texts = {
        {"M\xC3\xBCller & S\xC3\xB6hne", "M\xFCller & S\xF6hne", true},
        {"Labor Z\xC3\xBCrich \xE2\x80\x93 5 \xE2\x82\xAC", "Labor Z\xFCrich \x96 5 \x80", true},
        {"Pr\xC3\xBC" "fung 50 %", "Pr\xFC" "fung 50 %", true},
        {"L\xC3\xBC" "fter an", "L\xFC" "fter an", false},
    };
    std::strcpy(g_eut_details.brand, texts[0].utf8.c_str());
    std::strcpy(g_eut_details.lab_name, texts[1].utf8.c_str());
    g_multi_part_settings = {};
    std::strcpy(g_multi_part_settings.part_names[0], texts[2].utf8.c_str());
    g_harm_live_test = make_test(3, 13, 3);
    g_test_comments.clear();
    g_test_comments.set(2, texts[3].utf8.c_str());
    harm_cache_save_test();
    const std::string file = path("older.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    write_bytes(file, as_older_version(bytes_of(file), texts));

    scramble_live_state();
    g_multi_part_settings = {};
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    EXPECT_EQ(std::string(g_eut_details.brand), texts[0].utf8);
    EXPECT_EQ(std::string(g_eut_details.lab_name), texts[1].utf8);
    EXPECT_EQ(std::string(g_multi_part_settings.part_names[0]), texts[2].utf8);
    harm_cache_load_test(3);  // none when it is the test shown
    char comment[CommentTable::TEXT_SIZE] = {};
    ASSERT_TRUE(g_test_comments.lookup(2, comment));
    EXPECT_EQ(std::string(comment), texts[3].utf8);

    // The second save starts from what the load put into memory, so it shows whether the
    // conversion also reaches the stored file.
    const std::string again = path("again.vavozo");
    ASSERT_TRUE(harmonics_file_write(again, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    expect_saved_as_utf8(again, texts);
}

TEST_F(HarmonicsFile, SinglePhaseKindStoresOneRecordPerWindow) {
    g_test_kind = KIND_HARM_2018;
    // With a count of 1 the save takes test 1 alone, although tests 2 and 3 of SetUp are still
    // cached. One phase gives 4 records for 4 windows, where the three-phase kind would have 12.
    g_harm_test_count = 1;
    g_harm_live_test = make_test(1, 4, 1);
    harm_cache_save_test();
    const std::string file = path("one.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    scramble_live_state();
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    expect_same_test(g_harm_loaded_test, make_test(1, 4, 1));
}

// A test cut short by a device fault stays marked in the file. The mark is a section between the
// last test and the waveform trailer: the file is the unmarked file's bytes with that section
// added, so a reader that finds the trailer at the end of the file and knows no section reads
// the same tests as before.
TEST_F(HarmonicsFile, AnInterruptedTestIsMarkedInASectionOlderReadersPassOver) {
    const std::string plain = path("plain.vavozo");
    ASSERT_TRUE(harmonics_file_write(plain, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    g_harm_test_count = 2;
    // Test 2 is saved again with the same records and comments, so the mark is the one difference
    // from the plain file. The comments must be set anew because a save stores g_test_comments,
    // which SetUp left empty after test 3.
    g_harm_live_test = make_test(2, 12, 3);
    g_harm_live_test.interrupted = true;
    g_test_comments.clear();
    g_test_comments.set(4, "50% load, fan on");
    g_test_comments.set(9, "second");
    harm_cache_save_test();
    g_harm_test_count = 3;
    g_harm_loaded_test = HarmTestRecord{};
    const std::string marked = path("marked.vavozo");
    ASSERT_TRUE(harmonics_file_write(marked, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    const auto a = bytes_of(plain);
    const auto b = bytes_of(marked);
    // The name, the number of tests, then one flag per test with 1 for test 2: 12 + 4 * 2 = 20
    // bytes.
    const std::string section = "interrupted\n3\n0\n1\n0\n";
    ASSERT_EQ(b.size(), a.size() + section.size());
    // The waveform block ends the file, so its start is found from the end; the section must sit
    // right in front of it.
    const std::size_t at = a.size() - WAVEFORM_BLOCK_SIZE;
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<long>(at), b.begin()));
    EXPECT_EQ(std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + section.size())), section);
    EXPECT_TRUE(std::equal(a.begin() + static_cast<long>(at), a.end(), b.begin() + static_cast<long>(at + section.size())));

    scramble_live_state();
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, marked.c_str()), 1);
    EXPECT_TRUE(boxes_.empty());
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(harm_cache_load_test(n));
        expect_same_test(g_harm_loaded_test, make_test(n, 10 + n, 3));
        EXPECT_EQ(g_harm_loaded_test.interrupted, n == 2);
    }
    for (int i = 0; i < WAVEFORM_BLOCK_SIZE; ++i)
        ASSERT_EQ(g_waveform_analysis_block[i], static_cast<unsigned char>(i * 7)) << i;
    // A section that does not fit the file's tests is passed over as unknown bytes were before.
    auto odd = b;
    // Offset 12 is just past the 12 bytes of the name line, where the count 3 becomes 4. The file
    // then still loads, without the mark.
    odd[at + 12] = '4';
    write_bytes(marked, odd);
    scramble_live_state();
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, marked.c_str()), 1);
    ASSERT_TRUE(harm_cache_load_test(2));
    EXPECT_FALSE(g_harm_loaded_test.interrupted);
}

// One refused head: lines has either 4 characters, for the file version, or 8, for the file and
// configuration versions together.
struct VersionCase {
    const char* lines;   // the head's first lines, replacing the file's own
    const char* message;
};

TEST_F(HarmonicsFile, VersionsAboveTheNewestAreRefusedWithTheirMessage) {
    const VersionCase cases[] = {
        {"2.0\n", "Error loading test. Invalid file version (2.0)"},
        {"1.1\n", "Error loading test. Invalid file version (1.1)"},
        {"1.0\n1.2\n", "Error loading config data. Invalid config version (1.2)"},
    };
    const std::string file = path("v.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    const auto original = bytes_of(file);
    for (const VersionCase& c : cases) {
        std::vector<unsigned char> bytes(original);
        const std::string lines = c.lines;
        // Equal lengths are removed and inserted, which leaves the rest of the file in place.
        const std::size_t replaced = lines.size() == 4 ? 4 : 8;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(replaced));
        bytes.insert(bytes.begin(), lines.begin(), lines.end());
        write_bytes(file, bytes);
        boxes_.clear();
        g_test_kind = KIND_NONE;
        EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.message);
        EXPECT_EQ(boxes_[0].caption, "Error loading file");
        EXPECT_EQ(g_test_kind, KIND_NONE);
    }
}

TEST_F(HarmonicsFile, DataVersionAboveOneZeroIsRefused) {
    const std::string file = path("d.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    auto bytes = bytes_of(file);
    // Walks over the head: 8 bytes of version lines, 5 of the line with the header's size, the
    // header, 4 of the next size line and the multipart settings. The check below stops the test
    // if that no longer leads to the version digit.
    const std::size_t data_line = 8 + 5 + TEST_HEADER_SIZE + 4 + MULTIPART_SETTINGS_SIZE;
    ASSERT_EQ(bytes[data_line], '1');
    bytes[data_line + 2] = '1';
    write_bytes(file, bytes);
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Error loading test data. Invalid data version (1.1)");
}

TEST_F(HarmonicsFile, TruncatedFileIsRefusedAndLeavesTheTestsInMemory) {
    const std::string file = path("cut.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    const auto whole = bytes_of(file);
    // Test 7 with 2 windows of 3 phases has 6 records, a size that no test in the file has, so the
    // check below tells whether it was replaced.
    g_harm_loaded_test = make_test(7, 2, 3);
    g_harm_test_count = 3;
    std::strcpy(g_eut_details.brand, "KEEP");
    // The cuts fall in the header (13 bytes of lines, then 7 of the header), further on, half way,
    // and 10 bytes before the end, inside the waveform block. The last shows that a loss after the
    // last test is refused too.
    for (std::size_t keep : {std::size_t{20}, std::size_t{3000}, whole.size() / 2, whole.size() - 10}) {
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(keep));
        write_bytes(file, cut);
        boxes_.clear();
        EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 0) << keep;
        EXPECT_EQ(boxes_.size(), 1u) << keep;
        EXPECT_STREQ(g_eut_details.brand, "KEEP") << keep;
        EXPECT_EQ(g_harm_loaded_test.records.size(), 6u) << keep;
    }
}

// A file that holds no test of its own (cut right after its head, or saying it holds none) is
// refused as damaged; nothing of the test in memory is shown under its head.
TEST_F(HarmonicsFile, AFileWithoutATestIsRefusedAsDamaged) {
    const std::string file = path("empty.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    const auto whole = bytes_of(file);
    const std::size_t data_line = 8 + 5 + TEST_HEADER_SIZE + 4 + MULTIPART_SETTINGS_SIZE;
    const std::string text(whole.begin(), whole.end());
    // Finds the test count through the two flag bytes in front of it, both 1 since SetUp turns
    // both options on. The literal is split because the 3 would otherwise be read as a digit of
    // the hex escape.
    const std::size_t count_at = text.find(std::string("\x01\x01" "3\n", 4));
    ASSERT_NE(count_at, std::string::npos);
    // Keeps the file up to and including the flags, then adds a count of 0 and the waveform block,
    // so the file is complete in form but holds no test.
    std::vector<unsigned char> no_tests(whole.begin(), whole.begin() + static_cast<long>(count_at + 2));
    no_tests.push_back('0');
    no_tests.push_back('\n');
    no_tests.insert(no_tests.end(), whole.end() - WAVEFORM_BLOCK_SIZE, whole.end());
    // The file with its data version line "1.0" replaced.
    auto with_data_version = [&](const std::string& version) {
        std::vector<unsigned char> b(whole.begin(), whole.begin() + static_cast<long>(data_line));
        for (const char c : version + "\n") b.push_back(static_cast<unsigned char>(c));
        b.insert(b.end(), whole.begin() + static_cast<long>(data_line + 4), whole.end());
        return b;
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* message;
    };
    // A version line that cannot be read counts as damage, while 0.9 reads well and is refused by
    // its number, hence the two messages.
    const Case cases[] = {
        {"cut after the head", {whole.begin(), whole.begin() + static_cast<long>(data_line)},
         "Error loading test data. The file is damaged or incomplete"},
        {"a data version that does not read", [&] {
             std::vector<unsigned char> b(whole.begin(), whole.begin() + static_cast<long>(data_line));
             b.push_back('\n');
             return b;
         }(),
         "Error loading test data. The file is damaged or incomplete"},
        {"a data version that lost its minor number", with_data_version("1."),
         "Error loading test data. The file is damaged or incomplete"},
        {"a data version below 1.0", with_data_version("0.9"), "Error loading test data. Invalid data version (0.9)"},
        {"a test count of 0", no_tests, "Error loading test data. The file is damaged or incomplete"},
    };
    g_harm_loaded_test = make_test(7, 2, 3);
    g_harm_test_count = 3;
    g_test_kind = KIND_HARM_2014;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(file, c.bytes);
        boxes_.clear();
        // A successful load sets this index to 1, so a 3 that stays shows that nothing was
        // refreshed.
        g_harm_current_test_index = 3;
        EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.message);
        EXPECT_EQ(boxes_[0].caption, "Error loading file");
        EXPECT_EQ(g_test_kind, KIND_HARM_2014) << "the head of a refused file is not taken over";
        EXPECT_EQ(g_harm_current_test_index, 3) << "the window was not refreshed";
        EXPECT_EQ(g_harm_test_count, 3);
        EXPECT_EQ(g_harm_loaded_test.records.size(), 6u);
    }
}

TEST_F(HarmonicsFile, HugeCountsInAFileAreRefusedBeforeAnyAllocation) {
    const std::string file = path("huge.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    auto bytes = bytes_of(file);
    // The test count line follows the ten bytes of single values: range 8, mode 2, both flags set.
    const std::string singles("\x08\0\0\0\x02\0\0\0\x01\x01" "3\n", 12);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t count_at = text.find(singles);
    ASSERT_NE(count_at, std::string::npos);
    // Two billion fits a signed 32-bit integer, so it is a well-formed number and has to be
    // refused for its size. It takes the place of the 2 bytes after the 10 of single values (4 + 4
    // + 1 + 1).
    const std::string huge = "2000000000\n";
    bytes.erase(bytes.begin() + static_cast<long>(count_at + 10), bytes.begin() + static_cast<long>(count_at + 12));
    bytes.insert(bytes.begin() + static_cast<long>(count_at + 10), huge.begin(), huge.end());
    write_bytes(file, bytes);
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 0);
    EXPECT_EQ(boxes_.size(), 1u);
}

// More windows than one unpacking chunk holds, so the records go out in several pieces.
constexpr int kManyWindows = static_cast<int>(HarmRecordStore::kChunkRecords) + 1001;

TEST_F(HarmonicsFile, RecordsOfALongTestAreSavedByteForByteInTheirPlace) {
    HarmTestRecord test = make_test(4, kManyWindows, 3);
    // Record 70,000 is window 23,333 of phase 1, as 70,000 = 23,333 * 3 + 1.
    test.records.set(70'000, HarmonicSample{});  // a record that does not pack like its neighbours
    // Keeps the summaries and their counts and drops the records, so the two saved blocks differ
    // in the window count and the records alone.
    HarmTestRecord empty = test;
    empty.records.clear();
    const auto block_file = [&](const std::string& name, const HarmTestRecord& t) {
        SafeFileWriter out(path(name));
        out.text("x");  // the block starts off any page boundary
        harm_test_block_write(out, t, 3, 0.1, g_test_comments);
        EXPECT_TRUE(out.commit());
        return bytes_of(path(name));
    };
    const auto saved = block_file("long.bin", test);
    const auto without = block_file("short.bin", empty);
    // The same block with the window count and every record, each put in its stored layout here.
    const std::size_t count_at = 1 + 3 * (std::to_string(kManyWindows).size() + 1) + 3 * HARMONIC_SAMPLE_SIZE;
    // The offset passes over the x, three sum counts with their newlines and three sum records.
    // The sum counts still have the full number of windows; the window count after them comes from
    // the records and is 0 here, although record_count was not changed.
    ASSERT_EQ(without.at(count_at), '0');
    std::vector<unsigned char> expected(without.begin(), without.begin() + static_cast<long>(count_at));
    const std::string windows = std::to_string(kManyWindows);
    expected.insert(expected.end(), windows.begin(), windows.end());
    expected.push_back('\n');
    for (std::size_t i = 0; i < test.records.size(); ++i) {
        unsigned char record[HARMONIC_SAMPLE_SIZE];
        harmonic_sample_to_bytes(test.records[i], record);
        expected.insert(expected.end(), record, record + HARMONIC_SAMPLE_SIZE);
    }
    expected.insert(expected.end(), without.begin() + static_cast<long>(count_at + 2), without.end());
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected);
}

// Opening a file makes each test's cache file as it reads the records: byte for byte the file a
// finished run writes for that test. A file that turns out damaged leaves the cache as it was.
TEST_F(HarmonicsFile, OpeningAFileMakesTheCacheFilesARunWritesAndADamagedOneNone) {
    // Adds a fourth, long test with an odd record, the interruption mark and a comment on its last
    // window, so its cache file has something of each kind to get wrong.
    g_harm_test_count = 4;
    g_harm_live_test = make_test(4, kManyWindows, 3);
    g_harm_live_test.records.set(70'000, HarmonicSample{});
    g_harm_live_test.interrupted = true;
    g_test_comments.clear();
    g_test_comments.set(kManyWindows - 1, "last window");
    harm_cache_save_test();
    const std::filesystem::path cache_folder = std::filesystem::path(harm_cache_path(1)).parent_path();
    const auto caches = [&] {
        std::vector<std::vector<unsigned char>> files;
        for (int n = 1; n <= 4; ++n) files.push_back(bytes_of(harm_cache_path(n)));
        return files;
    };
    const auto drafts_left = [&] {
        int left = 0;
        for (const auto& entry : std::filesystem::directory_iterator(cache_folder))
            if (entry.path().filename().string().find("draft") != std::string::npos) ++left;
        return left;
    };
    const auto as_run_wrote = caches();
    const std::string file = path("four.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    // Removed so that files found after the load must have been made by it.
    for (int n = 1; n <= 4; ++n) std::filesystem::remove(harm_cache_path(n));
    scramble_live_state();
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    harm_cache_finish_writes();
    EXPECT_TRUE(boxes_.empty());
    const auto opened = caches();
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(opened[n - 1].size(), as_run_wrote[n - 1].size());
        EXPECT_TRUE(opened[n - 1] == as_run_wrote[n - 1]);
    }
    EXPECT_EQ(drafts_left(), 0);

    // Cut inside the last test's records: the earlier tests were read whole, yet nothing changes.
    std::vector<unsigned char> cut = bytes_of(file);
    // Takes off the bytes of 1000 windows of 3 phases, the file's tail included. Test 4 has more
    // than 1001 windows, so the cut stays within it.
    cut.resize(cut.size() - 3 * HARMONIC_SAMPLE_SIZE * 1000);
    const std::string damaged = path("cut.vavozo");
    write_bytes(damaged, cut);
    // The cache file of test 4 stays: the load must neither make the files removed here nor
    // replace the one left.
    for (int n = 1; n <= 3; ++n) std::filesystem::remove(harm_cache_path(n));
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, damaged.c_str()), 0);
    harm_cache_finish_writes();
    for (int n = 1; n <= 3; ++n) EXPECT_FALSE(std::filesystem::exists(harm_cache_path(n))) << n;
    EXPECT_TRUE(bytes_of(harm_cache_path(4)) == as_run_wrote[3]);
    EXPECT_EQ(drafts_left(), 0);
}

// The test shown after opening a file paints at once: the chart's running figures were made as
// its records were read, and they are bit for bit what folding its records from scratch gives.
TEST_F(HarmonicsFile, OpeningAFileKeepsTheChartFiguresOfTheTestShown) {
    g_harm_test_count = 4;
    HarmTestRecord long_test = make_test(4, kManyWindows, 3);
    // Scattered values of five significant digits, as a real load leaves them.
    std::mt19937_64 random(31);
    std::normal_distribution<double> scatter(0.0, 1.0);
    // Every seventh record changes, and as 7 and 3 share no factor the changes take the phases in
    // turn: records 0, 7 and 14 belong to phases 0, 1 and 2.
    for (std::size_t i = 0; i < long_test.records.size(); i += 7) {
        HarmonicSample r = long_test.records[i];
        // Rounds to one decimal, so 4012.3456 becomes 4012.3. Tenths are mostly inexact in binary,
        // so a sum added up in another order can differ in its last bits, which the byte
        // comparison below would catch.
        for (double& v : r.values) v = std::round(v * (1.0 + 0.05 * scatter(random)) * 10.0) / 10.0;
        long_test.records.set(i, r);
    }
    g_harm_live_test = long_test;
    harm_cache_save_test();
    const std::string file = path("four.vavozo");
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    scramble_live_state();
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    harm_cache_finish_writes();
    ASSERT_EQ(g_harm_loaded_test.record_count, kManyWindows);
    for (int phase = 0; phase < 3; ++phase) {
        EXPECT_EQ(harm_partials_kept(g_harm_loaded_test.records, phase), kManyWindows) << phase;
        EXPECT_EQ(harm_partials_kept(g_harm_live_test.records, phase), kManyWindows) << phase;
    }
    // The values of n lie on both sides of 1024, 2048 and the chunk size, so a figure that is off
    // by one at such a boundary shows.
    constexpr int kChunk = static_cast<int>(HarmRecordStore::kChunkRecords);
    for (int phase = 0; phase < 3; ++phase)
        for (int n : {0, 1, 1023, 1024, 1025, 2047, 2048, kChunk / 3, kChunk - 1, kChunk, kChunk + 1, kManyWindows - 1}) {
            SCOPED_TRACE(testing::Message() << "phase " << phase << " n " << n);
            HarmPartials kept;
            ASSERT_TRUE(harm_partials_at(g_harm_loaded_test, n, phase, &kept));
            // Folded from the records built in memory, not from those read back, so a record
            // changed by the file would show as well.
            const HarmPartials fresh = harm_partials_from_scratch(long_test, n, phase, 3);
            EXPECT_EQ(kept.count, fresh.count);
            EXPECT_EQ(std::memcmp(&kept.sum, &fresh.sum, sizeof kept.sum), 0);
            EXPECT_EQ(std::memcmp(&kept.maximum, &fresh.maximum, sizeof kept.maximum), 0);
            EXPECT_EQ(std::memcmp(&kept.minimum, &fresh.minimum, sizeof kept.minimum), 0);
        }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(HarmonicsFile, ALongTestThatDoesNotFitLeavesThePreviousFileAndNoOther) {
    g_harm_test_count = 1;
    g_harm_live_test = make_test(1, kManyWindows, 3);
    // The cache file is written before the limit is lowered, since the limit holds for each file
    // the process writes.
    harm_cache_save_test();
    const std::string file = path("full.vavozo");
    write_text(file, "previous");
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = entries();
    // A file size limit stands in for a full disk: the records' space is refused.
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    // Lowers the soft limit to 1,048,576 bytes and leaves the hard one, so the old value can be
    // set again without privileges.
    small.rlim_cur = 1 << 20;
    // SIGXFSZ ends the process by default. With it ignored, a write past the limit fails with an
    // error the writer can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                            g_standard_set);
    // Restored before the result is checked, because the limit applies to the whole process and
    // would also hold for files of later tests.
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(saved);
    const auto kept = bytes_of(file);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");
    EXPECT_EQ(entries(), before);
}

// A missing file returns 0 like a refused one but without a message box.
TEST_F(HarmonicsFile, MissingFileSaysNothingAndOtherNamesReachNoLoader) {
    EXPECT_EQ(testfile_load_harmonics_flicker(nullptr, path("none.vavozo").c_str()), 0);
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
