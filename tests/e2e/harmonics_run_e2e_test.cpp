// Harmonics tests run through the wizard test window against the bench's analyser: set-up,
// a timed run, the download and the verdict, and the faults of a run.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/settings.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "export/text_exports.h"
#include "files/file_services.h"
#include "files/harmonics_file.h"
#include "graphs/harm_graph_state.h"
#include "graphs/print_screen.h"
#include "platform/platform.h"
#include "sim/bench.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_length.h"
#include "testrun/harm_verdicts.h"
#include "tests/export/pdf_reading.h"
#include "tests/support/texts_drawn.h"
#include "tests/e2e/wizard_walk.h"
#include "tests/e2e/test_window_bench.h"
#include "wizard/multipart_settings.h"

namespace {

constexpr std::uint64_t HARM_RUN_DEADLINE_MS = 60000;

class HarmonicsRun : public test_window_bench::Fixture {
protected:
    void TearDown() override {
        close_harmonics_window();
        WizardFixture::TearDown();
    }

    static void settings(int kind, double minutes) { harmonics_settings(kind, minutes); }

    // Opens the window (set-up under "Setting Up"), presses Start and lets the run go to its end.
    void run_to_end() {
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
        ASSERT_EQ(g_harm_run_state, HARM_RUNNING);
        wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final; });
    }

    template <typename Condition>
    static void wait_until(Condition done) { Fixture::wait_until(done, HARM_RUN_DEADLINE_MS); }

    static bool phase_fails(int phase) {
        const int w = g_harm_phase_verdicts[phase];
        return (w & (HARM_STATUS_MAX_OVER | HARM_STATUS_AVG_OVER | HARM_VERDICT_THC | HARM_VERDICT_PWHC |
                     HARM_VERDICT_THD)) != 0;
    }

};

TEST_F(HarmonicsRun, APassingSinglePhaseClassATestRunsToItsVerdict) {
    start_bench("supply mains\neut resistive power=500\n");
    settings(KIND_HARM_2014, 0.05);  // three seconds
    run_to_end();
    const HarmTestRecord& t = *g_current_test;
    EXPECT_GE(t.record_count, 5);
    EXPECT_EQ(t.records.size(), static_cast<std::size_t>(t.record_count));
    EXPECT_NEAR(t.maximum[0].values[HV_VOLTAGE_RMS], 230.0, 10.0);
    EXPECT_EQ(t.results[0][2][HR_STATUS], 1) << "order 3 evaluated and within its limit";
    EXPECT_FALSE(phase_fails(0));
    EXPECT_EQ(std::filesystem::file_size(g_harm_results_path) / HARMONIC_SAMPLE_SIZE,
              static_cast<std::uintmax_t>(t.record_count));
    EXPECT_TRUE(std::filesystem::exists(harm_cache_path(1)));
    EXPECT_EQ(GetWindowTextA(ui_find_control(ID_HARM_START), nullptr, 0) >= 0, true);
    const std::vector<std::string> sent = bench->commands(0);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "IEC610,CLASSA,MEASUR"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "NEWLOCK"), sent.end());
}

TEST_F(HarmonicsRun, AFailingClassATestFailsTheOrderAboveItsLimit) {
    start_bench("supply mains\neut over-limit class=A order=5 margin=60\n");
    settings(KIND_HARM_2014, 0.05);
    run_to_end();
    const double* fifth = g_current_test->results[0][4];
    EXPECT_NE(static_cast<int>(fifth[HR_STATUS]) & HARM_STATUS_AVG_OVER, 0) << fifth[HR_AVERAGE] << " vs " << fifth[HR_LIMIT];
    EXPECT_TRUE(phase_fails(0));
    EXPECT_EQ(static_cast<int>(g_current_test->results[0][2][HR_STATUS]) & HARM_STATUS_AVG_OVER, 0)
        << "order 3 stays within its limit";
}

TEST_F(HarmonicsRun, AThreePhaseTestTakesThreeRecordsAWindow) {
    start_bench("supply mains\neut resistive power=3000\n");
    settings(KIND_HARM_2014_3PH, 0.05);
    run_to_end();
    const HarmTestRecord& t = *g_current_test;
    EXPECT_GE(t.record_count, 5);
    EXPECT_EQ(t.records.size(), static_cast<std::size_t>(3 * t.record_count));
    for (int p = 0; p < 3; ++p) {
        EXPECT_GT(t.maximum[p].values[HV_CURRENT_RMS], 1.0) << p;
        EXPECT_FALSE(phase_fails(p)) << p;
    }
}

TEST_F(HarmonicsRun, AnAnalyserThatGoesSilentEndsTheRunKeepingEveryRecord) {
    start_bench("supply mains\neut resistive power=500\n");
    settings(KIND_HARM_2014, 1.0);  // would run a minute
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until([] { return g_harm_live_test.record_count >= 5; });
    sim::Fault silent;
    silent.kind = sim::FaultKind::silent;
    bench->set_fault(0, silent);
    boxes.clear();
    wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final; });
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Instrument not responding");
    const int taken = g_harm_live_test.record_count;
    EXPECT_GE(taken, 5);
    EXPECT_EQ(g_current_test->record_count, taken) << "the cache file holds every record";
    EXPECT_EQ(std::filesystem::file_size(g_harm_results_path) / HARMONIC_SAMPLE_SIZE,
              static_cast<std::uintmax_t>(taken));
}

