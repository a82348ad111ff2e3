// The five windows that run a test on the AC source, each with the bench's source failing in the
// middle of a run: killed, dropping every connection, silent, answering nonsense, or stopped as a
// process is (on LAN and on its COM port, noticed within the program's bound). Each run
// ends within ten seconds of real time with one message naming the source, no verdict for what
// was under way, the output shown as last confirmed, nothing of the run left running, and the
// window ready to begin again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "app/countdown.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "immunity/flicker_sim_window.h"
#include "immunity/fvar_window.h"
#include "immunity/im_meas_window.h"
#include "immunity/inrush_eval_window.h"
#include "immunity/source_test_window.h"
#include "immunity/vfluct_window.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/immunity/dips_window_fixture.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

namespace {

enum class Win { fvar, vfluct, flicker_sim, inrush_eval, im_meas };
enum class Loss { kill, drop, silent, garbage, stop, stop_on_com };

struct WindowCase {
    Win win;
    const char* name;
    double scale;     // program and bench this much faster than real time
    const char* lab;  // the equipment the source supplies
    const char* consequence;
};

const WindowCase kWindows[] = {
    {Win::fvar, "FrequencyVariation", 100.0, "", "the frequency variation test has been stopped."},
    {Win::vfluct, "VoltageFluctuation", 100.0, "", "the voltage fluctuation test has been stopped."},
    {Win::flicker_sim, "FlickerSimulation", 10.0, "", "the flicker simulation has been stopped."},
    {Win::inrush_eval, "InrushEvaluation", 30.0, "eut inrush power=100 peak=3 decay=100 on=2 off=0\n",
     "the inrush evaluation has been stopped."},
    {Win::im_meas, "ImMeasurement", 100.0, "eut resistive power=1000\n", "the Im measurement has been stopped."},
};

const char* loss_name(Loss loss) {
    switch (loss) {
    case Loss::kill: return "Killed";
    case Loss::drop: return "Drops";
    case Loss::silent: return "Silent";
    case Loss::garbage: return "Garbage";
    case Loss::stop: return "Stopped";
    case Loss::stop_on_com: return "StoppedOnCom";
    }
    return "";
}

bool stopped_source(Loss loss) { return loss == Loss::stop || loss == Loss::stop_on_com; }

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Loss loss, std::ostream* os) { *os << loss_name(loss); }

// How long a run may go on, in real time, after its source has gone.
constexpr std::chrono::seconds kLossBound{10};
constexpr std::size_t kAnalyser = 0;
constexpr std::size_t kSource = 1;

int filters_settled(CountdownTimer*) { return 0; }

