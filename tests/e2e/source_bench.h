// A bench with an analyser and an AC source wired to the program's two links, over LAN or a
// pseudo-terminal, with the window services recorded and the device pauses shortened.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "sim/bench.h"
#include "wizard/test_kinds.h"
#include "tests/support/isolation.h"
#include "tests/support/wait.h"

namespace source_bench {

enum class Via { Tcp, Pty };

inline const char* via_name(Via via) {
    return via == Via::Tcp ? "Tcp" : "Pty";
}

// A tenth of every fixed pause: the exchanges stay in order, the bench answers at once.
inline void short_pause(unsigned ms, bool) {
    Sleep(ms / 10);
}

class SourceBench : public ::testing::Test {
protected:
    void TearDown() override {
        comms_open_close(LINK_CLOSE, &g_source_link);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        g_source_link = ConnectionRecord{};
        g_analyser_link = ConnectionRecord{};
        set_comms_ui(saved_ui_);
        g_device_pause = saved_pause_;
        g_lan_timeout_ms = 5000;
        g_simulation_mode = false;
        g_source_transformer = false;
        g_source_output_on = false;
        g_source_settings = SourceSettings{};
        g_test_kind = KIND_NONE;
        if (bench) bench->stop();
        test_isolation::restore_com_dir();
    }

    // Starts the bench; device 0 is the source, device 1 (when given) the analyser.
    void start(Via via, sim::DeviceEntry source, const char* analyser = nullptr) {
        std::vector<sim::DeviceEntry> devices{std::move(source)};
        if (analyser) devices.emplace_back(analyser);
        bench = std::make_unique<sim::Bench>(sim::Scenario{devices});
        bench->start();
        setenv("CALDRIX_COM_DIR", bench->com_dir().c_str(), 1);
        // The program's own time-out: a busy machine can hold a reply longer than a short one.
        g_lan_timeout_ms = 5000;
        saved_pause_ = g_device_pause;
        g_device_pause = short_pause;
        CommsUi ui = comms_ui();
        ui.message_box = [this](HWND, const std::string& text, const std::string& title, UINT) {
            boxes.push_back(title + "|" + text);
            return IDOK;
        };
        ui.send_command = [this](HWND, int command) { commands_sent.push_back(command); };
        ui.set_control_text = [this](int id, const std::string& text) {
            labels.push_back(std::to_string(id) + "=" + text);
        };
        saved_ui_ = set_comms_ui(ui);
        wire(g_source_link, 0, via);
        if (analyser) wire(g_analyser_link, 1, via);
    }

    void wire(ConnectionRecord& link, std::size_t device, Via via) {
        link = ConnectionRecord{};
        if (via == Via::Tcp) {
            link.interface = LINK_LAN;
            std::strcpy(link.ip_address, bench->tcp_address(device).c_str());
        } else {
            link.interface = LINK_USB;
            link.baud_rate = 19200;
            std::strcpy(link.com_port, bench->com_name(device).c_str());
        }
        link.connected = 1;
        // The model code identification gives; the set-up reads nothing else of it.
        const std::string name = bench->device_state(device).personality;
        if (name == "TQA02" || name == "TQA03" || name == "TQA06") link.model = MODEL_TQA_SINGLE_PHASE;
        else if (name == "TQA100") link.model = MODEL_TQA100;
        else if (name == "PACIFIC") link.model = MODEL_PACIFIC_UPC;
        else if (name.rfind("TQA", 0) == 0) link.model = MODEL_TQA_THREE_PHASE;
        else link.model = MODEL_LMQ55;
    }

    // For a test of a device that stays silent: each read waits only this long on the LAN.
    static void shorten_lan_timeout() { g_lan_timeout_ms = 500; }

    // The source's commands without resynchronisations.
    std::vector<std::string> source_commands() const { return bench->commands(0); }

    // Waits until a device (the source unless told) has received this command n times: the
    // bench handles what the program sent just before closing a moment later, later still on a
    // busy machine. False only past a bound that no working run comes near.
    bool received(const std::string& command, int n, std::size_t device = 0) const {
        return test_wait::until([&] { return count_of(command, device) >= n; });
    }

    int count_of(const std::string& command, std::size_t device = 0) const {
        int n = 0;
        for (const auto& c : bench->commands(device)) n += c == command;
        return n;
    }

    std::unique_ptr<sim::Bench> bench;
    std::vector<std::string> boxes;  // "title|text"
    std::vector<int> commands_sent;
    std::vector<std::string> labels;  // "id=text"

private:
    CommsUi saved_ui_;
    DevicePauseFn saved_pause_ = nullptr;
};

}  // namespace source_bench
