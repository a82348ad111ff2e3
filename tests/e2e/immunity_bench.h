// An immunity test window's fixture with the bench's AC source on the program's source link,
// program and bench on the same time scale.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_check.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/e2e/export_watch.h"
#include "tests/support/isolation.h"

namespace immunity_bench {

// A program link marked connected to one of the bench's devices over LAN, identified as that
// device identifies itself.
inline void wire(ConnectionRecord& link, const sim::Bench& bench, std::size_t device, InstrumentModel model) {
    link = ConnectionRecord{};
    link.interface = LINK_LAN;
    std::strcpy(link.ip_address, bench.tcp_address(device).c_str());
    link.model = model;
    std::snprintf(link.id_reply, sizeof link.id_reply, "%s", bench.device_state(device).id_reply.c_str());
    link.connected = 1;
}

// The link moved to the device's COM port, as a connection over USB leaves it.
inline void wire_com(ConnectionRecord& link, const sim::Bench& bench, std::size_t device) {
    setenv("CALDRIX_COM_DIR", bench.com_dir().c_str(), 1);
    link.interface = LINK_USB;
    link.baud_rate = 19200;
    std::memset(link.ip_address, 0, sizeof link.ip_address);
    std::snprintf(link.com_port, sizeof link.com_port, "%s", bench.com_name(device).c_str());
}

// Where the program's messages place a link: "LAN 127.0.0.5" or "COM3".
inline std::string link_place(const ConnectionRecord& link) {
    if (link.interface == LINK_LAN) return "LAN " + std::string(link.ip_address);
    return link.com_port;
}

// How long after its last reply a source that stopped answering (its process stopped) may go
// without its "Connection Failed" message, in real time: the program's bound for noticing it,
// less the part of the check interval that the test's time scale takes away (the replies'
// time-outs stay real time), plus the one stop try that comes before the message, bounded by its
// wait for an answer that a stopped source never gives.
inline std::chrono::milliseconds lost_message_bound(double scale) {
    const double scaled_away = kSourceCheckIntervalMs * (1.0 - 1.0 / scale);
    return std::chrono::milliseconds(static_cast<long long>(kSourceSilenceBoundMs - scaled_away + kSourceStopAnswerMs));
}

// The LAN time-out a connection leaves, which the stopped-source rows keep: the fixture's short
// one would hide how long a run waits on a source that answers nothing.
inline constexpr std::uint32_t kConnectedLanTimeoutMs = 5000;

template <typename WindowFixture>
class ImmunityOnBench : public WindowFixture {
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

    // The bench with one source personality, over LAN, its link marked connected; the model
    // code as identification would give it. The source words its "SEQUENCE?" replies as told.
    void start_bench(const char* personality, double scale,
                     sim::SequenceReply sequence_reply = sim::SequenceReply::flag) {
        sim::BenchOptions options;
        options.time_scale = scale;
        sim::Scenario scenario = sim::Scenario::with_devices({personality});
        scenario.devices[0].sequence_reply = sequence_reply;
        bench = std::make_unique<sim::Bench>(scenario, options);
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
            WindowFixture::deliver_posted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Pumps the program's posted messages one at a time until the condition holds, asked after
    // each (false after two minutes). A state that one message begins and the next ends is seen
    // however long the machine takes between them; wait_until, which drains the queue before
    // it asks, can step over a state that lasts less than one drain.
    template <typename Condition>
    static bool wait_until_seen(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            MSG msg{};
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return true;
    }

    // Exports through the Export dialog that the button opens: the output's radio button, the
    // location answered with path (its extension added by the dialog); the file's text.
    std::string export_through_dialog(int window_button, int output_radio, const std::string& path,
                                      const char* extension) {
        this->answer_dialog = [path](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer a;
            a.accepted = true;
            a.path = path;
            return a;
        };
        WindowFixture::with_dialog(
            "Export",
            [output_radio](HWND dialog) {
                SendMessageA(GetDlgItem(dialog, output_radio), BM_CLICK, 0, 0);
                SendMessageA(dialog, WM_COMMAND, 1111, 0);
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            },
            [window_button] { return WindowFixture::press(window_button); });
        std::ifstream in(path + extension, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Exports the finished test through the Export dialog that export_press opens, as a workbook
    // or a document named stem in the test's folder, and waits for the export's end; the file.
    std::string export_report(bool excel, const std::string& stem, std::function<LRESULT()> export_press) {
        constexpr int kExcel = 1104, kPdf = 1387, kFileBrowse = 1111, kExcelBrowse = 1160;
        const std::string saved = this->data_dir_ + "/" + stem;
        this->answer_dialog = [saved](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer a;
            a.accepted = true;
            a.path = saved;
            return a;
        };
        const export_watch::Watch w = export_watch::run(
            [&] {
                WindowFixture::with_dialog(
                    "Export",
                    [excel](HWND dialog) {
                        SendMessageA(GetDlgItem(dialog, excel ? kExcel : kPdf), BM_CLICK, 0, 0);
                        SendMessageA(dialog, WM_COMMAND, excel ? kExcelBrowse : kFileBrowse, 0);
                        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                    },
                    export_press);
            },
            {});
        WindowFixture::deliver_posted();
        EXPECT_EQ(w.status, "Export Completed") << stem;
        return saved + (excel ? ".xlsx" : ".pdf");
    }

    std::string record_text() const {
        std::string text;
        for (const sim::OutputEvent& e : bench->output_record(0)) text += e.line() + "\n";
        return text;
    }

    // From now on the first "Connection Failed" message is timed when it is shown (the boxes are
    // recorded as before): the test's own pumping may come to it later.
    void time_lost_message() {
        lost_message_at_.reset();
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            this->boxes.push_back(r);
            if (r.caption == "Connection Failed" && !lost_message_at_)
                lost_message_at_ = std::chrono::system_clock::now();
            return IDOK;
        });
    }

    // How long after the device's last reply the timed message was shown; the longest duration
    // when it was not. Asked once the device is frozen, which ends its replies.
    std::chrono::system_clock::duration lost_message_after_last_reply(std::size_t device) const {
        if (!lost_message_at_) return std::chrono::system_clock::duration::max();
        const std::vector<sim::Exchange> exchanges = bench->exchanges(device);
        for (auto e = exchanges.rbegin(); e != exchanges.rend(); ++e)
            if (e->direction == sim::Exchange::Direction::sent) return *lost_message_at_ - e->time;
        return std::chrono::system_clock::duration::max();
    }

    std::unique_ptr<sim::Bench> bench;
    CommsUi saved_ui_ = comms_ui();

private:
    std::optional<std::chrono::system_clock::time_point> lost_message_at_;
};

}  // namespace immunity_bench
