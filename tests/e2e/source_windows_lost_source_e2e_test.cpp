// The windows that run a test on the AC source, with the bench's source failing in the middle of
// a run. The first table: the five windows that drive the source alone or supply a measurement,
// the source killed, dropping every connection, silent, answering nonsense, or stopped as a
// process is (on LAN and on its COM port, noticed within the program's bound); each run ends
// within ten seconds of real time with one message naming the source, no verdict for what was
// under way, the output shown unknown, nothing of the run left running, and the window ready to
// begin again. The second table: all nine immunity windows, the source killed and switched on
// again, or only its connection dropped while it plays on; the engineer goes on as the window
// offers (Previous, "Clear results" and Next where the window has them; Start Source; Begin), and
// the bench's records show that the source was stopped, that nothing played until its output was
// confirmed on again at the test's own supply, and that the wizard's set-up and the window's own
// (phase selection included) came first; behind the message the window already shows the output
// unknown and that the source needs Start Source. The third table: the nine windows with a test
// typed or loaded from its file, at 100 V and at 230 V: the supply goes to the source after its
// last reset and before the output comes on, and the output comes on at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/countdown.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "files/immunity_file.h"
#include "immunity/dcdips_window.h"
#include "immunity/dcripple_window.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window.h"
#include "immunity/flicker_sim_window.h"
#include "immunity/fvar_window.h"
#include "immunity/ih_window.h"
#include "immunity/im_meas_window.h"
#include "immunity/inrush_eval_window.h"
#include "immunity/source_test_window.h"
#include "immunity/vfluct_window.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/immunity/dips_window_fixture.h"
#include "tests/e2e/bench_devices.h"
#include "tests/e2e/settled_filters.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

namespace {

enum class Win { dips, dc_dips, dc_ripple, ih, vfluct, fvar, flicker_sim, inrush_eval, im_meas };
enum class Loss { kill, drop, silent, garbage, stop, stop_on_com };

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

void PrintTo(Loss loss, std::ostream* os) { *os << loss_name(loss); }

using bench_devices::kAnalyser;
using bench_devices::kSource;

// The output record's events that play something, as against the output switched or stopped.
bool plays(const sim::OutputEvent& e) {
    return e.shape != "on" && e.shape != "off" && e.shape != "stop" && e.shape != "gen";
}

// A window on the bench's analyser and three-phase source, wired to the program's links at the
// window's time scale: opened ready to begin, its run begun, and its run's end told.
class SourceWindowOnBench : public immunity_bench::ImmunityOnBench<dips_test::DipsWindowFixture> {
protected:
    void TearDown() override {
        // A source that answers again lets each window's close switch its output off at once.
        if (bench) {
            bench->clear_faults(kSource);
            bench->thaw_device(kSource);
        }
        end_run();
        for (HWND w : {ui_dips_window(), ui_dcdips_window(), ui_dcripple_window(), ui_ih_window(), window()})
            if (w && IsWindowVisible(w)) SendMessageA(w, WM_CLOSE, 0, 0);
        deliver_posted();
        if (win_ == Win::inrush_eval) {
            ShowWindow(ui_inrush_window(), SW_HIDE);
            inrush_eval_reset();
        }
        g_im_meas_state = IM_MEAS_IDLE;
        g_fsim_filter_step = nullptr;
        g_flicker_simulation_settings = {};
        g_source_settings = SourceSettings{};
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_source_link);
        g_analyser_link = ConnectionRecord{};
        ImmunityOnBench::TearDown();
    }

    // The bench's analyser and three-phase source on their links, on the window's time scale.
    void start_lab(Win win, double scale, const char* lab) {
        win_ = win;
        sim::BenchOptions options;
        options.time_scale = scale;
        bench = std::make_unique<sim::Bench>(
            sim::Scenario::parse(std::string("device LMQ5531\ndevice TQA30\n") + lab), options);
        bench->start();
        platform::set_time_scale(scale);
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 500;
        immunity_bench::wire(g_analyser_link, *bench, kAnalyser, MODEL_LMQ55);
        immunity_bench::wire(g_source_link, *bench, kSource, MODEL_TQA_THREE_PHASE);
        g_source_settings = SourceSettings{};
        g_source_settings.frequency_hz = 50.0;
        g_source_settings.voltage_v = 230.0;
    }

