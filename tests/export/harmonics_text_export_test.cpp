// The harmonics text export over a stored test: records, class, results with their not-applicable
// marking and "No Limit", and the source results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "app/dates.h"
#include "app/number_format.h"
#include "app/settings.h"
#include "export/text_exports.h"
#include "panes/waveform_block.h"
#include "platform/platform.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_record.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;

// Each test drives the text export over one stored harmonics test and reads the file back as
// lines. SetUp builds that test in the global live record, saves it through the harmonics cache
// and points path_ at a fresh file. A test then alters the settings or the live record, saves the
// record again if it changed, exports, and checks lines by their place or by their distance from a
// section title. The settings, the number format and the live record are process-wide, so TearDown
// restores or clears them for the next test.
class HarmonicsTextExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("harm_text_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        // The cache files live in the temporary folder: a private one for this test.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        old_runtime_ = old ? old : "";
        // Set before harm_cache_save_test below, so that the cache files go to this test's own
        // folder, which TearDown removes.
        setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        saved_kind_ = g_test_kind;
        g_test_kind = 1;
        saved_format_ = g_num_format_type;
        g_num_format_type = 1;
        g_harmonics_settings = {};
        g_harmonics_settings.Class = 4;
        g_harmonics_settings.Mode = 1;

        HarmTestRecord& t = g_harm_live_test;
        t = HarmTestRecord{};
        for (int i = 0; i < 2; ++i) {
            HarmonicSample s;
            // 9 h 30 min 1 s is 34201 s, so the stamp is 34201005 ms, which the export must show
            // as 09:30:01:005.
            s.time_ms = ((9 * 60 + 30) * 60 + 1) * 1000ULL + 5;
            s.values[HV_FREQUENCY] = 50;
            // Stored negative on purpose: the first test expects the row to read
            // 230.000000000000000, without the sign.
            s.values[HV_VOLTAGE_RMS] = -230;
            s.values[HV_CURRENT_RMS] = 0.5;
            s.values[HV_ACTIVE_POWER] = 60;
            s.values[harm_order_value(3)] = 0.125;
            t.records.push_back(s);
        }
        t.record_count = 2;
        // The two windows of 0.5 A add up to 1.0, and the count of 2 brings the average back to
        // 0.5.
        t.sum[0].values[HV_CURRENT_RMS] = 1.0;
        t.sum_count[0] = 2;
        t.maximum[0].values[HV_VOLTAGE_RMS] = 230;
        t.maximum[0].values[HV_ACTIVE_POWER] = 60;  // below 75 W: Class D results are not applicable
        for (int k = 0; k < HARM_ORDERS; ++k) {
            t.results[0][k][HR_MAXIMUM] = 0.5;
            t.results[0][k][HR_AVERAGE] = 0.25;
            // Order 1 has limit 0, which the export writes as "No Limit"; the other orders have
            // 2.0, so both forms appear in one file.
            t.results[0][k][HR_LIMIT] = k == 0 ? 0.0 : 2.0;
            t.source_results[0][k][HR_LIMIT] = 1.0;
        }
        g_harm_test_count = 1;
        harm_cache_save_test();
        path_ = (dir_ / "harm.txt").string();
    }
    void TearDown() override {
        g_test_kind = saved_kind_;
        g_num_format_type = saved_format_;
        g_harm_live_test = HarmTestRecord{};
        g_harmonics_settings = {};
        // An empty old_runtime_ stands for a variable that was not set, so it is removed rather
        // than left as an empty value.
        if (old_runtime_.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
        fs::remove_all(dir_);
    }
    // A file that is not there gives an empty list, so the tests check the size or find a title
    // before they index into it.
    std::vector<std::string> lines() const {
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    fs::path dir_;
    std::string path_, old_runtime_;
    int saved_kind_ = 0;
    std::int32_t saved_format_ = 0;
};

TEST_F(HarmonicsTextExportTest, RecordsResultsAndSourceResultsOfEveryStoredTest) {
    g_harmonics_settings.VerifySource = SETTING_TICKED;
    export_harmonics_text(path_.c_str(), "results", 1);
    const auto l = lines();
    // Guards the fixed indexes below, the highest of which is 50.
    ASSERT_GE(l.size(), 92u);
    // rfind with position 0 can match only at the start of the string, so a result of 0 means
    // "starts with". The same form is used for the rows below.
    EXPECT_EQ(l[0].rfind("\"DATA NO\"\t\"TEST NO\"\t\"PHASE\"   \t", 0), 0u);
    EXPECT_NE(l[0].find("\"HARMONIC 40\"\t\"COMMENTS\""), std::string::npos);
    EXPECT_EQ(l[1].rfind("1          \t1          \t1          \t09:30:01:005\t50.000000000000000\t"
                         "230.000000000000000\t0.500000000000000\t60.000000000000000\t",
                         0),
              0u)
        << l[1];
    EXPECT_EQ(l[2].rfind("2          \t1", 0), 0u);
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(l[4], "");
    EXPECT_EQ(l[5], "\"TEST CLASS\"");
    EXPECT_EQ(l[6], "CLASSD");
    EXPECT_EQ(l[8], "\"RESULTS\"");
    EXPECT_EQ(l[9].rfind("\"HARMONIC\"", 0), 0u);
    // The marking comes from the 60 W peak of SetUp, which is below the 75 W of Class D; the
    // judged status still follows the dash.
    EXPECT_EQ(l[10].rfind("1          \t1          \t1          \tN/A - ", 0), 0u) << l[10];
    EXPECT_NE(l[10].find("\t0.500000000000000\t0.250000000000000\tNo Limit"), std::string::npos) << l[10];
    EXPECT_NE(l[11].find("\t2.000000000000000"), std::string::npos) << l[11];
    EXPECT_EQ(l[50], "");
    const auto source = std::find(l.begin(), l.end(), "\"SOURCE TEST\"");
    ASSERT_NE(source, l.end());
    // Two lines below the title, past the column heads, is order 1. The power rule that marks the
    // results does not mark the source rows.
    EXPECT_EQ((source + 2)->find("N/A"), std::string::npos) << *(source + 2);
}

// The run stamps its records with the date; the time column shows the time of day only.
TEST_F(HarmonicsTextExportTest, TheTimeColumnIsTheTimeOfDayOfADatedStamp) {
    // The last four numbers are the time of day, 01:46:53:358; the year, month and day before them
    // must leave no trace in the column.
    const DateTime when{2026, 12, 0, 15, 1, 46, 53, 358};
    HarmRecordStore& records = g_harm_live_test.records;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The sample is changed as a copy and reaches the store only through set.
        HarmonicSample s = records.at(i);
        s.time_ms = datetime_to_ms(&when, true);
        records.set(i, s);
    }
    harm_cache_save_test();
    export_harmonics_text(path_.c_str(), "results", 1);
    const auto l = lines();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[1].rfind("1          \t1          \t1          \t01:46:53:358\t", 0), 0u) << l[1];
}

