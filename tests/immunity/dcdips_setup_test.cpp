// The DC dips set-up without a window: the check before a run, the source's sequence for a row,
// and the saved set-ups of DCDips.ini.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "immunity/dcdips_setup.h"
#include "tests/immunity/typed_units.h"
#include "tests/immunity/settings_folder_fixture.h"

namespace {

DcDipRow row_of(int type, double level, double high, std::uint64_t ms, int verdict = 0) {
    DcDipRow row;
    row.dip_type = type;
    row.dip_level = level;
    row.high_level = high;
    row.duration_ms = ms;
    row.verdict = verdict;
    return row;
}

struct CheckCase {
    const char* what;
    std::vector<DcDipRow> rows;
    const char* voltage;
    const char* caption;  // "" when the set-up passes
    const char* text;     // the refusal, or the types in their new order ("1123")
    double stored_voltage;
};

const CheckCase kCheckCases[] = {
    {"rows are ordered by type",
     {row_of(1, 0.6, 1.2, 100), row_of(3, 0.85, 1.2, 200), row_of(1, 0.4, 1.2, 300), row_of(2, 0, 1.2, 400)},
     "24", "", "1123", 24.0},
    {"a zero duration is refused first, even with a bad voltage",
     {row_of(1, 0.6, 1.2, 100), row_of(2, 0, 0, 0)}, "", "Duration out of range",
     "The duration of a dip must be between 0.001 s and 60 s, in steps of 0.001 s", 12.0},
    {"an empty voltage is refused", {row_of(1, 0.6, 1.2, 100)}, "", "Invalid DC Voltage",
     "DC Voltage should be between 0.00V and 400.00V", 12.0},
    {"a voltage above the source is refused", {row_of(1, 0.6, 1.2, 100)}, "400.01", "Invalid DC Voltage",
     "DC Voltage should be between 0.00V and 400.00V", 12.0},
    {"letters are refused, not read as 0 V", {row_of(1, 0.6, 1.2, 100)}, "abc", "Invalid DC Voltage",
     "DC Voltage should be between 0.00V and 400.00V", 12.0},
    {"a number with letters after it is refused", {row_of(1, 0.6, 1.2, 100)}, "48VA", "Invalid DC Voltage",
     "DC Voltage should be between 0.00V and 400.00V", 12.0},
    {"a number with its unit is read as the number", {row_of(1, 0.6, 1.2, 100)}, "48V", "", "1", 48.0},
    {"a number out of range is not a number that passes", {row_of(1, 0.6, 1.2, 100)}, "nan", "Invalid DC Voltage",
     "DC Voltage should be between 0.00V and 400.00V", 12.0},
    {"400 V with a full dip passes", {row_of(1, 1.0, 1.2, 100)}, "400", "", "1", 400.0},
    {"a variation above the source is reported at its new place",
     {row_of(3, 0.85, 1.2, 100), row_of(1, 0.6, 1.2, 100)}, "400", "Voltage out of range",
     "Test 2 in the sequence exceeds the limit of the source\nTest voltage: 340.00V DC to 480.00V DC\n"
     "Source limit: +400.00V DC",
     400.0},
    {"a dip above the source", {row_of(1, 1.5, 1.2, 100)}, "300", "Voltage out of range",
     "Test 1 in the sequence exceeds the limit of the source\nTest voltage: 450.00V DC\nSource limit: +400.00V DC",
     300.0},
    {"a row without a known type gives its place to an empty row at the end",
     {row_of(0, 0.5, 0.5, 100), row_of(1, 0.6, 1.2, 100)}, "12", "", "10", 12.0},
    {"no rows pass with a valid voltage", {}, "48", "", "", 48.0},
};

class DcDipsCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(DcDipsCheck, RefusesOrOrders) {
    const CheckCase& c = GetParam();
    DcDipsSetup setup;
    setup.dc_voltage = 12.0;
    setup.rows = c.rows;
    DcDipsRefusal refusal;
    const bool passed = dcdips_check(setup, c.voltage, refusal);
    EXPECT_EQ(setup.dc_voltage, c.stored_voltage);
    if (std::string(c.caption).empty()) {
        ASSERT_TRUE(passed) << refusal.text;
        std::string types;
        for (const DcDipRow& r : setup.rows) types += static_cast<char>('0' + r.dip_type);
        EXPECT_EQ(types, c.text);
        return;
    }
    EXPECT_FALSE(passed);
    EXPECT_STREQ(refusal.caption, c.caption);
    EXPECT_EQ(refusal.text, c.text);
    // A refused set-up keeps its rows in their order.
    ASSERT_EQ(setup.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(setup.rows[i].dip_type, c.rows[i].dip_type);
}

INSTANTIATE_TEST_SUITE_P(Cases, DcDipsCheck, testing::ValuesIn(kCheckCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(DcDipsProgram, SendsTheStepsOfEachTypeWithTheirVoltagesAndTimes) {
    struct Case {
        double u;
        DcDipRow row;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {12.0, row_of(1, 0.6, 1.2, 100),
         {"seqdc,1,12.000,0.030,step\n", "seqdc,2,7.200,0.100,step\n", "seqdc,3,12.000,0.001,step\n"}},
        {48.0, row_of(3, 0.85, 1.2, 2000),
         {"seqdc,1,48.000,0.030,step\n", "seqdc,2,40.800,2.000,linear\n", "seqdc,3,57.600,0.001,step\n",
          "seqdc,4,48.000,0.001,step\n"}},
        {24.0, row_of(2, 0.0, 1.2, 1),
         {"seqdc,1,24.000,0.030,step\n", "seqdc,2,0.000,0.001,step\n", "seqdc,3,24.000,0.001,step\n"}},
        {24.0, row_of(1, 0.5, 1.2, 60000),
         {"seqdc,1,24.000,0.030,step\n", "seqdc,2,12.000,60.000,step\n", "seqdc,3,24.000,0.001,step\n"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected{"seqdc,clear;seqdc,single;\n"};
        expected.insert(expected.end(), c.steps.begin(), c.steps.end());
        EXPECT_EQ(dcdips_program_lines(c.u, c.row), expected);
    }
}

TEST(DcDipsSanitise, ALoadedSetUpKeepsTenRowsKnownTypesAndEndedNotes) {
    DcDipsSetup setup;
    DcDipRow odd = row_of(7, 0.5, 0.5, 100, 9);
    std::memset(odd.notes, 'x', sizeof odd.notes);
    setup.rows.assign(12, odd);
    dcdips_setup_sanitise(setup);
    ASSERT_EQ(setup.rows.size(), 10u);
    EXPECT_EQ(setup.rows[0].dip_type, 0);
    EXPECT_EQ(setup.rows[0].verdict, 0);
    EXPECT_EQ(std::strlen(setup.rows[0].notes), sizeof odd.notes - 1);
}

// ---- DCDips.ini

class DcDipsIni : public immunity_test::SettingsFolderFixture {
protected:
    static std::string file_text() { return text_of(dcdips_ini_path()); }
    static DcDipsSetupTexts default_texts() {
        DcDipsSetupTexts texts;
        texts.voltage = "12.00";
        texts.rows.push_back({0, "60.00", "120.00", "0.100"});
        return texts;
    }
};

TEST_F(DcDipsIni, TheDefaultSetUpIsSavedAsFortyOneKeysAndReadBack) {
    dcdips_ini_write_named("A", default_texts());
    const std::string text = file_text();
    EXPECT_EQ(text.find("[A]"), 0u);
    for (const char* line : {"Voltage=12.00", "Type_1=0", "Dip_1=60.00", "High_1=120.00", "Duration_1=0.100",
                             "Type_2=-2", "Duration_10=-2"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    int keys = 0;
    for (char ch : text) keys += ch == '=';
    EXPECT_EQ(keys, 41);

    DcDipsSetup setup;
    std::string refusal;
    ASSERT_TRUE(dcdips_ini_read_named("a", setup, refusal)) << refusal;  // names compare without case
    EXPECT_EQ(setup.dc_voltage, 12.0);
    ASSERT_EQ(setup.rows.size(), 1u);
    EXPECT_EQ(setup.rows[0].dip_type, DCDIP_DIP);
    EXPECT_DOUBLE_EQ(setup.rows[0].dip_level, 0.6);
    EXPECT_DOUBLE_EQ(setup.rows[0].high_level, 1.2);
    EXPECT_EQ(setup.rows[0].duration_ms, 100u);
    EXPECT_TRUE(dcdips_setup_exists("A"));
    EXPECT_FALSE(dcdips_setup_exists("B"));
}

TEST_F(DcDipsIni, KeysAreReadByNameWhateverTheirOrderAndUnusedSlotsArePassedOver) {
    std::ofstream(dcdips_ini_path()) << "[Hand]\nDuration_2=1.001\nType_2=2\nHigh_2=199\nDip_2=85\nType_1=-1\n"
                                        "Voltage=48\nType_3=7\nDip_3=500\nDuration_3=1\n";
    DcDipsSetup setup;
    std::string refusal;
    ASSERT_TRUE(dcdips_ini_read_named("Hand", setup, refusal)) << refusal;
    EXPECT_EQ(setup.dc_voltage, 48.0);
    ASSERT_EQ(setup.rows.size(), 1u);   // slot 1 holds no type, slot 3 an unknown one
    EXPECT_EQ(setup.rows[0].dip_type, DCDIP_VARIATION);
    EXPECT_DOUBLE_EQ(setup.rows[0].dip_level, 0.85);
    EXPECT_DOUBLE_EQ(setup.rows[0].high_level, 1.99);
    EXPECT_EQ(setup.rows[0].duration_ms, 1001u);  // as typed, not a millisecond short

    // A duration finer than a millisecond, which the page now refuses, reads from an older file as
    // the whole milliseconds the source played.
    std::ofstream(dcdips_ini_path()) << "[Older]\nType_1=0\nDuration_1=0.0015\n";
    ASSERT_TRUE(dcdips_ini_read_named("Older", setup, refusal)) << refusal;
    ASSERT_EQ(setup.rows.size(), 1u);
    EXPECT_EQ(setup.rows[0].duration_ms, 2u);

    ASSERT_TRUE(dcdips_ini_read_named("Missing", setup, refusal));
    EXPECT_EQ(setup.dc_voltage, 12.0);
    EXPECT_TRUE(setup.rows.empty());
}

// Values the Setup page would refuse as typed refuse the whole set-up, which then stays as it was.
TEST_F(DcDipsIni, HostileValuesRefuseTheSetUpWithTheKeyNamed) {
    struct Case {
        const char* keys;
        const char* message;
    };
    const Case cases[] = {
        {"Voltage=nan\n", "Voltage=nan. DC Voltage should be between 0.00V and 400.00V"},
        {"Voltage=1e308\n", "Voltage=1e308. DC Voltage should be between 0.00V and 400.00V"},
        {"Voltage=\n", "Voltage=. DC Voltage should be between 0.00V and 400.00V"},
        {"Voltage=48 A\n", "Voltage=48 A. DC Voltage should be between 0.00V and 400.00V"},  // another unit
        {"Type_1=0\nDip_1=-5\n", "Dip_1=-5. The dip must be between 0% and 99%"},
        {"Type_1=0\nDip_1=60 %\n", "Dip_1=60 %. The dip must be between 0% and 99%"},
        {"Type_1=1\nDip_1=150\n", "Dip_1=150. The dip must be between 0% and 99%"},
        {"Type_1=2\nDip_1=inf\n", "Dip_1=inf. The dip must be between 0% and 199%"},
        {"Type_2=0\nHigh_2=-inf\n", "High_2=-inf. The high must be between 0% and 199%"},
        {"Type_1=0\nDuration_1=1e308\n",
         "Duration_1=1e308. The duration of a dip must be between 0.001 s and 60 s, in steps of 0.001 s"},
        {"Type_1=0\nDuration_1=-0.5\n",
         "Duration_1=-0.5. The duration of a dip must be between 0.001 s and 60 s, in steps of 0.001 s"},
        // No event is shorter than the source plays: the page would refuse it too.
        {"Type_1=0\nDuration_1=0\n",
         "Duration_1=0. The duration of a dip must be between 0.001 s and 60 s, in steps of 0.001 s"},
        {"Type_1=1e3\n", "Type_1=1e3. The type is not a whole number"},
        {"Type_1=\n", "Type_1=. The type is not a whole number"},
    };
    for (const Case& c : cases) {
        std::ofstream(dcdips_ini_path()) << "[Bad]\n" << c.keys << "Voltage=24\n";  // the first key of a name counts
        DcDipsSetup setup;
        setup.dc_voltage = 5.0;
        setup.rows.assign(2, dcdips_default_row());
        std::string refusal;
        EXPECT_FALSE(dcdips_ini_read_named("Bad", setup, refusal)) << c.keys;
        EXPECT_EQ(refusal, std::string("The set-up \"Bad\" was not loaded: ") + c.message);
        EXPECT_EQ(setup.dc_voltage, 5.0) << c.keys;
        EXPECT_EQ(setup.rows.size(), 2u) << c.keys;
    }
}

TEST_F(DcDipsIni, ADeleteDropsTheWholeSectionAndNothingElse) {
    DcDipsSetupTexts hostile = default_texts();
    hostile.voltage = "[B]\n[C]";  // a typed value cannot start a section
    dcdips_ini_write_named("A", default_texts());
    dcdips_ini_write_named("B", hostile);
    dcdips_ini_write_named("C", default_texts());
    EXPECT_EQ(dcdips_setup_names(), (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_TRUE(dcdips_ini_delete_named("b"));
    EXPECT_EQ(dcdips_setup_names(), (std::vector<std::string>{"A", "C"}));
    DcDipsSetup setup;
    std::string refusal;
    ASSERT_TRUE(dcdips_ini_read_named("C", setup, refusal)) << refusal;
    EXPECT_EQ(setup.rows.size(), 1u);
    EXPECT_FALSE(dcdips_ini_delete_named("B"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/~DCDips.ini"));
}

TEST(DcDipsSetupName, RefusesNamesThatWouldBreakTheFile) {
    const std::pair<std::string, bool> cases[] = {
        {"Lab 48 V", true}, {"", false},    {"a]b", false},          {"[x", false},
        {"a=b", false},     {"a;b", false}, {"line\nbreak", false}, {" lead", false},
        {"trail ", false},  {std::string(126, 'n'), true},
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(dcdips_setup_name_ok(name), ok) << name;
    EXPECT_FALSE(dcdips_setup_name_ok(std::string(127, 'n')));
}

// The DC voltage with its unit is read as every window reads a voltage.
TEST(DcDipsVoltage, IsReadWithItsUnitAsEveryWindowReadsIt) {
    for (const typed_units::UnitCase& c : typed_units::kVoltageCases) {
        double volts = -1.0;
        DcDipsRefusal refusal;
        EXPECT_EQ(dcdips_voltage_check(c.typed, volts, refusal), c.accepted) << c.typed;
        if (c.accepted) EXPECT_EQ(volts, c.value) << c.typed;
        else EXPECT_EQ(refusal.text, "DC Voltage should be between 0.00V and 400.00V") << c.typed;
    }
}

}  // namespace
