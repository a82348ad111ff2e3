/*
 * Feeds scenario text to the parser and checks the structure that comes back, with no bench
 * started. The first two tests read well-formed text and compare the devices, their faults, the
 * load and the supply field by field. The last runs a table of faulty texts and expects each to be
 * refused with an exception that mentions a line.
 */
#include <gtest/gtest.h>

#include "sim/bench.h"

namespace {

TEST(Scenario, ReadsDevicesOptionsAndFaults) {
    auto s = sim::Scenario::parse(
        "# a lab with trouble\n"
        "device LMQ5511-F2 firmware=dotted pty=off\n"
        "  fault late delay=700 word=*IDN? times=2\n"
        "fault drop at=3   # the third command\n"
        "\n"
        "device TQA100 serial=63W-48270 tcp=off sequence=runs\n"
        "fault old-firmware\n"
        "device pacific\n"
        "fault garbage word=SCOPE#\n"
        "fault replace word=config text=\\x81\\xB0a\\x20b\\\\\\n\n");
    ASSERT_EQ(s.devices.size(), 3u);
    const auto& lmq = s.devices[0];
    EXPECT_EQ(lmq.personality, "LMQ5511-F2");
    EXPECT_EQ(lmq.firmware, sim::Firmware::dotted);
    EXPECT_TRUE(lmq.tcp);
    EXPECT_FALSE(lmq.pty);
    // A fault line belongs to the nearest device line above it, indented or not, so both land
    // here.
    ASSERT_EQ(lmq.faults.size(), 2u);
    EXPECT_EQ(lmq.faults[0].kind, sim::FaultKind::late);
    EXPECT_EQ(lmq.faults[0].delay_ms, 700);
    EXPECT_EQ(lmq.faults[0].word, "*IDN?");
    EXPECT_EQ(lmq.faults[0].times, 2);
    EXPECT_EQ(lmq.faults[1].kind, sim::FaultKind::drop);
    EXPECT_EQ(lmq.faults[1].at_command, 3u);
    EXPECT_EQ(s.devices[1].serial, "63W-48270");
    // Set by the "fault old-firmware" line, not by a firmware= option.
    EXPECT_EQ(s.devices[1].firmware, sim::Firmware::old);
    EXPECT_FALSE(s.devices[1].tcp);
    EXPECT_EQ(s.devices[1].sequence_reply, sim::SequenceReply::runs);
    EXPECT_EQ(s.devices[2].sequence_reply, sim::SequenceReply::flag);
    // A # inside a word is kept, while the one after at=3 begins a comment.
    EXPECT_EQ(s.devices[2].faults.at(0).word, "SCOPE#");
    EXPECT_EQ(s.devices[2].faults.at(1).kind, sim::FaultKind::replace);
    // The parser sees \x81\xB0a\x20b\\\n and yields seven bytes; \x20 carries a space that would
    // otherwise end the word. The expected literal is split after \xB0 because the compiler would
    // take the following a as another hex digit.
    EXPECT_EQ(s.devices[2].faults.at(1).text, "\x81\xB0" "a b\\\n");
}

TEST(Scenario, ReadsTheEutAndTheSupply) {
    auto scenario = sim::Scenario::parse(
        "device LMQ5531\n# a failing lighting load\neut over-limit power=60 class=C order=5 margin=30\n"
        "supply mains frequency=60 h3=1.5\n");
    EXPECT_EQ(scenario.eut.kind, sim::eut::Kind::over_limit);
    EXPECT_EQ(scenario.eut.limit_class, sim::measure::LimitClass::c);
    EXPECT_EQ(scenario.eut.order, 5);
    EXPECT_DOUBLE_EQ(scenario.eut.margin_percent, 30.0);
    EXPECT_TRUE(scenario.supply.mains);
    // The text gives no voltage: 120 V comes with frequency=60.
    EXPECT_DOUBLE_EQ(scenario.supply.mains_model.volts, 120.0);
    EXPECT_DOUBLE_EQ(scenario.supply.mains_model.harmonic_percent[3], 1.5);
    auto failing = sim::Scenario::parse("eut over-limit power=2000 class=A order=7 margin=25\n");
    EXPECT_EQ(failing.eut.order, 7);
}

TEST(Scenario, NamesTheLineOfAMistake) {
    // Entries that begin with a valid device line do so because a fault needs a device before it,
    // as "fault silent" alone shows.
    const char* bad[] = {
        "device LMQ9999\n",
        "fault silent\n",
        "device TQA30\nfault late\n",
        "device TQA30\nfault melt\n",
        "device TQA30 tcp=maybe\n",
        "device TQA30\nfault drop at=x\n",
        "device TQA30 colour=red\n",
        "device TQA30 sequence=number\n",
        "devices TQA30\n",
        "device TQA30\nfault replace text=ab\\\n",
        "device TQA30\nfault replace text=\\x4\n",
        "eut toaster\n",
        "eut rectifier power=-300\n",
        "eut over-limit class=A order=41\n",
        "eut over-limit class=A order=1\n",
        "eut over-limit class=C order=4\n",
        "eut over-limit class=E\n",
        "eut switching rate=0\n",
        "eut resistive power=lots\n",
        "supply grid\n",
        "supply mains frequency=55\n",
        "supply mains h41=1\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            sim::Scenario::parse(text);
            // Doesn't throw, so the loop goes on to the remaining texts.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("line "), std::string::npos) << e.what();
        }
    }
}

}  // namespace
