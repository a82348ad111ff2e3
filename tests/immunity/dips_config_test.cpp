// The dips configurations: class tables and defaults, the sequence of one event (single- and
// three-phase, with the law-of-cosines phase-to-phase dip), the timing, and loaded lists made
// safe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "immunity/dips_config.h"

namespace {

// Checks how a dips configuration becomes source commands, run times and class comparisons, and
// how loaded lists are repaired. Most tests build a configuration with config_at and an event with
// event, pass both to the function under test and compare the exact command strings or numbers.
// The code under test also reads globals: the current rating flag picks the class tables, the
// source model and transformer set the voltage limit, and g_dips_configs holds the list. The
// fixture resets them around each test, so a test sets just those it needs.
class DipsConfigTest : public testing::Test {
protected:
    // The list starts empty, so a test that needs an entry calls dips_results_rewind before it
    // indexes g_dips_configs.
    void SetUp() override {
        g_dips_above_16a = false;
        g_dips_three_phase = false;
        g_dips_configs.clear();
        g_dips_config_index = 0;
        g_dips_event_index = 0;
    }
    // The model and the transformer are put back here and not in SetUp, so the source limit test
    // leaves nothing behind for the next one.
    void TearDown() override {
        g_dips_above_16a = false;
        g_source_link.model = MODEL_NONE;
        g_source_transformer = false;
    }