// A source the test did not judge keeps its section and rows, each saying it was not tested: no
// PASS, and no values that were never measured.
TEST_F(HarmonicsTextExportTest, AnUnjudgedSourceIsNotTestedNeverPassed) {
    // The setting itself is the loop counter, so every value from 0 up to the ticked one is
    // exported; only the ticked one counts as judged. TearDown resets the value the loop leaves
    // behind.
    for (g_harmonics_settings.VerifySource = 0; g_harmonics_settings.VerifySource <= SETTING_TICKED;
         ++g_harmonics_settings.VerifySource) {
        const bool judged = g_harmonics_settings.VerifySource == SETTING_TICKED;
        SCOPED_TRACE(g_harmonics_settings.VerifySource);
        // Each round exports to the same path, and the checks rely on the new file replacing the
        // last one.
        ASSERT_TRUE(export_harmonics_text(path_.c_str(), "results", 1));
        const auto l = lines();
        const auto source = std::find(l.begin(), l.end(), "\"SOURCE TEST\"");
        ASSERT_NE(source, l.end());
        ASSERT_EQ(*(source + 1), l[9]) << "the same column heads as the results";
        ASSERT_GE(l.end() - source, 2 + HARM_ORDERS);
        for (int k = 1; k <= HARM_ORDERS; ++k) {
            const std::string& row = *(source + 1 + k);
            // Ten blanks follow the number whatever its length, so the cell of order 10 is one
            // character wider than that of order 9.
            const std::string head = std::to_string(k) + "          \t1          \t1          \t";
            EXPECT_EQ(row.rfind(head, 0), 0u) << row;
            if (judged) {
                EXPECT_NE(row.find("PASS"), std::string::npos) << row;
            } else {
                // The whole row is compared, so a measured value left in any of the cells would
                // fail, as would padding after the status.
                EXPECT_EQ(row, head + "NOT TESTED\tN/A\tN/A\tN/A");
            }
        }
        EXPECT_EQ(*(source + 2 + HARM_ORDERS), "");
    }
}

