// Interharmonics.ini: templates saved and loaded by key, names that would break the file or are
// taken refused, hand-edited sections read safely, and a delete that drops one template only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "tests/immunity/settings_folder_fixture.h"
#include "immunity/ih_settings.h"
#include "immunity/ih_templates.h"

namespace {

class IhTemplates : public immunity_test::SettingsFolderFixture {
protected:
    static std::string file_text() { return text_of(ih_templates_path()); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next load reads it. Whatever the file held before is replaced.
    static void write_file(const std::string& text) { std::ofstream(ih_templates_path()) << text; }
    // Resets the global record as a side effect and hands back a copy, which a test can change
    // without touching the global.
    static ImmunitySettings defaults() {
        ih_settings_defaults();
        return g_immunity_settings;
    }
};

TEST_F(IhTemplates, DefaultsAreSavedInRecordOrder) {
    ih_template_write("Lab", defaults());
    const std::string text = file_text();
    // Searching backwards from position 0 can match only at the start, so the section header has
    // to open the file.
    EXPECT_EQ(text.rfind("[Lab]", 0), 0u) << text;
    // Switches are written as bare 0 or 1, levels with two decimals, in the order of the record.
    EXPECT_NE(text.find("HarmCombTest=1\nHarmCombTLevel=95.00\nHarmCombH3OverSwing=4.00\nHarmCombH5OverSwing=3.00\n"
                        "SweepInFreqTest=1\nSweepInFreqRangeOneLevel=2.00\n"),
              std::string::npos)
        << text;
    // A level that is not tested is stored as the number -1.00, not as the N/A the pages show.
    EXPECT_NE(text.find("IndividualH15Level=-1.00"), std::string::npos);
    EXPECT_NE(text.find("MeisterRangeFourLevel=-1.00"), std::string::npos);
    EXPECT_EQ(ih_template_names(), std::vector<std::string>{"Lab"});
}

TEST_F(IhTemplates, ALoadedTemplateBringsBackSwitchesAndLevelsOnly) {
    ImmunitySettings saved = defaults();
    ih_apply_class_preset(saved, IH_CLASS_3, true);
    saved.sweep.enabled = 0;
    saved.meister.enabled = 1;
    saved.HarmCombTLevel = 87.0;
    saved.interharmonic_levels[3] = 2.456;  // kept to two decimals
    saved.interharmonic_levels[4] = IH_NOT_TESTED;
    ih_template_write("Class 3 at 60", saved);

    ImmunitySettings loaded = defaults();
    // The voltage is no part of a template, so this value has to survive the load.
    loaded.nominal_voltage = 120.0;
    std::string refusal;
    // The name is found whatever its case. The check is an ASSERT because the comparisons below
    // mean nothing after a failed load.
    ASSERT_EQ(ih_template_load("class 3 AT 60", loaded, refusal), IhTemplateRead::loaded) << refusal;
    EXPECT_EQ(loaded.nominal_voltage, 120.0);
    EXPECT_EQ(loaded.combination.enabled, 1);
    EXPECT_EQ(loaded.sweep.enabled, 0);
    EXPECT_EQ(loaded.individual.enabled, 1);
    EXPECT_EQ(loaded.meister.enabled, 1);
    EXPECT_EQ(loaded.HarmCombTLevel, 87.0);
    EXPECT_EQ(loaded.interharmonic_levels[1], 7.5);
    // Compared with 2.46 rather than with the saved record, since 2.456 was rounded when written.
    // The preset levels need no more than two decimals and so come back exactly.
    EXPECT_EQ(loaded.interharmonic_levels[3], 2.46);
    EXPECT_EQ(loaded.interharmonic_levels[4], IH_NOT_TESTED);
    for (int slot = 0; slot < IH_HARMONIC_SLOTS; ++slot)
        EXPECT_EQ(ih_harmonic_level(loaded, slot), ih_harmonic_level(saved, slot)) << slot;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded.meister_levels[i], saved.meister_levels[i]);
}

TEST_F(IhTemplates, HandEditedSectionsAreReadByKeyAndShortOnesLeaveTheRecordAlone) {
    ih_template_write("Full", defaults());
    std::string text = file_text();
    // Keys moved about by hand keep their meaning.
    const std::string moved = "HarmCombTLevel=95.00\n";
    text.erase(text.find(moved), moved.size());
    // 14 is the length of "HarmCombTest=1", so the line break after it stays and ends the new
    // line. 71.00 differs from the default 95.00, which shows that the loaded level came from the
    // file.
    text.replace(text.find("HarmCombTest=1"), 14, "HarmCombTest=1\nHarmCombTLevel=71.00");
    // A second section lacking a key.
    text += "[Short]\nHarmCombTest=0\nHarmCombTLevel=80.00\n";
    write_file(text);

    ImmunitySettings s = defaults();
    // Switched off first, so that the 1 in the file is seen to arrive.
    s.combination.enabled = 0;
    std::string refusal;
    EXPECT_EQ(ih_template_load("Full", s, refusal), IhTemplateRead::loaded) << refusal;
    EXPECT_EQ(s.HarmCombTLevel, 71.0);
    EXPECT_EQ(s.combination.enabled, 1);

    // The short section does hold a readable switch, 0, and a level, 80.00. Had the load applied
    // keys as it met them, the record would now show both, so the section has to be read whole
    // before anything is assigned.
    const ImmunitySettings before = s;
    EXPECT_EQ(ih_template_load("Short", s, refusal), IhTemplateRead::incomplete);
    // A section that is not there is told apart from one that lacks a key.
    EXPECT_EQ(ih_template_load("Nowhere", s, refusal), IhTemplateRead::missing);
    EXPECT_EQ(s.HarmCombTLevel, before.HarmCombTLevel);
    EXPECT_EQ(s.combination.enabled, before.combination.enabled);
}

// A value the level pages would refuse refuses the whole template, which then changes nothing.
TEST_F(IhTemplates, HostileValuesRefuseTheTemplateWithTheKeyNamed) {
    ih_template_write("Lab", defaults());
    const std::string saved = file_text();
    // Compares whole records by their stored bytes, so a change to any stored field is noticed,
    // not just to the key under test.
    auto stored = [](const ImmunitySettings& s) {
        std::vector<unsigned char> bytes(IMMUNITY_SETTINGS_SIZE);
        immunity_settings_to_bytes(s, bytes.data());
        return bytes;
    };
    // The record loaded into is Class 3 with the sweep off, while the file holds the defaults. A
    // load that applied some keys before refusing would therefore change the bytes.
    ImmunitySettings class_3 = defaults();
    ih_apply_class_preset(class_3, IH_CLASS_3, false);
    class_3.sweep.enabled = 0;
    const std::vector<unsigned char> stored_class_3 = stored(class_3);
    struct Case {
        const char* line;  // replaces the key's line
        const char* message;
    };
    // The message repeats the value as written in the file, then the rule of its kind. Only the
    // ranges mention N/A: a flat curve or an overswing cannot be left untested.
    const Case cases[] = {
        {"HarmCombTLevel=nan", "HarmCombTLevel=nan. Set a whole percent between 70% and 99%"},
        {"HarmCombTLevel=69.99", "HarmCombTLevel=69.99. Set a whole percent between 70% and 99%"},
        // The source would play 92 %: a template says what is played or is not taken.
        {"HarmCombTLevel=92.70", "HarmCombTLevel=92.70. Set a whole percent between 70% and 99%"},
        {"HarmCombH3OverSwing=0.00", "HarmCombH3OverSwing=0.00. Set a level above 0.0% and up to 10000.0%"},
        {"SweepInFreqRangeOneLevel=inf", "SweepInFreqRangeOneLevel=inf. Set a level above 0.0% and up to 10000.0%, or N/A when it is not tested"},
        {"IndividualH5Level=1e308", "IndividualH5Level=1e308. Set a level above 0.0% and up to 10000.0%, or N/A when it is not tested"},
        {"MeisterRangeFourLevel=-2.00", "MeisterRangeFourLevel=-2.00. Set a level above 0.0% and up to 10000.0%, or N/A when it is not tested"},
        {"MeisterRangeThreeLevel=10000.01", "MeisterRangeThreeLevel=10000.01. Set a level above 0.0% and up to 10000.0%, or N/A when it is not tested"},
        {"SweepInFreqTest=yes", "SweepInFreqTest=yes. A test is switched on with 1 and off with 0"},
        // A switch is 0 or 1: any other number is no choice the page could have made.
        {"HarmCombTest=-5", "HarmCombTest=-5. A test is switched on with 1 and off with 0"},
        {"MeisterTest=5", "MeisterTest=5. A test is switched on with 1 and off with 0"},
    };
    for (const Case& c : cases) {
        const std::string line = c.line;
        const std::string key = line.substr(0, line.find('=') + 1);
        std::string text = saved;
        // The line break in front anchors the key to the start of a line, and the + 1 steps past
        // it so that the break itself is kept. The line is then replaced up to its own end.
        const std::size_t at = text.find("\n" + key) + 1;
        text.replace(at, text.find('\n', at) - at, line);
        write_file(text);
        ImmunitySettings s = defaults();
        ih_apply_class_preset(s, IH_CLASS_3, false);
        s.sweep.enabled = 0;
        std::string refusal;
        EXPECT_EQ(ih_template_load("Lab", s, refusal), IhTemplateRead::refused) << c.line;
        EXPECT_EQ(refusal, std::string("The template \"Lab\" was not loaded: ") + c.message);
        EXPECT_EQ(stored(s), stored_class_3) << c.line;
    }
}

TEST_F(IhTemplates, TakenAndHostileNamesAreRefusedWithTheFileIntact) {
    ih_template_write("my test", defaults());
    const std::string before = file_text();
    // The reserved entry is matched with its exact case, so "new..." is free, while saved names
    // are matched without regard to case: "My Test" collides with "my test".
    EXPECT_TRUE(ih_template_name_taken("New..."));
    EXPECT_FALSE(ih_template_name_taken("new..."));
    EXPECT_TRUE(ih_template_name_taken("My Test"));
    // Usable covers both conditions: the name must be free and must also fit in a section header.
    EXPECT_FALSE(ih_template_name_usable("My Test"));
    EXPECT_TRUE(ih_template_name_usable("new..."));
    // Brackets, equals signs, semicolons and line breaks carry meaning in the file, and a space at
    // either end is refused as well.
    for (const char* name : {"", "a]b", "[x]", "k=v", "semi;colon", "two\nlines", " lead", "trail "})
        EXPECT_FALSE(ih_template_name_usable(name)) << name;
    // The limit is 126 bytes: the longest name passes and one byte more does not.
    EXPECT_FALSE(ih_template_name_usable(std::string(127, 'a')));
    EXPECT_TRUE(ih_template_name_usable(std::string(126, 'a')));
    EXPECT_EQ(file_text(), before);
}

TEST_F(IhTemplates, DeleteDropsOneTemplateAndNewIsNeverDeleted) {
    ImmunitySettings s = defaults();
    ih_template_write("A", s);
    // B and C get 75 while A keeps 95, so the loads at the end can tell whose levels came back.
    s.HarmCombTLevel = 75.0;
    ih_template_write("B", s);
    ih_template_write("C", s);

    EXPECT_FALSE(ih_template_delete_named(IH_TEMPLATE_NEW));
    // A file of this name must not be left in the folder, neither after a refused delete nor after
    // a successful one.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/~Interharmonics.ini"));
    EXPECT_FALSE(ih_template_delete_named("Nowhere"));
    EXPECT_EQ(ih_template_names().size(), 3u);

    // Deleting matches names without regard to case, as loading does.
    EXPECT_TRUE(ih_template_delete_named("b"));
    EXPECT_EQ(ih_template_names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/~Interharmonics.ini"));
    // C stood after the removed section and A before it. Loading both shows that the cut took
    // neither neighbour's lines.
    ImmunitySettings c = defaults();
    std::string refusal;
    ASSERT_EQ(ih_template_load("C", c, refusal), IhTemplateRead::loaded) << refusal;
    EXPECT_EQ(c.HarmCombTLevel, 75.0);
    ImmunitySettings a = defaults();
    ASSERT_EQ(ih_template_load("A", a, refusal), IhTemplateRead::loaded) << refusal;
    EXPECT_EQ(a.HarmCombTLevel, 95.0);
}

}  // namespace
