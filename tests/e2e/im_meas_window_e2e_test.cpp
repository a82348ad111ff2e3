// The "Measure Im Value" window against the bench's analyser and source, on the test time
// scale: a whole hour of readings, with the analyser's clock falling back several times, gives
// the resistive equipment's current as Im and Ur x Im on the Test Setup page; Cancel ends a run
// with nothing handed back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "app/startup.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "immunity/im_meas_window.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/eut_details.h"
#include "wizard/setup_proc_controls.h"
#include "wizard/test_kinds.h"

namespace {

// An hour takes about 36 s.
constexpr double kImScale = 100.0;
constexpr double kWatts = 1000.0;

class ImMeasOnBench : public wizard_test::WizardFixture {
protected:
    void TearDown() override {
        if (g_im_meas_state == IM_MEAS_RUNNING) press(19208);
        wait_until([] { return g_im_meas_thread.load() == nullptr; });
        SendMessageA(ui_imped_window(), WM_CLOSE, 0, 0);
        g_im_meas_state = IM_MEAS_IDLE;
        platform::set_time_scale(1.0);
        set_comms_ui(saved_ui_);
        g_lan_timeout_ms = 5000;
        g_analyser_link = ConnectionRecord{};
        g_source_link = ConnectionRecord{};
        g_source_output_on = false;
        if (bench) bench->stop();
        WizardFixture::TearDown();
    }

    static void wire(ConnectionRecord& link, const std::string& address, InstrumentModel model) {
        link = ConnectionRecord{};
        link.interface = LINK_LAN;
        std::strcpy(link.ip_address, address.c_str());
        link.model = model;
        link.connected = 1;
    }

    // The analyser and a single-phase source, the equipment a resistive load; the window open
    // with both connected and the rated voltage typed.
    void open(const char* ur) {
        sim::BenchOptions options;
        options.time_scale = kImScale;
        bench = std::make_unique<sim::Bench>(
            sim::Scenario::parse("device LMQ5531\ndevice TQA06\neut resistive power=1000\n"), options);
        bench->start();
        platform::set_time_scale(kImScale);
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 500;
        wire(g_analyser_link, bench->tcp_address(0), MODEL_LMQ55);
        wire(g_source_link, bench->tcp_address(1), MODEL_TQA_SINGLE_PHASE);
        g_source_settings = SourceSettings{};
        g_source_settings.voltage_v = 230.0;
        g_source_settings.frequency_hz = 50.0;
        g_test_kind = KIND_HARM_2014;
        std::strcpy(g_eut_details.rated_voltage, "N/A");
        SetWindowTextA(ui_find_control(setup_proc::ID_POWER), "0");
        im_meas_page_reset();
        ShowWindow(g_wizard_window, SW_HIDE);
        ShowWindow(ui_imped_window(), SW_SHOW);
        SetWindowTextA(ui_find_control(19211), ur);
        im_meas_refresh();
    }

    static LRESULT press(int id) { return SendMessageA(ui_imped_window(), WM_COMMAND, id, 0); }
    static std::string text(int id) {
        char buf[256] = {};
        GetWindowTextA(ui_find_control(id), buf, sizeof buf);
        return buf;
    }

