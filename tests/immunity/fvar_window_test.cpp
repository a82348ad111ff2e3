// The frequency variation window without a source: the ramps it would upload, the set-up
// page's presets and checks, and the pages a fresh or stored test opens on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "comms/source_settings.h"
#include "files/file_services.h"
#include "immunity/fvar_window.h"
#include "tests/immunity/fvar_window_fixture.h"
#include "tests/immunity/typed_units.h"
#include "tests/support/drawn_colours.h"
#include "wizard/test_kinds.h"

namespace {

FrequencyVariationSettings settings(double f, int transition_s, double upper, double lower) {
    FrequencyVariationSettings s;
    s.frequency = f;
    s.nominal_voltage = 230.0;
    s.transition_s = transition_s;
    s.upper_limit = upper;
    s.lower_limit = lower;
    return s;
}

std::vector<int> half_periods(const std::vector<FvarRampStep>& steps) {
    std::vector<int> out;
    for (const FvarRampStep& s : steps) out.push_back(s.half_periods);
    return out;
}

std::vector<double> frequencies(const std::vector<FvarRampStep>& steps) {
    std::vector<double> out;
    for (const FvarRampStep& s : steps) out.push_back(s.frequency);
    return out;
}

TEST(FvarRamps, ClassTwoRampsStepAQuarterHertzWithTheLostMillisecondsAddedBack) {
    const FrequencyVariationSettings s = settings(50.0, 10, 3.0, 3.0);
    const auto up = fvar_ramp_steps(s, FVAR_RAMP_UP);
    EXPECT_EQ(half_periods(up), (std::vector<int>{166, 167, 167, 167, 167, 167}));
    const auto f_up = frequencies(up);
    ASSERT_EQ(f_up.size(), 6u);
    EXPECT_NEAR(f_up.front(), 50.25, 1e-9);
    EXPECT_NEAR(f_up.back(), 51.5, 1e-9);
    const auto back = fvar_ramp_steps(s, FVAR_RETURN_FROM_UP);
    EXPECT_EQ(half_periods(back), std::vector<int>(6, 167));
    EXPECT_NEAR(frequencies(back).front(), 51.25, 1e-9);
    EXPECT_NEAR(frequencies(back).back(), 50.0, 1e-9);
    const auto down = fvar_ramp_steps(s, FVAR_RAMP_DOWN);
    EXPECT_EQ(half_periods(down), (std::vector<int>{166, 167, 167, 167, 167, 167}));
    EXPECT_NEAR(frequencies(down).back(), 48.5, 1e-9);
    const auto down_back = fvar_ramp_steps(s, FVAR_RETURN_FROM_DOWN);
    EXPECT_EQ(half_periods(down_back), std::vector<int>(6, 167));
    EXPECT_NEAR(frequencies(down_back).front(), 48.75, 1e-9);
    EXPECT_EQ(fvar_sequence_line(1, 230.0, up[0]), "sequen,1,230.000,50.250,166,0,step\n");
    EXPECT_TRUE(fvar_ramp_steps(s, FVAR_HOLD_UP).empty());
    EXPECT_TRUE(fvar_ramp_steps(s, FVAR_INTERVAL).empty());
}

TEST(FvarRamps, ClassThreeAndFourCountTheirStepsFromTheLimits) {
    const FrequencyVariationSettings three = settings(50.0, 10, 4.0, 6.0);
    std::vector<int> up(8, 126);
    up[0] = 125;
    EXPECT_EQ(half_periods(fvar_ramp_steps(three, FVAR_RAMP_UP)), up);
    EXPECT_EQ(half_periods(fvar_ramp_steps(three, FVAR_RETURN_FROM_UP)), std::vector<int>(8, 126));
    std::vector<int> down(12, 84);
    down[0] = 83;
    EXPECT_EQ(half_periods(fvar_ramp_steps(three, FVAR_RAMP_DOWN)), down);
    EXPECT_EQ(half_periods(fvar_ramp_steps(three, FVAR_RETURN_FROM_DOWN)), std::vector<int>(12, 84));

    const auto four = fvar_ramp_steps(settings(50.0, 1, 15.0, 15.0), FVAR_RAMP_UP);
    ASSERT_EQ(four.size(), 30u);
    EXPECT_NEAR(four.front().frequency, 50.25, 1e-9);
    EXPECT_NEAR(four.back().frequency, 57.5, 1e-9);
    int threes = 0, fours = 0;
    for (const FvarRampStep& step : four) {
        threes += step.half_periods == 3;
        fours += step.half_periods == 4;
    }
    EXPECT_EQ(threes + fours, 30);
    EXPECT_GT(fours, 0);
    EXPECT_EQ(four.front().half_periods, 3);
}

TEST(FvarRamps, NoRampWithoutATransitionTimeOrAFrequency) {
    EXPECT_TRUE(fvar_ramp_steps(settings(50.0, 0, 3.0, 3.0), FVAR_RAMP_UP).empty());
    EXPECT_TRUE(fvar_ramp_steps(settings(0.0, 10, 3.0, 3.0), FVAR_RAMP_DOWN).empty());
}

// A loaded test whose frequency the set-up list cannot show is put back to 50 Hz; a tiny one had
// the ramps count steps without end.
TEST(FvarRamps, ALoadedFrequencyOutsideTheListBecomesFiftyHertz) {
    const struct {
        double loaded, kept;
    } cases[] = {{50.0, 50.0}, {60.0, 60.0}, {55.0, 50.0}, {3.16e-322, 50.0}, {0.0, 50.0}, {std::nan(""), 50.0}};
    for (const auto& c : cases) {
        FrequencyVariationSettings s = settings(c.loaded, 10, 3.0, 3.0);
        fvar_settings_sanitise(s);
        EXPECT_EQ(s.frequency, c.kept) << c.loaded;
        EXPECT_EQ(fvar_ramp_steps(s, FVAR_RAMP_UP).size(), 6u) << c.loaded;
    }
}

class FvarWindow : public fvar_test::FvarWindowFixture {
protected:
    void TearDown() override {
        FvarWindowFixture::TearDown();
        g_source_transformer = false;
    }
    // Next on the set-up page with these edits; the message it shows, empty when it went on.
    std::string next_with(int class_index, const char* volts, const char* upper, const char* lower,
                          const char* transition) {
        choose(19525, class_index);
        type_text(19533, volts);
        type_text(19545, upper);
        type_text(19541, lower);
        type_text(19537, transition);
        boxes.clear();
        press(19502);
        return boxes.empty() ? std::string() : boxes.back().caption + "|" + boxes.back().text;
    }
};

// The set-up page's seen refusals: "5 %" is 5 %, "24V" is 24 V, as in every window; letters in a
// level get the message with both bounds, drawn for the engineer to read.
TEST_F(FvarWindow, UnitsAreReadAsEveryWindowReadsThemAndRefusalsNameBothBounds) {
    open(KIND_FREQ_VAR);
    EXPECT_EQ(next_with(3, "24V", "4", "5 %", "10"), "");
    EXPECT_EQ(g_fvar_settings.nominal_voltage, 24.0);
    EXPECT_EQ(g_fvar_settings.lower_limit, 5.0);
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDYES;
    });
    press(19503);  // back to the set-up page
    for (const typed_units::UnitCase& c : typed_units::kVoltageCases) {
        EXPECT_EQ(next_with(3, c.typed, "4", "5", "10"),
                  c.accepted ? "" : "Setup Error|Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V")
            << c.typed;
        if (c.accepted) { EXPECT_EQ(g_fvar_settings.nominal_voltage, c.value) << c.typed; }
        if (g_fvar_page == 1) press(19503);
    }
    for (const typed_units::UnitCase& c : typed_units::kPercentCases) {
        EXPECT_EQ(next_with(3, "230", "4", c.typed, "10"),
                  c.accepted ? "" : "Setup Error|The Decrease Test percent must be between 3% and 50%")
            << c.typed;
        if (c.accepted) { EXPECT_EQ(g_fvar_settings.lower_limit, c.value) << c.typed; }
        if (g_fvar_page == 1) press(19503);
    }
    EXPECT_EQ(next_with(3, "230", "4", "5", "12 s"), "");  // seconds with their unit, as in the dips pauses
    EXPECT_EQ(g_fvar_settings.transition_s, 12);
    press(19503);
    EXPECT_EQ(next_with(3, "230", "4", "abc", "10"), "Setup Error|The Decrease Test percent must be between 3% and 50%");
    ASSERT_TRUE(platform::render_message_box_png(boxes.back(), "fvar_lower_limit_refused_box.png"));
}

