// The harmonics and interharmonics immunity settings: the fresh record, the class presets, the
// flat-curve ratios, the typed level checks and the stored layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/record_codec.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "immunity/ih_settings.h"

namespace {

// Short name for the not-tested level so the tables below stay readable. Reading the text "N/A" as
// a range level gives this same value.
constexpr double N = IH_NOT_TESTED;

TEST(IhSettings, FreshRecordIsClassOneWithEveryStageAndNoInterharmonics) {
    ih_settings_defaults();
    // The defaults go into the global record and nothing is returned, so the checks read that
    // record through a reference.
    const ImmunitySettings& s = g_immunity_settings;
    EXPECT_EQ(s.frequency, 50.0);
    EXPECT_EQ(s.nominal_voltage, 230.0);
    EXPECT_EQ(s.test_class, IH_CLASS_1);
    EXPECT_EQ(s.run_order, 1);
    EXPECT_STREQ(s.description.eut_type, "N/A");
    EXPECT_STREQ(s.description.peripherals, "N/A");
    EXPECT_STREQ(s.description.setup_notes, "");
    // All four stages start enabled although Class 1 leaves the Meister curve out. Which stages a
    // class runs is settled later, from the enables, and a verdict of 0 stands for no result yet.
    for (int i = 0; i < IH_STAGE_COUNT; ++i) {
        EXPECT_EQ(ih_stage(s, i).enabled, 1);
        EXPECT_EQ(ih_stage(s, i).verdict, 0);
    }
    EXPECT_EQ(s.HarmCombTLevel, 95.0);
    EXPECT_EQ(s.HarmCombH3OverSwing, 4.0);
    EXPECT_EQ(s.HarmCombH5OverSwing, 3.0);
    const double sweep[5] = {2, 5, 4, 2, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.sweep_levels[i], sweep[i]);
    for (double level : s.interharmonic_levels) EXPECT_EQ(level, N);
    for (double level : s.meister_levels) EXPECT_EQ(level, N);
}

// One line per class and field that tells the columns apart.
struct PresetCase {
    int test_class;
    bool sixty_hz;
    // Two kinds of third-order value sit side by side: h3 is the overswing of the flat curve,
    // h3_order the level of the individual harmonic. h5_order is read from slot 0 and h3_order
    // from slot 12, so slots do not follow the order numbers.
    double flat, h3, sweep2, h5_order, h3_order, h15, even_12_40, inter2, meister3;
};

TEST(IhSettings, ClassPresetsFillTheirColumn) {
    // Class X repeats the Class 2 figures because it starts from them. The mains frequency changes
    // one figure here: the second interharmonic range of Class 3 drops from 9.0 at 50 Hz to 7.5 at
    // 60 Hz, while Class 2 keeps 5.0 at both.
    const PresetCase cases[] = {
        {IH_CLASS_1, false, 95.0, 4.0, 5.0, 4.5, 4.5, N, N, N, N},
        {IH_CLASS_2, false, 90.0, 6.0, 9.0, 9.0, 8.0, N, N, 5.0, 4500.0},
        {IH_CLASS_X, false, 90.0, 6.0, 9.0, 9.0, 8.0, N, N, 5.0, 4500.0},
        {IH_CLASS_3, false, 80.0, 8.0, 14.0, 12.0, 9.0, 3.0, 1.5, 9.0, 4500.0},
        {IH_CLASS_3, true, 80.0, 8.0, 14.0, 12.0, 9.0, 3.0, 1.5, 7.5, 4500.0},
        {IH_CLASS_2, true, 90.0, 6.0, 9.0, 9.0, 8.0, N, N, 5.0, 4500.0},
    };
    for (const PresetCase& c : cases) {
        // A new record for every row keeps a level the preset failed to write from being hidden by
        // the row before.
        ImmunitySettings s;
        ih_apply_class_preset(s, c.test_class, c.sixty_hz);
        SCOPED_TRACE(testing::Message() << "class " << c.test_class << " 60 Hz " << c.sixty_hz);
        EXPECT_EQ(s.HarmCombTLevel, c.flat);
        EXPECT_EQ(s.HarmCombH3OverSwing, c.h3);
        EXPECT_EQ(s.sweep_levels[1], c.sweep2);
        EXPECT_EQ(ih_harmonic_level(s, 0), c.h5_order);
        EXPECT_EQ(ih_harmonic_level(s, 12), c.h3_order);
        EXPECT_EQ(ih_harmonic_level(s, 14), c.h15);
        EXPECT_EQ(ih_harmonic_level(s, IH_EVEN_12_TO_40_SLOT), c.even_12_40);
        EXPECT_EQ(s.interharmonic_levels[1], c.inter2);
        EXPECT_EQ(s.meister_levels[2], c.meister3);
    }
}

TEST(IhSettings, ClassesRunTheirStagesAndTheRestAreNotRequired) {
    // The rows are indexed by the class constant itself, so the loop relies on Classes 1 to 3
    // being 0, 1 and 2. Class X has no row, as its stages are ticked by hand.
    const bool runs[3][IH_STAGE_COUNT] = {{true, true, true, false}, {true, false, false, true}, {true, true, true, false}};
    for (int c = IH_CLASS_1; c <= IH_CLASS_3; ++c) {
        ImmunitySettings s;
        for (int stage = 0; stage < IH_STAGE_COUNT; ++stage) {
            EXPECT_EQ(ih_class_runs_stage(c, stage), runs[c][stage]) << c << " " << stage;
            ih_stage(s, stage).enabled = runs[c][stage] ? 1 : 0;
        }
        // The verdicts are derived from the enables alone; the class is not passed. An enabled
        // stage gets 0 and a disabled one is marked not required.
        ih_verdicts_from_enables(s);
        for (int stage = 0; stage < IH_STAGE_COUNT; ++stage)
            EXPECT_EQ(ih_stage(s, stage).verdict, runs[c][stage] ? 0 : IH_VERDICT_NOT_REQUIRED);
    }
}

TEST(IhSettings, ResultsClearEmptiesEveryStageRunOrNot) {
    ImmunitySettings s;
    // A not-required mark is wiped like a real result. After a clear the marks have to come from
    // the enables again, or a stage left out would look as if it were still pending.
    ih_stage(s, IH_STAGE_MEISTER).verdict = IH_VERDICT_NOT_REQUIRED;
    ih_stage(s, IH_STAGE_SWEEP).verdict = 3;
    std::strcpy(ih_stage(s, IH_STAGE_SWEEP).notes, "tripped");
    ih_results_clear(s);
    for (int stage = 0; stage < IH_STAGE_COUNT; ++stage) {
        EXPECT_EQ(ih_stage(s, stage).verdict, 0);
        EXPECT_STREQ(ih_stage(s, stage).notes, "");
    }
}

TEST(IhSettings, FlatCurveRatioFollowsTheLevelWithinSeventyToNinetyNine) {
    // Both ends of the range belong to it: 70.0 and 99.0 have a ratio, 69.99 and 99.01 have none.
    // The last row, -1.0, is how a template stores a level that is not tested.
    const struct {
        double level;
        const char* text;
    } cases[] = {{69.99, "N/A"}, {70.0, "1.22022"}, {80.0, "1.11170"}, {95.0, "1.01331"},
                 // The source plays whole percents only: a fraction has no ratio of its own.
                 {95.9, "N/A"}, {99.0, "1.00119"}, {99.01, "N/A"}, {-1.0, "N/A"}};
    for (const auto& c : cases) EXPECT_EQ(ih_flat_curve_ratio_text(c.level), c.text) << c.level;
    // The class ratios carry four decimals where the text carries five: 95 % is shown as 1.01331
    // but Class 1 uses 1.0133. The two must not be compared for equality.
    EXPECT_DOUBLE_EQ(ih_class_ratio(IH_CLASS_1), 1.0133);
    EXPECT_DOUBLE_EQ(ih_class_ratio(IH_CLASS_2), 1.0379);
    EXPECT_DOUBLE_EQ(ih_class_ratio(IH_CLASS_3), 1.1117);
}

TEST(IhSettings, TypedLevelsAreCheckedByKind) {
    // A flat curve takes whole percents from 70 to 99, an overswing needs a number above zero, and
    // a range takes a number above zero or exactly "N/A" in capitals. "92.0 %" passes as a flat
    // curve because its value is whole, whatever its spelling.
    const struct {
        const char* text;
        IhLevelKind kind;
        bool accepted;
        double value;
    } cases[] = {
        {"70", IhLevelKind::flat_curve, true, 70.0},      {"99", IhLevelKind::flat_curve, true, 99.0},
        {"69", IhLevelKind::flat_curve, false, 0},        {"99.5", IhLevelKind::flat_curve, false, 0},
        {"92.7", IhLevelKind::flat_curve, false, 0},      {"92.0 %", IhLevelKind::flat_curve, true, 92.0},
        {"", IhLevelKind::flat_curve, false, 0},          {"N/A", IhLevelKind::flat_curve, false, 0},
        {"4", IhLevelKind::overswing, true, 4.0},         {"0", IhLevelKind::overswing, false, 0},
        {"-2", IhLevelKind::overswing, false, 0},         {"2.5%", IhLevelKind::range, true, 2.5},
        {"4500", IhLevelKind::range, true, 4500.0},       {"N/A", IhLevelKind::range, true, N},
        {"n/a", IhLevelKind::range, false, 0},            {"0", IhLevelKind::range, false, 0},
        {"", IhLevelKind::range, false, 0},               {"abc", IhLevelKind::range, false, 0},
        // Letters after a number, or a number's name, are no level.
        {"inf", IhLevelKind::range, false, 0},            {"5abc", IhLevelKind::range, false, 0},
        {"inf", IhLevelKind::overswing, false, 0},        {"75 percent", IhLevelKind::flat_curve, false, 0},
        {"1e999", IhLevelKind::range, false, 0},          {" 3 % ", IhLevelKind::overswing, true, 3.0},
    };
    for (const auto& c : cases) {
        // A value no case can produce, so a refused text that still wrote to the output is caught.
        double value = 12345.0;
        EXPECT_EQ(ih_level_from_text(c.text, c.kind, value), c.accepted) << '"' << c.text << '"';
        if (c.accepted) EXPECT_EQ(value, c.value) << c.text;
        else EXPECT_EQ(value, 12345.0) << "a refused level is not stored: " << c.text;
    }
}

TEST(IhSettings, NominalVoltageLimitFollowsTheSource) {
    // The limit is read from two globals, which are put back at the end. Only EXPECT checks stand
    // in between, because a failing ASSERT would leave the test before the restore.
    const ConnectionRecord saved = g_source_link;
    const bool transformer = g_source_transformer;
    g_source_link.model = MODEL_TQA_THREE_PHASE;
    EXPECT_EQ(ih_max_nominal_voltage(), 300.0);
    // With this model the transformer flag decides the limit: 404 V with it, 270 V without.
    g_source_link.model = MODEL_TQA100;
    g_source_transformer = true;
    EXPECT_EQ(ih_max_nominal_voltage(), 404.0);
    g_source_transformer = false;
    EXPECT_EQ(ih_max_nominal_voltage(), 270.0);
    g_source_link = saved;
    g_source_transformer = transformer;
}

TEST(IhSettings, StoredBlockKeepsEveryFieldAtItsOffset) {
    ImmunitySettings s;
    ih_apply_class_preset(s, IH_CLASS_3, true);
    s.frequency = 60.0;
    s.nominal_voltage = 120.0;
    // Setting the class by hand does not apply a preset, so the levels stay those of Class 3 at 60
    // Hz while the class field says X.
    s.test_class = IH_CLASS_X;
    s.run_order = 0;
    std::strcpy(s.description.connection, "L1 N PE");
    std::strcpy(s.description.general_notes, "general");
    s.combination.enabled = 1;
    s.sweep.enabled = 0;
    s.individual.verdict = 2;
    s.meister.verdict = IH_VERDICT_NOT_REQUIRED;
    std::strcpy(s.meister.notes, "meister");
    // Replaces the preset's 1.5, so the check at its offset proves that this slot was written
    // there.
    ih_harmonic_level(s, IH_EVEN_12_TO_40_SLOT) = 1.75;

    unsigned char bytes[IMMUNITY_SETTINGS_SIZE];
    immunity_settings_to_bytes(s, bytes);
    using namespace record_codec;
    // The offsets are the stored layout and must not move, or blocks already saved would be
    // misread. Doubles start on multiples of 8: H5 in slot 0 is at 1024, and the even orders 12 to
    // 40 lie 24 doubles further, at 1024 + 24 * 8 = 1216.
    EXPECT_EQ(read_f64_le(bytes + 0), 60.0);
    EXPECT_EQ(read_f64_le(bytes + 8), 120.0);
    EXPECT_EQ(read_i32_le(bytes + 16), IH_CLASS_X);
    EXPECT_EQ(bytes[20], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 213), "L1 N PE");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 533), "general");
    EXPECT_EQ(bytes[664], 1);
    EXPECT_EQ(read_f64_le(bytes + 672), 80.0);
    EXPECT_EQ(bytes[832], 0);
    EXPECT_EQ(read_f64_le(bytes + 848), 14.0);
    EXPECT_EQ(read_f64_le(bytes + 1024), 12.0);  // H5
    EXPECT_EQ(read_f64_le(bytes + 1216), 1.75);  // even orders 12 to 40
    EXPECT_EQ(read_f64_le(bytes + 1232), 7.5);   // second interharmonic range at 60 Hz
    EXPECT_EQ(read_i32_le(bytes + 1264), 2);
    EXPECT_EQ(read_i32_le(bytes + 1440), IH_VERDICT_NOT_REQUIRED);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 1444), "meister");
    // Gaps between fields, such as 665 to 671 between the enable byte at 664 and the double at
    // 672. The array starts uninitialised, so the writer has to zero them itself; otherwise equal
    // records could give different bytes.
    for (int pad : {661, 662, 663, 665, 671, 833, 1017, 1401, 1407}) EXPECT_EQ(bytes[pad], 0) << pad;

    ImmunitySettings back;
    immunity_settings_from_bytes(bytes, back);
    unsigned char again[IMMUNITY_SETTINGS_SIZE];
    immunity_settings_to_bytes(back, again);
    // Comparing the two written blocks covers the fields not checked by offset: one that is
    // written but not read back would differ here.
    EXPECT_EQ(std::memcmp(bytes, again, IMMUNITY_SETTINGS_SIZE), 0);
    EXPECT_EQ(back.meister.verdict, IH_VERDICT_NOT_REQUIRED);
    EXPECT_EQ(ih_harmonic_level(back, IH_EVEN_12_TO_40_SLOT), 1.75);
}

}  // namespace
