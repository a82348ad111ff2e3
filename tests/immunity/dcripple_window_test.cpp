// The DC ripple window without a source: the settings check, the class presets, the controls
// of an idle test, and a rendering of the window.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "immunity/dcripple_window.h"
#include "platform/platform.h"
#include "tests/immunity/dcripple_window_fixture.h"
#include "wizard/test_kinds.h"

namespace {

// Checks the DC ripple settings as typed text, as a loaded record and through the window. A
// RippleCase holds one set of entries with the refusal it must give, and dcripple_check runs over
// those rows with no window open. The window tests then open the real window, choose classes and
// press its buttons, and read back texts, control states and message boxes.
struct RippleCase {
    const char *voltage, *ripple, *frequency;
    const char* caption;  // "" when the settings pass
    const char* text;
};

// The limits themselves pass: 1200 V, 30 % and 120 Hz in the first row, 0 V, 1 % and 1 Hz in the
// second. Each refused row has a single bad field, so its message can come from that field alone.
const RippleCase kRippleCases[] = {
    {"1200", "30", "120", "", ""},
    {"0", "1", "1", "", ""},
    {"1200.01", "2", "50", "Invalid DC Voltage", "DC Voltage should be between 0.00V and 1200.00V"},
    {"", "2", "50", "Invalid DC Voltage", "DC Voltage should be between 0.00V and 1200.00V"},
    {"12", "0.5", "50", "Invalid DC Ripple", "DC Ripple should be between 1.00% and 30.00%"},
    {"12", "", "50", "Invalid DC Ripple", "DC Ripple should be between 1.00% and 30.00%"},
    {"12", "2", "150", "Invalid Ripple frequency", "Ripple frequency should be between 1.00Hz and 120.00Hz"},
    {"12", "2", "inf", "Invalid Ripple frequency", "Ripple frequency should be between 1.00Hz and 120.00Hz"},
    // Letters are no number: refused with the field's own message, never run at 0 V.
    {"abc", "2", "50", "Invalid DC Voltage", "DC Voltage should be between 0.00V and 1200.00V"},
    {"12", "5abc", "50", "Invalid DC Ripple", "DC Ripple should be between 1.00% and 30.00%"},
    {"12", "2", "fifty", "Invalid Ripple frequency", "Ripple frequency should be between 1.00Hz and 120.00Hz"},
    {"24V", "2.5 %", "100Hz", "", ""},
};

TEST(DcRippleCheck, TestsTheFieldsInOrderAndStoresNothingOnARefusal) {
    for (const RippleCase& c : kRippleCases) {
        SCOPED_TRACE(std::string(c.voltage) + " " + c.ripple + " " + c.frequency);
        DcRippleSettings s;
        // -1 lies outside the accepted 0 to 1200 V, so finding it unchanged after a refusal shows
        // that the voltage was not stored.
        s.dc_voltage = -1.0;
        DcRippleRefusal refusal;
        const bool passed = dcripple_check(c.voltage, c.ripple, c.frequency, 4, s, refusal);
        EXPECT_EQ(passed, std::string(c.caption).empty());
        if (passed) {
            // std::stod stops at the first character that is not part of the number, so the row
            // with units compares as 24, 2.5 and 100.
            EXPECT_EQ(s.dc_voltage, std::stod(c.voltage));
            EXPECT_EQ(s.ripple_percent, std::stod(c.ripple));
            EXPECT_EQ(s.ripple_frequency, std::stod(c.frequency));
            EXPECT_EQ(s.class_index, 4);
            continue;
        }
        EXPECT_STREQ(refusal.caption, c.caption);
        EXPECT_EQ(refusal.text, c.text);
        EXPECT_EQ(s.dc_voltage, -1.0);
    }
}

TEST(DcRippleSanitise, ALoadedRecordKeepsItsIndexesInTheirLists) {
    DcRippleSettings s;
    s.class_index = 9;
    s.verdict = -4;
    // NaN is neither below a lower limit nor above an upper one, so a plain range comparison would
    // let it through.
    s.ripple_percent = std::nan("");
    std::int32_t type = 3;
    dcripple_settings_sanitise(s, type);
    EXPECT_EQ(s.class_index, 0);
    EXPECT_EQ(s.verdict, 0);
    EXPECT_EQ(s.ripple_percent, 0.0);
    EXPECT_EQ(type, 0);
}

using DcRippleWindow = dcripple_test::DcRippleWindowFixture;

TEST_F(DcRippleWindow, OpensIdleWithTheDefaultsAndTheClassPresetsWriteTheRipple) {
    open();
    ASSERT_TRUE(IsWindowVisible(ui_dcripple_window()));
    // The ids run from 19301 to 19345 with a gap at 19331 to 19334, where no control may be found.
    for (int id = 19301; id <= 19345; ++id) EXPECT_EQ(ui_find_control(id) != nullptr, id < 19331 || id > 19334) << id;
    EXPECT_EQ(text(19305), "10.00");
    EXPECT_EQ(text(19308), "50.00");
    EXPECT_EQ(text(19313), "2.00");
    EXPECT_EQ(text(19311), "Class 1");
    EXPECT_EQ(text(19326), "Begin Test");
    EXPECT_EQ(text(19324), "AC Source Ready");
    EXPECT_EQ(text(19327), "Waiting...");
    EXPECT_EQ(g_dcripple_state, 0);
    EXPECT_EQ(shown({19330, 19343, 19320, 19336, 19338, 19344}), "000001");
    // No source: nothing can start; the settings and Close are open.
    EXPECT_EQ(enabled_of({19321, 19326, 19305, 19313, 19340, 19344, 19345, 19325}), "00100011");

    choose(19311, 2);
    EXPECT_EQ(text(19313), "10.00");
    choose(19311, 4);  // Class X keeps the level and lets it be typed
    EXPECT_EQ(text(19313), "10.00");
    EXPECT_TRUE(enabled(19313));
    // Going back from Class X to a preset overwrites the level and closes the field again.
    choose(19311, 1);
    EXPECT_EQ(text(19313), "5.00");
    EXPECT_FALSE(enabled(19313));
    ASSERT_TRUE(platform::render_window_png(ui_dcripple_window(), "dcripple_window_idle.png"));
}

// Start Source checks the settings first: a refused one is named over the window in its own
// unit, and nothing reaches a source.
TEST_F(DcRippleWindow, StartSourceRefusesSettingsOutOfRangeInTheirUnits) {
    open();
    choose(19311, 4);  // Class X: the ripple is typed
    const struct {
        int field;
        const char* typed;
        const char* caption;
        const char* text;
    } cases[] = {
        {19308, "150", "Invalid Ripple frequency", "Ripple frequency should be between 1.00Hz and 120.00Hz"},
        {19313, "31", "Invalid DC Ripple", "DC Ripple should be between 1.00% and 30.00%"},
        {19305, "1201", "Invalid DC Voltage", "DC Voltage should be between 0.00V and 1200.00V"},
    };
    // The bad entries stay in their fields from one pass to the next, so the order of the cases
    // matters. In the second pass the frequency is still 150, yet the ripple is named; in the
    // third all three are bad and the voltage is named. The check therefore takes voltage, then
    // ripple, then frequency, and stops at the first refusal with one box.
    for (const auto& c : cases) {
        boxes.clear();
        type_text(c.field, c.typed);
        // The command is sent straight to the window, so the handler runs although the button is
        // disabled while no source is connected.
        press(19321);
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].text, c.text);
        if (c.field == 19308) {
            ASSERT_TRUE(platform::render_message_box_png(boxes[0], "dcripple_frequency_refused_box.png"));
        }
    }
    EXPECT_EQ(g_dcripple_state, 0);
}

}  // namespace
