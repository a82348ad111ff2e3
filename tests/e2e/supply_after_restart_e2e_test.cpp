// The tests that play the supply of the wizard's AC-source page, switched on after the bench's
// source was restarted (back at its power-on 230 V 50 Hz, output off) while the test was set up for
// 120 V 60 Hz: a harmonics test with and without its settling countdown, a flicker test, the inrush
// test and the waveform capture. Each sends the test's supply and reads it back before the output
// comes on, so the output record shows the output on at 120 V 60 Hz and the run measures there; a
// source that does not take the supply is told, its output stays off and nothing runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "panes/inrush_data.h"
#include "panes/inrush_window.h"
#include "panes/waveform_analysis.h"
#include "panes/waveform_window.h"
#include "sim/bench.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_run.h"
#include "tests/e2e/bench_devices.h"
#include "tests/e2e/settled_filters.h"
#include "tests/e2e/test_window_bench.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

using bench_devices::kAnalyser;
using bench_devices::kSource;
constexpr std::uint64_t kDeadlineMs = 60000;
constexpr double kTestVolts = 120.0;
constexpr double kTestHertz = 60.0;

enum class Path { harmonics_settling, harmonics, flicker, inrush, waveform };

struct Case {
    Path run;
    const char* name;
};

const Case kCases[] = {
    {Path::harmonics_settling, "HarmonicsWithSettling"},
    {Path::harmonics, "HarmonicsWithoutSettling"},
    {Path::flicker, "Flicker"},
    {Path::inrush, "Inrush"},
    {Path::waveform, "WaveformCapture"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using test_window_bench::continue_after_settling;

class SupplyAfterRestart : public test_window_bench::Fixture, public testing::WithParamInterface<Case> {
protected:
    // The source room's boxes go through the window layer, where the test answers them.
    void SetUp() override {
        Fixture::SetUp();
        saved_ui = set_comms_ui(comms_window_ui());
    }

    void TearDown() override {
        giving_up = true;
        if (presser.joinable()) presser.join();
        if (bench) bench->clear_faults(kSource);
        switch (GetParam().run) {
        case Path::harmonics_settling:
        case Path::harmonics:
            g_harm_measure.running = false;
            harm_measure_thread_join();
            // The readings the run posted are taken while it still holds them: after the clear a
            // first reading would look like equipment not found and restart the run.
            deliver_posted();
            harm_test_clear(ui_wizard_test_window(), false);
            g_harm_results_final = false;
            break;
        case Path::flicker:
            if (g_flicker_measure.thread) SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_RUN_ENDED, 1);
            flicker_test_clear(ui_wizard_test_window(), false);
            g_flicker_run_state = FLICKER_IDLE;
            g_flicker_filter_step = nullptr;
            break;
        case Path::inrush:
            wait_until([] { return IsWindowEnabled(ui_find_control(ID_INRUSH_CLOSE)) && !g_inrush_run.thread; },
                       kDeadlineMs);
            inrush_reset(ui_inrush_window());
            ShowWindow(ui_inrush_window(), SW_HIDE);
            g_inrush_cycle = InrushCycle{};
            g_inrush_filter_step = nullptr;
            break;
        case Path::waveform:
            if (IsWindowVisible(ui_waveform_window())) SendMessageA(ui_waveform_window(), WM_CLOSE, 0, 0);
            harm_test_clear(ui_wizard_test_window(), false);
            break;
        }
        g_flicker_filter_done = false;
        g_test_exported = true;
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        comms_open_close(LINK_CLOSE, &g_source_link);
        g_source_link = ConnectionRecord{};
        g_source_output_on = false;
        g_source_settings = SourceSettings{};
        stop_bench();
        set_comms_ui(saved_ui);
        WizardFixture::TearDown();
    }

    // The bench's analyser and three-phase source on the program's links, the source's output
    // measured by the analyser; the test's own settings for the row; the source set up for 120 V
    // 60 Hz as Connect & Setup leaves it, then restarted.
    void set_up_and_restart_source() {
        bench = std::make_unique<sim::Bench>(
            sim::Scenario::parse("device LMQ5531\ndevice TQA30\neut resistive power=500\n"));
        bench->start();
        g_analyser_link = ConnectionRecord{};
        g_analyser_link.interface = LINK_LAN;
        std::strcpy(g_analyser_link.ip_address, bench->tcp_address(kAnalyser).c_str());
        g_analyser_link.model = MODEL_LMQ55;
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,1,2_170");
        g_analyser_link.connected = 1;
        tqa_source_over_lan(kSource);

        const Path run = GetParam().run;
        if (run == Path::flicker || run == Path::inrush) {
            flicker_settings(KIND_FLICKER_2013);
            g_flicker_filter_step = settled_filters::passed;
            g_inrush_filter_step = settled_filters::settled;
            g_inrush_cycle.length_ms = 4000;
        } else {
            harmonics_settings(KIND_HARM_2014, 1.0);
            if (run == Path::waveform) g_harmonics_settings.Class = HARM_CLASS_C_WAVEFORM;
        }
        g_source_settings = SourceSettings{};
        g_source_settings.using_source = 1;
        g_source_settings.frequency_hz = kTestHertz;
        g_source_settings.voltage_v = kTestVolts;
        g_source_settings.settling_ms = run == Path::harmonics_settling ? 1000.0 : 0.0;
        char error[kSourceErrorTextSize] = {};
        ASSERT_TRUE(source_setup(error)) << error;
        ASSERT_NEAR(bench->device_state(kSource).amplitude[0], kTestVolts, 0.005);

        bench->kill_device(kSource);
        bench->restart_device(kSource);
        ASSERT_NEAR(bench->device_state(kSource).amplitude[0], 230.0, 0.005);
        ASSERT_NEAR(bench->device_state(kSource).frequency, 50.0, 0.005);
        commands_before_start = bench->commands(kSource).size();
        record_before_start = bench->output_record(kSource).size();
    }

    // The row's window opened, ready to start: the wizard test window after the analyser's
    // set-up, the inrush window, or the waveform window over a Class C waveform test.
    void open() {
        const Path run = GetParam().run;
        if (run == Path::inrush) {
            inrush_window_open();
        } else {
            ASSERT_TRUE(wizard_begin_test(false));
            deliver_posted();
            if (run == Path::waveform) SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_WFA, 0);
        }
        deliver_posted();
    }

    // The row's Start pressed (Perform Analysis for the waveform capture).
    void start() {
        boxes.clear();
        switch (GetParam().run) {
        case Path::harmonics_settling:
            presser = continue_after_settling(giving_up);
            [[fallthrough]];
        case Path::harmonics:
            SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
            break;
        case Path::flicker:
            SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
            break;
        case Path::inrush:
            SendMessageA(ui_inrush_window(), WM_COMMAND, ID_INRUSH_START, 0);
            break;
        case Path::waveform:
            SendMessageA(ui_waveform_window(), WM_COMMAND, WAVEFORM_PERFORM_ANALYSIS, 0);
            break;
        }
        deliver_posted();
    }

    std::vector<std::string> source_commands_since_restart() const {
        const std::vector<std::string> all = bench->commands(kSource);
        return {all.begin() + static_cast<std::ptrdiff_t>(commands_before_start), all.end()};
    }

    std::vector<sim::OutputEvent> output_since_restart() const {
        const std::vector<sim::OutputEvent> all = bench->output_record(kSource);
        return {all.begin() + static_cast<std::ptrdiff_t>(record_before_start), all.end()};
    }

    std::string said() const {
        std::string text;
        for (const auto& b : boxes) text += b.caption + ": " + b.text + "\n";
        return text;
    }

    // The run went on at the output it switched on.
    bool run_under_way() const {
        switch (GetParam().run) {
        case Path::harmonics_settling:
        case Path::harmonics: return g_harm_run_state == HARM_RUNNING;
        case Path::flicker: return g_flicker_run_state == FLICKER_RUNNING;
        case Path::inrush: return g_inrush_summary.test_count == 1;
        case Path::waveform: {
            WaveformAnalysisBlock block;
            waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, block);
            return block.captured == 1;
        }
        }
        return false;
    }

    CommsUi saved_ui;
    std::atomic<bool> giving_up{false};
    wizard_test::AnsweredThread presser;
    std::size_t commands_before_start = 0;
    std::size_t record_before_start = 0;
};