    HWND window() const {
        switch (win_) {
        case Win::dips: return ui_dips_window();
        case Win::dc_dips: return ui_dcdips_window();
        case Win::dc_ripple: return ui_dcripple_window();
        case Win::ih: return ui_ih_window();
        case Win::vfluct: return ui_vfluct_window();
        case Win::fvar: return ui_fvar_window();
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

    // The window of a test kind, as the wizard opens it at its step.
    void open_window(int kind, int step) {
        g_test_kind = kind;
        wizard_set_step(step);
        deliver_posted();
    }

    // The window opened, its source started and set up as a run needs it, ready to begin. The
    // flicker simulation measures with the analyser or with an external unit.
    void open_ready(bool external_unit = false) {
        switch (win_) {
        case Win::dips:
            open_window(KIND_DIPS_2004, WIZARD_STEP_DIPS);
            command(18154);
            command(18290);
            command(18234 + 3);  // the second dip
            ASSERT_EQ(g_dips_run_state, 1);
            type_text(18276, "10");
            break;
        case Win::dc_dips:
            open_window(KIND_DC_DIPS, WIZARD_STEP_DC_DIPS);
            command(18415 + 9);  // a second row
            command(18404);
            command(18587);
            command(18537 + 3);
            ASSERT_EQ(g_dcdips_stage, 1);
            type_text(18572, "10");
            break;
        case Win::dc_ripple:
            open_window(KIND_DC_RIPPLE, WIZARD_STEP_DC_RIPPLE);
            command(19321);
            ASSERT_EQ(g_dcripple_state, 1);
            break;
        case Win::ih:
            open_window(KIND_HARM_IMMUNITY, WIZARD_STEP_HARMONICS_IMMUNITY);
            choose(18724, IH_CLASS_1);
            SendMessageA(ui_find_control(18728), BM_SETCHECK, BST_UNCHECKED, 0);
            command(18728);  // every stage may be run on its own
            type_text(18732, "230");
            for (int page = 0; page < 3; ++page) command(18703);
            ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
            command(18949);
            command(18932);  // the flat curve's Test Now
            ASSERT_EQ(g_ih_stage_state, 1);
            break;
        case Win::vfluct:
            open_window(KIND_VOLT_FLUCT, WIZARD_STEP_VOLTAGE_FLUCTUATION);
            command(19403);
            command(19453);
            ASSERT_EQ(g_vfluct_state, VFLUCT_READY);
            break;
        case Win::fvar:
            open_window(KIND_FREQ_VAR, WIZARD_STEP_FREQUENCY_VARIATION);
            choose(19525, 3);  // Class X: ramps of a minute, long enough to fail one midway
            type_text(19537, "60");
            command(19502);
            ASSERT_EQ(g_fvar_page, 1);
            command(19551);
            ASSERT_EQ(g_fvar_state, FVAR_READY);
            break;
        case Win::flicker_sim:
            g_flicker_simulation_settings = {0, 0, static_cast<std::uint8_t>(external_unit ? 1 : 0)};
            g_test_kind = KIND_FLICKER_SIMULATION;
            g_fsim_filter_step = settled_filters::settled;
            wizard_set_step(WIZARD_STEP_FLICKER_SIMULATION);
            deliver_posted();
            ASSERT_TRUE(IsWindowVisible(window()));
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
            break;
        case Win::im_meas:
            g_test_kind = KIND_HARM_2014;
            std::strcpy(g_eut_details.rated_voltage, "N/A");
            im_meas_page_reset();
            ShowWindow(g_wizard_window, SW_HIDE);
            ShowWindow(window(), SW_SHOW);
            type_text(19211, "230");
            im_meas_refresh();
            break;
        }
    }

    // Begin, Run or Start pressed; true once the run plays on the source from the output record's
    // event `record_from` on (or, for the runs that only supply and measure, once it measures):
    // in a ramp, a sequence playing, or the analyser measuring.
    bool begin_and_play(int begin, std::size_t record_from) {
        command(begin);
        return wait_until([this, record_from] {
            switch (win_) {
            case Win::dips: return g_dips_run_state >= 4 && plays_since(record_from);
            case Win::dc_dips: return g_dcdips_stage >= 5 && plays_since(record_from);
            case Win::dc_ripple: return g_dcripple_state == 2 && plays_since(record_from);
            case Win::ih: return g_ih_stage_state == 2 && plays_since(record_from);
            case Win::vfluct: return g_vfluct_state == VFLUCT_UN_RUNNING && plays_since(record_from);
            case Win::fvar:
                return g_fvar_state == FVAR_RUNNING && g_fvar_fluct_count == 1 && g_fvar_step_pos == 1 &&
                       plays_since(record_from);
            case Win::flicker_sim:
                return g_flicker_sim_state == FSIM_RUNNING && g_flicker_sim_run.started.load() != 0 &&
                       plays_since(record_from);
            case Win::inrush_eval:
                return g_inrush_eval_state == INRUSH_EVAL_RUNNING && g_inrush_eval_run.started.load() != 0;
            case Win::im_meas: return g_im_meas_state == IM_MEAS_RUNNING && g_im_meas_samples.size() > 3;
            }
            return false;
        });
    }

    // The run is over and the window back where a run begins, waiting for Start Source where the
    // window has one.
    bool run_over() const {
        switch (win_) {
        case Win::dips: return g_dips_timer == 0 && g_dips_run_state == 0;
        case Win::dc_dips: return g_dcdips_timer == 0 && g_dcdips_stage == 0;
        case Win::dc_ripple: return g_dcripple_state == 0;
        case Win::ih: return g_ih_stage_state == 0 && !ih_start_pending();
        case Win::vfluct: return g_vfluct_state == VFLUCT_OFF;
        case Win::fvar: return g_fvar_state == FVAR_WAITING_FOR_SOURCE;
        case Win::flicker_sim: return g_flicker_sim_state == FSIM_IDLE && g_flicker_sim_run.thread == nullptr;
        case Win::inrush_eval:
            // Start comes back with the thread's end notice.
            return g_inrush_eval_state == INRUSH_EVAL_IDLE && enabled(ID_INRUSH_EVAL_START);
        case Win::im_meas: return g_im_meas_state == IM_MEAS_IDLE && g_im_meas_thread.load() == nullptr;
        }
        return false;
    }

    // A run still going is cancelled and its thread waited for.
    void end_run() {
        switch (win_) {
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
        default: break;
        }
        deliver_posted();
    }

    bool plays_since(std::size_t from) const {
        const std::vector<sim::OutputEvent> record = bench->output_record(kSource);
        return std::any_of(record.begin() + static_cast<long>(std::min(from, record.size())), record.end(), plays);
    }

    int lost_messages() const {
        return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const platform::MessageBoxRequest& r) {
            return r.caption == "Connection Failed";
        }));
    }

    std::string boxes_said() const {
        std::string said;
        for (const auto& b : boxes) said += b.caption + ": " + b.text + "\n";
        return said;
    }

    Win win_ = Win::fvar;
};