// The analyser's connection dropped mid-run: the test is judged on the records taken and reads as
// interrupted, never as a pass, in the window, in the text export and in its file opened again.
TEST_F(HarmonicsRun, ATestCutShortByADroppedAnalyserReadsAsInterruptedEverywhere) {
    start_bench("supply mains\neut resistive power=500\n");
    settings(KIND_HARM_2014, 1.0);
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until([] { return g_harm_live_test.record_count >= 5; });
    sim::Fault drop;
    drop.kind = sim::FaultKind::drop;
    bench->set_fault(0, drop);
    wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final; });
    EXPECT_FALSE(phase_fails(0)) << "the records taken are within the limits";

    auto verdict = [] {
        char text[HARM_VERDICT_TEXT_SIZE];
        return std::string(harm_verdict_text(g_harm_phase_verdicts[0], nullptr, nullptr, text, 0, false));
    };
    // The window: the shown test, its verdict and its results table.
    EXPECT_TRUE(g_current_test->interrupted);
    EXPECT_EQ(verdict(), "Phase 1: INTERRUPTED");
    // The text export: every order's status says so, none says PASS.
    const std::string home = wizard_test::program_start().home;
    const std::string text_path = home + "/interrupted.txt";
    export_harmonics_text(text_path.c_str(), g_harm_results_path, 1);
    std::ifstream in(text_path);
    const std::string exported((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(exported.find("INTERRUPTED"), std::string::npos);
    EXPECT_EQ(exported.find("PASS"), std::string::npos);
    // The file, saved and opened again after the window was cleared.
    const std::string file = home + "/interrupted.vavozo";
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    const int taken = g_current_test->record_count;
    g_test_exported = true;
    harm_test_clear(ui_wizard_test_window(), false);
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    EXPECT_EQ(g_current_test->record_count, taken);
    EXPECT_TRUE(g_current_test->interrupted);
    EXPECT_EQ(verdict(), "Phase 1: INTERRUPTED");
}

// A timed test the engineer stopped before its time is judged on the records taken and says so,
// never as a whole test: in the window, in the text export, and in its file opened again, where
// the early stop is told from the stored records' times alone.
TEST_F(HarmonicsRun, ATimedTestStoppedEarlyReadsAsIncompleteEverywhere) {
    struct Case {
        const char* lab;
        const char* verdict;
        const char* png;
    } cases[] = {
        {"supply mains\neut resistive power=500\n", "Phase 1: INCOMPLETE", "harm_window_stopped_early"},
        {"supply mains\neut over-limit class=A order=5 margin=60\n", "Phase 1: FAIL - AVG & PEAK (INCOMPLETE)",
         "harm_window_stopped_early_failing"},
    };
    auto verdict = [] {
        char text[HARM_VERDICT_TEXT_SIZE];
        return std::string(harm_verdict_text(g_harm_phase_verdicts[0], nullptr, nullptr, text, 0, false));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lab);
        start_bench(c.lab);
        settings(KIND_HARM_2014, 0.2);  // twelve seconds
        run_harmonics_stopped_early(10, HARM_RUN_DEADLINE_MS);
        const std::uint64_t measured = harm_measured_length_ms(*g_current_test);
        EXPECT_GT(measured, 1500u);
        EXPECT_LT(measured, 6000u);
        EXPECT_EQ(harm_test_length_ms(*g_current_test), measured) << "a stopped test's length is what it measured";

        // The window: the verdict, on the graph and in the results panel, rendered to be looked at;
        // the elapsed time and the graph, on the screen and printed, give the one length.
        EXPECT_EQ(verdict(), c.verdict);
        EXPECT_EQ(control_text(ID_ELAPSED), elapsed_label_of(measured));
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_GRAPH, 0);
        deliver_posted();
        ASSERT_EQ(harm_graph_data_point(), g_current_test->record_count - 1) << "the graph shows the last record";
        texts_drawn::Listener heard;
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path(c.png)));
        EXPECT_TRUE(heard.drew(graph_elapsed_of(measured))) << graph_elapsed_of(measured);
        heard.clear();
        const std::string printed = pdf_reading::png_path(std::string(c.png) + "_print");
        ASSERT_TRUE(print_screen_write_bitmap(ui_wizard_test_window(), PRINT_SCREEN_HARMONICS, printed + ".bmp"));
        EXPECT_TRUE(heard.drew(graph_elapsed_of(measured))) << graph_elapsed_of(measured);
        QImage(QString::fromStdString(printed + ".bmp")).save(QString::fromStdString(printed));
        std::filesystem::remove(printed + ".bmp");
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_DATA, 0);
        deliver_posted();
        const std::string data_view = pdf_reading::png_path(std::string(c.png) + "_data");
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), data_view));

        // The text export: every order of the results says so, none passes.
        const std::string home = wizard_test::program_start().home;
        const std::string text_path = home + "/stopped.txt";
        ASSERT_TRUE(export_harmonics_text(text_path.c_str(), g_harm_results_path, 1));
        std::ifstream in(text_path);
        const std::string exported((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string results = exported.substr(exported.find("\"RESULTS\""));
        const std::string own = results.substr(0, results.find("\"SOURCE TEST\""));
        EXPECT_EQ(own.find("PASS"), std::string::npos);
        EXPECT_NE(own.find("\tINCOMPLETE"), std::string::npos);

        // The file, saved and opened again after the window was cleared: the same verdict from the
        // records' own times.
        const std::string file = home + "/stopped.vavozo";
        ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                         g_standard_set));
        g_test_exported = true;
        harm_test_clear(ui_wizard_test_window(), false);
        ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
        EXPECT_FALSE(g_current_test->interrupted);
        EXPECT_EQ(harm_measured_length_ms(*g_current_test), measured);
        EXPECT_EQ(verdict(), c.verdict);
        harm_show_test(g_harm_test_count);  // as the window shows a stored test
        EXPECT_EQ(control_text(ID_ELAPSED), elapsed_label_of(measured));
        heard.clear();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_GRAPH, 0);
        deliver_posted();
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path(std::string(c.png) + "_opened")));
        EXPECT_TRUE(heard.drew(graph_elapsed_of(measured))) << graph_elapsed_of(measured);

        harm_test_clear(ui_wizard_test_window(), false);
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        stop_bench();
    }
}

