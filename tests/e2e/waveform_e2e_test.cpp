// The waveform check against the bench: the test window's waveform button, a scope capture of
// phase 1, the 60, 65 and 90 degree criteria judged from it, the graph, and the close that puts
// the analyser back into the harmonics application.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>

#include "app/settings.h"
#include "export/export_job.h"
#include "export/text_exports.h"
#include "files/file_services.h"
#include "files/harmonics_file.h"
#include "graphs/harm_graph_state.h"
#include "panes/waveform_analysis.h"
#include "panes/waveform_graph.h"
#include "panes/waveform_window.h"
#include "testrun/export_dialogs.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_run.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/harm_verdict_readers.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/support/texts_drawn.h"

namespace {

class WaveformCheck : public test_window_bench::Fixture {
protected:
    void TearDown() override {
        if (IsWindowVisible(ui_waveform_window())) SendMessageA(ui_waveform_window(), WM_CLOSE, 0, 0);
        harm_test_clear(ui_wizard_test_window(), false);
        g_test_exported = true;
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        stop_bench();
        WizardFixture::TearDown();
    }

    // A Class C waveform test opened in the test window, then its waveform window.
    void open_waveform_window(const std::string& lab) {
        start_bench(lab);
        harmonics_settings(KIND_HARM_2014, 0.05);
        g_harmonics_settings.Class = HARM_CLASS_C_WAVEFORM;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        ASSERT_TRUE(enabled(ID_HARM_WFA));
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_WFA, 0);
        deliver_posted();
        ASSERT_TRUE(IsWindowVisible(ui_waveform_window()));
        ASSERT_TRUE(enabled(WAVEFORM_PERFORM_ANALYSIS));
    }

    WaveformAnalysisBlock capture() {
        boxes.clear();
        SendMessageA(ui_waveform_window(), WM_COMMAND, WAVEFORM_PERFORM_ANALYSIS, 0);
        deliver_posted();
        WaveformAnalysisBlock block;
        waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, block);
        return block;
    }

    // What the analyser was sent after the capture's last trace read.
    std::vector<std::string> commands_after_last_trace() const {
        const std::vector<std::string> all = bench->commands(0);
        const auto last = std::find(all.rbegin(), all.rend(), "SCOPE#,PHASE1,CURRENT?");
        return {last.base(), all.end()};
    }

    bool sent(const std::string& command) const {
        const std::vector<std::string> all = bench->commands(0);
        return std::find(all.begin(), all.end(), command) != all.end();
    }

    // Renders go where CALDRIX_TEST_PNG_DIR says, else beside the test binary.
    static std::string png_path(const std::string& name) {
        const char* dir = std::getenv("CALDRIX_TEST_PNG_DIR");
        return ((dir ? std::filesystem::path(dir) : std::filesystem::current_path()) / (name + ".png")).string();
    }

    static std::string pass_bytes(const WaveformAnalysisBlock& b) {
        std::string out;
        for (int h = 0; h < WAVEFORM_HALVES; ++h)
            for (int c = 0; c < WAVEFORM_CRITERIA; ++c) out += b.pass[c][0][h] ? '1' : '0';
        return out;
    }
};

