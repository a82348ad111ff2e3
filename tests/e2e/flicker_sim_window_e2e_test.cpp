// The flicker simulation window against the bench's analyser and AC source on the test time
// scale: runs to the analyser's Pst and its verdict at both outputs, the modulation the source
// played, an external unit's timed run, Cancel in the middle of a run, runs one after another
// with the analyser stopped after each, and the exports of a finished run read back as their
// readers would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/countdown.h"
#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "immunity/flicker_sim_window.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "export/export_job.h"
#include "platform/automation/automation.h"
#include "wizard/eut_details.h"
#include "tests/wizard/wizard_fixture.h"
#include "tests/e2e/settled_filters.h"
#include "testrun/processing_filters.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

namespace {

namespace fs = std::filesystem;

// A Pst period of one minute takes three seconds.
constexpr double kFsimScale = 20.0;
// Wall time: a loaded machine slows the bench's lab, and the bench's clock waits for it.
constexpr std::chrono::seconds kRunDeadline{180};
// The run's pause between two status polls of the analyser.
constexpr double kFsimPollPauseMs = 200.0;

class FlickerSimOnBench : public wizard_test::WizardFixture {
protected:
    void TearDown() override {
        if (g_flicker_sim_state == FSIM_RUNNING) press(FSIM_START);
        wait_until([] { return g_flicker_sim_run.thread == nullptr && g_flicker_sim_run.thread_done; });
        if (IsWindowVisible(ui_flicker_sim_window())) SendMessageA(ui_flicker_sim_window(), WM_CLOSE, 0, 0);
        deliver_posted();
        g_fsim_filter_step = nullptr;
        platform::set_time_scale(1.0);
        set_comms_ui(saved_ui_);
        g_lan_timeout_ms = 5000;
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_source_link);
        g_analyser_link = ConnectionRecord{};
        g_source_link = ConnectionRecord{};
        g_source_output_on = false;
        g_flicker_simulation_settings = {};
        if (bench) bench->stop();
        WizardFixture::TearDown();
    }

    // The bench's analyser and single-phase source on their links; the window opened as the
    // wizard opens it, after the analyser's set-up when the analyser measures.
    void open(int output, int pst, bool external_unit = false, const char* source = "TQA02") {
        wire_bench(source);
        g_flicker_simulation_settings = {pst, output, static_cast<std::uint8_t>(external_unit ? 1 : 0)};
        g_test_kind = KIND_FLICKER_SIMULATION;
        g_fsim_filter_step = settled_filters::settled;
        enter();
        ASSERT_TRUE(IsWindowVisible(ui_flicker_sim_window()));
    }

    // The bench's analyser and `source` on their links, under the time scale.
    void wire_bench(const char* source = "TQA02") {
        sim::BenchOptions options;
        options.time_scale = kFsimScale;
        sim::Scenario scenario = sim::Scenario::with_devices({"LMQ5531", source});
        scenario.devices[0].faults = analyser_faults;
        bench = std::make_unique<sim::Bench>(scenario, options);
        bench->start();
        platform::set_time_scale(kFsimScale);
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 1000;
        immunity_bench::wire(g_analyser_link, *bench, 0, MODEL_LMQ55);
        immunity_bench::wire(g_source_link, *bench, 1,
                             std::string(source) == "TQA30" ? MODEL_TQA_THREE_PHASE : MODEL_TQA_SINGLE_PHASE);
    }

    // The wizard's step into the window, its analyser set-up timed in program milliseconds.
    void enter() {
        const std::uint64_t before = clock_ms();
        wizard_set_step(WIZARD_STEP_FLICKER_SIMULATION);
        setup_ms = clock_ms() - before;
        deliver_posted();
    }

    // The window closed and opened again on the same bench, both devices connected again as the
    // wizard leaves them.
    void close_and_reopen() {
        SendMessageA(ui_flicker_sim_window(), WM_CLOSE, 0, 0);
        deliver_posted();
        ASSERT_FALSE(IsWindowVisible(ui_flicker_sim_window()));
        immunity_bench::wire(g_analyser_link, *bench, 0, MODEL_LMQ55);
        immunity_bench::wire(g_source_link, *bench, 1, MODEL_TQA_SINGLE_PHASE);
        enter();
    }

