// The harmonics pane's "Set Up" against the bench: a named set-up saved and loaded again through
// the "Harmonics Setup" and "Save Setup" dialogs, and the set-up commands the analyser receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/comment_table.h"
#include "app/settings.h"
#include "app/startup.h"
#include "comms/comms.h"
#include "panes/harm_pane.h"
#include "panes/saved_setups.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/support/dialog_items.h"

namespace {

using namespace dialog_items;

// Posted to the pane before a modal dialog opens; it arrives while the dialog's loop runs.
constexpr UINT kDrive = WM_APP + 41;
// Steps run first in, first out, one for each kDrive message, so every push needs its own post.
std::vector<std::function<void()>> g_steps;
WNDPROC g_pane_proc = nullptr;

// Stands in for the pane's own window procedure. A kDrive message runs the oldest waiting step;
// every other message, and a kDrive that finds no step waiting, goes on to the procedure kept in
// g_pane_proc.
LRESULT CALLBACK driving_pane_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kDrive && !g_steps.empty()) {
        // The step is copied out and removed before it runs, because it may queue another step and
        // open a second dialog. That dialog's loop re-enters this procedure, which must then find
        // the new step at the front.
        auto step = g_steps.front();
        g_steps.erase(g_steps.begin());
        step();
        return 0;
    }
    return CallWindowProcA(g_pane_proc, window, message, wparam, lparam);
}

// Finds the dialog as the parent of the control with the focus, so it relies on the focus being on
// a direct child of the dialog. With no focus it falls back to the thread's active window.
HWND active_dialog() {
    HWND focus = GetFocus();
    return focus ? GetParent(focus) : GetActiveWindow();
}

// A missing section or key reads as an empty string, so it shows up as a failed comparison.
std::string ini_value(const char* section, const char* key) {
    char text[128] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, g_settings_ini_path);
    return text;
}

class HarmSetupDialogs : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The call returns the procedure it replaces, which is needed both to pass messages on and
        // to restore the pane in TearDown.
        g_pane_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(ui_harmonics_pane(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(driving_pane_proc)));
        start_bench("supply mains\neut resistive power=500\n");
    }
    void TearDown() override {
        SetWindowLongPtrA(ui_harmonics_pane(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pane_proc));
        // A step left over would hold references to locals of a test that has ended.
        g_steps.clear();
        g_harm_setup_done = false;
        stop_bench();
        WizardFixture::TearDown();
    }

    // Runs step while the next modal dialog is open.
    static void when_open(std::function<void()> step) {
        // Call this before the message that opens the dialog, since that send does not return
        // until the dialog has closed.
        g_steps.push_back(std::move(step));
        PostMessageA(ui_harmonics_pane(), kDrive, 0, 0);
    }
};

