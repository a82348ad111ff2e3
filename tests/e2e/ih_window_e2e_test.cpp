// The harmonics and interharmonics immunity window against the bench's AC source, on the test
// time scale: every stage of a single-phase Class 1 test and of a three-phase Class X test,
// with what the source played in order, a sweep paused and resumed, and a source that fails its
// read-back or goes away in the middle of a stage.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/immunity_bench.h"
#include "tests/immunity/ih_window_fixture.h"

namespace {

// Program and bench run this much faster than real time.
constexpr double kIhScale = 40.0;

class IhOnBench : public immunity_bench::ImmunityOnBench<ih_test::IhWindowFixture> {
protected:
    void start_bench(const char* personality) { ImmunityOnBench::start_bench(personality, kIhScale); }

    // Keeps the program's messages flowing for a while of real time.
    static void pump_for(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            deliver_posted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The source's events of one shape from the given index of its record on; harmonic events
    // repeated at once (a start sent three times) counted once.
    std::vector<sim::OutputEvent> events(const char* shape, std::size_t from = 0) const {
        std::vector<sim::OutputEvent> out;
        const std::vector<sim::OutputEvent> record = bench->output_record(0);
        for (std::size_t i = from; i < record.size(); ++i) {
            const sim::OutputEvent& e = record[i];
            if (e.shape != shape) continue;
            if (std::string(shape) == "harmonics" && !out.empty() && same(out.back(), e)) continue;
            out.push_back(e);
        }
        return out;
    }
    static bool same(const sim::OutputEvent& a, const sim::OutputEvent& b) {
        if (a.components.size() != b.components.size() || a.phase != b.phase) return false;
        for (std::size_t i = 0; i < a.components.size(); ++i) {
            const sim::OutputComponent& x = a.components[i];
            const sim::OutputComponent& y = b.components[i];
            if (x.order != y.order || std::fabs(x.frequency - y.frequency) > 1e-6 || std::fabs(x.percent - y.percent) > 1e-6 ||
                std::fabs(x.angle_deg - y.angle_deg) > 1e-6)
                return false;
        }
        return true;
    }
    std::size_t record_size() const { return bench->output_record(0).size(); }
    // The source has taken this command last. A command that gets no reply reaches the bench a
    // moment after the program sent it, so the test waits for it.
    testing::AssertionResult last_command_is(const char* command) const {
        if (wait_until([this, command] { return bench->commands(0).back() == command; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << testing::PrintToString(bench->commands(0));
    }

    // Frequencies of the superimposed steps that were on, with their voltage per range.
    struct Step {
        double hz, volts;
    };
    // Every step counts: a step sent twice is a fault the comparison shows.
    std::vector<Step> superimposed(std::size_t from) const {
        std::vector<Step> out;
        for (const sim::OutputEvent& e : events("interharmonic", from))
            if (!e.components.empty()) out.push_back({e.components[0].frequency, e.components[0].volts});
        return out;
    }
    // The expected steps of a range: start, start + step, ... and the end itself.
    static void expect_range(std::vector<Step>& expected, double start, double end, double step, double volts) {
        for (double f = start; f < end - 1e-6; f += step) expected.push_back({f, volts});
        expected.push_back({end, volts});
    }
    static void compare(const std::vector<Step>& got, const std::vector<Step>& expected) {
        std::string seen;
        for (const Step& g : got) seen += std::to_string(g.hz) + "@" + std::to_string(g.volts) + " ";
        ASSERT_EQ(got.size(), expected.size()) << seen;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].hz, expected[i].hz, 0.006) << i;
            EXPECT_NEAR(got[i].volts, expected[i].volts, 0.006) << i;
        }
    }

    // Class X with levels typed on the level pages: the flat curve at 92 %, only the sweep's
    // fourth range, the Meister curve's and the interharmonics' first ranges, H3 at 4.5 % (so at
    // 0 and 180 degrees) and H5 at 1 % (once).
    static void set_up_class_x() {
        choose(18724, IH_CLASS_X);
        press_ih(18703);
        ASSERT_EQ(g_ih_page, IH_PAGE_LEVELS);
        type_text(18747, "92");
        for (int row : {0, 1, 2, 4}) type_text(18760 + 4 * row, "N/A");
        for (int row = 1; row < 4; ++row) type_text(18782 + 4 * row, "N/A");
        press_ih(18703);
        ASSERT_EQ(g_ih_page, IH_PAGE_HARMONIC_LEVELS);
        for (int row = 1; row < 5; ++row) type_text(18801 + 4 * row, "N/A");
        for (int k = 0; k < 25; ++k) type_text(18823 + 4 * k, "N/A");
        type_text(18823 + 4 * 1, "4.5");
        type_text(18823 + 4 * 3, "1.0");
        press_ih(18703);
        ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    }

    // The stage page's Begin, then a wait for the stage state.
    bool run_until(int state) {
        return wait_until_seen([state] { return g_ih_stage_state == state; });
    }

    // The harmonic orders applied, with their phase, and whether each was switched off before
    // the next one came on.
    struct Applied {
        int order;
        double angle;
    };
    std::vector<Applied> applied_orders(std::size_t from, bool& each_switched_off) const {
        std::vector<Applied> out;
        each_switched_off = true;
        bool on = false;
        for (const sim::OutputEvent& e : events("harmonics", from)) {
            if (e.components.empty()) {
                on = false;
                continue;
            }
            if (e.components[0].percent < 1e-9) {
                on = false;
                continue;
            }
            if (on) each_switched_off = false;
            on = true;
            out.push_back({e.components[0].order, e.components[0].angle_deg});
        }
        return out;
    }
};

TEST_F(IhOnBench, SinglePhaseClassOneRunsFlatCurveOverswingSweepAndHarmonics) {
    start_bench("TQA02");
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_1);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    press_ih(18949);
    ASSERT_TRUE(g_source_output_on);

