// The TQA sources' immunity commands spoken over TCP and a COM port, judged by the output record:
// step sequences with their start angle and phase shift, linear variations, DC steps, ripple,
// harmonic and interharmonic injection, and the time scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/bench.h"
#include "sim/framing.h"
#include "sim/tqa/playback.h"
#include "sim/tqa/source.h"
#include "tests/sim/clients.h"

namespace {

using simtest::ask;
using simtest::Ms;
using simtest::numbers;

struct Rig {
    explicit Rig(std::initializer_list<std::string> devices, double scale = 1.0) {
        sim::BenchOptions options;
        options.time_scale = scale;
        bench = std::make_unique<sim::Bench>(sim::Scenario::with_devices(devices), options);
        bench->start();
    }
    std::unique_ptr<simtest::LineClient> connect(std::size_t device, bool tcp) {
        if (tcp) return std::make_unique<simtest::TcpClient>(bench->tcp_address(device), bench->tcp_port());
        return std::make_unique<simtest::ComClient>(bench->com_dir() + "/" + bench->com_name(device));
    }
    std::unique_ptr<sim::Bench> bench;
};

void send_all(simtest::LineClient& c, const std::vector<std::string>& lines) {
    for (const auto& l : lines) c.send(l + "\n");
    // A query behind them: all were taken when it answers.
    ask(c, "*ESR?");
}

// Polls SEQUENCE? until the table has ended.
bool wait_sequence_end(simtest::LineClient& c, Ms timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (ask(c, "SEQUENCE?;") == "0") return true;
        std::this_thread::sleep_for(Ms(2));
    }
    return false;
}

std::vector<sim::OutputEvent> steps_of(const std::vector<sim::OutputEvent>& record) {
    std::vector<sim::OutputEvent> out;
    for (const auto& e : record)
        if (e.shape == "step" || e.shape == "linear" || e.shape == "dc" || e.shape == "dc-linear") out.push_back(e);
    return out;
}

double angle_distance(double a, double b) {
    double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

struct DipCase {
    const char* name;
    bool tcp;
    const char* device;
    bool three_phase;
};

class SourceDips : public ::testing::TestWithParam<DipCase> {};

// A 40 % dip of 50 half-periods at 90 degrees on phase 1 of a three-phase source (or the one
// phase of a single-phase source): lead-in at Un from 90 degrees, the dip, back at Un. The dip is
// long enough that a loaded machine still asks while it plays.
TEST_P(SourceDips, DipPlaysAtItsStartAngleOnItsPhase) {
    Rig rig({GetParam().device});
    auto c = rig.connect(0, GetParam().tcp);
    const bool three = GetParam().three_phase;
    std::vector<std::string> setup = {"*RST;", "mode,gen"};
    if (three) {
        setup.push_back("wiring,3phase;Frequency,50.00;amplitude,ch1a,230.00;amplitude,ch2a,230.00;"
                        "amplitude,ch3a,230.00;offset,ph2,120;offset,ph3,240;");
    } else {
        setup.push_back("Frequency,50.00;amplitude,ch1a,230.00;");
    }
    send_all(*c, setup);
    EXPECT_EQ(ask(*c, "config,38?"), "50.00");
    EXPECT_EQ(ask(*c, "config,39?"), "230.00");
    if (three) {
        EXPECT_EQ(ask(*c, "config,41?"), "230.00");
    }
    send_all(*c, {"Output,on", "config,119,0", "sequen,clear;sequen,single;",
                  "sequen,1,230.000,50.000,2,0,step", "sequen,2,92.000,50.000,50,0,step",
                  "sequen,3,230.000,50.000,2,0,step", "sequen,event,PH1,0.000,90.000"});
    EXPECT_EQ(ask(*c, "relay?"), three ? "1,1,1" : "1");
    EXPECT_EQ(ask(*c, "SEQUENCE?;"), "0");
    double sent_at = rig.bench->bench_ms();
    c->send("sequence,start\nsequence,start\n");
    EXPECT_EQ(ask(*c, "SEQUENCE?;"), "1");
    ASSERT_TRUE(wait_sequence_end(*c, Ms(3000)));
    auto steps = steps_of(rig.bench->output_record(0));
    ASSERT_EQ(steps.size(), 3u);  // the second start while playing is ignored
    const double levels[] = {230.0, 92.0, 230.0};
    const double lengths[] = {20.0, 500.0, 20.0};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(steps[k].phase, "PH1");
        EXPECT_NEAR(steps[k].volts, levels[k], 1e-9);
        EXPECT_NEAR(steps[k].duration_ms, lengths[k], 1e-6);
        EXPECT_NEAR(steps[k].frequency, 50.0, 1e-9);
        EXPECT_EQ(steps[k].shape, "step");
        EXPECT_NEAR(angle_distance(steps[k].angle_deg, 90.0), 0.0, 0.05);
        if (k > 0) {
            EXPECT_NEAR(steps[k].time_ms - steps[k - 1].time_ms, lengths[k - 1], 0.01);
        }
    }
    // The lead-in waits at most one period for the start angle.
    EXPECT_GE(steps[0].time_ms, sent_at - 1.0);
    EXPECT_LE(steps[0].time_ms, rig.bench->bench_ms());
}