TEST_F(FvarWindow, AFreshTestOpensOnTheSetupPageWithClassTwo) {
    open(KIND_FREQ_VAR);
    ASSERT_TRUE(IsWindowVisible(ui_fvar_window()));
    EXPECT_FALSE(IsWindowVisible(g_wizard_window));
    EXPECT_EQ(g_fvar_page, 0);
    EXPECT_EQ(text(19501), "Test Setup");
    EXPECT_EQ(selection(19525), 0);
    EXPECT_EQ(text(19533), "230");
    EXPECT_EQ(text(19537), "10");
    EXPECT_EQ(text(19545), "3");
    EXPECT_EQ(text(19502), "Next");
    EXPECT_EQ(text(19503), "Exit");
    EXPECT_EQ(shown({19507, 19533, 19525, 19526, 19527, 19528, 19551, 19556}), "11100000");
    EXPECT_EQ(enabled_of({19537, 19541, 19545}), "000");
    // Both frequency limits are percents of the nominal frequency, not of Un.
    EXPECT_EQ(text(19546), "%");
    EXPECT_EQ(text(19542), "%");
    platform::render_window_png(ui_fvar_window(), "fvar_setup_page.png");

    // Exit goes back to the AC-source step.
    press(19503);
    deliver_posted();
    EXPECT_FALSE(IsWindowVisible(ui_fvar_window()));
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_SOURCE);
}