    // Flat curve and overswing.
    press_ih(18932);
    ASSERT_EQ(g_ih_stage_state, 1);
    ASSERT_TRUE(enabled(18954));
    std::size_t mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(2));
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_flat_curve_running.png"));
    ASSERT_TRUE(run_until(4));
    EXPECT_TRUE(enabled(18958));
    press_ih(18958);
    ASSERT_TRUE(run_until(6));
    EXPECT_EQ(g_immunity_settings.combination.verdict, 1);
    const std::vector<sim::OutputEvent> flat = events("flat", mark);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].flat_percent, 95.0);
    bool found = false;
    for (const sim::OutputEvent& e : events("harmonics", mark)) {
        if (e.components.size() < 2) continue;
        found = true;
        for (const sim::OutputComponent& c : e.components) {
            if (c.order == 3) {
                EXPECT_NEAR(c.angle_deg, 180.0, 1e-6);
                EXPECT_NEAR(c.percent, 4.0, 1e-6);
            } else if (c.order == 5) {
                EXPECT_NEAR(c.percent, 3.0, 1e-6);
            }
        }
    }
    EXPECT_TRUE(found) << record_text();
    choose(18968, 1);  // Pass
    press_ih(18704);

    // Sweep in frequency with a pause and a resume.
    press_ih(18936);
    mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(2));
    ASSERT_TRUE(wait_until([this, mark] { return superimposed(mark).size() >= 3; }));
    press_ih(18958);
    ASSERT_EQ(g_ih_stage_state, 3);
    EXPECT_EQ(text(18958), "Resume");
    const std::size_t paused_at = superimposed(mark).size();
    ASSERT_TRUE(wait_until([] { return text(18963) == "Paused"; }));
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_sweep_paused.png"));
    pump_for(std::chrono::seconds(1));  // about 40 s of the program's time
    EXPECT_EQ(superimposed(mark).size(), paused_at) << "no step while paused";
    press_ih(18958);
    ASSERT_EQ(g_ih_stage_state, 2);
    ASSERT_TRUE(run_until(4));
    EXPECT_EQ(g_immunity_settings.sweep.verdict, 1);
    std::vector<Step> expected;
    expect_range(expected, 16.5, 100, 5, 4.6);
    expect_range(expected, 100, 500, 10, 11.5);
    expect_range(expected, 500, 1000, 10, 9.2);
    expect_range(expected, 1000, 1500, 25, 4.6);
    expect_range(expected, 1500, 2000, 25, 4.6);
    compare(superimposed(mark), expected);
    EXPECT_TRUE(last_command_is("mode,gen"));
    press_ih(18704);

    // Individual harmonics: Class 1 has no interharmonics.
    ASSERT_TRUE(enabled(18940)) << "an undetermined sweep opens the individual stage";
    press_ih(18940);
    mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(2));
    ASSERT_TRUE(wait_until([] { return text(18960).rfind("Harmonic ", 0) == 0; }));
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_individual_running.png"));
    ASSERT_TRUE(run_until(7));
    EXPECT_EQ(text(18959), "Interharmonics not required");
    bool switched_off = false;
    const std::vector<Applied> orders = applied_orders(mark, switched_off);
    const Applied want[] = {{2, 0},  {2, 180}, {3, 0},  {3, 180}, {4, 0},  {5, 0},  {5, 180}, {7, 0},  {7, 180}, {9, 0},
                            {11, 0}, {13, 0},  {17, 0}, {19, 0},  {23, 0}, {25, 0}, {29, 0},  {31, 0}, {35, 0},  {37, 0}};
    ASSERT_EQ(orders.size(), std::size(want)) << record_text();
    for (std::size_t i = 0; i < orders.size(); ++i) {
        EXPECT_EQ(orders[i].order, want[i].order) << i;
        EXPECT_NEAR(orders[i].angle, want[i].angle, 1e-6) << i;
    }
    EXPECT_TRUE(switched_off) << "every order is switched off in the last second of its step";
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_individual_finished.png"));
}