INSTANTIATE_TEST_SUITE_P(Transports, SourceDips,
                         ::testing::Values(DipCase{"ThreePhaseTcp", true, "TQA30", true},
                                           DipCase{"ThreePhaseCom", false, "TQA100", true},
                                           DipCase{"SinglePhaseCom", false, "TQA06", false},
                                           DipCase{"SinglePhaseTcp", true, "TQA02", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A phase-to-phase 70 % dip from 0 degrees of the voltage between phases 2 and 3: phase 2 drops
// to the law-of-cosines level and turns by its shift, so the phase-to-phase residual is 70 %.
TEST(SourceSequences, PhaseToPhaseDipShiftsItsPhase) {
    Rig rig({"TQA30"});
    auto c = rig.connect(0, true);
    const double un = 230.0, v = 0.7 * un, vpp = v * std::sqrt(3.0);
    const double x = std::sqrt(vpp * vpp + un * un - 2.0 * vpp * un * std::cos(30.0 * M_PI / 180.0));
    const double theta = std::acos((un * un + x * x - vpp * vpp) / (2.0 * un * x)) * 180.0 / M_PI;
    const double shift = 120.0 - theta;  // 25.285
    char step2[96], event[96];
    std::snprintf(step2, sizeof step2, "sequen,2,%.3f,50.000,50,1,step", x);
    std::snprintf(event, sizeof event, "sequen,event,PH2,%.3f,%.3f", shift, 60.0);
    send_all(*c, {"*RST;", "wiring,3phase;Frequency,50.00;amplitude,ch1a,230.00;amplitude,ch2a,230.00;"
                           "amplitude,ch3a,230.00;offset,ph2,120;offset,ph3,240;",
                  "output,on", "config,119,1", "sequen,clear;sequen,single;", "sequen,1,230.000,50.000,2,0,step",
                  step2, "sequen,3,230.000,50.000,2,0,step", event, "sequence,start"});
    ASSERT_TRUE(wait_sequence_end(*c, Ms(3000)));
    auto steps = steps_of(rig.bench->output_record(0));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].phase, "PH2");
    EXPECT_NEAR(steps[1].volts, 139.904, 0.001);
    EXPECT_NEAR(steps[1].shift_deg, 25.285, 0.001);
    EXPECT_NEAR(steps[0].shift_deg, 0.0, 1e-9);
    EXPECT_NEAR(angle_distance(steps[1].angle_deg, 60.0), 0.0, 0.05);
    // The residual between phase 2 (turned back by the shift) and phase 3 is 70 % of Un x sqrt 3.
    const double a2 = (-120.0 - steps[1].shift_deg) * M_PI / 180.0, a3 = -240.0 * M_PI / 180.0;
    double re = steps[1].volts * std::cos(a2) - un * std::cos(a3);
    double im = steps[1].volts * std::sin(a2) - un * std::sin(a3);
    EXPECT_NEAR(std::hypot(re, im), vpp, 0.01);
}

// A variation: hold at the first level, a linear ramp to the end level, the end level, back at
// Un; all phases. The record gives the ramp's two ends.
TEST(SourceSequences, LinearVariationRampsToTheNextStepsLevel) {
    Rig rig({"TQA30"});
    auto c = rig.connect(0, false);
    send_all(*c, {"*RST;", "output,on", "config,119,3", "sequen,clear;sequen,single;",
                  "sequen,1,230.000,50.000,2,0,step", "sequen,2,161.000,50.000,4,1,step",
                  "sequen,3,161.000,50.000,20,0,linear", "sequen,4,184.000,50.000,1,1,step",
                  "sequen,5,230.000,50.000,2,1,step", "sequen,event,ALL,0.000,0.000", "sequence,start"});
    ASSERT_TRUE(wait_sequence_end(*c, Ms(3000)));
    auto steps = steps_of(rig.bench->output_record(0));
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[2].shape, "linear");
    EXPECT_EQ(steps[2].phase, "ALL");
    EXPECT_NEAR(steps[2].duration_ms, 200.0, 1e-6);
    EXPECT_NE(steps[2].line().find(" level=161.000V to=184.000V dur=200.000ms "), std::string::npos) << steps[2].line();
    EXPECT_FALSE(steps[1].to_volts.has_value()) << "a step holds its level";
    EXPECT_NEAR(steps[3].volts, 184.0, 1e-9);
    EXPECT_NEAR(steps[4].time_ms - steps[0].time_ms, 20.0 + 40.0 + 200.0 + 10.0, 0.01);
}

