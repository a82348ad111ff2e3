// The bounded waits of a harmonics test against the bench: the set-up's wait for the analyser's
// first data, and the end of a run waiting for a measurement thread stuck in a slow exchange.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

#include "app/timer_services.h"
#include "comms/comms.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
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

// What the engineer does the moment after Stop, while the end of the run waits for the
// measurement thread to stop the analyser: a click on Clear, on Next Test, or a close.
struct QuickAction {
    const char* name;
    int button;  // 0 for a close of the window
};

void PrintTo(const QuickAction& a, std::ostream* out) { *out << a.name; }

// The action is made by a window of the test from a message posted behind the run's end, so it
// comes while that end waits, as the engineer's click would.
LRESULT CALLBACK quick_action_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_APP) return DefWindowProcA(window, message, wparam, lparam);
    const int button = static_cast<int>(wparam);
    if (button) SendMessageA(ui_find_control(button), BM_CLICK, 0, 0);
    else SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
    return 0;
}

class HarmQuickAfterStop : public HarmBoundedWaits, public testing::WithParamInterface<QuickAction> {
protected:
    void TearDown() override {
        // The close's pause for the analyser's reset need not take its real five seconds here.
        platform::set_time_scale(kCloseScale);
        HarmBoundedWaits::TearDown();
        platform::set_time_scale(1.0);
    }
    static constexpr double kCloseScale = 50.0;
};

// The test stopped is finished whole first: the click or close made while its end waited did
// nothing (the buttons wait with it), its records are kept in its cache and it is judged; then the
// buttons answer again.
TEST_P(HarmQuickAfterStop, AClickWhileTheStoppedRunEndsLeavesItsTestWhole) {
    start_bench("supply mains\neut resistive power=500\n");
    harmonics_settings(KIND_HARM_2014, 1.0);
    g_harmonics_settings.Repeatability = 2;
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        timed_boxes.push_back({r.caption, r.text, clock_ms()});
        // The engineer means it: Yes to ending the test and to clearing its data.
        const bool confirm = r.caption == "End Test" || r.text == "Are you sure you want to clear this data?";
        return confirm ? IDYES : IDOK;
    });
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = quick_action_proc;
    window_class.lpszClassName = "HarmQuickAction";
    RegisterClassA(&window_class);
    HWND actor = CreateWindowExA(0, "HarmQuickAction", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(actor, nullptr);
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until([] { return g_harm_live_test.record_count >= 3; }, DEADLINE_MS);

    // The analyser is slow to answer the stop, so the end of the run waits for the thread.
    sim::Fault slow;
    slow.kind = sim::FaultKind::late;
    slow.word = "*esr";
    slow.delay_ms = 300;
    bench->set_fault(0, slow);
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);  // Stop, answered Yes
    const int records = g_harm_live_test.record_count;
    PostMessageA(actor, WM_APP, static_cast<WPARAM>(GetParam().button), 0);
    wait_until(harmonics_judged, DEADLINE_MS);
    bench->clear_faults(0);
    DestroyWindow(actor);

    EXPECT_TRUE(IsWindowVisible(ui_wizard_test_window()));
    EXPECT_EQ(g_harm_test_count, 1);
    EXPECT_GE(g_harm_live_test.record_count, records);
    harm_cache_load_test(1);  // the end of the run may have loaded it already
    EXPECT_EQ(g_harm_loaded_test.record_count, g_harm_live_test.record_count) << "the stopped test's cache";
    char caption[32] = {};
    GetWindowTextA(ui_find_control(ID_HARM_START), caption, sizeof caption);
    EXPECT_STREQ(caption, "Next Test");
    EXPECT_EQ(g_harm_run_state, HARM_IDLE);
    for (const int id : {ID_HARM_START, ID_HARM_CLEAR, ID_HARM_EXPORT})
        EXPECT_TRUE(IsWindowEnabled(ui_find_control(id))) << id;
}

const QuickAction kQuickActions[] = {
    {"Clear", ID_HARM_CLEAR},
    {"NextTest", ID_HARM_START},
    {"Close", 0},
};

INSTANTIATE_TEST_SUITE_P(Bench, HarmQuickAfterStop, testing::ValuesIn(kQuickActions),
                         [](const testing::TestParamInfo<QuickAction>& info) { return std::string(info.param.name); });

}  // namespace
