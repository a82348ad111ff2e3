// The voltage dips and DC dips windows when the bench's AC source goes away mid-run: killed,
// dropping every connection, silent, answering nonsense, or stopped as a process is (on LAN and on
// its COM port, noticed within the program's bound). Each run ends soon after, once, with a
// message naming the source; the event in progress gets no verdict, the verdicts given stay, the
// output is shown unknown with Stop Source at hand, and the window runs again after Start Source.
#include <chrono>
#include <string>
#include <tuple>

#include "comms/source_check.h"
#include "comms/source_output.h"
#include "immunity/dcdips_setup.h"
#include "immunity/dips_config.h"
#include "sim/bench.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/immunity/dcdips_window_fixture.h"
#include "wizard/test_kinds.h"

namespace {

constexpr double kLostDipsScale = 40.0;
// The bound, in real time, from the fault to the stopped run.
constexpr auto kEndsWithin = std::chrono::seconds(10);

enum class Window { dips_event, dips_run_all, dc_dips };
enum class Loss { kill, drop, silent, garbage, stop, stop_on_com };

const char* window_name(Window r) {
    switch (r) {
    case Window::dips_event: return "DipsEvent";
    case Window::dips_run_all: return "DipsRunAll";
    case Window::dc_dips: return "DcDips";
    }
    return "";
}

const char* loss_name(Loss l) {
    switch (l) {
    case Loss::kill: return "Killed";
    case Loss::drop: return "Drops";
    case Loss::silent: return "Silent";
    case Loss::garbage: return "Garbage";
    case Loss::stop: return "Stopped";
    case Loss::stop_on_com: return "StoppedOnCom";
    }
    return "";
}

bool stopped_source(Loss l) { return l == Loss::stop || l == Loss::stop_on_com; }

using Dips = dips_test::DipsWindowFixture;

class LostSource : public immunity_bench::ImmunityOnBench<dcdips_test::DcDipsWindowFixture>,
                   public testing::WithParamInterface<std::tuple<Window, Loss>> {
protected:
    static LRESULT dips_press(int id) { return Dips::press(id); }

    // A dips event started by hand, its second repetition pending; the first event has a verdict.
    void start_dips_event() {
        Dips::open(KIND_DIPS_2004);
        dips_press(18154);
        g_dips_configs[0].verdict[0] = 2;
        dips_press(18290);
        ASSERT_TRUE(g_source_output_on);
        dips_press(18234 + 3);  // the second dip
        ASSERT_EQ(g_dips_event_index, 1);
        type_text(18276, "10");
        dips_press(18291);
        ASSERT_TRUE(wait_until([] { return g_dips_run_state == 4; })) << g_dips_run_state;
    }

    // Run All past its first event (which gets its verdict), the second event's second
    // repetition pending.
    void start_dips_run_all() {
        Dips::open(KIND_DIPS_2004);
        dips_press(18154);
        with_dialog(
            "Run All Settings",
            [](HWND dialog) {
                SetDlgItemTextA(dialog, 1334, "10");
                SetDlgItemTextA(dialog, 1340, "1");
                for (int id = 1343; id <= 1347; ++id) CheckDlgButton(dialog, id, BST_UNCHECKED);
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            },
            [] { return dips_press(18265); });
        ASSERT_TRUE(g_dips_run_all);
        ASSERT_TRUE(wait_until([] { return g_dips_event_index == 1 && g_dips_run_state == 4; }))
            << g_dips_event_index << " " << g_dips_run_state;
        ASSERT_EQ(g_dips_configs[0].verdict[0], 1);
    }

    // The second of two DC dips rows started, the pause before its second event running; the
    // first row has a verdict.
    void start_dc_dips() {
        open(KIND_DC_DIPS);
        press(row_id(1, 0));
        press(18404);
        ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
        g_dcdips_setup.rows[0].verdict = 2;
        press(18587);
        ASSERT_TRUE(g_source_output_on);
        press(18537 + 3);  // the second row
        ASSERT_EQ(g_dcdips_current, 1);
        ASSERT_EQ(g_dcdips_stage, 1);
        type_text(18572, "10");
        press(18592);
        ASSERT_TRUE(wait_until([] { return g_dcdips_stage == 5; })) << g_dcdips_stage;
    }

    void inject(Loss loss) {
        switch (loss) {
        case Loss::kill: bench->kill_device(0); break;
        case Loss::drop: bench->set_fault(0, {.kind = sim::FaultKind::drop}); break;
        case Loss::silent: bench->set_fault(0, {.kind = sim::FaultKind::silent}); break;
        case Loss::garbage: bench->set_fault(0, {.kind = sim::FaultKind::garbage}); break;
        case Loss::stop:
        case Loss::stop_on_com: bench->freeze_device(0); break;
        }
    }

    // A stopped source is waited for with the time-outs a connection leaves, on LAN or on the
    // source's COM port.
    void wire_for(Loss loss) {
        if (!stopped_source(loss)) return;
        g_lan_timeout_ms = immunity_bench::kConnectedLanTimeoutMs;
        if (loss == Loss::stop_on_com) immunity_bench::wire_com(g_source_link, *bench, 0);
    }

    int lost_boxes() const {
        int n = 0;
        for (const auto& b : boxes) n += b.caption == "Connection Failed";
        return n;
    }

    static bool stopped(Window run) {
        if (run == Window::dc_dips) return g_dcdips_timer == 0 && g_dcdips_stage == 0;
        return g_dips_timer == 0 && g_dips_run_state == 0;
    }
};

TEST_P(LostSource, TheRunStopsSoonOnceWithTheSourceNamedAndTheWindowRunsAgain) {
    const auto run = std::get<0>(GetParam());
    const auto loss = std::get<1>(GetParam());
    start_bench("TQA02", kLostDipsScale);
    wire_for(loss);
    switch (run) {
    case Window::dips_event: start_dips_event(); break;
    case Window::dips_run_all: start_dips_run_all(); break;
    case Window::dc_dips: start_dc_dips(); break;
    }
    if (HasFatalFailure()) return;
    const bool dc = run == Window::dc_dips;
    boxes.clear();

    time_lost_message();
    inject(loss);
    const auto fault_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until([&] { return lost_boxes() > 0 && stopped(run); }))
        << g_dips_run_state << " " << g_dcdips_stage;
    EXPECT_LT(std::chrono::steady_clock::now() - fault_at, kEndsWithin);
    if (stopped_source(loss)) {
        EXPECT_LT(lost_message_after_last_reply(0), immunity_bench::lost_message_bound(kLostDipsScale));
    }

