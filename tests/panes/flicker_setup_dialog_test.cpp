// "Flicker Setup" opened from the flicker pane: the reset defaults it shows, its total testing
// time, and a named set-up saved and loaded again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window_records.h"
#include "panes/flicker_pane.h"
#include "panes/saved_setups.h"
#include "tests/wizard/wizard_fixture.h"
#include "tests/support/dialog_items.h"

namespace {

using namespace dialog_items;

// Drives a modal dialog from inside its own message loop. The pane's window procedure is replaced
// by one that takes a function from g_steps whenever kDrive arrives; when_open() queues the
// function and posts that message. It must be called before the command that opens the dialog,
// because that command does not return until the dialog closes.
constexpr UINT kDrive = WM_APP + 42;
std::vector<std::function<void()>> g_steps;
WNDPROC g_pane_proc = nullptr;

// The step is copied and removed before it runs, because it may queue another step or open a
// further dialog whose loop calls this procedure again. Removing it afterwards could run the same
// step twice.
LRESULT CALLBACK driving_pane_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kDrive && !g_steps.empty()) {
        auto step = g_steps.front();
        g_steps.erase(g_steps.begin());
        step();
        return 0;
    }
    return CallWindowProcA(g_pane_proc, window, message, wparam, lparam);
}

// The focus normally sits on a control of the dialog, so its parent is the dialog; without a focus
// the active window is taken.
HWND active_dialog() {
    HWND focus = GetFocus();
    return focus ? GetParent(focus) : GetActiveWindow();
}

class FlickerSetupDialog : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        // The call returns the procedure it replaces, which is kept for passing messages on and
        // for TearDown() to put back.
        g_pane_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(ui_flicker_pane(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(driving_pane_proc)));
    }
    void TearDown() override {
        SetWindowLongPtrA(ui_flicker_pane(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pane_proc));
        g_steps.clear();
        WizardFixture::TearDown();
    }
    static void when_open(std::function<void()> step) {
        g_steps.push_back(std::move(step));
        PostMessageA(ui_flicker_pane(), kDrive, 0, 0);
    }
};

TEST_F(FlickerSetupDialog, ShowsTheResetDefaultsAndKeepsANamedSetUp) {
    bool opened = false;
    when_open([&] {
        opened = true;
        HWND dialog = active_dialog();
        command(dialog, SETUP_LOAD_RESET);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1010), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(item_text(dialog, 1042), "30A");
        EXPECT_EQ(item_text(dialog, 1033), "10.0");
        EXPECT_EQ(item_text(dialog, 1035), "12");
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1008), static_cast<UINT>(BST_CHECKED));

        // 61 minutes times 1 makes 61 minutes, shown as 1 hour and 1 minute.
        SetDlgItemTextA(dialog, 1033, "61");
        SetDlgItemTextA(dialog, 1035, "1");
        command(dialog, MAKEWPARAM(1033, EN_CHANGE));
        EXPECT_EQ(item_text(dialog, 1040), "Total Testing Time:  1 Hour, 1 Minute");
        // The radio button and the list entry are moved off the reset values, so that loading the
        // set-up later has something to prove.
        CheckRadioButton(dialog, 1010, 1012, 1011);
        SendDlgItemMessageA(dialog, 1042, CB_SETCURSEL, 3, 0);
        // Queued ahead of the save command, which opens the name dialog and waits for it; by then
        // the active dialog is that one.
        when_open([] {
            HWND name = active_dialog();
            SetDlgItemTextA(name, 1067, "Long lamp run");
            command(name, IDOK);
        });
        command(dialog, SETUP_SAVE_NEW);
        // Puts the first radio button back, so the values checked after the next load can only
        // come from the saved set-up.
        command(dialog, SETUP_LOAD_DEFAULT);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1010), static_cast<UINT>(BST_CHECKED));
        // The name is found although its case differs from what was typed.
        const int index = flicker_custom_setup_find("LONG LAMP RUN");
        ASSERT_GE(index, 0);
        command(dialog, SETUP_LOAD_FIRST + index);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1011), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(item_text(dialog, 1042), "1A");
        EXPECT_EQ(item_text(dialog, 1033), "61");
        // Ends the dialog, which lets the SendMessageA call that opened it return.
        command(dialog, IDCANCEL);
    });
    SendMessageA(ui_flicker_pane(), WM_COMMAND, FP_SETUP, 0);
    // Without this check the test would pass even if the dialog never ran the step.
    EXPECT_TRUE(opened);
    EXPECT_FALSE(g_flicker_setup_done) << "Cancel sets nothing up";
}

} // namespace
