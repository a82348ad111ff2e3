// The voltage dips window opened as the wizard opens it, with helpers to press its buttons,
// let the timed phases run out at once and act on the dialogs it opens.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "files/immunity_file.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window.h"
#include "tests/wizard/wizard_fixture.h"
#include "tests/support/isolation.h"
#include "tests/support/typing.h"
#include "wizard/test_kinds.h"

namespace dips_test {

class DipsWindowFixture : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        saved_folder_ = std::filesystem::current_path();
        std::snprintf(saved_data_dir_, sizeof saved_data_dir_, "%s", g_app_data_dir);
        std::string pattern = test_isolation::temp_pattern("caldrix-dips");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        data_dir_ = pattern;
        std::snprintf(g_app_data_dir, sizeof g_app_data_dir, "%s", data_dir_.c_str());
    }
    void TearDown() override {
        if (IsWindowVisible(ui_dips_window())) {
            SendMessageA(ui_dips_window(), WM_CLOSE, 0, 0);
            deliver_posted();
        }
        std::snprintf(g_app_data_dir, sizeof g_app_data_dir, "%s", saved_data_dir_);
        // An accepted save dialog moves the current folder into the test's folder.
        std::filesystem::current_path(saved_folder_);
        std::filesystem::remove_all(data_dir_);
        g_source_link = ConnectionRecord{};
        g_source_output_on = false;
        // The window is made once per process and keeps its Run All pauses while it lives.
        g_run_all_settings = RunAllSettings{};
        WizardFixture::TearDown();
    }

    void open(int kind) {
        g_test_kind = kind;
        wizard_set_step(WIZARD_STEP_DIPS);
        deliver_posted();
    }

    static LRESULT press(int id, int code = BN_CLICKED) {
        return SendMessageA(ui_dips_window(), WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // Configure, with the class radio `radio` ticked in place of Class 2.
    static void configure_class(int radio) {
        press(18153);
        SendMessageA(ui_find_control(18169), BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(ui_find_control(radio), BM_SETCHECK, BST_CHECKED, 0);
    }
    static std::string text(int id) {
        char out[1100] = {};
        GetWindowTextA(ui_find_control(id), out, sizeof out);
        return out;
    }
    static void type_text(int id, const char* value) { SetWindowTextA(ui_find_control(id), value); }
    // An edit typed over as the engineer does it: the focus in it, its text selected, then the
    // letters one key at a time.
    static void type_keys(HWND edit, const char* letters) {
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        typing::type_letters(edit, letters);
        deliver_posted();
    }
    static void type_keys(int id, const char* letters) { type_keys(ui_find_control(id), letters); }

    // The ids of the other controls shown over any part of control `id` (a group frame round it
    // does not count): a label another one covers cannot be read.
    static std::string controls_over(int id) {
        HWND target = ui_find_control(id);
        RECT mine{};
        GetWindowRect(target, &mine);
        std::string over;
        for (HWND c = GetWindow(GetParent(target), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (c == target || !IsWindowVisible(c)) continue;
            char kind[32] = {};
            GetClassNameA(c, kind, sizeof kind);
            const bool frame = std::string(kind) == "Button" && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
            RECT theirs{}, both{};
            GetWindowRect(c, &theirs);
            if (!frame && IntersectRect(&both, &mine, &theirs)) over += std::to_string(GetDlgCtrlID(c)) + " ";
        }
        return over;
    }

    // The pending timed phase runs out now; its entry is removed so it never fires by itself.
    static void expire() {
        const std::int32_t id = g_dips_timer;
        ASSERT_NE(id, 0) << "no timed phase pending in state " << g_dips_run_state;
        timer_oneshot_remove(timer_oneshot_service(), id);
        SendMessageA(ui_dips_window(), WM_COMMAND, DIPS_CMD_PHASE_EXPIRED, id);
    }

    // Runs act on the dialog a command opens (found by its caption), then waits for the command.
    // A command that opened no dialog ends the search, so it never acts on a later one.
    static LRESULT with_dialog(const char* caption, std::function<void(HWND)> act, std::function<LRESULT()> command) {
        auto tries = std::make_shared<int>(0);
        auto done = std::make_shared<bool>(false);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [caption, act, tries, done, poll] {
            if (*done) return;
            HWND active = GetActiveWindow();
            char title[128] = {};
            if (active) GetWindowTextA(active, title, sizeof title);
            if (active && std::string(title) == caption) {
                act(active);
                return;
            }
            if (++*tries < 500) QTimer::singleShot(5, *poll);
        };
        QTimer::singleShot(0, *poll);
        const LRESULT result = command();
        *done = true;
        return result;
    }

    // The Export dialog answered with one of its outputs (1149 the test file, 1105 CSV) saved
    // under path.
    LRESULT export_to(int output, const std::string& path, std::function<LRESULT()> command) {
        answer_dialog = [path](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer a;
            a.accepted = true;
            a.path = path;
            return a;
        };
        return with_dialog(
            "Export",
            [output](HWND dialog) {
                SendMessageA(GetDlgItem(dialog, output), BM_CLICK, 0, 0);
                SendMessageA(dialog, WM_COMMAND, 1111, 0);
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            },
            std::move(command));
    }

    // A saved immunity test opened from the Welcome page, the reconnection offer answered No.
    void open_saved_without_source(const std::string& path) {
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return r.caption == "Reconnect" ? IDNO : IDOK;
        });
        wizard_set_step(WIZARD_STEP_WELCOME);
        page_command(WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>(path.c_str()));
        deliver_posted();
    }

    // The configurations saved as a test file of the current kind and opened from the Welcome
    // page without a source: the boxes of the caption that the opening showed.
    std::vector<platform::MessageBoxRequest> reopen_saved(const std::string& path, const char* caption) {
        EXPECT_TRUE(testfile_save_dips(path.c_str()));
        g_test_kind = KIND_NONE;
        boxes.clear();
        open_saved_without_source(path);
        std::vector<platform::MessageBoxRequest> shown;
        for (const auto& b : boxes)
            if (b.caption == caption) shown.push_back(b);
        return shown;
    }

    // A configuration that runs the custom sequence `name`: a dip to `level` for 10 cycles, then a
    // 5-cycle interruption.
    static void make_custom(DipsConfig& c, const char* name, double level) {
        c.class_index = 0;
        c.event_count = 2;
        for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
            c.events[row] = DipsEvent{};
            std::snprintf(c.row_label[row], IMMUNITY_NOTES_SIZE, "%s", name);
        }
        c.events[0] = {DIPS_DIP, level, 1.0, 20, 24, 0, 0};
        c.events[1] = {DIPS_INTERRUPT, 0.0, 1.0, 10, 12, 0, 0};
    }

    std::string data_dir_;
    std::filesystem::path saved_folder_;
    char saved_data_dir_[SETTINGS_PATH_SIZE] = {};
};

}  // namespace dips_test
