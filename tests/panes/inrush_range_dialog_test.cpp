// The Current Range Settings dialog of the inrush pre-test, driven inside its modal loop.
#include <gtest/gtest.h>

#include <string>

#include "app/ui_fonts.h"
#include "panes/inrush_window.h"
#include "tests/testrun/dialog_driver.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

using dialog_driver::click;
using dialog_driver::enabled;
using dialog_driver::visible;

class CurrentRangeDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ui_create_fonts(nullptr);
        g_test_kind = KIND_FLICKER_2013;
        g_current_meas_kind = CURRENT_MEAS_INTERNAL;
        for (int p = 0; p < 3; ++p) {
            g_shunt_values[p] = 0.1;
            g_shunt_scales[p] = 1.0;
        }
        g_flicker_settings = FlickerSettings{};
    }

    static void choose(HWND dialog, int kind) {
        SendDlgItemMessageA(dialog, 1400, CB_SETCURSEL, static_cast<WPARAM>(kind - 1), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1400, CBN_SELCHANGE), 0);
    }
    static void type(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text); }
};

TEST_F(CurrentRangeDialog, TypedValuesOfASinglePhaseTestServeEveryPhase) {
    const INT_PTR result = dialog_driver::run(CURRENT_RANGE_DIALOG, current_range_dlgproc, [](HWND dialog) {
        EXPECT_EQ(dialog_driver::text_of(dialog, 1406), "0.1000");
        EXPECT_FALSE(enabled(dialog, 1406));  // internal: nothing to type
        EXPECT_FALSE(visible(dialog, 1415));
        choose(dialog, CURRENT_MEAS_MANUAL_EXTERNAL);
        EXPECT_TRUE(enabled(dialog, 1406));
        EXPECT_FALSE(enabled(dialog, 1408));  // per-phase values only for three-phase tests
        type(dialog, 1407, "2.5");
        type(dialog, 1406, "0.01");
        click(dialog, 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_current_meas_kind, CURRENT_MEAS_MANUAL_EXTERNAL);
    for (int p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(g_shunt_scales[p], 2.5);
        EXPECT_DOUBLE_EQ(g_shunt_values[p], 0.01);
    }
    EXPECT_GT(g_flicker_settings.Current, 0);  // the default range the line names
}

TEST_F(CurrentRangeDialog, AZeroScaleKeepsTheDialogOpenWhileAZeroShuntIsTaken) {
    int setups = 0;
    const INT_PTR result = dialog_driver::run(CURRENT_RANGE_DIALOG, current_range_dlgproc, [&](HWND dialog) {
        choose(dialog, CURRENT_MEAS_MANUAL_EXTERNAL);
        type(dialog, 1407, "0");
        type(dialog, 1406, "0");
        click(dialog, 1);
        ++setups;
        EXPECT_TRUE(IsWindowVisible(dialog));
        type(dialog, 1407, "3");
        click(dialog, 1);
    });
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(result, 1);
    EXPECT_DOUBLE_EQ(g_shunt_scales[2], 3.0);
    EXPECT_DOUBLE_EQ(g_shunt_values[2], 0.0);
}

TEST_F(CurrentRangeDialog, AFixedShuntSetsItsValueAndCancelStoresNothing) {
    dialog_driver::run(CURRENT_RANGE_DIALOG, current_range_dlgproc, [](HWND dialog) {
        choose(dialog, CURRENT_MEAS_HF200);
        click(dialog, 1);
    });
    for (int p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(g_shunt_values[p], 0.0005);
        EXPECT_DOUBLE_EQ(g_shunt_scales[p], 1.0);
    }
    const INT_PTR cancelled = dialog_driver::run(CURRENT_RANGE_DIALOG, current_range_dlgproc, [](HWND dialog) {
        choose(dialog, CURRENT_MEAS_HF100);
        click(dialog, 1412);  // manual range: the list shows in place of the default line
        EXPECT_TRUE(visible(dialog, 1415));
        EXPECT_FALSE(visible(dialog, 1413));
        EXPECT_TRUE(platform::render_window_png(dialog, dialog_driver::png_path("current_range_dialog")));
        click(dialog, 2);
    });
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(g_current_meas_kind, CURRENT_MEAS_HF200);
    EXPECT_DOUBLE_EQ(g_shunt_values[0], 0.0005);
}

} // namespace
