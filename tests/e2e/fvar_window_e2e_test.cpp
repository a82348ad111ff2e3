// The frequency variation window against the bench's AC source, on the test time scale: whole
// runs on a single-phase and a three-phase source, the source playing every ramp step as the
// window uploaded it; Cancel and Stop Source in the middle of a run; a test saved and reloaded.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/timer_services.h"
#include "comms/comms_ui.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/e2e/report_dates.h"
#include "tests/e2e/source_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/immunity/fvar_window_fixture.h"
#include "tests/support/isolation.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

// Program and bench run this much faster than real time: a run of 19 minutes takes about 12 s.
constexpr double kFvarScale = 100.0;

class FvarOnBench : public source_window_bench::OnBench<fvar_test::FvarWindowFixture> {
protected:
    void start_bench(const char* personality, sim::SequenceReply sequence_reply = sim::SequenceReply::flag) {
        OnBench::start_bench(personality, kFvarScale, sequence_reply);
    }

    // The source, and an analyser (device 1) measuring what it plays into a resistive load.
    void start_bench_with_analyser(const char* personality) {
        sim::BenchOptions options;
        options.time_scale = kFvarScale;
        bench = std::make_unique<sim::Bench>(
            sim::Scenario::parse(std::string("device ") + personality + "\ndevice LMQ5531\neut resistive\n"), options);
        bench->start();
        platform::set_time_scale(kFvarScale);
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 500;
        immunity_bench::wire(g_source_link, *bench, 0, MODEL_TQA_SINGLE_PHASE);
        immunity_bench::wire(g_analyser_link, *bench, 1, MODEL_LMQ55);
    }

    void TearDown() override {
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        g_analyser_link = ConnectionRecord{};
        OnBench::TearDown();
    }

    // The frequency the analyser reads in the window that ends next.
    static double next_window_frequency() {
        comms_send("NEWLOC\n", &g_analyser_link);
        comms_send("FLUCTU,CURRCF?\n", &g_analyser_link);
        char reply[4096] = {};
        if (comms_read_line(reply, sizeof reply, &g_analyser_link) <= 0) return 0.0;
        return std::strtod(reply, nullptr);
    }

    // The steps the source played on one phase, in order.
    std::vector<sim::OutputEvent> played_steps(const char* phase) const {
        std::vector<sim::OutputEvent> out;
        for (const sim::OutputEvent& e : bench->output_record(0))
            if (e.shape == "step" && (e.phase == phase || e.phase == "ALL")) out.push_back(e);
        return out;
    }

    // Every ramp of a run in order, as the source must play them.
    static std::vector<FvarRampStep> expected_run() {
        std::vector<FvarRampStep> out;
        for (int kind : FVAR_STEP_TABLE)
            for (const FvarRampStep& s : fvar_ramp_steps(g_fvar_settings, kind)) out.push_back(s);
        return out;
    }

