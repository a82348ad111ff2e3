// The wizard frame: step switching, the step bar, the page area and the close.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/animated_button.h"
#include "tests/support/scripted_peer.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

using wizard_test::WizardFixture;

// Step bar buttons in one fixed order for the enabled/visible strings below.
#define STEP_BUTTONS                                                                                     \
    {STEP_BUTTON_SETUP, STEP_BUTTON_SETUP_FLICKER, STEP_BUTTON_SETUP_HARMONICS, STEP_BUTTON_INSTRUMENT, \
     STEP_BUTTON_SOURCE, STEP_BUTTON_EUT, STEP_BUTTON_WELCOME}

// A short name that keeps the table rows readable. It is also the value the fixture's reset gives
// g_step_flags.
constexpr int IEC = STEP_STANDARD_IEC;

// Base of the frame tests. A test sets g_test_kind and g_standard_set, moves with wizard_set_step
// or a step bar command, and then reads g_wizard_step, g_step_flags and the buttons. The globals
// must be set before the move, because the move works out flags and buttons from them. Button
// states are compared as strings in STEP_BUTTONS order: three setup buttons, instrument, source,
// equipment, Welcome.
class WizardFrameTest : public WizardFixture {};

TEST_F(WizardFrameTest, StartsOnTheWelcomePageWithOnlyTestSetupAndWelcomeReachable) {
    EXPECT_EQ(g_wizard_step, 0);
    EXPECT_EQ(g_step_flags, IEC);
    EXPECT_TRUE(IsWindowVisible(g_wizard_window));
    EXPECT_TRUE(visible(WELCOME_TITLE));
    EXPECT_TRUE(visible(WELCOME_LOG_SWITCH));
    // Only the plain Test Setup button shows; nothing before step 2 but Welcome is open.
    EXPECT_EQ(shown({STEP_BUTTON_SETUP, STEP_BUTTON_SETUP_FLICKER, STEP_BUTTON_SETUP_HARMONICS}), "100");
    // The single 1 is Welcome, the last in the list. The plain Test Setup button is shown at this
    // point but disabled.
    EXPECT_EQ(enabled_of(STEP_BUTTONS), "0000001");
}

TEST_F(WizardFrameTest, CreationRemovesOnlyTheNumberedHarmonicsCaches) {
    const auto& seeded = wizard_test::program_start().seeded_files;
    // The list was filled once, when the program started. If it were empty, the loop below would
    // pass without checking a single file.
    ASSERT_FALSE(seeded.empty());
    for (const auto& [name, still_there] : seeded) {
        // The removed names carry a number from 1 to 99 without a leading zero. 0, 100, 07 and -1
        // stay, as do the name with a capital H, the one ending in .old and the one with no
        // number.
        const bool cache = name == "harmonfile1.dat" || name == "harmonfile42.dat" || name == "harmonfile99.dat";
        EXPECT_EQ(still_there, !cache) << name;
    }
}

// One row: the state before, the step asked for, and what the wizard shows after.
struct StepCase {
    const char* what;
    int kind;
    int standard_set;
    bool source_reached;
    int from_step;
    int step;
    // May also be a request instead of a real step: -1 redraws, -2 goes to the last step and 20
    // enters a loaded setup. For those rows want_step differs from step.
    int want_step;
    int want_flags;
    bool want_welcome_shown;
    const char* want_enabled;  // STEP_BUTTONS order
};

// Adds the row as a parameter to the frame fixture, so each row runs as a test of its own with a
// freshly reset wizard.
class StepTable : public WizardFrameTest, public testing::WithParamInterface<StepCase> {};

TEST_P(StepTable, StepFlagsPagesAndButtons) {
    const StepCase& c = GetParam();
    g_test_kind = c.kind;
    g_standard_set = c.standard_set;
    // Comes after the kind and standard, which the step reads, and before the reached mark is
    // written, because entering a step can change that mark itself.
    wizard_set_step(c.from_step);
    g_wizard_source_step_reached = c.source_reached;
    wizard_set_step(c.step);
    EXPECT_EQ(g_wizard_step, c.want_step);
    EXPECT_EQ(g_wizard_last_step, c.want_step);
    // Flag values with the top bit set are negative as int, so both sides are compared as
    // unsigned. An example from the table: harmonics above 16 A give 0xB0000014 for IEC with three
    // phases, made of 0x80000000 for IEC, 0x20000000 for three phases, 0x10000000 for above 16 A,
    // and 0x14 for the harmonics settings page.
    EXPECT_EQ(static_cast<unsigned>(g_step_flags), static_cast<unsigned>(c.want_flags));
    EXPECT_EQ(visible(WELCOME_NEW_CONFIG), c.want_welcome_shown);
    // For the "source" row the string is "1110111": the fourth digit, instrument, is still closed,
    // while setup, source, equipment and Welcome are open.
    EXPECT_EQ(enabled_of(STEP_BUTTONS), c.want_enabled);
}

