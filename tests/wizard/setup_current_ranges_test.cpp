/*
 * Checks how the list of peak current ranges is built from the measurement kind, the phases and
 * the shunt, and which item is proposed as the default. For sensors and shunts each item pairs a
 * current with its voltage, where current = voltage / shunt value * scale. The inputs come in one
 * struct, except that three-phase manual shunts are read from global arrays.
 */
#include <gtest/gtest.h>

#include <string>

#include "wizard/setup_current_ranges.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

struct InternalCase {
    bool low_range;
    bool three_phase;
    const char* default_item;
};

TEST(CurrentRanges, InternalRangesDefaultToTenOrHundredAmps)
{
    // Three phases triple the default, and the low range divides it by ten.
    const InternalCase cases[] = {
        {false, false, "100A"}, {false, true, "300A"}, {true, false, "10A"}, {true, true, "30A"},
    };
    for (const InternalCase& c : cases) {
        CurrentRangeInputs in;
        in.meas_kind = CURRENT_MEAS_INTERNAL;
        in.low_range = c.low_range;
        in.step_flags = c.three_phase ? STEP_THREE_PHASE : 0;
        const CurrentRangeList list = setup_current_range_list(in);
        ASSERT_EQ(list.items.size(), 9u);
        EXPECT_EQ(list.items[static_cast<std::size_t>(list.default_index)], c.default_item);
        EXPECT_EQ(list.default_text, std::string("A default current range of ") + c.default_item +
                                         "pk will be selected");
    }
    CurrentRangeInputs unset;
    unset.meas_kind = CURRENT_MEAS_NOT_SET; // any kind outside the sensors lists the internal ranges
    EXPECT_EQ(setup_current_range_list(unset).items.front(), "100mA");
    EXPECT_EQ(setup_current_range_list(unset).items.back(), "1kA");
}

TEST(CurrentRanges, SensorRangesPickTheItemNearestTheTarget)
{
    CurrentRangeInputs in;
    in.meas_kind = CURRENT_MEAS_LEM_IT200;
    CurrentRangeList list = setup_current_range_list(in);
    EXPECT_EQ(list.items.front(), "300.0mA  [300uV]");
    EXPECT_EQ(list.items.back(), "3.0kA  [3V]");
    EXPECT_EQ(list.items[static_cast<std::size_t>(list.default_index)], "100.0A  [100mV]");
    EXPECT_EQ(list.default_text, "A default current range of 100.0A  [100mV]pk will be selected");

    // The test kind alone moves the target from 100 A to 300 A here; the test sets no step flag.
    in.test_kind = KIND_HARM_2018_3PH;
    list = setup_current_range_list(in);
    EXPECT_EQ(list.items[static_cast<std::size_t>(list.default_index)], "300.0A  [300mV]");

    in.meas_kind = CURRENT_MEAS_HF100; // 1 mV/A, left-aligned in eight characters
    in.test_kind = KIND_HARM_2018;
    list = setup_current_range_list(in);
    EXPECT_EQ(list.items.front(), "300.0mA  [300uV]");
    // The current is padded to eight characters and a space follows, so "100.0A" is trailed by
    // three spaces and "300.0mA" by two.
    EXPECT_EQ(list.items[5], "100.0A   [100mV]");
    EXPECT_EQ(list.default_index, 5);
}

TEST(CurrentRanges, ManualShuntTakesTheBoxesOrThePhaseOneValues)
{
    CurrentRangeInputs in;
    in.meas_kind = CURRENT_MEAS_MANUAL_EXTERNAL;
    in.shunt_value_text = ""; // an empty value divides by 1
    // The first item is 300 uV / 1 * 2 = 600 uA.
    in.scale_text = "2";
    CurrentRangeList list = setup_current_range_list(in);
    EXPECT_EQ(list.items[0], "600.0uA  [300uV]");

    // The suffix is understood: 1m is 0.001, so 100 mV / 0.001 = 100 A.
    in.shunt_value_text = "1m";
    in.scale_text = "1";
    list = setup_current_range_list(in);
    EXPECT_EQ(list.items[5], "100.0A  [100mV]");
    EXPECT_EQ(list.default_index, 5);

    // Three-phase tests read the phase-1 entries, not the boxes.
    g_shunt_values[0] = 0.01;
    g_shunt_scales[0] = 1.0;
    // The boxes still hold 1m, which would give 100 A; phase 1 gives 100 mV / 0.01 = 10 A.
    in.step_flags = STEP_THREE_PHASE;
    list = setup_current_range_list(in);
    EXPECT_EQ(list.items[5], "10.0A  [100mV]");
}

} // namespace