// The statuses of the results and the source results follow the rule the reports' verdicts
// follow: no status of a test measured without supply, and a fridge below 75 W by its specified
// power not applicable like any other equipment below 75 W.
TEST_F(HarmonicsTextExportTest, StatusesAreNotJudgedWhereTheReportsJudgeNothing) {
    // The two fridge cases both measure 150 W and differ only in the specified power: 70 W is
    // under 75 W and gives "N/A - PASS", 200 W gives "PASS". That shows the specified figure
    // decides, not the measured one. The source status ignores the power but not a missing supply.
    struct Case {
        const char* what;
        int cls;
        double specified_watts, peak_volts, peak_watts;
        const char* result_status;  // every order's
        const char* source_status;
    } const cases[] = {
        {"no supply", 4, 0, 0, 0, "N/A - NO SUPPLY", "N/A - NO SUPPLY"},
        {"a fridge specified at 70 W", 8, 70, 230, 150, "N/A - PASS", "PASS"},
        {"a fridge specified at 200 W", 8, 200, 230, 150, "PASS", "PASS"},
    };
    g_harmonics_settings.VerifySource = SETTING_TICKED;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_harmonics_settings.Class = c.cls;
        g_harmonics_settings.Watts = c.specified_watts;
        HarmTestRecord& t = g_harm_live_test;
        t.maximum[0].values[HV_VOLTAGE_RMS] = c.peak_volts;
        t.maximum[0].values[HV_ACTIVE_POWER] = c.peak_watts;
        // Every window at the peak: the supply is judged window by window.
        for (std::size_t i = 0; i < t.records.size(); ++i) {
            HarmonicSample r = t.records[i];
            r.values[HV_VOLTAGE_RMS] = c.peak_volts;
            t.records.set(i, r);
        }
        // Every order gets the same stored status in all cases, so the differing texts can come
        // only from the class, the power and the voltage.
        for (int k = 0; k < HARM_ORDERS; ++k) t.results[0][k][HR_STATUS] = t.source_results[0][k][HR_STATUS] = 1;
        harm_cache_save_test();
        ASSERT_TRUE(export_harmonics_text(path_.c_str(), "results", 1));
        const auto l = lines();
        const auto results = std::find(l.begin(), l.end(), "\"RESULTS\"");
        const auto source = std::find(l.begin(), l.end(), "\"SOURCE TEST\"");
        ASSERT_NE(results, l.end());
        ASSERT_NE(source, l.end());
        // A row: order, test and phase, then the status padded to its column.
        auto status_of = [](const std::string& row) {
            // Steps past three tabs to the start of the fourth cell, takes the text up to the next
            // tab and drops the trailing blanks. A cell of blanks only gives an empty string,
            // because npos + 1 wraps to 0.
            std::size_t at = 0;
            for (int cell = 0; cell < 3; ++cell) at = row.find('\t', at) + 1;
            const std::string status = row.substr(at, row.find('\t', at) - at);
            return status.substr(0, status.find_last_not_of(' ') + 1);
        };
        for (const auto& [status, first] : {std::pair{c.result_status, results}, std::pair{c.source_status, source}})
            for (int k = 1; k <= HARM_ORDERS; ++k) EXPECT_EQ(status_of(*(first + 1 + k)), status) << *(first + 1 + k);
    }
}

