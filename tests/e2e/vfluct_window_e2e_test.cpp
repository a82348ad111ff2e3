// The voltage fluctuation window against the bench's AC source, on the test time scale: whole
// runs on a single-phase and a three-phase source, the source playing each staircase as the
// window uploaded it between the steady levels; a single level run and cancelled; a test saved
// and reloaded.
#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/neighbour_services.h"
#include "app/timer_services.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/immunity/vfluct_window_fixture.h"
#include "tests/support/isolation.h"
#include "wizard/test_kinds.h"

namespace {

// Program and bench run this much faster than real time.
constexpr double kScale = 100.0;

class VfluctOnBench : public vfluct_test::VfluctWindowFixture {
protected:
    void TearDown() override {
        VfluctWindowFixture::TearDown();
        platform::set_time_scale(1.0);
        set_comms_ui(saved_ui_);
        g_lan_timeout_ms = 5000;
        if (bench) bench->stop();
        test_isolation::restore_com_dir();
    }

    void start_bench(const char* personality, InstrumentModel model) {
        sim::BenchOptions options;
        options.time_scale = kScale;
        bench = std::make_unique<sim::Bench>(sim::Scenario::with_devices({personality}), options);
        bench->start();
        platform::set_time_scale(kScale);
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 500;
        g_source_link = ConnectionRecord{};
        g_source_link.interface = LINK_LAN;
        std::strcpy(g_source_link.ip_address, bench->tcp_address(0).c_str());
        g_source_link.connected = 1;
        g_source_link.model = model;
        std::snprintf(g_source_link.id_reply, sizeof g_source_link.id_reply, "%s", bench->device_state(0).id_reply.c_str());
    }

