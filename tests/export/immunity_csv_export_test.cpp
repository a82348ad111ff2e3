// The immunity CSV exports: labels padded to the field, levels in percent, durations, the stage
// sections of the 61000-4-13 file, and the refused paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "app/settings.h"
#include "export/text_exports.h"
#include "immunity/immunity_records.h"
#include "platform/winapi.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;

// Fills the global immunity records, runs the CSV exporters on them and compares the text that
// reaches the disk with the expected one. The fixture gives a test its own folder and output path,
// pins the two global selectors to 1 and collects message boxes in place of showing them. The
// exporters take just a path and find their data in the globals, so a test has to fill these
// before the call and TearDown has to empty them afterwards. Written files are read back through
// text(), and refused paths are judged by the collected boxes.
class ImmunityCsvExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and neighbouring tests out of each
        // other's folders; remove_all then clears what an earlier process with the same id may
        // have left.
        dir_ = fs::temp_directory_path() / ("immunity_csv_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "out.csv").string();
        // Both selectors are saved before they are overwritten below, because TearDown puts these
        // values back for the tests that follow in the same process.
        saved_format_ = g_num_format_type;
        saved_kind_ = g_test_kind;
        g_num_format_type = 1;
        g_test_kind = 1;
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it has to be gone before the fixture is
        // destroyed.
        platform::set_message_box_handler(nullptr);
        g_num_format_type = saved_format_;
        g_test_kind = saved_kind_;
        g_dips_configs.clear();
        g_dcdips_setup = {};
        g_immunity_settings = {};
        fs::remove_all(dir_);
    }
    std::string text() const {
        // Binary mode hands over the line ends as written, so the comparisons are byte for byte. A
        // file that cannot be opened reads as an empty text.
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
    std::string path_;
    std::int32_t saved_format_ = 0;
    int saved_kind_ = 0;
    std::vector<platform::MessageBoxRequest> boxes_;
};

TEST_F(ImmunityCsvExportTest, DipsFileListsEachConfigurationAndItsEvents) {
    DipsConfig c;
    c.nominal_voltage = 230;
    c.frequency = 50;
    // The index counts from 0 and the file from 1: index 0 is expected as "Sequence Class" 1.
    c.class_index = 0;
    c.event_count = 2;
    std::strcpy(c.description.eut_type, "Kettle");
    std::strcpy(c.row_label[0], "Custom");
    // Levels are fractions of the nominal voltage and durations count half cycles: 0.7 reads
    // 70.00, and 10 and 12 read 5.00 / 6.00 in the 50Hz/60Hz row.
    c.events[0] = {1, 0.7, 0, 10, 12, 0, 0};
    // Type 3 is a variation, which has a second level: 0.7 and 0.4 give "70.00" and "40.00" on one
    // row, where the dip above shows a single level.
    c.events[1] = {3, 0.7, 0.4, 20, 24, 0, 0};
    c.events[3] = {1, 0.5, 0, 2, 2, 0, 0};  // after an empty row: never written
    // Only the first event gets a verdict, 2 for "Pass"; the second one's "Result" row is expected
    // with nothing after the tab.
    c.verdict[0] = 2;
    std::strcpy(c.event_notes[1], "flicker seen");
    g_dips_configs = {c};
    export_dips_csv(path_.c_str());
    // Padded labels reach 20 characters with their quotes: "Frequency" is 11 and takes 9 spaces.
    // "Nominal Voltage(UT)" is already 21 and goes straight to its tab.
    const std::string expected =
        "\"Configurations\"\t1\n"
        "\n\"Configuration 1\"\n"
        "\"Nominal Voltage(UT)\"\t230.00\n"
        "\"Frequency\"         \t50.00\n"
        "\n"
        "\"EUT Details\"       \n"
        "\"EUT Type\"          \tKettle\n"
        "\"Operation Mode\"    \t\n"
        "\"Input Port\"        \t\n"
        "\"Connection\"        \t\n"
        "\"Cables\"            \t\n"
        "\"Peripherals\"       \t\n"
        "\"Setup Notes\"       \t\n"
        "\"General Notes\"     \t\n"
        "\n"
        "\"Setup\"             \t\n"
        "\"Sequence Class\"    \t1\n"
        "\"Sequence Name\"     \t\"Custom\"\n"
        "\"Sequence Tests\"    \t2\n"
        "\n"
        "\"Test Results\"      \n"
        "\"Sequence 1\"\n"
        "\"Type\"              \tDip\n"
        "\"Level\"             \t70.00\n"
        "\"Duration (50Hz/60Hz)\"\t5.00 / 6.00\n"
        "\"Notes\"             \t\n"
        "\"Result\"            \tPass\n"
        "\n\"Sequence 2\"\n"
        "\"Type\"              \tVariation\n"
        "\"Level\"             \t70.00\t40.00\n"
        "\"Duration (50Hz/60Hz)\"\t10.00 / 12.00\n"
        "\"Notes\"             \tflicker seen\n"
        "\"Result\"            \t\n";
    // The whole file is compared, so a section for the fourth event row would fail here as well.
    EXPECT_EQ(text(), expected);
}

