// A source that goes away in the middle of a run stops the run: every stage of the harmonics and
// interharmonics immunity window and the DC ripple run, against a source killed, dropping every
// command, gone silent or answering nonsense, or stopped as a process is (on LAN and on its COM
// port, noticed within the program's bound). Each run ends within seconds with one message that
// names the source, no verdict for what was running, the output shown unknown, and a window that
// can be used again.
#include <algorithm>
#include <chrono>
#include <string>

#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/source_check.h"
#include "platform/platform.h"
#include "immunity/dcripple_window.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/immunity/ih_window_fixture.h"

namespace {

constexpr double kLostIhRippleScale = 40.0;
// How long a run may go on after its source is lost, in real time; the window ends well inside it.
constexpr auto kStopBound = std::chrono::seconds(10);

enum class Loss { kill, drop, silent, garbage, stop, stop_on_com };

struct LossCase {
    const char* name;
    Loss loss;
};

const LossCase kLosses[] = {
    {"Killed", Loss::kill}, {"Drops", Loss::drop}, {"Silent", Loss::silent}, {"Garbage", Loss::garbage}};
// A stopped source is only waited for: its rows run the stage or ripple, not the Begin on a gone
// source, which finds a stopped source as it finds a silent one.
const LossCase kStops[] = {{"Stopped", Loss::stop}, {"StoppedOnCom", Loss::stop_on_com}};

bool stopped_source(Loss loss) { return loss == Loss::stop || loss == Loss::stop_on_com; }

// A run of one window: a part of a 4-13 stage (its Test Now button, the class that runs it, and
// for a second part the states in which it waits to begin and runs) or the ripple.
struct WindowRun {
    const char* name;
    int test_now;  // 0: the DC ripple window
    int test_class;
    int second_ready = 0;  // 0: the stage's first part, begun in state 1
    int second_running = 0;
};

const WindowRun kRuns[] = {
    {"FlatCurve", 18932, IH_CLASS_1},
    {"Overswing", 18932, IH_CLASS_1, 4, 5},
    {"Sweep", 18936, IH_CLASS_1},
    {"Individual", 18940, IH_CLASS_1},
    {"Interharmonics", 18940, IH_CLASS_X, 5, 6},  // Class X starts from the levels with interharmonics
    {"Meister", 18944, IH_CLASS_2},
    {"DcRipple", 0, 0},
};

void PrintTo(const WindowRun& r, std::ostream* os) { *os << r.name; }
void PrintTo(const LossCase& l, std::ostream* os) { *os << l.name; }

class IhRippleLostSource : public immunity_bench::ImmunityOnBench<ih_test::IhWindowFixture>,
                           public testing::WithParamInterface<std::tuple<WindowRun, LossCase>> {
protected:
    void TearDown() override {
        // The window closes on a source that answers again, so the close's own switch-off is
        // quick; the stop itself was checked against the gone source.
        if (bench) {
            bench->clear_faults(0);
            bench->thaw_device(0);
        }
        if (IsWindowVisible(ui_dcripple_window())) {
            SendMessageA(ui_dcripple_window(), WM_CLOSE, 0, 0);
            deliver_posted();
        }
        ImmunityOnBench::TearDown();
    }

    static LRESULT press_ripple(int id) {
        return SendMessageA(ui_dcripple_window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }

    void lose_source(Loss loss) {
        switch (loss) {
        case Loss::kill: bench->kill_device(0); break;
        case Loss::drop: bench->set_fault(0, {.kind = sim::FaultKind::drop}); break;
        case Loss::silent: bench->set_fault(0, {.kind = sim::FaultKind::silent}); break;
        case Loss::garbage: bench->set_fault(0, {.kind = sim::FaultKind::garbage}); break;
        case Loss::stop:
        case Loss::stop_on_com: bench->freeze_device(0); break;
        }
    }

    // The bench's source on LAN, or for a stopped source with the time-outs a connection leaves,
    // on LAN or on the source's COM port.
    void start_source(Loss loss) {
        start_bench("TQA02", kLostIhRippleScale);
        if (stopped_source(loss)) g_lan_timeout_ms = immunity_bench::kConnectedLanTimeoutMs;
        if (loss == Loss::stop_on_com) immunity_bench::wire_com(g_source_link, *bench, 0);
    }

    int lost_messages() const {
        return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const platform::MessageBoxRequest& r) {
            return r.caption == "Connection Failed";
        }));
    }

    // Timer entries that still drive the window: none once its run has stopped.
    static bool timers_of(HWND window) {
        for (TimerService* service : {timer_oneshot_service(), timer_periodic_service()})
            for (const TimerEntry& e : timer_service_entries(service))
                if (e.target_window == window || e.progress_window == window) return true;
        return false;
    }

    std::string lost_text(const char* consequence) const {
        return "The AC source TQA02 on " + immunity_bench::link_place(g_source_link) + " is no longer answering; " +
               consequence + " " + source_stop_outcome_text(false);
    }

    // The stage's page with the source on, ready to begin.
    void ready_stage(const WindowRun& run) {
        open_ih(KIND_HARM_IMMUNITY);
        choose(18724, run.test_class);
        tick(18728, false);  // every stage may be run on its own
        type_text(18732, "230");
        for (int page = 0; page < 3; ++page) press_ih(18703);
        ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
        press_ih(18949);
        ASSERT_TRUE(g_source_output_on);
        press_ih(run.test_now);
        ASSERT_EQ(g_ih_stage_state, 1);
        if (run.second_ready) {
            press_ih(18954);
            ASSERT_TRUE(wait_until([&run] { return g_ih_stage_state == run.second_ready; }));
        }
    }

    static void begin(const WindowRun& run) { press_ih(run.second_ready ? 18958 : 18954); }

    // The part runs on its timers: begun, and its first time line written by a tick.
    void run_stage(const WindowRun& run) {
        ASSERT_NO_FATAL_FAILURE(ready_stage(run));
        begin(run);
        const int running = run.second_ready ? run.second_running : 2;
        ASSERT_TRUE(wait_until([running] { return g_ih_stage_state == running && !text(18964).empty(); }));
        // The harmonic part has applied its first order.
        if (run.test_now == 18940 && !run.second_ready) {
            ASSERT_TRUE(wait_until([] { return text(18960).rfind("Harmonic ", 0) == 0; }));
        }
    }

    // The ripple window with the source set up and on, ready to begin.
    void ready_ripple() {
        g_test_kind = KIND_DC_RIPPLE;
        wizard_set_step(WIZARD_STEP_DC_RIPPLE);
        deliver_posted();
        ASSERT_TRUE(IsWindowVisible(ui_dcripple_window()));
        press_ripple(19321);
        ASSERT_EQ(g_dcripple_state, 1);
    }

    // The ripple runs eight seconds of the program's time.
    void run_ripple() {
        ASSERT_NO_FATAL_FAILURE(ready_ripple());
        press_ripple(19326);
        ASSERT_EQ(g_dcripple_state, 2);
        ASSERT_TRUE(wait_until([] { return g_dcripple_settings.duration_ms >= 8000; }));
    }

    void expect_stage_stopped(const WindowRun& run) {
        const int page = IH_PAGE_FLAT_CURVE + (run.test_now - 18932) / 4;
        EXPECT_EQ(g_ih_stage_state, 0);
        EXPECT_EQ(ih_page_stage(page).verdict, 0) << "a stage cut short gets no verdict";
        EXPECT_FALSE(ih_start_pending());
        EXPECT_EQ(text(18951), "ON?") << "the output after a source that did not take the stop";
        EXPECT_TRUE(enabled(18949)) << "Start Source, to set the source up again";
        EXPECT_TRUE(enabled(18953)) << "Stop Source";
        EXPECT_TRUE(enabled(18704)) << "Save and Return";
        ASSERT_TRUE(wait_until([] { return !timers_of(ui_ih_window()); }));
        deliver_posted();
        EXPECT_EQ(lost_messages(), 1);
        press_ih(18704);
        EXPECT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
        EXPECT_EQ(text(18931 + (run.test_now - 18932)), "Pending...");
    }

    void expect_ripple_stopped() {
        EXPECT_EQ(g_dcripple_state, 0);
        EXPECT_EQ(g_dcripple_settings.verdict, 0);
        EXPECT_EQ(g_dcripple_timer, 0);
        EXPECT_NE(text(19328), "Event Running...");
        EXPECT_EQ(text(19323), "ON?") << "the output after a source that did not take the stop";
        EXPECT_TRUE(enabled(19325)) << "Stop Source";
        EXPECT_TRUE(enabled(19321)) << "Start Source, to set the source up again";
        EXPECT_TRUE(enabled(19345)) << "Close";
        EXPECT_FALSE(enabled(19326)) << "no ripple is begun on a source not started again";
        ASSERT_TRUE(wait_until([] { return !timers_of(ui_dcripple_window()); }));
        deliver_posted();
        EXPECT_EQ(lost_messages(), 1);
    }

    // The one message names the source and what became of the run; the window is left as the
    // run's own checks above say.
    void expect_stopped(const WindowRun& run) {
        const auto message = std::find_if(boxes.begin(), boxes.end(), [](const platform::MessageBoxRequest& r) {
            return r.caption == "Connection Failed";
        });
        ASSERT_NE(message, boxes.end());
        EXPECT_EQ(message->text, lost_text(run.test_now ? "the test stage has been stopped."
                                                        : "the DC ripple test has been stopped."));
        EXPECT_FALSE(g_source_output_on);
        if (run.test_now) expect_stage_stopped(run);
        else expect_ripple_stopped();

        // Stop Source tries to switch the output off and says that it could not.
        boxes.clear();
        if (run.test_now) press_ih(18953);
        else press_ripple(19325);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Unable to turn off source output, connection failed");
        EXPECT_FALSE(g_source_output_on);
        EXPECT_EQ(text(run.test_now ? 18951 : 19323), "ON?");
    }

    // The run begun, its source lost in the middle: the run stops soon with the one message;
    // how long after the source's last reply the message was shown.
    std::chrono::system_clock::duration lose_source_mid_run(const WindowRun& run, Loss loss) {
        start_source(loss);
        if (run.test_now) run_stage(run);
        else run_ripple();
        if (HasFatalFailure()) return {};
        boxes.clear();

        time_lost_message();
        lose_source(loss);
        const auto lost_at = std::chrono::steady_clock::now();
        const bool stopped = wait_until([this, &run] {
            return lost_messages() > 0 && (run.test_now ? g_ih_stage_state == 0 : g_dcripple_state == 0);
        });
        const auto took = lost_message_after_last_reply(0);
        EXPECT_TRUE(stopped);
        if (!stopped) return took;
        EXPECT_LT(std::chrono::steady_clock::now() - lost_at, kStopBound);
        if (loss == Loss::kill) {
            HWND window = run.test_now ? ui_ih_window() : ui_dcripple_window();
            EXPECT_TRUE(platform::render_window_png(window, std::string("lost_source_") + run.name + ".png"));
        }
        expect_stopped(run);
        return took;
    }
};