// A DC dip: 30 ms lead-in, the dip for its seconds, back up.
TEST(SourceSequences, DcDipPlaysItsSecondsAndReadsBackItsLevel) {
    Rig rig({"TQA06"});
    auto c = rig.connect(0, true);
    send_all(*c, {"*RST;", "mode,dc", "Frequency,50.00;amplitude,ch1a,220.00;"});
    EXPECT_EQ(ask(*c, "config,71?"), "220.00");
    send_all(*c, {"output,on", "seqdc,clear;seqdc,single;", "seqdc,1,220.000,0.030,step", "seqdc,2,88.000,0.100,step",
                  "seqdc,3,220.000,0.001,step", "seqdc,start", "seqdc,start"});
    ASSERT_TRUE(wait_sequence_end(*c, Ms(3000)));
    auto steps = steps_of(rig.bench->output_record(0));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].shape, "dc");
    EXPECT_NEAR(steps[1].volts, 88.0, 1e-9);
    EXPECT_NEAR(steps[1].duration_ms, 100.0, 1e-6);
    EXPECT_NEAR(steps[1].time_ms - steps[0].time_ms, 30.0, 0.01);
    EXPECT_EQ(steps[1].frequency, 0.0);
}

// Ripple, harmonic and interharmonic content reach the record with their numbers.
TEST(SourceSequences, RippleHarmonicsAndInterharmonicsAreRecorded) {
    Rig rig({"TQA06"});
    auto c = rig.connect(0, true);
    send_all(*c, {"*RST;", "MODE,IEC61000", "IEC417,RIPPLE,0.0", "IEC417,1PHASE",
                  "wiring,1phase;Frequency,100.00;amplitude,ch1a,240.00;", "output,on", "IEC417,RIPPLE,10.00"});
    send_all(*c, {"mode,harm", "harmse,clear;", "harmse,1,230.00,50.00", "harmse,5,9.00,180.00;", "harmse,start",
                  "harmse,start"});
    send_all(*c, {"mode,dual", "harmon,23.00,110.00;"});
    auto record = rig.bench->output_record(0);
    std::vector<sim::OutputEvent> ripple, harmonics, inter;
    for (const auto& e : record) {
        if (e.shape == "ripple") ripple.push_back(e);
        if (e.shape == "harmonics") harmonics.push_back(e);
        if (e.shape == "interharmonic") inter.push_back(e);
    }
    ASSERT_FALSE(ripple.empty());
    EXPECT_NEAR(ripple.back().ripple_percent, 10.0, 1e-9);
    EXPECT_NEAR(ripple.back().volts, 240.0, 1e-9);
    EXPECT_NEAR(ripple.back().frequency, 100.0, 1e-9);
    ASSERT_FALSE(harmonics.empty());
    ASSERT_EQ(harmonics.back().components.size(), 1u);
    EXPECT_EQ(harmonics.back().components[0].order, 5);
    EXPECT_NEAR(harmonics.back().components[0].percent, 9.0, 1e-9);
    EXPECT_NEAR(harmonics.back().components[0].angle_deg, 180.0, 1e-9);
    EXPECT_NEAR(harmonics.back().components[0].volts, 20.7, 1e-9);
    ASSERT_FALSE(inter.empty());
    ASSERT_EQ(inter.back().components.size(), 1u);
    EXPECT_NEAR(inter.back().components[0].frequency, 110.0, 1e-9);
    EXPECT_NEAR(inter.back().components[0].volts, 23.0, 1e-9);
    // Only queries answered: nothing came unasked.
    EXPECT_EQ(ask(*c, "*ESR?"), "0");
}

// Each stage of the harmonics and interharmonics immunity test ends with "mode,gen": the record
// shows the output back at the plain sine, whatever the stage injected.
TEST(SourceSequences, GeneratorModeEndingAStageIsRecorded) {
    struct Stage {
        const char* name;
        std::vector<std::string> lines;
        const char* applied;  // the shape the stage put on the output
    } const stages[] = {
        {"flat curve", {"MODE,IEC61000", "IEC413,flat,class2"}, "flat"},
        {"sweep", {"mode,dual", "harmon,23.00,110.00;"}, "interharmonic"},
        {"individual harmonics", {"mode,harm", "harmse,clear;", "harmse,5,9.00,180.00;", "harmse,start"}, "harmonics"},
    };
    Rig rig({"TQA06"});
    auto c = rig.connect(0, true);
    send_all(*c, {"*RST;", "Frequency,50.00;amplitude,ch1a,230.00;", "output,on"});
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        send_all(*c, stage.lines);
        ASSERT_EQ(rig.bench->output_record(0).back().shape, stage.applied);
        send_all(*c, {"mode,gen"});
        const sim::OutputEvent end = rig.bench->output_record(0).back();
        EXPECT_EQ(end.shape, "gen") << end.line();
        EXPECT_EQ(end.phase, "ALL");
        EXPECT_NEAR(end.volts, 230.0, 1e-9);
        EXPECT_NEAR(end.frequency, 50.0, 1e-9);
        EXPECT_TRUE(end.components.empty());
        EXPECT_EQ(end.flat_percent, 0.0);
    }
}