    template <typename Condition>
    static bool wait_until(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            deliver_posted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int count_of(std::size_t device, const std::string& command) const {
        int n = 0;
        for (const std::string& c : bench->commands(device)) n += c == command;
        return n;
    }

    std::unique_ptr<sim::Bench> bench;
    CommsUi saved_ui_ = comms_ui();
};

TEST_F(ImMeasOnBench, AnHourOfReadingsGivesImAndThePowerOnTheSetupPage) {
    open("230");
    ASSERT_TRUE(IsWindowEnabled(ui_find_control(19208)));
    press(19208);
    ASSERT_EQ(g_im_meas_state, IM_MEAS_RUNNING);
    EXPECT_EQ(text(19208), "Cancel");
    EXPECT_TRUE(g_source_output_on);
    EXPECT_EQ(text(19214), "On");
    EXPECT_EQ(enabled_of({19203, 19205, 19209, 19208}), "0001");
    // Closing during the run does nothing.
    SendMessageA(ui_imped_window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(ui_imped_window()));

    bool rendered = false;
    ASSERT_TRUE(wait_until([&] {
        if (!rendered && g_im_meas_max[0] > 0.0) {
            platform::render_window_png(ui_imped_window(), "im_meas_running_bench.png");
            rendered = true;
        }
        return g_im_meas_state == IM_MEAS_FINISHED;
    }));
    EXPECT_EQ(text(19208), "Clear");
    EXPECT_EQ(shown({19217, 19219, 19225}), "101");
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(text(19214), "Off");
    const double im = std::strtod(text(19226).c_str(), nullptr);
    EXPECT_NEAR(im, kWatts / 230.0, 0.05);
    char shown_im[32];
    std::snprintf(shown_im, sizeof shown_im, "%0.3fA", im);
    EXPECT_EQ(text(19226), shown_im);
    // The analyser's own clock, falling back every 524288 ms, made one rising time.
    ASSERT_GT(g_im_meas_samples.size(), 300u);
    for (std::size_t i = 1; i < g_im_meas_samples.size(); ++i)
        ASSERT_GE(g_im_meas_samples[i].time_ms, g_im_meas_samples[i - 1].time_ms) << i;
    // The bench's clock stands still while it computes, so its hour is shorter than the
    // program's; it still falls back at least once.
    EXPECT_GT(g_im_meas_samples.back().time_ms - g_im_meas_start_time, IM_MEAS_STAMP_WRAP_MS);
    platform::render_window_png(ui_imped_window(), "im_meas_finished.png");

    // The close hands Ur and Ur x Im to the Test Setup page and leaves both devices unconnected.
    press(19209);
    EXPECT_FALSE(IsWindowVisible(ui_imped_window()));
    EXPECT_TRUE(IsWindowVisible(g_wizard_window));
    EXPECT_STREQ(g_eut_details.rated_voltage, "230");
    char power[64] = {};
    GetWindowTextA(ui_find_control(setup_proc::ID_POWER), power, sizeof power);
    char want[64];
    std::snprintf(want, sizeof want, "%0.3f", 230.0 * g_im_meas_max[0]);
    EXPECT_STREQ(power, want);
    EXPECT_NEAR(std::strtod(power, nullptr), kWatts, 12.0);
    EXPECT_EQ(g_analyser_link.connected, 0);
    EXPECT_EQ(g_source_link.connected, 0);
    EXPECT_EQ(count_of(0, "multil,2,1,51"), 1);
    EXPECT_EQ(count_of(0, "multil,3,2,51"), 0);
}

TEST_F(ImMeasOnBench, CancelEndsTheRunAndTheCloseHandsNothingBack) {
    open("230");
    press(19208);
    ASSERT_TRUE(wait_until([] { return g_im_meas_samples.size() > 20; }));
    press(19208);  // Cancel
    EXPECT_EQ(g_im_meas_state, IM_MEAS_IDLE);
    EXPECT_EQ(text(19208), "Start");
    EXPECT_FALSE(g_source_output_on);
    EXPECT_TRUE(g_im_meas_samples.empty());
    EXPECT_EQ(text(19220), "");
    // Until the thread has ended Start begins nothing.
    if (g_im_meas_thread.load() != nullptr) {
        press(19208);
        EXPECT_EQ(g_im_meas_state, IM_MEAS_IDLE);
    }
    ASSERT_TRUE(wait_until([] { return g_im_meas_thread.load() == nullptr; }));
    EXPECT_EQ(g_im_meas_state, IM_MEAS_IDLE);
    EXPECT_TRUE(g_im_meas_samples.empty());
    press(19209);
    EXPECT_FALSE(IsWindowVisible(ui_imped_window()));
    char power[64] = {};
    GetWindowTextA(ui_find_control(setup_proc::ID_POWER), power, sizeof power);
    EXPECT_STREQ(power, "0");
    EXPECT_STREQ(g_eut_details.rated_voltage, "N/A");
}

}  // namespace