    // The analyser's last START was followed by a STOP: it measures no more.
    bool analyser_stopped() const {
        const std::vector<std::string> sent = bench->commands(0);
        std::size_t start = 0, stop = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (sent[i] == "START") start = i + 1;
            if (sent[i] == "STOP") stop = i + 1;
        }
        return start > 0 && stop > start;
    }

    static LRESULT press(int id) { return SendMessageA(ui_flicker_sim_window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    static std::string text(int id) {
        char out[256] = {};
        GetWindowTextA(ui_find_control(id), out, sizeof out);
        return out;
    }

    template <typename Condition>
    static bool wait_until(Condition done) {
        const auto end = std::chrono::steady_clock::now() + kRunDeadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            deliver_posted();
            Sleep(5);
        }
        deliver_posted();
        return true;
    }

    static bool finished() { return g_flicker_sim_state == FSIM_FINISHED && g_flicker_sim_run.thread == nullptr; }

    int count_of(std::size_t device, const std::string& command) const {
        int n = 0;
        for (const std::string& c : bench->commands(device)) n += c == command;
        return n;
    }

    // The levels the source played on phase 1 while the modulation ran, in order.
    std::vector<sim::OutputEvent> played_steps() const {
        std::vector<sim::OutputEvent> out;
        for (const sim::OutputEvent& e : bench->output_record(1))
            if (e.shape == "step" && (e.phase == "PH1" || e.phase == "ALL")) out.push_back(e);
        return out;
    }

    std::unique_ptr<sim::Bench> bench;
    std::vector<sim::Fault> analyser_faults;
    std::uint64_t setup_ms = 0;
    CommsUi saved_ui_ = comms_ui();
};

// Both outputs run to the analyser's end of measurement: the source alternates the two levels of
// the modulation, and the analyser's Pst of it lies in the band around the expected value.
TEST_F(FlickerSimOnBench, EachOutputRunsToTheAnalysersPstAndItsVerdict) {
    const struct {
        int output, pst;
        double volts, lowered, hertz, step_ms;
    } cases[] = {
        {0, 0, 230.0, 228.333, 50.0, 550.0},
        {1, 2, 120.0, 119.495, 60.0, 65 * 500.0 / 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        open(c.output, c.pst);
        EXPECT_EQ(text(19006), fsim_output_text(c.output));
        EXPECT_EQ(text(19010), fsim_pst_text(c.pst));
        EXPECT_EQ(count_of(0, "resolu,binary"), 1);
        EXPECT_EQ(count_of(0, "IEC610,VOLTAG,NONE,38,1"), 1);
        press(FSIM_START);
        EXPECT_EQ(g_flicker_sim_state, FSIM_RUNNING);
        EXPECT_EQ(text(FSIM_START), "Cancel");
        EXPECT_EQ(text(19008), "On");
        EXPECT_TRUE(IsWindowVisible(ui_find_control(19014)));
        ASSERT_TRUE(wait_until(finished));

        const double expected = fsim_expected_pst(c.pst);
        const double final_pst = std::strtod(text(19016).c_str(), nullptr);
        EXPECT_NEAR(final_pst, expected, 0.05 * expected) << text(19016);
        EXPECT_DOUBLE_EQ(g_flicker_sim_final_pst, final_pst);
        EXPECT_EQ(text(19018), "Pass");
        EXPECT_TRUE(IsWindowVisible(ui_find_control(19018)));
        EXPECT_TRUE(IsWindowVisible(ui_find_control(19016)));
        EXPECT_FALSE(IsWindowVisible(ui_find_control(19014)));
        EXPECT_EQ(text(FSIM_START), "Clear");
        EXPECT_EQ(text(19008), "Off");
        for (const auto& b : boxes) ADD_FAILURE() << "a box was shown: " << b.caption << ": " << b.text;
        EXPECT_FALSE(g_source_output_on);
        EXPECT_NE(g_test_date.tm_mday, 0);

        // The source played the two levels in turn, each for its half-periods.
        const std::vector<sim::OutputEvent> steps = played_steps();
        ASSERT_GE(steps.size(), 20u);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_NEAR(steps[i].volts, i % 2 == 0 ? c.volts : c.lowered, 0.0005) << i;
            EXPECT_NEAR(steps[i].duration_ms, c.step_ms, 0.01) << i;
            EXPECT_NEAR(steps[i].frequency, c.hertz, 1e-9) << i;
        }
        EXPECT_EQ(count_of(1, "sequence,start"), 2);
        EXPECT_EQ(count_of(1, "STOP"), 2);
        if (c.output == 0) platform::render_window_png(ui_flicker_sim_window(), "flicker_sim_finished.png");

        press(FSIM_START);  // Clear
        EXPECT_EQ(text(19016), "");
        EXPECT_FALSE(IsWindowVisible(ui_find_control(19018)));
        EXPECT_DOUBLE_EQ(g_flicker_sim_final_pst, 0.0);
        SendMessageA(ui_flicker_sim_window(), WM_CLOSE, 0, 0);
        deliver_posted();
        EXPECT_FALSE(IsWindowVisible(ui_flicker_sim_window()));
        EXPECT_EQ(g_analyser_link.connected, 0);
        EXPECT_EQ(g_source_link.connected, 0);
        bench->stop();
    }
}

