// The bounded waits of a harmonics test against the bench: the set-up's wait for the analyser's
// first data, and the end of a run waiting for a measurement thread stuck in a slow exchange.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/timer_services.h"
#include "comms/comms.h"
#include "platform/platform.h"
#include "sim/bench.h"
#include "testrun/harm_run.h"
#include "testrun/harm_setup.h"
#include "tests/e2e/test_window_bench.h"

namespace {

constexpr std::uint64_t DEADLINE_MS = 30000;

class HarmBoundedWaits : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            timed_boxes.push_back({r.caption, r.text, clock_ms()});
            return IDOK;
        });
    }
    void TearDown() override {
        g_harm_setup_data_wait_ms = HARM_SETUP_DATA_WAIT_MS;
        g_harm_measure_join_bound_ms = HARM_MEASURE_JOIN_BOUND_MS;
        if (bench) bench->clear_faults(0);
        g_harm_measure.running = false;
        harm_measure_thread_join();
        harm_test_clear(ui_wizard_test_window(), false);
        g_harm_results_final = false;
        g_harm_device_lost = false;
        g_test_exported = true;
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        stop_bench();
        WizardFixture::TearDown();
    }

    struct TimedBox {
        std::string caption, text;
        std::uint64_t at;
    };
    std::vector<TimedBox> timed_boxes;

    const TimedBox* box_saying(const std::string& words) const {
        for (const TimedBox& b : timed_boxes)
            if (b.text.find(words) != std::string::npos) return &b;
        return nullptr;
    }
};

TEST_F(HarmBoundedWaits, TheSetUpGivesUpOnAnAnalyserWithoutDataWithAMessage) {
    start_bench("supply mains\neut resistive power=500\n");
    harmonics_settings(KIND_HARM_2014, 1.0);
    sim::Fault no_data;
    no_data.kind = sim::FaultKind::replace;
    no_data.word = "dav";
    no_data.text = "0";
    bench->set_fault(0, no_data);
    g_harm_setup_data_wait_ms = 300;
    const std::uint64_t began = clock_ms();
    wizard_begin_test(false);
    deliver_posted();
    const TimedBox* box = box_saying("did not report any data");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->caption, "Setup failed");
    EXPECT_LT(box->at - began, DEADLINE_MS);
    int polls = 0;
    for (const auto& c : bench->commands(0)) polls += c == "dav?";
    EXPECT_GE(polls, 1);
}

TEST_F(HarmBoundedWaits, TheEndOfARunGivesUpOnAStuckMeasurementAndKeepsAnswering) {
    start_bench("supply mains\neut resistive power=500\n");
    harmonics_settings(KIND_HARM_2014, 1.0);  // would run a minute
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until([] { return g_harm_live_test.record_count >= 2; }, DEADLINE_MS);

    g_harm_measure_join_bound_ms = 1000;
    sim::Fault slow;
    slow.kind = sim::FaultKind::late;
    slow.delay_ms = 4000;  // every reply from now on, longer than the bound
    bench->set_fault(0, slow);
    // Once the end of the run waits for the thread, a message sent to the window must still be answered.
    std::atomic<std::uint64_t> answered_at{0};
    wizard_test::AnsweredThread prober([&] {
        while (g_harm_measure.running) Sleep(1);
        SendMessageA(ui_wizard_test_window(), WM_NULL, 0, 0);
        answered_at = clock_ms();
    });
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 1);  // the program's own stop
    wait_until([this] { return box_saying("did not finish the measurement in time") != nullptr; }, DEADLINE_MS);
    prober.join();
    bench->clear_faults(0);
    const TimedBox* box = box_saying("did not finish the measurement in time");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(answered_at.load(), 0u);
    EXPECT_LT(answered_at.load(), box->at) << "the window answered while it waited";
    EXPECT_GE(g_harm_live_test.record_count, 2) << "the records taken are kept";
    // The run ends without a download while the thread may still hold the link; the thread then
    // finishes its exchange and leaves the link.
    wait_until([] { return g_harm_run_state != HARM_RUNNING && g_analyser_link.is_open == 0; }, DEADLINE_MS);
    for (const auto& c : bench->commands(0)) EXPECT_NE(c.rfind("IEC61000?", 0), 0u) << c;
}

}  // namespace
