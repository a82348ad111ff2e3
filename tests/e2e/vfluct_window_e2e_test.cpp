// The voltage fluctuation window against the bench's AC source, on the test time scale: whole
// runs on a single-phase and a three-phase source, the source playing each staircase as the
// window uploaded it between the steady levels held a minute each; a single level run, cancelled
// and closed; Stop Source in the middle of a play; a test saved and reloaded.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "comms/source_output.h"
#include "sim/bench.h"
#include "tests/e2e/report_dates.h"
#include "tests/e2e/source_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/immunity/vfluct_window_fixture.h"
#include "tests/platform/automation_test_support.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

// Program and bench run this much faster than real time: a three-phase run of 22 minutes takes
// about 13 s.
constexpr double kVfluctScale = 100.0;

// The bench takes each command when it reads it, and a loaded machine can hold one on the way
// longer than the next; times between commands hold to within this much (test time).
constexpr double kVfluctArrivalJitterMs = 100.0 * kVfluctScale;

// One play of the source's sequence: the steps it began, when the stop came, and when its start
// and stop commands reached the bench in test time. The bench's clock stands still while the bench
// computes, which a loaded machine stretches; the arrivals are read on the real clock, scaled.
struct Play {
    std::vector<sim::OutputEvent> steps;
    double stop_ms = -1.0;
    double start_arrived_ms = -1.0;
    double stop_arrived_ms = -1.0;
};

class VfluctOnBench : public source_window_bench::OnBench<vfluct_test::VfluctWindowFixture> {
protected:
    void start_bench(const char* personality) { OnBench::start_bench(personality, kVfluctScale); }

    // The source's sequence plays in order, each ended by its stop.
    std::vector<Play> plays() const {
        std::vector<Play> out;
        bool open = false;
        for (const sim::OutputEvent& e : bench->output_record(0)) {
            if (e.shape == "stop" && open) out.back().stop_ms = e.time_ms;
            if (e.shape == "stop") open = false;
            if (e.shape != "step") continue;
            if (!open) out.emplace_back();
            open = true;
            out.back().steps.push_back(e);
        }
        // The n-th start began the n-th play; the first stop after it ended it.
        std::size_t play = 0;
        for (const sim::Exchange& x : bench->exchanges(0)) {
            if (x.direction != sim::Exchange::Direction::received || play >= out.size()) continue;
            const double at = std::chrono::duration<double, std::milli>(x.time.time_since_epoch()).count() * kVfluctScale;
            if (x.text == "sequen,start" && out[play].start_arrived_ms < 0) out[play].start_arrived_ms = at;
            if (x.text == "STOP" && out[play].start_arrived_ms >= 0) {
                out[play].stop_arrived_ms = at;
                ++play;
            }
        }
        return out;
    }

    // A play repeats this staircase from its first step, on this phase, at 50 Hz, and was
    // stopped after its fixed time.
    static void expect_play(const Play& play, const std::vector<VfluctStep>& staircase, const char* phase,
                            double seconds) {
        ASSERT_GE(play.steps.size(), staircase.size()) << "not one whole pass";
        double total_ms = 0.0;
        for (std::size_t i = 0; i < play.steps.size(); ++i) {
            const sim::OutputEvent& e = play.steps[i];
            const VfluctStep& want = staircase[i % staircase.size()];
            EXPECT_NEAR(e.volts, want.volts, 0.0005) << i;
            EXPECT_NEAR(e.duration_ms, want.half_periods * 10.0, 0.01) << i;
            EXPECT_NEAR(e.frequency, 50.0, 1e-9);
            EXPECT_EQ(e.phase, phase);
            total_ms += e.duration_ms;
        }
        // The play ran for its fixed time: the stop came that long after the start, and the
        // steps begun cover the time the bench's clock ran in between, less one step at most.
        ASSERT_GT(play.stop_ms, 0.0) << "never stopped";
        ASSERT_GT(play.stop_arrived_ms, 0.0) << "no stop after its start";
        EXPECT_GT(play.stop_arrived_ms - play.start_arrived_ms, seconds * 1000.0 - kVfluctArrivalJitterMs);
        EXPECT_GT(total_ms + 3000.0, play.stop_ms - play.steps.front().time_ms);
    }

    // Between two plays the source held its steady levels for the post-test and the
    // pre-test interval, a minute each.
    static void expect_two_minutes_between(const Play& before, const Play& after) {
        EXPECT_GT(after.start_arrived_ms - before.stop_arrived_ms, 120000.0 - kVfluctArrivalJitterMs);
    }