// An external unit measures: the source plays for one minute, nothing goes to the analyser after
// the entry, and the export is allowed without a Pst.
TEST_F(FlickerSimOnBench, AnExternalUnitsRunLastsOneMinuteWithoutTheAnalyser) {
    open(0, 1, true);
    EXPECT_TRUE(bench->commands(0).empty());
    press(FSIM_START);
    EXPECT_FALSE(IsWindowVisible(ui_find_control(19014)));
    EXPECT_TRUE(IsWindowVisible(ui_find_control(19012)));
    const std::uint64_t started = clock_ms();
    ASSERT_TRUE(wait_until(finished));
    EXPECT_GE(clock_ms() - started, 60000u);
    EXPECT_TRUE(bench->commands(0).empty());
    EXPECT_FALSE(IsWindowVisible(ui_find_control(19016)));
    EXPECT_DOUBLE_EQ(g_flicker_sim_final_pst, 0.0);
    EXPECT_EQ(count_of(1, "STOP"), 2);
    EXPECT_FALSE(g_source_output_on);
    // The elapsed time last shown lies within a display tick of the minute.
    const std::string elapsed = text(19012);
    EXPECT_TRUE(elapsed == "00:00:59" || elapsed.rfind("00:01:0", 0) == 0) << elapsed;
}

// Cancel: Start stays disabled until the thread has stopped the modulation, then the output goes
// off and the window is idle; it never shows a finished run.
TEST_F(FlickerSimOnBench, CancelStopsTheSourceBeforeTheWindowIsIdleAgain) {
    open(0, 0);
    press(FSIM_EXPORT);  // nothing measured yet
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "There is no data to export");
    EXPECT_EQ(boxes[0].caption, "No Data");
    press(FSIM_START);
    ASSERT_TRUE(wait_until([] { return !g_flicker_sim_run.thread_done && g_flicker_sim_run.started; }));
    press(FSIM_START);  // Cancel
    EXPECT_EQ(g_flicker_sim_state, FSIM_IDLE);
    EXPECT_FALSE(IsWindowEnabled(ui_find_control(FSIM_START)));
    SendMessageA(ui_flicker_sim_window(), WM_CLOSE, 0, 0);  // ignored while the thread stops
    EXPECT_TRUE(IsWindowVisible(ui_flicker_sim_window()));
    ASSERT_TRUE(wait_until([] { return g_flicker_sim_run.thread == nullptr; }));
    EXPECT_TRUE(IsWindowEnabled(ui_find_control(FSIM_START)));
    EXPECT_EQ(g_flicker_sim_state, FSIM_IDLE);
    EXPECT_EQ(text(FSIM_START), "Start");
    EXPECT_FALSE(IsWindowVisible(ui_find_control(19016)));
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(count_of(1, "STOP"), 2);
    // The output went off after the modulation had stopped.
    const std::vector<std::string> source = bench->commands(1);
    std::size_t stop_at = 0, off_at = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == "STOP" && stop_at == 0) stop_at = i;
        if (source[i] == "Output,off") off_at = i;
    }
    EXPECT_GT(off_at, stop_at);
}