// A waveform capture follows the source results: per sample its time and, phase by phase, the
// voltage and current in volts and amperes, in the export's number format. The word stored after
// the trace's 250 samples is no sample.
TEST_F(HarmonicsTextExportTest, AWaveformCaptureIsWrittenSampleBySampleInEveryPhase) {
    // TearDown does not touch this global block, so its bytes are kept here and put back at the
    // end of the test.
    const std::vector<unsigned char> saved(g_waveform_analysis_block, g_waveform_analysis_block + WAVEFORM_BLOCK_SIZE);
    constexpr int kPadding = 777777;
    WaveformAnalysisBlock b;
    b.captured = 1;
    b.time_base = 2.1e-3;  // seconds a division: 21 ms over the 250 samples
    for (int p = 0; p < WAVEFORM_PHASES; ++p) {
        // Scales of 0.25, 0.5 and 0.75 V by phase give each phase its own voltages, so swapped
        // phases would show. These and 1/512 are exact in binary, which lets the checks below
        // compare volts and amperes with EXPECT_EQ.
        b.voltage_scale[p] = 0.25 * (p + 1);
        b.current_scale[p] = 1.0 / 512;
        for (int i = 0; i < SCOPE_SAMPLES; ++i) {
            b.voltage(p).samples[i] = i - 125;
            b.current(p).samples[i] = 2 * i;
        }
        b.voltage(p).samples[SCOPE_SAMPLES] = b.current(p).samples[SCOPE_SAMPLES] = kPadding;
    }
    struct Case {
        int kind, phases;
        std::int32_t format;
        char point;
    } const cases[] = {{1, 1, NUM_FORMAT_UK, '.'}, {8, 3, NUM_FORMAT_FRENCH, ','}};
    std::vector<std::string> boxes;
    // Answers any message box at once and records it, so that the test can require at the end that
    // the exports raised none.
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        g_test_kind = c.kind;
        // Each window holds a record of every phase.
        HarmRecordStore& records = g_harm_live_test.records;
        // With 2 windows the single-phase case needs 2 records and adds none; the three-phase case
        // grows the store to 6. record_count stays 2, as it counts windows and not records.
        while (records.size() < static_cast<std::size_t>(g_harm_live_test.record_count * c.phases))
            records.push_back(records.at(0));
        harm_cache_save_test();
        g_num_format_type = c.format;
        waveform_block_write(b, g_waveform_analysis_block);
        ASSERT_TRUE(export_harmonics_text(path_.c_str(), "results", 1));
        const auto l = lines();
        const auto head = std::find(l.begin(), l.end(), "\"WAVEFORM DATA\"");
        ASSERT_NE(head, l.end());
        EXPECT_EQ(*(head - 1), "");
        EXPECT_EQ(*(head + 1), "\"TIME(MS)\"\t\"PHASE\"   \t\"VOLTAGE\"\t\"CURRENT\"");
        // 252 lines for one phase and 752 for three, counted to the end of the file: a padding
        // word written as a sample would add a row, and nothing may follow the block.
        ASSERT_EQ(l.end() - head, 2 + SCOPE_SAMPLES * c.phases) << "the trace's samples only";
        // Sample 0 whole: the export's decimals and separators.
        std::string first = "0.000000000000000\t1          \t-31.250000000000000\t0.000000000000000";
        std::replace(first.begin(), first.end(), '.', c.point);
        EXPECT_EQ(*(head + 2), first);
        for (int i = 0; i < SCOPE_SAMPLES; ++i) {
            for (int p = 0; p < c.phases; ++p) {
                // Rows go sample by sample with the phases inside: for three phases, sample 1 of
                // phase 2 is at head + 2 + 1 * 3 + 1, the seventh line of the block.
                std::string row = *(head + 2 + i * c.phases + p);
                SCOPED_TRACE(row);
                // The decimal comma of the French case is turned back into a point for sscanf.
                std::replace(row.begin(), row.end(), c.point, '.');
                double time = 0, volts = 0, amps = 0;
                int phase = 0;
                ASSERT_EQ(std::sscanf(row.c_str(), "%lf\t%d          \t%lf\t%lf", &time, &phase, &volts, &amps), 4);
                // 21 ms over 250 samples is 0.084 ms a sample. That step is not exact in binary,
                // hence the tolerance.
                EXPECT_NEAR(time, i * 0.084, 1e-9);
                EXPECT_EQ(phase, p + 1);
                EXPECT_EQ(volts, (i - 125) * 0.25 * (p + 1));
                EXPECT_EQ(amps, 2 * i / 512.0);
            }
        }
    }
    EXPECT_EQ(boxes, std::vector<std::string>{});
    // Zeroing the block clears its captured flag, so the next export must leave the section out
    // altogether.
    std::memset(g_waveform_analysis_block, 0, WAVEFORM_BLOCK_SIZE);
    ASSERT_TRUE(export_harmonics_text(path_.c_str(), "results", 1));
    const auto l = lines();
    EXPECT_EQ(std::find(l.begin(), l.end(), "\"WAVEFORM DATA\""), l.end()) << "no capture, no block";
    // The handler holds a reference to the local boxes, so it must be removed before the test
    // returns.
    platform::set_message_box_handler(nullptr);
    std::copy(saved.begin(), saved.end(), g_waveform_analysis_block);
}

// Each call leaves one argument empty. SetUp starts from an emptied folder, so a file at path_
// could only come from these calls.
TEST_F(HarmonicsTextExportTest, NoPathOrNoResultsFileWritesNothing) {
    export_harmonics_text(path_.c_str(), "", 1);
    export_harmonics_text("", "results", 1);
    EXPECT_FALSE(fs::exists(path_));
}

} // namespace
