// The fixed-size immunity windows hold every control they place: no button or title is cut off by
// the window's edges, whatever the caption's height and the frame's width.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "immunity/dips_window.h"
#include "immunity/immunity_frame.h"
#include "platform/platform.h"
#include "tests/immunity/dips_window_fixture.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

namespace {

struct FixedWindow {
    const char* name;
    int kind;
    int step;
    HWND (*window)();
    TopWindow record;
};

const FixedWindow kWindows[] = {
    {"DcRipple", KIND_DC_RIPPLE, WIZARD_STEP_DC_RIPPLE, ui_dcripple_window, TOP_DCRIPPLE},
    {"HarmonicsImmunity", KIND_HARM_IMMUNITY, WIZARD_STEP_HARMONICS_IMMUNITY, ui_ih_window, TOP_IH},
    {"DcDips", KIND_DC_DIPS, WIZARD_STEP_DC_DIPS, ui_dcdips_window, TOP_DCDIPS},
    {"Dips", KIND_DIPS_2004, WIZARD_STEP_DIPS, ui_dips_window, TOP_DIPS},
    {"VoltageFluctuation", KIND_VOLT_FLUCT, WIZARD_STEP_VOLTAGE_FLUCTUATION, ui_vfluct_window, TOP_VFLUCT},
    {"FrequencyVariation", KIND_FREQ_VAR, WIZARD_STEP_FREQUENCY_VARIATION, ui_fvar_window, TOP_FVAR},
};

void PrintTo(const FixedWindow& w, std::ostream* os) { *os << w.name; }

class FixedImmunityWindow : public dips_test::DipsWindowFixture, public testing::WithParamInterface<FixedWindow> {
protected:
    void TearDown() override {
        if (IsWindowVisible(GetParam().window())) {
            SendMessageA(GetParam().window(), WM_CLOSE, 0, 0);
            deliver_posted();
        }
        DipsWindowFixture::TearDown();
    }
};

TEST_P(FixedImmunityWindow, EveryControlLiesInsideTheClientArea) {
    const FixedWindow& w = GetParam();
    g_test_kind = w.kind;
    wizard_set_step(w.step);
    deliver_posted();
    HWND window = w.window();
    ASSERT_TRUE(IsWindowVisible(window));
    ASSERT_TRUE(platform::render_window_png(window, std::string("fixed_window_") + w.name + ".png"));
    RECT client{};
    GetClientRect(window, &client);
    int controls = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<LPPOINT>(&r), 2);
        EXPECT_LE(r.bottom, client.bottom) << "control " << GetDlgCtrlID(child);
        EXPECT_LE(r.right, client.right) << "control " << GetDlgCtrlID(child);
        ++controls;
    }
    EXPECT_GT(controls, 40);
    // The minimum tracking size is the window's own size, so it cannot be shrunk back.
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.bottom - outer.top, g_top_windows[w.record].current.height);
}

INSTANTIATE_TEST_SUITE_P(Windows, FixedImmunityWindow, testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// A loaded test is checked again once the engineer has chosen its source: a refusal is shown
// and the window goes back to the wizard's start as a cancelled reconnection does; without a
// source, or with nothing refused, the test goes on.
class LoadedTestCheck : public dips_test::DipsWindowFixture {};

TEST_F(LoadedTestCheck, ARefusalOnTheChosenSourceClosesTheWindow) {
    open(KIND_DIPS_2004);
    ASSERT_TRUE(IsWindowVisible(ui_dips_window()));
    const std::string refusal = "Configuration 1: Nominal Voltage 350 V: Invalid Nominal Voltage, Set a voltage between "
                                "0.0V and 300.0V";
    EXPECT_TRUE(immunity_loaded_test_fits(ui_dips_window(), std::nullopt));
    EXPECT_TRUE(immunity_loaded_test_fits(ui_dips_window(), refusal)) << "no source chosen: nothing reaches one";
    EXPECT_TRUE(boxes.empty());
    g_test_from_file = true;  // as for a test opened from its file
    g_source_link.connected = 1;
    EXPECT_FALSE(immunity_loaded_test_fits(ui_dips_window(), refusal));
    g_source_link.connected = 0;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, refusal);
    EXPECT_EQ(boxes[0].caption, "Setup Error");
    deliver_posted();
    EXPECT_FALSE(IsWindowVisible(ui_dips_window()));
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_WELCOME);
}

}  // namespace