// A finished run stops the analyser's measurement, so a second Start in the same window runs to
// its own Pst and verdict as the first did.
TEST_F(FlickerSimOnBench, ASecondRunInTheSameWindowFinishesAsTheFirst) {
    open(0, 0);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        press(FSIM_START);
        ASSERT_EQ(g_flicker_sim_state, FSIM_RUNNING);
        ASSERT_TRUE(wait_until(finished));
        EXPECT_NEAR(std::strtod(text(19016).c_str(), nullptr), 1.0, 0.05) << text(19016);
        EXPECT_EQ(text(19018), "Pass");
        EXPECT_TRUE(analyser_stopped());
        press(FSIM_START);  // Clear
    }
    EXPECT_EQ(count_of(0, "START"), 12);
    EXPECT_EQ(count_of(0, "STOP"), 4);
    for (const auto& b : boxes) ADD_FAILURE() << "a box was shown: " << b.caption << ": " << b.text;
}

// Cancel stops the analyser's measurement with the source's modulation, so the window opened
// again sets the analyser up in its usual time.
TEST_F(FlickerSimOnBench, AfterCancelTheWindowOpensAgainInItsUsualSetUpTime) {
    open(0, 0);
    const int first_polls = count_of(0, "dav?");
    press(FSIM_START);
    ASSERT_TRUE(wait_until([] { return g_flicker_sim_run.started.load() != 0; }));
    press(FSIM_START);  // Cancel
    ASSERT_TRUE(wait_until([] { return g_flicker_sim_run.thread == nullptr; }));
    EXPECT_TRUE(analyser_stopped());
    bench->clear_exchanges();
    close_and_reopen();
    EXPECT_TRUE(IsWindowVisible(ui_flicker_sim_window()));
    // Program time stretches with a loaded machine, so the set-up is told from one that waited by
    // its polls: it finds the analyser's data as at the first entry; a wait for it runs out.
    EXPECT_LT(setup_ms, g_fsim_data_wait_ms);
    EXPECT_EQ(count_of(0, "dav?"), first_polls);
    for (const auto& b : boxes) ADD_FAILURE() << "a box was shown: " << b.caption << ": " << b.text;
}

// An analyser still measuring when the window opens (what a program ended in the middle of a run
// leaves) is stopped by the set-up rather than waited for, and then measures a run as usual. The
// bench's run ends with the window's choice of the application; its first status reply still shows
// it measuring, as an analyser slower to end the run would answer.
TEST_F(FlickerSimOnBench, TheSetUpStopsAnAnalyserLeftMeasuring) {
    open(0, 0);
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_send("START;START;\n", &g_analyser_link);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    bench->clear_exchanges();
    sim::Fault still_measuring;
    still_measuring.kind = sim::FaultKind::replace;
    still_measuring.word = "dav";
    still_measuring.text = "0";
    still_measuring.times = 1;
    bench->set_fault(0, still_measuring);
    close_and_reopen();
    ASSERT_TRUE(IsWindowVisible(ui_flicker_sim_window()));
    EXPECT_LT(setup_ms, g_fsim_data_wait_ms);
    const std::vector<std::string> sent = bench->commands(0);
    const auto stop = std::find(sent.begin(), sent.end(), "STOP");
    EXPECT_LT(stop, std::find(sent.begin(), sent.end(), "flicker")) << "stopped before it is set up";
    press(FSIM_START);
    ASSERT_TRUE(wait_until(finished));
    EXPECT_EQ(text(19018), "Pass");
    for (const auto& b : boxes) ADD_FAILURE() << "a box was shown: " << b.caption << ": " << b.text;
}