// ---- A run that loses its source ends with one message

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

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// How long a run may go on, in real time, after its source has gone.
constexpr std::chrono::seconds kLossBound{10};

class LostSourceOnBench : public SourceWindowOnBench,
                          public ::testing::WithParamInterface<std::tuple<WindowCase, Loss>> {
protected:
    const WindowCase& window_case() const { return std::get<0>(GetParam()); }
    Loss loss() const { return std::get<1>(GetParam()); }
    Win win() const { return window_case().win; }

    // The bench's analyser and three-phase source on their links, on the window's time scale. A
    // stopped source is waited for with the time-outs a connection leaves, on LAN or on the
    // source's COM port.
    void start_bench() {
        start_lab(window_case().win, window_case().scale, window_case().lab);
        if (stopped_source(loss())) g_lan_timeout_ms = immunity_bench::kConnectedLanTimeoutMs;
        if (loss() == Loss::stop_on_com) immunity_bench::wire_com(g_source_link, *bench, kSource);
    }

    // The window opened and its run begun with the output on, up to the moment the fault goes in.
    void begin_run() {
        ASSERT_NO_FATAL_FAILURE(open_ready());
        const int begin = win() == Win::fvar          ? 19556
                          : win() == Win::vfluct      ? 19458
                          : win() == Win::flicker_sim ? FSIM_START
                          : win() == Win::inrush_eval ? ID_INRUSH_EVAL_START
                                                      : 19208;
        ASSERT_TRUE(begin_and_play(begin, 0)) << boxes_said();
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

    // No timer entry of the run is left for the window.
    bool run_timers_gone() const {
        for (const TimerEntry& e : timer_service_entries(timer_periodic_service()))
            if (e.target_window == window()) return false;
        for (const TimerEntry& e : timer_service_entries(timer_oneshot_service()))
            if (e.target_window == window() && e.active) return false;
        return true;
    }

    // No verdict for the run, the output shown unknown (the source did not take the stop on a new
    // connection), and the controls to switch it off or to start it again.
    void expect_window_after_loss() const {
        EXPECT_FALSE(g_source_output_on);
        switch (win()) {
        case Win::fvar:
            EXPECT_EQ(g_fvar_settings.verdict, 0);
            EXPECT_EQ(text(19553), "ON?");
            EXPECT_EQ(text(19560), "");
            EXPECT_EQ(text(19556), "Begin Test Sequences");
            EXPECT_EQ(enabled_of({19551, 19555, 19556, 19502, 19562}), "11000");  // Start, Stop Source
            EXPECT_EQ(g_fvar_oneshot_id, 0);
            EXPECT_EQ(g_fvar_periodic_id, 0);
            break;
        case Win::vfluct:
            EXPECT_EQ(g_vfluct_settings.verdict, 0);
            EXPECT_EQ(text(19455), "ON?");
            EXPECT_EQ(text(19459), "Waiting for Source");
            EXPECT_EQ(text(19468), "");
            EXPECT_EQ(enabled_of({19453, 19457, 19458, 19403, 19470}), "11000");
            EXPECT_EQ(g_vfluct_step_timer, 0);
            break;
        case Win::flicker_sim:
            EXPECT_EQ(text(19008), "On?");
            EXPECT_EQ(text(19018), "");
            EXPECT_EQ(text(19016), "");
            EXPECT_DOUBLE_EQ(g_flicker_sim_final_pst, 0.0);
            EXPECT_EQ(text(FSIM_START), "Start");
            EXPECT_TRUE(enabled(FSIM_START));
            break;
        case Win::inrush_eval:
            EXPECT_EQ(text(ID_INRUSH_EVAL_SOURCE_STATUS), "On?");
            EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), "");
            EXPECT_DOUBLE_EQ(g_inrush_eval_current, 0.0);
            EXPECT_EQ(text(ID_INRUSH_EVAL_START), "Start");
            break;
        case Win::im_meas:
            EXPECT_EQ(text(19214), "On?");
            EXPECT_EQ(text(19226), "");
            EXPECT_EQ(text(19208), "Start");
            EXPECT_TRUE(enabled(19208));
            break;
        default: break;
        }
    }

    // With the source back, the source's own window sets it up and switches it on again for a new
    // run; the others do so at their Start.
    void expect_source_can_start_again() const {
        bench->clear_faults(kSource);
        bench->thaw_device(kSource);
        if (win() == Win::fvar) {
            command(19551);
            EXPECT_EQ(g_fvar_state, FVAR_READY);
            EXPECT_TRUE(enabled(19556));
            EXPECT_TRUE(g_source_output_on);
        } else if (win() == Win::vfluct) {
            command(19453);
            EXPECT_EQ(g_vfluct_state, VFLUCT_READY);
            EXPECT_TRUE(enabled(19458));
            EXPECT_TRUE(g_source_output_on);
        }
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
        EXPECT_LT(lost_message_after_last_reply(kSource), immunity_bench::lost_message_bound(window_case().scale));
    }

    ASSERT_TRUE(wait_until([this] { return run_timers_gone(); }));
    deliver_posted();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().caption << ": " << boxes.back().text;
    EXPECT_EQ(boxes[0].caption, "Connection Failed");
    EXPECT_EQ(boxes[0].text, "The AC source TQA30 on " + immunity_bench::link_place(g_source_link) +
                                 " is no longer answering; " + window_case().consequence + " " +
                                 source_stop_outcome_text(false));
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

