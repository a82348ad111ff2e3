// The source's repeat sequence plays the rectangular changes of the flickermeter table at 230 V
// 50 Hz, and the analyser's Pst of the supply it makes reads 1.00 (under the bench's time scale,
// so ten minutes take as long as the lab takes to compute them). Also the flicker simulation's
// own two-level sequence, measured the same way.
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

constexpr double time_scale = 200.0;
constexpr double pst_period_ms = 10 * 60000.0;

// Levels of 6000 / rate half-periods, high and low in turn; a rate that is no whole number of
// half-periods alternates lengths that add up exactly over two minutes.
std::vector<std::string> rectangular_table(double per_minute, double percent) {
    const double un = 230.0;
    const int levels = static_cast<int>(2 * per_minute);
    const double length = 6000.0 / per_minute;
    std::vector<std::string> lines = {"sequen,clear;sequen,repeat;"};
    for (int i = 0; i < levels; ++i) {
        int hp = static_cast<int>(std::floor((i + 1) * length + 1e-9) - std::floor(i * length + 1e-9));
        double v = un * (1.0 + (i % 2 == 0 ? 1.0 : -1.0) * percent / 200.0);
        char line[96];
        std::snprintf(line, sizeof line, "sequen,%d,%0.3f,%0.3f,%d", i + 1, v, 50.0, hp);
        lines.push_back(line);
    }
    return lines;
}

// Runs the table for one ten-minute Pst period and returns the analyser's Pst. The period starts
// two seconds before a change, as the table's note asks of the first change.
double measured_pst(const std::vector<std::string>& table, double level_ms) {
    sim::BenchOptions options;
    options.time_scale = time_scale;
    sim::Bench bench(sim::Scenario::parse("device LMQ5531\ndevice TQA06\neut off\n"), options);
    bench.start();
    simtest::TcpClient analyser(bench.tcp_address(0), bench.tcp_port());
    simtest::TcpClient source(bench.tcp_address(1), bench.tcp_port());
    source.send("*RST;\n");
    source.send("mode,gen\nFrequency,50.00;amplitude,ch1a,230.00;\noutput,on\n");
    for (const auto& line : table) source.send(line + "\n");
    EXPECT_EQ(ask(source, "*ESR?;"), "0");
    source.send("sequence,start\nsequence,start\n");
    EXPECT_EQ(ask(source, "SEQUENCE?;"), "1");
    std::vector<sim::OutputEvent> record;
    while ((record = bench.output_record(1)).empty() || record.back().shape != "step")
        std::this_thread::sleep_for(Ms(1));
    const double first_level = record.back().time_ms;
    while (bench.bench_ms() < first_level + level_ms - 2000.0) std::this_thread::sleep_for(Ms(1));
    const double started = bench.bench_ms();
    analyser.send("APPLIC,IEC610,FLICKE\nWIRING,SINGLE\nIEC610,VOLTAG,NONE,10,1\nSTART\n");
    EXPECT_EQ(ask(analyser, "*esr?"), "0");
    // Each reading ranks the period's samples so far, which holds the bench's clock up: ask only
    // once that clock has passed the period.
    const auto real_end = std::chrono::steady_clock::now() + std::chrono::seconds(280);
    while (bench.bench_ms() < started + pst_period_ms && std::chrono::steady_clock::now() < real_end)
        std::this_thread::sleep_for(Ms(10));
    while (std::chrono::steady_clock::now() < real_end) {
        auto values = numbers(ask(analyser, "FLICKER?"));
        if (values.size() == 11 && values[5] > 0.0) return values[5];
        std::this_thread::sleep_for(Ms(10));
    }
    ADD_FAILURE() << "no Pst within the time";
    return 0.0;
}

struct Point {
    double per_minute;
    double percent;
};

class RectangularFlicker : public ::testing::TestWithParam<Point> {};

TEST_P(RectangularFlicker, PstOfTheTablePointIsOne) {
    double pst = measured_pst(rectangular_table(GetParam().per_minute, GetParam().percent),
                              60000.0 / GetParam().per_minute);
    std::printf("%6.0f changes/min at %.3f %%: Pst %.4f\n", GetParam().per_minute, GetParam().percent, pst);
    EXPECT_NEAR(pst, 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Table, RectangularFlicker,
                         ::testing::Values(Point{1, 2.715}, Point{2, 2.191}, Point{7, 1.450}, Point{39, 0.894},
                                           Point{110, 0.722}, Point{1620, 0.407}),
                         [](const auto& info) {
                             return "PerMinute" + std::to_string(static_cast<int>(info.param.per_minute));
                         });

// The flicker simulation's sequence for Pst 1 at 230 V 50 Hz: 230.000 V and (1 - 0.00725) x 230 V,
// 100 half-periods each, over and over.
TEST(FlickerSimulationSequence, PstOfItsOwnSequence) {
    std::vector<std::string> table = {"sequen,clear;sequen,repeat;", "sequen,1,230.000,50.000,100",
                                      "sequen,2,228.333,50.000,100"};
    double pst = measured_pst(table, 1000.0);
    std::printf("flicker simulation sequence (Pst 1 expected by the program): analyser Pst %.4f\n", pst);
    EXPECT_GT(pst, 0.5);
    EXPECT_LT(pst, 1.5);
}

}  // namespace