TEST_P(IhRippleLostSource, TheRunStopsWithOneMessageAndTheWindowStaysUsable) {
    const auto& run = std::get<0>(GetParam());
    const auto& loss = std::get<1>(GetParam());
    lose_source_mid_run(run, loss.loss);
}

// The source is gone before the run begins: Begin finds it so at once, with the same message,
// and never reports a refused set-up for it.
TEST_P(IhRippleLostSource, BeginOnAGoneSourceStopsAtOnceWithOneMessage) {
    const auto& run = std::get<0>(GetParam());
    const auto& loss = std::get<1>(GetParam());
    start_source(loss.loss);
    if (run.test_now) ASSERT_NO_FATAL_FAILURE(ready_stage(run));
    else ASSERT_NO_FATAL_FAILURE(ready_ripple());
    lose_source(loss.loss);
    boxes.clear();

    const auto begun_at = std::chrono::steady_clock::now();
    if (run.test_now) begin(run);
    else press_ripple(19326);
    ASSERT_TRUE(wait_until([this, &run] {
        return lost_messages() > 0 && (run.test_now ? !ih_start_pending() : true);
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - begun_at, kStopBound);
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().caption << ": " << boxes.back().text;
    expect_stopped(run);
}

INSTANTIATE_TEST_SUITE_P(Bench, IhRippleLostSource,
                         testing::Combine(testing::ValuesIn(kRuns), testing::ValuesIn(kLosses)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// A source whose process stops answering is noticed within the program's bound of its last
// reply, on LAN and on its COM port, with the time-outs a connection leaves.
class IhRippleStoppedSource : public IhRippleLostSource {};

TEST_P(IhRippleStoppedSource, TheRunStopsWithinTheBound) {
    const auto& run = std::get<0>(GetParam());
    const auto& loss = std::get<1>(GetParam());
    const auto took = lose_source_mid_run(run, loss.loss);
    EXPECT_LT(took, immunity_bench::lost_message_bound(kLostIhRippleScale));
}

INSTANTIATE_TEST_SUITE_P(Bench, IhRippleStoppedSource,
                         testing::Combine(testing::ValuesIn(kRuns), testing::ValuesIn(kStops)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