// ---- After a loss, only a whole set-up and a confirmed output play again

struct RecoveryCase {
    Win win;
    const char* name;
    double scale;
    const char* lab;
    int indicator;             // the output indicator
    bool capitals;             // its words are in capitals
    int start_source;          // 0: the window's Start sets the source up itself
    int begin;                 // Begin, Run or Start
    bool phase_selection;      // the window tells the source which phases its sequences act on
    bool previous_clear_next;  // the window goes back to its set-up page and on again
    const char* stop_word = "STOP";  // what the window's Cancel stops the source's playing with
};

const RecoveryCase kRecoveryCases[] = {
    {Win::dips, "Dips", 40.0, "", 18297, true, 18290, 18291, false, false},
    {Win::dc_dips, "DcDips", 40.0, "", 18589, true, 18587, 18592, false, false},
    {Win::dc_ripple, "DcRipple", 40.0, "", 19323, true, 19321, 19326, false, false, "IEC417,RIPPLE,0.0"},
    {Win::ih, "Interharmonics413", 40.0, "", 18951, true, 18949, 18954, true, false},
    {Win::vfluct, "VoltageFluctuation", 100.0, "", 19455, true, 19453, 19458, true, true},
    {Win::fvar, "FrequencyVariation", 100.0, "", 19553, true, 19551, 19556, true, true},
    {Win::flicker_sim, "FlickerSimulation", 10.0, "", 19008, false, 0, FSIM_START, false, false},
    {Win::inrush_eval, "InrushEvaluation", 30.0, "eut inrush power=100 peak=3 decay=100 on=2 off=0\n",
     ID_INRUSH_EVAL_SOURCE_STATUS, false, 0, ID_INRUSH_EVAL_START, false, false},
    {Win::im_meas, "ImMeasurement", 100.0, "eut resistive power=1000\n", 19214, false, 0, 19208, false, false},
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

// Killed and switched on again, or its connection dropped once while it plays on.
enum class Outage { kill_and_restart, drop_once };

// What the wizard sends a single-phase TQA at connection, in its order.
const char* const kWizardSetup[] = {"program,recall,0", "AMPLIF,TRANS,OFF", "wiring,1phase", "amplifier,couple,ac",
                                    "amplifier,sense,wire4"};

class SourceRecovery : public SourceWindowOnBench,
                       public testing::WithParamInterface<std::tuple<RecoveryCase, Outage>> {
protected:
    void SetUp() override {
        SourceWindowOnBench::SetUp();
        // "Clear results" is answered Yes, as the engineer who goes back to the set-up does. What
        // the window shows behind the lost source's message is read while the message is up.
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            if (r.caption == "Connection Failed") {
                const int status = status_line(recovery_case().win);
                shown_behind_message_ = text(recovery_case().indicator) + " / " + (status ? text(status) : "");
            }
            return r.caption == "Clear results" ? IDYES : IDOK;
        });
    }

    const RecoveryCase& recovery_case() const { return std::get<0>(GetParam()); }

    // The line under the output indicator that says what the source is doing; 0 where the window
    // has none.
    static int status_line(Win win) {
        switch (win) {
        case Win::dips: return 18298;
        case Win::dc_dips: return 18590;
        case Win::dc_ripple: return 19324;
        case Win::ih: return 18952;
        case Win::vfluct: return 19456;
        case Win::fvar: return 19554;
        default: return 0;
        }
    }

    // The level the test runs at, and whether it is a DC level.
    double test_volts() const {
        switch (win_) {
        case Win::dips: return dips_current_config().nominal_voltage;
        case Win::dc_dips: return g_dcdips_setup.dc_voltage;
        case Win::dc_ripple: return g_dcripple_settings.dc_voltage;
        case Win::ih: return g_immunity_settings.nominal_voltage;
        case Win::vfluct: return g_vfluct_settings.nominal_voltage;
        case Win::fvar: return g_fvar_settings.nominal_voltage;
        case Win::flicker_sim: return g_flicker_simulation_settings.output_index == 0 ? 230.0 : 120.0;
        case Win::inrush_eval:
        case Win::im_meas: return g_source_settings.voltage_v;
        }
        return 0.0;
    }
    bool test_is_dc() const { return win_ == Win::dc_dips || win_ == Win::dc_ripple; }

    // The output came on again at the test's level, a DC level for a DC test.
    void expect_switched_on_at_the_tests_supply(std::size_t from) const {
        const std::vector<sim::OutputEvent> record = bench->output_record(kSource);
        const auto on = std::find_if(record.begin() + static_cast<long>(std::min(from, record.size())), record.end(),
                                     [](const sim::OutputEvent& e) { return e.shape == "on"; });
        ASSERT_NE(on, record.end()) << record_text();
        EXPECT_NEAR(on->volts, test_volts(), 0.005) << on->line();
        if (test_is_dc()) {
            EXPECT_EQ(on->frequency, 0.0) << on->line();
        } else {
            EXPECT_GT(on->frequency, 0.0) << on->line();
        }
    }

    std::string shown_behind_message_;

    // The phases the events of the record from..to played on.
    std::set<std::string> phases_played(std::size_t from, std::size_t to) const {
        const std::vector<sim::OutputEvent> record = bench->output_record(kSource);
        std::set<std::string> phases;
        for (std::size_t i = from; i < std::min(to, record.size()); ++i)
            if (plays(record[i])) phases.insert(record[i].phase);
        return phases;
    }

    // From `from` on, the source got the wizard's set-up in its order, then the window's phase
    // selection, then the output's switch-on.
    void expect_setup_before_output_on(std::size_t from) const {
        const std::vector<std::string> commands = bench->commands(kSource);
        std::vector<std::string> wanted(std::begin(kWizardSetup), std::end(kWizardSetup));
        if (recovery_case().phase_selection) wanted.push_back("config,119,0");
        wanted.push_back("Output,on");
        std::size_t at = from;
        for (const std::string& w : wanted) {
            const auto found = std::find(commands.begin() + static_cast<long>(at), commands.end(), w);
            ASSERT_NE(found, commands.end()) << w << " after the loss, in its order";
            at = static_cast<std::size_t>(found - commands.begin()) + 1;
        }
    }

    // Every event played from `from` on came after the output was switched on, while it was on.
    void expect_played_only_on_an_output_switched_on(std::size_t from) const {
        const std::vector<sim::OutputEvent> record = bench->output_record(kSource);
        bool on = false;
        int played = 0;
        for (std::size_t i = from; i < record.size(); ++i) {
            const sim::OutputEvent& e = record[i];
            if (e.shape == "on") on = true;
            else if (e.shape == "off") on = false;
            else if (plays(e)) {
                EXPECT_TRUE(on) << "played with the output not switched on again: " << e.line();
                ++played;
            }
        }
        if (win_ != Win::inrush_eval && win_ != Win::im_meas) {
            EXPECT_GT(played, 0);
        }
    }
};

