// The voltage fluctuation window without a source: the staircases it would upload, the
// set-up page's presets and checks, and the pages a fresh or stored test opens on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "comms/source_settings.h"
#include "files/file_services.h"
#include "immunity/vfluct_window.h"
#include "tests/immunity/vfluct_window_fixture.h"
#include "tests/immunity/typed_units.h"
#include "wizard/test_kinds.h"

namespace {

// Checks the step sequences and upload lines computed from a settings record, then drives the
// window itself through its control numbers. The computing tests build their record here, with all
// three levels enabled at one depth and 50 Hz, and compare the steps with literal figures. The
// window tests open a page, type and press through the fixture, and read back both the controls
// and the globals g_vfluct_page, g_vfluct_state and g_vfluct_settings. A stored test is put into
// g_vfluct_settings, with g_test_from_file set, before open() is called.
VoltageFluctuationSettings settings(double un, double depth) {
    VoltageFluctuationSettings s;
    s.nominal_voltage = un;
    s.frequency = 50.0;
    for (int i = 0; i < 3; ++i) {
        s.sequence_enabled[i] = 1;
        s.sequence_level[i] = depth;
    }
    return s;
}

std::vector<double> volts(const std::vector<VfluctStep>& steps) {
    std::vector<double> out;
    for (const VfluctStep& s : steps) out.push_back(s.volts);
    return out;
}

std::vector<int> lengths(const std::vector<VfluctStep>& steps) {
    std::vector<int> out;
    for (const VfluctStep& s : steps) out.push_back(s.half_periods);
    return out;
}

// The sizes are compared first because the loop indexes steps by the positions in want. A failed
// ASSERT leaves only this helper, so the calling test carries on with its next line. The tolerance
// absorbs floating point rounding in sums such as 230 + 3 * 3.68.
void expect_volts(const std::vector<VfluctStep>& steps, const std::vector<double>& want) {
    ASSERT_EQ(steps.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(steps[i].volts, want[i], 1e-9) << "step " << i + 1;
}

// The depth is a percentage of Un: 8 % of 230 V is 18.4 V, and a fifth of that is 3.68 V. The
// sequence climbs from 230 to 248.4 V, comes back to 230 V, falls to 211.6 V and returns, 22 steps
// in all.
TEST(VfluctStaircases, TheUnSequenceGoesUpAndDownByAFifthOfTheDepth) {
    const auto un = vfluct_staircase(settings(230.0, 8.0), VFLUCT_LEVEL_UN);
    expect_volts(un, {230.0, 230.0, 233.68, 237.36, 241.04, 244.72, 248.4, 244.72, 241.04, 237.36, 233.68,
                      230.0, 226.32, 222.64, 218.96, 215.28, 211.6, 215.28, 218.96, 222.64, 226.32, 230.0});
    // The opening voltage appears twice, once held for 300 and once for 2, before the climb
    // starts. The peak and the trough are held for 200, the return to 230 V between them for 300,
    // and the remaining steps last 2.
    EXPECT_EQ(lengths(un), (std::vector<int>{300, 2, 2, 2, 2, 2, 200, 2, 2, 2, 2, 300, 2, 2, 2, 2, 200, 2, 2, 2, 2, 2}));
    // The four long holds give 300 + 200 + 300 + 200 = 1000 and the 18 short steps give 36, so one
    // pass takes 1036 half periods, or 10.36 s at 50 Hz.
    int total = 0;
    for (int h : lengths(un)) total += h;
    EXPECT_EQ(total, 1036);
}

// The start lies a tenth of Un away from Un, but the depth is still a share of Un: 12 % is 27.6 V,
// in steps of 5.52 V, which brings 253 V down to 225.4 V. Taken of 253 V it would be 30.36 V and
// the figures would not match.
TEST(VfluctStaircases, TheTenPercentLevelsSwingTowardsUnByADepthOfUn) {
    const auto plus = vfluct_staircase(settings(230.0, 12.0), VFLUCT_LEVEL_PLUS);
    expect_volts(plus, {253.0, 247.48, 241.96, 236.44, 230.92, 225.4, 230.92, 236.44, 241.96, 247.48, 253.0});
    const auto minus = vfluct_staircase(settings(230.0, 8.0), VFLUCT_LEVEL_MINUS);
    EXPECT_NEAR(volts(minus).front(), 207.0, 1e-9);
    // 207 V plus 18.4 V. Index 5 is the sixth step, the one held for 200; these levels swing one
    // way only, so 11 steps are enough and the hold of 300 comes last.
    EXPECT_NEAR(volts(minus)[5], 225.4, 1e-9);
    EXPECT_EQ(lengths(minus), (std::vector<int>{2, 2, 2, 2, 2, 200, 2, 2, 2, 2, 300}));
}

// The lines as the source receives them: the worked example at 230 V and depth 8, and the
// Un + 10 % level at depth 12 and 60 Hz, whose depth is still taken of Un.
TEST(VfluctStaircases, UploadLinesCarryTheStepsWithThreeDecimals) {
    // Each line carries the step number counted from 1, the voltage, the frequency and the length
    // in half periods, followed by the same two closing fields and a newline. The length is a
    // whole number, unlike the voltage and frequency.
    const std::vector<std::string> un = {
        "sequen,1,230.000,50.000,300,0,step\n", "sequen,2,230.000,50.000,2,0,step\n",
        "sequen,3,233.680,50.000,2,0,step\n",   "sequen,4,237.360,50.000,2,0,step\n",
        "sequen,5,241.040,50.000,2,0,step\n",   "sequen,6,244.720,50.000,2,0,step\n",
        "sequen,7,248.400,50.000,200,0,step\n", "sequen,8,244.720,50.000,2,0,step\n",
        "sequen,9,241.040,50.000,2,0,step\n",   "sequen,10,237.360,50.000,2,0,step\n",
        "sequen,11,233.680,50.000,2,0,step\n",  "sequen,12,230.000,50.000,300,0,step\n",
        "sequen,13,226.320,50.000,2,0,step\n",  "sequen,14,222.640,50.000,2,0,step\n",
        "sequen,15,218.960,50.000,2,0,step\n",  "sequen,16,215.280,50.000,2,0,step\n",
        "sequen,17,211.600,50.000,200,0,step\n", "sequen,18,215.280,50.000,2,0,step\n",
        "sequen,19,218.960,50.000,2,0,step\n",  "sequen,20,222.640,50.000,2,0,step\n",
        "sequen,21,226.320,50.000,2,0,step\n",  "sequen,22,230.000,50.000,2,0,step\n"};
    EXPECT_EQ(vfluct_upload_lines(settings(230.0, 8.0), VFLUCT_LEVEL_UN), un);

    // Going to 60 Hz changes the frequency field alone. The lengths stay 2, 200 and 300 because
    // they count half periods, so the same sequence simply takes less time.
    VoltageFluctuationSettings s = settings(230.0, 12.0);
    s.frequency = 60.0;
    const std::vector<std::string> plus = {
        "sequen,1,253.000,60.000,2,0,step\n",   "sequen,2,247.480,60.000,2,0,step\n",
        "sequen,3,241.960,60.000,2,0,step\n",   "sequen,4,236.440,60.000,2,0,step\n",
        "sequen,5,230.920,60.000,2,0,step\n",   "sequen,6,225.400,60.000,200,0,step\n",
        "sequen,7,230.920,60.000,2,0,step\n",   "sequen,8,236.440,60.000,2,0,step\n",
        "sequen,9,241.960,60.000,2,0,step\n",   "sequen,10,247.480,60.000,2,0,step\n",
        "sequen,11,253.000,60.000,300,0,step\n"};
    EXPECT_EQ(vfluct_upload_lines(s, VFLUCT_LEVEL_PLUS), plus);
    // The opposite swing: 207 V rises by 27.6 V to 234.6 V at the sixth step, which is above Un.
    // The size is asserted first because the checks after it index into the vector.
    const auto minus = vfluct_upload_lines(s, VFLUCT_LEVEL_MINUS);
    ASSERT_EQ(minus.size(), 11u);
    EXPECT_EQ(minus[0], "sequen,1,207.000,60.000,2,0,step\n");
    EXPECT_EQ(minus[5], "sequen,6,234.600,60.000,200,0,step\n");
}

// The deepest Class X depth the set-up page takes keeps every step of every level above zero
// volts, at the highest nominal voltage of any source.
TEST(VfluctStaircases, TheDeepestAllowedDepthSendsNoNegativeVoltage) {
    // The Un level is the tightest case, since its downward swing starts at Un itself: at a depth
    // of 50, 404 V falls to 202 V. The + 10 % level stops at 0.6 of Un and the - 10 % level starts
    // at 0.9 and rises, so half of Un bounds all three.
    for (double un : {1.0, 230.0, 404.0}) {
        const VoltageFluctuationSettings s = settings(un, VFLUCT_MAX_DEPTH);
        for (int level : {VFLUCT_LEVEL_UN, VFLUCT_LEVEL_PLUS, VFLUCT_LEVEL_MINUS}) {
            // Ten times Un is above any step of these sequences, so the first step already
            // replaces it.
            double lowest = un * 10.0;
            for (const VfluctStep& step : vfluct_staircase(s, level)) lowest = std::min(lowest, step.volts);
            EXPECT_GE(lowest, 0.5 * un - 1e-9) << un << " V, level " << level;
        }
    }
}

class VfluctWindow : public vfluct_test::VfluctWindowFixture {
protected:
    // The base closes the window and delivers what that posted before the flag is cleared, so the
    // window shuts under the setting it ran with and the next test starts with the flag false.
    void TearDown() override {
        VfluctWindowFixture::TearDown();
        g_source_transformer = false;
    }
    // Next on the set-up page; the message it shows, empty when it went on.
    std::string next() {
        // Boxes from earlier presses are dropped so that the result speaks for this press alone.
        // If one press shows several boxes, the last one is returned, as caption, bar and text.
        boxes.clear();
        press(19403);
        return boxes.empty() ? std::string() : boxes.back().caption + "|" + boxes.back().text;
    }
};

// Voltages and depths with their units are read as every window reads them.
TEST_F(VfluctWindow, UnitsAreReadAsEveryWindowReadsThem) {
    open(KIND_VOLT_FLUCT);
    // Index 2 is Class X. Under the class a fresh test starts with, the depth field is disabled.
    choose(19426, 2);
    // next() judges a press by what is in boxes, so a handler installed here has to record each
    // request as well as answer it.
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDYES;
    });
    // Brings the window back to a set-up page with valid values, so that a refused voltage cannot
    // spoil the next case or the percent cases. 19404 is pressed only on page 1, because on the
    // set-up page the same button is Exit.
    const auto back = [] {
        if (g_vfluct_page == 1) press(19404);
        type_text(19434, "230");
        SetWindowTextA(ui_find_control(19439), "8");
    };
    // An accepted entry must pass without a box and also store exactly the expected value, which
    // is why the doubles are compared without a tolerance.
    for (const typed_units::UnitCase& c : typed_units::kVoltageCases) {
        type_text(19434, c.typed);
        EXPECT_EQ(next(), c.accepted ? "" : "Setup Error|Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V")
            << c.typed;
        if (c.accepted) { EXPECT_EQ(g_vfluct_settings.nominal_voltage, c.value) << c.typed; }
        back();
    }
    for (const typed_units::UnitCase& c : typed_units::kPercentCases) {
        SetWindowTextA(ui_find_control(19439), c.typed);
        EXPECT_EQ(next(), c.accepted ? "" : "Setup Error|The Un Test percent must be between 8% and 50%") << c.typed;
        if (c.accepted) { EXPECT_EQ(g_vfluct_settings.sequence_level[VFLUCT_LEVEL_UN], c.value) << c.typed; }
        back();
    }
}