TEST_F(IhOnBench, ThreePhaseClassXRunsEveryStageWithTheLevelsTyped) {
    start_bench("TQA30");
    open_ih(KIND_HARM_IMMUNITY_3PH);
    const std::vector<std::string> first = bench->commands(0);
    EXPECT_NE(std::find(first.begin(), first.end(), "config,119,3"), first.end()) << testing::PrintToString(first);
    ASSERT_NO_FATAL_FAILURE(set_up_class_x());
    press_ih(18949);

    // The flat curve with the typed level, cancelled while it waits for the overswing, then
    // run again with its overswing.
    press_ih(18932);
    std::size_t mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(4));
    std::vector<sim::OutputEvent> flat = events("flat", mark);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].flat_percent, 92.0);
    press_ih(18954);
    EXPECT_EQ(g_ih_stage_state, 1);
    EXPECT_TRUE(last_command_is("mode,gen"));
    mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(4));
    press_ih(18958);
    ASSERT_TRUE(run_until(6));
    EXPECT_EQ(events("flat", mark).size(), 1u);
    bool overswing = false;
    for (const sim::OutputEvent& e : events("harmonics", mark)) overswing = overswing || e.components.size() >= 2;
    EXPECT_TRUE(overswing) << record_text();
    press_ih(18704);

    // The sweep's one range: 20 F to 30 F at 2 % of 230 V.
    press_ih(18936);
    mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(4));
    std::vector<Step> expected;
    expect_range(expected, 1000, 1500, 25, 4.6);
    compare(superimposed(mark), expected);
    press_ih(18704);

    // Individual harmonics, then the interharmonics of range 1.
    press_ih(18940);
    mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(5));
    bool switched_off = false;
    const std::vector<Applied> orders = applied_orders(mark, switched_off);
    ASSERT_EQ(orders.size(), 3u) << record_text();
    EXPECT_EQ(orders[0].order, 3);
    EXPECT_NEAR(orders[1].angle, 180.0, 1e-6);
    EXPECT_EQ(orders[2].order, 5);
    EXPECT_TRUE(switched_off);
    const std::vector<std::string> sent = bench->commands(0);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "amplitude,ch3b,0"), sent.end());
    mark = record_size();
    press_ih(18958);
    ASSERT_TRUE(run_until(6));
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_interharmonics_running.png"));
    ASSERT_TRUE(run_until(7));
    expected.clear();
    expect_range(expected, 16, 100, 5, 5.75);
    compare(superimposed(mark), expected);
    // Each step is switched off in its last second: an off event between every two steps.
    int offs = 0;
    for (const sim::OutputEvent& e : events("interharmonic", mark)) offs += e.components.empty();
    EXPECT_GE(offs, static_cast<int>(expected.size()) - 1);
    choose(18968, 2);
    press_ih(18704);

    // The Meister curve, range 1 only.
    press_ih(18944);
    mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(4));
    expected.clear();
    expect_range(expected, 16.5, 100, 5, 6.9);
    compare(superimposed(mark), expected);
    press_ih(18704);
    EXPECT_EQ(text(18943), "Undetermined");
}

