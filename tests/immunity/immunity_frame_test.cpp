// The fixed-size immunity windows hold every control they place: no button or title is cut off by
// the window's edges, whatever the caption's height and the frame's width.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "app/window_records.h"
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

}  // namespace
