// The Welcome page: new and loaded configurations, loaded tests, the links and the log switch.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/ui_text.h"
#include "platform/win/ui_thread.h"
#include "wizard/multipart_settings.h"
#include "wizard/welcome_page.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

using wizard_test::WizardFixture;

// These tests drive the page the way a user would: they send its commands to the page area with
// page_command, then read the wizard's globals, the controls and the message boxes and dialogs the
// fixture recorded. One program start serves the whole process, so state can carry over from test
// to test. The fixture's reset puts back the step, test kind, standard and equipment details, but
// it does not assign the harmonics, flicker, source, shunt or multi-part settings. A test that
// checks one of those has to give it a value first.
class WelcomePageTest : public WizardFixture {
protected:
    // Deletes a leftover folder of the same name before making it, so the caller starts with an
    // empty one. The program's home must already be set, as SetUp sees to: with an empty home the
    // path would be "/logs", and that is what would be deleted. The result has no trailing slash.
    std::string fresh_folder(const char* name) {
        const std::string folder = wizard_test::program_start().home + "/" + name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }
    // The folder browser answers with this folder.
    void choose_folder(const std::string& folder) {
        // Captures the string by value, because the lambda is called long after choose_folder has
        // returned. The same answer is given to later dialogs too, until the test replaces it.
        answer_dialog = [folder](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer answer;
            answer.accepted = true;
            answer.path = folder;
            return answer;
        };
    }
    // A file that is missing or cannot be opened reads as an empty string, which lets a caller
    // poll for a file that another process has yet to create.
    static std::string file_text(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads the check mark from the control itself. The mark and the log's real state are kept
    // apart, so the tests check this next to comms_log_is_enabled().
    static bool checked(int id) { return SendMessageA(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

TEST_F(WelcomePageTest, ShowsItsThirteenControlsOnlyOnItsOwnStep) {
    // visible() is also false for a control that does not exist, so this first loop is what gives
    // the EXPECT_FALSE loop below its meaning.
    for (int id = 17100; id <= 17112; ++id) EXPECT_TRUE(visible(id)) << id;
    welcome_page_show(false);
    for (int id = 17100; id <= 17112; ++id) EXPECT_FALSE(visible(id)) << id;
    welcome_page_show(true);
    char text[64] = {};
    GetWindowTextA(control(WELCOME_TITLE), text, sizeof text);
    EXPECT_STREQ(text, "Welcome to Orvanta Caldrix");
}

TEST_F(WelcomePageTest, NewConfigurationForgetsTheLastTestAndOpensTheEquipmentPage) {
    g_test_kind = KIND_HARM_2018;
    // Passing through the source step is what marks it as reached. The test kind has to be set
    // before this, because going back to Welcome with KIND_NONE forgets the source page again.
    wizard_set_step(WIZARD_STEP_SOURCE);
    wizard_set_step(WIZARD_STEP_WELCOME);
    std::strcpy(g_eut_details.brand, "Acme");
    g_harmonics_settings.Class = 3;
    g_flicker_settings.PLT = 12;
    // Stops here if the source button is not open beforehand; finding it closed after the command
    // would otherwise prove nothing.
    ASSERT_TRUE(enabled(STEP_BUTTON_SOURCE));

    // Moving to the equipment step alone would not be enough: with a kind set and the source
    // reached, that step keeps the source button enabled. The command has to clear the kind and
    // the reached mark as well.
    page_command(WELCOME_NEW_CONFIG);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_EUT);
    EXPECT_EQ(g_test_kind, KIND_NONE);
    EXPECT_FALSE(g_wizard_source_step_reached);
    EXPECT_EQ(g_eut_details.brand[0], '\0');
    EXPECT_EQ(g_harmonics_settings.Class, 0);
    EXPECT_EQ(g_flicker_settings.PLT, 0);
    EXPECT_FALSE(visible(WELCOME_NEW_CONFIG));
    // Test Setup, source and instrument are closed again.
    EXPECT_EQ(enabled_of({STEP_BUTTON_SETUP, STEP_BUTTON_SOURCE, STEP_BUTTON_INSTRUMENT, STEP_BUTTON_EUT,
                          STEP_BUTTON_WELCOME}),
              "00011");
}

TEST_F(WelcomePageTest, FailedOrCancelledLoadsLeaveTheWizardAsItWas) {
    // A cancelled dialog and a missing file are no failures: nobody speaks and the page stays.
    const std::string missing = wizard_test::program_start().home + "/missing.vavozo";
    struct Case {
        int command;
        LPARAM path;
    };
    // The path travels as a raw pointer in LPARAM, so the string "missing" must stay alive and
    // unchanged for the whole loop. The two load commands carry no path; their dialog is cancelled
    // because answer_dialog is empty.
    const Case cases[] = {
        {WELCOME_LOAD_CONFIG, 0},
        {WELCOME_LOAD_TEST, 0},
        {WELCOME_OPEN_CONFIG_FILE, reinterpret_cast<LPARAM>(missing.c_str())},
        {WELCOME_OPEN_TEST_FILE, reinterpret_cast<LPARAM>(missing.c_str())},
        {WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>(missing.c_str())},
        {WELCOME_OPEN_TEST_FILE, 0},  // a stray command without a path
    };
    for (const Case& c : cases) {
        // Set again for each row, so a load that clears the kind before it gives up is noticed,
        // and one row cannot affect the next.
        g_test_kind = KIND_FLICKER_2013;  // left from an earlier selection
        boxes.clear();
        page_command(c.command, c.path);
        EXPECT_EQ(boxes.size(), 0u) << c.command;
        EXPECT_EQ(g_wizard_step, WIZARD_STEP_WELCOME) << c.command;
        EXPECT_EQ(g_test_kind, KIND_FLICKER_2013) << c.command;
        EXPECT_FALSE(g_test_from_file) << c.command;
    }
}

TEST_F(WelcomePageTest, ALoadedConfigurationBecomesTheCurrentOne) {
    TestHeaderRecord header{};
    header.test_kind = KIND_FLICKER_2013_3PH;
    header.standard_set = STANDARD_JIS;
    std::strcpy(header.eut.model, "M-100");
    header.harmonics.Class = 4;
    header.flicker.PLT = 12;
    header.settling_ms = 2500.0;
    header.current_meas_kind = CURRENT_MEAS_HF200;
    // Gives each phase its own numbers: scales 1.5, 2.5, 3.5 and values 0.01, 0.02, 0.03. A copy
    // that takes only the first phase or mixes up the two arrays then shows.
    for (int phase = 0; phase < 3; ++phase) {
        header.shunt_scales[phase] = 1.5 + phase;
        header.shunt_values[phase] = 0.01 * (phase + 1);
    }
    MultiPartSettings multi_part{};
    multi_part.multi_part = 1;
    std::strcpy(multi_part.part_names[2], "Minimum Input");

    // Called directly, without a file or a dialog. It fills the globals from the two records;
    // entering the setup page is a separate step, taken further down.
    welcome_take_over_configuration(header, multi_part);
    EXPECT_EQ(g_test_kind, KIND_FLICKER_2013_3PH);
    EXPECT_EQ(g_standard_set, STANDARD_JIS);
    EXPECT_STREQ(g_eut_details.model, "M-100");
    EXPECT_EQ(g_harmonics_settings.Class, 4);
    EXPECT_EQ(g_flicker_settings.PLT, 12);
    EXPECT_EQ(g_source_settings.settling_ms, 2500.0);
    EXPECT_EQ(g_current_meas_kind, CURRENT_MEAS_HF200);
    // Phase index 2 gives 1.5 + 2 = 3.5, which a double holds exactly, so plain equality is
    // enough. The value at index 0 is 0.01 * 1 and is exact for the same reason.
    EXPECT_EQ(g_shunt_scales[2], 3.5);
    EXPECT_EQ(g_shunt_values[0], 0.01);
    EXPECT_EQ(g_multi_part_settings.multi_part, 1);
    EXPECT_STREQ(g_multi_part_settings.part_names[2], "Minimum Input");

    // The page then enters the loaded setup: settings page 2 of the flicker family.
    wizard_set_step(WIZARD_STEP_LOADED_SETUP);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_TEST_SETUP);
    // Single-phase JIS flicker gives 0x40000024 in the frame tests' step table; three phases add
    // 0x20000000, which makes 0x60000024.
    EXPECT_EQ(static_cast<unsigned>(g_step_flags), 0x60000024u);
    EXPECT_TRUE(visible(STEP_BUTTON_SETUP_FLICKER));
}

TEST_F(WelcomePageTest, ALoadedTestOpensTheWindowOfItsKind) {
    const std::pair<int, int> cases[] = {
        {KIND_HARM_2018, 5},       {KIND_FLICKER_HC_2017_3PH, 5}, {KIND_DIPS_2020, 6},
        {KIND_DC_DIPS, 7},         {KIND_HARM_IMMUNITY, 8},       {KIND_DC_RIPPLE, 11},
        {KIND_VOLT_FLUCT_3PH, 12}, {KIND_FREQ_VAR, 13},           {KIND_FLICKER_SIMULATION, 0},
        {KIND_NONE, 0},
    };
    // The numbers are wizard steps. Kinds without a test window of their own, here the flicker
    // simulation and KIND_NONE, give 0, which is also the Welcome step.
    for (const auto& [kind, step] : cases) EXPECT_EQ(welcome_step_for_loaded_test(kind), step) << kind;
}

TEST_F(WelcomePageTest, TheLogSwitchStartsANewLogInTheChosenFolderAndStopsWithoutAsking) {
    const std::string folder = fresh_folder("logs");
    const std::string log = folder + "/Caldrix_COMMS.log";
    // A path outside the chosen folder, so the test can tell the dialog's starting point (the old
    // path, file name included) from the path set after the choice.
    comms_log_set_path("/somewhere/else/Caldrix_COMMS.log");
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the switch is pressed.
    std::ofstream(log) << "old run\n";
    choose_folder(folder);

    page_command(WELCOME_LOG_SWITCH);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::FileDialogRequest::Kind::folder);
    EXPECT_EQ(dialogs[0].owner, page_area());
    EXPECT_EQ(dialogs[0].title, "Export");
    EXPECT_EQ(dialogs[0].initial_folder, "/somewhere/else/Caldrix_COMMS.log");
    EXPECT_TRUE(comms_log_is_enabled());
    EXPECT_EQ(comms_log_get_path(), log);
    EXPECT_TRUE(checked(WELCOME_LOG_SWITCH));
    EXPECT_EQ(GetFocus(), control(WELCOME_NEW_CONFIG));
    // Leaves a mark in this log, which the last part of the test expects to be gone after the next
    // switch-on.
    comms_log_write("first run\n");
    EXPECT_EQ(file_text(log).find("old run"), std::string::npos) << "each switch-on starts a new log";

    // While logging, the switch turns it off at once.
    page_command(WELCOME_LOG_SWITCH);
    // The list grows over the whole test, so a count still at 1 means that switching off opened no
    // second dialog.
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(comms_log_is_enabled());
    EXPECT_FALSE(checked(WELCOME_LOG_SWITCH));

    // On again into the same folder: the previous log is gone.
    page_command(WELCOME_LOG_SWITCH);
    EXPECT_TRUE(comms_log_is_enabled());
    EXPECT_EQ(file_text(log).find("first run"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WelcomePageTest, TheLogStaysOffWhenNoUsableFolderIsChosen) {
    struct Case {
        const char* what;
        platform::FileDialogAnswer answer;
        bool invalid_message;
    };
    // Accepted, but with an empty path and just a display name, as a folder browser answers for a
    // place that is not a real directory.
    platform::FileDialogAnswer outside{};
    outside.accepted = true;
    outside.display_name = "Network";
    platform::FileDialogAnswer too_long{};
    too_long.accepted = true;
    // The 240 letters, "/long/" (6) and "/Caldrix_COMMS.log" (18) make 264 characters before the
    // home folder is counted, more than the 260 of MAX_PATH. The single folder name stays short
    // enough to be created.
    too_long.path = fresh_folder("long") + "/" + std::string(240, 'd');
    // The folder really exists, so the refusal can be put down to its length and not to a missing
    // directory.
    std::filesystem::create_directories(too_long.path);
    const Case cases[] = {
        {"cancelled", platform::FileDialogAnswer{}, false},
        {"outside the file system", outside, true},
        {"no room for the file name", too_long, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        answer_dialog = [&c](const platform::FileDialogRequest&) { return c.answer; };
        page_command(WELCOME_LOG_SWITCH);
        EXPECT_FALSE(comms_log_is_enabled());
        EXPECT_FALSE(checked(WELCOME_LOG_SWITCH));
        // An ASSERT, because boxes[0] is read next and must exist. A cancel stays silent; an
        // unusable folder gives exactly one message.
        ASSERT_EQ(boxes.size(), c.invalid_message ? 1u : 0u);
        if (c.invalid_message) {
            EXPECT_EQ(boxes[0].text, "Invalid Directory Selected");
            EXPECT_EQ(boxes[0].caption, "Error");
            EXPECT_EQ(boxes[0].owner, page_area());
            EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
        }
    }
}

TEST_F(WelcomePageTest, LinkControlsClickLikeButtonsWithTheHandCursor) {
    HWND link = control(WELCOME_LOG_SWITCH);
    // HTCLIENT makes the control take the mouse itself; with HTTRANSPARENT the hover and click
    // would go to the window underneath.
    EXPECT_EQ(SendMessageA(control(WELCOME_ABOUT_LINK), WM_NCHITTEST, 0, 0), HTCLIENT);
    EXPECT_EQ(SendMessageA(link, WM_MOUSEMOVE, 0, 0), 1);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));

    // The click is posted to the page as the control's command: here the log switch, which
    // being on turns off without a dialog.
    comms_log_toggle();
    EXPECT_EQ(SendMessageA(link, WM_LBUTTONUP, 0, 0), 1);
    EXPECT_TRUE(comms_log_is_enabled()) << "posted, not sent";
    deliver_posted();
    EXPECT_FALSE(comms_log_is_enabled());
    EXPECT_FALSE(SendMessageA(link, BM_GETCHECK, 0, 0));
    // Other messages still reach the control's own procedure.
    SendMessageA(link, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(link, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(WelcomePageTest, TheWebLinksOpenTheMakersPagesInTheBrowser) {
    // A stand-in for the desktop's URL handler records what it was asked to open.
    const std::string bin = fresh_folder("bin");
    const std::string opened = bin + "/opened.txt";
    {
        // The enclosing block closes the stream, so the script is complete and no longer open for
        // writing when it is run.
        std::ofstream script(bin + "/xdg-open");
        // Appends instead of overwriting, since two separate runs each add their own line to the
        // same file.
        script << "#!/bin/sh\necho \"$1\" >> '" << opened << "'\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    // Puts the folder first in the search path, so this xdg-open is found before an installed one.
    // The variable belongs to the whole process and is put back below; the checks in between are
    // non-fatal, so that line is reached.
    setenv("PATH", (bin + ":" + old_path).c_str(), 1);
    // A result above 32 is how ShellExecute reports success.
    EXPECT_GT(page_command(WELCOME_WEB_LINK), 32);
    EXPECT_GT(page_command(WELCOME_SUPPORT_LINK), 32);
    setenv("PATH", old_path.c_str(), 1);

    const std::string want = std::string(g_ui_text[8]) + "\n" + g_ui_text[9] + "\n";
    // Waits at most 300 * 10 ms = 3 s. Comparing sizes works whichever handler writes first, since
    // both orders hold the same two lines and so have the same length.
    for (int tries = 0; tries < 300 && file_text(opened).size() < want.size(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string got = file_text(opened);
    // The two handlers run on their own; either may finish first.
    EXPECT_TRUE(got == want || got == std::string(g_ui_text[9]) + "\n" + g_ui_text[8] + "\n") << got;
}

TEST_F(WelcomePageTest, TheAboutLinkOpensTheAboutBoxOverTheWizard) {
    std::string caption;
    // Starts as true, so the EXPECT_FALSE below can pass only if the lambda really looked while
    // the dialog was open.
    bool wizard_enabled = true;
    // The About command does not return until its dialog is closed, so a second thread has to find
    // the dialog and end it.
    wizard_test::AnsweredThread closer([&] {
        for (int tries = 0; tries < 300 && caption.empty(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            platform::ui_thread::run([&] {
                HWND dialog = GetActiveWindow();
                // No active window, or still the wizard, means the dialog is not up yet; the loop
                // then tries again 10 ms later.
                if (!dialog || dialog == g_wizard_window) return;
                char text[64] = {};
                GetWindowTextA(dialog, text, sizeof text);
                caption = text;
                wizard_enabled = IsWindowEnabled(g_wizard_window);
                // 7 is just a recognisable value. Getting it back from page_command shows that the
                // dialog's result is passed on.
                EndDialog(dialog, 7);
            });
        }
    });
    const LRESULT result = page_command(WELCOME_ABOUT_LINK);
    // The other thread writes caption and wizard_enabled, so it must have finished before they are
    // checked.
    closer.join();
    EXPECT_EQ(result, 7) << "the dialog's own result";
    EXPECT_FALSE(caption.empty());
    EXPECT_FALSE(wizard_enabled);
    EXPECT_TRUE(IsWindowEnabled(g_wizard_window));
}

TEST_F(WelcomePageTest, RenderingShowsThePageAndTheStepBar) {
    // Handles pending messages first, so the page is up to date when it is drawn. The test checks
    // that the picture can be made, not what it looks like.
    deliver_posted();
    EXPECT_TRUE(platform::render_window_png(g_wizard_window, "wizard_welcome.png"));
}

} // namespace