TEST_P(SourceRecovery, AfterALossOnlyAWholeSetUpAndAConfirmedOutputPlayAgain) {
    const Outage outage = std::get<1>(GetParam());
    const RecoveryCase& c = recovery_case();
    start_lab(c.win, c.scale, c.lab);
    // An external unit measures the flicker simulation: what the analyser is left doing after a
    // fault is not this table's matter, the source's recovery is.
    ASSERT_NO_FATAL_FAILURE(open_ready(true));
    ASSERT_TRUE(begin_and_play(c.begin, 0)) << "the first run plays; " << boxes_said();
    ASSERT_TRUE(g_source_output_on);
    const std::size_t record_before_loss = bench->output_record(kSource).size();
    const std::set<std::string> phases_before = phases_played(0, record_before_loss);
    boxes.clear();

    const std::size_t commands_at_loss = bench->commands(kSource).size();
    if (outage == Outage::kill_and_restart) bench->kill_device(kSource);
    else bench->set_fault(kSource, {.kind = sim::FaultKind::drop, .times = 1});
    ASSERT_TRUE(wait_until([this] { return run_over() && lost_messages() > 0; })) << "the run goes on";
    deliver_posted();
    ASSERT_EQ(lost_messages(), 1);
    const std::string said = std::find_if(boxes.begin(), boxes.end(), [](const auto& b) {
                                 return b.caption == "Connection Failed";
                             })->text;
    // Behind the message the output is already shown unknown, and the status line says what the
    // source needs; both stay so until Start Source.
    const std::string unknown = c.capitals ? "ON?" : "On?";
    const int status = status_line(c.win);
    const std::string needs = status ? "AC Source needs Start Source" : "";
    EXPECT_EQ(shown_behind_message_, unknown + " / " + needs);
    if (status) {
        EXPECT_EQ(text(status), needs);
    }
    // The source is tried once on a new connection and told to stop what it plays.
    if (outage == Outage::drop_once) {
        EXPECT_NE(said.find(source_stop_outcome_text(true)), std::string::npos) << said;
        const std::vector<std::string> commands = bench->commands(kSource);
        EXPECT_NE(std::find(commands.begin() + static_cast<long>(commands_at_loss), commands.end(), c.stop_word),
                  commands.end());
        // Found stopped: it plays nothing more while the window waits, for three seconds of its time.
        const std::size_t stopped_at = bench->output_record(kSource).size();
        const double waited_from = bench->bench_ms();
        ASSERT_TRUE(wait_until([this, waited_from] { return bench->bench_ms() > waited_from + 3000.0; }));
        EXPECT_FALSE(plays_since(stopped_at)) << record_text();
    } else {
        EXPECT_NE(said.find(source_stop_outcome_text(false)), std::string::npos) << said;
        bench->restart_device(kSource);
    }

    // The output is unknown: shown so, with Start Source offered and no run begun before it.
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(text(c.indicator), c.capitals ? "ON?" : "On?");
    if (c.previous_clear_next) {
        command(c.win == Win::fvar ? 19503 : 19404);
        command(c.win == Win::fvar ? 19502 : 19403);
    }
    if (c.start_source) {
        EXPECT_TRUE(enabled(c.start_source));
        EXPECT_FALSE(enabled(c.begin)) << "Begin before Start Source";
    }
    if (outage == Outage::kill_and_restart) {
        EXPECT_TRUE(platform::render_window_png(window(), std::string(c.name) + "_output_unknown.png"));
    }

    // Going on as the window offers: Start Source, then Begin.
    const std::size_t record_from = bench->output_record(kSource).size();
    const std::size_t commands_from = bench->commands(kSource).size();
    boxes.clear();
    if (c.start_source) {
        command(c.start_source);
        EXPECT_TRUE(g_source_output_on) << boxes_said();
        EXPECT_EQ(text(c.indicator), c.capitals ? "ON" : "On");
    }
    ASSERT_TRUE(begin_and_play(c.begin, record_from)) << boxes_said() << record_text();
    EXPECT_EQ(lost_messages(), 0);
    expect_setup_before_output_on(commands_from);
    expect_switched_on_at_the_tests_supply(record_from);
    expect_played_only_on_an_output_switched_on(record_from);
    // The events play only on phases they played on before the loss: a one-phase test stays on
    // its phase, not on every phase of the three-phase source.
    for (const std::string& phase : phases_played(record_from, bench->output_record(kSource).size())) {
        EXPECT_TRUE(phases_before.count(phase)) << phase << " was not played on before the loss\n" << record_text();
    }
}