class LostSourceOnBench : public immunity_bench::ImmunityOnBench<dips_test::DipsWindowFixture>,
                          public ::testing::WithParamInterface<std::tuple<WindowCase, Loss>> {
protected:
    void TearDown() override {
        // A source that answers again lets each window's close switch its output off at once.
        if (bench) {
            bench->clear_faults(kSource);
            bench->thaw_device(kSource);
        }
        close_window();
        g_fsim_filter_step = nullptr;
        g_flicker_simulation_settings = {};
        g_source_settings = SourceSettings{};
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_source_link);
        g_analyser_link = ConnectionRecord{};
        ImmunityOnBench::TearDown();
    }

    const WindowCase& window_case() const { return std::get<0>(GetParam()); }
    Loss loss() const { return std::get<1>(GetParam()); }
    Win win() const { return window_case().win; }

    // The bench's analyser and three-phase source on their links, on the window's time scale.
    void start_bench() {
        sim::BenchOptions options;
        options.time_scale = window_case().scale;
        bench = std::make_unique<sim::Bench>(
            sim::Scenario::parse(std::string("device LMQ5531\ndevice TQA30\n") + window_case().lab), options);
        bench->start();
        platform::set_time_scale(window_case().scale);
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 500;
        immunity_bench::wire(g_analyser_link, *bench, kAnalyser, MODEL_LMQ55);
        immunity_bench::wire(g_source_link, *bench, kSource, MODEL_TQA_THREE_PHASE);
        // A stopped source is waited for with the time-outs a connection leaves, on LAN or on the
        // source's COM port.
        if (stopped_source(loss())) g_lan_timeout_ms = immunity_bench::kConnectedLanTimeoutMs;
        if (loss() == Loss::stop_on_com) immunity_bench::wire_com(g_source_link, *bench, kSource);
        g_source_settings = SourceSettings{};
        g_source_settings.frequency_hz = 50.0;
        g_source_settings.voltage_v = 230.0;
    }

    HWND window() const {
        switch (win()) {
        case Win::fvar: return ui_fvar_window();
        case Win::vfluct: return ui_vfluct_window();
        case Win::flicker_sim: return ui_flicker_sim_window();
        case Win::inrush_eval: return ui_inrush_eval_window();
        case Win::im_meas: return ui_imped_window();
        }
        return nullptr;
    }

    LRESULT command(int id, int code = BN_CLICKED) const {
        return SendMessageA(window(), WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    void choose(int id, int index) const {
        SendMessageA(ui_find_control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        command(id, CBN_SELCHANGE);
        command(id, CBN_SELENDOK);
    }

    // The window opened and its run begun with the output on, up to the moment the fault goes
    // in: in a ramp, a sequence playing, or the analyser measuring.
    void begin_run() {
        switch (win()) {
        case Win::fvar:
            g_test_kind = KIND_FREQ_VAR;
            wizard_set_step(WIZARD_STEP_FREQUENCY_VARIATION);
            deliver_posted();
            choose(19525, 3);  // Class X: ramps of a minute, long enough to fail one midway
            type_text(19537, "60");
            command(19502);
            ASSERT_EQ(g_fvar_page, 1);
            command(19551);
            command(19556);
            ASSERT_TRUE(wait_until([] { return g_fvar_fluct_count == 1 && g_fvar_step_pos == 1; }));
            ASSERT_EQ(g_fvar_state, FVAR_RUNNING);
            break;
        case Win::vfluct:
            g_test_kind = KIND_VOLT_FLUCT;
            wizard_set_step(WIZARD_STEP_VOLTAGE_FLUCTUATION);
            deliver_posted();
            command(19403);
            command(19453);
            command(19458);
            ASSERT_EQ(g_vfluct_state, VFLUCT_UN_RUNNING);
            break;
        case Win::flicker_sim:
            g_flicker_simulation_settings = {0, 0, 0};
            g_test_kind = KIND_FLICKER_SIMULATION;
            g_fsim_filter_step = filters_settled;
            wizard_set_step(WIZARD_STEP_FLICKER_SIMULATION);
            deliver_posted();
            ASSERT_TRUE(IsWindowVisible(window()));
            command(FSIM_START);
            ASSERT_EQ(g_flicker_sim_state, FSIM_RUNNING);
            ASSERT_TRUE(wait_until([] { return g_flicker_sim_run.started.load() != 0; }));
            break;
        case Win::inrush_eval:
            g_test_kind = KIND_FLICKER_2013;
            g_source_settings.using_source = 1;
            g_flicker_settings = FlickerSettings{};
            inrush_eval_reset();
            comms_open_close(LINK_OPEN, &g_analyser_link);
            comms_send("APPLIC,IEC610,FLICKE\n", &g_analyser_link);
            comms_send("WIRING,SINGLE\n", &g_analyser_link);
            comms_open_close(LINK_CLOSE, &g_analyser_link);
            inrush_eval_open();
            type_text(ID_INRUSH_EVAL_DURATION, "5");
            command(ID_INRUSH_EVAL_START);
            ASSERT_EQ(g_inrush_eval_state, INRUSH_EVAL_RUNNING);
            ASSERT_TRUE(wait_until([] { return g_inrush_eval_run.started.load() != 0; }));
            break;
        case Win::im_meas:
            g_test_kind = KIND_HARM_2014;
            std::strcpy(g_eut_details.rated_voltage, "N/A");
            im_meas_page_reset();
            ShowWindow(g_wizard_window, SW_HIDE);
            ShowWindow(window(), SW_SHOW);
            type_text(19211, "230");
            im_meas_refresh();
            command(19208);
            ASSERT_EQ(g_im_meas_state, IM_MEAS_RUNNING);
            ASSERT_TRUE(wait_until([] { return g_im_meas_samples.size() > 3; }));
            break;
        }
        ASSERT_TRUE(g_source_output_on);
        ASSERT_TRUE(bench->device_state(kSource).output_on);
    }

    void inject(Loss loss) {
        switch (loss) {
        case Loss::kill: bench->kill_device(kSource); break;
        case Loss::drop: bench->set_fault(kSource, {.kind = sim::FaultKind::drop}); break;
        case Loss::silent: bench->set_fault(kSource, {.kind = sim::FaultKind::silent}); break;
        case Loss::garbage: bench->set_fault(kSource, {.kind = sim::FaultKind::garbage}); break;
        case Loss::stop:
        case Loss::stop_on_com: bench->freeze_device(kSource); break;
        }
    }

    // The run is over and the window back where a run begins.
    bool run_over() const {
        switch (win()) {
        case Win::fvar: return g_fvar_state == FVAR_WAITING_FOR_SOURCE;
        case Win::vfluct: return g_vfluct_state == VFLUCT_OFF;
        case Win::flicker_sim: return g_flicker_sim_state == FSIM_IDLE && g_flicker_sim_run.thread == nullptr;
        case Win::inrush_eval:
            // Start comes back with the thread's end notice.
            return g_inrush_eval_state == INRUSH_EVAL_IDLE && enabled(ID_INRUSH_EVAL_START);
        case Win::im_meas: return g_im_meas_state == IM_MEAS_IDLE && g_im_meas_thread.load() == nullptr;
        }
        return false;
    }

    int lost_messages() const {
        int n = 0;
        for (const auto& b : boxes) n += b.caption == "Connection Failed";
        return n;
    }

    // No timer entry of the run is left for the window.
    bool run_timers_gone() const {
        for (const TimerEntry& e : timer_service_entries(timer_periodic_service()))
            if (e.target_window == window()) return false;
        for (const TimerEntry& e : timer_service_entries(timer_oneshot_service()))
            if (e.target_window == window() && e.active) return false;
        return true;
    }

    // No verdict for the run, the output shown on as last confirmed, and the controls to switch
    // it off or to begin again.
    void expect_window_after_loss() const {
        EXPECT_TRUE(g_source_output_on);
        switch (win()) {
        case Win::fvar:
            EXPECT_EQ(g_fvar_settings.verdict, 0);
            EXPECT_EQ(text(19553), "ON");
            EXPECT_EQ(text(19560), "");
            EXPECT_EQ(text(19556), "Begin Test Sequences");
            EXPECT_EQ(enabled_of({19551, 19555, 19556, 19502, 19562}), "11000");  // Start, Stop Source
            EXPECT_EQ(g_fvar_oneshot_id, 0);
            EXPECT_EQ(g_fvar_periodic_id, 0);
            break;
        case Win::vfluct:
            EXPECT_EQ(g_vfluct_settings.verdict, 0);
            EXPECT_EQ(text(19455), "ON");
            EXPECT_EQ(text(19459), "Waiting for Source");
            EXPECT_EQ(text(19468), "");
            EXPECT_EQ(enabled_of({19453, 19457, 19458, 19403, 19470}), "11000");
            EXPECT_EQ(g_vfluct_step_timer, 0);
            break;
        case Win::flicker_sim:
            EXPECT_EQ(text(19008), "On");
            EXPECT_EQ(text(19018), "");
            EXPECT_EQ(text(19016), "");
            EXPECT_DOUBLE_EQ(g_flicker_sim_final_pst, 0.0);
            EXPECT_EQ(text(FSIM_START), "Start");
            EXPECT_TRUE(enabled(FSIM_START));
            break;
        case Win::inrush_eval:
            EXPECT_EQ(text(ID_INRUSH_EVAL_SOURCE_STATUS), "On");
            EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), "");
            EXPECT_DOUBLE_EQ(g_inrush_eval_current, 0.0);
            EXPECT_EQ(text(ID_INRUSH_EVAL_START), "Start");
            break;
        case Win::im_meas:
            EXPECT_EQ(text(19214), "On");
            EXPECT_EQ(text(19226), "");
            EXPECT_EQ(text(19208), "Start");
            EXPECT_TRUE(enabled(19208));
            break;
        }
    }

    // With the source back, the source's own window switches it on again for a new run.
    void expect_source_can_start_again() const {
        bench->clear_faults(kSource);
        bench->thaw_device(kSource);
        if (win() == Win::fvar) {
            command(19551);
            EXPECT_EQ(g_fvar_state, FVAR_READY);
            EXPECT_TRUE(enabled(19556));
        } else if (win() == Win::vfluct) {
            command(19453);
            EXPECT_EQ(g_vfluct_state, VFLUCT_READY);
            EXPECT_TRUE(enabled(19458));
        }
        EXPECT_TRUE(g_source_output_on);
    }

    void close_window() {
        switch (win()) {
        case Win::fvar:
        case Win::vfluct: break;
        case Win::flicker_sim:
            if (g_flicker_sim_state == FSIM_RUNNING) command(FSIM_START);
            wait_until([] { return g_flicker_sim_run.thread == nullptr && g_flicker_sim_run.thread_done; });
            break;
        case Win::inrush_eval:
            if (g_inrush_eval_run.running) command(ID_INRUSH_EVAL_START);
            wait_until([] {
                return !g_inrush_eval_run.thread || WaitForSingleObject(g_inrush_eval_run.thread, 0) == WAIT_OBJECT_0;
            });
            break;
        case Win::im_meas:
            if (g_im_meas_state == IM_MEAS_RUNNING) command(19208);
            wait_until([] { return g_im_meas_thread.load() == nullptr; });
            break;
        }
        if (window() && IsWindowVisible(window())) SendMessageA(window(), WM_CLOSE, 0, 0);
        deliver_posted();
        if (win() == Win::inrush_eval) {
            ShowWindow(ui_inrush_window(), SW_HIDE);
            inrush_eval_reset();
        }
        g_im_meas_state = IM_MEAS_IDLE;
    }
};