// The supply goes to the source and is read back before its output comes on, and the output comes
// on at it: the test runs at 120 V 60 Hz, not at what the restart left.
TEST_P(SupplyAfterRestart, TheOutputComesOnAtTheTestsSupply) {
    ASSERT_NO_FATAL_FAILURE(set_up_and_restart_source());
    ASSERT_NO_FATAL_FAILURE(open());
    start();
    for (const auto& b : boxes) EXPECT_NE(b.caption, "Setup Failed") << said();
    EXPECT_TRUE(run_under_way()) << said();

    const std::vector<std::string> sent = source_commands_since_restart();
    const auto on = std::find(sent.begin(), sent.end(), "Output,on");
    ASSERT_NE(on, sent.end()) << testing::PrintToString(sent);
    const std::vector<std::string> before_on(sent.begin(), on);
    for (const char* wanted : {"Frequency,60.00", "amplitude,ch1a,120.00", "config,38?", "config,39?"})
        EXPECT_NE(std::find(before_on.begin(), before_on.end(), wanted), before_on.end())
            << wanted << " before the output came on: " << testing::PrintToString(before_on);

    std::string record;
    for (const sim::OutputEvent& e : output_since_restart()) record += e.line() + "\n";
    const std::vector<sim::OutputEvent> played = output_since_restart();
    const auto switched = std::find_if(played.begin(), played.end(), [](const auto& e) { return e.shape == "on"; });
    ASSERT_NE(switched, played.end()) << record;
    EXPECT_NEAR(switched->volts, kTestVolts, 0.005) << record;
    EXPECT_NEAR(switched->frequency, kTestHertz, 0.005) << record;

    if (GetParam().run == Path::harmonics || GetParam().run == Path::harmonics_settling) {
        wait_until([] { return g_harm_live_test.record_count >= 1; }, kDeadlineMs);
        EXPECT_NEAR(g_harm_live_test.maximum[0].values[HV_VOLTAGE_RMS], kTestVolts, 2.0)
            << "the analyser measured the test's supply";
    }
}

