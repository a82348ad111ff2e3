// A test window on the bench's AC source at the test time scale: the source wired to the
// program's source link over LAN, the window's messages pumped while a run goes on, and the
// source's commands counted.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_settings.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/e2e/immunity_bench.h"
#include "wizard/wizard.h"

namespace source_window_bench {

// Base: a window fixture with deliver_posted().
template <typename Base>
class OnBench : public immunity_bench::ImmunityOnBench<Base> {
protected:
    using immunity_bench::ImmunityOnBench<Base>::bench;

    // How often the source has received this command (commands split at ';').
    int count_of(const std::string& command) const {
        int n = 0;
        for (const std::string& c : bench->commands(0)) n += c == command;
        return n;
    }

    // The count once the source has received the command at least once: a command that gets no
    // reply may still be on its way to the source when the window's call returns.
    int count_once_arrived(const std::string& command) {
        this->wait_until([&] { return count_of(command) >= 1; });
        return count_of(command);
    }

    // Saves the test through the Export dialog that export_press opens, as a test file named
    // stem in the test's folder; the file's path.
    std::string save_test_file(const std::string& stem, std::function<LRESULT()> export_press) {
        const std::string saved = this->data_dir_ + "/" + stem;
        this->answer_dialog = [saved](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer a;
            a.accepted = true;
            a.path = saved;
            return a;
        };
        Base::with_dialog(
            "Export",
            [](HWND dialog) {
                SendMessageA(GetDlgItem(dialog, 1149), BM_CLICK, 0, 0);
                SendMessageA(dialog, WM_COMMAND, 1111, 0);
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            },
            export_press);
        return saved + ".vovava";
    }

    // Opens a test file from the Welcome page; the reconnection question is answered No.
    void open_test_file(const std::string& path) {
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            this->boxes.push_back(r);
            return r.caption == "Reconnect" ? IDNO : IDOK;
        });
        wizard_set_step(WIZARD_STEP_WELCOME);
        Base::page_command(WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>(path.c_str()));
        Base::deliver_posted();
    }

};

}  // namespace source_window_bench