    static DipsConfig config_at(double un, double f) {
        DipsConfig c;
        // With true the built-in defaults are loaded; with false, as in the test of an added
        // configuration, the values come from the list.
        dips_config_defaults(c, true);
        c.nominal_voltage = un;
        c.frequency = f;
        return c;
    }
    // Levels are fractions of the nominal voltage: 0.7 at 230 V is 161 V. Both half-cycle counts
    // are given because the configuration's frequency decides which one is used, and end matters
    // for a variation, which moves from level to end.
    static DipsEvent event(int type, double level, int hc50, int hc60, int angle = 0, double end = 1.0,
                           int pause = 0) {
        DipsEvent e;
        e.type = type;
        e.level = level;
        e.second_level = end;
        e.half_cycles_50hz = hc50;
        e.half_cycles_60hz = hc60;
        e.start_angle = angle;
        e.pause = pause;
        return e;
    }
};

TEST_F(DipsConfigTest, DefaultsFollowTheKind) {
    DipsConfig c;
    dips_config_defaults(c, true);
    EXPECT_EQ(c.class_index, 1);
    EXPECT_EQ(c.event_count, 4);
    EXPECT_DOUBLE_EQ(c.nominal_voltage, 230.0);
    EXPECT_DOUBLE_EQ(c.frequency, 50.0);
    EXPECT_STREQ(c.description.eut_type, "N/A");
    EXPECT_EQ(c.events[0].half_cycles_50hz, 1);
    EXPECT_EQ(c.events[3].type, DIPS_INTERRUPT);
    EXPECT_EQ(c.events[3].half_cycles_60hz, 600);
    // Rows past event_count must be empty: with four events, row 4 is the first of them.
    EXPECT_EQ(c.events[4].type, DIPS_NONE);

    // The flag takes effect when a table is loaded, so the defaults are loaded again after it
    // changes. The same object is reused, which also shows that the old count of 4 is replaced.
    g_dips_above_16a = true;
    dips_config_defaults(c, true);
    EXPECT_EQ(c.event_count, 3);
    EXPECT_EQ(c.events[0].half_cycles_50hz, 2);  // no half-cycle dip above 16 A
    EXPECT_DOUBLE_EQ(c.events[1].level, 0.7);
    dips_load_class(c, 3);
    EXPECT_EQ(c.event_count, 5);
    EXPECT_DOUBLE_EQ(c.events[1].level, 0.5);
    dips_load_class(c, 2);
    EXPECT_DOUBLE_EQ(c.events[1].level, 0.4);
}

TEST_F(DipsConfigTest, AnAddedConfigurationCopiesTheLastWithoutResults) {
    dips_results_rewind();
    g_dips_configs[0].nominal_voltage = 120.0;
    // A verdict and a note are set on the source entry so that their absence from the copy means
    // something; the 120 V must come across.
    g_dips_configs[0].verdict[0] = 2;
    std::snprintf(g_dips_configs[0].event_notes[0], IMMUNITY_NOTES_SIZE, "note");
    DipsConfig copy;
    dips_config_defaults(copy, false);
    EXPECT_DOUBLE_EQ(copy.nominal_voltage, 120.0);
    EXPECT_EQ(copy.verdict[0], 0);
    EXPECT_STREQ(copy.event_notes[0], "");
}

TEST_F(DipsConfigTest, TheWorkedPhaseToPhaseExampleProgramsAsGiven) {
    const DipsConfig c = config_at(230.0, 50.0);
    // The expected angle of 60 is the start angle 90 less 30. The dip step carries 139.904 V and
    // not 161 V, because the 70 % applies between two phases and not to the single phase.
    const DipsProgram p = dips_program_commands(c, event(DIPS_DIP, 0.7, 50, 60, 90), 0, true);
    const std::vector<std::string> expected = {
        "config,119,0\n",
        "sequen,clear;sequen,single;\n",
        "sequen,1,230.000,50.000,2,0,step\n",
        "sequen,2,139.904,50.000,50,1,step\n",
        "sequen,3,230.000,50.000,2,0,step\n",
        "sequen,event,PH1,25.285,60.000\n",
    };
    EXPECT_EQ(p.commands, expected);
    // One flag for each command, in the same order: the config line is sent on without a pause,
    // the five sequence lines are each followed by one.
    EXPECT_EQ(p.pause_after, (std::vector<bool>{false, true, true, true, true, true}));

    // At 0 degrees the angle turns to the other half cycle: negative lead-in, 150 degrees.
    const DipsProgram q = dips_program_commands(c, event(DIPS_DIP, 0.7, 50, 60, 0), 0, true);
    // 0 less 30 would be negative, so 180 is added to give 150, and the lead-in grows from 2 to 3
    // half cycles to start on the other half cycle.
    EXPECT_EQ(q.commands[2], "sequen,1,230.000,50.000,3,0,step\n");
    EXPECT_EQ(q.commands[4], "sequen,3,230.000,50.000,2,0,step\n");  // by the type, not the flag
    EXPECT_EQ(q.commands[5], "sequen,event,PH1,25.285,150.000\n");
}

TEST_F(DipsConfigTest, PhaseToPhaseAmplitudesAndShiftsOfTheTableLevels) {
    struct Case {
        double level, x, shift;
    };
    // The amplitudes fit U times the square root of 1 - 3L + 3L², with U the nominal voltage and L
    // the level. For 0.7 that is the root of 0.37, or 0.60828, times 230 V, giving 139.904 V. At
    // level 0 the phase moves the full 120 degrees onto its neighbour at an unchanged 230 V.
    for (const Case c : {Case{0.0, 230.000, 120.000}, Case{0.4, 121.705, 79.107}, Case{0.5, 115.000, 60.000},
                         Case{0.7, 139.904, 25.285}, Case{0.8, 165.855, 13.898}}) {
        double x = 0, shift = 0;
        ASSERT_TRUE(dips_phase_to_phase(230.0 * c.level, 230.0, x, shift));
        // Half of the last digit the commands carry, as they write three decimals.
        EXPECT_NEAR(x, c.x, 0.0005) << c.level;
        EXPECT_NEAR(shift, c.shift, 0.0005) << c.level;
    }
}

TEST_F(DipsConfigTest, NoPhaseToPhaseDipIsWorkedOutFromZeroVoltsOrPastTheCosineRange) {
    double x = 1, shift = 1;
    EXPECT_FALSE(dips_phase_to_phase(0.0, 0.0, x, shift));
    const DipsProgram p = dips_program_commands(config_at(0.0, 50.0), event(DIPS_DIP, 0.7, 50, 60, 90), 0, true);
    // A NaN printed into a command would reach the source as text, so every line is searched for
    // it.
    for (const std::string& command : p.commands) EXPECT_EQ(command.find("nan"), std::string::npos) << command;
    // Levels whose cosine lands on the edge stay finite.
    for (double level : {0.0, 1.0, 1e-12, 0.999999999999}) {
        // Near level 1 the shift approaches 0 degrees and its cosine approaches 1. Rounding just
        // past 1 would make an arc cosine return NaN.
        ASSERT_TRUE(dips_phase_to_phase(230.0 * level, 230.0, x, shift));
        EXPECT_TRUE(std::isfinite(shift)) << level;
    }
}

TEST_F(DipsConfigTest, LaterPhaseStepsOfADipOnlyChangeThePhase) {
    const DipsConfig c = config_at(230.0, 50.0);
    const DipsEvent dip = event(DIPS_DIP, 0.7, 50, 60, 90);
    // No clear and no numbered steps are sent here: phase step 1 reuses the sequence loaded by
    // phase step 0 and changes the config line and the event line.
    EXPECT_EQ(dips_program_commands(c, dip, 1, true).commands,
              (std::vector<std::string>{"config,119,1\n", "sequen,event,PH2,25.285,60.000\n"}));
    EXPECT_EQ(dips_program_commands(c, dip, 4, true).commands, (std::vector<std::string>{"config,119,1\n"}));
    // Phase step 3 loads a full sequence again, now with the plain 161 V, which is 0.7 times 230
    // V, and with no event line for amplitude and angle.
    const DipsProgram neutral = dips_program_commands(c, dip, 3, true);
    ASSERT_EQ(neutral.commands.size(), 5u);
    EXPECT_EQ(neutral.commands[3], "sequen,2,161.000,50.000,50,0,step\n");

    // An interruption runs once for all phases, with no phase-angle line.
    const DipsProgram cut = dips_program_commands(c, event(DIPS_INTERRUPT, 0.0, 500, 600), 0, true);
    EXPECT_EQ(cut.commands, (std::vector<std::string>{"config,119,3\n", "sequen,clear;sequen,single;\n",
                                                      "sequen,1,230.000,50.000,2,0,step\n",
                                                      "sequen,2,0.000,50.000,500,0,step\n",
                                                      "sequen,3,230.000,50.000,2,0,step\n"}));
}

TEST_F(DipsConfigTest, SinglePhaseAndVariationSequences) {
    const DipsConfig c = config_at(230.0, 50.0);
    // Single-phase programs have no config line. For the negative dip both the lead-in and the
    // lead-out are 3 half cycles.
    EXPECT_EQ(dips_program_commands(c, event(DIPS_DIP_NEGATIVE, 0.0, 1, 1), 0, false).commands,
              (std::vector<std::string>{"sequen,clear;sequen,single;\n", "sequen,1,230.000,50.000,3,0,step\n",
                                        "sequen,2,0.000,50.000,1,0,step\n", "sequen,3,230.000,50.000,3,0,step\n"}));
    const DipsEvent variation = event(DIPS_VARIATION, 0.7, 50, 60, 0, 1.0, 2);
    // Step 2 holds the start level of 161 V, step 3 ramps linearly from it over 50 half cycles,
    // and step 4 carries the end level of 230 V before the usual lead-out.
    EXPECT_EQ(dips_program_commands(c, variation, 0, false).commands,
              (std::vector<std::string>{"sequen,clear;sequen,single;\n", "sequen,1,230.000,50.000,2,0,step\n",
                                        "sequen,2,161.000,50.000,2,0,step\n", "sequen,3,161.000,50.000,50,0,linear\n",
                                        "sequen,4,230.000,50.000,1,0,step\n", "sequen,5,230.000,50.000,2,0,step\n"}));
    const DipsProgram three = dips_program_commands(c, variation, 0, true);
    EXPECT_EQ(three.commands.front(), "config,119,3\n");
    EXPECT_EQ(three.commands[3], "sequen,2,161.000,50.000,2,1,step\n");
    EXPECT_EQ(three.commands.back(), "sequen,event,ALL,0.000,0.000\n");
}

TEST_F(DipsConfigTest, OneFrequencyRuleForTimerSourceAndTexts) {
    // The two counts are far apart, so the number found in a command shows which frequency's count
    // was taken. The change lies between 50.1 and 50.2 Hz.
    const DipsEvent e = event(DIPS_DIP, 0.0, 1, 600);
    struct Case {
        double f;
        int half_cycles;
    };
    for (const Case c : {Case{50.0, 1}, Case{49.9, 1}, Case{50.1, 1}, Case{50.2, 600}, Case{59.9, 600}, Case{60.0, 600}}) {
        const DipsConfig config = config_at(230.0, c.f);
        EXPECT_EQ(dips_half_cycles(config, e), c.half_cycles) << c.f;
        // Without a config line the commands are the clear, the lead-in and then the dip, so the
        // dip is at index 2.
        EXPECT_EQ(dips_program_commands(config, e, 0, false).commands[2].find(c.half_cycles == 1 ? ",1,0,step" : ",600,0,step") !=
                      std::string::npos,
                  true)
            << c.f;
    }
    // The run is ten half cycles longer than the event: 10 ms plus 100 ms at 50 Hz. At 60 Hz, 600
    // half cycles take 5000 ms and the ten more add 83 ms, giving 5083.
    EXPECT_EQ(dips_run_length_ms(config_at(230, 50), event(DIPS_DIP, 0, 1, 1)), 110);
    EXPECT_EQ(dips_own_length_ms(config_at(230, 50), event(DIPS_DIP, 0, 1, 1)), 10);
    EXPECT_EQ(dips_run_length_ms(config_at(230, 50), event(DIPS_DIP, 0, 500, 600)), 5100);
    EXPECT_EQ(dips_run_length_ms(config_at(230, 60), event(DIPS_DIP, 0, 500, 600)), 5083);
}

TEST_F(DipsConfigTest, SourceLimitByModelAndOutput) {
    EXPECT_DOUBLE_EQ(dips_source_limit(), 300.0);
    g_source_link.model = MODEL_TQA100;
    EXPECT_DOUBLE_EQ(dips_source_limit(), 270.0);
    // The model is still set, so 404 shows that the transformer takes precedence over the model's
    // 270 V.
    g_source_transformer = true;
    EXPECT_DOUBLE_EQ(dips_source_limit(), 404.0);
}

TEST_F(DipsConfigTest, ALoadedListIsMadeSafe) {
    std::vector<DipsConfig> list;
    dips_configs_sanitise(list);
    ASSERT_EQ(list.size(), 1u);  // an empty file still gives a configuration to show

    DipsConfig bad = config_at(230.0, 50.0);
    bad.class_index = 7;
    bad.testing_series = -1;
    bad.event_count = 40;
    bad.frequency = 0.0;
    bad.events[2].type = 9;
    bad.verdict[1] = 12;
    // The whole label is filled, leaving no terminating zero. The repair must end it in the last
    // byte, or strlen would read past the array.
    std::memset(bad.row_label[0], 'x', IMMUNITY_NOTES_SIZE);
    list = {bad};
    dips_configs_sanitise(list);
    const DipsConfig& c = list[0];
    EXPECT_EQ(c.class_index, 1);
    EXPECT_EQ(c.testing_series, 0);
    // An event count larger than the array would send loops over events past its end, so 40 is cut
    // to the number of rows.
    EXPECT_EQ(c.event_count, DIPS_EVENT_ROWS);
    EXPECT_DOUBLE_EQ(c.frequency, 50.0);
    EXPECT_EQ(c.events[2].type, DIPS_NONE);
    EXPECT_EQ(c.verdict[1], 0);
    EXPECT_EQ(std::strlen(c.row_label[0]), IMMUNITY_NOTES_SIZE - 1);
}

TEST_F(DipsConfigTest, ClassNamesAndPendingEvents) {
    DipsConfig c = config_at(230.0, 50.0);
    c.class_index = 0;
    std::snprintf(c.row_label[0], IMMUNITY_NOTES_SIZE, "%s", "ThirteenChars");
    // The label is cut to its first ten characters.
    EXPECT_EQ(dips_class_short(c), "1 (ThirteenCh)");
    g_dips_above_16a = true;
    c.class_index = 2;
    EXPECT_EQ(dips_class_short(c), "3a");
    EXPECT_EQ(dips_class_long(c), "Class 3a");

    // The flag must be cleared before the rewind: the table above 16 A has three events, and the
    // loop below marks four.
    g_dips_above_16a = false;
    dips_results_rewind();
    g_dips_configs.push_back(g_dips_configs[0]);
    for (int e = 0; e < 4; ++e) g_dips_configs[0].verdict[e] = 2;
    // -1 as the start searches from row 0, and -1 as the result means that no event is pending.
    EXPECT_EQ(dips_next_pending_event(g_dips_configs[0], -1), -1);
    EXPECT_EQ(dips_next_pending_config(0), 1);
    // A verdict of 3 counts as done just as 2 does, so the search moves on to row 1.
    g_dips_configs[1].verdict[0] = 3;
    EXPECT_EQ(dips_next_pending_event(g_dips_configs[1], -1), 1);
}

// A test read from a file is measured against its class's table: the tests the table lacks (kept by
// the Configure page) and the table's tests the test lacks, whatever the order of the rows.
TEST_F(DipsConfigTest, ATestIsMeasuredAgainstItsClassTable) {
    const std::function<void(DipsConfig&)> none = [](DipsConfig&) {};
    // rows_of fills the rows and class_index names the table they are compared with. beyond lists
    // row indexes, while not_held_levels lists levels of the table. A changed level, type or start
    // angle appears on both sides: 0.65 in row 2 is beyond the table, and the table's 0.7 is not
    // held. An empty first row ends the test there, so all four table entries are missing although
    // rows 1 to 3 are filled.
    const struct Case {
        const char* what;
        bool above_16a;
        int rows_of;  // the class whose table fills the rows before the edit
        std::function<void(DipsConfig&)> edit;
        int class_index;
        std::vector<int> beyond;
        std::vector<double> not_held_levels;
    } cases[] = {
        {"its own table", false, 1, none, 1, {}, {}},
        {"Class 3's table called Class 2", false, 2, none, 1, {2, 4}, {}},
        {"Class 2's table called Class 3", false, 1, none, 2, {}, {0.4, 0.8}},
        {"rows in another order", false, 1, [](DipsConfig& c) { std::swap(c.events[0], c.events[2]); }, 1, {}, {}},
        {"a level typed by hand", false, 1, [](DipsConfig& c) { c.events[2].level = 0.65; }, 1, {2}, {0.7}},
        {"a level as a file keeps it", false, 1, [](DipsConfig& c) { c.events[2].level = 0.7000004; }, 1, {}, {}},
        {"a dip on the negative half cycle", false, 1, [](DipsConfig& c) { c.events[0].type = DIPS_DIP_NEGATIVE; }, 1,
         {0}, {0.0}},
        {"another start angle", false, 1, [](DipsConfig& c) { c.events[3].start_angle = 90; }, 1, {3}, {0.0}},
        {"the last test missing", false, 1, [](DipsConfig& c) { c.events[3] = DipsEvent{}; }, 1, {}, {0.0}},
        {"no test after an empty first row", false, 1, [](DipsConfig& c) { c.events[0] = DipsEvent{}; }, 1, {},
         {0.0, 0.0, 0.7, 0.0}},
        {"above 16 A, the 50 % table called 40 %", true, 3, none, 2, {1}, {0.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the class is loaded, because both the load and the comparison depend on it.
        g_dips_above_16a = c.above_16a;
        DipsConfig config = config_at(230.0, 50.0);
        dips_load_class(config, c.rows_of);
        c.edit(config);
        const DipsClassDifference d = dips_class_difference(config, c.class_index);
        EXPECT_EQ(d.beyond_table, c.beyond);
        // These levels come from the class table and not from the edited rows, so they can be
        // compared exactly.
        std::vector<double> levels;
        for (const DipsEvent& e : d.not_held) levels.push_back(e.level);
        EXPECT_EQ(levels, c.not_held_levels);
    }
}

}  // namespace