// A source that reads back another supply than the test's: the engineer is told, the output never
// comes on, and nothing is run or measured.
TEST_P(SupplyAfterRestart, ASupplyThatDoesNotTakeLeavesTheOutputOffAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(set_up_and_restart_source());
    sim::Fault other_supply;
    other_supply.kind = sim::FaultKind::replace;
    other_supply.word = "config";
    other_supply.text = "50";
    bench->set_fault(kSource, other_supply);
    ASSERT_NO_FATAL_FAILURE(open());
    const std::size_t analyser_commands = bench->commands(kAnalyser).size();
    start();

    const auto refused = std::find_if(boxes.begin(), boxes.end(), [](const auto& b) {
        return b.caption == "Setup Failed" && b.text == "Unable to setup source, restart the source and try again";
    });
    EXPECT_NE(refused, boxes.end()) << said();
    EXPECT_FALSE(g_source_output_on);
    EXPECT_FALSE(bench->device_state(kSource).output_on);
    const std::vector<std::string> sent = source_commands_since_restart();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Output,on"), 0) << testing::PrintToString(sent);
    for (const sim::OutputEvent& e : output_since_restart()) EXPECT_NE(e.shape, "on") << e.line();
    EXPECT_FALSE(run_under_way());

    // The analyser was not started on a run either.
    const std::vector<std::string> asked = bench->commands(kAnalyser);
    for (std::size_t i = analyser_commands; i < asked.size(); ++i) {
        std::string word = asked[i];
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(word, "START") << i;
        EXPECT_NE(word, "*TRG") << i;
    }
    switch (GetParam().run) {
    case Path::inrush:
        EXPECT_TRUE(IsWindowEnabled(ui_find_control(ID_INRUSH_START)));
        EXPECT_TRUE(IsWindowEnabled(ui_find_control(ID_INRUSH_CLOSE)));
        break;
    case Path::flicker: EXPECT_EQ(g_flicker_run_state, FLICKER_IDLE); break;
    default: break;
    }
}

INSTANTIATE_TEST_SUITE_P(Bench, SupplyAfterRestart, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
