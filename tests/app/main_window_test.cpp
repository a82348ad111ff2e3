// Start-up does the program-wide work; the hidden main window, made later, shows its result.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
#include <unistd.h>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/ui_fonts.h"
#include "comms/connection_record.h"
#include "panes/flicker_pane.h"
#include "platform/platform.h"
#include "platform/win/ui_thread.h"
#include "platform/winapi.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/isolation.h"

namespace {

std::int32_t read_i32(const std::vector<char>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<std::int32_t>(v);
}

// A fresh home with its XDG folders, so the settings and logo land in a folder of the test's own;
// the test keeps the folder settings it found (test_isolation::FolderSettingsKept) to put back.
std::filesystem::path fresh_home(const std::string& prefix) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    return home;
}

// As the program does it: the start-up work first, the window when it is first needed.
HWND make_main_window() {
    g_hinstance = GetModuleHandleA(nullptr);
    register_window_classes(g_hinstance);
    main_window_state_at_start();
    return CreateWindowExA(0, "OVIECWClass", "Caldrix", WS_OVERLAPPEDWINDOW, 0, 0, 1032, 625, nullptr, nullptr,
                           g_hinstance, nullptr);
}

TEST(MainWindowTest, StartUpLoadsSettingsWritesLogoAndEntersHarmonicsModeThatTheWindowShows) {
    const test_isolation::FolderSettingsKept folder_settings;
    const std::filesystem::path home = fresh_home("caldrix_main_");
    g_main_mode = MAIN_MODE_FLICKER;
    HWND main = make_main_window();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_EQ(g_main_mode, MAIN_MODE_HARMONICS);
    HMENU bar = GetMenu(main);
    EXPECT_TRUE(GetMenuState(bar, 2, MF_BYPOSITION) & MF_HILITE);
    EXPECT_FALSE(GetMenuState(bar, 3, MF_BYPOSITION) & MF_HILITE);

    EXPECT_EQ(std::string(g_app_data_dir), (home / "data" / "Orvanta" / "Caldrix").string());
    EXPECT_NE(g_fonts[0], nullptr);

    std::ifstream logo(g_logo_path, std::ios::binary);
    ASSERT_TRUE(logo.good()) << g_logo_path;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(logo)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(read_i32(bytes, 18), 64);
    EXPECT_EQ(std::abs(read_i32(bytes, 22)), 64);
    EXPECT_EQ(std::string(g_user_logo_path), (home / "data" / "Orvanta" / "Caldrix" / "user_logo.bmp").string());

    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(g_main_mode, MAIN_MODE_HARMONICS);
    EXPECT_FALSE(IsWindowVisible(main));

    DestroyWindow(main);
    std::filesystem::remove_all(home);
}

TEST(MainWindowTest, ConnectCancelledLeavesTheAnalyserUnconnectedAndSaysSo) {
    const test_isolation::FolderSettingsKept folder_settings;
    const std::filesystem::path home = fresh_home("caldrix_main_connect_");
    HWND main = make_main_window();
    ASSERT_NE(main, nullptr);
    g_analyser_link.connected = 1;

    std::vector<platform::MessageBoxRequest> boxes;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    std::string caption;
    window_test::AnsweredThread canceller([&] {
        for (int tries = 0; tries < 500 && caption.empty(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            platform::ui_thread::run([&] {
                HWND dialog = GetActiveWindow();
                if (!dialog || dialog == main) return;
                char text[64] = {};
                GetWindowTextA(dialog, text, sizeof text);
                caption = text;
                SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            });
        }
    });
    SendMessageA(main, WM_COMMAND, 40014, 0);
    canceller.join();
    platform::set_message_box_handler(nullptr);

    EXPECT_EQ(caption, "Connect");
    EXPECT_EQ(g_analyser_link.connected, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No Connection has been established");
    EXPECT_EQ(boxes[0].caption, "Caldrix");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, 11000)));
    DestroyWindow(main);
    std::filesystem::remove_all(home);
}

// Commands are sent the way the menu sends them; boxes and file dialogs are answered by the test.
struct MainWindowCommands : ::testing::Test {
    test_isolation::FolderSettingsKept folder_settings;
    std::filesystem::path home;
    HWND main = nullptr;
    std::vector<platform::MessageBoxRequest> boxes;
    std::vector<platform::FileDialogRequest> dialogs;
    platform::FileDialogAnswer answer;