// The flags of a row entering steps 2 to 4 are whatever steps 0 and 1 left: the IEC bit.
const StepCase kStepCases[] = {
    {"welcome", KIND_NONE, STANDARD_IEC, false, 0, 0, 0, IEC, true, "0000001"},
    {"eut", KIND_NONE, STANDARD_IEC, false, 0, 1, 1, IEC, false, "0000011"},
    {"setup", KIND_NONE, STANDARD_IEC, false, 1, 2, 2, IEC, false, "1110011"},
    {"source", KIND_HARM_2018, STANDARD_IEC, false, 2, 3, 3, IEC, false, "1110111"},
    {"instrument", KIND_HARM_2018, STANDARD_IEC, false, 3, 4, 4, IEC, false, "1111111"},
    {"back to eut keeps source reachable", KIND_HARM_2018, STANDARD_IEC, true, 4, 1, 1, IEC, false, "1110111"},
    {"back to welcome keeps source reachable", KIND_HARM_2018, STANDARD_IEC, true, 3, 0, 0, IEC, true, "1110111"},
    {"no kind forgets the source page", KIND_NONE, STANDARD_IEC, true, 3, 0, 0, IEC, true, "0000001"},
    {"redraw keeps the step", KIND_HARM_2018, STANDARD_IEC, false, 3, -1, 3, IEC, false, "1110111"},
    {"last step", KIND_HARM_2018, STANDARD_IEC, false, 2, -2, 2, IEC, false, "1110011"},
    {"steps 0 and 1 drop the JIS bit", KIND_NONE, STANDARD_JIS, false, 0, 1, 1, IEC, false, "0000011"},
    {"loaded harmonics, 3 phase, above 16 A", KIND_HARM_HC_2011_3PH, STANDARD_IEC, false, 0, 20, 2,
     static_cast<int>(0xB0000014u), false, "1110011"},
    {"loaded single-phase flicker, JIS", KIND_FLICKER_2013, STANDARD_JIS, false, 0, 20, 2, 0x40000024, false,
     "1110011"},
    {"loaded immunity kind: kind selection", KIND_DIPS_2004, STANDARD_IEC, false, 0, 20, 2, IEC, false, "1110011"},
    {"loaded immunity kind, BS EN: no bit", KIND_DIPS_2004, STANDARD_BSEN, false, 0, 20, 2, 0, false, "1110011"},
    {"loaded flicker simulation", KIND_FLICKER_SIMULATION, STANDARD_JIS, false, 0, 20, 2, 0x40000042, false,
     "1110011"},
    {"no step 10: stored, every page hidden", KIND_NONE, STANDARD_IEC, false, 0, 10, 10, IEC, false, "1111111"},
    {"step 17 likewise", KIND_NONE, STANDARD_JIS, false, 1, 17, 17, IEC, false, "1111111"},
    {"dips window, 3 phase", KIND_DIPS_2004_3PH, STANDARD_JIS, false, 3, 6, 6, static_cast<int>(0xA0000000u),
     false, "1111111"},
    {"dips window, 1 phase", KIND_DIPS_2004, STANDARD_JIS, false, 3, 6, 6, IEC, false, "1111111"},
    {"DC dips window", KIND_DC_DIPS_3PH, STANDARD_JIS, false, 3, 7, 7, IEC, false, "1111111"},
    {"frequency variation window", KIND_FREQ_VAR, STANDARD_JIS, false, 3, 13, 13, IEC, false, "1111111"},
};