// Criteria in the order half 0: 5 % by 60, peak by 65, above 5 % to 90; then half 1 the same.
TEST_F(WaveformCheck, EachEutIsJudgedByWhereItsCurrentRisesAndPeaks) {
    struct Case {
        const char* eut;
        const char* criteria;
        const char* png;
    } const cases[] = {
        // A capacitor across the load: the current leads by about 35 degrees and meets all six.
        {"eut resistive power=25 capacitance=1\n", "111111", "waveform_leading"},
        // In phase: above 5 % at 60 and to 90 degrees, but its peak is at 90, after 65.
        {"eut resistive power=1000\n", "101101", "waveform_resistive"},
        // A capacitor-input rectifier: nothing flows at 60 degrees and its pulse (70 to 82
        // degrees) peaks late. The pulse is too narrow for the peak rule's steady neighbours, so
        // the first half's peak stays at its first sample, no current, which counts as reached
        // before 65; the second half's peak is its lowest sample and fails.
        {"eut rectifier power=300\n", "010000", "waveform_rectifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eut);
        open_waveform_window(std::string("supply mains\n") + c.eut);
        const WaveformAnalysisBlock b = capture();
        ASSERT_EQ(b.captured, 1);
        ASSERT_EQ(boxes.size(), 1u) << "only the stability check";
        EXPECT_EQ(boxes[0].caption, "Stability Check");
        EXPECT_EQ(b.cycle_found[0], 1);
        EXPECT_NEAR(b.cycle_end[0] - b.cycle_start[0], 238, 2) << "one 50 Hz period at 21 ms for 250 samples";
        EXPECT_NEAR(b.voltage_scale[0] * 32768.0, 1000.0, 1e-9);
        EXPECT_NEAR(b.time_base, 2.1e-3, 1e-12);
        const std::string criteria = pass_bytes(b);
        for (std::size_t i = 0; i < criteria.size(); ++i)
            EXPECT_EQ(criteria[i], c.criteria[i]) << "criterion " << i % 3 << " half " << i / 3;
        EXPECT_EQ(waveform_phase_passed(b, 0), std::string(c.criteria) == "111111");
        EXPECT_TRUE(sent("SCOPE#,PHASE1,VOLTAGE?"));
        EXPECT_TRUE(sent("SCOPE#,PHASE1,CURRENT?"));
        EXPECT_TRUE(sent("config,107,-5.000000E-02"));

        // The bitmaps of all three phases, named from the capture date.
        char day[32] = {}, time[32] = {};
        format_tm_date_time(day, time, b.capture_date, false);
        std::string d = day, t = time;
        std::replace(d.begin(), d.end(), '/', '-');
        std::replace(t.begin(), t.end(), ':', '-');
        for (int p = 1; p <= 3; ++p) EXPECT_TRUE(std::filesystem::exists(waveform_graph_bitmap_path(d, t, p))) << p;

        const std::string png = png_path(c.png);
        EXPECT_TRUE(platform::render_window_png(ui_waveform_window(), png));

        // The capture ends with the analyser back in harmonics and the test set up again, after
        // its last trace; closing then sends nothing, and a second close is harmless.
        const std::vector<std::string> after = commands_after_last_trace();
        EXPECT_EQ(std::count(after.begin(), after.end(), "config,106,5.000E-3"), 1);
        for (const char* undone : {"noisef,off", "MODE,POWER", "APPLIC,IEC610,HARMON"})
            EXPECT_NE(std::find(after.begin(), after.end(), undone), after.end()) << undone;
        EXPECT_NE(std::find(after.begin(), after.end(), "IEC610,CLCWVF,MEASUR"), after.end()) << "the harmonics set-up ran again";
        bench->clear_exchanges();
        PostMessageA(ui_waveform_window(), WM_CLOSE, 0, 0);
        PostMessageA(ui_waveform_window(), WM_CLOSE, 0, 0);
        deliver_posted();
        EXPECT_TRUE(bench->commands(0).empty());
        EXPECT_FALSE(IsWindowVisible(ui_waveform_window()));
        EXPECT_TRUE(IsWindowVisible(ui_wizard_test_window()));
        harm_test_clear(ui_wizard_test_window(), false);
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        stop_bench();
    }
}

// The waveform data of a text export: the rows after its heads, up to the end of the file.
std::vector<std::string> waveform_rows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (inside) rows.push_back(line);
        if (line == "\"TIME(MS)\"\t\"PHASE\"   \t\"VOLTAGE\"\t\"CURRENT\"") inside = true;
    }
    return rows;
}