// A block with no fundamental to speak of: H3 above H1, as noise on an idle input gives.
std::string idle_input_block() {
    std::string text;
    char field[16];
    for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
        double value = 0.0;
        if (v == HV_FREQUENCY) value = 50.0;
        if (v == HV_VOLTAGE_RMS) value = 230.0;
        if (v == harm_order_value(1)) value = 1e-4;
        if (v == harm_order_value(3)) value = 5e-4;
        std::snprintf(field, sizeof field, "%+.4E", value);
        text += (v ? "," : "") + std::string(field);
    }
    return text;
}

// Both the analyser's floor as the bench measures it for a switched-off EUT and a block written
// out by hand take the road.
TEST_F(HarmonicsRun, NoEutRestartsSilentlyThenAsks) {
    for (const bool written_block : {true, false}) {
        SCOPED_TRACE(written_block ? "written block" : "measured floor");
        start_bench("supply mains\neut off\n");
        if (written_block) {
            sim::Fault idle;
            idle.kind = sim::FaultKind::replace;
            idle.word = "FLUCTU";
            idle.text = idle_input_block();
            bench->set_fault(0, idle);
        }
        settings(KIND_HARM_2014, 0.05);
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        boxes.clear();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until([this] { return boxes.size() >= 2; });  // the stability check, then the question
        EXPECT_EQ(boxes.back().caption, "Unable to start test");
        wait_until([] { return g_harm_run_state == HARM_IDLE && !g_harm_measure.thread; });
        EXPECT_EQ(g_harm_test_count, 0);
        harm_test_clear(ui_wizard_test_window(), false);
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        stop_bench();
    }
}

} // namespace

namespace {

TEST_F(HarmonicsRun, AMultiPartTestRunsItsThreePartsAsOneTest) {
    start_bench("supply mains\neut resistive power=500\n");
    settings(KIND_HARM_2014, 0.05);
    multipart_settings_reset(g_multi_part_settings);
    g_multi_part_settings.multi_part = 1;
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    wizard_walk::ModalDriver driver;
    std::vector<std::string> parts;
    for (int part = 1; part <= 3; ++part) {
        driver.expect(
            1373,
            [&](HWND dialog) {
                char text[300] = {};
                GetDlgItemTextA(dialog, 1373, text, sizeof text);
                parts.emplace_back(text);
            },
            11);
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
        ASSERT_EQ(g_harm_run_state, HARM_RUNNING) << part;
        wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread; });
        if (part < 3) {
            EXPECT_EQ(g_harm_run_state, HARM_BETWEEN_PARTS) << part;
        }
    }
    wait_until([] { return g_harm_results_final; });
    EXPECT_EQ(parts, (std::vector<std::string>{"Part 1 \"Maximum Input\"", "Part 2 \"50% Input\"",
                                               "Part 3 \"Minimum Input\""}));
    EXPECT_EQ(g_harm_test_count, 1) << "the parts count as one test";
    const HarmTestRecord& t = *g_current_test;
    EXPECT_GE(t.record_count, 15);
    // The pauses between the parts are not on the time axis: windows come 200 ms apart.
    const std::uint64_t span = t.records.back().time_ms - t.records.front().time_ms;
    EXPECT_LT(span, static_cast<std::uint64_t>(t.record_count) * 200 + 2000);
    EXPECT_EQ(g_harm_phase_verdicts[0] & HARM_VERDICT_CUT_SHORT, 0) << "three whole parts are a whole test";
    const std::vector<std::string> sent = bench->commands(0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "START"), 1) << "later parts go on without a new start";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "IEC61000,FLUCTU,NONE"), 6);
    g_multi_part_settings = MultiPartSettings{};
}

} // namespace