// An analyser that stops right after its application was chosen, and runs on much later with the
// replies it owed: the set-up says it failed within a minute, and the window does not open. A
// query's time-out of half a second is ten seconds of the set-up's time.
TEST_F(FlickerSimOnBench, ASetUpWhoseAnalyserFallsSilentFailsWithinAMinute) {
    constexpr std::uint64_t kRunsOnAfterMs = 70000;
    constexpr std::uint64_t kToldWithinMs = 60000;
    sim::Fault stops;
    stops.kind = sim::FaultKind::freeze;
    stops.word = "APPLIC";
    stops.times = 1;
    analyser_faults = {stops};
    wire_bench();
    g_lan_timeout_ms = 500;
    g_flicker_simulation_settings = {0, 0, 0};
    g_test_kind = KIND_FLICKER_SIMULATION;
    const std::uint64_t began = clock_ms();
    wizard_test::AnsweredThread runs_on([this, began] {
        while (clock_ms() < began + kRunsOnAfterMs) Sleep(100);
        bench->thaw_device(0);
    });
    enter();
    runs_on.join();
    ASSERT_TRUE(wait_until([this] { return count_of(0, "dav?") > 0; }));
    deliver_posted();

    EXPECT_LT(setup_ms, kToldWithinMs);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Setup Failed");
    EXPECT_FALSE(IsWindowVisible(ui_flicker_sim_window()));
    EXPECT_FALSE(g_analyser_link.is_open);
}

// An analyser slow to report data is asked no faster than the run's own pause between polls.
TEST_F(FlickerSimOnBench, TheSetUpPollsNoFasterThanTheRunsPause) {
    sim::Fault no_data;
    no_data.kind = sim::FaultKind::replace;
    no_data.word = "dav";
    no_data.text = "0";
    no_data.times = 8;
    analyser_faults = {no_data};
    open(0, 0);
    // Each poll is sent a pause after the reply to the one before it, so the bench receives two
    // polls in a row at least that far apart in wall time, however loaded the machine.
    const double pause_ms = kFsimPollPauseMs / kFsimScale;
    int in_a_row = 0;
    const sim::Exchange* last = nullptr;
    for (const sim::Exchange& e : bench->exchanges(0)) {
        if (e.direction != sim::Exchange::Direction::received) continue;
        if (e.text == "dav?" && last && last->text == "dav?") {
            ++in_a_row;
            const std::chrono::duration<double, std::milli> gap = e.time - last->time;
            EXPECT_GE(gap.count(), 0.9 * pause_ms) << "poll " << in_a_row;
        }
        last = &e;
    }
    EXPECT_GE(in_a_row, 7);
}

// The simulation's single-phase test on a three-phase source, which closes all its relays: the
// window shows the output on while the source's output is on, and off once it is off.
TEST_F(FlickerSimOnBench, OnAThreePhaseSourceTheStatusShowsTheOutputAsItIs) {
    open(0, 0, false, "TQA30");
    press(FSIM_START);
    ASSERT_TRUE(wait_until([] { return g_flicker_sim_run.started.load() != 0; }));
    EXPECT_TRUE(bench->device_state(1).output_on);
    EXPECT_EQ(text(19008), "On");
    for (const auto& b : boxes) ADD_FAILURE() << "a box was shown: " << b.caption << ": " << b.text;
    press(FSIM_START);  // Cancel
    ASSERT_TRUE(wait_until([] { return g_flicker_sim_run.thread == nullptr; }));
    EXPECT_FALSE(bench->device_state(1).output_on);
    EXPECT_EQ(text(19008), "Off");
}

