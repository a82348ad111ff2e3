#include <gtest/gtest.h>

#include "sim/device.h"

namespace {

using namespace std::chrono_literals;

// Feeds one send to a device as the transports do; the replies it gives, in order.
std::vector<std::string> send(sim::Device& device, const std::string& text,
                              sim::Clock::time_point now = sim::Clock::now()) {
    sim::CommandSplitter splitter;
    std::vector<std::string> replies;
    for (const auto& piece : splitter.feed(text))
        if (!piece.resync)
            if (auto reply = device.handle(sim::parse_command(piece.text), now)) replies.push_back(*reply);
    return replies;
}

using Replies = std::vector<std::string>;

TEST(Analyser, AnswersQueriesOnlyAndFlagsUnknownCommandsOnce) {
    auto lmq = sim::make_device(sim::DeviceEntry("LMQ5531"));
    EXPECT_EQ(send(*lmq, "keyboa,disable\nAPPLIC,IEC610,HARMON\nSUSPEN,ON\nzero\n*trg\n"), Replies{});
    EXPECT_TRUE(lmq->state().keyboard_locked);
    EXPECT_EQ(lmq->state().application, "IEC610,HARMON");
    EXPECT_EQ(send(*lmq, "*esr?\n"), Replies{"0"});
    // Unknown word, unknown query, bad argument: each flags a command error, none answers.
    for (const char* bad : {"bogus\n", "bogus?\n", "SUSPEN,MAYBE\n", "config,9999?\n", "*trg?\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(send(*lmq, bad), Replies{});
        EXPECT_EQ(send(*lmq, "*ESR?\n"), Replies{"32"});
        EXPECT_EQ(send(*lmq, "*esr?\n"), Replies{"0"});
    }
}

TEST(Analyser, CommandWordsIgnoreCaseAndKeepState) {
    auto lmq = sim::make_device(sim::DeviceEntry("lmq5521"));
    EXPECT_EQ(send(*lmq, "Keyboa,Disable\nsuspen,on\n"), Replies{});
    EXPECT_TRUE(lmq->state().keyboard_locked);
    EXPECT_TRUE(lmq->state().suspended);
    EXPECT_EQ(send(*lmq, "CONFIG,126,92;config,107,-5.000000E-02;\nconfig,126?\nConfig,107?\nconfig,31?\nconfig,106?\n"),
              (Replies{"92", "-5.000000E-02", "0", "2.000000E-03"}));
    EXPECT_EQ(lmq->state().last.at("CONFIG,126"), "CONFIG,126,92");
}

TEST(Analyser, IdentifiesWithVersionOptionsAndCalibrationDate) {
    auto lmq = sim::make_device(sim::DeviceEntry("LMQ5511-F2"));
    EXPECT_EQ(send(*lmq, "*IDN?\nversion?\ncalver?\ncalstr?\n"),
              (Replies{"ORVANTA,LMQ5511-F2,5512-20702,2_170", "2_170,0", "", "05_Mar_2021"}));
    lmq->set_firmware(sim::Firmware::old);
    EXPECT_EQ(send(*lmq, "*IDN?;\n"), Replies{"ORVANTA,LMQ5511-F2,5512-20702,2_164"});
}

TEST(Analyser, IntegerQueriesStayTextInBinaryResolution) {
    auto lmq = sim::make_device(sim::DeviceEntry("LMQ5531"));
    auto t0 = sim::Clock::now();
    EXPECT_EQ(send(*lmq, "resolu,binary\ndav?\n", t0), Replies{"0"});
    EXPECT_TRUE(lmq->state().binary_resolution);
    send(*lmq, "*trg\n", t0);
    EXPECT_EQ(send(*lmq, "dav?\n", t0), Replies{"0"});  // still measuring
    EXPECT_EQ(send(*lmq, "dav?\n*esr?\n", t0 + 200ms), (Replies{"1", "0"}));
    send(*lmq, "resolu,normal\n");
    EXPECT_FALSE(lmq->state().binary_resolution);
}

TEST(TqaSource, ProgrammingIsReadBackAndRelaysFollowWiring) {
    auto tqa = sim::make_device(sim::DeviceEntry("TQA30"));
    const std::string setup =
        "program,recall,0\nbeep\noutput,off\nAMPLIF,TRANS,OFF\nfrequency,60.00\namplitude,ch1a,120.00\n"
        "amplitude,ch2a,121.00\namplitude,ch3a,122.00\noffset,ph2,120\noffset,ph3,240\nwiring,3phase\n"
        "amplifier,couple,ac\namplifier,sense,wire4\n";
    EXPECT_EQ(send(*tqa, setup), Replies{});
    EXPECT_EQ(send(*tqa, "*esr?\n"), Replies{"0"});
    EXPECT_EQ(send(*tqa, "config,38?\nconfig,39?\nconfig,40?\nconfig,41?\nconfig,71?\n"),
              (Replies{"60.00", "120.00", "121.00", "122.00", "120.00"}));
    EXPECT_EQ(tqa->state().last.at("AMPLIF,SENSE"), "amplifier,sense,wire4");
    EXPECT_EQ(tqa->state().last.at("AMPLIF,TRANS"), "AMPLIF,TRANS,OFF");

    struct Case {
        const char* commands;
        const char* relays;
    };
    const Case cases[] = {
        {"Output,on\n", "1,1,1"},
        {"wiring,1phase;\n", "1,0,0"},
        {"output,off\n", "0,0,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        send(*tqa, c.commands);
        EXPECT_EQ(send(*tqa, "relay?\n"), Replies{c.relays});
    }
}

TEST(TqaSource, SinglePhaseSourceHasOneRelayAndOneChannel) {
    auto tqa = sim::make_device(sim::DeviceEntry("TQA06"));
    EXPECT_EQ(send(*tqa, "relay?\nOutput,on\nrelay?\n"), (Replies{"0", "1"}));
    EXPECT_EQ(send(*tqa, "Frequency,50.00;amplitude,ch1a,230.00;\namplitude,ch2a,10\n*ESR?;\n"), Replies{"32"});
    EXPECT_EQ(send(*tqa, "wiring,3phase\n*esr?\n"), Replies{"32"});
}

TEST(PacificSource, ThreePhaseProgramTakesEffectOnExecute) {
    auto upc = sim::make_device(sim::DeviceEntry("PACIFIC"));
    EXPECT_EQ(send(*upc, "*RST;\n:SENSE:PATH,1;\n:OUTP?;\n"), Replies{"0"});
    EXPECT_EQ(send(*upc, ":XFMRRATIO?;\n"), Replies{"2.00"});
    send(*upc,
         ":PROG:NAME 1;:PROG:DEF,FORM,3,COUPL,XFMR,FREQ,60.00;\n"
         ":PROG:NAME 1;:PROG:DEF,VOLT1,120.00,VOLT2,120.00,VOLT3,120.00;\n");
    EXPECT_EQ(send(*upc, ":FREQ?;\n"), Replies{"50.00"});  // not executed yet
    send(*upc, ":PROG:NAME 1;:PROG:EXEC;\n");
    EXPECT_EQ(send(*upc, ":FREQ?;\n:VOLT1?\n"), (Replies{"60.00", "120.00"}));
    EXPECT_EQ(upc->state().wiring, "3phase");
    send(*upc, ":OUTP,ON;\n");
    EXPECT_EQ(send(*upc, ":OUTP?;\n"), Replies{"1"});
    send(*upc, ":OUTP OFF;\n");  // the blank form the set-up uses
    EXPECT_EQ(send(*upc, ":OUTP?;\n"), Replies{"0"});
}

TEST(PacificSource, SinglePhaseCommandsSetTheOutputDirectly) {
    auto upc = sim::make_device(sim::DeviceEntry("pacific"));
    EXPECT_EQ(send(*upc, ":FORM,2;\n:COUPL,DIRECT;\n:FREQ,50.00;\n:VOLT,230.00;\n:WAVEFORM,1;\nSYST:BEEP;\n*LLO;\n*GTL;\n"),
              Replies{});
    EXPECT_EQ(send(*upc, ":FREQ?;\n:VOLT1?\n*IDN?\n"),
              (Replies{"50.00", "230.00", "PACIFIC POWER,UPC-12,4.21,UPC12-07731"}));
    EXPECT_EQ(upc->state().esr, 0);
    send(*upc, ":NOSUCH,1;\n");
    EXPECT_EQ(upc->state().esr, sim::esr_command_error);
}

TEST(Devices, UnknownPersonalityIsRefused) {
    EXPECT_THROW(sim::make_device(sim::DeviceEntry("LMQ5541")), std::invalid_argument);
    EXPECT_THROW(sim::make_device(sim::DeviceEntry("TQA1000")), std::invalid_argument);
}

}  // namespace