TEST_F(ImmunityCsvExportTest, DcDipsFileWritesDurationsInSeconds) {
    g_dcdips_setup.dc_voltage = 24;
    DcDipRow row;
    row.dip_type = 3;
    // In this file too the levels are fractions, 0.4 and 0.8 for 40.00 and 80.00, but the duration
    // is in milliseconds: 1500 becomes 1.50s.
    row.dip_level = 0.4;
    row.high_level = 0.8;
    row.duration_ms = 1500;
    row.verdict = 3;
    // A note that starts with an equals sign is expected unchanged between its quotes.
    std::strcpy(row.notes, "=cmd");
    g_dcdips_setup.rows = {row};
    export_dc_dips_csv(path_.c_str());
    EXPECT_EQ(text(),
              "\"DC Voltage\"        \t24.00\n"
              "\"Test Count\"        \t1\n"
              "\n\"Test 1\"\n"
              "\"Type\"              \t\"Variation\"\n"
              "\"Level\"             \t40.00\t80.00\n"
              "\"Duration\"          \t1.50s\n"
              "\"Notes\"             \t\"=cmd\"\n"
              "\"Result\"            \t\"Fail\"\n");
}

TEST_F(ImmunityCsvExportTest, ImmunityFileWritesTheStagesThatRan) {
    ImmunitySettings& s = g_immunity_settings;
    s = {};
    s.frequency = 50;
    s.nominal_voltage = 230;
    s.test_class = 3;
    s.combination = {1, 2, "ok"};
    // Levels of this record are already in percent, unlike the fractions of the dips records: 90
    // is written as 90.00%.
    s.HarmCombTLevel = 90;
    // The stage records hold the enable flag, the verdict and the notes. This is the only one with
    // verdict 3, so the "Fail" looked for below can come from no other stage.
    s.sweep = {1, 3, ""};
    for (double& l : s.sweep_levels) l = 5;
    s.individual = {1, 1, "n"};
    // -1 marks a level as not tested. All are marked first, so that the one harmonic set next is
    // the only one with a row.
    for (double& l : s.individual_levels) l = -1.0;
    s.individual_levels[19] = 3.25;  // H2, to the hundredth the source plays
    s.IndividualH12to40Level = -1.0;
    for (double& l : s.interharmonic_levels) l = -1.0;
    s.meister = {1, 0, ""};  // enabled but not run: no section
    export_ih_csv(path_.c_str());
    const std::string t = text();
    EXPECT_NE(t.find("\"Test Class\"                  \t\"Class X\"\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\"Nominal Voltage\"             \t230.00V\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\n\"Harmonic Combina)tion\"\n\"Voltage Level\"               \t90.00%\n"), std::string::npos);
    // The frequencies are set right in 7 characters, which 1,000.0 fills, and the quoted label is
    // padded to 30. The sweep starts at 16.5 and the interharmonic range at 16.0, so the two
    // searches cannot find each other's row.
    EXPECT_NE(t.find("\"Range    16.5 to   100.0\"    \t5.00%\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\"Range 1,000.0 to 1,500.0\"    \t5.00%\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\"Harmonic 2\"                  \t3.25%\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("\"Harmonic 3\""), std::string::npos);
    // An untested range reads as in the other reports, never as a level below zero.
    EXPECT_NE(t.find("\"Range    16.0 to   100.0\"    \tN/A\n"), std::string::npos) << t;
    // A marker printed as a level would read -1.00%, which this search also catches.
    EXPECT_EQ(t.find("-1.0"), std::string::npos) << t;
    EXPECT_NE(t.find("\"Results\"                     \t\"Fail\"\n\"Notes\"                       \t\"\"\n"),
              std::string::npos);
    EXPECT_EQ(t.find("Meister"), std::string::npos);
}

// The interharmonic ranges are written as the stage plays them, from a whole first frequency.
TEST_F(ImmunityCsvExportTest, InterharmonicRangesAreTheOnesTheStagePlays) {
    // The upper ends are 2, 10, 15, 20 and 40 times the frequency: 100 to 2,000 at 50 Hz and 120
    // to 2,400 at 60 Hz.
    const struct {
        double frequency;
        const char* ranges[5];
    } cases[] = {
        {50, {"\"Range    16.0 to   100.0\"", "\"Range   100.0 to   500.0\"", "\"Range   500.0 to   750.0\"",
              "\"Range   750.0 to 1,000.0\"", "\"Range 1,000.0 to 2,000.0\""}},
        {60, {"\"Range    20.0 to   120.0\"", "\"Range   120.0 to   600.0\"", "\"Range   600.0 to   900.0\"",
              "\"Range   900.0 to 1,200.0\"", "\"Range 1,200.0 to 2,400.0\""}},
    };
    for (const auto& c : cases) {
        ImmunitySettings& s = g_immunity_settings;
        s = {};
        s.frequency = c.frequency;
        s.individual = {1, 2, ""};
        for (double& l : s.individual_levels) l = -1.0;
        s.IndividualH12to40Level = -1.0;
        // The five levels all differ, so a level written beside the wrong range is noticed.
        const double levels[5] = {2.5, 5.0, 3.5, 2.0, 1.5};
        std::copy(levels, levels + 5, s.interharmonic_levels);
        export_ih_csv(path_.c_str());
        const std::string t = text();
        // The rows are joined into one text and searched for as a whole, so they must follow each
        // other directly and in this order.
        std::string expected;
        for (int i = 0; i < 5; ++i) {
            std::ostringstream line;
            line << c.ranges[i] << "    \t" << std::fixed << std::setprecision(2) << levels[i] << "%\n";
            expected += line.str();
        }
        EXPECT_NE(t.find(expected), std::string::npos) << c.frequency << "\n" << t;
    }
}

TEST_F(ImmunityCsvExportTest, RefusedPathsAreSaidInABox) {
    export_dc_dips_csv("");
    // The folder "missing" is never created, so the file cannot be opened for writing.
    export_ih_csv((dir_ / "missing" / "x.csv").c_str());
    // Fatal, because the lines below index both boxes; each refused call must raise exactly one.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "Invalid export location");
    EXPECT_EQ(boxes_[1].text, "Unable to create CSV file, export cancelled");
    EXPECT_EQ(boxes_[1].caption, "Export Error");
}

} // namespace
