// Telling that the source has gone: a killed, dropping, silent, nonsense-speaking or stopped source
// fails its check and is named in the message, over LAN and over a COM port.
#include <chrono>

#include "tests/e2e/source_bench.h"

#include "comms/source_check.h"

namespace {

using source_bench::SourceBench;
using source_bench::Via;

enum class Loss { none, kill, drop, silent, garbage, stop };

struct Check {
    const char* name;
    const char* personality;
    Loss loss;
};

const Check kChecks[] = {
    {"Answers", "TQA30", Loss::none},      {"Killed", "TQA30", Loss::kill},
    {"Drops", "TQA30", Loss::drop},        {"Silent", "TQA30", Loss::silent},
    {"Garbage", "TQA30", Loss::garbage},   {"PacificAnswers", "PACIFIC", Loss::none},
    {"PacificSilent", "PACIFIC", Loss::silent}, {"PacificGarbage", "PACIFIC", Loss::garbage},
    {"Stopped", "TQA30", Loss::stop},           {"PacificStopped", "PACIFIC", Loss::stop},
};

void PrintTo(const Check& c, std::ostream* os) {
    *os << c.name;
}

class SourceCheck : public SourceBench, public ::testing::WithParamInterface<std::tuple<Check, Via>> {};

TEST_P(SourceCheck, ALostSourceFailsItsCheckAndIsNamed) {
    auto [c, via] = GetParam();
    start(via, sim::DeviceEntry(c.personality));
    std::snprintf(g_source_link.id_reply, sizeof g_source_link.id_reply, "%s", bench->device_state(0).id_reply.c_str());
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link), 0);
    // A loaded machine may answer late: a source that answers gets its reply's time; a lost one
    // is lost whether it answers nonsense late or never.
    comms_set_timeout(10000, &g_source_link);
    ASSERT_TRUE(source_check());
    // A stopped source keeps the long time-out: however long its link would wait (a LAN link's
    // time-out is the analyser's too), the check waits no longer than the bound leaves it after
    // the check interval.
    if (c.loss != Loss::none && c.loss != Loss::stop) comms_set_timeout(500, &g_source_link);
    const std::string place = via == Via::Tcp ? "LAN " + bench->tcp_address(0) : bench->com_name(0);
    switch (c.loss) {
    case Loss::none: break;
    case Loss::kill: bench->kill_device(0); break;
    case Loss::drop: bench->set_fault(0, {.kind = sim::FaultKind::drop}); break;
    case Loss::silent: bench->set_fault(0, {.kind = sim::FaultKind::silent}); break;
    case Loss::garbage: bench->set_fault(0, {.kind = sim::FaultKind::garbage}); break;
    case Loss::stop: bench->freeze_device(0); break;
    }
    const auto asked_at = std::chrono::steady_clock::now();
    const bool answers = source_check();
    if (c.loss == Loss::stop) {
        EXPECT_LT(std::chrono::steady_clock::now() - asked_at,
                  std::chrono::milliseconds(static_cast<int>(kSourceSilenceBoundMs - kSourceCheckIntervalMs)));
    }
    EXPECT_EQ(answers, c.loss == Loss::none);
    EXPECT_EQ(source_lost(), c.loss != Loss::none);
    // A lost link stays lost for the sends that follow, until it is opened again.
    EXPECT_EQ(source_send("Output,off\n"), c.loss == Loss::none);
    comms_open_close(LINK_CLOSE, &g_source_link);

    const std::string model = c.personality == std::string("PACIFIC") ? "UPC-12" : c.personality;
    EXPECT_EQ(source_lost_text("the test has been stopped."),
              "The AC source " + model + " on " + place + " is no longer answering; the test has been stopped.");
}

INSTANTIATE_TEST_SUITE_P(Bench, SourceCheck,
                         ::testing::Combine(::testing::ValuesIn(kChecks), ::testing::Values(Via::Tcp, Via::Pty)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    source_bench::via_name(std::get<1>(info.param));
                         });

TEST_F(SourceBench, AFailedSendMarksTheLinkLostUntilItOpensAgain) {
    start(Via::Tcp, sim::DeviceEntry("TQA30"));
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link), 0);
    bench->kill_device(0);
    // The first send after a hang-up may still be taken by the machine; the next one fails.
    for (int i = 0; i < 50 && !source_lost(); ++i) {
        comms_send("beep\n", &g_source_link);
        Sleep(10);
    }
    EXPECT_TRUE(source_lost());
    comms_open_close(LINK_CLOSE, &g_source_link);
    EXPECT_NE(comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link), 0);
}

TEST_F(SourceBench, ASourceNeverIdentifiedIsNamedByItsPlace) {
    start(Via::Pty, sim::DeviceEntry("TQA30"));
    EXPECT_EQ(source_lost_text("x"), "The AC source on " + bench->com_name(0) + " is no longer answering; x");
}

}  // namespace