// Close after a loss tries the source, switched on again meanwhile, on a new connection: the
// output goes off and is confirmed so, with no message that it could not be.
class CloseAfterLoss : public SourceRecovery {};

TEST_P(CloseAfterLoss, SwitchesTheRestartedSourceOff) {
    const RecoveryCase& c = recovery_case();
    start_lab(c.win, c.scale, c.lab);
    ASSERT_NO_FATAL_FAILURE(open_ready(true));
    ASSERT_TRUE(begin_and_play(c.begin, 0)) << boxes_said();
    bench->kill_device(kSource);
    ASSERT_TRUE(wait_until([this] { return run_over() && lost_messages() > 0; }));
    deliver_posted();
    bench->restart_device(kSource);
    const std::size_t commands_from = bench->commands(kSource).size();
    boxes.clear();
    SendMessageA(window(), WM_CLOSE, 0, 0);
    deliver_posted();
    const std::vector<std::string> commands = bench->commands(kSource);
    EXPECT_NE(std::find(commands.begin() + static_cast<long>(commands_from), commands.end(), "Output,off"),
              commands.end());
    for (const auto& b : boxes) EXPECT_NE(b.text, "Unable to turn off source output, connection failed");
    EXPECT_FALSE(g_source_output_on);
    EXPECT_FALSE(g_source_output_unknown) << "the output confirmed off";
}

INSTANTIATE_TEST_SUITE_P(Bench, SourceRecovery,
                         testing::Combine(testing::ValuesIn(kRecoveryCases),
                                          testing::Values(Outage::kill_and_restart, Outage::drop_once)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Outage::kill_and_restart ? "KilledAndRestarted"
                                                                                         : "DroppedPlaysOn");
                         });

INSTANTIATE_TEST_SUITE_P(Bench, CloseAfterLoss,
                         testing::Combine(testing::ValuesIn(kRecoveryCases), testing::Values(Outage::kill_and_restart)),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name); });

// ---- The output comes on at the test's own supply

// Where the test's supply came from: typed on the window's set-up, or a saved test opened from the
// Welcome page and reconnected to the source.
enum class Origin { typed, loaded };

struct SupplyCase {
    Win win;
    const char* name;
    double scale;
    const char* lab;
    int start;            // Start Source, or the Start that switches the source on itself
    bool (*save)(const char*);  // the window's test file; null where it has none
    bool dc;              // a DC output: its level read back as a DC level
    bool selects_phases;  // the phases its sequences act on go to the source
};

const SupplyCase kSupplyCases[] = {
    {Win::dips, "Dips", 40.0, "", 18290, testfile_save_dips, false, false},
    {Win::dc_dips, "DcDips", 40.0, "", 18587, testfile_save_dc_dips, true, false},
    {Win::dc_ripple, "DcRipple", 40.0, "", 19321, testfile_save_dc_ripple, true, false},
    {Win::ih, "Interharmonics413", 40.0, "", 18949, testfile_save_ih, false, true},
    {Win::vfluct, "VoltageFluctuation", 100.0, "", 19453, testfile_save_vfluct, false, true},
    {Win::fvar, "FrequencyVariation", 100.0, "", 19551, testfile_save_fvar, false, true},
    {Win::flicker_sim, "FlickerSimulation", 10.0, "", FSIM_START, nullptr, false, false},
    {Win::inrush_eval, "InrushEvaluation", 30.0, "eut inrush power=100 peak=3 decay=100 on=2 off=0\n",
     ID_INRUSH_EVAL_START, nullptr, false, false},
    {Win::im_meas, "ImMeasurement", 100.0, "eut resistive power=1000\n", 19208, nullptr, false, false},
};

struct SupplyRun {
    SupplyCase window;
    Origin origin;
    double volts;  // Un, or the DC level
    double hertz;
};

void PrintTo(const SupplyRun& r, std::ostream* os) { *os << r.window.name; }