    // The steady levels programmed on one channel, in order.
    std::vector<std::string> levels(const char* channel) const {
        const std::string head = std::string("amplitude,") + channel + ",";
        std::vector<std::string> out;
        for (const std::string& c : bench->commands(0))
            if (c.rfind(head, 0) == 0) out.push_back(c.substr(head.size()));
        return out;
    }

    void run_to_the_end(std::vector<std::string>& titles) {
        press(19403);
        ASSERT_EQ(g_vfluct_page, 1);
        press(19453);
        ASSERT_TRUE(g_source_output_on);
        ASSERT_EQ(g_vfluct_state, VFLUCT_READY);
        EXPECT_EQ(text(19459), "Un Sequence Ready");
        EXPECT_EQ(text(19468), "Ready to begin testing");
        press(19458);
        bool rendered = false;
        ASSERT_TRUE(wait_until_seen([&] {
            const std::string title = text(19468);
            if (titles.empty() || titles.back() != title) titles.push_back(title);
            if (!rendered && g_vfluct_state == VFLUCT_MINUS_RUNNING && !text(19464).empty()) {
                platform::render_window_png(ui_vfluct_window(), g_vfluct_three_phase ? "vfluct_running_3ph.png"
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
};

TEST_F(VfluctOnBench, ASinglePhaseRunPlaysTheThreeLevelsAndIsSavedAndReloaded) {
    start_bench("TQA02");
    open(KIND_VOLT_FLUCT);
    EXPECT_EQ(count_once_arrived("*RST"), 1);
    EXPECT_EQ(count_once_arrived("config,119,0"), 1);
    std::vector<std::string> titles;
    ASSERT_NO_FATAL_FAILURE(run_to_the_end(titles));
    EXPECT_EQ(text(19468), "All Sequences Complete");
    const std::vector<std::string> want_titles = {"Running Un Sequence",
                                                  "Running Un -10% Un Sequence", "Running Un +10% Un Sequence",
                                                  "All Sequences Complete"};
    EXPECT_EQ(titles, want_titles);

    const VoltageFluctuationSettings& s = g_vfluct_settings;
    const std::vector<Play> played = plays();
    ASSERT_EQ(played.size(), 3u);
    expect_play(played[0], vfluct_staircase(s, VFLUCT_LEVEL_UN), "PH1", 31.24);
    expect_play(played[1], vfluct_staircase(s, VFLUCT_LEVEL_MINUS), "PH1", 15.02);
    expect_play(played[2], vfluct_staircase(s, VFLUCT_LEVEL_PLUS), "PH1", 15.02);
    expect_two_minutes_between(played[0], played[1]);
    expect_two_minutes_between(played[1], played[2]);
    // The steady levels around the plays: Un on the test page and again at Start Source, 0.9 Un
    // before the Un - 10 % play, 1.1 Un before the last, Un after each.
    EXPECT_EQ(levels("ch1a"),
              (std::vector<std::string>{"230.00", "230.00", "230.00", "207.00", "230.00", "253.00", "230.00"}));
    // No phase chosen on a single-phase test: phase 1, at the entry and at Start Source.
    EXPECT_EQ(count_once_arrived("config,119,0"), 2);
    EXPECT_TRUE(wait_until([this] { return count_of("STOP") == 6; }));

    choose(19470, 1);
    type_text(19472, "no effect on the EUT");
    press(19472, EN_CHANGE);
    press(19457);
    EXPECT_EQ(g_vfluct_state, VFLUCT_COMPLETE_SOURCE_OFF);
    EXPECT_EQ(g_vfluct_settings.verdict, 2);
    EXPECT_FALSE(bench->device_state(0).output_on);
    platform::render_window_png(ui_vfluct_window(), "vfluct_complete.png");

    const std::string path = save_test_file("vfluct_test", [] { return press(19403); });
    ASSERT_TRUE(std::filesystem::exists(path));
    SendMessageA(ui_vfluct_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_SOURCE);

    vfluct_settings_defaults();
    open_test_file(path);
    ASSERT_TRUE(IsWindowVisible(ui_vfluct_window()));
    EXPECT_EQ(g_vfluct_page, 1);
    EXPECT_EQ(text(19470), "Pass");
    EXPECT_EQ(text(19472), "no effect on the EUT");
    EXPECT_EQ(text(19449), "Nominal Voltage (Un): 230V");
    EXPECT_EQ(g_vfluct_state, VFLUCT_COMPLETE_SOURCE_OFF);
    EXPECT_EQ(enabled_of({19403, 19470, 19453}), "110");
}

TEST_F(VfluctOnBench, AThreePhaseRunPlaysEveryLevelOnEachPhaseInTurn) {
    start_bench("TQA30");
    open(KIND_VOLT_FLUCT_3PH);
    EXPECT_EQ(count_once_arrived("config,119,3"), 1);
    std::vector<std::string> titles;
    ASSERT_NO_FATAL_FAILURE(run_to_the_end(titles));
    EXPECT_EQ(text(19468), "All Sequences and Phases Complete");
    std::vector<std::string> want_titles;
    for (int p = 1; p <= 3; ++p) {
        for (const char* t : {"Running Un Sequence [Phase %d]", "Running Un -10% Un Sequence [Phase %d]",
                              "Running Un +10% Un Sequence [Phase %d]"}) {
            char line[64];
            std::snprintf(line, sizeof line, t, p);
            want_titles.push_back(line);
        }
        // The pause after a phase already names the next one.
        if (p < 3) want_titles.push_back("Preparing for next phase [Phase " + std::to_string(p + 1) + "]");
    }
    want_titles.push_back("All Sequences and Phases Complete");
    EXPECT_EQ(titles, want_titles);

    const VoltageFluctuationSettings& s = g_vfluct_settings;
    const std::vector<Play> played = plays();
    ASSERT_EQ(played.size(), 9u);
    const char* phases[3] = {"PH1", "PH2", "PH3"};
    for (int p = 0; p < 3; ++p) {
        expect_play(played[3 * p], vfluct_staircase(s, VFLUCT_LEVEL_UN), phases[p], p == 0 ? 31.24 : 15.02);
        expect_play(played[3 * p + 1], vfluct_staircase(s, VFLUCT_LEVEL_MINUS), phases[p], 15.02);
        expect_play(played[3 * p + 2], vfluct_staircase(s, VFLUCT_LEVEL_PLUS), phases[p], 15.02);
    }
    for (std::size_t i = 0; i + 1 < played.size(); ++i) expect_two_minutes_between(played[i], played[i + 1]);
    for (const char* selection : {"config,119,0", "config,119,1", "config,119,2"}) EXPECT_EQ(count_of(selection), 3);
    // Every channel is held at each steady level, the test page's Un and Start Source's first.
    std::vector<std::string> want_levels = {"230.00", "230.00"};
    for (int p = 0; p < 3; ++p)
        for (const char* v : {"230.00", "207.00", "230.00", "253.00", "230.00"}) want_levels.push_back(v);
    for (const char* channel : {"ch1a", "ch2a", "ch3a"}) EXPECT_EQ(levels(channel), want_levels) << channel;
    EXPECT_EQ(count_of("wiring,3phase"), 17);
}

TEST_F(VfluctOnBench, ALoneMinusTenPercentLevelStartsAtOnceAndCancels) {
    start_bench("TQA02");
    open(KIND_VOLT_FLUCT);
    choose(19426, 2);
    tick(19437, false);
    tick(19445, false);
    press(19403);
    press(19453);
    press(19458);
    ASSERT_TRUE(wait_until_seen([] { return g_vfluct_state == VFLUCT_MINUS_RUNNING; }));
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
    SendMessageA(ui_vfluct_window(), WM_COMMAND, VFLUCT_CMD_STEP, pending);
    EXPECT_EQ(g_vfluct_state, VFLUCT_READY);
    EXPECT_EQ(count_of("sequen,start"), 1);
    const std::vector<Play> played = plays();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NEAR(played[0].steps.front().volts, 207.0, 0.0005);
    EXPECT_GT(played[0].stop_ms, 0.0);

    // Closing in the middle of a run leaves nothing pending behind the hidden window.
    press(19458);
    ASSERT_TRUE(wait_until_seen([] { return g_vfluct_state == VFLUCT_MINUS_RUNNING; }));
    SendMessageA(ui_vfluct_window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(g_vfluct_step_timer, 0);
    EXPECT_EQ(g_vfluct_state, VFLUCT_OFF);
    EXPECT_FALSE(g_source_output_on);
    EXPECT_FALSE(bench->device_state(0).output_on);
    EXPECT_EQ(plays().size(), 2u);
    EXPECT_GT(plays().back().stop_ms, 0.0);
}

// Stop Source in the middle of a play: the play is stopped before the output goes off, the
// result is cleared, and no step of the run comes after.
TEST_F(VfluctOnBench, StopSourceEndsAPlayingRunAndTheOutput) {
    start_bench("TQA30");
    open(KIND_VOLT_FLUCT_3PH);
    press(19403);
    press(19453);
    press(19458);
    ASSERT_TRUE(wait_until_seen([] { return g_vfluct_state == VFLUCT_UN_RUNNING && g_vfluct_step_timer != 0; }));
    const std::int32_t pending = g_vfluct_step_timer;
    press(19457);
    EXPECT_EQ(g_vfluct_state, VFLUCT_OFF);
    EXPECT_EQ(g_vfluct_step_timer, 0);
    EXPECT_EQ(g_vfluct_phase, 0);
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(text(19456), "AC Source Ready");
    EXPECT_EQ(text(19458), "Begin Test Sequences");
    EXPECT_EQ(enabled_of({19453, 19458, 19403}), "100");
    SendMessageA(ui_vfluct_window(), WM_COMMAND, VFLUCT_CMD_STEP, pending);
    EXPECT_EQ(g_vfluct_state, VFLUCT_OFF);

    // The record: the play, its stop, then the output off.
    std::vector<std::string> tail;
    for (const sim::OutputEvent& e : bench->output_record(0))
        if (e.shape != "step" && (tail.empty() || tail.back() != e.shape)) tail.push_back(e.shape);
    EXPECT_EQ(tail, (std::vector<std::string>{"on", "stop", "off"}));
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].steps.front().phase, "PH1");

    // Started again, the source is on and still: nothing plays until Begin.
    press(19453);
    EXPECT_EQ(g_vfluct_state, VFLUCT_READY);
    EXPECT_TRUE(bench->device_state(0).output_on);
    EXPECT_EQ(plays().size(), 1u);
}

// A finished test exported through the window's Export dialog as a workbook and as a document,
// both read back as their readers do, each listing the levels of the sequences that ran.
TEST_F(VfluctOnBench, AFinishedTestIsExportedAsWorkbookAndDocument) {
    start_bench("TQA02");
    std::strcpy(g_eut_details.brand, "Lumen");
    std::strcpy(g_eut_details.rated_voltage, "230");
    open(KIND_VOLT_FLUCT);
    std::vector<std::string> titles;
    ASSERT_NO_FATAL_FAILURE(run_to_the_end(titles));
    choose(19470, 2);
    type_text(19472, "display reset");
    press(19472, EN_CHANGE);
    ASSERT_EQ(g_vfluct_settings.verdict, 3);
    const VoltageFluctuationSettings& s = g_vfluct_settings;
    ASSERT_EQ(s.nominal_voltage, 230.0);
    const int ran = s.sequence_enabled[0] + s.sequence_enabled[1] + s.sequence_enabled[2];
    ASSERT_EQ(ran, 3);
    for (double level : s.sequence_level) ASSERT_EQ(level, 8.0);

    const std::string book = export_report(true, "vfluct_report", [] { return press(19403); });
    ASSERT_TRUE(std::filesystem::exists(book)) << book;
    const auto lines = automation_test::read_back(book);
    auto cell = [&](const std::string& at) { return automation_test::cell_value(lines, "Caldrix Report!" + at); };
    EXPECT_EQ(cell("G1"), "s '            Page 1/1'");
    EXPECT_EQ(cell("F7"), "s 'TQA02'");
    EXPECT_EQ(cell("F11"), "s 'Lumen'");
    EXPECT_EQ(cell("F32"), "s '230V'");
    EXPECT_EQ(cell("F33"), "s '50Hz'");
    EXPECT_EQ(cell("A35"), "s 'Un Test Level'");
    EXPECT_EQ(cell("F35"), "s '+/-8%'");
    EXPECT_EQ(cell("A36"), "s 'Un +10% Un Test Level'");
    EXPECT_EQ(cell("F36"), "n -0.08");
    EXPECT_EQ(cell("A37"), "s 'Un -10% Un Test Level'");
    EXPECT_EQ(cell("F37"), "s '+8%'");
    EXPECT_EQ(cell("A38"), "s 'Additional Test Details'");
    EXPECT_EQ(cell("A49"), "s 'TestNotes'");
    EXPECT_EQ(cell("F49"), "s 'display reset'");
    EXPECT_EQ(cell("F52"), "s 'Fail'");

    const std::string pdf = export_report(false, "vfluct_report", [] { return press(19403); });
    ASSERT_EQ(pdf_reading::page_count(pdf), 1);
    const std::string page = pdf_reading::pages(pdf).at(0);
    for (const auto& [label, value] :
         std::vector<std::pair<const char*, const char*>>{{"User Rated Voltage", "230.000V"},
                                                          {"Nominal Voltage", "230.000V"},
                                                          {"\nFrequency", "50.000Hz"},
                                                          {"Un Test Level", "+/-8%"},
                                                          {"Un+10% Un Test Level", "-8%"},
                                                          {"Un-10% Un Test Level", "+8%"},
                                                          {"Test Notes", "display reset"}})
        EXPECT_NE(pdf_reading::line_with(page, label).find(value), std::string::npos) << label << "\n" << page;
    EXPECT_NE(page.find("Orvanta TQA02"), std::string::npos);
    EXPECT_NE(page.find("Fail"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "vfluct_e2e_pdf_page"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
}

// Class X with only Un + 10 % ticked at 12.5 %: the source plays that sequence alone, and both
// reports give its level and no level the equipment never got.
TEST_F(VfluctOnBench, ALoneSequenceIsTheOnlyLevelEitherReportGives) {
    start_bench("TQA02");
    open(KIND_VOLT_FLUCT);
    choose(19426, 2);
    tick(19437, false);
    tick(19441, false);
    type_text(19447, "12.5");
    press(19403);
    ASSERT_EQ(g_vfluct_page, 1);
    press(19453);
    press(19458);
    ASSERT_TRUE(wait_until([] { return g_vfluct_state == VFLUCT_COMPLETE; })) << "stuck in state " << g_vfluct_state;
    EXPECT_EQ(text(19459), "Skipping Un");
    EXPECT_EQ(text(19462), "Skipping Un -10% Un");
    const std::vector<Play> played = plays();
    ASSERT_EQ(played.size(), 1u);
    for (const sim::OutputEvent& step : played[0].steps) {
        EXPECT_GE(step.volts, 224.25 - 0.0005);
        EXPECT_LE(step.volts, 253.0 + 0.0005);
    }
    choose(19470, 1);

    const std::string book = export_report(true, "vfluct_alone", [] { return press(19403); });
    const auto lines = automation_test::read_back(book);
    auto cell = [&](const std::string& at) { return automation_test::cell_value(lines, "Caldrix Report!" + at); };
    EXPECT_EQ(cell("A35"), "s 'Un +10% Un Test Level'");
    EXPECT_EQ(cell("F35"), "n -0.125");
    EXPECT_EQ(cell("A36"), "s 'Additional Test Details'");

    const std::string pdf = export_report(false, "vfluct_alone", [] { return press(19403); });
    const std::string page = pdf_reading::pages(pdf).at(0);
    EXPECT_NE(pdf_reading::line_with(page, "Un+10% Un Test Level").find("-12.5%"), std::string::npos) << page;
    for (const char* never : {"\nUn Test Level", "Un-10% Un Test Level", "+/-", "+8%"})
        EXPECT_EQ(page.find(never), std::string::npos) << never << "\n" << page;
    EXPECT_NE(page.find("Pass"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "vfluct_e2e_alone_pdf_page"));
}

// A run begun a while after Start Source and cancelled, then begun again and judged: both reports
// are dated by the run they report, neither by Start Source nor by the run cancelled.
TEST_F(VfluctOnBench, TheReportsAreDatedByTheRunTheyReportNotByStartSourceOrACancelledRun) {
    start_bench("TQA02");
    open(KIND_VOLT_FLUCT);
    choose(19426, 2);
    tick(19437, false);
    tick(19441, false);
    press(19403);
    press(19453);
    ASSERT_EQ(g_vfluct_state, VFLUCT_READY);
    report_dates::next_second(std::time(nullptr), [] { deliver_posted(); });
    press(19458);
    ASSERT_TRUE(wait_until_seen([] { return g_vfluct_state == VFLUCT_PLUS_RUNNING; })) << "state " << g_vfluct_state;
    press(19458);  // Cancel
    ASSERT_EQ(g_vfluct_state, VFLUCT_READY);
    const std::time_t begun = report_dates::next_second(std::time(nullptr), [] { deliver_posted(); });
    press(19458);
    ASSERT_TRUE(wait_until([] { return g_vfluct_state == VFLUCT_COMPLETE; })) << "state " << g_vfluct_state;
    const std::time_t ended = std::time(nullptr);
    choose(19470, 1);
    report_dates::expect_dated_between(export_report(true, "vfluct_dated", [] { return press(19403); }),
                                       export_report(false, "vfluct_dated", [] { return press(19403); }), begun, ended);
}

}  // namespace