TEST_F(HarmSetupDialogs, ANamedSetUpIsSavedLoadedAgainAndSentToTheAnalyser) {
    HWND setup_dialog = nullptr;
    when_open([&] {
        setup_dialog = active_dialog();
        // A failed ASSERT leaves only this step, so the test body checks the handle again
        // afterwards.
        ASSERT_NE(setup_dialog, nullptr);
        // A fresh settings file shows the built-in defaults.
        EXPECT_EQ(IsDlgButtonChecked(setup_dialog, 1048), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(item_text(setup_dialog, 1061), "3A");
        EXPECT_EQ(item_text(setup_dialog, 1056), "2300");
        CheckRadioButton(setup_dialog, 1048, 1051, 1050);
        // CheckRadioButton only moves the mark and notifies nobody, so the command is sent as well
        // for the dialog to act on the choice.
        command(setup_dialog, 1050);
        CheckRadioButton(setup_dialog, 1054, 1055, 1055);
        command(setup_dialog, 1055);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(setup_dialog, 1057)));
        SetDlgItemTextA(setup_dialog, 1056, "1500.5");
        SetDlgItemTextA(setup_dialog, 1057, "6.5");
        SetDlgItemTextA(setup_dialog, 1058, "0.9");
        SendDlgItemMessageA(setup_dialog, 1061, CB_SETCURSEL, 7, 0);

        // Save / New...: "Save Setup" names it.
        when_open([] {
            HWND name_dialog = active_dialog();
            EXPECT_EQ(item_text(name_dialog, 1067), "Custom Setup 1");
            SetDlgItemTextA(name_dialog, 1067, "Test");
            command(name_dialog, IDOK);  // four characters: refused
            SetDlgItemTextA(name_dialog, 1067, "Bench class C");
            command(name_dialog, IDOK);
        });
        command(setup_dialog, SETUP_SAVE_NEW);
        EXPECT_EQ(ini_value("HarmonicsCustom0", "SetupName"), "Bench class C");
        // The named section keeps the fraction, while the Harmonics section below holds 1500 for
        // the same 1500.5.
        EXPECT_EQ(ini_value("HarmonicsCustom0", "Watts"), "1500.500000");
        command(setup_dialog, SETUP_SAVE_DEFAULT);
        EXPECT_EQ(ini_value("Harmonics", "Watts"), "1500");
        EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetMenu(setup_dialog), 1)), 4) << "Load lists the new name";

        // Back to the defaults, then the named set-up again.
        command(setup_dialog, SETUP_LOAD_RESET);
        EXPECT_EQ(IsDlgButtonChecked(setup_dialog, 1048), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(ini_value("Harmonics", "Class"), "0");
        command(setup_dialog, SETUP_LOAD_FIRST);
        EXPECT_EQ(IsDlgButtonChecked(setup_dialog, 1050), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(setup_dialog, 1055), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(item_text(setup_dialog, 1056), "1500.500000");
        EXPECT_EQ(item_text(setup_dialog, 1061), "10A");
        command(setup_dialog, 1066);
    });
    SendMessageA(ui_harmonics_pane(), WM_COMMAND, HP_SETUP, 0);

    ASSERT_NE(setup_dialog, nullptr);
    EXPECT_TRUE(g_harm_setup_done);
    // Both values count from one: button 1050 is third from 1048, giving 3, and list index 7 gives
    // 8, the number in the CH2 range command.
    EXPECT_EQ(g_harm_pane.setup.cls, 3);
    EXPECT_EQ(g_harm_pane.setup.current_range, 8);
    // Exactly two boxes: the refused name, then a single "Setup Saved" for the two saves together.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Setup name Test is too short\nMin length: 5 chars");
    EXPECT_EQ(boxes[1].text, "Setup Saved");
    // The bench logs what it has read; the last command may still be on its way.
    auto has_last = [this] {
        const std::vector<std::string> c = bench->commands(0, true);
        return std::find(c.begin(), c.end(), "RANGE,CH2,MANUAL,8") != c.end();
    };
    wait_until(has_last, 10000);
    const std::vector<std::string> sent = bench->commands(0, true);
    for (const char* command : {"IEC610,CLASSC,SPECIF,1500.500000,6.500000,0.900000", "RANGE,CH1,MANUAL,7",
                                "RANGE,CH2,MANUAL,8"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), command), sent.end()) << command;
}

TEST_F(HarmSetupDialogs, ACommentOnTheShownRecordIsAddedAndThenReplaced) {
    g_harmonics_comments.clear();
    for (const char* text : {"Lamp flickered", "Lamp flickered twice"}) {
        std::string label;
        when_open([&] {
            HWND dialog = active_dialog();
            // The label is read while the dialog exists and compared after it has closed.
            label = item_text(dialog, 1072);
            SetDlgItemTextA(dialog, 1071, text);
            command(dialog, IDOK);
        });
        SendMessageA(ui_harmonics_pane(), WM_COMMAND, HP_COMMENT, 0);
        // The label counts records from one, the table from zero: "Comment at 1:" is stored under
        // 0.
        EXPECT_EQ(label, "Comment at 1:");
        char stored[CommentTable::TEXT_SIZE] = {};
        ASSERT_TRUE(g_harmonics_comments.lookup(0, stored));
        EXPECT_STREQ(stored, text);
    }
    // Two passes on one record leave one entry, so the second text replaced the first.
    EXPECT_EQ(g_harmonics_comments.count(), 1);
    // The style bit is the marker's own; IsWindowVisible would also depend on its parent windows
    // being shown.
    EXPECT_NE(GetWindowLongPtrA(ui_find_control(HR_COMMENT_MARKER), GWL_STYLE) & WS_VISIBLE, 0);
    g_harmonics_comments.clear();
}

} // namespace