// Every window typed at 100 V and at 230 V, and the windows with test files loaded at each; the
// flicker simulation plays one of its two fixed supplies.
std::vector<SupplyRun> supply_runs() {
    std::vector<SupplyRun> runs;
    for (const SupplyCase& c : kSupplyCases) {
        for (Origin origin : {Origin::typed, Origin::loaded}) {
            if (origin == Origin::loaded && !c.save) continue;
            if (c.win == Win::flicker_sim) {
                runs.push_back({c, origin, 120.0, 60.0});
                runs.push_back({c, origin, 230.0, 50.0});
            } else {
                runs.push_back({c, origin, 100.0, 50.0});
                runs.push_back({c, origin, 230.0, 50.0});
            }
        }
    }
    return runs;
}

class SupplyAtSwitchOn : public SourceWindowOnBench, public testing::WithParamInterface<SupplyRun> {
protected:
    // The window opened and its supply typed where the engineer types it, up to Start Source.
    void set_up_typed(double volts, double hertz) {
        const std::string typed = std::to_string(static_cast<int>(volts));
        switch (win_) {
        case Win::dips:
            open_window(KIND_DIPS_2004, WIZARD_STEP_DIPS);
            command(18153);
            type_text(18162, typed.c_str());
            command(18196);
            command(18154);
            break;
        case Win::dc_dips:
            open_window(KIND_DC_DIPS, WIZARD_STEP_DC_DIPS);
            type_text(18408, typed.c_str());
            command(18404);
            break;
        case Win::dc_ripple:
            open_window(KIND_DC_RIPPLE, WIZARD_STEP_DC_RIPPLE);
            type_text(19305, typed.c_str());
            break;
        case Win::ih:
            open_window(KIND_HARM_IMMUNITY, WIZARD_STEP_HARMONICS_IMMUNITY);
            choose(18724, IH_CLASS_1);
            type_text(18732, typed.c_str());
            for (int page = 0; page < 3; ++page) command(18703);
            break;
        case Win::vfluct:
            open_window(KIND_VOLT_FLUCT, WIZARD_STEP_VOLTAGE_FLUCTUATION);
            type_text(19434, typed.c_str());
            command(19403);
            break;
        case Win::fvar:
            open_window(KIND_FREQ_VAR, WIZARD_STEP_FREQUENCY_VARIATION);
            type_text(19533, typed.c_str());
            command(19502);
            break;
        case Win::flicker_sim:
            open_ready(true);
            g_flicker_simulation_settings.output_index = hertz == 60.0 ? 1 : 0;
            break;
        case Win::inrush_eval:
        case Win::im_meas:
            g_source_settings.voltage_v = volts;
            g_source_settings.frequency_hz = hertz;
            open_ready();
            break;
        }
    }

    // The typed test saved, the window closed, and the test file opened from the Welcome page
    // with the source reconnected through the Connect dialog.
    void reopen_from_file(const SupplyCase& c) {
        if (win_ == Win::dc_ripple) {
            ASSERT_TRUE(dcripple_validate(window()));  // as Start Source takes it
        }
        const std::string path = data_dir_ + "/supply_test.vovava";
        ASSERT_TRUE(c.save(path.c_str()));
        SendMessageA(window(), WM_CLOSE, 0, 0);
        deliver_posted();
        forget_supply();
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return r.caption == "Reconnect" ? IDYES : IDOK;
        });
        with_dialog(
            "Connect", [](HWND dialog) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1027, BN_CLICKED), 0); },
            [path] {
                wizard_set_step(WIZARD_STEP_WELCOME);
                return page_command(WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>(path.c_str()));
            });
        deliver_posted();
        ASSERT_TRUE(IsWindowVisible(window())) << boxes_said();
        ASSERT_TRUE(g_source_link.connected);
    }

    // Only the file can give the supply back.
    void forget_supply() {
        for (DipsConfig& config : g_dips_configs) config.nominal_voltage = 0.0;
        g_dcdips_setup.dc_voltage = 0.0;
        g_dcripple_settings.dc_voltage = 0.0;
        g_immunity_settings.nominal_voltage = 0.0;
        g_vfluct_settings.nominal_voltage = 0.0;
        g_fvar_settings.nominal_voltage = 0.0;
    }

    // From the last reset the source got before its output came on: the supply programmed and
    // read back, the phases where the window selects them, and the output switched on at the
    // test's level and frequency, as the output record has it.
    void expect_supply_before_output_on(const SupplyCase& c, double volts, double hertz) const {
        const std::vector<std::string> sent = bench->commands(kSource);
        const auto on = std::find(sent.rbegin(), sent.rend(), "Output,on");
        ASSERT_NE(on, sent.rend()) << boxes_said();
        const auto reset = std::find_if(on, sent.rend(), [](const std::string& command) {
            return command == "*RST" || command == "program,recall,0";
        });
        const std::vector<std::string> between(reset.base(), on.base() - 1);
        const auto amplitude = std::find_if(between.rbegin(), between.rend(), [](const std::string& command) {
            return command.rfind("amplitude,ch1a,", 0) == 0;
        });
        ASSERT_NE(amplitude, between.rend()) << testing::PrintToString(between);
        char wanted[64];
        std::snprintf(wanted, sizeof wanted, "amplitude,ch1a,%0.2f", volts);
        EXPECT_EQ(*amplitude, wanted) << testing::PrintToString(between);
        std::snprintf(wanted, sizeof wanted, "Frequency,%0.2f", hertz);
        EXPECT_NE(std::find(between.begin(), between.end(), wanted), between.end()) << testing::PrintToString(between);
        const char* read_back = c.dc && c.win == Win::dc_dips ? "config,71?" : "config,39?";
        EXPECT_NE(std::find(amplitude.base(), between.end(), read_back), between.end())
            << read_back << " after the level: " << testing::PrintToString(between);
        if (c.selects_phases) {
            EXPECT_NE(std::find(between.begin(), between.end(), "config,119,0"), between.end())
                << testing::PrintToString(between);
        }

        const std::vector<sim::OutputEvent> record = bench->output_record(kSource);
        const auto switched = std::find_if(record.rbegin(), record.rend(),
                                           [](const sim::OutputEvent& e) { return e.shape == "on"; });
        ASSERT_NE(switched, record.rend()) << record_text();
        EXPECT_NEAR(switched->volts, volts, 0.005) << record_text();
        EXPECT_NEAR(switched->frequency, c.dc ? 0.0 : hertz, 0.005) << record_text();
        EXPECT_NEAR(bench->device_state(kSource).amplitude[0], volts, 0.005);
    }
};

