// Start-up: the title, the window descriptors, and files named on the command line.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window_records.h"
#include "platform/winapi.h"
#include "test_windows.h"
#include "tests/support/isolation.h"

TEST(AppTitle, IsTheProductAndTheBuildTextUpToItsFirstBlank) {
    EXPECT_STREQ(app_title(), "Caldrix v2_7_1");
    // The records were built before main ran and already carry it.
    for (const WindowRecord& record : g_top_windows) EXPECT_STREQ(record.text, "Caldrix v2_7_1");
}

TEST(CommandLineFile, TheExtensionDecidesTheCommand) {
    struct Case {
        const char* path;
        int command;
    };
    const Case cases[] = {
        {"/data/run.vavozo", CMD_OPEN_TEST_FILE},
        {"/data/Run.VAVOZO", CMD_OPEN_TEST_FILE},
        {"/data/dips.VoVaVa", CMD_OPEN_IMMUNITY_FILE},
        {"/data/setup.iecfg", CMD_OPEN_CONFIG_FILE},
        // Searched anywhere in the path, configuration first.
        {"/data/setup.iecfg.vavozo", CMD_OPEN_CONFIG_FILE},
        {"/data/a.vavozo.vovava", CMD_OPEN_IMMUNITY_FILE},
        {"/data/old.iecfg/notes.txt", CMD_OPEN_CONFIG_FILE},
        {"/data/notes.txt", 0},
        {"/data/vavozo", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(command_for_file_path(c.path), c.command) << c.path;
}

namespace {

// Records what reaches the wizard's page area.
struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
std::vector<Received> g_received;

LRESULT CALLBACK startup_recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) g_received.push_back({hwnd, message, wparam, lparam});
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A temporary folder with a page area standing in for the wizard's, and message boxes answered.
class StartupLoopTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = test_isolation::temp_pattern("caldrix-cmdline");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = startup_recording_proc;
        wc.lpszClassName = "ShellTestPageArea";
        RegisterClassExA(&wc);
        page_area_ = CreateWindowExA(0, "ShellTestPageArea", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                     nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(page_area_, nullptr);
        g_wizard_frame_controls[1].hwnd = page_area_;
        g_received.clear();
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes_.push_back(request);
            return IDOK;
        });
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        g_wizard_frame_controls[1].hwnd = nullptr;
        DestroyWindow(page_area_);
        std::filesystem::remove_all(folder_);
    }

    std::string make_file(const std::string& name) {
        const std::string path = folder_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
        return path;
    }

    // Lets the loop deliver what was posted, then stops it.
    void deliver_posted() {
        PostQuitMessage(0);
        run_message_loop();
    }

    std::string folder_;
    HWND page_area_ = nullptr;
    std::vector<platform::MessageBoxRequest> boxes_;
};

} // namespace

TEST_F(StartupLoopTest, AQuotedPathWithBlanksIsPostedWithItsOwnCase) {
    const std::string path = make_file("Test Folder/Run.VAVOZO");
    const std::string command_line = "\"" + path + "\"";
    open_command_line_file(command_line.c_str());
    EXPECT_TRUE(g_received.empty()) << "posted, not sent";
    deliver_posted();
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(LOWORD(g_received[0].wparam), CMD_OPEN_TEST_FILE);
    EXPECT_EQ(reinterpret_cast<const char*>(g_received[0].lparam), g_cmdline_path);
    EXPECT_EQ(std::string(g_cmdline_path), path);  // openable on a case-sensitive file system
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(StartupLoopTest, MissingFilesFoldersAndOverLongPathsAreIgnoredSilently) {
    make_file("setup.iecfg/inside.txt");
    std::string long_name(200, 'a');
    const std::string long_path = make_file(long_name + "/" + std::string(100, 'b') + ".vavozo");
    ASSERT_GT(long_path.size(), 259u);
    for (const std::string& command_line :
         {folder_ + "/missing.vavozo", folder_ + "/setup.iecfg", long_path, std::string("\"\"")}) {
        SCOPED_TRACE(command_line);
        open_command_line_file(command_line.c_str());
        deliver_posted();
        EXPECT_TRUE(g_received.empty());
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(StartupLoopTest, AnUnknownKindOfFileIsRefusedWithAMessage) {
    const std::string path = make_file("notes.txt");
    open_command_line_file(path.c_str());
    deliver_posted();
    EXPECT_TRUE(g_received.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, nullptr);
    EXPECT_EQ(boxes_[0].text, "File not recognised");
    EXPECT_EQ(boxes_[0].caption, "Invalid File");
    EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK));
}

TEST(AcceleratorTarget, TheFirstTopLevelWindowHoldingTheKeysElseTheMainWindow) {
    HWND wizard = test_windows::make_top(200, 200);
    HWND dips = test_windows::make_top(200, 200);
    HWND main = test_windows::make_top(200, 200);
    HWND wizard_pane = test_windows::make_child(wizard, 0, 0, 50, 50);
    HWND wizard_control = test_windows::make_child(wizard_pane, 0, 0, 10, 10);
    HWND dips_control = test_windows::make_child(dips, 0, 0, 10, 10);
    g_wizard_window = wizard;
    g_dips_window = dips;
    g_main_window = main;

    EXPECT_EQ(accelerator_target(wizard_control), wizard);  // a descendant at any depth
    EXPECT_EQ(accelerator_target(dips_control), dips);
    EXPECT_EQ(accelerator_target(dips), dips);  // a top-level window holding its own keys
    EXPECT_EQ(accelerator_target(nullptr), main);

    g_wizard_window = g_dips_window = g_main_window = nullptr;
    for (HWND top : {wizard, dips, main}) DestroyWindow(top);
}

TEST_F(StartupLoopTest, TabBecomesAFocusCommandToTheWindowHoldingTheControl) {
    g_hinstance = GetModuleHandleA(nullptr);  // where the accelerator table lives
    HWND dips = CreateWindowExA(0, "ShellTestPageArea", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
    HWND control = test_windows::make_child(dips, 0, 0, 10, 10);
    g_dips_window = dips;
    g_main_window = page_area_;
    PostMessageA(control, WM_KEYDOWN, VK_TAB, 0);
    PostMessageA(dips, WM_KEYDOWN, VK_TAB, 0);  // the window itself holding the keys
    PostMessageA(nullptr, WM_KEYDOWN, VK_TAB, 0);  // no window of the program: the main window
    deliver_posted();
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_received[0].hwnd, dips);
    EXPECT_EQ(LOWORD(g_received[0].wparam), CMD_FOCUS_NEXT);
    EXPECT_EQ(g_received[1].hwnd, dips);
    EXPECT_EQ(LOWORD(g_received[1].wparam), CMD_FOCUS_NEXT);
    EXPECT_EQ(g_received[2].hwnd, page_area_);
    EXPECT_EQ(LOWORD(g_received[2].wparam), CMD_FOCUS_NEXT);
    g_dips_window = g_main_window = nullptr;
    DestroyWindow(dips);
}