    void run_to_the_end(const char* phase) {
        press(19502);
        ASSERT_EQ(g_fvar_page, 1);
        ASSERT_TRUE(enabled(19551));
        press(19551);
        ASSERT_TRUE(g_source_output_on);
        ASSERT_EQ(g_fvar_state, FVAR_READY);
        EXPECT_EQ(text(19560), "Ready to begin testing");
        press(19556);
        ASSERT_EQ(g_fvar_state, FVAR_RUNNING);
        EXPECT_EQ(text(19556), "Cancel");

        bool rendered = false;
        std::vector<std::string> titles;
        ASSERT_TRUE(wait_until_seen([&] {
            const std::string title = text(19560);
            if (g_fvar_state == FVAR_RUNNING && (titles.empty() || titles.back() != title)) titles.push_back(title);
            if (!rendered && g_fvar_state == FVAR_RUNNING && g_fvar_fluct_count == 4 && !text(19559).empty()) {
                platform::render_window_png(ui_fvar_window(), std::string("fvar_running_") + phase + ".png");
                rendered = true;
            }
            return g_fvar_state == FVAR_COMPLETE;
        })) << "stuck at step " << g_fvar_step_pos << " of the table";

        // The titles walk through the six fluctuations and the intervals between them.
        const std::vector<std::string> want = {
            "Fluctuation 1/6 running (Increase)", "Waiting for an interval", "Fluctuation 2/6 running (Increase)",
            "Waiting for an interval",           "Fluctuation 3/6 running (Increase)", "Waiting for an interval",
            "Fluctuation 4/6 running (Decrease)", "Waiting for an interval", "Fluctuation 5/6 running (Decrease)",
            "Waiting for an interval",           "Fluctuation 6/6 running (Decrease)"};
        std::vector<std::string> distinct;
        // Begin shows the count before the first ramp has started: 0/6 for a moment.
        for (const std::string& t : titles)
            if (!t.empty() && t.find(" 0/6 ") == std::string::npos && (distinct.empty() || distinct.back() != t))
                distinct.push_back(t);
        EXPECT_EQ(distinct, want);

        EXPECT_EQ(g_fvar_settings.verdict, 1);
        EXPECT_EQ(text(19562), "Undetermined");
        EXPECT_EQ(text(19557), "Frequency Fluctuation Test Complete");
        EXPECT_EQ(text(19556), "Reset");
        EXPECT_EQ(enabled_of({19502, 19562, 19564}), "111");
        EXPECT_TRUE(wait_until([this] { return count_of("STOP") == 2; }));  // "STOP;STOP", no reply

        // The source played every step of the twelve ramps in order at the nominal voltage.
        const std::vector<FvarRampStep> want_steps = expected_run();
        const std::size_t n = fvar_ramp_steps(g_fvar_settings, FVAR_RAMP_UP).size();
        std::vector<sim::OutputEvent> steps = played_steps(phase);
        ASSERT_EQ(steps.size(), want_steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_NEAR(steps[i].frequency, want_steps[i].frequency, 0.0005) << i;
            EXPECT_NEAR(steps[i].volts, g_fvar_settings.nominal_voltage, 0.0005) << i;
            EXPECT_NEAR(steps[i].duration_ms, want_steps[i].half_periods * 500.0 / steps[i].frequency, 0.01) << i;
        }
        // Each hold lasts two minutes and each interval one, between the ramps' ends and starts.
        const double first_return = steps[n].time_ms - (steps[n - 1].time_ms + steps[n - 1].duration_ms);
        EXPECT_GT(first_return, 119000.0);
        const double interval = steps[2 * n].time_ms - (steps[2 * n - 1].time_ms + steps[2 * n - 1].duration_ms);
        EXPECT_GT(interval, 59000.0);
    }

};