// The line that says what the source needs is read where it stands: no run title over it.
TEST_F(FvarWindow, TheSourceStatusLineIsShownClearOfTheRunTitle) {
    open(KIND_FREQ_VAR);
    press(19502);
    ASSERT_EQ(g_fvar_page, 1);
    EXPECT_EQ(text(19554), "AC Source Ready");
    EXPECT_TRUE(visible(19554));
    EXPECT_EQ(controls_over(19554), "");
    ASSERT_TRUE(platform::render_window_png(ui_fvar_window(), "fvar_test_page_source_status.png"));
}

// Each page is headed by what it holds, as the voltage fluctuation window's pages are: the set-up
// page by "Test Setup", the page that runs the test by "Test Sequence".
TEST_F(FvarWindow, EachPageIsHeadedByWhatItHolds) {
    open(KIND_FREQ_VAR);
    EXPECT_EQ(text(19501), "Test Setup");
    press(19502);
    ASSERT_EQ(g_fvar_page, 1);
    EXPECT_EQ(text(19501), "Test Sequence");
    EXPECT_EQ(text(19550), "Testing Class 2");
    ASSERT_TRUE(platform::render_window_png(ui_fvar_window(), "fvar_test_page_heading.png"));
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDYES; });
    press(19503);
    ASSERT_EQ(g_fvar_page, 0);
    EXPECT_EQ(text(19501), "Test Setup");
}

// At Class 2 the Transition duration and the limit boxes take no typing, and are drawn so: grey
// text on the window's face, where the Nominal Voltage box beside them is black on white. Class X
// opens them for typing and they are drawn as it does.
TEST_F(FvarWindow, TheBoxesAClassFillsAreDrawnAsTakingNoTyping) {
    open(KIND_FREQ_VAR);
    const HWND window = ui_fvar_window();
    const auto look = [window](const QImage& page, int id) { return drawn_colours::box_look(page, window, ui_find_control(id)); };
    const int preset_boxes[] = {19537, 19545, 19541};
    ASSERT_EQ(enabled_of({19533, 19537, 19545, 19541}), "1000");
    const QImage class_two = drawn_colours::draw(window, "fvar_setup_class_2_boxes.png");
    EXPECT_EQ(look(class_two, 19533), drawn_colours::enabled_box());
    for (const int id : preset_boxes) EXPECT_EQ(look(class_two, id), drawn_colours::disabled_box()) << id;

    choose(19525, 3);  // Class X
    ASSERT_EQ(enabled_of({19537, 19545, 19541}), "111");
    const QImage class_x = drawn_colours::draw(window, "fvar_setup_class_x_boxes.png");
    for (const int id : preset_boxes) EXPECT_EQ(look(class_x, id), drawn_colours::enabled_box()) << id;
}

TEST_F(FvarWindow, ClassPresetsFillTheRecordAtOnceAndOnlyClassXTypes) {
    open(KIND_FREQ_VAR_3PH);
    choose(19525, 1);
    EXPECT_EQ(text(19537), "10");
    EXPECT_EQ(text(19545), "4");
    EXPECT_EQ(text(19541), "6");
    EXPECT_EQ(enabled_of({19537, 19541, 19545}), "000");
    EXPECT_EQ(g_fvar_settings.test_class, 1);
    EXPECT_EQ(g_fvar_settings.lower_limit, 6.0);
    choose(19525, 2);
    EXPECT_EQ(g_fvar_settings.transition_s, 1);
    EXPECT_EQ(g_fvar_settings.upper_limit, 15.0);
    choose(19525, 3);
    EXPECT_EQ(enabled_of({19537, 19541, 19545}), "111");
    EXPECT_EQ(g_fvar_settings.upper_limit, 15.0);  // kept for typing over
}

