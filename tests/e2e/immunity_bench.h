// An immunity window against the bench's AC source on the test time scale: the bench started
// with one source, the source link pointed at it, and a wait that keeps the program's messages
// flowing.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/connection_record.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/support/isolation.h"

namespace immunity_bench {

// Program and bench run this much faster than real time.
constexpr double kScale = 40.0;

template <class WindowFixture>
class OnBench : public WindowFixture {
protected:
    void TearDown() override {
        WindowFixture::TearDown();
        platform::set_time_scale(1.0);
        set_comms_ui(saved_ui_);
        g_lan_timeout_ms = 5000;
        g_source_transformer = false;
        if (bench) bench->stop();
        test_isolation::restore_com_dir();
    }

    void start_bench(const char* personality) {
        sim::BenchOptions options;
        options.time_scale = kScale;
        bench = std::make_unique<sim::Bench>(sim::Scenario::with_devices({personality}), options);
        bench->start();
        platform::set_time_scale(kScale);
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 500;
        g_source_link = ConnectionRecord{};
        g_source_link.interface = LINK_LAN;
        std::strcpy(g_source_link.ip_address, bench->tcp_address(0).c_str());
        g_source_link.connected = 1;
        const std::string name = personality;
        g_source_link.model = name == "TQA02" ? MODEL_TQA_SINGLE_PHASE : MODEL_TQA_THREE_PHASE;
        std::snprintf(g_source_link.id_reply, sizeof g_source_link.id_reply, "%s", bench->device_state(0).id_reply.c_str());
    }

    // Pumps the program's messages until the condition holds (false after `seconds` of real time).
    template <typename Condition>
    static bool wait_until(Condition condition, int seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            WindowFixture::deliver_posted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::string record_text() const {
        std::string text;
        for (const sim::OutputEvent& e : bench->output_record(0)) text += e.line() + "\n";
        return text;
    }

    std::unique_ptr<sim::Bench> bench;
    CommsUi saved_ui_ = comms_ui();
};

}  // namespace immunity_bench
