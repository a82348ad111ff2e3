// Telling that the source has gone: a killed, dropping, silent, nonsense-speaking or stopped source
// fails its check and is named in the message, over LAN and over a COM port; the stop tried before
// the message is short, whatever a stopped source's machine does with a new connection.
#include <chrono>
#include <memory>
#include <vector>

#include "tests/e2e/source_bench.h"

#include "comms/source_check.h"

namespace {

using source_bench::SourceBench;
using source_bench::Via;

enum class CheckLoss { none, kill, drop, silent, garbage, stop };

struct Check {
    const char* name;
    const char* personality;
    CheckLoss loss;
};

const Check kChecks[] = {
    {"Answers", "TQA30", CheckLoss::none},      {"Killed", "TQA30", CheckLoss::kill},
    {"Drops", "TQA30", CheckLoss::drop},        {"Silent", "TQA30", CheckLoss::silent},
    {"Garbage", "TQA30", CheckLoss::garbage},   {"PacificAnswers", "PACIFIC", CheckLoss::none},
    {"PacificSilent", "PACIFIC", CheckLoss::silent}, {"PacificGarbage", "PACIFIC", CheckLoss::garbage},
    {"Stopped", "TQA30", CheckLoss::stop},           {"PacificStopped", "PACIFIC", CheckLoss::stop},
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
    if (c.loss != CheckLoss::none && c.loss != CheckLoss::stop) comms_set_timeout(500, &g_source_link);
    const std::string place = via == Via::Tcp ? "LAN " + bench->tcp_address(0) : bench->com_name(0);
    switch (c.loss) {
    case CheckLoss::none: break;
    case CheckLoss::kill: bench->kill_device(0); break;
    case CheckLoss::drop: bench->set_fault(0, {.kind = sim::FaultKind::drop}); break;
    case CheckLoss::silent: bench->set_fault(0, {.kind = sim::FaultKind::silent}); break;
    case CheckLoss::garbage: bench->set_fault(0, {.kind = sim::FaultKind::garbage}); break;
    case CheckLoss::stop: bench->freeze_device(0); break;
    }
    const auto asked_at = std::chrono::steady_clock::now();
    const bool answers = source_check();
    if (c.loss == CheckLoss::stop) {
        EXPECT_LT(std::chrono::steady_clock::now() - asked_at,
                  std::chrono::milliseconds(static_cast<int>(kSourceSilenceBoundMs - kSourceCheckIntervalMs)));
    }
    EXPECT_EQ(answers, c.loss == CheckLoss::none);
    EXPECT_EQ(source_lost(), c.loss != CheckLoss::none);
    // A lost link stays lost for the sends that follow, until it is opened again.
    EXPECT_EQ(source_send("Output,off\n"), c.loss == CheckLoss::none);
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

// Connections the machine queues for a stopped device, until its queue takes no more: a connect
// that does not complete within a moment has found it full. Closed when done with.
class StoppedSourceFullQueue {
public:
    StoppedSourceFullQueue(const std::string& address, std::uint16_t port) {
        sockaddr_in device{};
        device.sin_family = AF_INET;
        device.sin_port = htons(port);
        device.sin_addr.s_addr = inet_addr(address.c_str());
        for (int i = 0; i < kMostConnections; ++i) {
            const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (s == INVALID_SOCKET) return;
            u_long non_blocking = 1;
            ioctlsocket(s, FIONBIO, &non_blocking);
            if (connect(s, reinterpret_cast<sockaddr*>(&device), sizeof device) != 0 &&
                !(WSAGetLastError() == WSAEWOULDBLOCK && taken_in_a_moment(s))) {
                closesocket(s);
                full_ = true;
                return;
            }
            sockets_.push_back(s);
        }
    }
    StoppedSourceFullQueue(const StoppedSourceFullQueue&) = delete;
    StoppedSourceFullQueue& operator=(const StoppedSourceFullQueue&) = delete;
    ~StoppedSourceFullQueue() {
        for (SOCKET s : sockets_) closesocket(s);
    }
    bool full() const { return full_; }

private:
    static constexpr int kMostConnections = 256;
    static constexpr long kConnectMomentUs = 300000;  // a loopback connect the machine takes is at once

    static bool taken_in_a_moment(SOCKET s) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(static_cast<int>(s), &writable);
        timeval moment = {0, kConnectMomentUs};
        int error = 0;
        int size = sizeof error;
        return select(static_cast<int>(s) + 1, nullptr, &writable, nullptr, &moment) == 1 &&
               getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0;
    }

    std::vector<SOCKET> sockets_;
    bool full_ = false;
};

// A message soon after the loss is noticed: the stop's try on a new connection ends at the
// connection's wait or at the answer's (a second), well inside this, on a loaded machine too.
constexpr auto kStopTryMessageBound = std::chrono::seconds(3);

struct StoppedSourceStopTry {
    const char* name;
    Via via;
    bool queue_full;  // the machine takes no new connection for the source
};

const StoppedSourceStopTry kStoppedSourceStopTries[] = {
    {"StoppedTcp", Via::Tcp, false},
    {"StoppedTakingNoConnectionTcp", Via::Tcp, true},
    {"StoppedPty", Via::Pty, false},
};

void PrintTo(const StoppedSourceStopTry& t, std::ostream* os) {
    *os << t.name;
}

class SourceStopTry : public SourceBench, public ::testing::WithParamInterface<StoppedSourceStopTry> {};

TEST_P(SourceStopTry, TheMessageComesSoonAfterALossOfAStoppedSource) {
    const StoppedSourceStopTry& t = GetParam();
    start(t.via, sim::DeviceEntry("TQA30"));
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link), 0);
    bench->freeze_device(0);
    std::unique_ptr<StoppedSourceFullQueue> queue;
    if (t.queue_full) {
        queue = std::make_unique<StoppedSourceFullQueue>(bench->tcp_address(0), bench->tcp_port());
        ASSERT_TRUE(queue->full());
    }
    const std::string place = t.via == Via::Tcp ? "LAN " + bench->tcp_address(0) : bench->com_name(0);

    const auto from = std::chrono::steady_clock::now();
    source_lost_message(nullptr, "the test has been stopped.");
    EXPECT_LT(std::chrono::steady_clock::now() - from, kStopTryMessageBound);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Connection Failed|The AC source on " + place +
                            " is no longer answering; the test has been stopped. " + source_stop_outcome_text(false));
    EXPECT_TRUE(source_lost());
}

INSTANTIATE_TEST_SUITE_P(Bench, SourceStopTry, ::testing::ValuesIn(kStoppedSourceStopTries),
                         [](const auto& info) { return std::string(info.param.name); });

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
