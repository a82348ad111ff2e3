// The analyser's measuring exchanges over TCP as the program's harmonics, flicker, inrush and
// scope code sends them, measured on the bench's lab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "sim/bench.h"
#include "sim/lab.h"
#include "sim/framing.h"
#include "sim/measure/prediction.h"
#include "sim/measure/session.h"
#include "tests/sim/clients.h"

namespace {

using simtest::Ms;
using simtest::TcpClient;
using Steady = std::chrono::steady_clock;

std::vector<double> text_values(const std::string& line) {
    std::vector<double> out;
    std::stringstream in(line.substr(0, line.find('\n')));
    for (std::string field; std::getline(in, field, ',');)
        if (auto v = sim::parse_number(field)) out.push_back(*v);
    return out;
}

std::vector<double> packed_values(const std::string& line) {
    std::vector<double> out;
    for (std::size_t i = 0; i + 5 <= line.size() && line[i] != '\n'; i += 5)
        out.push_back(sim::decode_packed(reinterpret_cast<const std::uint8_t*>(line.data() + i)));
    return out;
}

struct Lab {
    explicit Lab(const std::string& scenario_text, const std::string& analyser_options = "")
        : bench(sim::Scenario::parse("device LMQ5531 " + analyser_options + "\n" + scenario_text)),
          client((bench.start(), bench.tcp_address(0)), bench.tcp_port()) {}
    std::string ask(const std::string& command, Ms timeout = simtest::whole_reply_limit) {
        client.send(command);
        return client.read_line(timeout);
    }
    sim::Bench bench;
    TcpClient client;
};

// The current range is 100 A peak on the LMQ5531's 30 A shunt, as the program sets up three phases.
void set_up_harmonics(Lab& lab, const char* class_command, const char* wiring) {
    for (const char* c : {"APPLIC,IEC610,HARMON\n", class_command, wiring, "RANGE,CH1,MANUAL,8\n", "RANGE,CH2,MANUAL,8\n",
                          "*trg\n"})
        lab.client.send(c);
    EXPECT_EQ(lab.ask("*esr?\n"), "0\n");
    auto until = Steady::now() + Ms(3000);
    while (lab.ask("dav?\n") != "1\n" && Steady::now() < until) {
    }
    for (const char* c : {"resolu,binary\n", "IEC61000,FLUCTU,MAGNITUDE\n", "IEC61000,FLUCTU,THDS\n", "START\n", "fast,on\n"})
        lab.client.send(c);
}

TEST(AnalyserHarmonics, BlocksComeOncePerWindowAndTheDownloadJudgesTheClassLimits) {
    Lab lab("supply mains\neut rectifier power=300\n");
    set_up_harmonics(lab, "IEC610,CLASSD,MEASUR\n", "WIRING,SINGLE\n");
    std::vector<double> block;
    auto first = Steady::now();
    for (int i = 0; i < 5; ++i) {
        lab.client.send("NEWLOCK\n");
        block = packed_values(lab.ask("FLUCTU,CURRCF?\n"));
        ASSERT_EQ(block.size(), 47u);
    }
    // Five new windows take at least four window lengths.
    EXPECT_GE(Steady::now() - first, Ms(4 * 200 - 20));
    EXPECT_NEAR(block[0], 50.0, 1e-6);
    EXPECT_NEAR(block[1], 230.0, 3.0);
    EXPECT_NEAR(block[3], 300.0, 15.0);
    EXPECT_GT(block[6], 2.0);  // a rectifier's current is peaky
    // A stiff supply for harmonics: the voltage stays a sine, as the source check wants.
    EXPECT_GE(block[5], 1.40);
    EXPECT_LE(block[5], 1.42);
    for (int n = 2; n <= 40; ++n) EXPECT_GT(block[7], block[6 + n]) << "H1 above H" << n;
    for (const char* c : {"HOLD,OFF\n", "stop\n", "\x14", "stop\n", "stop\n", "fast,off\n", "resolu,normal\n"})
        lab.client.send(c);
    lab.client.send("IEC61000?; *wai;\n");
    int failing = 0;
    for (int n = 1; n <= 40; ++n) {
        auto line = text_values(lab.client.read_line());
        ASSERT_EQ(line.size(), 4u) << "order " << n;
        int status = static_cast<int>(line[0]);
        EXPECT_EQ(status & ~0x07, 0);
        if (status & 0x04) ++failing;
        if (n == 3) {
            EXPECT_EQ(status & 0x05, 0x05) << "H3 of a bare rectifier is above the Class D limit";
        }
        if (n % 2 == 0) {
            EXPECT_EQ(status, 0) << "Class D has no even limits";
        }
    }
    EXPECT_GT(failing, 3);
    EXPECT_GT(text_values(lab.client.read_line()).at(0), 80.0);  // current THD, percent
    lab.client.send("IEC61000,VOLTAG?\n");
    for (int n = 1; n <= 40; ++n) {
        auto line = text_values(lab.client.read_line());
        ASSERT_EQ(line.size(), 4u) << n;
        EXPECT_EQ(static_cast<int>(line[0]) & 0x04, 0) << "source harmonic " << n << " within its limit";
    }
    EXPECT_LT(text_values(lab.client.read_line()).at(0), 1.0);  // voltage THD, percent
    EXPECT_EQ(lab.ask("*esr?\n"), "0\n");
}

TEST(AnalyserHarmonics, ThreePhaseBlocksAnswerInTheOrderAsked) {
    Lab lab("supply mains\neut six-pulse power=18000\n");
    set_up_harmonics(lab, "IEC610,CLASSA,MEASUR\n", "WIRING,3PH3WA\n");
    lab.client.send("NEWLOCK\n");
    lab.client.send("FLUCTU,PHASE1,CURRCF?;FLUCTU,PHASE3,CURRCF?;FLUCTU,PHASE2,CURRCF?\n");
    for (int p = 0; p < 3; ++p) {
        auto block = packed_values(lab.client.read_line());
        ASSERT_EQ(block.size(), 47u);
        EXPECT_GT(block[2], 16.0);                     // above 16 A per phase
        EXPECT_NEAR(block[7 + 4] / block[7], 0.133, 0.01);  // H5 of six pulses with overlap
        EXPECT_LT(block[7 + 2], 1e-3);                 // no triplen or even orders
    }
}

TEST(AnalyserHarmonics, PeaksAboveTheRangeSetComeNegative) {
    Lab lab("supply mains\neut resistive power=2300\n");
    set_up_harmonics(lab, "IEC610,CLASSA,MEASUR\n", "WIRING,SINGLE\n");
    lab.client.send("RANGE,CH2,MANUAL,5\nresolu,normal\n");  // 3 A peak for a 10 A load
    auto block = text_values(lab.ask("FLUCTU,CURRCF?\n"));
    ASSERT_EQ(block.size(), 47u);
    EXPECT_GT(block[1], 0.0);
    EXPECT_NEAR(block[2], -10.0, 0.2);
    EXPECT_LT(block[6], 0.0);
}

// A current range number means the current of the analyser's own ranges, which its option word
// ("version?") chooses: the standard analyser's 30 A shunt counts from 30 mA, the high-current
// analyser's 50 A shunt from 100 mA, the low-current analyser from 3 mA. The full scale is what
// the range holds and what over-ranges the block.
TEST(AnalyserHarmonics, ACurrentRangeMeansTheCurrentOfTheAnalysersOption) {
    struct Case {
        const char* option;  // the scenario's option word; "" for the personality's own
        const char* version;
        int range;
        double full_scale;  // amperes peak
    };
    const Case cases[] = {
        {"", "2_170,0", 1, 0.03},       {"", "2_170,0", 8, 100.0},        {"", "2_170,0", 9, 300.0},
        {"option=4", "2_170,4", 1, 0.1}, {"option=4", "2_170,4", 8, 300.0}, {"option=4", "2_170,4", 9, 1000.0},
        {"option=2", "2_170,2", 1, 0.003}, {"option=2", "2_170,2", 9, 30.0}, {"option=6", "2_170,6", 8, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " range " + std::to_string(c.range));
        Lab lab("supply mains\neut resistive power=2300\n", c.option);
        EXPECT_EQ(lab.ask("version?\n"), std::string(c.version) + "\n");
        lab.client.send("RANGE,CH2,MANUAL," + std::to_string(c.range) + "\nresolu,normal\n");
        const auto fsd = text_values(lab.ask("fsd?\n"));
        ASSERT_EQ(fsd.size(), 6u);
        EXPECT_DOUBLE_EQ(fsd[1], c.full_scale);
        // A 2300 W load draws 14 A peak: over a range below it, within one above it.
        const auto block = text_values(lab.ask("FLUCTU,CURRCF?\n"));
        ASSERT_EQ(block.size(), 47u);
        EXPECT_EQ(block[2] < 0.0, c.full_scale < 14.0) << block[2];
    }
}

// What a block query with a fault on it brings: its reply, nothing, or a hang-up.
enum class ThirdBlock { arrives, never, hang_up };

struct BlockFaultCase {
    const char* fault;
    ThirdBlock third;
    std::size_t third_values;  // values in the third block's reply when it arrives
};

TEST(AnalyserFaults, BlockFaultsActFromTheirBlock) {
    const BlockFaultCase cases[] = {
        {"fault silent block=3", ThirdBlock::never, 0},
        {"fault miscount block=3 values=46", ThirdBlock::arrives, 46},
        {"fault miscount block=3 values=48", ThirdBlock::arrives, 48},
        {"fault garbage block=3 times=1", ThirdBlock::arrives, 0},
        {"fault drop block=3", ThirdBlock::hang_up, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Lab lab(std::string("supply mains\n") + c.fault + "\n");
        lab.client.send("APPLIC,IEC610,HARMON\nSTART\n");
        for (int i = 0; i < 2; ++i) EXPECT_EQ(text_values(lab.ask("FLUCTU,CURRCF?\n")).size(), 47u);
        // A status query behind the third block: replies keep their order, so the status comes
        // after the block's reply, alone when the block gets none, and never after a hang-up.
        lab.client.send("FLUCTU,CURRCF?\n");
        const std::string first = lab.ask("*esr?\n");
        switch (c.third) {
        case ThirdBlock::arrives:
            EXPECT_EQ(text_values(first).size(), c.third_values) << first;
            EXPECT_EQ(lab.client.read_line(), "0\n");
            break;
        case ThirdBlock::never: EXPECT_EQ(first, "0\n"); break;
        case ThirdBlock::hang_up:
            EXPECT_EQ(first, "");
            EXPECT_TRUE(lab.client.peer_closed());
            break;
        }
    }
}

TEST(AnalyserFaults, LateBlocksAndMidTestFaults) {
    Lab lab("supply mains\n");
    lab.client.send("APPLIC,IEC610,HARMON\nSTART\n");
    EXPECT_EQ(text_values(lab.ask("FLUCTU,CURRCF?\n")).size(), 47u);
    sim::Fault late;
    late.kind = sim::FaultKind::late;
    late.delay_ms = 700;
    late.at_block = 1;
    late.times = 1;
    lab.bench.set_fault(0, late);
    auto asked = Steady::now();
    EXPECT_EQ(text_values(lab.ask("FLUCTU,CURRCF?\n")).size(), 47u);
    EXPECT_GE(Steady::now() - asked, Ms(690));
}

TEST(AnalyserFlicker, APeriodOfSwitchingGivesItsVoltageChangesPstAndDownload) {
    // 2000 W switched every 2 s through the reference impedance: 230 * 0.4 / 26.85 = 3.43 V.
    Lab lab("supply mains\neut switching power=0 step=2000 rate=30\n");
    for (const char* c : {"\x14", "APPLIC,IEC610,FLICKE\n", "flicker\n", "IEC610,VOLTAG,NORMAL,33,2\n", "WIRING,SINGLE\n",
                          "resolu,normal\n", "START;START\n", "START\nSTART\n"})
        lab.client.send(c);
    EXPECT_EQ(lab.ask("*esr?\n"), "0\n");
    EXPECT_EQ(lab.ask("dav?\n"), "0\n");
    std::vector<double> readings, within, bins, previous_bins;
    bool period_ended = false;
    // A bound for a bench that hangs: the period itself is the bench's.
    auto until = Steady::now() + simtest::whole_reply_limit;
    while (!period_ended && Steady::now() < until) {
        // Asked in one go, the status, readings and bins are all the locked window's: asked one
        // by one, a loaded machine can hold a query back until a later window ends the period.
        lab.client.send("NEWLOC\ndav?\nFLICKER?\nFLICKER,TBINS?\n");
        period_ended = (std::stoi(lab.client.read_line()) & 0x40) != 0;
        if (!period_ended) within = readings;
        readings = text_values(lab.client.read_line());
        previous_bins = bins;
        bins = text_values(lab.client.read_line());
        ASSERT_EQ(readings.size(), 11u);
        ASSERT_EQ(bins.size(), 146u);
        for (int k = 2; k < 146; ++k) ASSERT_LE(bins[k], bins[k - 1]);
    }
    ASSERT_TRUE(period_ended);
    EXPECT_NEAR(readings[0], 50.0, 1e-6);
    EXPECT_NEAR(readings[1], 228.5, 2.5);  // 230 V less the drop with the load off or on
    ASSERT_EQ(within.size(), 11u);
    EXPECT_GT(within[4], 0.1);                      // PST0 runs within the first period
    EXPECT_EQ(within[5], 0.0);                      // PST: no period completed yet
    EXPECT_GT(readings[5], 0.1);                    // PST: the period just ended
    EXPECT_NEAR(readings[6], readings[5], 1e-9);    // PLT of one period is its Pst
    EXPECT_LT(bins[0], previous_bins[0]);           // the bins start again
    lab.client.send("suspend,off\n");
    until = Steady::now() + simtest::whole_reply_limit;
    int dav = 0;
    while (!(dav & 0x20) && Steady::now() < until) dav = std::stoi(lab.ask("dav?\n"));
    EXPECT_TRUE(dav & 0x20);
    for (const char* c : {"stop\n", "\x14", "stop\n", "stop\n", "resolu,normal\n"}) lab.client.send(c);
    auto psts = text_values(lab.ask("IEC61000?\n"));
    ASSERT_EQ(psts.size(), 2u);  // the finished period and the running one of a stopped run
    EXPECT_NEAR(psts[0], readings[5], 1e-4);
}

TEST(AnalyserFlicker, VoltageChangesOfASwitchedLoadMatchTheImpedance) {
    Lab lab("supply mains\neut switching power=0 step=2000 rate=20\n");
    lab.client.send("APPLIC,IEC610,FLICKE\nIEC610,VOLTAG,NORMAL,38,1\nresolu,normal\nSTART\n");
    std::vector<double> readings;
    auto until = Steady::now() + Ms(7500);  // the load switches on at 3 s and off at 6 s
    while (Steady::now() < until) {
        lab.client.send("NEWLOC\n");
        readings = text_values(lab.ask("FLICKER?\n"));
        ASSERT_EQ(readings.size(), 11u);
    }
    double expected = 100.0 * 0.4 / (26.45 + 0.4);  // percent of 230 V
    EXPECT_NEAR(readings[9], expected, 0.05 * expected);  // dc
    EXPECT_NEAR(readings[8], expected, 0.05 * expected);  // dmax
    EXPECT_EQ(readings[10], 0.0);                         // never above 3.3 %
}

TEST(AnalyserFlicker, TheInrushWindowsConfigItemsSetThePeriod) {
    auto lab = sim::Lab(sim::Scenario::parse("device LMQ5531\nsupply mains\n"));
    auto& lmq = lab.device(0);
    auto now = sim::Clock::now();
    auto run = [&](const char* text) { return lmq.handle(sim::parse_command(text), now); };
    run("APPLIC,IEC610,FLICKE");
    run("config,126,34");  // 20 s
    run("config,127,1");
    run("START");
    EXPECT_EQ(run("dav?"), "0");
    for (int second = 1; second <= 19; ++second) {
        now += Ms(1000);
        EXPECT_EQ(run("dav?"), "0") << second;
    }
    now += Ms(1000);
    EXPECT_EQ(run("dav?"), "64");
    EXPECT_EQ(run("dav?"), "0");
}

// The analyser measures on between commands, but not past the window a NEWLOC waits for: the
// status and the readings asked one by one after it, one per phase, are all that window's, however
// late they come, so a period that ends meanwhile is told with the readings that show it.
TEST(AnalyserFlicker, ReadingsAskedLateAfterNewlocAreTheWindowTheStatusWasFor) {
    struct Case {
        const char* wiring;
        std::vector<const char*> readings;
    };
    const Case cases[] = {{"WIRING,SINGLE", {"FLICKER?"}},
                          {"WIRING,3PH3WA", {"FLICKER,PHASE1?", "FLICKER,PHASE2?", "FLICKER,PHASE3?"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wiring);
        auto lab = sim::Lab(sim::Scenario::parse("device LMQ5531\nsupply mains\neut switching power=0 step=2000 rate=30\n"));
        auto& lmq = lab.device(0);
        auto now = sim::Clock::now();
        auto run = [&](const char* text) { return lmq.handle(sim::parse_command(text), now).value_or(""); };
        for (const char* command : {"APPLIC,IEC610,FLICKE", "flicker", "IEC610,VOLTAG,NONE,33,1", c.wiring, "START"})
            run(command);
        now += std::chrono::milliseconds(9700);
        run("NEWLOC");
        ASSERT_EQ(run("dav?"), "0");
        now += std::chrono::milliseconds(1000);  // the ten-second period ends before the readings are asked
        lmq.run_until(now);
        for (const char* query : c.readings) {
            const auto locked = text_values(run(query));
            ASSERT_EQ(locked.size(), 11u) << query;
            EXPECT_EQ(locked[5], 0.0) << query << ": PST, no period had ended in the window the status was for";
        }
        run("NEWLOC");
        EXPECT_EQ(run("dav?"), "64");
        for (const char* query : c.readings) {
            const auto next = text_values(run(query));
            ASSERT_EQ(next.size(), 11u) << query;
            EXPECT_GT(next[5], 0.1) << query << ": the period's Pst, with the status that tells it ended";
        }
    }
}

// A flicker run as the simulation window makes them, one after another: each START measures a
// period of its own, each STOP hands back to the ordinary measurement, whose data the status
// word shows a window later; choosing the application again ends a run as STOP does.
TEST(AnalyserFlicker, RunsStopAndStartAgainWithTheStatusWordFollowing) {
    auto lab = sim::Lab(sim::Scenario::parse("device LMQ5531\nsupply mains\neut switching power=0 step=2000 rate=30\n"));
    auto& lmq = lab.device(0);
    auto now = sim::Clock::now();
    auto run = [&](const char* text) { return lmq.handle(sim::parse_command(text), now).value_or(""); };
    const auto window = sim::measure::window_length;
    for (const char* c : {"APPLIC,IEC610,FLICKE", "flicker", "IEC610,VOLTAG,NONE,33,1", "resolu,normal"}) run(c);
    now += window;
    ASSERT_EQ(run("dav?"), "1");
    std::vector<double> first_pst;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        for (const char* c : {"zero", "*trg", "START", "START", "START"}) run(c);
        EXPECT_EQ(run("dav?"), "0");
        now += std::chrono::milliseconds(9800);
        EXPECT_EQ(run("dav?"), "0") << "a period counts from this run's START";
        now += std::chrono::milliseconds(200);
        EXPECT_EQ(run("dav?"), "64");
        const auto readings = text_values(run("FLICKER?"));
        ASSERT_EQ(readings.size(), 11u);
        EXPECT_GT(readings[5], 0.1);
        if (attempt == 1) first_pst = readings;
        else EXPECT_NEAR(readings[5], first_pst[5], 1e-9) << "the same lab gives the same Pst each run";
        if (attempt == 3) {
            // What a set-up sends to an analyser a run left measuring: the run ends, and the
            // fresh measurement's data follow as after STOP.
            run("APPLIC,IEC610,FLICKE");
            now += 2 * window;
            EXPECT_EQ(run("dav?"), "1");
            continue;
        }
        for (const char* c : {"HOLD,OFF", "STOP", "STOP"}) run(c);
        EXPECT_EQ(run("dav?"), "0") << "no window of the ordinary measurement yet";
        now += window;
        EXPECT_EQ(run("dav?"), "1");
    }
    // A block query answers from the ordinary measurement and starts no run: the status word
    // keeps showing its data, not a run's period ends.
    run("STOP");
    EXPECT_EQ(text_values(run("FLICKER?")).size(), 11u);
    for (int w = 0; w < 60; ++w) {
        now += window;
        ASSERT_EQ(run("dav?"), "1") << "window " << w;
    }
    run("*RST");
    EXPECT_EQ(text_values(run("FLICKER?")).size(), 11u);
    EXPECT_EQ(run("*esr?"), "0");
}

// Whatever ran, choosing an application again ends it: a run the program started, left measuring
// by a program that went away, gives its status bits no longer, and a set-up waiting for data
// gets it one window later.
TEST(AnalyserFlicker, ChoosingTheApplicationAgainEndsARun) {
    auto lab = sim::Lab(sim::Scenario::parse("device LMQ5531\nsupply mains\neut switching power=0 step=2000 rate=30\n"));
    auto& lmq = lab.device(0);
    auto now = sim::Clock::now();
    auto run = [&](const char* text) { return lmq.handle(sim::parse_command(text), now).value_or(""); };
    const auto window = sim::measure::window_length;
    for (const char* c : {"APPLIC,IEC610,FLICKE", "flicker", "IEC610,VOLTAG,NONE,33,1", "resolu,normal", "START"})
        run(c);
    now += std::chrono::milliseconds(10000);
    ASSERT_EQ(run("dav?"), "64") << "a period of the run ended";
    run("APPLIC,IEC610,FLICKE");
    EXPECT_EQ(run("dav?"), "0");
    now += window;
    EXPECT_EQ(run("dav?"), "1");
    now += std::chrono::milliseconds(10000);
    EXPECT_EQ(run("dav?"), "1") << "no run went on to end a period";
}

// d is the present change in volts; dmax and dc stay in percent of the nominal voltage.
TEST(AnalyserFlicker, DReadsInVoltsBesideDmaxAndDcInPercent) {
    auto lab = sim::Lab(sim::Scenario::parse("device LMQ5531\nsupply mains\neut switching power=0 step=2000 rate=20\n"));
    auto& lmq = lab.device(0);
    auto now = sim::Clock::now();
    auto run = [&](const char* text) { return lmq.handle(sim::parse_command(text), now); };
    for (const char* c : {"APPLIC,IEC610,FLICKE", "IEC610,VOLTAG,NORMAL,38,1", "resolu,normal", "START"}) run(c);
    double largest_d = 0.0;
    std::vector<double> readings;
    for (int window = 1; window <= 25; ++window) {  // the load switches on at 3 s
        now += sim::measure::window_length;
        readings = text_values(*run("FLICKER?"));
        ASSERT_EQ(readings.size(), 11u);
        largest_d = std::max(largest_d, readings[7]);
    }
    const double percent = 100.0 * 0.4 / (26.45 + 0.4);  // of 230 V through the reference impedance
    EXPECT_NEAR(readings[8], percent, 0.05 * percent);    // dmax
    EXPECT_NEAR(readings[9], percent, 0.05 * percent);    // dc
    EXPECT_NEAR(largest_d, 230.0 * percent / 100.0, 0.05 * 230.0 * percent / 100.0);  // about 3.4 V
    EXPECT_NEAR(largest_d, 230.0 * readings[8] / 100.0, 0.02 * largest_d);
}

// A program that polls only every 25 s (a busy window, a slow link) still gets every period:
// the analyser measures whether or not it is asked.
TEST(AnalyserFlicker, ASlowPollerStillGetsEveryPstPeriod) {
    auto lab = sim::Lab(sim::Scenario::parse("device LMQ5531\nsupply mains\neut switching power=0 step=2000 rate=30\n"));
    auto& lmq = lab.device(0);
    auto now = sim::Clock::now();
    auto run = [&](const char* text) { return lmq.handle(sim::parse_command(text), now); };
    constexpr int periods = 6;  // of ten seconds
    run("APPLIC,IEC610,FLICKE");
    run("IEC610,VOLTAG,NORMAL,33,6");
    run("resolu,normal");
    run("START");
    const auto start = now;
    int ended = 0;
    for (int second : {25, 50, periods * 10 + 1}) {
        now = start + std::chrono::seconds(second);
        for (int i = 0; i < periods && run("dav?") == "64"; ++i) ++ended;
    }
    EXPECT_EQ(ended, periods);
    run("stop");
    const auto psts = text_values(*run("IEC61000?"));
    ASSERT_EQ(psts.size(), static_cast<std::size_t>(periods));
    for (double pst : psts) EXPECT_GT(pst, 0.1);
    // The same periods as a bench asked every window computes.
    auto reference = sim::Lab(sim::Scenario::parse("device LMQ5531\nsupply mains\neut switching power=0 step=2000 rate=30\n"));
    auto& twin = reference.device(0);
    auto t = start;
    for (const char* c : {"APPLIC,IEC610,FLICKE", "IEC610,VOLTAG,NORMAL,33,6", "resolu,normal", "START"})
        twin.handle(sim::parse_command(c), t);
    for (int window = 0; window < (periods * 10 + 1) * 5; ++window) {
        t += sim::measure::window_length;
        twin.handle(sim::parse_command("FLICKER?"), t);
    }
    twin.handle(sim::parse_command("stop"), t);
    const auto every_window = text_values(*twin.handle(sim::parse_command("IEC61000?"), t));
    ASSERT_EQ(every_window.size(), psts.size());
    for (std::size_t i = 0; i < psts.size(); ++i) EXPECT_DOUBLE_EQ(psts[i], every_window[i]) << i;
}

TEST(AnalyserInrush, PollsShowTheSwitchOnDip) {
    Lab lab("supply mains\neut inrush power=1000 peak=8 decay=150 on=1.5 off=0\n");
    lab.client.send("APPLIC,IEC610,FLICKE\nresolu,normal\nstart\nstart\nstart\n");
    std::vector<double> readings;
    auto until = Steady::now() + Ms(3500);
    while (Steady::now() < until) {
        readings = text_values(lab.ask("FLICKER?\n"));
        ASSERT_EQ(readings.size(), 11u);
        std::this_thread::sleep_for(Ms(100));
    }
    double steady = 100.0 * 0.4 * (1000.0 / 230.0) / 230.0;
    EXPECT_GT(readings[8], 5.0 * steady);  // dmax: the inrush's first cycles
    EXPECT_GT(readings[10], 0.0);          // Tmax: above 3.3 % for a while
    lab.client.send("SUSPEND,OFF\n\x14stop\n");
}

constexpr int DMAX = 8;

TEST(AnalyserInrush, ThePolledDmaxIsTheOneTheBenchPredicts) {
    struct Case { const char* eut; int phases; };
    for (const Case c : {Case{"eut inrush power=1000 peak=8 decay=100 on=1.3 off=2.4\n", 1},
                         Case{"eut inrush power=2000 peak=4 decay=50 on=1.4 off=0\n", 3}}) {
        SCOPED_TRACE(c.eut);
        const std::string lab_text = std::string("supply mains\n") + c.eut;
        const sim::Scenario scenario = sim::Scenario::parse("device LMQ5531\n" + lab_text);
        Lab lab(lab_text);
        auto& client = lab.client;
        if (c.phases == 3) client.send("WIRING,3PHASE\n");
        client.send("start\nstart\nstart\n");
        ASSERT_EQ(lab.ask("*esr?\n"), "0\n");
        // Bench time at or after the last start: polls go on until one is asked 3 s after it.
        const double started_ms = lab.bench.bench_ms();
        std::vector<double> readings[3];
        for (bool last = false; !last;) {
            last = lab.bench.bench_ms() >= started_ms + 3000.0;
            if (c.phases == 3) client.send("NEWLOC\n");
            for (int p = 0; p < c.phases; ++p) {
                client.send(c.phases == 1 ? std::string("FLICKER?\n") : "FLICKER,PHASE" + std::to_string(p + 1) + "?\n");
            }
            for (int p = 0; p < c.phases; ++p) {
                readings[p] = text_values(client.read_line());
                ASSERT_EQ(readings[p].size(), 11u);
            }
            std::this_thread::sleep_for(Ms(200));  // polled as the inrush window polls, not a wait on anything
        }
        for (int p = 0; p < c.phases; ++p) {
            const auto predicted =
                sim::measure::predicted_flicker_readings(scenario.eut, scenario.supply.mains_model, 3.0, c.phases, p);
            EXPECT_GT(predicted[DMAX], 1.0);
            EXPECT_NEAR(readings[p][DMAX], predicted[DMAX], 1e-4 * predicted[DMAX]) << "phase " << p + 1;
        }
    }
}

// The capture's set-up as the waveform window sends it; the multilog value gives the pre-trigger.
void set_up_scope(Lab& lab) {
    for (const char* c : {"MODE,POWER\n", "multil,0;\n", "multil,1,1,50;\n"}) lab.client.send(c);
    auto multilog = text_values(lab.ask("multil?\n"));
    ASSERT_EQ(multilog.size(), 1u);
    lab.client.send("noisef,on,9000;config,108,0;config,1,7;config,106,2.100E-3;RANGE,CH2,UPAUTO,1;MODE,SCOPE;*TRG\n");
    EXPECT_FALSE(lab.ask("DAV?\n").empty());
    char delay[64];
    std::snprintf(delay, sizeof delay, "config,107,%03E;\n", -multilog[0] / 6.0);
    lab.client.send(delay);
}

std::vector<double> scope_samples(Lab& lab, const char* query) {
    auto trace = text_values(lab.ask(query));
    EXPECT_EQ(trace.size(), 252u) << query;
    if (trace.size() < 2) return {};
    return {trace.begin() + 2, trace.end()};
}

// Index of the largest sample in [from, to).
std::size_t peak_index(const std::vector<double>& v, std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(std::max_element(v.begin() + from, v.begin() + to) - v.begin());
}

TEST(AnalyserScope, CaptureGivesFullScalesAndTracesInCounts) {
    Lab lab("supply mains\neut resistive power=2300\n");
    set_up_scope(lab);
    auto fsd = text_values(lab.ask("fsd?\n"));
    ASSERT_EQ(fsd.size(), 6u);
    EXPECT_EQ(fsd[0], 1000.0);  // 325 V peak
    EXPECT_EQ(fsd[1], 30.0);    // 14 A peak
    EXPECT_EQ(lab.ask("config,106?\n"), "2.100E-3\n");
    for (const char* q : {"SCOPE#,PHASE1,VOLTAGE?\n", "SCOPE#,PHASE1,CURRENT?\n"}) {
        auto trace = text_values(lab.ask(q));
        ASSERT_EQ(trace.size(), 252u);
        EXPECT_EQ(trace[0], std::string(q).find("VOLTAGE") != std::string::npos ? 7.0 : 6.0) << q;  // 1 kV, 30 A
        double peak = 0.0;
        for (std::size_t i = 2; i < trace.size(); ++i) peak = std::max(peak, std::abs(trace[i]));
        double expected = std::string(q).find("VOLTAGE") != std::string::npos ? 323.0 / 1000.0 : 14.1 / 30.0;
        EXPECT_NEAR(peak / 32768.0, expected, 0.02) << q;
    }
}

// The picture starts just before the voltage's rising zero crossing and spans 21 ms: one
// period at 50 Hz (238 samples) and a little more.
TEST(AnalyserScope, PictureIsTriggeredOnTheRisingVoltageCrossing) {
    Lab lab("supply mains\neut resistive power=1000\n");
    set_up_scope(lab);
    auto v = scope_samples(lab, "SCOPE#,PHASE1,VOLTAGE?\n");
    ASSERT_EQ(v.size(), 250u);
    EXPECT_LT(v[0], 0.0);
    EXPECT_GE(v[3], 0.0);
    std::size_t falling = 0, rising = 0;
    for (std::size_t i = 4; i < v.size(); ++i) {
        if (!falling && v[i - 1] >= 0 && v[i] < 0) falling = i;
        if (falling && !rising && v[i - 1] < 0 && v[i] >= 0) rising = i;
    }
    EXPECT_NEAR(static_cast<double>(falling), 121.0, 2.0);
    EXPECT_NEAR(static_cast<double>(rising), 240.0, 2.0);
}

// Where the current peaks in the first half-cycle (samples after the crossing, 238 a period):
// a resistance at the voltage peak, a capacitor across it earlier, a rectifier's pulse near it
// and nothing at 60 degrees.
TEST(AnalyserScope, CurrentShapeFollowsTheEut) {
    struct Case {
        const char* eut;
        double peak_degrees;
        double tolerance;
    } cases[] = {
        {"eut resistive power=1000\n", 90.0, 3.0},
        {"eut resistive power=25 capacitance=1\n", 55.0, 4.0},
        {"eut rectifier power=300\n", 88.0, 10.0},
    };
    constexpr double samples_per_degree = 250.0 / (21.0 / 20.0 * 360.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eut);
        Lab lab(std::string("supply mains\n") + c.eut);
        set_up_scope(lab);
        auto i = scope_samples(lab, "SCOPE#,PHASE1,CURRENT?\n");
        ASSERT_EQ(i.size(), 250u);
        const std::size_t crossing = 2;
        const std::size_t peak = peak_index(i, crossing, crossing + 119);
        EXPECT_NEAR((static_cast<double>(peak) - crossing) / samples_per_degree, c.peak_degrees, c.tolerance);
        if (std::string(c.eut).find("rectifier") != std::string::npos) {
            const auto at60 = static_cast<std::size_t>(crossing + 60 * samples_per_degree);
            EXPECT_LT(std::abs(i[at60]), 0.05 * i[peak]);
        }
    }
}

TEST(AnalyserScope, TracesNeedScopeMode) {
    Lab lab("supply mains\n");
    lab.client.send("MODE,POWER\n");
    lab.client.send("SCOPE#,PHASE1,VOLTAGE?\n");
    EXPECT_EQ(lab.ask("*esr?\n"), "32\n");
}

TEST(AnalyserInput, NothingMalformedStopsTheAnalyser) {
    Lab lab("supply mains\n");
    const char* junk[] = {"FLUCTU?\n", "FLUCTU,PHASE9,CURRCF?\n", "FLUCTU,PHASE1,CURRCF,X?\n", "FLICKER,PHASE1,TBINS,9?\n",
                          "IEC610,VOLTAG,NORMAL,-3,0\n", "IEC610,CLASSD,SPECIF,-1\n", "IEC610\n", "IEC61000,VOLTAG,X?\n",
                          "RANGE,CH2,MANUAL,99\n", "RANGE\n", "WIRING,7PH\n", "SCOPE#,PHASE4,VOLTAGE?\n", "SCOPE#?\n", "SCOPE#,PHASE1,POWER?\n",
                          "NEWLOCK?\n", "START?\n", "IEC610,VOLTAG,NORMAL,99999999999,1\n", "IEC610,CLASSC,SPECIF,1e308,nan,x\n"};
    for (const char* j : junk) {
        SCOPED_TRACE(j);
        lab.client.send(j);
        EXPECT_EQ(lab.ask("*esr?\n"), "32\n");
    }
    EXPECT_EQ(lab.ask("*IDN?\n"), "ORVANTA,LMQ5531,5531-20611,2_170\n");
}

}  // namespace