// Test names may not contain spaces or punctuation, so those turn into underscores: "dips window,
// 3 phase" becomes "dips_window__3_phase". Two descriptions that differ only in punctuation would
// collide, and names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Steps, StepTable, testing::ValuesIn(kStepCases), [](const auto& info) {
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // have.
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(WizardFrameTest, ForwardAndBackShowsOnePageAtATime) {
    // Without a kind, the way back to Welcome would forget the source page, and the checks at the
    // end would fail.
    g_test_kind = KIND_HARM_2018;
    for (const int step : {1, 2, 3, 4, 3, 2, 1, 0}) {
        wizard_set_step(step);
        EXPECT_EQ(g_wizard_step, step);
        EXPECT_EQ(visible(WELCOME_TITLE), step == 0) << step;
        EXPECT_EQ(visible(WELCOME_LOAD_TEST), step == 0) << step;
        EXPECT_EQ(visible(17400), step == 2) << step;  // the Test Setup page's title
    }
    // Having reached the AC-source page, going back keeps it reachable.
    EXPECT_TRUE(g_wizard_source_step_reached);
    // Instrument, the fourth digit, is closed again although step 4 was visited. The source page
    // is the one whose visit is remembered.
    EXPECT_EQ(enabled_of(STEP_BUTTONS), "1110111");
}

TEST_F(WizardFrameTest, TheTestSetupButtonFollowsTheTestKind) {
    struct Case {
        int kind;
        int flags;
        const char* shown;  // 17000, 17001, 17002
    };
    const Case cases[] = {
        {KIND_NONE, IEC, "100"},
        {KIND_HARM_2018, IEC, "001"},
        {KIND_FLICKER_2013_3PH, IEC, "010"},
        {KIND_NONE, IEC | STEP_FLICKER, "010"},
        {KIND_NONE, IEC | STEP_HARMONICS, "001"},
        {KIND_HARM_2018, IEC | STEP_FLICKER, "010"},  // flicker is asked first
        {KIND_DIPS_2004, IEC, "100"},
    };
    for (const Case& c : cases) {
        g_test_kind = c.kind;
        g_step_flags = c.flags;
        // A redraw keeps the step and the flags just set by hand. Entering step 0 or 1 would
        // rewrite the flags, and the rows with STEP_FLICKER or STEP_HARMONICS would test nothing.
        wizard_set_step(WIZARD_STEP_REDRAW);
        // Either the kind or a flag can select the button. In the row with a harmonics kind and
        // the flicker flag, the flicker button wins.
        EXPECT_EQ(shown({STEP_BUTTON_SETUP, STEP_BUTTON_SETUP_FLICKER, STEP_BUTTON_SETUP_HARMONICS}), c.shown)
            << c.kind << " " << c.flags;
    }
}

TEST_F(WizardFrameTest, TheTestStepOpensTheTestWindowInPlaceOfTheWizard) {
    g_test_kind = KIND_HARM_2018;
    wizard_set_step(WIZARD_STEP_INSTRUMENT);
    // Drops messages from the earlier step, so the check below counts those of the test step
    // alone. The fixture has marked the analyser as not connected.
    boxes.clear();
    wizard_set_step(WIZARD_STEP_HARMONICS_FLICKER_TEST);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_HARMONICS_FLICKER_TEST);
    EXPECT_TRUE(IsWindowVisible(ui_wizard_test_window()));
    EXPECT_FALSE(IsWindowVisible(g_wizard_window));
    EXPECT_TRUE(boxes.empty()) << "without an analyser nothing is asked";

    // Closing the test window brings the wizard back.
    SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(ui_wizard_test_window()));
    EXPECT_TRUE(IsWindowVisible(g_wizard_window));
}

TEST_F(WizardFrameTest, ReturningToAStoredTestStepOpensTheTestAgain) {
    g_test_kind = KIND_HARM_2018;
    g_wizard_step = WIZARD_STEP_HARMONICS_FLICKER_TEST;  // as a test window that opened leaves it
    g_wizard_last_step = WIZARD_STEP_HARMONICS_FLICKER_TEST;
    boxes.clear();
    // Takes its target from g_wizard_last_step. Setting both globals by hand gives the stored
    // state without opening the test window first.
    wizard_set_step(WIZARD_STEP_LAST);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_HARMONICS_FLICKER_TEST);
    EXPECT_TRUE(IsWindowVisible(ui_wizard_test_window())) << "the test window was asked again";
    EXPECT_FALSE(visible(WELCOME_NEW_CONFIG));
    // The fixture's reset shows the wizard again but does not close the test window, so the test
    // has to do it or the window would stay open for the next one.
    SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
}

