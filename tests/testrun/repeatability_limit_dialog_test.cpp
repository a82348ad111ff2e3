// The "Repeatability Limit" dialog: the limit in force chosen at opening, only Continue ends it,
// and a loaded test's stored choice stands out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "app/ui_fonts.h"
#include "files/file_services.h"
#include "testrun/repeatability.h"
#include "testrun/repeatability_limit_dialog.h"
#include "tests/support/desktop_input.h"
#include "tests/testrun/dialog_driver.h"

using namespace dialog_driver;

namespace {

// The limits and the loaded-test flag are program globals, so each test must leave them fit for
// the next: both limits are put back as saved, while the flag simply returns to false.
class RepeatabilityLimitDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ui_create_fonts(nullptr);
        saved_limit_ = g_repeatability_limit;
        saved_loaded_ = g_repeatability_limit_stored;
    }
    void TearDown() override {
        g_repeatability_limit = saved_limit_;
        g_repeatability_limit_stored = saved_loaded_;
        g_test_from_file = false;
    }
    // WM_GETFONT hands back the handle the control was given, so it can be compared with the
    // entries of g_fonts; no new font is made and nothing has to be freed.
    static HFONT font_of(HWND d, int id) {
        return reinterpret_cast<HFONT>(SendDlgItemMessageA(d, id, WM_GETFONT, 0, 0));
    }

private:
    double saved_limit_ = 0.05;
    double saved_loaded_ = 0.05;
};

TEST_F(RepeatabilityLimitDialog, OpensOnTheLimitInForceAndOnlyContinueEndsIt) {
    struct Case {
        double limit;
        int click_radio;  // 0: leave the choice as it opened
        bool met_ticked, not_met_ticked;
        double after;
    };
    // The first two rows show that Continue alone keeps either limit. The last two start on one
    // limit and click the other choice, so the new value can come from that click alone.
    const Case cases[] = {
        {0.05, 0, true, false, 0.05},
        {0.1, 0, false, true, 0.1},
        {0.05, REPEATABILITY_LIMIT_NOT_MET_CHOICE, true, false, 0.1},
        {0.1, REPEATABILITY_LIMIT_MET_CHOICE, false, true, 0.05},
    };
    for (const Case& c : cases) {
        g_repeatability_limit = c.limit;
        bool met = false, not_met = false, still_open = false;
        std::string question, conditions;
        const INT_PTR result = run(REPEATABILITY_LIMIT_DIALOG, repeatability_limit_dlgproc, [&](HWND d) {
            met = ticked(d, REPEATABILITY_LIMIT_MET_CHOICE);
            not_met = ticked(d, REPEATABILITY_LIMIT_NOT_MET_CHOICE);
            question = text_of(d, 1383);
            conditions = text_of(d, 1384);
            // Escape reaches a dialog as this command, so sending it needs no keyboard. Had either
            // message ended the dialog, the window would no longer be visible at the check below.
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);  // Escape
            SendMessageA(d, WM_CLOSE, 0, 0);
            still_open = IsWindowVisible(d) != FALSE;
            if (c.click_radio) click(d, c.click_radio);
            click(d, IDOK);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(met, c.met_ticked) << c.limit;
        EXPECT_EQ(not_met, c.not_met_ticked) << c.limit;
        EXPECT_TRUE(still_open);
        EXPECT_EQ(g_repeatability_limit, c.after) << c.limit << " " << c.click_radio;
        EXPECT_EQ(question.rfind("Section C.16.2 in the IEC61000-3-2 standard", 0), 0u) << question;
        EXPECT_EQ(conditions.rfind("The climactic conditions are considered strongly controlled", 0), 0u);
    }
}

TEST_F(RepeatabilityLimitDialog, ALoadedTestsStoredChoiceStandsOut) {
    g_test_from_file = true;
    // The stored limit differs from the one in force, so the fonts show which of the two they
    // follow: 0.1 gives the not-met choice g_fonts[1], though 0.05 is in force.
    g_repeatability_limit_stored = 0.1;
    g_repeatability_limit = 0.05;
    HFONT met = nullptr, not_met = nullptr;
    bool rendered = false;
    run(REPEATABILITY_LIMIT_DIALOG, repeatability_limit_dlgproc, [&](HWND d) {
        met = font_of(d, REPEATABILITY_LIMIT_MET_CHOICE);
        not_met = font_of(d, REPEATABILITY_LIMIT_NOT_MET_CHOICE);
        rendered = platform::render_window_png(d, png_path("repeatability_limit_dialog"));
        click(d, IDOK);
    });
    EXPECT_EQ(met, g_fonts[0]);
    EXPECT_EQ(not_met, g_fonts[1]);
    EXPECT_TRUE(rendered);
    // Showing the stored choice must not adopt it: Continue keeps 0.05.
    EXPECT_EQ(g_repeatability_limit, 0.05);
}

// The limit that decides PASS or FAIL survives a space pressed where the keys are: they start on
// the checked choice, and Tab and Shift+Tab come back to it, not to the group's first button.
TEST_F(RepeatabilityLimitDialog, TheKeysStayOnTheCheckedLimitSoASpaceKeepsIt) {
    struct Case {
        double limit;
        int checked;
    };
    for (const Case& c : {Case{0.05, REPEATABILITY_LIMIT_MET_CHOICE}, Case{0.1, REPEATABILITY_LIMIT_NOT_MET_CHOICE}}) {
        SCOPED_TRACE(c.limit);
        g_repeatability_limit = c.limit;
        // Stays empty if the keys never reach the dialog, as the ASSERT leaves the lambda but not
        // the test; the comparison at the end then fails as well.
        std::vector<int> focus;  // on opening, after Tab round, after Shift+Tab round
        run(REPEATABILITY_LIMIT_DIALOG, repeatability_limit_dlgproc, [&](HWND d) {
            ASSERT_TRUE(desktop_input::wait_until_keys_reach(d));
            focus.push_back(GetDlgCtrlID(GetFocus()));
            desktop_input::tab();  // Continue
            // Tab treats the radio group as one stop, so two presses go to Continue and back.
            desktop_input::tab();
            focus.push_back(GetDlgCtrlID(GetFocus()));
            desktop_input::tab(true);
            desktop_input::tab(true);
            focus.push_back(GetDlgCtrlID(GetFocus()));
            // Space checks the radio button that has the focus. With the keys on the other button,
            // 0.1 would turn into 0.05 or the reverse, and the comparison after the dialog would
            // fail.
            desktop_input::space();
            if (c.checked == REPEATABILITY_LIMIT_NOT_MET_CHOICE) {
                EXPECT_TRUE(platform::render_window_png(d, png_path("repeatability_limit_keys")));
            }
            click(d, IDOK);
        });
        EXPECT_EQ(focus, (std::vector<int>{c.checked, c.checked, c.checked}));
        EXPECT_EQ(g_repeatability_limit, c.limit);
    }
}

}  // namespace