// Export is offered only once a run has ended with something to report, never before or during
// a run; what it writes then carries a result in both reports: the window's verdict when the
// analyser measured, a plain "No Result" naming the external unit when one measured.
TEST_F(FlickerSimOnBench, ExportIsOfferedForAnEndedRunOnlyAndItsReportsAlwaysSayAResult) {
    const fs::path out = fs::temp_directory_path() / ("fsim_export_e2e_" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    const char* home = std::getenv("HOME");
    // The home and the reports are put back however the test ends.
    struct PutBack {
        fs::path out;
        std::string home;
        ~PutBack() {
            setenv("HOME", home.c_str(), 1);
            platform::reset_spreadsheet_install();
            fs::remove_all(out);
        }
    } put_back{out, home ? home : ""};
    setenv("HOME", out.c_str(), 1);
    platform::reset_spreadsheet_install();
    const struct {
        const char* name;
        bool external_unit;
        bool filters_skipped;
        const char* result;  // in both reports; the window's verdict when empty
    } cases[] = {{"analyser", false, false, ""},
                 {"analyser, its filter wait skipped", false, true, ""},
                 {"external unit", true, false, "No Result - External Unit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(0, 0, c.external_unit);
        if (c.filters_skipped) g_fsim_filter_step = [](CountdownTimer*) { return static_cast<int>(FILTERS_SKIPPED); };
        HWND export_button = ui_find_control(FSIM_EXPORT);
        EXPECT_FALSE(IsWindowEnabled(export_button)) << "before a run";
        press(FSIM_START);
        ASSERT_EQ(g_flicker_sim_state, FSIM_RUNNING);
        EXPECT_FALSE(IsWindowEnabled(export_button)) << "during the run";
        if (c.external_unit) {
            EXPECT_TRUE(platform::render_window_png(ui_flicker_sim_window(), "flicker_sim_external_running.png"));
        }
        ASSERT_TRUE(wait_until(finished));
        EXPECT_TRUE(IsWindowEnabled(export_button)) << "after the run";
        const std::string result = c.external_unit ? c.result : text(19018);
        ASSERT_FALSE(result.empty());
        // A run whose filters never settled is invalid: the window says so in the reports' words.
        EXPECT_EQ(result.rfind("INVALID - ", 0) == 0, c.filters_skipped) << result;
        if (c.filters_skipped) {
            EXPECT_TRUE(platform::render_window_png(ui_flicker_sim_window(), "flicker_sim_invalid_finished.png"));
        }

        ExportOptions options;
        const std::string stem = c.external_unit ? "External" : c.filters_skipped ? "Skipped" : "Analyser";
        const std::u16string wide = (out / (stem + ".xlsx")).u16string();
        std::copy(wide.begin(), wide.end(), options.excel_save_path);
        export_watch::Watch watch = export_watch::run(
            [&] { export_start_flicker_sim_excel(ui_flicker_sim_window(), 0, g_test_date, options); }, {});
        deliver_posted();
        EXPECT_EQ(watch.status, "Export Completed");
        const auto lines = automation_test::read_back((out / (stem + ".xlsx")).string());
        EXPECT_EQ(automation_test::cell_value(lines, "Caldrix Report!F39"), "s '" + result + "'");
        const std::string pdf = (out / (stem + ".pdf")).string();
        watch = export_watch::run(
            [&] { export_start_flicker_sim_pdf(ui_flicker_sim_window(), pdf.c_str(), g_test_date, options); }, {});
        deliver_posted();
        EXPECT_EQ(watch.status, "Export Completed");
        const std::string page = pdf_reading::pages(pdf).at(0);
        EXPECT_NE(pdf_reading::line_with(page, "Results").find(result), std::string::npos) << page;
        if (c.external_unit) {
            EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "flicker_sim_pdf_external_unit"));
        }

        press(FSIM_START);  // Clear
        EXPECT_FALSE(IsWindowEnabled(export_button)) << "after Clear";
        SendMessageA(ui_flicker_sim_window(), WM_CLOSE, 0, 0);
        deliver_posted();
        bench->stop();
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE((out / "External.xlsx").string());
}

// A finished run exported as the window's Export choices do it: the workbook read back and opened
// in a spreadsheet application, the PDF read as text and its page rendered. The reports carry the
// run's own date, not the one an earlier test of the session left.
TEST_F(FlickerSimOnBench, AFinishedRunExportsItsWorkbookAndItsPdf) {
    const fs::path out = fs::temp_directory_path() / ("fsim_e2e_" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    setenv("HOME", out.c_str(), 1);
    platform::reset_spreadsheet_install();
    g_eut_details = {};
    std::strcpy(g_eut_details.brand, "Lumen");
    std::strcpy(g_eut_details.serial, "0042");
    std::strcpy(g_eut_details.rated_voltage, "230V");
    std::strcpy(g_eut_details.notes, "First line\rSecond line");

    // What a voltage fluctuation test started at 07:40 on 3 February 2001 left behind.
    g_test_date = TestDate{};
    g_test_date.tm_year = 101;
    g_test_date.tm_mon = 1;
    g_test_date.tm_mday = 3;
    g_test_date.tm_hour = 7;
    g_test_date.tm_min = 40;
    open(0, 0);
    const TestDate before = test_date_local_now();
    press(FSIM_START);
    const TestDate after = test_date_local_now();
    ASSERT_TRUE(wait_until(finished));
    const std::string measured = text(19016), result = text(19018);
    ASSERT_FALSE(measured.empty());
    ASSERT_EQ(result, "Pass");
    const auto when = [](const TestDate& d) {
        return std::tuple(d.tm_year, d.tm_mon, d.tm_mday, d.tm_hour, d.tm_min, d.tm_sec);
    };
    EXPECT_LE(when(before), when(g_test_date));
    EXPECT_LE(when(g_test_date), when(after));
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, g_test_date, true);
    const std::string stamp = std::string(day) + " - " + time;

    ExportOptions options;
    const std::u16string wide = (out / "Simulation.xlsx").u16string();
    std::copy(wide.begin(), wide.end(), options.excel_save_path);
    export_watch::Watch watch =
        export_watch::run([&] { export_start_flicker_sim_excel(ui_flicker_sim_window(), 0, g_test_date, options); }, {});
    deliver_posted();
    EXPECT_EQ(watch.status, "Export Completed");
    const std::string book = (out / "Simulation.xlsx").string();
    const auto lines = automation_test::read_back(book);
    auto cell = [&](const std::string& at) {
        const std::string l = automation_test::line_of(lines, "cell Caldrix Report!" + at + " ");
        return l.empty() ? l : l.substr(l.find(' ', 20 + at.size()) + 1, l.find(" fmt=") - l.find(' ', 20 + at.size()) - 1);
    };
    EXPECT_EQ(cell("A1"), "s '" + stamp + "'");
    EXPECT_EQ(cell("E2"), "s 'Flicker PST Simulation'");
    EXPECT_EQ(cell("F7"), "s 'TQA02'");
    EXPECT_EQ(cell("F11"), "s 'LMQ5531'");
    EXPECT_EQ(cell("F19"), "s '0042'");
    EXPECT_EQ(cell("F21"), "s '230.000V'");
    EXPECT_EQ(cell("F26"), "s '50Hz at 230V'");
    EXPECT_EQ(cell("F27"), "n 1");
    const std::string measured_cell = cell("F28");
    ASSERT_EQ(measured_cell.substr(0, 2), "n ");
    EXPECT_DOUBLE_EQ(std::strtod(measured_cell.c_str() + 2, nullptr), std::strtod(measured.c_str(), nullptr));
    EXPECT_EQ(cell("F33"), "s 'First line\\nSecond line'");
    EXPECT_EQ(cell("F39"), "s '" + result + "'") << "the window's result";

    const std::string pdf = (out / "Simulation.pdf").string();
    watch = export_watch::run([&] { export_start_flicker_sim_pdf(ui_flicker_sim_window(), pdf.c_str(), g_test_date, options); },
                              {});
    deliver_posted();
    EXPECT_EQ(watch.status, "Export Completed");
    ASSERT_EQ(pdf_reading::page_count(pdf), 1);
    const std::string page = pdf_reading::pages(pdf)[0];
    SCOPED_TRACE(page);
    EXPECT_NE(page.find("Page 1/1"), std::string::npos);
    EXPECT_NE(page.find(stamp), std::string::npos);
    EXPECT_EQ(page.find("2001"), std::string::npos);
    EXPECT_NE(pdf_reading::line_with(page, "Measurement Equipment").find("Orvanta LMQ5531"), std::string::npos);
    EXPECT_NE(pdf_reading::line_with(page, "AC Source").find("Orvanta TQA02"), std::string::npos);
    EXPECT_NE(pdf_reading::line_with(page, "User Rated Voltage").find("230.000V"), std::string::npos);
    EXPECT_NE(pdf_reading::line_with(page, "Output").find("50Hz at 230V"), std::string::npos);
    EXPECT_NE(pdf_reading::line_with(page, "Simulated PST Value").find("1.000"), std::string::npos);
    EXPECT_NE(pdf_reading::line_with(page, "Measured PST Value").find(measured), std::string::npos);
    EXPECT_NE(page.find("Second line"), std::string::npos);
    EXPECT_NE(pdf_reading::line_with(page, "Results").find(result), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "flicker_sim_pdf"));
    const std::string checked = automation_test::check_workbook(book, true);
    setenv("HOME", saved_home.c_str(), 1);
    platform::reset_spreadsheet_install();
    g_eut_details = {};
    fs::remove_all(out);
    if (checked.find("office absent") == std::string::npos) {
        EXPECT_NE(checked.find("\noffice ok"), std::string::npos) << checked;
    }
}

} // namespace
