// Programming each source family on the bench over LAN and a pseudo-terminal, the read-back
// failures, and the immunity windows' retrying set-up.
#include "tests/e2e/source_bench.h"

#include <algorithm>

namespace {

using source_bench::SourceBench;
using source_bench::Via;

struct SetupFamily {
    const char* name;
    const char* personality;
    int test_kind;
    double frequency;
    double voltage;
    bool transformer;
    const char* wiring;      // the bench's wiring afterwards
    const char* amplifier;   // the bench's last AMPLIF,TRANS line
};

const SetupFamily kSetupFamilies[] = {
    {"TqaSinglePhase", "TQA06", KIND_HARM_2014, 50.0, 230.0, false, "1phase", "AMPLIF,TRANS,OFF"},
    {"TqaThreePhase", "TQA30", KIND_HARM_2014_3PH, 60.0, 120.0, false, "3phase", "AMPLIF,TRANS,OFF"},
    {"Tqa100Transformer", "TQA100", KIND_HARM_2014_3PH, 50.0, 300.0, true, "3phase", "AMPLIF,TRANS,ON"},
    {"Tqa100Direct", "TQA100", KIND_FLICKER_2013, 50.0, 230.0, false, "1phase", "AMPLIF,TRANS,OFF"},
    {"PacificSinglePhase", "PACIFIC", KIND_HARM_2014, 50.0, 230.0, false, "1phase", nullptr},
    {"PacificThreePhase", "PACIFIC", KIND_HARM_2014_3PH, 60.0, 230.0, false, "3phase", nullptr},
};

void PrintTo(const SetupFamily& family, std::ostream* os) {
    *os << family.name;
}

class ProgramFamily : public SourceBench, public ::testing::WithParamInterface<std::tuple<SetupFamily, Via>> {};

TEST_P(ProgramFamily, SourceHoldsTheSettingsWithItsOutputOff) {
    auto [family, via] = GetParam();
    start(via, sim::DeviceEntry(family.personality));
    g_test_kind = family.test_kind;
    g_source_settings.frequency_hz = family.frequency;
    g_source_settings.voltage_v = family.voltage;
    g_source_transformer = family.transformer;
    char error_text[kSourceErrorTextSize] = "untouched";

    ASSERT_TRUE(source_setup(error_text)) << error_text;

    EXPECT_STREQ(error_text, "untouched");
    EXPECT_EQ(g_source_link.is_open, 0);
    // The closing beep says every check passed. A serial close purges what the port has not
    // sent yet, so over a pseudo-terminal the bench may never see a command sent just before it.
    ASSERT_TRUE(received(family.amplifier ? "beep" : "SYST:BEEP", via == Via::Tcp ? 2 : 1));
    sim::DeviceState state = bench->device_state(0);
    EXPECT_DOUBLE_EQ(state.frequency, family.frequency);
    const int channels = std::string(family.wiring) == "3phase" ? 3 : 1;
    for (int ch = 0; ch < channels; ++ch) EXPECT_DOUBLE_EQ(state.amplitude[ch], family.voltage) << ch;
    EXPECT_EQ(state.wiring, family.wiring);
    EXPECT_FALSE(state.output_on);
    if (family.amplifier) {
        EXPECT_EQ(state.last["AMPLIF,TRANS"], family.amplifier);
        EXPECT_EQ(state.last["AMPLIF,SENSE"], "amplifier,sense,wire4");
    } else {
        // The front panel is released after the lock (the last lines before a serial close
        // may be purged, see above).
        if (via == Via::Tcp) {
            EXPECT_EQ(bench->device_state(0).last["*GTL"], "*GTL");
        }
    }
    EXPECT_EQ(state.esr, 0) << "the source refused a command";
}

INSTANTIATE_TEST_SUITE_P(Bench, ProgramFamily,
                         ::testing::Combine(::testing::ValuesIn(kSetupFamilies), ::testing::Values(Via::Tcp, Via::Pty)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    source_bench::via_name(std::get<1>(info.param));
                         });

// Read-backs the source answers wrongly: which text the caller gets.
struct ReadBackCase {
    const char* name;
    const char* personality;
    int test_kind;
    const char* word;   // the query whose replies are replaced
    int times;
    const char* reply;
    bool passes;
    const char* text;   // the error text expected, when it fails
};

const ReadBackCase kReadBacks[] = {
    {"TqaBandEndIncluded", "TQA06", KIND_HARM_2014, "config", 1, "49.0", true, ""},
    {"TqaFrequencyOutsideBand", "TQA06", KIND_HARM_2014, "config", 1, "48.9", false,
     "Unable to set source frequency (sent:50.00hz, source frequency:48.90hz)"},
    {"TqaTwoFailuresKeepTheLast", "TQA30", KIND_HARM_2014_3PH, "config", 2, "1.0", false,
     "Unable to set source voltage ph1 (sent:230.00V, source voltage:1.00V)"},
    {"PacificFrequencyMustMatch", "PACIFIC", KIND_HARM_2014, ":FREQ", 1, "50.001", false,
     "Unable to set source frequency (sent:50.00hz, source frequency:50.00hz)"},
    {"PacificVoltageTenPercentLow", "PACIFIC", KIND_HARM_2014, ":VOLT1", 1, "207.0", true, ""},
    {"PacificVoltageBelowTenPercent", "PACIFIC", KIND_HARM_2014, ":VOLT1", 1, "206.9", false,
     "Unable to set source voltage ph1 (sent:230.00V, source voltage:206.90V)"},
    {"PacificRatioTooLow", "PACIFIC", KIND_HARM_2014_3PH, ":XFMRR", 1, "1.5", false,
     "Source unable to output requested voltage in 3 phase, max voltage available is 225.00V"},
};

void PrintTo(const ReadBackCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadBack : public SourceBench, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(ReadBack, FailureTextNamesTheLastFailedCheck) {
    const ReadBackCase& c = GetParam();
    start(Via::Tcp, sim::DeviceEntry(c.personality));
    sim::Fault fault;
    fault.kind = sim::FaultKind::replace;
    fault.word = c.word;
    fault.times = c.times;
    fault.text = c.reply;
    bench->set_fault(0, fault);
    g_test_kind = c.test_kind;
    g_source_settings.frequency_hz = 50.0;
    g_source_settings.voltage_v = 230.0;
    char error_text[kSourceErrorTextSize] = "";

    EXPECT_EQ(source_setup(error_text), c.passes);
    EXPECT_STREQ(error_text, c.text);
    EXPECT_EQ(g_source_link.is_open, 0);
    if (std::string(c.word) == ":XFMRR") {
        // Refused before programming, with the panel released.
        ASSERT_TRUE(received("*GTL", 1));
        auto commands = source_commands();
        EXPECT_EQ(commands.back(), "*GTL");
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const std::string& s) { return s.rfind(":PROG:DEF", 0) == 0; }),
                  0);
    }
}