TEST_F(FvarOnBench, ASinglePhaseClassTwoRunPlaysTwelveRampsAndIsSavedAndReloaded) {
    start_bench("TQA02");
    open(KIND_FREQ_VAR);
    run_to_the_end("PH1");
    // At the entry (the phase) or the test page (the supply), and both again at Start Source.
    EXPECT_EQ(count_of("config,119,0"), 2);
    EXPECT_EQ(count_of("Frequency,50.00"), 2);  // the plain line on a single-phase source

    choose(19562, 1);
    type_text(19564, "display flickered at 48.5 Hz");
    press(19564, EN_CHANGE);
    EXPECT_EQ(g_fvar_settings.verdict, 2);
    press(19555);
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(g_fvar_state, FVAR_COMPLETE_SOURCE_OFF);
    platform::render_window_png(ui_fvar_window(), "fvar_complete.png");

    const std::string path = save_test_file("fvar_test", [] { return press(19502); });
    ASSERT_TRUE(std::filesystem::exists(path));

    press(19503, 0);  // Previous, answered OK: stays
    SendMessageA(ui_fvar_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    fvar_settings_defaults();
    open_test_file(path);
    ASSERT_TRUE(IsWindowVisible(ui_fvar_window()));
    EXPECT_EQ(g_fvar_page, 1);
    EXPECT_EQ(text(19562), "Pass");
    EXPECT_EQ(text(19564), "display flickered at 48.5 Hz");
    EXPECT_EQ(g_fvar_settings.transition_s, 10);
    EXPECT_TRUE(enabled(19502));
}

// The run sends nothing through a hold: the source holds the last step of the ramp before it. An
// analyser on the source's output reads f + 3 % through each of the three holds up and f - 3 %
// through each of the three holds down, window after window.
TEST_F(FvarOnBench, TheAnalyserReadsTheRampsLastFrequencyThroughEachHold) {
    start_bench_with_analyser("TQA02");
    ASSERT_EQ(comms_open_close(LINK_OPEN, &g_analyser_link), 0);
    g_lan_timeout_ms = 5000;  // a window's reply waits for the window's end
    comms_send("APPLIC,IEC610,HARMON\nWIRING,SINGLE\nSTART\n", &g_analyser_link);
    open(KIND_FREQ_VAR);
    press(19502);
    press(19551);
    press(19556);
    // The frequency of each window that ends during a hold, by the hold's place in the run. The
    // window is awaited on this thread, so the run cannot start the next ramp meanwhile.
    std::map<int, std::vector<double>> read;
    ASSERT_TRUE(wait_until_seen([&] {
        const int kind = g_fvar_step_pos > 0 ? FVAR_STEP_TABLE[g_fvar_step_pos - 1] : FVAR_RAMP_UP;
        if (g_fvar_state == FVAR_RUNNING && (kind == FVAR_HOLD_UP || kind == FVAR_HOLD_DOWN)) {
            read[g_fvar_step_pos - 1].push_back(next_window_frequency());
        }
        return g_fvar_state == FVAR_COMPLETE;
    })) << "stuck at step " << g_fvar_step_pos;
    ASSERT_EQ(read.size(), 6u);
    for (const auto& [position, frequencies] : read) {
        const double held = FVAR_STEP_TABLE[position] == FVAR_HOLD_UP ? 51.5 : 48.5;
        EXPECT_GE(frequencies.size(), 10u) << "hold at " << position;
        for (double f : frequencies) EXPECT_NEAR(f, held, 0.005) << "hold at " << position;
    }
}

// Class 3: eight steps up and twelve down. (A Class 4 ramp lasts one second, a hundredth of
// that on this scale, shorter than the three back-to-back starts take to arrive.)
TEST_F(FvarOnBench, AThreePhaseClassThreeRunPlaysItsRampsOnEveryPhase) {
    start_bench("TQA30");
    open(KIND_FREQ_VAR_3PH);
    choose(19525, 1);
    ASSERT_NO_FATAL_FAILURE(run_to_the_end("PH2"));
    EXPECT_EQ(played_steps("PH2").size(), 3u * (8 + 8) + 3u * (12 + 12));
    // Once before Start Source and once in it.
    EXPECT_EQ(count_of("config,119,3"), 2);
    EXPECT_EQ(count_of("wiring,3phase"), 2);
    EXPECT_EQ(count_of("config,41?"), 2);
}

TEST_F(FvarOnBench, CancelAndStopSourceEndARunWithoutAStaleStep) {
    start_bench("TQA02");
    open(KIND_FREQ_VAR);
    press(19502);
    press(19551);
    press(19556);
    ASSERT_TRUE(wait_until_seen([] { return g_fvar_step_pos == 2; }));  // holding after the first ramp
    const std::int32_t hold = g_fvar_oneshot_id;
    ASSERT_NE(hold, 0);
    press(19556);  // Cancel
    EXPECT_EQ(g_fvar_state, FVAR_READY);
    EXPECT_EQ(g_fvar_oneshot_id, 0);
    EXPECT_TRUE(wait_until([this] { return count_of("STOP") == 2; }));
    // The hold's expiry, had it been posted already, finds no run to advance.
    SendMessageA(ui_fvar_window(), WM_COMMAND, FVAR_CMD_NEXT_STEP, hold);
    EXPECT_EQ(g_fvar_step_pos, 2);
    EXPECT_EQ(text(19557), "Frequency Fluctuation Sequence Ready");

    // Begin again starts from the first ramp; Stop Source then ends it with the output off.
    press(19556);
    ASSERT_EQ(g_fvar_state, FVAR_RUNNING);
    ASSERT_TRUE(wait_until_seen([] { return g_fvar_fluct_count == 1 && g_fvar_step_pos == 1; }));
    press(19555);
    EXPECT_EQ(g_fvar_state, FVAR_WAITING_FOR_SOURCE);
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(count_of("STOP"), 2);
    EXPECT_EQ(g_fvar_settings.verdict, 0);
    EXPECT_TRUE(timer_service_entries(timer_oneshot_service()).empty() ||
                g_fvar_oneshot_id == 0);
    EXPECT_TRUE(enabled(19551));

    // Closing in the middle of a run leaves nothing running behind the hidden window.
    press(19551);
    press(19556);
    ASSERT_TRUE(wait_until_seen([] { return g_fvar_step_pos == 1; }));
    SendMessageA(ui_fvar_window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(g_fvar_oneshot_id, 0);
    EXPECT_EQ(g_fvar_periodic_id, 0);
    EXPECT_NE(g_fvar_state, FVAR_RUNNING);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_SOURCE);
}

// A run begun a while after Start Source and cancelled, then begun again and judged: both reports
// are dated by the run they report, neither by Start Source nor by the run cancelled.
TEST_F(FvarOnBench, TheReportsAreDatedByTheRunTheyReportNotByStartSourceOrACancelledRun) {
    start_bench("TQA02");
    open(KIND_FREQ_VAR);
    press(19502);
    press(19551);
    ASSERT_EQ(g_fvar_state, FVAR_READY);
    report_dates::next_second(std::time(nullptr), [] { deliver_posted(); });
    press(19556);
    ASSERT_TRUE(wait_until_seen([] { return g_fvar_step_pos == 2; }));
    press(19556);  // Cancel
    ASSERT_EQ(g_fvar_state, FVAR_READY);
    const std::time_t begun = report_dates::next_second(std::time(nullptr), [] { deliver_posted(); });
    press(19556);
    ASSERT_TRUE(wait_until([] { return g_fvar_state == FVAR_COMPLETE; })) << "step " << g_fvar_step_pos;
    const std::time_t ended = std::time(nullptr);
    choose(19562, 1);
    report_dates::expect_dated_between(export_report(true, "fvar_dated", [] { return press(19502); }),
                                       export_report(false, "fvar_dated", [] { return press(19502); }), begun, ended);
}

// A reply to the ramp's poll that the source never gives is no ramp's end: the run stops at the
// first ramp with the source named, and no verdict.
TEST_F(FvarOnBench, ANonsenseReplyToTheRampPollStopsTheRun) {
    start_bench("TQA02");
    bench->set_fault(0, {.kind = sim::FaultKind::garbage, .word = "SEQUENCE"});
    open(KIND_FREQ_VAR);
    press(19502);
    press(19551);
    press(19556);
    ASSERT_TRUE(wait_until([this] { return g_fvar_state != FVAR_RUNNING && !boxes.empty(); }));
    EXPECT_EQ(g_fvar_state, FVAR_WAITING_FOR_SOURCE);
    EXPECT_EQ(g_fvar_fluct_count, 1);
    EXPECT_EQ(g_fvar_settings.verdict, 0);
    // The source still answers a new connection: it is told to stop, and its output is unknown
    // until Start Source sets it up again.
    EXPECT_EQ(text(19553), "ON?");
    EXPECT_TRUE(enabled(19551));
    EXPECT_FALSE(enabled(19556));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The AC source TQA02 on LAN " + bench->tcp_address(0) +
                                 " is no longer answering; the frequency variation test has been stopped. " +
                                 source_stop_outcome_text(true));
}