// The same sequence under a time scale of 100: the record keeps bench time, the run is short.
TEST(SourceSequences, TimeScaleRunsTheSequenceFaster) {
    Rig rig({"TQA30"}, 200.0);
    auto c = rig.connect(0, true);
    send_all(*c, {"*RST;", "output,on", "sequen,clear;sequen,single;", "sequen,1,230.000,50.000,100,0,step",
                  "sequen,2,0.000,50.000,400,0,step", "sequen,3,230.000,50.000,100,0,step"});
    auto real0 = std::chrono::steady_clock::now();
    c->send("sequence,start\n");
    ASSERT_TRUE(wait_sequence_end(*c, Ms(5000)));
    double real_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - real0).count();
    auto steps = steps_of(rig.bench->output_record(0));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_NEAR(steps[2].time_ms - steps[0].time_ms, 5000.0, 0.01);  // bench time
    // 30 ms at the scale; the bound leaves a loaded machine its slack and still tells a bench
    // that plays in real time.
    EXPECT_LT(real_ms, 6000.0 / 3.0);
}

// The program sends its start twice. Under a time scale a short table can end before the second
// arrives: within the repeat guard of the first it is still its twin; a start past the guard,
// after a stop or a new table, or after the twin came plays the table again.
TEST(SourceSequences, TheTwinOfAStartIsIgnoredWithinTheRepeatGuard) {
    sim::DeviceState state;
    state.output_on = true;
    state.amplitude[0] = 48.0;
    sim::tqa::Playback playback(state, 1);
    const auto t0 = sim::Clock::time_point{} + std::chrono::hours(1);
    playback.reset(t0);
    playback.set_mode(sim::tqa::OutputMode::dc, t0);
    auto load_dip = [&] {
        playback.clear_dc_sequence();
        const double seconds[] = {0.030, 0.100, 0.001};  // 131 ms
        const double volts[] = {48.0, 28.8, 48.0};
        for (int i = 0; i < 3; ++i) {
            sim::tqa::SequenceStep step;
            step.volts = volts[i];
            step.seconds = seconds[i];
            playback.set_dc_step(i + 1, step);
        }
    };
    load_dip();
    playback.set_repeat_guard(std::chrono::seconds(2));
    const auto at = [&](int ms) { return t0 + Ms(ms); };
    int taken_to = 0;
    auto dips_by = [&](int ms) {
        std::vector<sim::Device::Applied> applied;
        playback.take_applied(at(ms), applied);
        taken_to = ms;
        return std::count_if(applied.begin(), applied.end(),
                             [](const sim::Device::Applied& a) { return std::abs(a.event.volts - 28.8) < 1e-9; });
    };
    struct Case {
        const char* what;
        std::vector<int> starts;  // ms after the case begins
        bool stop_between, reload_between;
        long dips;
    } const cases[] = {
        {"the twin after the table ended", {0, 134}, false, false, 1},
        {"a pair and a third start", {0, 134, 300, 434}, false, false, 2},
        {"a second start past the guard", {0, 2100}, false, false, 2},
        {"a start after a stop", {0, 200}, true, false, 2},
        {"a start after a new table", {0, 200}, false, true, 2},
    };
    for (const Case& c : cases) {
        const int begin = taken_to + 5000;  // past the guard of the case before
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            if (i == 1 && c.stop_between) playback.stop(at(begin + c.starts[i] - 1));
            if (i == 1 && c.reload_between) load_dip();
            playback.start(true, at(begin + c.starts[i]));
        }
        EXPECT_EQ(dips_by(begin + 3000), c.dips) << c.what;
    }
    playback.set_repeat_guard(sim::Clock::duration{0});
    playback.start(true, at(taken_to + 5000));
    playback.start(true, at(taken_to + 5134));
    EXPECT_EQ(dips_by(taken_to + 8000), 2) << "no guard";
}

// What a source plays through a linear step, sampled as the lab samples it: the dips window's AC
// variation from 70 % to 100 % of 230 V (held at 70 %, the ramp, 100 % for a half-period, back at
// Un) and the DC dips window's variation of 48 V from 80 % to 120 % (the ramp from the dip level,
// then 120 % for 1 ms). Each ramp starts at its own level and ends at the next step's.
struct RampStep {
    double volts;
    double length;  // half-periods at 50 Hz, or seconds for DC
    bool linear;
};

struct RampCase {
    const char* name;
    bool dc;
    std::vector<RampStep> table;
    double from, to;
};