INSTANTIATE_TEST_SUITE_P(Bench, ReadBack, ::testing::ValuesIn(kReadBacks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourceBench, NoRelayReplyFailsTheOutputCheck) {
    start(Via::Pty, sim::DeviceEntry("TQA06"));
    bench->set_fault(0, sim::Fault{sim::FaultKind::silent, 0, 0, "relay", -1, ""});
    g_source_settings.frequency_hz = 50.0;
    g_source_settings.voltage_v = 230.0;
    char error_text[kSourceErrorTextSize] = "";
    EXPECT_FALSE(source_setup(error_text));
    EXPECT_STREQ(error_text,
                 "No response when verifying source output status, please ensure the source is ready to accept "
                 "commands.");
}

TEST_F(SourceBench, OutputFoundOnIsSwitchedOffAgain) {
    start(Via::Tcp, sim::DeviceEntry("TQA30"));
    bench->set_fault(0, sim::Fault{sim::FaultKind::replace, 0, 0, "relay", 1, "1,1,1"});
    g_test_kind = KIND_HARM_2014_3PH;
    g_source_settings.frequency_hz = 50.0;
    g_source_settings.voltage_v = 230.0;
    ASSERT_TRUE(source_setup(nullptr));
    EXPECT_TRUE(received("output,off", 2));
}

TEST_F(SourceBench, SimulationModeSucceedsWithoutAnAnsweringSource) {
    start(Via::Tcp, sim::DeviceEntry("TQA06"));
    bench->set_fault(0, sim::Fault{sim::FaultKind::silent, 0, 0, "", -1, ""});
    g_simulation_mode = true;
    g_source_settings.frequency_hz = 50.0;
    g_source_settings.voltage_v = 230.0;
    char error_text[kSourceErrorTextSize] = "";
    EXPECT_TRUE(source_setup(error_text));
}

// ---- The immunity windows' set-up ----

TEST_F(SourceBench, ComputedVoltageMatchesItsTwoDecimalEcho) {
    // 230 x 1.1 is 253.00000000000003 as a double; the source was sent "253.00".
    start(Via::Tcp, sim::DeviceEntry("TQA30"));
    ASSERT_EQ(comms_open_close(LINK_OPEN, &g_source_link), 0);
    g_test_kind = KIND_VOLT_FLUCT_3PH;
    SourceApplyRequest request;
    request.member = SourceApplyMember::voltage_fluctuation;
    request.frequency_hz = 50.0;
    for (double& a : request.amplitude) a = 230.0 * 1.1;
    // Read back equal, or every attempt would have failed. (A busy machine can hold a reply past
    // the program's time-out and cost a second attempt, so the attempts are not counted.)
    ASSERT_TRUE(source_apply_and_verify(request));
    EXPECT_TRUE(boxes.empty());
    EXPECT_GE(count_of("config,40?"), 1);
    EXPECT_DOUBLE_EQ(bench->device_state(0).amplitude[2], 253.0);

    request.member = SourceApplyMember::harmonics_immunity;
    EXPECT_TRUE(source_apply_and_verify(request));
}

TEST_F(SourceBench, WholeNumberReadBackRoundsTheValueAsSent) {
    // 230.4999 V goes out as "230.50" and comes back as 230.50, a whole 231 against the
    // typed value's 230; the sent text is what the source can hold.
    start(Via::Tcp, sim::DeviceEntry("TQA02"));
    ASSERT_EQ(comms_open_close(LINK_OPEN, &g_source_link), 0);
    g_test_kind = KIND_VOLT_FLUCT;
    SourceApplyRequest request;
    request.member = SourceApplyMember::voltage_fluctuation;
    request.frequency_hz = 50.0;
    request.amplitude[0] = 230.4999;
    ASSERT_TRUE(source_apply_and_verify(request));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(count_of("config,39?"), 1);
    EXPECT_EQ(count_of("amplitude,ch1a,230.50"), 1);
}

TEST_F(SourceBench, ApplyRetriesThreeTimesThenSaysSo) {
    start(Via::Pty, sim::DeviceEntry("TQA06"));
    bench->set_fault(0, sim::Fault{sim::FaultKind::replace, 0, 0, "config", -1, "49.99"});
    ASSERT_EQ(comms_open_close(LINK_OPEN, &g_source_link), 0);
    SourceApplyRequest request;
    request.frequency_hz = 50.0;
    request.amplitude[0] = 230.0;
    EXPECT_FALSE(source_apply_and_verify(request));
    EXPECT_EQ(boxes, std::vector<std::string>{"Setup Failed|Unable to setup source, restart the source and try again"});
    EXPECT_EQ(count_of("config,38?"), 3);
    EXPECT_EQ(count_of("Frequency,50.00"), 3);
}

// A source that leaves its read-back unanswered, or answers it with no number, has gone: one
// attempt tells, not three at a time-out each, and the LAN links get their time-out back.
TEST_F(SourceBench, ApplyAsksAGoneSourceOnceAndGivesTheLanTimeOutBack) {
    start(Via::Tcp, sim::DeviceEntry("TQA06"));
    for (const sim::FaultKind kind : {sim::FaultKind::silent, sim::FaultKind::garbage}) {
        SCOPED_TRACE(static_cast<int>(kind));
        bench->clear_faults(0);
        bench->set_fault(0, sim::Fault{.kind = kind, .word = "config"});
        bench->clear_exchanges();
        ASSERT_EQ(comms_open_close(LINK_OPEN, &g_source_link), 0);
        g_lan_timeout_ms = 4321;
        boxes.clear();
        SourceApplyRequest request;
        request.frequency_hz = 50.0;
        request.amplitude[0] = 230.0;
        EXPECT_FALSE(source_apply_and_verify(request));
        EXPECT_EQ(boxes, std::vector<std::string>{"Setup Failed|Unable to setup source, restart the source and try again"});
        EXPECT_EQ(count_of("config,38?"), 1);
        EXPECT_EQ(count_of("config,39?"), 0);
        EXPECT_EQ(g_lan_timeout_ms.load(), 4321u);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
}

TEST_F(SourceBench, ApplyProgrammingTextsByMember) {
    start(Via::Tcp, sim::DeviceEntry("TQA100"));
    ASSERT_EQ(comms_open_close(LINK_OPEN, &g_source_link), 0);
    g_test_kind = KIND_DC_DIPS_3PH;
    SourceApplyRequest request;
    request.member = SourceApplyMember::dc_dips;
    request.frequency_hz = 50.0;
    for (double& a : request.amplitude) a = 110.0;
    ASSERT_TRUE(source_apply_and_verify(request));
    // DC levels are read back, and the transformer flag chose the amplifier line.
    EXPECT_EQ(count_of("config,73?"), 1);
    EXPECT_EQ(count_of("config,38?"), 0);
    EXPECT_EQ(bench->device_state(0).last["AMPLIF,TRANS"], "AMPLIF,TRANS,OFF");

    // The impedance member chooses the amplifier by the voltage and reads back two items.
    bench->clear_exchanges();
    g_test_kind = KIND_HARM_2014;
    request.member = SourceApplyMember::impedance;
    request.amplitude[0] = 280.0;
    ASSERT_TRUE(source_apply_and_verify(request));
    EXPECT_EQ(bench->device_state(0).last["AMPLIF,TRANS"], "AMPLIF,TRANS,ON");
    EXPECT_EQ(count_of("config,40?"), 0);

    // DC ripple opens and closes the link itself, doubles the frequency for type 2 and
    // compares whole numbers.
    bench->clear_exchanges();
    request.member = SourceApplyMember::dc_ripple;
    request.link_held = false;
    request.ripple_type = 2;
    request.amplitude[0] = 12.0;
    ASSERT_TRUE(source_apply_and_verify(request));
    EXPECT_EQ(count_of("IEC417,3PHASE"), 1);
    EXPECT_DOUBLE_EQ(bench->device_state(0).frequency, 100.0);
    EXPECT_EQ(g_source_link.is_open, 0);
}

// The source chosen must be a source, and an analyser with too few phases is refused before
// any set-up.
TEST_F(SourceBench, IdentificationRefusesWrongModelAndTooFewPhases) {
    start(Via::Tcp, sim::DeviceEntry("LMQ5511"), "LMQ5511");
    g_test_kind = KIND_HARM_2014_3PH;
    g_source_link.model = MODEL_NONE;
    EXPECT_FALSE(source_identify(nullptr, &g_source_link, false));
    EXPECT_EQ(g_source_link.model, MODEL_NONE);
    EXPECT_FALSE(instrument_identify(nullptr, &g_source_link, false, true));
    EXPECT_FALSE(analyser_identify(nullptr, &g_analyser_link, false));
    ASSERT_EQ(boxes.size(), 2u) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "Incompatable Model");
    EXPECT_EQ(boxes[1].substr(0, boxes[1].find('|')), "Instrument incompatable with test");
}

}  // namespace