    template <typename Condition>
    static bool wait_until(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            deliver_posted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int count_of(const std::string& command) const {
        int n = 0;
        for (const std::string& c : bench->commands(0)) n += c == command;
        return n;
    }

    // The source's sequence plays, one list of steps per play, split at each stop.
    std::vector<std::vector<sim::OutputEvent>> plays() const {
        std::vector<std::vector<sim::OutputEvent>> out;
        bool open = false;
        for (const sim::OutputEvent& e : bench->output_record(0)) {
            if (e.shape == "stop") open = false;
            if (e.shape != "step") continue;
            if (!open) out.emplace_back();
            open = true;
            out.back().push_back(e);
        }
        return out;
    }

    // A play repeats this staircase from its first step, on this phase, at 50 Hz.
    static void expect_play(const std::vector<sim::OutputEvent>& play, const std::vector<VfluctStep>& staircase,
                            const char* phase, double seconds) {
        ASSERT_GE(play.size(), staircase.size()) << "not one whole pass";
        double total_ms = 0.0;
        for (std::size_t i = 0; i < play.size(); ++i) {
            const VfluctStep& want = staircase[i % staircase.size()];
            EXPECT_NEAR(play[i].volts, want.volts, 0.0005) << i;
            EXPECT_NEAR(play[i].duration_ms, want.half_periods * 10.0, 0.01) << i;
            EXPECT_NEAR(play[i].frequency, 50.0, 1e-9);
            EXPECT_EQ(play[i].phase, phase);
            total_ms += play[i].duration_ms;
        }
        // The play ran for its fixed time: the steps begun cover it, less one step at most.
        EXPECT_GT(total_ms + 3000.0, seconds * 1000.0);
    }

    void run_to_the_end(std::vector<std::string>& titles) {
        press(19403);
        ASSERT_EQ(g_vfluct_page, 1);
        press(19453);
        ASSERT_TRUE(g_source_output_on);
        ASSERT_EQ(g_vfluct_state, VFLUCT_READY);
        EXPECT_EQ(text(19459), "Un Sequence Ready");
        press(19458);
        bool rendered = false;
        ASSERT_TRUE(wait_until([&] {
            const std::string title = text(19468);
            if (titles.empty() || titles.back() != title) titles.push_back(title);
            if (!rendered && g_vfluct_state == VFLUCT_MINUS_RUNNING && !text(19464).empty()) {
                platform::render_window_png(g_vfluct_window, g_vfluct_three_phase ? "vfluct_running_3ph.png"
                                                                                   : "vfluct_running.png");
                rendered = true;
            }
            return g_vfluct_state == VFLUCT_COMPLETE;
        })) << "stuck in state " << g_vfluct_state;
        EXPECT_EQ(g_vfluct_settings.verdict, 1);
        EXPECT_EQ(text(19470), "Undetermined");
        EXPECT_EQ(text(19458), "Reset");
        EXPECT_EQ(text(19461), "Testing Finished");
        EXPECT_EQ(text(19467), "Testing Finished");
        EXPECT_EQ(enabled_of({19403, 19470, 19472}), "111");
    }

    std::unique_ptr<sim::Bench> bench;
    CommsUi saved_ui_ = comms_ui();
};

TEST_F(VfluctOnBench, ASinglePhaseRunPlaysTheThreeLevelsAndIsSavedAndReloaded) {
    start_bench("TQA02", MODEL_TQA_SINGLE_PHASE);
    open(KIND_VOLT_FLUCT);
    std::vector<std::string> titles;
    ASSERT_NO_FATAL_FAILURE(run_to_the_end(titles));
    EXPECT_EQ(text(19468), "All Sequences Complete");

    const VoltageFluctuationSettings& s = g_vfluct_settings;
    const auto played = plays();
    ASSERT_EQ(played.size(), 3u);
    expect_play(played[0], vfluct_staircase(s, VFLUCT_LEVEL_UN), "PH1", 31.24);
    expect_play(played[1], vfluct_staircase(s, VFLUCT_LEVEL_MINUS), "PH1", 15.02);
    expect_play(played[2], vfluct_staircase(s, VFLUCT_LEVEL_PLUS), "PH1", 15.02);
    // The steady levels around the plays: 0.9 Un before the Un - 10 % play, 1.1 Un before the
    // last, Un after each.
    std::vector<std::string> levels;
    for (const std::string& c : bench->commands(0))
        if (c.rfind("amplitude,ch1a,", 0) == 0) levels.push_back(c.substr(15));
    EXPECT_EQ(levels, (std::vector<std::string>{"230.00", "230.00", "207.00", "230.00", "253.00", "230.00"}));
    EXPECT_TRUE(wait_until([this] { return count_of("STOP") == 6; }));

    SendMessageA(ui_find_control(19470), CB_SETCURSEL, 1, 0);
    press(19470, CBN_SELENDOK);
    type_text(19472, "no effect on the EUT");
    press(19472, EN_CHANGE);
    press(19457);
    EXPECT_EQ(g_vfluct_state, VFLUCT_COMPLETE_SOURCE_OFF);
    EXPECT_EQ(g_vfluct_settings.verdict, 2);
    platform::render_window_png(g_vfluct_window, "vfluct_complete.png");

    const std::string saved = data_dir_ + "/vfluct_test";
    answer_dialog = [saved](const platform::FileDialogRequest&) {
        platform::FileDialogAnswer a;
        a.accepted = true;
        a.path = saved;
        return a;
    };
    with_dialog(
        "Export",
        [](HWND dialog) {
            SendMessageA(GetDlgItem(dialog, 1149), BM_CLICK, 0, 0);
            SendMessageA(dialog, WM_COMMAND, 1111, 0);
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(19403); });
    const std::string path = saved + ".vovava";
    ASSERT_TRUE(std::filesystem::exists(path));
    SendMessageA(g_vfluct_window, WM_CLOSE, 0, 0);
    deliver_posted();

    vfluct_settings_defaults();
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Reconnect" ? IDNO : IDOK;
    });
    wizard_set_step(WIZARD_STEP_WELCOME);
    page_command(WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>(path.c_str()));
    deliver_posted();
    ASSERT_TRUE(IsWindowVisible(g_vfluct_window));
    EXPECT_EQ(g_vfluct_page, 1);
    EXPECT_EQ(text(19470), "Pass");
    EXPECT_EQ(text(19472), "no effect on the EUT");
    EXPECT_EQ(g_vfluct_state, VFLUCT_COMPLETE_SOURCE_OFF);
}