TEST(SourceSequences, ALinearStepPlaysFromItsOwnLevelToTheNextSteps) {
    const RampCase cases[] = {
        {"AC variation 70 % to 100 %", false,
         {{230.0, 2, false}, {161.0, 4, false}, {161.0, 20, true}, {230.0, 1, false}, {230.0, 2, false}}, 161.0, 230.0},
        {"AC variation 100 % to 40 %", false,
         {{230.0, 2, false}, {230.0, 4, false}, {230.0, 20, true}, {92.0, 1, false}, {230.0, 2, false}}, 230.0, 92.0},
        {"DC variation 80 % to 120 %", true,
         {{48.0, 0.030, false}, {38.4, 0.100, true}, {57.6, 0.001, false}, {48.0, 0.001, false}}, 38.4, 57.6},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceState state;
        state.output_on = true;
        state.amplitude[0] = c.table.front().volts;
        sim::tqa::Playback playback(state, 1);
        const auto t0 = sim::Clock::time_point{} + std::chrono::hours(1);
        playback.reset(t0);
        if (c.dc) playback.set_mode(sim::tqa::OutputMode::dc, t0);
        for (std::size_t i = 0; i < c.table.size(); ++i) {
            sim::tqa::SequenceStep step;
            step.volts = c.table[i].volts;
            step.linear = c.table[i].linear;
            if (c.dc) step.seconds = c.table[i].length;
            else step.half_periods = static_cast<int>(c.table[i].length);
            c.dc ? playback.set_dc_step(static_cast<int>(i) + 1, step) : playback.set_step(static_cast<int>(i) + 1, step);
        }
        playback.start(c.dc, t0);
        std::vector<sim::Device::Applied> applied;
        playback.take_applied(t0 + std::chrono::seconds(1), applied);
        ASSERT_EQ(applied.size(), c.table.size());
        auto ramp = std::find_if(applied.begin(), applied.end(), [](const sim::Device::Applied& a) {
            return a.event.shape == "linear" || a.event.shape == "dc-linear";
        });
        ASSERT_NE(ramp, applied.end());
        ASSERT_TRUE(ramp->event.to_volts.has_value());
        EXPECT_DOUBLE_EQ(ramp->event.volts, c.from);
        EXPECT_DOUBLE_EQ(*ramp->event.to_volts, c.to);
        const auto length = std::chrono::duration_cast<sim::Clock::duration>(
            std::chrono::duration<double, std::milli>(ramp->event.duration_ms));
        for (double frac : {0.0, 0.25, 0.5, 0.999}) {
            const auto at = ramp->at + std::chrono::duration_cast<sim::Clock::duration>(length * frac);
            EXPECT_NEAR(playback.volts_now(0, at), c.from + (c.to - c.from) * frac, 1e-3) << frac;
        }
        // The step after the ramp begins where the ramp ends.
        const auto& after = *(ramp + 1);
        const double ramp_ms = std::chrono::duration<double, std::milli>(after.at - ramp->at).count();
        EXPECT_NEAR(ramp_ms, ramp->event.duration_ms, 1e-3);
        EXPECT_NEAR(playback.volts_now(0, after.at), after.event.volts, 1e-9);
    }
}

// A TQA30 spoken to directly on a bench clock of its own: every command at the time given.
class HeldSource {
public:
    HeldSource() : source_(*sim::tqa::find_personality("TQA30"), sim::DeviceEntry("TQA30")) {}

    sim::Clock::time_point at(double ms) const {
        return t0_ + std::chrono::duration_cast<sim::Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    }
    double ms_of(sim::Clock::time_point t) const { return std::chrono::duration<double, std::milli>(t - t0_).count(); }
    void send(std::initializer_list<const char*> commands, double ms) {
        for (const char* c : commands) source_.handle(sim::parse_command(c), at(ms));
    }
    std::optional<std::string> ask(const char* query, double ms) {
        return source_.handle(sim::parse_command(query), at(ms));
    }
    double hz(double ms) const { return source_.playback().frequency_now(at(ms)); }
    double volts(int phase, double ms) const { return source_.playback().volts_now(phase, at(ms)); }
    // RMS of a phase over ten cycles at hz from ms on, sampled as the lab samples it.
    double rms(int phase, double ms, double hz) const {
        const std::vector<double> v = samples(phase, ms, hz);
        double sum = 0.0;
        for (double x : v) sum += x * x;
        return std::sqrt(sum / static_cast<double>(v.size()));
    }
    // The phase of a phase's fundamental at ms, degrees, over ten cycles at hz.
    double phase_deg(int phase, double ms, double hz) const {
        const std::vector<double> v = samples(phase, ms, hz);
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double w = 2.0 * std::numbers::pi * static_cast<double>(i) / 256.0;
            re += v[i] * std::sin(w);
            im += v[i] * std::cos(w);
        }
        return std::atan2(im, re) * 180.0 / std::numbers::pi;
    }
    // The output record's events applied by ms, with their times.
    std::vector<sim::Device::Applied> record_to(double ms) {
        source_.take_applied(at(ms), record_);
        return record_;
    }

private:
    std::vector<double> samples(int phase, double ms, double hz) const {
        std::vector<double> v(2560);
        source_.playback().fill(phase, at(ms), 1.0 / hz / 256.0, v.size(), v.data());
        return v;
    }

    const sim::Clock::time_point t0_ = sim::Clock::time_point{} + std::chrono::hours(1);
    sim::tqa::Source source_;
    std::vector<sim::Device::Applied> record_;
};