// The test's voltage, frequency and phases go to the source and are read back after its last
// reset and before its output comes on, whether the test was typed or loaded: a test of 100 V
// equipment never comes on at the 230 V a reset leaves.
TEST_P(SupplyAtSwitchOn, TheOutputComesOnAtTheTestsOwnSupply) {
    const SupplyRun& run = GetParam();
    start_lab(run.window.win, run.window.scale, run.window.lab);
    ASSERT_NO_FATAL_FAILURE(set_up_typed(run.volts, run.hertz));
    if (run.origin == Origin::loaded) {
        ASSERT_NO_FATAL_FAILURE(reopen_from_file(run.window));
    }
    boxes.clear();
    command(run.window.start);
    deliver_posted();
    EXPECT_TRUE(g_source_output_on) << boxes_said();
    EXPECT_TRUE(boxes.empty()) << boxes_said();
    expect_supply_before_output_on(run.window, run.volts, run.hertz);
}

INSTANTIATE_TEST_SUITE_P(Bench, SupplyAtSwitchOn, testing::ValuesIn(supply_runs()), [](const auto& info) {
    const SupplyRun& r = info.param;
    return std::string(r.window.name) + (r.origin == Origin::typed ? "Typed" : "Loaded") +
           std::to_string(static_cast<int>(r.volts)) + "V";
});

// ---- A run begins only on an output confirmed on

struct UnconfirmedCase {
    Win win;
    const char* name;
    double scale;
    const char* lab;
    int start;
};

const UnconfirmedCase kUnconfirmedCases[] = {
    {Win::flicker_sim, "FlickerSimulation", 10.0, "", FSIM_START},
    {Win::inrush_eval, "InrushEvaluation", 30.0, "eut inrush power=100 peak=3 decay=100 on=2 off=0\n",
     ID_INRUSH_EVAL_START},
    {Win::im_meas, "ImMeasurement", 100.0, "eut resistive power=1000\n", 19208},
    {Win::dips, "Dips", 40.0, "", 18290},
};

void PrintTo(const UnconfirmedCase& c, std::ostream* os) { *os << c.name; }

class UnconfirmedOutput : public SourceWindowOnBench, public testing::WithParamInterface<UnconfirmedCase> {};

// Relays that never close: the switch-on is not confirmed, says so, and nothing is run or judged
// on the output; the windows whose Start switches the source on go back to idle.
TEST_P(UnconfirmedOutput, StartsNoRun) {
    const UnconfirmedCase& c = GetParam();
    start_lab(c.win, c.scale, c.lab);
    bench->set_fault(kSource, {.kind = sim::FaultKind::replace, .word = "relay", .text = "0,0,0"});
    if (c.win == Win::dips) {
        open_window(KIND_DIPS_2004, WIZARD_STEP_DIPS);
        command(18154);
    } else {
        ASSERT_NO_FATAL_FAILURE(open_ready(true));
    }
    boxes.clear();
    command(c.start);
    deliver_posted();
    EXPECT_NE(std::find_if(boxes.begin(), boxes.end(),
                           [](const auto& b) { return b.text == "Unable to turn on source output, connection failed"; }),
              boxes.end())
        << boxes_said();
    EXPECT_FALSE(g_source_output_on);
    switch (c.win) {
    case Win::flicker_sim:
        EXPECT_EQ(g_flicker_sim_state, FSIM_IDLE);
        EXPECT_EQ(g_flicker_sim_run.thread, nullptr);
        break;
    case Win::inrush_eval:
        EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_IDLE);
        EXPECT_EQ(g_inrush_eval_run.thread, nullptr);
        break;
    case Win::im_meas:
        EXPECT_EQ(g_im_meas_state, IM_MEAS_IDLE);
        EXPECT_EQ(g_im_meas_thread.load(), nullptr);
        break;
    default:
        // Start Source leaves the event waiting for it, with Run off.
        EXPECT_EQ(g_dips_run_state, 0);
        EXPECT_FALSE(enabled(18291));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Bench, UnconfirmedOutput, testing::ValuesIn(kUnconfirmedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