    ASSERT_EQ(lost_boxes(), 1);
    const std::string consequence = dc ? "the test has been stopped." : "the test sequence has been stopped.";
    EXPECT_EQ(boxes.back().text, "The AC source TQA02 on " + immunity_bench::link_place(g_source_link) +
                                     " is no longer answering; " + consequence + " " +
                                     source_stop_outcome_text(false));
    // The source did not answer the stop on a new connection: its output is unknown, shown so,
    // Stop Source can act on it, and no event runs before Start Source.
    EXPECT_FALSE(g_source_output_on);
    if (dc) {
        EXPECT_EQ(g_dcdips_setup.rows[1].verdict, 0);
        EXPECT_EQ(g_dcdips_setup.rows[0].verdict, 2);
        EXPECT_EQ(text(18592), "Begin Test");
        EXPECT_EQ(text(18589), "ON?");
        EXPECT_EQ(enabled_of({18591, 18592, 18608, 18587}), "1011");
    } else {
        EXPECT_FALSE(g_dips_run_all);
        EXPECT_EQ(g_dips_configs[0].verdict[1], 0);
        EXPECT_EQ(g_dips_configs[0].verdict[0], run == Window::dips_run_all ? 1 : 2);
        EXPECT_EQ(text(18291), "Start Sequence");
        EXPECT_EQ(text(18297), "ON?");
        EXPECT_EQ(text(18298), "AC Source needs Start Source");
        EXPECT_EQ(enabled_of({18292, 18291, 18294, 18290}), "1011");
    }

    if (loss == Loss::kill) {
        // A source that is gone cannot be switched off: Stop Source says so.
        boxes.clear();
        if (dc) press(18591);
        else dips_press(18292);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, "Unable to turn off source output, connection failed");
        EXPECT_FALSE(g_source_output_on);
        return;
    }
    // Once the source answers again Start Source sets it up and the run starts anew, without
    // another message.
    bench->clear_faults(0);
    bench->thaw_device(0);
    boxes.clear();
    if (dc) {
        press(18587);
        ASSERT_EQ(g_dcdips_stage, 1);
        press(18592);
        EXPECT_TRUE(wait_until([] { return g_dcdips_stage >= 3; })) << g_dcdips_stage;
    } else {
        dips_press(18290);
        ASSERT_EQ(g_dips_run_state, 1);
        dips_press(18291);
        EXPECT_EQ(g_dips_run_state, 2);
        EXPECT_NE(g_dips_timer, 0);
    }
    EXPECT_EQ(lost_boxes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bench, LostSource,
                         testing::Combine(testing::Values(Window::dips_event, Window::dips_run_all, Window::dc_dips),
                                          testing::Values(Loss::kill, Loss::drop, Loss::silent, Loss::garbage,
                                                          Loss::stop, Loss::stop_on_com)),
                         [](const auto& info) {
                             return std::string(window_name(std::get<0>(info.param))) +
                                    loss_name(std::get<1>(info.param));
                         });

}  // namespace