// A single table ends on its last step, and the source holds it (level, frequency, the phase it
// plays on and its shift) until a command changes the output, as a frequency variation's hold
// and a dip table's closing step rely on: two minutes after the table, phase 2 still plays 184 V
// at 51.5 Hz turned by its 30 degrees, phases 1 and 3 their 230 V at 51.5 Hz. What ends the hold
// gives the programmed output back; switching the output off and on does not.
TEST(SourceSequences, ASingleTableHoldsItsLastStepUntilACommandChangesTheOutput) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> commands;  // two minutes into the hold
        bool still_held;
        std::vector<std::string> recorded;            // what they add to the record, on and off aside
    } const cases[] = {
        {"nothing sent", {}, true, {}},
        {"the output switched off and on", {"output,off", "output,on"}, true, {}},
        {"a table cleared", {"sequen,clear"}, true, {}},
        {"the frequency", {"Frequency,50.00"}, false, {}},
        {"an amplitude", {"amplitude,ch2a,230.00"}, false, {}},
        {"STOP", {"STOP"}, false, {"stop"}},
        {"the generator mode", {"mode,gen"}, false, {"gen"}},
        {"a reset", {"*RST", "output,on"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldSource src;
        src.send({"*RST", "output,on", "config,119,1", "sequen,clear", "sequen,single",
                  "sequen,1,230.000,50.000,50,0,step", "sequen,2,184.000,51.500,103,1,step",
                  "sequen,event,PH2,30.000,0.000", "sequen,start"},
                 0.0);
        // The table has ended within 1.6 s (its start waits up to a period for its angle).
        EXPECT_EQ(src.ask("SEQUENCE?", 1600.0), "0");
        for (double ms : {1600.0, 60000.0, 119900.0}) {
            EXPECT_NEAR(src.hz(ms), 51.5, 1e-9) << ms;
            EXPECT_NEAR(src.rms(1, ms, 51.5), 184.0, 0.01) << ms;
            EXPECT_NEAR(src.rms(0, ms, 51.5), 230.0, 0.01) << ms;
            EXPECT_NEAR(src.rms(2, ms, 51.5), 230.0, 0.01) << ms;
            // Phase 2 lags phase 1 by its 120 degrees and the held 30.
            EXPECT_NEAR(angle_distance(src.phase_deg(0, ms, 51.5) - src.phase_deg(1, ms, 51.5), 150.0), 0.0, 0.01)
                << ms;
        }
        // The phase turns on at the held frequency: 60.01 s at 51.5 Hz is 3090.515 turns (at 50 Hz,
        // 3000.5).
        EXPECT_NEAR(angle_distance(src.phase_deg(0, 61610.0, 51.5) - src.phase_deg(0, 1600.0, 51.5), 0.515 * 360.0),
                    0.0, 0.01);

        const std::size_t recorded_before = src.record_to(119999.0).size();
        src.send(c.commands, 120000.0);
        const double after = 120500.0;
        if (c.still_held) {
            EXPECT_NEAR(src.hz(after), 51.5, 1e-9);
            EXPECT_NEAR(src.rms(1, after, 51.5), 184.0, 0.01);
        } else {
            EXPECT_NEAR(src.hz(after), 50.0, 1e-9);
            EXPECT_NEAR(src.rms(1, after, 50.0), 230.0, 0.01);
            EXPECT_NEAR(src.rms(0, after, 50.0), 230.0, 0.01);
        }
        const std::vector<sim::Device::Applied> record = src.record_to(after);
        std::vector<std::string> shapes;
        for (std::size_t i = recorded_before; i < record.size(); ++i)
            if (record[i].event.shape != "on" && record[i].event.shape != "off") shapes.push_back(record[i].event.shape);
        EXPECT_EQ(shapes, c.recorded);
    }
}

// What is held and what is not: a DC table holds its last level; a linear last step holds where
// it ended; a repeating table plays on; a new table plays the held step until its start angle
// comes round, then its own steps, and holds its own last step after them.
TEST(SourceSequences, TheLastTableThatEndedIsTheOneHeld) {
    {
        SCOPED_TRACE("DC");
        HeldSource src;
        src.send({"*RST", "mode,dc", "amplitude,ch1a,48.00", "output,on", "seqdc,clear", "seqdc,single",
                  "seqdc,1,48.000,0.030,step", "seqdc,2,38.400,0.100,step", "seqdc,start"},
                 0.0);
        for (double ms : {200.0, 60000.0}) EXPECT_NEAR(src.rms(0, ms, 50.0), 38.4, 1e-9) << ms;
        src.send({"STOP"}, 60000.0);
        EXPECT_NEAR(src.rms(0, 60001.0, 50.0), 48.0, 1e-9);
    }
    {
        SCOPED_TRACE("a linear last step");
        HeldSource src;
        src.send({"*RST", "output,on", "sequen,clear", "sequen,single", "sequen,1,230.000,50.000,2,0,step",
                  "sequen,2,161.000,50.000,20,0,linear", "sequen,start"},
                 0.0);
        EXPECT_NEAR(src.rms(0, 30000.0, 50.0), 161.0, 0.01);
    }
    {
        SCOPED_TRACE("a repeating table");
        HeldSource src;
        src.send({"*RST", "output,on", "sequen,clear", "sequen,repeat", "sequen,1,230.000,50.000,50,0,step",
                  "sequen,2,207.000,50.000,50,0,step", "sequen,start"},
                 0.0);
        EXPECT_NE(src.ask("SEQUENCE?", 60000.0), "0");
        std::set<double> levels;
        for (double ms = 60000.0; ms < 62000.0; ms += 100.0) levels.insert(src.volts(0, ms));
        EXPECT_EQ(levels, (std::set<double>{207.0, 230.0}));
    }
    {
        SCOPED_TRACE("a new table after a held one");
        HeldSource src;
        src.send({"*RST", "output,on", "sequen,clear", "sequen,single", "sequen,1,230.000,51.500,103,0,step",
                  "sequen,start"},
                 0.0);
        src.send({"sequen,clear", "sequen,single", "sequen,1,207.000,51.250,103,0,step",
                  "sequen,2,184.000,51.000,102,0,step", "sequen,event,PH1,0.000,90.000", "sequen,start"},
                 120000.0);
        const std::vector<sim::Device::Applied> record = src.record_to(125000.0);
        ASSERT_GE(record.size(), 2u);
        const sim::Device::Applied& first = record[record.size() - 2];
        EXPECT_NEAR(first.event.frequency, 51.25, 1e-9);
        EXPECT_NEAR(first.event.angle_deg, 90.0, 0.01);
        // Until the new table begins, within a period, the held 51.5 Hz plays on.
        const double begins = src.ms_of(first.at);
        EXPECT_GT(begins, 120000.0);
        EXPECT_LT(begins, 120000.0 + 1000.0 / 51.5);
        EXPECT_NEAR(src.hz((120000.0 + begins) / 2.0), 51.5, 1e-9);
        EXPECT_NEAR(src.hz(begins + 1.0), 51.25, 1e-9);
        EXPECT_NEAR(src.rms(0, 124000.0, 51.0), 184.0, 0.01);
        EXPECT_NEAR(src.hz(184000.0), 51.0, 1e-9);
    }
}

}  // namespace

