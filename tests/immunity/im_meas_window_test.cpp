// The "Measure Im Value" window without devices: the page it opens on, and the readings of a
// run as the measurement thread hands them over (averages, wraps of the analyser's clock).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/startup.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "immunity/im_meas_window.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/eut_details.h"
#include "wizard/setup_proc_controls.h"
#include "wizard/test_kinds.h"

namespace {

class ImMeasWindow : public wizard_test::WizardFixture {
protected:
    void TearDown() override {
        g_im_meas_thread = nullptr;
        g_im_meas_run_flag = false;
        g_im_meas_state = IM_MEAS_IDLE;
        im_meas_reset_results();
        ShowWindow(ui_imped_window(), SW_HIDE);
        WizardFixture::TearDown();
    }
    static std::string text(int id) {
        char buf[256] = {};
        GetWindowTextA(ui_find_control(id), buf, sizeof buf);
        return buf;
    }
    static void sample(double raw_ms, double amps) {
        ImSample s;
        s.time_ms = raw_ms;
        s.current[0] = amps;
        SendMessageA(ui_imped_window(), WM_COMMAND, IM_MEAS_CMD_SAMPLE, reinterpret_cast<LPARAM>(&s));
    }
};

TEST_F(ImMeasWindow, OpensWithTheRatedVoltageOrOneVoltAndStartGreyedWithoutAnAnalyser) {
    struct Case {
        const char* rated;
        const char* shown;
    };
    for (const Case& c : {Case{"N/A", "1.000"}, Case{"230", "230"}}) {
        std::strcpy(g_eut_details.rated_voltage, c.rated);
        im_meas_page_reset();
        EXPECT_EQ(text(19211), c.shown);
    }
    ShowWindow(ui_imped_window(), SW_SHOW);
    EXPECT_EQ(text(19204), "No Connection");
    EXPECT_EQ(text(19214), "N/A");
    EXPECT_EQ(enabled_of({19203, 19205, 19208, 19209}), "1101");
    EXPECT_EQ(shown({19217, 19219, 19225}), "000");
    platform::render_window_png(ui_imped_window(), "im_meas_idle.png");
    // Close before any run hands nothing back.
    SendMessageA(ui_imped_window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(ui_imped_window()));
    EXPECT_STREQ(g_eut_details.rated_voltage, "230");
}

// The devices the wizard connected before the window opened are shown connected, as the window's
// own Connect buttons show them: their identification, the buttons that disconnect them, the
// source's output and settings. A device shown "No Connection" beside a Start that measures
// with it would tell the engineer the opposite of what is so.
TEST_F(ImMeasWindow, OpensShowingTheDevicesAlreadyConnectedAsConnected) {
    struct Case {
        bool analyser, source, output_on;
        const char* analyser_shown;
        const char* analyser_button;
        const char* source_shown;
        const char* source_button;
        const char* status;
        const char* settings;
        const char* start_enabled;
    };
    const Case cases[] = {
        {false, false, false, "No Connection", "Connect LMQ", "No Connection", "Connect Source", "N/A", "N/A", "0"},
        {true, true, false, "ORVANTA,LMQ5531,A1234,v3.10", "Disconnect LMQ", "ORVANTA,TQA02,S9876,1.20",
         "Disconnect Source", "Off", "115.00V at 60.00Hz", "1"},
        {false, true, true, "No Connection", "Connect LMQ", "ORVANTA,TQA02,S9876,1.20", "Disconnect Source", "On",
         "115.00V at 60.00Hz", "0"},
    };
    g_source_settings = SourceSettings{};
    g_source_settings.voltage_v = 115.0;
    g_source_settings.frequency_hz = 60.0;
    for (const Case& c : cases) {
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,A1234,v3.10");
        g_analyser_link.connected = c.analyser;
        g_source_link = ConnectionRecord{};
        std::strcpy(g_source_link.id_reply, "ORVANTA,TQA02,S9876,1.20");
        g_source_link.connected = c.source;
        g_source_output_on = c.output_on;
        im_meas_page_reset();
        ShowWindow(ui_imped_window(), SW_SHOW);
        SCOPED_TRACE(std::string(c.analyser_shown) + " / " + c.source_shown + " / " + c.status);
        EXPECT_EQ(text(19204), c.analyser_shown);
        EXPECT_EQ(text(19203), c.analyser_button);
        EXPECT_EQ(text(19206), c.source_shown);
        EXPECT_EQ(text(19205), c.source_button);
        EXPECT_EQ(text(19214), c.status);
        EXPECT_EQ(text(19216), c.settings);
        EXPECT_EQ(enabled_of({19208}), c.start_enabled);
        if (c.analyser) {
            EXPECT_TRUE(platform::render_window_png(ui_imped_window(), "im_meas_opened_connected.png"));
        }
        ShowWindow(ui_imped_window(), SW_HIDE);
    }
    g_analyser_link = ConnectionRecord{};
    g_source_link = ConnectionRecord{};
    g_source_output_on = false;
}

// Closing after a run hands Ur on as the rating and Ur x Im as the power only where Ur is one
// number, read as the reports will print the rating.
TEST_F(ImMeasWindow, TheCloseHandsOnUrOnlyWhenItIsOneNumber) {
    struct Case {
        const char* ur;
        const char* rating;
        const char* power;
    };
    for (const Case& c : {Case{"230", "230", "460.000"}, Case{"0.23k", "0.23k", "460.000"},
                          Case{"230 V", "230 V", "460.000"}, Case{"100-240", "N/A", "0"}, Case{"0", "N/A", "0"}}) {
        g_test_kind = KIND_HARM_2014;
        std::strcpy(g_eut_details.rated_voltage, "N/A");
        SetWindowTextA(ui_find_control(setup_proc::ID_POWER), "0");
        im_meas_page_reset();
        ShowWindow(ui_imped_window(), SW_SHOW);
        g_im_meas_state = IM_MEAS_FINISHED;
        g_im_meas_max[0] = 2.0;
        SetWindowTextA(ui_find_control(19211), c.ur);
        SendMessageA(ui_imped_window(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindowVisible(ui_imped_window())) << c.ur;
        EXPECT_STREQ(g_eut_details.rated_voltage, c.rating) << c.ur;
        char power[64] = {};
        GetWindowTextA(ui_find_control(setup_proc::ID_POWER), power, sizeof power);
        EXPECT_STREQ(power, c.power) << c.ur;
        g_im_meas_state = IM_MEAS_IDLE;
        im_meas_reset_results();
    }
}

// One reading a second, the analyser's 19-bit clock starting near its top so that it falls
// back twice; the current 2 A, then 5 A, then 1 A.
TEST_F(ImMeasWindow, FiveMinuteAveragesFollowTheContinuousTimeAcrossWraps) {
    g_test_kind = KIND_HARM_2014;
    im_meas_page_reset();
    ShowWindow(ui_imped_window(), SW_SHOW);
    g_im_meas_thread = reinterpret_cast<HANDLE>(1);  // a thread is delivering
    g_im_meas_state = IM_MEAS_RUNNING;
    g_im_meas_run_flag = true;
    im_meas_refresh();
    auto raw = [](int k) { return static_cast<double>((500000LL + 1000LL * k) % 524288LL); };
    auto amps = [](int k) { return k <= 300 ? 2.0 : k <= 450 ? 5.0 : 1.0; };
    struct Check {
        int k;
        const char* average;
        const char* maximum;
    };
    const Check checks[] = {
        {0, "N/A", "N/A"},
        {299, "N/A", "N/A"},          // 299 s: not yet five minutes
        {300, "2.000A", "2.000A"},    // after the first fall of the clock
        {450, "3.500A", "3.500A"},    // 150 readings of 2 A and 150 of 5 A
        {700, "1.667A", "3.500A"},    // after the second fall; the maximum stays
    };
    int k = 0;
    for (const Check& c : checks) {
        for (; k <= c.k; ++k) sample(raw(k), amps(k));
        EXPECT_EQ(text(19222), c.average) << c.k;
        EXPECT_EQ(text(19224), c.maximum) << c.k;
    }
    EXPECT_EQ(text(19220), "1.000A");
    EXPECT_NE(text(19218).find(" / "), std::string::npos);
    EXPECT_DOUBLE_EQ(g_im_meas_samples.back().time_ms, 500000.0 + 700000.0);
    EXPECT_EQ(shown({19218, 19222, 19224, 19226}), "1110");
    platform::render_window_png(ui_imped_window(), "im_meas_running.png");

    // The hour is over: a last reading only sets Calculated Im.
    g_im_meas_run_flag = false;
    sample(raw(701), 9.0);
    EXPECT_EQ(text(19226), "3.500A");
    EXPECT_EQ(text(19220), "1.000A");
    // A reading after Cancel belongs to no run.
    g_im_meas_state = IM_MEAS_IDLE;
    const std::size_t kept = g_im_meas_samples.size();
    sample(raw(702), 9.0);
    EXPECT_EQ(g_im_meas_samples.size(), kept);
}

}  // namespace
