// Sequences.ini: names that would break the file are refused, rows read back grouped, every
// section is listed however many there are, and a delete drops one whole section only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "tests/immunity/settings_folder_fixture.h"
#include "tests/support/processes_at_once.h"
#include "immunity/dips_config.h"
#include "immunity/dips_sequences.h"

namespace {

class SequencesIni : public immunity_test::SettingsFolderFixture {
protected:
    static std::string file_text() { return text_of(sequences_ini_path()); }

};

TEST_F(SequencesIni, HostileNamesAreRefused) {
    for (const char* name : {"[x", "a]b", "k=v", "semi;colon", "line\nbreak", "tab\t", " lead", "trail "})
        EXPECT_EQ(sequence_name_check(name), SequenceNameCheck::unsafe) << name;
    EXPECT_EQ(sequence_name_check(""), SequenceNameCheck::empty);
    EXPECT_EQ(sequence_name_check(std::string(127, 'a')), SequenceNameCheck::too_long);
    EXPECT_EQ(sequence_name_check(std::string(126, 'a')), SequenceNameCheck::ok);
    EXPECT_EQ(sequence_name_check("Lab A (2024) 70% dips"), SequenceNameCheck::ok);
}

TEST_F(SequencesIni, RowsAreStoredInCyclesAndReadBackGroupedInHalfCycles) {
    SequenceRow rows[3];
    rows[0] = {DIPS_VARIATION, 90.0, 120.0, 10.5, 12.5, 1.0, 45.0};
    rows[1] = {DIPS_DIP_NEGATIVE, 50.0, 100.0, 0.5, 0.5, 0.0, 0.0};
    rows[2] = {DIPS_INTERRUPT, 0.0, 100.0, 250.0, 300.0, 0.0, 0.0};
    sequences_ini_write("Mixed", rows, 3);
    const std::string text = file_text();
    EXPECT_NE(text.find("Dip_1=90.00_120.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Length50_1=10.50"), std::string::npos);
    EXPECT_NE(text.find("Type_9=0"), std::string::npos);

    DipsConfig c;
    std::string refusal;
    ASSERT_EQ(sequence_read_into("mixed", c, refusal), SequenceRead::loaded) << refusal;  // names match without case
    ASSERT_EQ(c.event_count, 3);
    EXPECT_EQ(c.events[0].type, DIPS_DIP_NEGATIVE);
    EXPECT_EQ(c.events[0].half_cycles_50hz, 1);
    EXPECT_EQ(c.events[1].type, DIPS_INTERRUPT);
    EXPECT_EQ(c.events[1].half_cycles_60hz, 600);
    EXPECT_EQ(c.events[2].type, DIPS_VARIATION);
    EXPECT_DOUBLE_EQ(c.events[2].level, 0.9);
    EXPECT_DOUBLE_EQ(c.events[2].second_level, 1.2);
    EXPECT_EQ(c.events[2].half_cycles_50hz, 21);
    EXPECT_EQ(c.events[2].pause, 2);
    EXPECT_EQ(c.events[2].start_angle, 45);
    EXPECT_STREQ(c.row_label[8], "mixed");
}

// A pause between half cycles, which the dialog refuses, still reads in a file written before:
// as the whole half cycles the source has always held it for.
TEST_F(SequencesIni, AnOlderPauseBetweenHalfCyclesReadsAsPlayed) {
    std::ofstream(sequences_ini_path()) << "[Older]\nType_1=3\nDip_1=70.00_100.00\nPause_1=1.30\n"
                                           "[Negative]\nType_1=3\nDip_1=70.00_100.00\nPause_1=-0.30\n";
    DipsConfig c;
    std::string refusal;
    ASSERT_EQ(sequence_read_into("Older", c, refusal), SequenceRead::loaded) << refusal;
    EXPECT_EQ(c.events[0].pause, 2);
    EXPECT_DOUBLE_EQ(sequence_row_of(c.events[0]).pause, 1.0);
    EXPECT_EQ(sequence_read_into("Negative", c, refusal), SequenceRead::refused);
    EXPECT_NE(refusal.find("Pause_1=-0.30"), std::string::npos) << refusal;
}

// So does an angle between whole degrees: as the whole degree the event started at.
TEST_F(SequencesIni, AnOlderAngleBetweenWholeDegreesReadsAsPlayed) {
    std::ofstream(sequences_ini_path()) << "[Older]\nType_1=1\nPhase_1=45.50\n";
    DipsConfig c;
    std::string refusal;
    ASSERT_EQ(sequence_read_into("Older", c, refusal), SequenceRead::loaded) << refusal;
    EXPECT_EQ(c.events[0].start_angle, 45);
    EXPECT_DOUBLE_EQ(sequence_row_of(c.events[0]).angle, 45.0);
}

// A refused sequence changes nothing of the configuration it was read into; rows the file
// leaves out (an unknown type, a variation without its two levels) are no refusal.
TEST_F(SequencesIni, ARefusedSequenceLeavesTheConfigurationAsItWas) {
    std::ofstream(sequences_ini_path()) << "[Odd]\nType_1=9\nType_2=3\nDip_2=80\nType_3=2\nLength50_3=2.5\n"
                                           "[Bad]\nType_1=1\nType_2=4\nPhase_2=-1\n";
    DipsConfig c;
    std::string refusal;
    ASSERT_EQ(sequence_read_into("Odd", c, refusal), SequenceRead::loaded) << refusal;
    ASSERT_EQ(c.event_count, 1);
    EXPECT_EQ(c.events[0].type, DIPS_INTERRUPT);
    EXPECT_EQ(c.events[0].half_cycles_50hz, 5);

    EXPECT_EQ(sequence_read_into("Bad", c, refusal), SequenceRead::refused);
    EXPECT_EQ(refusal,
              "The custom sequence \"Bad\" was not loaded: Phase_2=-1. Test 2 is invalid, Starting Phase Angle must be 0 "
              "or more and less than 180 degress, in steps of 1 degree");
    EXPECT_EQ(c.event_count, 1);
    EXPECT_EQ(c.events[0].type, DIPS_INTERRUPT);
    EXPECT_STREQ(c.row_label[0], "Odd");
    EXPECT_EQ(sequence_read_into("Nowhere", c, refusal), SequenceRead::empty);
}

TEST_F(SequencesIni, EverySectionIsListedAndADeleteDropsOnlyItsOwn) {
    std::vector<std::string> names;
    {
        std::ofstream out(sequences_ini_path());
        for (int i = 0; i < 60; ++i) {
            names.push_back("Sequence number " + std::to_string(i) + " with a long name");
            out << "[" << names.back() << "]\nType_1=1\nDip_1=50.00\n";
        }
    }
    EXPECT_EQ(sequences_ini_names(), names);  // far past 1023 characters of names
    EXPECT_TRUE(sequence_name_taken("SEQUENCE NUMBER 59 WITH A LONG NAME"));

    // A value that looks like a header of another section does not end or start a deletion.
    std::ofstream(sequences_ini_path(), std::ios::app) << "[Tricky]\nType_1=1\nDip_1=[Sequence number 3 with a long name]\n";
    ASSERT_TRUE(sequences_ini_delete_named("Sequence number 2 with a long name"));
    std::vector<std::string> expected = names;
    expected.erase(expected.begin() + 2);
    expected.push_back("Tricky");
    EXPECT_EQ(sequences_ini_names(), expected);
    DipsConfig c;
    std::string refusal;
    EXPECT_EQ(sequence_read_into("Sequence number 3 with a long name", c, refusal), SequenceRead::loaded);
    EXPECT_FALSE(sequences_ini_delete_named("Not there"));
    EXPECT_EQ(sequences_ini_names().size(), expected.size());
}

// Two instances of the program saving sequences at once, and deleting some of their own again:
// every sequence either one kept is listed once and reads back whole.
TEST_F(SequencesIni, TwoProgramsSavingAtOnceKeepEverySequenceWhole) {
    constexpr int kPerProgram = 100;
    auto name_of = [](int program, int s) { return "Program " + std::to_string(program) + " sequence " + std::to_string(s); };
    auto row_of = [](int program, int s) {
        return SequenceRow{DIPS_DIP, 10.0 + s % 80, 100.0, 0.5 * (1 + s), 0.5 * (2 + s), 0.0, static_cast<double>(program)};
    };
    auto deleted = [](int s) { return s % 7 == 6; };
    ASSERT_TRUE(test_processes::run_at_once(2, [&](int program) {
        bool ok = true;
        for (int s = 0; s < kPerProgram; ++s) {
            const SequenceRow rows[2] = {row_of(program, s), row_of(program, s + 1)};
            sequences_ini_write(name_of(program, s), rows, 2);
            if (deleted(s)) ok = sequences_ini_delete_named(name_of(program, s)) && ok;
        }
        return ok;
    }));

    std::multiset<std::string> expected;
    for (int program = 0; program < 2; ++program)
        for (int s = 0; s < kPerProgram; ++s)
            if (!deleted(s)) expected.insert(name_of(program, s));
    const std::vector<std::string> names = sequences_ini_names();
    EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()), expected);
    for (int program = 0; program < 2; ++program)
        for (int s = 0; s < kPerProgram; ++s) {
            if (deleted(s)) continue;
            DipsConfig c;
            std::string refusal;
            ASSERT_EQ(sequence_read_into(name_of(program, s), c, refusal), SequenceRead::loaded) << name_of(program, s);
            ASSERT_EQ(c.event_count, 2) << name_of(program, s);
            for (int e = 0; e < 2; ++e) {
                const SequenceRow r = row_of(program, s + e);
                EXPECT_DOUBLE_EQ(c.events[e].level, r.level1 / 100.0);
                EXPECT_EQ(c.events[e].half_cycles_60hz, static_cast<int>(r.cycles_60 * 2));
                EXPECT_EQ(c.events[e].start_angle, program);
            }
        }
}

}  // namespace