// Sources word their answer to the ramp's poll differently: the step they play ("2", "3") or the
// play state and the runs done ("1,0" while playing, "0,1" once the single run has ended). Each
// is a working source: the run finds each ramp's end and goes on through the first two ramps,
// with no message.
class FvarSequenceReplies : public FvarOnBench, public testing::WithParamInterface<sim::SequenceReply> {};

TEST_P(FvarSequenceReplies, EveryWordingOfARunningOrEndedSequenceIsRead) {
    start_bench("TQA02", GetParam());
    open(KIND_FREQ_VAR);
    choose(19525, 3);  // Class X: ramps of a minute, polled many times on each step
    type_text(19537, "60");
    press(19502);
    press(19551);
    press(19556);
    ASSERT_TRUE(wait_until([] { return g_fvar_fluct_count == 2 || g_fvar_state != FVAR_RUNNING; }));
    EXPECT_EQ(g_fvar_state, FVAR_RUNNING);
    EXPECT_EQ(g_fvar_fluct_count, 2);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;

    // The source did answer in its own words, both while a ramp played and once it had ended.
    std::vector<std::string> replies;
    for (const sim::Exchange& e : bench->exchanges(0))
        if (e.direction == sim::Exchange::Direction::sent) replies.push_back(e.text);
    const auto sent = [&replies](const char* reply) {
        return std::find(replies.begin(), replies.end(), std::string(reply) + "\n") != replies.end();
    };
    if (GetParam() == sim::SequenceReply::step) {
        EXPECT_TRUE(sent("2") && sent("3")) << "no poll met a later step";
    } else {
        EXPECT_TRUE(sent("1,0"));
        EXPECT_TRUE(sent("0,1"));
    }
    press(19556);  // Cancel
    EXPECT_EQ(g_fvar_state, FVAR_READY);
}

