// Where the keys go after the clicks that disable, hide or swap the button the engineer pressed,
// against the bench: a space then sends nothing to the source, closes nothing and switches no
// page. And a control that holds the keys after Tab is drawn with its focus mark.
//
// Clicks and keys go the way the desktop delivers them (tests/support/desktop_input.h): a click
// gives the clicked button the keys, and a key goes to whatever holds them, as with the engineer.
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "immunity/dcdips_window.h"
#include "immunity/dcripple_window.h"
#include "immunity/fvar_window.h"
#include "immunity/ih_window.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/immunity/dips_window_fixture.h"
#include "tests/support/desktop_input.h"
#include "tests/support/drawn_colours.h"
#include "wizard/test_kinds.h"

namespace {

constexpr double kKeysScale = 100.0;

// Which of a window's controls are shown: the page it is on.
std::string shown_controls(HWND window) {
    std::string ids;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c)) ids += std::to_string(GetDlgCtrlID(c)) + " ";
    return ids;
}

std::string class_of(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

class KeysOnBench : public immunity_bench::ImmunityOnBench<dips_test::DipsWindowFixture> {
protected:
    void TearDown() override {
        for (HWND w : {ui_fvar_window(), ui_dips_window(), ui_dcripple_window(), ui_dcdips_window(), ui_ih_window()})
            if (w && IsWindowVisible(w)) {
                SendMessageA(w, WM_CLOSE, 0, 0);
                deliver_posted();
            }
        g_dcdips_page = DCDIPS_PAGE_SETUP;
        ImmunityOnBench::TearDown();
    }

    static HWND open_window(int kind, int step, HWND (*window)()) {
        g_test_kind = kind;
        wizard_set_step(step);
        deliver_posted();
        const HWND w = window();
        EXPECT_TRUE(IsWindowVisible(w));
        EXPECT_TRUE(desktop_input::wait_until_keys_reach(w));
        return w;
    }

    static void click(int id) {
        desktop_input::click(ui_find_control(id));
        deliver_posted();
    }

    static void space() { desktop_input::type_key(Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier, [] { deliver_posted(); }); }

    int count_of(const std::string& command) const {
        const std::vector<std::string> sent = bench->commands(0);
        return static_cast<int>(std::count(sent.begin(), sent.end(), command));
    }
};

// ---- Start Source ----

struct StartSourceCase {
    const char* name;
    int kind;
    int step;
    HWND (*window)();
    std::function<void(HWND window)> walk;  // from the window's first page to Start Source
    int start_source;
    int stop_source;
};

void press_in(HWND window, int id, int code = BN_CLICKED) {
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, code), 0);
}