TEST_F(VfluctOnBench, AThreePhaseRunPlaysEveryLevelOnEachPhaseInTurn) {
    start_bench("TQA30", MODEL_TQA_THREE_PHASE);
    open(KIND_VOLT_FLUCT_3PH);
    std::vector<std::string> titles;
    ASSERT_NO_FATAL_FAILURE(run_to_the_end(titles));
    EXPECT_EQ(text(19468), "All Sequences and Phases Complete");
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Preparing for next phase [Phase 2]"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Running Un -10% Un Sequence [Phase 3]"), titles.end());

    const VoltageFluctuationSettings& s = g_vfluct_settings;
    const auto played = plays();
    ASSERT_EQ(played.size(), 9u);
    const char* phases[3] = {"PH1", "PH2", "PH3"};
    for (int p = 0; p < 3; ++p) {
        expect_play(played[3 * p], vfluct_staircase(s, VFLUCT_LEVEL_UN), phases[p], p == 0 ? 31.24 : 15.02);
        expect_play(played[3 * p + 1], vfluct_staircase(s, VFLUCT_LEVEL_MINUS), phases[p], 15.02);
        expect_play(played[3 * p + 2], vfluct_staircase(s, VFLUCT_LEVEL_PLUS), phases[p], 15.02);
    }
    for (const char* selection : {"config,119,0", "config,119,1", "config,119,2"}) EXPECT_EQ(count_of(selection), 3);
    EXPECT_GE(count_of("amplitude,ch3a,253.00"), 3);
}

TEST_F(VfluctOnBench, ALoneMinusTenPercentLevelStartsAtOnceAndCancels) {
    start_bench("TQA02", MODEL_TQA_SINGLE_PHASE);
    open(KIND_VOLT_FLUCT);
    choose(19426, 2);
    tick(19437, false);
    tick(19445, false);
    press(19403);
    press(19453);
    press(19458);
    ASSERT_TRUE(wait_until([] { return g_vfluct_state == VFLUCT_MINUS_RUNNING; }));
    EXPECT_EQ(text(19459), "Skipping Un");
    EXPECT_EQ(text(19465), "Skipping Un +10% Un");
    EXPECT_EQ(text(19462), "Un -10% Un Test Begun");
    const std::int32_t pending = g_vfluct_step_timer;
    ASSERT_NE(pending, 0);
    press(19458);  // Cancel
    EXPECT_EQ(g_vfluct_state, VFLUCT_READY);
    EXPECT_EQ(text(19458), "Begin Test Sequences");
    EXPECT_TRUE(wait_until([this] { return count_of("STOP") == 2; }));
    // The cancelled step, had the timer posted it already, finds no run.
    SendMessageA(g_vfluct_window, WM_COMMAND, VFLUCT_CMD_STEP, pending);
    EXPECT_EQ(g_vfluct_state, VFLUCT_READY);
    EXPECT_EQ(count_of("sequen,start"), 1);

    // Closing in the middle of a run leaves nothing pending behind the hidden window.
    press(19458);
    ASSERT_TRUE(wait_until([] { return g_vfluct_state == VFLUCT_MINUS_RUNNING; }));
    SendMessageA(g_vfluct_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_vfluct_step_timer, 0);
    EXPECT_EQ(g_vfluct_state, VFLUCT_OFF);
    EXPECT_FALSE(g_source_output_on);
}

}  // namespace
