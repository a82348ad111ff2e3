// Switching the source output on and off on the bench, confirmed by its relays.
#include "tests/e2e/source_bench.h"

#include "app/ui_text.h"

namespace {

using source_bench::SourceBench;
using source_bench::Via;

struct Switching {
    const char* name;
    const char* personality;
    int relays;       // the bench's relays closed for single-phase wiring on a three-phase source
    int test_kind;
    const char* wiring;  // sent before switching on
    bool confirms;
    const char* relay_reply = nullptr;  // what the source answers to relay? instead of its relays
    int polls = 0;                      // relay? polls before an unconfirmed switch-on gives up
};

const Switching kSwitching[] = {
    {"SinglePhaseSource", "TQA06", 1, KIND_HARM_2014, "wiring,1phase", true},
    {"ThreePhaseTest", "TQA30", 1, KIND_HARM_2014_3PH, "wiring,3phase", true},
    {"SinglePhaseTestOnThreePhaseSource", "TQA30", 1, KIND_HARM_2014, "wiring,1phase", true},
    {"TwoPhaseTestTwoRelays", "TQA30", 2, KIND_FLICKER_2013_2PH, "wiring,1phase", true},
    // A source still wired for three phases closes every relay: its output is on all the same.
    {"SinglePhaseTestAllRelaysClosed", "TQA30", 1, KIND_HARM_2014, "wiring,3phase", true},
    // Relays that never say so: the output is switched off again, never left live while shown off.
    // Three attempts of seven polls.
    {"RelaysNeverConfirm", "TQA30", 1, KIND_HARM_2014_3PH, "wiring,3phase", false, "0,0,0", 21},
    // A reply the source never gives: it is gone, so nothing more is asked of it.
    {"RelaysAnswerGarbage", "TQA06", 1, KIND_HARM_2014, "wiring,1phase", false, "1,x", 1},
};

void PrintTo(const Switching& s, std::ostream* os) {
    *os << s.name;
}

class OutputSwitching : public SourceBench, public ::testing::WithParamInterface<std::tuple<Switching, Via>> {};

TEST_P(OutputSwitching, OnAndOffConfirmedByRelays) {
    auto [s, via] = GetParam();
    sim::DeviceEntry entry(s.personality);
    entry.single_phase_relays = s.relays;
    if (s.relay_reply) entry.faults.push_back({.kind = sim::FaultKind::replace, .word = "relay", .text = s.relay_reply});
    start(via, entry);
    g_test_kind = s.test_kind;
    ASSERT_EQ(comms_open_close(LINK_OPEN, &g_source_link), 0);
    comms_send((std::string(s.wiring) + "\n").c_str(), &g_source_link);

    source_output_on(true);
    EXPECT_EQ(g_source_output_on.load(), s.confirms);
    if (!s.confirms) ASSERT_TRUE(received("Output,off", 1));
    EXPECT_EQ(bench->device_state(0).output_on, s.confirms);
    EXPECT_EQ(g_source_link.is_open, 1);
    if (s.confirms) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(labels, (std::vector<std::string>{"17604=ON", "18015=ON", "17919=ON"}));
    } else {
        EXPECT_EQ(boxes, std::vector<std::string>{"Connection Failed|Unable to turn on source output, connection failed"});
        EXPECT_EQ(count_of("relay?"), s.polls);
        EXPECT_EQ(labels, (std::vector<std::string>{"17604=OFF", "18015=OFF", "17919=OFF"}));
        return;
    }

    boxes.clear();
    labels.clear();
    source_output_off(false);
    EXPECT_FALSE(g_source_output_on.load());
    EXPECT_FALSE(bench->device_state(0).output_on);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(labels, (std::vector<std::string>{"17604=OFF", "18015=OFF", "17919=OFF"}));
    EXPECT_EQ(g_source_link.is_open, 0);
}

INSTANTIATE_TEST_SUITE_P(Bench, OutputSwitching,
                         ::testing::Combine(::testing::ValuesIn(kSwitching), ::testing::Values(Via::Tcp, Via::Pty)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    source_bench::via_name(std::get<1>(info.param));
                         });

// A source that stops answering is asked once, not twenty-one times at a time-out each, and the
// output stays shown as the program last confirmed it.
TEST_F(SourceBench, ASilentSourceIsAskedOnceAndKeepsItsShownState) {
    start(Via::Tcp, sim::DeviceEntry("TQA06"));
    g_test_kind = KIND_HARM_2014;
    source_output_on(false);
    ASSERT_TRUE(g_source_output_on.load());
    bench->set_fault(0, {.kind = sim::FaultKind::silent, .word = "relay"});
    boxes.clear();
    labels.clear();
    source_output_off(false);
    EXPECT_TRUE(g_source_output_on.load());
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection Failed|Unable to turn off source output, connection failed"});
    EXPECT_EQ(labels, (std::vector<std::string>{"17604=ON", "18015=ON", "17919=ON"}));
    bench->clear_exchanges();
    boxes.clear();
    source_output_on(false);
    EXPECT_EQ(count_of("relay?"), 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection Failed|Unable to turn on source output, connection failed"});
}

TEST_F(SourceBench, PacificIsNeverPolled) {
    start(Via::Tcp, sim::DeviceEntry("PACIFIC"));
    g_test_kind = KIND_HARM_2014_3PH;
    g_source_settings.voltage_v = 230.0;
    source_output_on(false);
    EXPECT_TRUE(g_source_output_on.load());
    ASSERT_TRUE(received(":OUTP,ON", 1));
    EXPECT_TRUE(bench->device_state(0).output_on);
    EXPECT_DOUBLE_EQ(bench->device_state(0).amplitude[2], 230.0);

    source_output_off(false);
    EXPECT_FALSE(g_source_output_on.load());
    ASSERT_TRUE(received(":OUTP,OFF", 1));
    EXPECT_EQ(count_of(":OUTP,OFF"), 1);
    EXPECT_EQ(count_of(":OUTP?"), 0);
}

TEST_F(SourceBench, QuickOffClosesAHeldLink) {
    start(Via::Tcp, sim::DeviceEntry("TQA06"));
    ASSERT_EQ(comms_open_close(LINK_OPEN, &g_source_link), 0);
    g_source_output_on = true;
    source_output_off_quick();
    EXPECT_EQ(g_source_link.is_open, 0);
    EXPECT_FALSE(g_source_output_on.load());
    EXPECT_TRUE(received("Output,off", 1));
    EXPECT_EQ(count_of("relay?"), 0);
}

TEST_F(SourceBench, StatusCaptionShowsTheControlsHint) {
    start(Via::Tcp, sim::DeviceEntry("TQA06"));
    wizard_set_status_caption(0);
    wizard_set_status_caption(17604);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "17602=");
    EXPECT_EQ(labels[1], std::string("17602=") + g_ui_text[1914]);
}

}  // namespace
