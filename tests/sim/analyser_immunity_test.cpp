// The analyser readings of the Im measurement and the inrush evaluation, spoken over TCP under
// the bench's time scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sim/bench.h"
#include "tests/sim/clients.h"

namespace {

using simtest::ask;
using simtest::Ms;
using simtest::numbers;

std::unique_ptr<sim::Bench> start_bench(const std::string& scenario, double scale) {
    sim::BenchOptions options;
    options.time_scale = scale;
    auto bench = std::make_unique<sim::Bench>(sim::Scenario::parse(scenario), options);
    bench->start();
    return bench;
}

void supply_on(simtest::LineClient& source) {
    source.send("*RST;\nFrequency,50.00;amplitude,ch1a,230.00;\noutput,on\n");
    ASSERT_EQ(ask(source, "*ESR?;"), "0");
}

// The Im run's multilog: a time stamp in ms that wraps at 2^19, then the phase's current.
TEST(AnalyserImmunity, MultilogGivesTimeStampsThatWrapAndTheCurrent) {
    auto bench = start_bench("device LMQ5531\ndevice TQA06\neut resistive power=1000\n", 1000.0);
    simtest::TcpClient analyser(bench->tcp_address(0), bench->tcp_port());
    simtest::TcpClient source(bench->tcp_address(1), bench->tcp_port());
    supply_on(source);
    analyser.send("WIRING,SINGLE\nmode,power\nspeed,fast\nmultil,0\nmultil,1,1,0\n");
    ASSERT_EQ(ask(analyser, "*esr?"), "0");
    // The time stamp alone: the bench's time runs freely while nothing is measured.
    double unwrapped = 0.0, last = -1.0;
    int falls = 0;
    auto real_end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (falls < 2 && std::chrono::steady_clock::now() < real_end) {
        auto v = numbers(ask(analyser, "MULTIL#?"));
        ASSERT_EQ(v.size(), 1u);
        EXPECT_GE(v[0], 0.0);
        EXPECT_LT(v[0], 524288.0);
        if (last >= 0.0 && v[0] < last) ++falls;
        if (last >= 0.0) unwrapped += v[0] - last + (v[0] < last ? 524288.0 : 0.0);
        last = v[0];
        std::this_thread::sleep_for(Ms(5));
    }
    EXPECT_EQ(falls, 2);
    EXPECT_GT(unwrapped, 524288.0);
    // With the current as item 2: the resistive EUT's 1000 W at 230 V.
    analyser.send("multil,2,1,51\n");
    std::vector<double> v;
    for (int i = 0; i < 3; ++i) v = numbers(ask(analyser, "MULTIL#?"));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[1], 1000.0 / 230.0, 0.1);
}

// The inrush evaluation: config 126 and 127 confirmed by *opc?, ten values per phase with the
// inrush current ninth and the ripple tenth, and the end bit after the configured minute.
TEST(AnalyserImmunity, InrushEvaluationReadsTheInrushAndEndsAfterItsMinutes) {
    auto bench = start_bench("device LMQ5531\ndevice TQA06\neut inrush power=1000 peak=8 decay=100 on=2 off=0\n", 100.0);
    simtest::TcpClient analyser(bench->tcp_address(0), bench->tcp_port());
    simtest::TcpClient source(bench->tcp_address(1), bench->tcp_port());
    supply_on(source);
    analyser.send("APPLIC,IEC610,FLICKE\nWIRING,SINGLE\n");
    for (const char* command : {"RANGE,CH2,UPAUTO,1", "config,126,1;", "config,127,1;"}) {
        analyser.send(std::string(command) + "\n");
        EXPECT_EQ(ask(analyser, "*opc?"), "1");
    }
    analyser.send("START;START;\nSTART;START;\n");
    double start_ms = bench->bench_ms();
    std::vector<double> last;
    bool ended = false;
    // A bound for a bench that hangs; the minute itself is the bench's.
    auto real_end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (!ended && std::chrono::steady_clock::now() < real_end) {
        analyser.send("NEWLOC\n");
        ended = (std::atoi(ask(analyser, "dav?").c_str()) & 64) != 0;
        last = numbers(ask(analyser, "FLICKER,PHASE1,PST?"));
        ASSERT_EQ(last.size(), 10u);
    }
    ASSERT_TRUE(ended);
    EXPECT_GE(bench->bench_ms() - start_ms, 60000.0);
    const double steady_peak = std::sqrt(2.0) * 1000.0 / 230.0;
    EXPECT_GT(last[8], 5.0 * steady_peak);  // the switch-on peak, well above the steady current
    EXPECT_GT(last[9], 1.0);                // the RMS jumps from nothing at switch-on
    EXPECT_NEAR(last[1], 230.0, 5.0);       // Vrms of the supply
}

}  // namespace