namespace {

// One window's block after the next window ends: frequency, Vrms, Arms, W, PF, crest factors, H1..H40.
std::vector<double> next_block(simtest::LineClient& analyser) {
    analyser.send("NEWLOC\n");
    return numbers(ask(analyser, "FLUCTU,CURRCF?"));
}

// What the source plays is what the analyser measures: a dip's level, a DC level, a harmonic.
TEST(SourceLab, AnalyserMeasuresWhatTheSourcePlays) {
    sim::BenchOptions options;
    options.time_scale = 20.0;
    sim::Bench bench(sim::Scenario::parse("device LMQ5531\ndevice TQA06\neut resistive power=1000\n"), options);
    bench.start();
    simtest::TcpClient analyser(bench.tcp_address(0), bench.tcp_port());
    simtest::TcpClient source(bench.tcp_address(1), bench.tcp_port());
    send_all(source, {"*RST;", "mode,gen", "Frequency,50.00;amplitude,ch1a,230.00;", "output,on",
                      "sequen,clear;sequen,single;", "sequen,1,230.000,50.000,2,0,step",
                      "sequen,2,92.000,50.000,200,0,step", "sequen,3,230.000,50.000,2,0,step"});
    analyser.send("APPLIC,IEC610,HARMON\nWIRING,SINGLE\nSTART\n");
    auto before = next_block(analyser);
    ASSERT_GE(before.size(), 47u);
    EXPECT_NEAR(before[1], 230.0, 2.0);
    source.send("sequence,start\n");
    double lowest = 1e9;
    for (int i = 0; i < 15; ++i) lowest = std::min(lowest, next_block(analyser)[1]);
    EXPECT_NEAR(lowest, 92.0, 1.5);  // a window inside the 2 s dip
    EXPECT_NEAR(next_block(analyser)[1], 230.0, 2.0);

    // Harmonic 5 at 9 %: a resistive EUT's current carries it too.
    send_all(source, {"mode,harm", "harmse,clear;", "harmse,5,9.00,180.00;", "harmse,start"});
    next_block(analyser);
    auto h = next_block(analyser);
    EXPECT_NEAR(h[7 + 4] / h[7], 0.09, 0.003);
    send_all(source, {"amplitude,ch1b,0"});
    next_block(analyser);
    h = next_block(analyser);
    EXPECT_LT(h[7 + 4] / h[7], 0.003);

    // A DC level reads as its RMS.
    send_all(source, {"mode,dc", "amplitude,ch1a,110.00;"});
    next_block(analyser);
    EXPECT_NEAR(next_block(analyser)[1], 110.0, 2.0);
}

// At real time the record's steps keep the table's timing to well within 1 ms, and a client
// polling SEQUENCE? sees the end after the record's last step has run out.
// "SEQUENCE?" as each firmware words it: a flag, the step playing, or the play state and the
// runs completed; every wording begins with 0 once a single table has ended and with another
// number while it plays.
TEST(SourceSequences, SequenceQueryIsWordedAsTheSourceWordsIt) {
    struct Case {
        sim::SequenceReply reply;
        const char* before;
        const char* in_step[3];
        const char* ended;
        const char* after_stop;  // a repeating table stopped in its second run
    } const cases[] = {
        {sim::SequenceReply::flag, "0", {"1", "1", "1"}, "0", "0"},
        {sim::SequenceReply::step, "0", {"1", "2", "3"}, "0", "0"},
        {sim::SequenceReply::runs, "0,0", {"1,0", "1,0", "1,0"}, "0,1", "0,1"},
    };
    const auto t0 = sim::Clock::time_point{} + std::chrono::hours(1);
    const auto at = [t0](double seconds) {
        return t0 + std::chrono::duration_cast<sim::Clock::duration>(std::chrono::duration<double>(seconds));
    };
    for (const auto& c : cases) {
        sim::DeviceEntry entry("TQA30");
        entry.sequence_reply = c.reply;
        sim::tqa::Source source(*sim::tqa::find_personality("TQA30"), entry);
        const auto query = [&source](double seconds, auto when) {
            return source.handle(sim::parse_command("SEQUENCE?"), when(seconds)).value_or("(none)");
        };
        const auto command = [&source](const char* text, sim::Clock::time_point when) {
            source.handle(sim::parse_command(text), when);
        };
        command("*RST", at(0.0));
        command("output,on", at(0.0));
        command("sequen,clear", at(0.0));
        command("sequen,single", at(0.0));
        // Three steps of a second each, after a start angle that comes within a cycle.
        for (const char* line : {"sequen,1,230.000,50.000,100,0,step", "sequen,2,115.000,50.000,100,0,step",
                                 "sequen,3,230.000,50.000,100,0,step"})
            command(line, at(0.0));
        EXPECT_EQ(query(0.0, at), c.before);
        command("sequen,start", at(0.0));
        for (int step = 0; step < 3; ++step) EXPECT_EQ(query(0.5 + step, at), c.in_step[step]) << step;
        EXPECT_EQ(query(3.5, at), c.ended);

        command("sequen,clear", at(4.0));
        command("sequen,repeat", at(4.0));
        command("sequen,1,230.000,50.000,100,0,step", at(4.0));
        command("sequen,start", at(5.0));
        command("STOP", at(6.5));
        EXPECT_EQ(query(7.0, at), c.after_stop);
    }
}

TEST(SourceSequences, StepTimingAtRealTimeFollowsTheTable) {
    Rig rig({"TQA30"});
    auto c = rig.connect(0, true);
    std::vector<std::string> lines = {"*RST;", "output,on", "sequen,clear;sequen,single;"};
    const int lengths[] = {2, 5, 10, 3, 7, 1, 20, 4};
    double expected_total = 0.0;
    for (int k = 0; k < 8; ++k) {
        char line[80];
        std::snprintf(line, sizeof line, "sequen,%d,%0.3f,50.000,%d,0,step", k + 1, 230.0 - 10.0 * k, lengths[k]);
        lines.push_back(line);
        expected_total += lengths[k] * 10.0;
    }
    send_all(*c, lines);
    c->send("sequence,start\n");
    ASSERT_TRUE(wait_sequence_end(*c, Ms(3000)));
    double seen_end = rig.bench->bench_ms();
    auto steps = steps_of(rig.bench->output_record(0));
    ASSERT_EQ(steps.size(), 8u);
    for (int k = 1; k < 8; ++k) EXPECT_NEAR(steps[k].time_ms - steps[k - 1].time_ms, lengths[k - 1] * 10.0, 1.0);
    double record_end = steps[7].time_ms + steps[7].duration_ms;
    EXPECT_NEAR(record_end - steps[0].time_ms, expected_total, 1.0);
    EXPECT_GE(seen_end, record_end);
}

}  // namespace