void choose_in(HWND window, int id, int item) {
    SendMessageA(ui_find_control(id), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    press_in(window, id, CBN_SELENDOK);
}

const StartSourceCase kStartSourceCases[] = {
    {"Iec61000_4_28", KIND_FREQ_VAR, WIZARD_STEP_FREQUENCY_VARIATION, ui_fvar_window,
     [](HWND w) { press_in(w, 19502); }, 19551, 19555},
    {"Iec61000_4_11", KIND_DIPS_2004, WIZARD_STEP_DIPS, ui_dips_window, [](HWND w) { press_in(w, 18154); }, 18290,
     18292},
    {"Iec61000_4_17", KIND_DC_RIPPLE, WIZARD_STEP_DC_RIPPLE, ui_dcripple_window,
     [](HWND) { SetWindowTextA(ui_find_control(19305), "24"); }, 19321, 19325},
    {"Iec61000_4_29", KIND_DC_DIPS, WIZARD_STEP_DC_DIPS, ui_dcdips_window,
     [](HWND w) {
         SetWindowTextA(ui_find_control(18408), "48");
         press_in(w, 18404);
     },
     18587, 18591},
    {"Iec61000_4_13", KIND_HARM_IMMUNITY, WIZARD_STEP_HARMONICS_IMMUNITY, ui_ih_window,
     [](HWND w) {
         choose_in(w, 18724, IH_CLASS_1);
         choose_in(w, 18730, 0);
         SetWindowTextA(ui_find_control(18732), "230");
         for (int page = 0; page < 3; ++page) press_in(w, 18703);
     },
     18949, 18953},
};

class StartSourceKeys : public KeysOnBench, public testing::WithParamInterface<StartSourceCase> {};

// Start Source is disabled once the output is on, and with it go the keys: to no control, not
// to Stop Source created after it, where a space switched the output off.
TEST_P(StartSourceKeys, ASpaceAfterStartSourceSendsNothingToTheSource) {
    const StartSourceCase& c = GetParam();
    start_bench("TQA02", kKeysScale);
    const HWND window = open_window(c.kind, c.step, c.window);
    c.walk(window);
    ASSERT_TRUE(IsWindowVisible(ui_find_control(c.start_source)));
    click(c.start_source);
    ASSERT_TRUE(g_source_output_on);
    ASSERT_FALSE(IsWindowEnabled(ui_find_control(c.start_source)));
    EXPECT_EQ(GetFocus(), nullptr) << "no control holds the keys";
    EXPECT_EQ(desktop_input::keys_go_to(), window) << "they go to the window itself";

    const std::string page = shown_controls(window);
    const int offs = count_of("Output,off");
    space();
    EXPECT_TRUE(g_source_output_on);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(shown_controls(window), page);
    // Stop Source reads the relays back after its command: whatever was sent before it has
    // reached the source by the time it returns.
    press_in(window, c.stop_source);
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(count_of("Output,off"), offs + 1) << "the space sent the source nothing";
}

INSTANTIATE_TEST_SUITE_P(Windows, StartSourceKeys, testing::ValuesIn(kStartSourceCases),
                         [](const testing::TestParamInfo<StartSourceCase>& info) { return std::string(info.param.name); });

// ---- Buttons a page switch hides ----

struct PageSwitchCase {
    const char* name;
    int kind;
    int button;  // hidden by the page it opens
};

const PageSwitchCase kPageSwitchCases[] = {
    {"Iec61000_4_34Configure", KIND_DIPS_HC, 18153},
    {"Iec61000_4_11StartTesting", KIND_DIPS_2004, 18154},
};

class PageSwitchKeys : public KeysOnBench, public testing::WithParamInterface<PageSwitchCase> {};

// The clicked button is hidden with its page: the keys go to the window, not to the page's Close
// that a space would press, closing the test window with no question.
TEST_P(PageSwitchKeys, ASpaceAfterThePageSwitchClosesNothing) {
    const PageSwitchCase& c = GetParam();
    const HWND window = open_window(c.kind, WIZARD_STEP_DIPS, ui_dips_window);
    click(c.button);
    ASSERT_FALSE(IsWindowVisible(ui_find_control(c.button)));
    EXPECT_EQ(GetFocus(), window) << "the hidden button's parent holds the keys";
    EXPECT_EQ(desktop_input::keys_go_to(), window);
    const std::string page = shown_controls(window);
    space();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(shown_controls(window), page);
}

INSTANTIATE_TEST_SUITE_P(Dips, PageSwitchKeys, testing::ValuesIn(kPageSwitchCases),
                         [](const testing::TestParamInfo<PageSwitchCase>& info) { return std::string(info.param.name); });

// ---- The wizard ----

class WizardKeys : public KeysOnBench {
protected:
    void SetUp() override {
        KeysOnBench::SetUp();
        ASSERT_TRUE(desktop_input::wait_until_keys_reach(g_wizard_window));
    }

    // A space after the click leaves the wizard on its step and page.
    void expect_a_space_switches_nothing() {
        const int step = g_wizard_step;
        const std::string page = shown_controls(ui_wizard_child_pane());
        EXPECT_NE(class_of(desktop_input::keys_go_to()), "Button") << "no button holds the keys";
        space();
        EXPECT_EQ(g_wizard_step, step);
        EXPECT_EQ(shown_controls(ui_wizard_child_pane()), page);
    }
};

TEST_F(WizardKeys, ASpaceAfterNewConfigurationSwitchesNoPage) {
    click(WELCOME_NEW_CONFIG);
    ASSERT_EQ(g_wizard_step, WIZARD_STEP_EUT);
    EXPECT_EQ(GetFocus(), ui_wizard_child_pane()) << "the page area holds the keys of its hidden button";
    expect_a_space_switches_nothing();
}

TEST_F(WizardKeys, ASpaceAfterATestTypeButtonSwitchesNoPage) {
    wizard_set_step(WIZARD_STEP_TEST_SETUP);
    deliver_posted();
    ASSERT_TRUE(IsWindowVisible(ui_find_control(17411)));
    click(17411);
    ASSERT_FALSE(IsWindowVisible(ui_find_control(17411))) << "the kind's settings page took its place";
    expect_a_space_switches_nothing();
}

// ---- The focus mark ----

class FocusMarks : public KeysOnBench {
protected:
    // Tab as the program's loop gives it: its accelerator becomes the window's focus command.
    static void deliver_as_the_program() {
        const HACCEL accelerators = LoadAcceleratorsA(g_hinstance, MAKEINTRESOURCEA(100));
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            if (TranslateAcceleratorA(accelerator_target(msg.hwnd), accelerators, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    static void tab() { desktop_input::type_key(Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier, deliver_as_the_program); }

    // Tabs until the control holds the keys (false once Tab has gone round every control).
    static bool tab_to(int id) {
        for (int presses = 0; presses < kMostTabStops; ++presses) {
            if (GetFocus() == ui_find_control(id)) return true;
            tab();
        }
        return GetFocus() == ui_find_control(id);
    }

    QImage draw(HWND top, const std::string& name) {
        const std::string path = dir_.filePath(QString::fromStdString(name + ".png")).toStdString();
        EXPECT_TRUE(platform::render_window_png(top, path));
        return QImage(QString::fromStdString(path));
    }

    // The control holds the keys after Tab and is drawn with its mark; it loses the mark with
    // the keys, Tab taking them on.
    void expect_marked_after_tab(HWND top, int id, int min_dots, const std::string& name) {
        // Tab walks from wherever the keys are: the box the test clicked, or the window itself.
        ASSERT_TRUE(tab_to(id)) << id;
        const QImage marked = draw(top, name + "_focused");
        tab();
        ASSERT_NE(GetFocus(), ui_find_control(id));
        const QImage plain = draw(top, name + "_left");
        EXPECT_GE(drawn_colours::dark_pixels_added(plain, marked, drawn_colours::place(top, ui_find_control(id))),
                  min_dots)
            << name;
    }

    static constexpr int kMostTabStops = 60;
    QTemporaryDir dir_;
};

TEST_F(FocusMarks, AButtonACheckBoxAndARadioButtonShowTheKeysAfterTab) {
    const HWND fvar = open_window(KIND_FREQ_VAR, WIZARD_STEP_FREQUENCY_VARIATION, ui_fvar_window);
    click(19507);  // the EUT Type box
    expect_marked_after_tab(fvar, 19502, 100, "fvar_next_button");
    SendMessageA(fvar, WM_CLOSE, 0, 0);
    deliver_posted();

    const HWND dips = open_window(KIND_DIPS_2004, WIZARD_STEP_DIPS, ui_dips_window);
    press_in(dips, 18153);  // Configure
    click(18180);  // the EUT Type box
    // Tab enters the class group at the class chosen, not at the group's first button.
    const int classes[] = {18168, 18169, 18170, 18171};
    const int* chosen = std::find_if(std::begin(classes), std::end(classes), [](int id) {
        return SendMessageA(ui_find_control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    });
    ASSERT_NE(chosen, std::end(classes));
    ASSERT_NE(*chosen, classes[0]) << "the first button would take the keys by its tab stop alone";
    expect_marked_after_tab(dips, *chosen, 40, "dips_class_radio");
    SendMessageA(dips, WM_CLOSE, 0, 0);
    deliver_posted();

    const HWND ih = open_window(KIND_HARM_IMMUNITY, WIZARD_STEP_HARMONICS_IMMUNITY, ui_ih_window);
    ASSERT_TRUE(IsWindowVisible(ui_find_control(18728)));
    click(18732);  // the voltage box
    expect_marked_after_tab(ih, 18728, 100, "ih_order_check");
}

// A window holds its own keys when it opens and once the control that held them is disabled: Tab
// then starts the walk at its first tab stop, so the engineer carries on by keyboard.
TEST_F(FocusMarks, TabInAWindowHoldingItsOwnKeysGoesToItsFirstTabStop) {
    start_bench("TQA02", kKeysScale);
    const HWND fvar = open_window(KIND_FREQ_VAR, WIZARD_STEP_FREQUENCY_VARIATION, ui_fvar_window);
    const auto expect_tab_reaches_a_tab_stop = [fvar](const char* when) {
        ASSERT_EQ(desktop_input::keys_go_to(), fvar) << when;
        tab();
        const HWND focused = GetFocus();
        ASSERT_TRUE(focused && IsChild(fvar, focused)) << when;
        EXPECT_EQ(desktop_input::keys_go_to(), focused) << when;
        EXPECT_NE(GetWindowLongA(focused, GWL_STYLE) & WS_TABSTOP, 0) << when;
        EXPECT_TRUE(IsWindowVisible(focused) && IsWindowEnabled(focused)) << when;
    };
    expect_tab_reaches_a_tab_stop("on opening");
    press_in(fvar, 19502);
    click(19551);  // Start Source, disabled once the output is on
    ASSERT_TRUE(g_source_output_on);
    expect_tab_reaches_a_tab_stop("after Start Source");
    EXPECT_NE(GetFocus(), ui_find_control(19551));
    press_in(fvar, 19555);  // Stop Source
}

// A click leaves the keys on the button clicked, whatever it becomes: Begin, now Cancel, keeps
// them and shows it, the keyboard having been used in the window.
TEST_F(FocusMarks, BeginKeepsTheKeysAsCancelAndShowsThem) {
    start_bench("TQA02", kKeysScale);
    const HWND fvar = open_window(KIND_FREQ_VAR, WIZARD_STEP_FREQUENCY_VARIATION, ui_fvar_window);
    press_in(fvar, 19502);
    click(19551);  // Start Source
    ASSERT_TRUE(g_source_output_on);
    space();
    const HWND begin = ui_find_control(19556);
    desktop_input::click(begin);
    deliver_posted();
    ASSERT_EQ(text(19556), "Cancel");
    EXPECT_EQ(GetFocus(), begin);
    EXPECT_EQ(desktop_input::keys_go_to(), begin);
    const QImage marked = draw(fvar, "fvar_cancel_focused");
    SetFocus(fvar);
    const QImage plain = draw(fvar, "fvar_cancel_left");
    EXPECT_GE(drawn_colours::dark_pixels_added(plain, marked, drawn_colours::place(fvar, begin)), 100);
    press_in(fvar, 19556);  // Cancel
}

// A step tab clicked in a wizard where the keyboard has been used holds the keys and shows it.
TEST_F(FocusMarks, AClickedStepTabShowsTheKeysOnceTheKeyboardIsUsed) {
    ASSERT_TRUE(desktop_input::wait_until_keys_reach(g_wizard_window));
    const HWND tab_button = ui_find_control(STEP_BUTTON_WELCOME);
    ASSERT_TRUE(IsWindowEnabled(tab_button));
    tab();
    desktop_input::click(tab_button);
    deliver_posted();
    ASSERT_EQ(GetFocus(), tab_button);
    const QImage marked = draw(g_wizard_window, "step_tab_clicked");
    SetFocus(ui_wizard_child_pane());
    const QImage plain = draw(g_wizard_window, "step_tab_left");
    EXPECT_GE(drawn_colours::dark_pixels_added(plain, marked, drawn_colours::place(g_wizard_window, tab_button)), 150);
}

}  // namespace