TEST_F(FvarWindow, TheSetupChecksStopAtTheFirstFault) {
    open(KIND_FREQ_VAR);
    const char* const transition = "Setup Error|The Transition duration must be a whole number of seconds between 1 s and 3600 s";
    struct Case {
        int class_index;
        const char* volts;
        const char* upper;
        const char* lower;
        const char* transition;
        const char* message;  // empty: the test page follows
    };
    const Case cases[] = {
        {3, "230", "", "5", "10", "Setup Error|The Increase Test percent must be between 3% and 50%"},
        {3, "230", "3", "2.9", "10", "Setup Error|The Decrease Test percent must be between 3% and 50%"},
        {3, "-1", "3", "3", "10", "Setup Error|Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V"},
        {3, "300.5", "3", "3", "10", "Setup Error|Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V"},
        {3, "230", "50.5", "3", "10", "Setup Error|The Increase Test percent must be between 3% and 50%"},
        {3, "230", "3", "100", "10", "Setup Error|The Decrease Test percent must be between 3% and 50%"},
        {3, "230", "3", "3", "0", transition},
        {3, "230", "3", "3", "-4", transition},
        // Letters are no number, neither alone nor after one.
        {3, "abc", "3", "3", "10", "Setup Error|Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V"},
        {3, "230 A", "3", "3", "10", "Setup Error|Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V"},
        {3, "230", "4x", "3", "10", "Setup Error|The Increase Test percent must be between 3% and 50%"},
        {3, "230", "3", "inf", "10", "Setup Error|The Decrease Test percent must be between 3% and 50%"},
        {3, "230", "3", "3", "ten", transition},
        // The record and the source's ramps hold whole seconds: a fraction is refused, never cut.
        {3, "230", "3", "3", "2.9", transition},
        {3, "230", "3", "3", "3600.5 s", transition},
        {3, "0", "3.5", "50", "2", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(next_with(c.class_index, c.volts, c.upper, c.lower, c.transition), c.message) << c.volts << " " << c.upper;
        ASSERT_EQ(g_fvar_page, c.message[0] ? 0 : 1);  // Next on the test page would export
    }
    EXPECT_EQ(g_fvar_settings.transition_s, 2);
    EXPECT_EQ(g_fvar_settings.upper_limit, 3.5);
    EXPECT_EQ(g_fvar_settings.nominal_voltage, 0.0);

    // Back to the set-up page: the typed half percent is still what it shows.
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDYES; });
    press(19503);
    EXPECT_EQ(g_fvar_page, 0);
    EXPECT_EQ(text(19545), "3.5");
}

TEST_F(FvarWindow, TheLargestSourceLimitsTheVoltageByItsOutput) {
    g_source_link = ConnectionRecord{};
    g_source_link.model = MODEL_TQA100;  // not connected: only its limit counts
    open(KIND_FREQ_VAR);
    EXPECT_EQ(next_with(0, "270.5", "3", "3", "10"),
              "Setup Error|Invalid Nominal Voltage, Set a voltage between 0.0V and 270.0V");
    g_source_transformer = true;
    EXPECT_EQ(next_with(0, "270.5", "3", "3", "10"), "");
    EXPECT_EQ(g_fvar_settings.frequency, 50.0);
}

TEST_F(FvarWindow, AStoredVerdictOpensTheTestPageReadyForExportWithoutASource) {
    fvar_settings_defaults();
    g_fvar_settings.verdict = 2;
    g_fvar_settings.test_class = 99;  // a damaged file
    std::strcpy(g_fvar_settings.notes, "no reset seen");
    g_test_from_file = true;
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Reconnect" ? IDNO : IDOK;
    });
    open(KIND_FREQ_VAR);
    ASSERT_TRUE(IsWindowVisible(ui_fvar_window()));
    EXPECT_EQ(g_fvar_page, 1);
    EXPECT_EQ(g_fvar_state, FVAR_COMPLETE_SOURCE_OFF);
    EXPECT_EQ(text(19562), "Pass");
    EXPECT_EQ(text(19564), "no reset seen");
    EXPECT_EQ(text(19501), "Test Sequence");
    EXPECT_EQ(text(19550), "Testing Class 2");
    EXPECT_EQ(text(19502), "Export");
    EXPECT_EQ(enabled_of({19502, 19562, 19564, 19551, 19556}), "11100");
    char caption[256] = {};
    GetWindowTextA(ui_fvar_window(), caption, sizeof caption);
    EXPECT_STREQ(caption, app_title());

    // A stray countdown or step of no run changes nothing.
    SendMessageA(ui_fvar_window(), WM_COMMAND, FVAR_CMD_TIME_LEFT, 5000);
    SendMessageA(ui_fvar_window(), WM_COMMAND, FVAR_CMD_NEXT_STEP, 77);
    EXPECT_EQ(text(19559), "Testing Finished");
    EXPECT_EQ(g_fvar_state, FVAR_COMPLETE_SOURCE_OFF);

    press(19503);  // answered Yes would clear; the handler says OK, which is not Yes
    EXPECT_EQ(g_fvar_page, 1);
    SendMessageA(ui_fvar_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_WELCOME);
    EXPECT_FALSE(g_test_from_file);
}

}  // namespace
