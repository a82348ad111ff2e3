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
#include "tests/support/isolation.h"
#include "wizard/wizard.h"

namespace source_window_bench {

// Base: a window fixture with deliver_posted().
template <typename Base>
class OnBench : public Base {
protected:
    void TearDown() override {
        Base::TearDown();
        platform::set_time_scale(1.0);
        set_comms_ui(saved_ui_);
        g_lan_timeout_ms = 5000;
        g_source_transformer = false;
        if (bench) bench->stop();
        test_isolation::restore_com_dir();
    }

    // The named source on the source link; the model code as identification would give it.
    void start_bench(const char* personality, double scale) {
        sim::BenchOptions options;
        options.time_scale = scale;
        bench = std::make_unique<sim::Bench>(sim::Scenario::with_devices({personality}), options);
        bench->start();
        platform::set_time_scale(scale);
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 500;
        g_source_link = ConnectionRecord{};
        g_source_link.interface = LINK_LAN;
        std::strcpy(g_source_link.ip_address, bench->tcp_address(0).c_str());
        g_source_link.connected = 1;
        const std::string name = personality;
        g_source_link.model = name == "TQA02" || name == "TQA03" || name == "TQA06" ? MODEL_TQA_SINGLE_PHASE
                              : name == "TQA100"                                   ? MODEL_TQA100
                                                                                   : MODEL_TQA_THREE_PHASE;
        std::snprintf(g_source_link.id_reply, sizeof g_source_link.id_reply, "%s",
                      bench->device_state(0).id_reply.c_str());
    }

    // Pumps the program's messages until the condition holds (false after two minutes).
    template <typename Condition>
    static bool wait_until(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Base::deliver_posted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // How often the source has received this command (commands split at ';').
    int count_of(const std::string& command) const {
        int n = 0;
        for (const std::string& c : bench->commands(0)) n += c == command;
        return n;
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

    std::unique_ptr<sim::Bench> bench;
    CommsUi saved_ui_ = comms_ui();
};

}  // namespace source_window_bench