// The stages a single-phase Class 1 test leaves out: the interharmonics and the Meister curve.
TEST_F(IhOnBench, SinglePhaseClassXRunsTheInterharmonicsAndTheMeisterCurve) {
    start_bench("TQA02");
    open_ih(KIND_HARM_IMMUNITY);
    const std::vector<std::string> first = bench->commands(0);
    EXPECT_NE(std::find(first.begin(), first.end(), "config,119,0"), first.end()) << testing::PrintToString(first);
    ASSERT_NO_FATAL_FAILURE(set_up_class_x());
    press_ih(18949);

    press_ih(18940);
    std::size_t mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(5));
    bool switched_off = false;
    const std::vector<Applied> orders = applied_orders(mark, switched_off);
    ASSERT_EQ(orders.size(), 3u) << record_text();
    EXPECT_EQ(orders[0].order, 3);
    EXPECT_NEAR(orders[0].angle, 0.0, 1e-6);
    EXPECT_EQ(orders[1].order, 3);
    EXPECT_NEAR(orders[1].angle, 180.0, 1e-6);
    EXPECT_EQ(orders[2].order, 5);
    EXPECT_TRUE(switched_off);
    mark = record_size();
    press_ih(18958);
    ASSERT_TRUE(run_until(7));
    std::vector<Step> expected;
    expect_range(expected, 16, 100, 5, 5.75);
    compare(superimposed(mark), expected);
    int offs = 0;
    for (const sim::OutputEvent& e : events("interharmonic", mark)) offs += e.components.empty();
    EXPECT_GE(offs, static_cast<int>(expected.size()) - 1) << "each step is switched off in its last second";
    choose(18968, 1);
    press_ih(18704);

    press_ih(18944);
    mark = record_size();
    press_ih(18954);
    ASSERT_TRUE(run_until(4));
    expected.clear();
    expect_range(expected, 16.5, 100, 5, 6.9);
    compare(superimposed(mark), expected);
    EXPECT_TRUE(last_command_is("mode,gen"));
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_meister_finished.png"));
    press_ih(18704);
    EXPECT_EQ(text(18939), "Pass");
    EXPECT_EQ(text(18943), "Undetermined");
}

// A three-phase source left wired for three phases by its reset: Start Source on the Schedule
// gives it the one-phase test's wiring and supply before its output comes on, and the window
// shows the output as the source has it.
TEST_F(IhOnBench, StartSourceWiresAThreePhaseSourceForAOnePhaseTestBeforeSwitchingOn) {
    start_bench("TQA30");
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_1);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    const std::size_t before = bench->commands(0).size();
    boxes.clear();
    press_ih(18949);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_TRUE(g_source_output_on);
    EXPECT_EQ(text(18951), "ON");
    const sim::DeviceState source = bench->device_state(0);
    EXPECT_TRUE(source.output_on);
    EXPECT_EQ(source.wiring, "1phase");
    const std::vector<std::string> all = bench->commands(0);
    const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    const auto wiring = std::find(sent.begin(), sent.end(), "wiring,1phase");
    const auto on = std::find(sent.begin(), sent.end(), "Output,on");
    ASSERT_NE(on, sent.end()) << testing::PrintToString(sent);
    EXPECT_LT(wiring, on) << testing::PrintToString(sent);
    EXPECT_FALSE(enabled(18949));
    EXPECT_TRUE(enabled(18953));
}

TEST_F(IhOnBench, ASourceThatFailsOrGoesAwayEndsTheStageAndLeavesTheWindowUsable) {
    start_bench("TQA02");
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_1);
    press_ih(18949);
    press_ih(18936);
    bench->set_fault(0, sim::Fault{sim::FaultKind::replace, 0, 0, "config", -1, "229.99"});
    boxes.clear();
    press_ih(18954);
    ASSERT_TRUE(wait_until([this] { return !boxes.empty() && g_ih_stage_state == 1 && !ih_start_pending(); }));
    EXPECT_EQ(boxes.front().caption, "Setup Failed");
    EXPECT_EQ(g_immunity_settings.sweep.verdict, 0);
    EXPECT_TRUE(enabled(18954));
    bench->clear_faults(0);

    // The source goes away in the middle of the sweep.
    boxes.clear();
    press_ih(18954);
    ASSERT_TRUE(run_until(2));
    bench->stop();
    ASSERT_TRUE(wait_until([this] {
        return g_ih_stage_state <= 1 && std::any_of(boxes.begin(), boxes.end(), [](const platform::MessageBoxRequest& r) {
                   return r.caption == "Connection Failed";
               });
    }));
    EXPECT_TRUE(enabled(18704));
    press_ih(18704);
    EXPECT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
}

}  // namespace
