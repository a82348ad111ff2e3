// The settling worker on the bench: output on, trigger and data polls to the signal, a cancel,
// the poll limit; the trigger-and-wait routine and the bounded zero.
#include "tests/e2e/source_bench.h"

#include <thread>

#include "comms/settling.h"
#include "tests/support/wait.h"

namespace {

using source_bench::SourceBench;
using source_bench::Via;

class Settling : public SourceBench, public ::testing::WithParamInterface<Via> {
protected:
    void start_lab() {
        start(GetParam(), sim::DeviceEntry("TQA06"), "LMQ5531");
        g_source_settings.using_source = 1;
        g_test_kind = KIND_HARM_2014;
    }
    // Commands the analyser (device 1) received, without resynchronisations.
    int analyser_count(const std::string& command) const {
        int n = 0;
        for (const auto& c : bench->commands(1)) n += c == command;
        return n;
    }
    // The count once the analyser has read at least `n`: a poll the worker gave up waiting on
    // may still be on its way to the bench.
    int analyser_count_from(const std::string& command, int n) const {
        test_wait::until([&] { return analyser_count(command) >= n; });
        return analyser_count(command);
    }
};

TEST_P(Settling, WorkerSwitchesOnTriggersAndSignals) {
    start_lab();
    std::atomic<bool> running{true};
    SettlingWorkerRecord record{nullptr, &running};
    EXPECT_EQ(source_settling_run(record), SyncOutcome::data);
    EXPECT_TRUE(g_source_output_on.load());
    EXPECT_TRUE(bench->device_state(0).output_on);
    EXPECT_EQ(analyser_count("*trg"), 3);
    EXPECT_EQ(commands_sent, std::vector<int>{kCmdAnalyserSynchronised});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_analyser_link.is_open, 0);
}

TEST_P(Settling, CancelEndsEachCycleAtItsFirstPollWithoutSignal) {
    start_lab();
    g_source_settings.using_source = 0;  // no source in use: straight to the trigger
    bench->set_fault(1, sim::Fault{sim::FaultKind::replace, 0, 0, "dav", -1, "0"});
    std::atomic<bool> running{true};
    SettlingWorkerRecord record{nullptr, &running};
    std::thread worker([&] { EXPECT_EQ(source_settling_run(record), SyncOutcome::cancelled); });
    ASSERT_TRUE(bench->wait_for_command(1, "dav", std::chrono::seconds(5)));
    running = false;
    worker.join();
    EXPECT_TRUE(commands_sent.empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(analyser_count("*trg"), 3);
    EXPECT_LT(analyser_count("dav?"), kDataPollLimit);
    EXPECT_TRUE(bench->commands(0).empty());
}

TEST_P(Settling, PollLimitWarnsAndStillSignals) {
    start_lab();
    bench->set_fault(1, sim::Fault{sim::FaultKind::replace, 0, 0, "dav", -1, "8"});  // no data bit
    std::atomic<bool> running{true};
    EXPECT_EQ(source_settling_run(SettlingWorkerRecord{nullptr, &running}), SyncOutcome::poll_limit);
    EXPECT_EQ(analyser_count_from("dav?", kDataPollLimit), kDataPollLimit);
    EXPECT_EQ(analyser_count("*trg"), 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Source Error|Unable to verify source output"});
    EXPECT_EQ(commands_sent, std::vector<int>{kCmdAnalyserSynchronised});
}

TEST_P(Settling, TriggerAndWaitSignalsOnlyWithData) {
    start_lab();
    instr_trigger_and_wait(nullptr);
    EXPECT_EQ(commands_sent, std::vector<int>{kCmdAnalyserSynchronised});

    commands_sent.clear();
    bench->set_fault(1, sim::Fault{sim::FaultKind::silent, 0, 0, "dav", -1, ""});
    g_source_settings.using_source = 0;
    instr_trigger_and_wait(nullptr);
    EXPECT_TRUE(commands_sent.empty());
    EXPECT_EQ(boxes, std::vector<std::string>{"Source Error|Unable to verify source output"});
}

TEST_P(Settling, ZeroIsConfirmedOrGivesUpAtTheLimit) {
    start_lab();
    EXPECT_TRUE(instr_zero());
    auto commands = bench->commands(1, true);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[1], "\x14");  // after the open's own resynchronisation and the drain
    EXPECT_EQ(commands[2], "zero");

    bench->set_fault(1, sim::Fault{sim::FaultKind::replace, 0, 0, "dav", -1, "0"});
    EXPECT_FALSE(instr_zero());
    EXPECT_EQ(boxes, std::vector<std::string>{"Source Error|Unable to verify source output"});
}

INSTANTIATE_TEST_SUITE_P(Bench, Settling, ::testing::Values(Via::Tcp, Via::Pty),
                         [](const auto& info) { return std::string(source_bench::via_name(info.param)); });

}  // namespace