// A waveform check and then the harmonics test: the text export ends with the capture, sample by
// sample in milliseconds, volts and amperes, and so does the export of the test opened from its file.
TEST_F(WaveformCheck, TheTextExportCarriesTheCaptureAlsoFromTheTestsFile) {
    open_waveform_window("supply mains\neut resistive power=25 capacitance=1\n");
    ASSERT_EQ(capture().captured, 1);
    SendMessageA(ui_waveform_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until(harmonics_judged, 60000);

    const std::string home = wizard_test::program_start().home;
    const std::string live = home + "/waveform.txt", reopened = home + "/waveform_reopened.txt";
    ASSERT_TRUE(export_harmonics_text(live.c_str(), g_harm_results_path, 1));
    const std::vector<std::string> rows = waveform_rows(live);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(SCOPE_SAMPLES)) << "one phase, the trace's samples";
    double peak_volts = 0, peak_amps = 0, last_time = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        double time = 0, volts = 0, amps = 0;
        int phase = 0;
        ASSERT_EQ(std::sscanf(rows[i].c_str(), "%lf\t%d          \t%lf\t%lf", &time, &phase, &volts, &amps), 4)
            << rows[i];
        EXPECT_EQ(phase, 1);
        EXPECT_NEAR(time, static_cast<double>(i) * 0.084, 1e-9) << "21 ms over the 250 samples";
        peak_volts = std::max(peak_volts, std::fabs(volts));
        peak_amps = std::max(peak_amps, std::fabs(amps));
        last_time = time;
    }
    EXPECT_NEAR(last_time, 20.916, 1e-9);
    // 230 V across 25 W in parallel with 1 uF: 109 mA and 72 mA at 50 Hz, 185 mA at their peak.
    EXPECT_NEAR(peak_volts, 230.0 * std::sqrt(2.0), 6.0);
    EXPECT_NEAR(peak_amps, std::hypot(25.0 / 230.0, 230.0 * 2 * 3.14159265358979 * 50 * 1e-6) * std::sqrt(2.0),
                0.01);

    const std::string file = home + "/waveform.vavozo";
    ASSERT_TRUE(harmonics_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));
    g_test_exported = true;
    harm_test_clear(ui_wizard_test_window(), false);
    ASSERT_FALSE(waveform_analysis_held()) << "the clear drops the capture";
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    ASSERT_TRUE(export_harmonics_text(reopened.c_str(), g_harm_results_path, 1));
    EXPECT_EQ(waveform_rows(reopened), rows);
}

// A trace the analyser cuts short is refused with the download message and no graph.
TEST_F(WaveformCheck, AShortTraceIsRefusedWithAMessage) {
    open_waveform_window("supply mains\neut resistive power=1000\nfault replace word=SCOPE# text=3,0,1,2,3\n");
    const WaveformAnalysisBlock b = capture();
    EXPECT_EQ(b.captured, 0);
    ASSERT_EQ(boxes.size(), 3u) << "the stability check and one box per failed read";
    EXPECT_EQ(boxes[1].caption, "Scope Data Download Failed");
    EXPECT_EQ(boxes[1].text, "Unable to download scope data, please try again");
    EXPECT_EQ(b.cycle_found[0], 0);
    const std::string png = png_path("waveform_refused");
    EXPECT_TRUE(platform::render_window_png(ui_waveform_window(), png));
}