TEST_F(VfluctWindow, AFreshTestOpensOnTheSetupPageWithClassTwo) {
    open(KIND_VOLT_FLUCT);
    ASSERT_TRUE(IsWindowVisible(ui_vfluct_window()));
    EXPECT_EQ(g_vfluct_page, 0);
    EXPECT_EQ(text(19426), "Class 2");
    EXPECT_EQ(text(19432), "50Hz");
    EXPECT_EQ(text(19434), "230");
    EXPECT_EQ(text(19439), "8");
    EXPECT_EQ(text(19403), "Next");
    EXPECT_EQ(text(19404), "Exit");
    for (int box : {19437, 19441, 19445}) EXPECT_EQ(SendMessageA(ui_find_control(box), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Ticked yet disabled: Class 2 tests all three levels, and neither the boxes nor the depths
    // can be edited. The string holds one digit per control, in the order listed.
    EXPECT_EQ(enabled_of({19437, 19441, 19445, 19439, 19443, 19447}), "000000");
    EXPECT_EQ(shown({19408, 19434, 19427, 19428, 19429, 19453, 19458}), "1100000");
    char caption[256] = {};
    GetWindowTextA(ui_vfluct_window(), caption, sizeof caption);
    EXPECT_STREQ(caption, app_title());
    platform::render_window_png(ui_vfluct_window(), "vfluct_setup_page.png");

    // Index 1 is Class 3. Choosing it is enough to raise the depth from 8 to 12, in the field and
    // in the settings, before Next is pressed.
    choose(19426, 1);
    EXPECT_EQ(text(19443), "12");
    EXPECT_EQ(g_vfluct_settings.sequence_level[2], 12.0);
    tick(19441, false);  // shown unticked, still tested: only Class X takes the boxes
    EXPECT_EQ(next(), "");
    EXPECT_EQ(g_vfluct_settings.sequence_enabled[2], 1);
    EXPECT_EQ(text(19402), "Test Sequence");
    EXPECT_EQ(text(19452), "Testing Class 3");
}

// The line that says what the source needs is read where it stands: no run title over it.
TEST_F(VfluctWindow, TheSourceStatusLineIsShownClearOfTheRunTitle) {
    open(KIND_VOLT_FLUCT);
    EXPECT_EQ(next(), "");
    // An ASSERT, because the checks after it make sense only on the test page.
    ASSERT_EQ(g_vfluct_page, 1);
    EXPECT_EQ(text(19456), "AC Source Ready");
    EXPECT_TRUE(visible(19456));
    EXPECT_EQ(controls_over(19456), "");
    ASSERT_TRUE(platform::render_window_png(ui_vfluct_window(), "vfluct_test_page_source_status.png"));
}

TEST_F(VfluctWindow, TheSetupChecksStopAtTheFirstFault) {
    open(KIND_VOLT_FLUCT_3PH);
    choose(19426, 2);
    EXPECT_EQ(enabled_of({19437, 19441, 19445, 19439}), "1111");
    struct Case {
        const char* volts;
        bool un, minus, plus;
        const char* un_depth;
        const char* minus_depth;
        const char* plus_depth;
        const char* message;
    };
    // Each refused row spoils one thing, so the message shows which check caught it. In the fifth
    // row only Un - 10 % is ticked, so the depths of 1 beside the other two boxes are ignored and
    // the x is what stops it. The row that passes must stay last, since it leaves the set-up page
    // the others need.
    const Case cases[] = {
        {"300.1", true, true, true, "8", "8", "8",
         "Setup Error|Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V"},
        {"230", false, false, false, "8", "8", "8", "Setup Error|You must perform at least one test"},
        {"230", true, true, true, "8", "8", "7", "Setup Error|The Un + 10% Un Test percent must be between 8% and 50%"},
        {"230", true, true, true, "", "8", "8", "Setup Error|The Un Test percent must be between 8% and 50%"},
        {"230", false, true, false, "1", "x", "1", "Setup Error|The Un - 10% Un Test percent must be between 8% and 50%"},
        {"230", true, false, false, "100", "8", "8", "Setup Error|The Un Test percent must be between 8% and 50%"},
        // Letters are no number, neither alone nor after one.
        {"abc", true, true, true, "8", "8", "8",
         "Setup Error|Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V"},
        {"230", true, true, true, "8", "12 V", "8", "Setup Error|The Un - 10% Un Test percent must be between 8% and 50%"},
        {"300", false, true, false, "3", "9.5", "8", ""},
    };
    // Every box and field is set again in each round, so no row depends on what the row before
    // left behind.
    for (const Case& c : cases) {
        type_text(19434, c.volts);
        tick(19437, c.un);
        tick(19441, c.minus);
        tick(19445, c.plus);
        SetWindowTextA(ui_find_control(19439), c.un_depth);
        SetWindowTextA(ui_find_control(19443), c.minus_depth);
        SetWindowTextA(ui_find_control(19447), c.plus_depth);
        EXPECT_EQ(next(), c.message) << c.volts << " " << c.un_depth;
    }
    EXPECT_EQ(g_vfluct_page, 1);
    // What the last row stored: 300 V is accepted as the limit itself, 9.5 is kept for the ticked
    // level, and the 3 typed beside the unticked Un box gives way to 8.
    const VoltageFluctuationSettings& s = g_vfluct_settings;
    EXPECT_EQ(s.sequence_enabled[VFLUCT_LEVEL_UN], 0);
    EXPECT_EQ(s.sequence_enabled[VFLUCT_LEVEL_MINUS], 1);
    EXPECT_EQ(s.sequence_level[VFLUCT_LEVEL_MINUS], 9.5);
    EXPECT_EQ(s.sequence_level[VFLUCT_LEVEL_UN], 8.0);  // an unticked level keeps a usable depth
    EXPECT_EQ(s.nominal_voltage, 300.0);
    EXPECT_TRUE(g_vfluct_three_phase);
}

TEST_F(VfluctWindow, AStoredVerdictOpensTheTestPageReadyForExport) {
    // The defaults come first so that only the verdict, one depth and the notes differ from an
    // ordinary test.
    vfluct_settings_defaults();
    g_vfluct_settings.verdict = 3;
    g_vfluct_settings.sequence_level[0] = 400.0;  // a damaged file
    std::strcpy(g_vfluct_settings.notes, "EUT reset at Un - 10%");
    g_test_from_file = true;
    // Answering No to Reconnect leaves the source off, which the expected state and the status
    // line rest on.
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Reconnect" ? IDNO : IDOK;
    });
    open(KIND_VOLT_FLUCT);
    ASSERT_TRUE(IsWindowVisible(ui_vfluct_window()));
    EXPECT_EQ(g_vfluct_page, 1);
    EXPECT_EQ(g_vfluct_state, VFLUCT_COMPLETE_SOURCE_OFF);
    EXPECT_EQ(text(19402), "Test Sequence");
    EXPECT_EQ(text(19470), "Fail");
    EXPECT_EQ(text(19472), "EUT reset at Un - 10%");
    EXPECT_EQ(text(19468), "All Sequences Complete");
    EXPECT_EQ(text(19456), "AC Source Deactivated");
    // Next, the verdict and the notes can be used, while 19453 and 19458 stay disabled.
    EXPECT_EQ(enabled_of({19403, 19470, 19472, 19453, 19458}), "11100");
    // The stored 400 is far above the limit of 50 and was replaced by 8 on opening.
    EXPECT_EQ(g_vfluct_settings.sequence_level[0], 8.0);

    // A stray step of no run changes nothing.
    SendMessageA(ui_vfluct_window(), WM_COMMAND, VFLUCT_CMD_STEP, 12);
    EXPECT_EQ(g_vfluct_state, VFLUCT_COMPLETE_SOURCE_OFF);
    // The posted messages are delivered before the check, so that whatever closing set off has
    // taken effect.
    SendMessageA(ui_vfluct_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_WELCOME);
}

}  // namespace