TEST_F(WizardFrameTest, StepBarCommandsRebuildStepFlagsForTheTestSetupPage) {
    struct Case {
        const char* what;
        int from_step;
        int kind;
        int standard_set;
        int button;
        int want_flags;
        int want_kind;
    };
    const Case cases[] = {
        {"on the page: back to the kind selection", 2, KIND_HARM_2018, STANDARD_IEC, STEP_BUTTON_SETUP_HARMONICS, IEC,
         KIND_NONE},
        {"from the instrument page, 3 phase flicker", 4, KIND_FLICKER_2013_3PH, STANDARD_IEC,
         STEP_BUTTON_SETUP_FLICKER, static_cast<int>(0xA0000024u), KIND_FLICKER_2013_3PH},
        {"from the source page, above 16 A harmonics, JIS", 3, KIND_HARM_HC_2011, STANDARD_JIS,
         STEP_BUTTON_SETUP_HARMONICS, 0x50000014, KIND_HARM_HC_2011},
        {"from the source page, immunity: kind selection", 3, KIND_DIPS_2004, STANDARD_IEC, STEP_BUTTON_SETUP, IEC,
         KIND_DIPS_2004},
        {"from the equipment page: no standard bit", 1, KIND_NONE, STANDARD_IEC, STEP_BUTTON_SETUP, 0, KIND_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_test_kind = c.kind;
        g_standard_set = c.standard_set;
        // Sets the starting page after the kind and standard. Where the button is pressed matters:
        // on the Test Setup page itself it clears the kind, from the other pages in the table the
        // kind is kept.
        wizard_set_step(c.from_step);
        step_bar_command(c.button);
        EXPECT_EQ(g_wizard_step, WIZARD_STEP_TEST_SETUP);
        // The flags are built anew and not added to the old ones. On the equipment page they hold
        // the IEC bit, yet the button there leaves 0. Three-phase IEC flicker gives 0xA0000024:
        // 0x80000000 + 0x20000000 + 0x24.
        EXPECT_EQ(static_cast<unsigned>(g_step_flags), static_cast<unsigned>(c.want_flags));
        EXPECT_EQ(g_test_kind, c.want_kind);
    }
}

TEST_F(WizardFrameTest, StepBarButtonsGoToTheirSteps) {
    g_test_kind = KIND_HARM_2018;
    const std::pair<int, int> cases[] = {
        {STEP_BUTTON_INSTRUMENT, 4}, {STEP_BUTTON_SOURCE, 3}, {STEP_BUTTON_EUT, 1},
        {STEP_BUTTON_INSTRUMENT, 4}, {STEP_BUTTON_WELCOME, 0}, {STEP_BUTTON_SOURCE, 3},
        {STEP_BUTTON_WELCOME_ALIAS, 0},
    };
    // Each row leads to a different step from the one before, so a button that did nothing would
    // be caught. The command goes straight to the step bar, so a disabled button works here too:
    // the first row jumps from Welcome to the instrument page.
    for (const auto& [button, step] : cases) {
        step_bar_command(button);
        EXPECT_EQ(g_wizard_step, step) << button;
    }
    // Other commands go to the default procedure and change nothing.
    step_bar_command(17008);
    EXPECT_EQ(g_wizard_step, 0);
}

TEST_F(WizardFrameTest, TheStepButtonsAreAnimatedPictureButtons) {
    // Returns the handle of the bitmap the button holds at the moment. The tests compare handles,
    // not pixels, so two frames count as different when their bitmaps are different objects.
    auto picture = [](int id) { return SendMessageA(control(id), BM_GETIMAGE, IMAGE_BITMAP, 0); };
    auto hover = [](int id) { SendMessageA(control(id), WM_MOUSEHOVER, 0, 0); };
    auto leave = [](int id) { SendMessageA(control(id), WM_MOUSELEAVE, 0, 0); };
    // Sends the animation message by hand, so the test moves from frame to frame without a timer
    // or any waiting.
    auto tick = [](int id) { SendMessageA(control(id), MSG_ANIMATED_BUTTON_SHOW, 0, 0); };
    for (const int id : STEP_BUTTONS) EXPECT_NE(picture(id), 0) << id;

    // The plain Test Setup button keeps its picture under the mouse.
    const LRESULT setup_still = picture(STEP_BUTTON_SETUP);
    hover(STEP_BUTTON_SETUP);
    tick(STEP_BUTTON_SETUP);
    EXPECT_EQ(picture(STEP_BUTTON_SETUP), setup_still);
    leave(STEP_BUTTON_SETUP);

    // Welcome has a still hover picture.
    const LRESULT welcome_still = picture(STEP_BUTTON_WELCOME);
    hover(STEP_BUTTON_WELCOME);
    const LRESULT welcome_hover = picture(STEP_BUTTON_WELCOME);
    EXPECT_NE(welcome_hover, welcome_still);
    tick(STEP_BUTTON_WELCOME);
    // A tick must not change a hover picture that does not move; on the source button the same
    // message brings the next frame.
    EXPECT_EQ(picture(STEP_BUTTON_WELCOME), welcome_hover);
    leave(STEP_BUTTON_WELCOME);
    EXPECT_EQ(picture(STEP_BUTTON_WELCOME), welcome_still);

    // The AC-source button loops through its twelve frames of its own, and no others.
    const LRESULT source_still = picture(STEP_BUTTON_SOURCE);
    hover(STEP_BUTTON_SOURCE);
    // The hover itself shows the first frame, so 23 ticks make 24 pictures, exactly two rounds of
    // twelve.
    std::vector<LRESULT> frames{picture(STEP_BUTTON_SOURCE)};
    for (int i = 0; i < 23; ++i) {
        tick(STEP_BUTTON_SOURCE);
        frames.push_back(picture(STEP_BUTTON_SOURCE));
    }
    leave(STEP_BUTTON_SOURCE);
    EXPECT_EQ(picture(STEP_BUTTON_SOURCE), source_still);
    // Works on a copy, because sorting would destroy the order that the comparison of the two
    // rounds needs.
    std::vector<LRESULT> first_round(frames.begin(), frames.begin() + 12);
    // std::unique removes only neighbouring duplicates, so the handles must be sorted before
    // different ones can be counted.
    std::sort(first_round.begin(), first_round.end());
    EXPECT_EQ(std::unique(first_round.begin(), first_round.end()) - first_round.begin(), 12);
    // Frame 0 must equal frame 12, frame 1 frame 13, and so on up to 11 and 23: the loop starts
    // over in the same order with no extra frame in between.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(frames[i], frames[i + 12]) << i;
    EXPECT_EQ(std::count(frames.begin(), frames.end(), source_still), 0);
}

TEST_F(WizardFrameTest, TabAndShiftTabMoveAmongTheCurrentPagesControls) {
    SetFocus(control(WELCOME_NEW_CONFIG));
    // Sent to the wizard window itself and not to the page area; the frame moves the focus for
    // whichever page is showing.
    command(g_wizard_window, CMD_FOCUS_NEXT);
    EXPECT_EQ(GetFocus(), control(WELCOME_LOAD_CONFIG));
    command(g_wizard_window, CMD_FOCUS_PREVIOUS);
    EXPECT_EQ(GetFocus(), control(WELCOME_NEW_CONFIG));
}

TEST_F(WizardFrameTest, ThePageAreaHandsMessagesToTheCurrentPageOnly) {
    // The Welcome page answers its command; on a step with no page nothing answers it.
    wizard_set_step(10);
    // The same command opens the equipment page further down, so the 0 and the unchanged step here
    // come from the missing page and not from a wrong command.
    EXPECT_EQ(page_command(WELCOME_NEW_CONFIG), 0);
    EXPECT_EQ(g_wizard_step, 10);
    wizard_set_step(WIZARD_STEP_WELCOME);
    page_command(WELCOME_NEW_CONFIG);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_EUT);
}