// Without a capture the close only hides the window: nothing goes to the analyser.
TEST_F(WaveformCheck, ClosingWithoutACaptureSendsNothing) {
    open_waveform_window("supply mains\n");
    std::memset(g_waveform_analysis_block, 0, WAVEFORM_BLOCK_SIZE);
    bench->clear_exchanges();
    SendMessageA(ui_waveform_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    EXPECT_FALSE(IsWindowVisible(ui_waveform_window()));
    EXPECT_TRUE(bench->commands(0).empty());
}

using harm_verdict_readers::kPurpleFont;
using harm_verdict_readers::kRedFont;

// A Class C - Waveform test's verdict of phase 1 as each of its readers reads it.
class WaveformVerdict : public harm_verdict_readers::Readers<WaveformCheck> {
protected:
    void TearDown() override {
        Readers::TearDown();
        platform::set_time_scale(1.0);
    }

    // A Class C - Waveform test of a 20 W lamp in the test window, its waveform window not opened.
    void open_test(const std::string& fault = "") {
        g_test_from_file = false;
        // Real time: a test's length is judged on its records' wall-clock stamps.
        start_bench("supply mains\neut lighting power=20\n" + fault, "ORVANTA,LMQ55,A1234,v3.10");
        harmonics_settings(KIND_HARM_2014, 0.05);
        g_harmonics_settings.Class = HARM_CLASS_C_WAVEFORM;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
    }

    // The waveform button, Perform Analysis and the close, as the engineer presses them.
    WaveformAnalysisBlock check_waveform() {
        SendMessageA(window(), WM_COMMAND, ID_HARM_WFA, 0);
        deliver_posted();
        const WaveformAnalysisBlock b = capture();
        SendMessageA(ui_waveform_window(), WM_CLOSE, 0, 0);
        deliver_posted();
        return b;
    }

    void run_test() {
        SendMessageA(window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until(harmonics_judged, 60000);
    }

    // The analyser as the test's set-up left it, `set_up`, with what the capture changed put back:
    // the noise filter off, the time base and the power mode of a harmonics measurement.
    void expect_set_up_for_the_test(const std::map<std::string, std::string>& set_up) const {
        std::map<std::string, std::string> now = analyser_settings();
        const std::pair<const char*, const char*> put_back[] = {
            {"NOISEF", "noisef,off"}, {"MODE", "MODE,POWER"}, {"CONFIG,106", "config,106,5.000E-3"}};
        for (const auto& [word, command] : put_back) {
            EXPECT_EQ(now.at(word), command);
            now[word] = set_up.at(word);
        }
        EXPECT_EQ(now, set_up) << "the test's ranges and application";
    }

    // The analyser's settings the test's set-up made and a capture changes, as the analyser holds them.
    std::map<std::string, std::string> analyser_settings() const {
        std::map<std::string, std::string> held;
        const sim::DeviceState state = bench->device_state(0);
        for (const char* word : {"NOISEF", "CONFIG,106", "RANGE,CH2", "RANGE,CH1", "MODE", "APPLIC"}) {
            const auto it = state.last.find(word);
            held[word] = it == state.last.end() ? "" : it->second;
        }
        return held;
    }
};

// Seen: with the waveform check run and failed, the PDF and the workbook read "Phase 1: FAIL -
// WAVEFORM" while the window's Results verdict read "Phase 1: PASS", during and after the run and
// reopened. The window now says what the reports say.
TEST_F(WaveformVerdict, ACheckedTestReadsItsWaveformResultInTheWindowAndEveryReport) {
    open_test();
    const std::map<std::string, std::string> set_up = analyser_settings();
    const WaveformAnalysisBlock b = check_waveform();
    ASSERT_EQ(b.captured, 1);
    ASSERT_FALSE(waveform_phase_passed(b, 0)) << "a lamp's current peaks after 65 degrees";
    expect_set_up_for_the_test(set_up);
    run_test();
    expect_everywhere(read_verdicts("waveform_checked"), "Phase 1: FAIL - WAVEFORM", kRedFont);
}

// Seen: with Perform Analysis never pressed, or after "Unable to download scope data", the
// window and every report read a plain "Phase 1: PASS"; and the failed capture left the analyser
// with its noise filter on, its current range on auto and in scope mode for the test that followed.
TEST_F(WaveformVerdict, ATestWithoutACompletedCheckSaysSoAndTheAnalyserIsSetUpForIt) {
    struct Case {
        const char* name;
        const char* fault;
        bool press;
    } const cases[] = {
        {"waveform_never_checked", "", false},
        {"waveform_download_failed", "fault replace word=SCOPE# text=\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graph_verdicts_.clear();
        open_test(c.fault);
        const std::map<std::string, std::string> set_up = analyser_settings();
        ASSERT_EQ(set_up.at("NOISEF"), "") << "a set-up that never filters";
        if (c.press) {
            EXPECT_EQ(check_waveform().captured, 0);
            ASSERT_GE(boxes.size(), 2u);
            EXPECT_EQ(boxes[1].caption, "Scope Data Download Failed");
            expect_set_up_for_the_test(set_up);
        }
        bench->clear_exchanges();
        run_test();
        const std::vector<std::string> sent = bench->commands(0);
        EXPECT_EQ(std::find(sent.begin(), sent.end(), "MODE,SCOPE"), sent.end());
        expect_everywhere(read_verdicts(c.name), "Phase 1: WAVEFORM NOT CHECKED", kPurpleFont);
        harm_test_clear(window(), false);
        SendMessageA(window(), WM_CLOSE, 0, 0);
        stop_bench();
    }
}

} // namespace