    void SetUp() override {
        home = fresh_home("caldrix_main_cmd_");
        main = make_main_window();
        ASSERT_NE(main, nullptr);
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
        platform::set_file_dialog_handler([this](const platform::FileDialogRequest& r) {
            dialogs.push_back(r);
            return answer;
        });
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        platform::set_file_dialog_handler(nullptr);
        g_flicker_pane_run_state = 0;
        DestroyWindow(main);
        std::filesystem::remove_all(home);
    }
    void command(int id) { SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0); }
    void choose(const std::filesystem::path& path) {
        answer.accepted = true;
        answer.path = path.string();
    }
    static void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(MainWindowCommands, ModeHighlightsItsBarItemAndNumberStyleMovesTheCheckMark) {
    HMENU bar = GetMenu(main);
    ASSERT_NE(bar, nullptr);
    command(40008);
    EXPECT_EQ(g_main_mode, MAIN_MODE_FLICKER);
    EXPECT_TRUE(GetMenuState(bar, 3, MF_BYPOSITION) & MF_HILITE);
    EXPECT_FALSE(GetMenuState(bar, 2, MF_BYPOSITION) & MF_HILITE);
    command(40009);
    EXPECT_TRUE(GetMenuState(bar, 2, MF_BYPOSITION) & MF_HILITE);
    EXPECT_FALSE(GetMenuState(bar, 3, MF_BYPOSITION) & MF_HILITE);

    EXPECT_TRUE(GetMenuState(bar, 40027, MF_BYCOMMAND) & MF_CHECKED);
    command(40028);
    EXPECT_TRUE(GetMenuState(bar, 40028, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(bar, 40027, MF_BYCOMMAND) & MF_CHECKED);
    command(40027);
    EXPECT_TRUE(GetMenuState(bar, 40027, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(bar, 40028, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowCommands, ExportToCsvWritesTheModesTextFileWithOneCsvExtension) {
    command(40009);
    std::filesystem::remove(g_harm_results_path);
    command(40025);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "There is no data to export");
    EXPECT_EQ(boxes[0].caption, "Export");
    EXPECT_TRUE(dialogs.empty());

    command(40008);
    write(g_flicker_results_path, "");
    boxes.clear();
    command(40025);  // cancelled: nothing written, nothing said
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::FileDialogRequest::Kind::save);
    EXPECT_EQ(dialogs[0].title, "Export");
    ASSERT_FALSE(dialogs[0].filters.empty());
    EXPECT_EQ(dialogs[0].filters[0].first, "CSV Files");
    EXPECT_TRUE(boxes.empty());

    for (const char* name : {"flicker", "flicker2.CSV"}) {
        choose(home / name);
        command(40025);
    }
    std::ifstream written(home / "flicker.csv");
    std::string first;
    std::getline(written, first);
    EXPECT_EQ(first.rfind("\"DATA NO\"\t\"PST NO\"", 0), 0u) << first;
    EXPECT_TRUE(std::filesystem::exists(home / "flicker2.CSV"));
    EXPECT_FALSE(std::filesystem::exists(home / "flicker2.CSV.csv"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowCommands, ImportFromCsvChecksTheFirstLineAndTheFlickerRunState) {
    const std::string head =
        "\"data no\"\t\"pst no\"\t\"phase\"  \t\"time\"   \t\"frequency\"\t\"vrms\"   \t\"pinst\"  \t\"pinst max\"\t"
        "\"pst 0\" \t\"pst\"    \t\"plt\"    \t\"d\"      \t\"d max\"  \t\"dc\"      \t\"t max\"\n";
    write(home / "flicker.csv", head + "1\t1\n");
    write(home / "harmonics.csv", "\"DATA NO\"\t\"TEST NO\"\n");
    struct Case {
        const char* file;
        int run_state;
        const char* box;  // empty: accepted silently
    } cases[] = {
        {"flicker.csv", 0, ""},
        {"flicker.csv", 1, "You need to clear the current results before importing"},
        {"harmonics.csv", 0, "Harmonic CSV Import is Not Yet Implemented"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        g_flicker_pane_run_state = c.run_state;
        choose(home / c.file);
        command(40024);
        if (!*c.box) {
            EXPECT_TRUE(boxes.empty()) << c.file;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].caption, "Import");
    }
    EXPECT_EQ(dialogs.back().kind, platform::FileDialogRequest::Kind::open);
    EXPECT_EQ(dialogs.back().title, "Import");
}

} // namespace