INSTANTIATE_TEST_SUITE_P(Bench, FvarSequenceReplies,
                         testing::Values(sim::SequenceReply::step, sim::SequenceReply::runs),
                         [](const auto& info) {
                             return std::string(info.param == sim::SequenceReply::step ? "StepPlaying"
                                                                                       : "PlayStateAndRuns");
                         });

// A finished test exported through the window's Export dialog as a workbook and as a document,
// both read back as their readers do.
TEST_F(FvarOnBench, AFinishedTestIsExportedAsWorkbookAndDocument) {
    start_bench("TQA02");
    std::strcpy(g_eut_details.brand, "Lumen");
    std::strcpy(g_eut_details.rated_voltage, "230");
    open(KIND_FREQ_VAR);
    ASSERT_NO_FATAL_FAILURE(run_to_the_end("PH1"));
    choose(19562, 1);
    type_text(19564, "clock kept time");
    press(19564, EN_CHANGE);
    ASSERT_EQ(g_fvar_settings.verdict, 2);

    const std::string book = export_report(true, "fvar_report", [] { return press(19502); });
    ASSERT_TRUE(std::filesystem::exists(book)) << book;
    const auto lines = automation_test::read_back(book);
    auto cell = [&](const std::string& at) { return automation_test::cell_value(lines, "Caldrix Report!" + at); };
    EXPECT_EQ(cell("G1"), "s '            Page 1/1'");
    EXPECT_EQ(cell("F11"), "s 'Lumen'");
    EXPECT_EQ(cell("F15"), "s '230.000V'");
    EXPECT_EQ(cell("F32"), "s '230V'");
    EXPECT_EQ(cell("F33"), "s '50Hz'");
    EXPECT_EQ(cell("F34"), "s 'Class 2'");
    EXPECT_EQ(cell("F35"), "s '10s'");
    EXPECT_EQ(cell("F36"), "n 0.03");
    EXPECT_EQ(cell("F37"), "n -0.03");
    EXPECT_EQ(cell("F49"), "s 'clock kept time'");
    EXPECT_EQ(cell("F52"), "s 'Pass'");
    EXPECT_EQ(cell("F7"), "s 'TQA02'");  // the source's model, from its identification

    const std::string pdf = export_report(false, "fvar_report", [] { return press(19502); });
    ASSERT_EQ(pdf_reading::page_count(pdf), 1);
    const std::string page = pdf_reading::pages(pdf).at(0);
    for (const auto& [label, value] :
         std::vector<std::pair<const char*, const char*>>{{"User Rated Voltage", "230.000V"},
                                                          {"Test Class", "Class 2"},
                                                          {"Nominal Voltage", "230.000V"},
                                                          {"\nFrequency", "50.000Hz"},
                                                          {"Transition Time", "10s"},
                                                          {"Fluctuation Upper Limit", "3.000%"},
                                                          {"Fluctuation Lower Limit", "-3.000%"},
                                                          {"Test Notes", "clock kept time"}})
        EXPECT_NE(pdf_reading::line_with(page, label).find(value), std::string::npos) << label << "\n" << page;
    EXPECT_NE(page.find("Brand: Lumen"), std::string::npos);
    EXPECT_NE(page.find("Orvanta TQA02"), std::string::npos);
    EXPECT_NE(page.find("Pass"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "fvar_e2e_pdf_page"));

    // The same name again: the dialog asks first, and No leaves the first document as it was.
    { std::ofstream(pdf, std::ios::trunc) << "earlier report"; }
    std::vector<std::string> captions;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        captions.push_back(r.caption);
        return r.caption == "Overwrite File?" ? IDNO : IDOK;
    });
    with_dialog(
        "Export",
        [](HWND dialog) {
            SendMessageA(GetDlgItem(dialog, 1387), BM_CLICK, 0, 0);
            SendMessageA(dialog, WM_COMMAND, 1111, 0);
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(19502); });
    deliver_posted();
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions[0], "Overwrite File?");
    std::ifstream kept(pdf);
    std::string first;
    std::getline(kept, first);
    EXPECT_EQ(first, "earlier report");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
}

}  // namespace
