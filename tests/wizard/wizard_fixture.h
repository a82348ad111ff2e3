// The real wizard window, made as start-up makes it (every top-level window, the main window
// last so the fonts reach the wizard's controls), for window tests of the wizard's pages.
//
// The program is started once per test process, in a fresh home and temporary folder; each
// test then begins on the Welcome page with the wizard's state reset, message boxes answered
// with IDOK and recorded, and file and folder dialogs cancelled unless the test answers them.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "tests/platform/window_test_support.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"
#include "tests/support/isolation.h"

namespace wizard_test {

using window_test::AnsweredThread;

// What the process looked like when the program was started.
struct ProgramStart {
    std::string home;         // HOME and the XDG folders live below it
    std::string temp_folder;  // the program's temporary folder, ending in '/'
    // Harmonics cache files seeded in the temporary folder before the wizard was made, and
    // whether each was still there once it existed.
    std::vector<std::pair<std::string, bool>> seeded_files;
    bool started = false;
};

inline ProgramStart& program_start() {
    static ProgramStart start;
    return start;
}

// Files the wizard's creation must remove, and look-alikes it must leave.
inline const std::vector<std::string>& seeded_cache_names() {
    static const std::vector<std::string> names = {"harmonfile1.dat", "harmonfile42.dat", "harmonfile99.dat",
                                                   "harmonfile100.dat", "harmonfile0.dat", "other.dat",
                                                   "harmonfile07.dat", "harmonfile-1.dat", "Harmonfile3.dat",
                                                   "harmonfile5.dat.old", "harmonfile.dat"};
    return names;
}

inline void start_program_once() {
    ProgramStart& start = program_start();
    if (start.started) return;
    start.started = true;
    std::string pattern = test_isolation::temp_pattern("caldrix-wizard");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    start.home = pattern;
    const std::filesystem::path home(start.home);
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    setenv("HOME", start.home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    start.temp_folder = temp;
    for (const std::string& name : seeded_cache_names()) std::ofstream(start.temp_folder + name) << "cache";

    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDOK; });
    g_hinstance = GetModuleHandleA(nullptr);
    register_window_classes(g_hinstance);
    ASSERT_TRUE(init_instance(g_hinstance, SW_SHOWNORMAL));
    ASSERT_NE(g_wizard_window, nullptr);
    platform::set_message_box_handler(nullptr);

    for (const std::string& name : seeded_cache_names())
        start.seeded_files.emplace_back(name, std::filesystem::exists(start.temp_folder + name));
    atexit([] { std::filesystem::remove_all(program_start().home); });
}

class WizardFixture : public testing::Test {
protected:
    void SetUp() override {
        start_program_once();
        ASSERT_NE(g_wizard_window, nullptr);
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return IDOK;
        });
        platform::set_file_dialog_handler([this](const platform::FileDialogRequest& request) {
            dialogs.push_back(request);
            return answer_dialog ? answer_dialog(request) : platform::FileDialogAnswer{};
        });
        reset_wizard();
    }

    void TearDown() override {
        if (comms_log_is_enabled()) comms_log_toggle();
        platform::set_file_dialog_handler(nullptr);
        platform::set_message_box_handler(nullptr);
    }

    // The state the program starts with, on the Welcome page.
    static void reset_wizard() {
        g_test_kind = KIND_NONE;
        g_standard_set = STANDARD_IEC;
        g_step_flags = STEP_STANDARD_IEC;
        g_wizard_source_step_reached = false;
        g_test_from_file = false;
        g_simulation_mode = false;
        g_analyser_link.connected = 0;
        std::memset(&g_eut_details, 0, sizeof g_eut_details);
        if (comms_log_is_enabled()) comms_log_toggle();
        SendMessageA(ui_find_control(WELCOME_LOG_SWITCH), BM_SETCHECK, BST_UNCHECKED, 0);
        // A close or a test window opened before hid it; the program starts with it shown.
        ShowWindow(g_wizard_window, SW_SHOW);
        wizard_set_step(WIZARD_STEP_WELCOME);
        g_wizard_last_step = WIZARD_STEP_WELCOME;
        deliver_posted();
    }

    // Delivers what has been posted so far (a WM_QUIT from a close is taken out, not obeyed).
    static void deliver_posted() {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            MSG msg{};
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }

    static HWND control(int id) { return ui_find_control(id); }
    static HWND page_area() { return ui_wizard_child_pane(); }
    static HWND step_bar() { return ui_wizard_status_pane(); }
    static bool visible(int id) { return control(id) && IsWindowVisible(control(id)); }
    static bool enabled(int id) { return control(id) && IsWindowEnabled(control(id)); }

    // A command as a click on the control would give it: sent to the control's parent.
    static LRESULT command(HWND target, int id, LPARAM lparam = 0) {
        return SendMessageA(target, WM_COMMAND, static_cast<WPARAM>(id), lparam);
    }
    static LRESULT page_command(int id, LPARAM lparam = 0) { return command(page_area(), id, lparam); }
    static LRESULT step_bar_command(int id) { return command(step_bar(), id, 0); }

    // Which of the given controls are visible, as a string of '1' and '0' in the given order.
    static std::string shown(std::initializer_list<int> ids) {
        std::string out;
        for (const int id : ids) out += visible(id) ? '1' : '0';
        return out;
    }
    static std::string enabled_of(std::initializer_list<int> ids) {
        std::string out;
        for (const int id : ids) out += enabled(id) ? '1' : '0';
        return out;
    }

    // The folder or file dialogs' answer; empty: cancel.
    std::function<platform::FileDialogAnswer(const platform::FileDialogRequest&)> answer_dialog;
    std::vector<platform::MessageBoxRequest> boxes;
    std::vector<platform::FileDialogRequest> dialogs;
};

} // namespace wizard_test
