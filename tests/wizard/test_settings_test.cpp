/*
 * Checks that test settings survive the trip to fixed byte records and to the ini file. The record
 * tests compare chosen offsets and then read the bytes back. The ini tests write a small file,
 * call a loader or writer, and look at both the global settings structs and the file, since
 * loading a family can itself add a section. Those globals outlive a test, so several tests plant
 * a value first to prove that a call replaced or kept it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "tests/support/isolation.h"

namespace {

TEST(SettingsRecords, HarmonicsRoundTripsAtItsOffsets)
{
    HarmonicsSettings h{};
    h.Class = 8;
    h.Mode = 2;
    h.Watts = 1234.5;
    h.Amps = 16.25;
    h.PowerFactor = 0.95;
    h.reserved = -7;
    h.CurrentRange = 6;
    h.Repeatability = 3;
    h.LowCurrent = 2;
    h.Timed = 2;
    h.Duration = 2.5f;
    h.VerifySource = 1;
    h.Rsce = 350;
    h.VNom = 400;

    // The 0xEE filler makes a byte that the writer leaves untouched differ from the expected
    // value, including the padding checked below.
    std::vector<unsigned char> bytes(HARMONICS_SETTINGS_SIZE, 0xEE);
    harmonics_settings_to_bytes(h, bytes.data());
    const unsigned char class_le[] = {8, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 0, class_le, 4), 0);
    // Doubles are stored lowest byte first: 1234.5 is 0x40934A0000000000, so its last two bytes
    // are 0x93 and 0x40.
    const unsigned char watts_le[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x4A, 0x93, 0x40}; // 1234.5
    EXPECT_EQ(std::memcmp(bytes.data() + 8, watts_le, 8), 0);
    const unsigned char duration_le[] = {0x00, 0x00, 0x20, 0x40}; // 2.5f
    EXPECT_EQ(std::memcmp(bytes.data() + 52, duration_le, 4), 0);
    // 400 is 0x190, stored as 0x90 then 0x01, that is 144 + 256.
    const unsigned char vnom_le[] = {0x90, 0x01, 0, 0}; // 400
    EXPECT_EQ(std::memcmp(bytes.data() + 64, vnom_le, 4), 0);
    // The last field starts at 64 and ends at 68; the four bytes after it must be written as zero,
    // not left as they were.
    const unsigned char zero_pad[4] = {};
    EXPECT_EQ(std::memcmp(bytes.data() + 68, zero_pad, 4), 0);

    HarmonicsSettings back{};
    harmonics_settings_from_bytes(bytes.data(), back);
    // Stops at 68, the end of VNom, because bytes behind the last field carry no setting and need
    // not match.
    EXPECT_EQ(std::memcmp(&back, &h, 68), 0);
}

TEST(SettingsRecords, FlickerRoundTripsAtItsOffsets)
{
    FlickerSettings f{};
    f.PLT = 12;
    f.PST = 10;
    f.MeasureType = 1;
    f.MeasureMode = 3;
    f.Voltage = 7;
    f.Current = 6;
    f.Autostart = 2;
    f.Inrush = 1;
    f.LowCurrent = 2;
    f.Minutes = 10.0f;
    f.IgnorePLT = 2;
    f.IgnorePST = 1;

    std::vector<unsigned char> bytes(FLICKER_SETTINGS_SIZE, 0xEE);
    flicker_settings_to_bytes(f, bytes.data());
    const unsigned char plt_le[] = {12, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 0, plt_le, 4), 0);
    // Minutes sits at 36 because nine four-byte fields come before it; 10.0f is 0x41200000.
    const unsigned char minutes_le[] = {0x00, 0x00, 0x20, 0x41}; // 10.0f
    EXPECT_EQ(std::memcmp(bytes.data() + 36, minutes_le, 4), 0);
    const unsigned char ignore_pst_le[] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 44, ignore_pst_le, 4), 0);

    FlickerSettings back{};
    flicker_settings_from_bytes(bytes.data(), back);
    // Twelve four-byte fields fill the record with no gap (44 + 4 = 48), so here the whole struct
    // can be compared.
    EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
}

// Each test gets a settings file of its own in a fresh folder.
class SettingsIni : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = test_isolation::temp_pattern("caldrix-wizard");
        // mkdtemp replaces the trailing X characters inside the buffer it is given, so the pattern
        // must be a writable string, and it holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        // The old path has to be copied before the next line overwrites the global buffer, since
        // TearDown restores it from here.
        saved_path_ = g_settings_ini_path;
        std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s/Caldrix.ini", dir_.c_str());
        // Tests start from IEC with no kind chosen. The settings structs are not reset here, so a
        // test that depends on their earlier content sets it itself.
        g_step_flags = STEP_STANDARD_IEC;
        g_test_kind = KIND_NONE;
        g_standard_set = STANDARD_IEC;
    }

    void TearDown() override
    {
        // The file goes first because remove deletes a folder only when it is empty, and the path
        // is restored last because this line still needs it.
        std::remove(g_settings_ini_path);
        std::remove(dir_.c_str());
        std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s", saved_path_.c_str());
    }

    void write_ini(const std::string& text)
    {
        // Opening truncates, so each call replaces the whole file. The temporary stream is closed
        // at the end of the statement, which puts the text on disk before a loader reads it.
        std::ofstream(g_settings_ini_path) << text;
    }

    // key -> value of one section, as the file holds it.
    std::map<std::string, std::string> section(const std::string& name)
    {
        std::ifstream in(g_settings_ini_path);
        std::map<std::string, std::string> keys;
        std::string line;
        bool inside = false;
        while (std::getline(in, line)) {
            // getline leaves the carriage return of a CRLF line ending, which would spoil both the
            // section match and the values.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line[0] == '[') {
                // The whole header must match, so [HarmonicsResults] is not taken for Harmonics. A
                // missing section and one without keys both give an empty map.
                inside = line == "[" + name + "]";
                continue;
            }
            const auto eq = line.find('=');
            if (inside && eq != std::string::npos)
                keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return keys;
    }

    std::string dir_;
    std::string saved_path_;
};

TEST_F(SettingsIni, MissingHarmonicsSectionIsWrittenBlankBeforeItIsRead)
{
    write_ini("[Init]\nCreated=09:05:03 7/3/2024\n[Flicker]\nPLT=12\n");
    // Planted so that the 0 expected below can only come from the load.
    g_harmonics_settings.Class = 5;
    setup_settings_load(true);

    const auto keys = section("Harmonics");
    // All thirteen keys are written as "0" and then read back, so the struct ends up with zeros
    // instead of the defaults that apply to keys missing from an existing section.
    EXPECT_EQ(keys.size(), 13u);
    for (const char* k : {"Class", "Mode", "CurrentRange", "Watts", "Amps", "PowerFactor", "Repeatability",
                          "LowCurrent", "Timed", "Duration", "VerifySource", "Rsce", "VNom"}) {
        ASSERT_TRUE(keys.count(k)) << k;
        EXPECT_EQ(keys.at(k), "0") << k;
    }
    const HarmonicsSettings& h = g_harmonics_settings;
    EXPECT_EQ(h.Class, 0);
    EXPECT_EQ(h.Watts, 0.0);
    EXPECT_EQ(h.Rsce, 0);
    EXPECT_EQ(h.VNom, 0);
}

TEST_F(SettingsIni, MissingFlickerSectionKeepsTheUnwrittenKeysDefaults)
{
    write_ini("[Harmonics]\nClass=2\n");
    g_flicker_settings.Inrush = 2;
    setup_settings_load(false);

    const auto keys = section("Flicker");
    // Nine of the twelve fields are written. The other three are read as missing keys and take
    // their defaults: 0 for Inrush, which replaces the planted 2, 0 for IgnorePST and 10 for
    // Minutes.
    EXPECT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys.count("Inrush"), 0u);
    EXPECT_EQ(keys.count("IgnorePST"), 0u);
    EXPECT_EQ(keys.count("Minutes"), 0u);
    const FlickerSettings& f = g_flicker_settings;
    EXPECT_EQ(f.PLT, 0);
    EXPECT_EQ(f.MeasureMode, 0);
    EXPECT_EQ(f.Inrush, 0);
    EXPECT_EQ(f.IgnorePST, 0);
    EXPECT_FLOAT_EQ(f.Minutes, 10.0f);
}

// A section whose name merely contains "Harmonics" counts, so nothing is written and the
// loader's own defaults apply.
TEST_F(SettingsIni, ResultsSectionCountsAsPresent)
{
    write_ini("[HarmonicsResults]\nHarmResultsPath=\n");
    // A three-phase setup, so VNom is expected to be 400; the test below, with no kind chosen and
    // no three-phase bit, expects 230.
    g_test_kind = KIND_HARM_2018_3PH;
    g_step_flags = STEP_THREE_PHASE;
    setup_settings_load(true);

    EXPECT_TRUE(section("Harmonics").empty());
    const HarmonicsSettings& h = g_harmonics_settings;
    EXPECT_EQ(h.Class, 1);
    EXPECT_EQ(h.Mode, 1);
    EXPECT_EQ(h.CurrentRange, 7);
    EXPECT_EQ(h.Watts, 2300.0);
    EXPECT_EQ(h.Amps, 10.0);
    EXPECT_EQ(h.PowerFactor, 1.0);
    EXPECT_EQ(h.Repeatability, 1);
    EXPECT_FLOAT_EQ(h.Duration, 2.0f);
    EXPECT_EQ(h.Rsce, 33);
    EXPECT_EQ(h.VNom, 400);
}

TEST_F(SettingsIni, StoredValuesAreReadAsTheLoaderReadsThem)
{
    write_ini("[Harmonics]\nClass=4\nPowerFactor=0.95\nWatts=1500\nDuration=7\n"
              "[Flicker]\nMinutes=2.5\nCurrent=3\nIgnorePST=2\n");
    // Loading the harmonics settings also resets the current measurement kind and the shunt scale
    // and value of the three phases. These lines plant other values to make that visible.
    g_current_meas_kind = CURRENT_MEAS_HF200;
    g_shunt_scales[1] = 5.0;
    g_shunt_values[2] = 0.01;
    setup_settings_load(true);
    EXPECT_EQ(g_harmonics_settings.Class, 4);
    EXPECT_EQ(g_harmonics_settings.PowerFactor, 0.0); // only the whole part is read
    EXPECT_EQ(g_harmonics_settings.Watts, 1500.0);
    EXPECT_FLOAT_EQ(g_harmonics_settings.Duration, 7.0f);
    EXPECT_EQ(g_harmonics_settings.VNom, 230);
    EXPECT_EQ(g_current_meas_kind, CURRENT_MEAS_NOT_SET);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(g_shunt_scales[p], 1.0);
        EXPECT_EQ(g_shunt_values[p], 1.0);
    }

    setup_settings_load(false);
    EXPECT_FLOAT_EQ(g_flicker_settings.Minutes, 2.5f);
    EXPECT_EQ(g_flicker_settings.Current, 3);
    EXPECT_EQ(g_flicker_settings.IgnorePST, 2);
    // PLT is missing from a section that exists, so it takes its default of 12, not the 0 that a
    // freshly written blank section would give.
    EXPECT_EQ(g_flicker_settings.PLT, 12);
}

// Counts past what a test can hold read as "not set", so the page offers its defaults.
TEST_F(SettingsIni, CountsPastTheirMaximumAreNotTaken)
{
    // The last two rows straddle the limits: 3493 and 99 are kept, while 3494 and 100 become 0 and
    // are not cut down to the maximum.
    struct Case {
        const char* plt;
        const char* repeatability;
        std::int32_t expected_plt, expected_repeatability;
    } const cases[] = {
        {"1073741824", "1073741824", 0, 0},
        {"3494", "100", 0, 0},
        {"3493", "99", 3493, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plt);
        write_ini(std::string("[Harmonics]\nRepeatability=") + c.repeatability + "\n[Flicker]\nPLT=" + c.plt + "\n");
        setup_settings_load(true);
        setup_settings_load(false);
        EXPECT_EQ(g_flicker_settings.PLT, c.expected_plt);
        EXPECT_EQ(g_harmonics_settings.Repeatability, c.expected_repeatability);
    }
}

TEST_F(SettingsIni, ZtestReadsAnyValueButOneAsOn)
{
    // In the file 1 means off for Ztesting, so even 0 switches it on. Frequency=1 means that the
    // 60 Hz flag is clear.
    write_ini("[Ztest]\nZtesting=0\nFrequency=1\nZtestVal=0.25\n");
    ztest_settings_read();
    EXPECT_EQ(g_ztest_enabled, 1);
    EXPECT_EQ(g_ztest_60hz, 0);
    EXPECT_DOUBLE_EQ(g_ztest_value, 0.25);

    write_ini("[Init]\nCreated=x\n");
    g_standard_set = STANDARD_JIS;
    ztest_settings_read();
    EXPECT_EQ(g_ztest_enabled, 0);
    EXPECT_EQ(g_ztest_60hz, 1); // JIS defaults to 60 Hz
    EXPECT_DOUBLE_EQ(g_ztest_value, 1.0);

    g_ztest_enabled = 1;
    g_ztest_60hz = 0;
    // 0.3125 is exact in binary and fits the six decimals written, so it comes back unchanged.
    g_ztest_value = 0.3125;
    ztest_settings_write();
    const auto keys = section("Ztest");
    EXPECT_EQ(keys.at("Ztesting"), "2");
    EXPECT_EQ(keys.at("Frequency"), "1");
    EXPECT_EQ(keys.at("ZtestVal"), "0.312500");
    // Cleared so that the values checked after the read must have come from the file.
    g_ztest_enabled = 0;
    g_ztest_value = 0;
    ztest_settings_read();
    EXPECT_EQ(g_ztest_enabled, 1);
    EXPECT_DOUBLE_EQ(g_ztest_value, 0.3125);
}

TEST_F(SettingsIni, FlickerSimulationZeroKeepsAndOutOfListFallsBack)
{
    // The first member is pst_index. The file holds each index plus one, which leaves 0 free to
    // mean that nothing is stored, so the three zeros below change nothing.
    g_flicker_simulation_settings = {2, 1, 1};
    write_ini("[FlickerSimulation]\nMeasureInstrument=0\nFrequency=0\nPSTValue=0\n");
    flicker_simulation_settings_read();
    EXPECT_EQ(g_flicker_simulation_settings.external_unit, 1);
    EXPECT_EQ(g_flicker_simulation_settings.output_index, 1);
    EXPECT_EQ(g_flicker_simulation_settings.pst_index, 2);

    // PSTValue=2 becomes index 1 and MeasureInstrument=1 becomes 0. Frequency=5 lies outside its
    // list and falls back to index 0, not to the earlier 1.
    write_ini("[FlickerSimulation]\nMeasureInstrument=1\nFrequency=5\nPSTValue=2\n");
    flicker_simulation_settings_read();
    EXPECT_EQ(g_flicker_simulation_settings.external_unit, 0);
    EXPECT_EQ(g_flicker_simulation_settings.output_index, 0);
    EXPECT_EQ(g_flicker_simulation_settings.pst_index, 1);

    g_flicker_simulation_settings = {2, 1, 1};
    flicker_simulation_settings_write();
    const auto keys = section("FlickerSimulation");
    EXPECT_EQ(keys.at("MeasureInstrument"), "2");
    EXPECT_EQ(keys.at("Frequency"), "2");
    EXPECT_EQ(keys.at("PSTValue"), "3");
}

// The selection stores the kind and flags, then loads the chosen family's section.
TEST_F(SettingsIni, ChoosingAKindLoadsItsFamilySettings)
{
    write_ini("[Init]\nCreated=x\n");
    g_test_kind = KIND_HARM_2014;
    // With no standard radio ticked nothing is chosen, and the flicker family is loaded.
    EXPECT_EQ(apply_test_kind_choice(choose_test_kind(false, false, false, 2, 0)), -1);
    // An unchanged choice keeps the stored kind, but the flags are still overwritten, here with 0
    // in place of the IEC bit from SetUp.
    EXPECT_EQ(g_test_kind, KIND_HARM_2014);
    EXPECT_EQ(g_step_flags, 0);
    EXPECT_EQ(section("Flicker").size(), 9u);

    const int step = apply_test_kind_choice(choose_test_kind(false, false, true, 2, 0));
    EXPECT_EQ(step, -1);
    EXPECT_EQ(g_test_kind, KIND_FLICKER_SIMULATION);
    EXPECT_EQ(g_standard_set, STANDARD_JIS);
    EXPECT_EQ(g_step_flags, 0x42);
    EXPECT_EQ(section("Flicker").size(), 9u);
    // Still no Harmonics section, which shows that choosing the simulation does not load the
    // harmonics family.
    EXPECT_TRUE(section("Harmonics").empty());

    const int next = apply_test_kind_choice(choose_test_kind(true, false, false, 1, 1));
    EXPECT_EQ(next, -1);
    EXPECT_EQ(g_test_kind, KIND_HARM_2014_3PH);
    // The new flags replace the old ones and are not merged with them: bit 0x40 of the
    // simulation's 0x42 is gone.
    EXPECT_EQ(static_cast<unsigned>(g_step_flags), 0xA0000012u);
    EXPECT_EQ(section("Harmonics").size(), 13u);
}

} // namespace