// Closing: the analyser's front panel is given back only while logging, and the loop is asked to end.
class WizardCloseTest : public WizardFrameTest {
protected:
    // The base SetUp must run first: its reset sets connected to 0 and would undo the link made
    // here. The peer is a local TCP server that answers each command with nothing and records what
    // it was sent.
    void SetUp() override {
        WizardFrameTest::SetUp();
        peer_ = test_peer::make_tcp_peer();
        peer_->respond_with([](const std::string&) { return std::string(); });
        g_analyser_link.interface = LINK_LAN;
        std::strncpy(g_analyser_link.ip_address, peer_->address().c_str(), sizeof g_analyser_link.ip_address - 1);
        g_analyser_link.connected = 1;
        log_path_ = wizard_test::program_start().home + "/close_COMMS.log";
        comms_log_set_path(log_path_.c_str());
    }
    // Clears the global link before the fixture and its peer go away. Otherwise later tests would
    // find a link marked as connected to an address where nobody listens.
    void TearDown() override {
        g_analyser_link.connected = 0;
        g_analyser_link.interface = LINK_NONE;
        WizardFrameTest::TearDown();
    }

    // Sends the close and says whether it asked the loop to end with code 0.
    static bool close_asks_to_quit(UINT message) {
        EXPECT_EQ(SendMessageA(g_wizard_window, message, 0, 0), 0);
        MSG msg{};
        bool quit = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_QUIT) quit = msg.wParam == 0;
        return quit;
    }

    std::string log_text() const {
        std::ifstream in(log_path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Made anew for each test, so its commands and connections count from zero.
    std::unique_ptr<test_peer::Peer> peer_;
    std::string log_path_;
};

TEST_F(WizardCloseTest, WithLoggingOffNothingIsSent) {
    ASSERT_FALSE(comms_log_is_enabled());
    EXPECT_TRUE(close_asks_to_quit(WM_CLOSE));
    // The window has to survive the close, since the program is started once per process and later
    // tests use the same wizard.
    EXPECT_TRUE(IsWindow(g_wizard_window)) << "the loop ends the program, not the close";
    EXPECT_TRUE(peer_->commands().empty());
    // Not even a connection is opened, although SetUp marked the link as connected: with the log
    // off, the close leaves the analyser alone.
    EXPECT_EQ(peer_->connections(), 0);
}

TEST_F(WizardCloseTest, WithLoggingOnTheFrontPanelIsUnlockedAndTheLogClosed) {
    // Turns logging on directly, past the Welcome page and its folder dialog, using the path set
    // in SetUp.
    comms_log_toggle();
    EXPECT_TRUE(close_asks_to_quit(WM_CLOSE));
    // The peer takes a LAN command up to its NUL, without its line feed.
    EXPECT_TRUE(peer_->wait_for([](const std::vector<std::string>& c) {
        return std::find(c.begin(), c.end(), "keyboa,enable") != c.end();
    }));
    EXPECT_FALSE(g_analyser_link.is_open);
    EXPECT_NE(log_text().find("***\tLOG FILE CLOSED\t***\n"), std::string::npos);
}

TEST_F(WizardCloseTest, ADestroyTakesTheSamePathButAnUnconnectedAnalyserIsLeftAlone) {
    comms_log_toggle();
    // Overrides the connection made in SetUp, leaving the log as the one thing the close still has
    // to deal with.
    g_analyser_link.connected = 0;
    // The message is sent by hand, so the close code runs but the window is not really destroyed
    // and stays usable for later tests.
    EXPECT_TRUE(close_asks_to_quit(WM_DESTROY));
    EXPECT_EQ(peer_->connections(), 0);
    // The closing line is written even without an analyser: ending the log does not depend on the
    // link.
    EXPECT_NE(log_text().find("LOG FILE CLOSED"), std::string::npos);
}

} // namespace

namespace {

TEST_F(WizardFrameTest, RenderingShowsTheStepBarWithEveryStepReached) {
    g_test_kind = KIND_FLICKER_2013_3PH;
    // On the instrument page the seven step buttons are all enabled, so the picture shows the bar
    // fully open.
    wizard_set_step(WIZARD_STEP_INSTRUMENT);
    SendMessageA(control(STEP_BUTTON_SOURCE), WM_MOUSEHOVER, 0, 0);
    // One tick after the hover puts the source button on its second frame, so the picture catches
    // it in mid-animation.
    SendMessageA(control(STEP_BUTTON_SOURCE), MSG_ANIMATED_BUTTON_SHOW, 0, 0);
    deliver_posted();
    EXPECT_TRUE(platform::render_window_png(g_wizard_window, "wizard_step_bar.png"));
    // Restores the still picture. The buttons live as long as the process, and the fixture's reset
    // does not end a hover.
    SendMessageA(control(STEP_BUTTON_SOURCE), WM_MOUSELEAVE, 0, 0);
}

} // namespace