namespace {

// Faults for the immunity commands through the fault lines: a wrong read-back, relays that do
// not close, and a hang-up in the middle of a sequence (TCP closes, a COM port hangs up).
TEST(SourceFaults, WrongReadBackStuckRelaysAndHangUpMidSequence) {
    for (bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "tcp" : "com");
        sim::Bench bench(sim::Scenario::parse("device TQA30\n"
                                              "fault replace word=config text=229.99 times=1\n"
                                              "fault replace word=relay text=0,0,0\n"
                                              "fault drop playing=on\n"));
        bench.start();
        std::unique_ptr<simtest::LineClient> c;
        if (tcp) c = std::make_unique<simtest::TcpClient>(bench.tcp_address(0), bench.tcp_port());
        else c = std::make_unique<simtest::ComClient>(bench.com_dir() + "/" + bench.com_name(0));
        send_all(*c, {"Frequency,50.00;amplitude,ch1a,230.00;", "output,on"});
        EXPECT_EQ(ask(*c, "config,39?"), "229.99");
        EXPECT_EQ(ask(*c, "config,39?"), "230.00");
        EXPECT_EQ(ask(*c, "relay?"), "0,0,0");
        send_all(*c, {"sequen,clear;sequen,single;", "sequen,1,230.000,50.000,100,0,step",
                      "sequen,2,0.000,50.000,100,0,step"});
        c->send("sequence,start\n");
        c->send("SEQUENCE?;\n");
        EXPECT_TRUE(c->wait_peer_closed(Ms(2000)));
        // The source itself plays on: the record shows the table's steps as they begin.
        auto end = std::chrono::steady_clock::now() + Ms(3000);
        while (steps_of(bench.output_record(0)).size() < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(Ms(10));
        EXPECT_EQ(steps_of(bench.output_record(0)).size(), 2u);
    }
}

}  // namespace