TEST_P(LostSourceOnBench, ARunEndsWithOneMessageNamingTheSourceAndNoVerdict) {
    const Loss loss = std::get<1>(GetParam());
    start_bench();
    ASSERT_NO_FATAL_FAILURE(begin_run());
    boxes.clear();

    time_lost_message();
    const auto fault = std::chrono::steady_clock::now();
    inject(loss);
    ASSERT_TRUE(wait_until([this] { return run_over() && lost_messages() > 0; }))
        << "the run goes on; boxes: " << boxes.size();
    EXPECT_LT(std::chrono::steady_clock::now() - fault, kLossBound);
    if (stopped_source(loss)) {
        EXPECT_LT(lost_message_after_last_reply(kSource), immunity_bench::stopped_source_bound(window_case().scale));
    }

    ASSERT_TRUE(wait_until([this] { return run_timers_gone(); }));
    deliver_posted();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().caption << ": " << boxes.back().text;
    EXPECT_EQ(boxes[0].caption, "Connection Failed");
    EXPECT_EQ(boxes[0].text, "The AC source TQA30 on " + immunity_bench::link_place(g_source_link) +
                                 " is no longer answering; " + window_case().consequence);
    expect_window_after_loss();
    if (loss == Loss::kill)
        platform::render_window_png(window(), std::string(window_case().name) + "_source_lost.png");
    else
        expect_source_can_start_again();
}

INSTANTIATE_TEST_SUITE_P(Bench, LostSourceOnBench,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::Values(Loss::kill, Loss::drop, Loss::silent, Loss::garbage,
                                                              Loss::stop, Loss::stop_on_com)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + loss_name(std::get<1>(info.param));
                         });

}  // namespace
