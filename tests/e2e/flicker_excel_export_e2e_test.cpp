// Flicker tests run against the bench's analyser and exported as the flicker workbook of a phase,
// and the Print Screen of the harmonics and flicker windows, each read back as a reader sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "comms/comms.h"
#include "export/excel_automation.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "graphs/print_screen.h"
#include "panes/inrush_data.h"
#include "platform/platform.h"
#include "testrun/export_dialogs.h"
#include "testrun/flicker_run.h"
#include "graphs/harm_graph_state.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/harm_run.h"
#include "tests/e2e/analyser_ranges.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/print_screen_answer.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/platform/automation_test_support.h"
#include "tests/e2e/settled_filters.h"
#include "tests/export/pdf_reading.h"
#include "wizard/eut_details.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;

// The one limit passed to wait_until throughout: for a full run, for a stop to take effect, for
// the harmonics results and for a Print Screen.
constexpr std::uint64_t FLICKER_EXCEL_DEADLINE_MS = 90000;
// With this load the single-phase test asserts FLICKER_PASS for phase 1, and both early stops use
// it too.
constexpr const char* kPassingEut = "eut switching power=1000 step=100 rate=1\n";
// With this load the three-phase test asserts that phases 2 and 3 get a verdict other than
// FLICKER_PASS.
constexpr const char* kFailingEut = "eut switching power=1000 step=7000 rate=120\n";

// Runs a flicker test through the window's own commands, exports it and compares the cells read
// back with the program's global records. The order matters: begin() starts the run, run_to_end()
// or stop_when() brings it to FLICKER_FINISHED, inrush_results() may then add switching results,
// and export_phase() writes the workbook and sets saved_ before the expect_ helpers look at its
// lines.
class FlickerExcelExport : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The process id in the folder name keeps test processes running side by side from writing
        // to the same Flicker_ph1.xlsx.
        out_ = fs::temp_directory_path() / ("flicker_excel_e2e_" + std::to_string(::getpid()));
        fs::create_directories(out_);
    }

    void TearDown() override {
        // The thread is still set when a failed assertion left the test in mid-run. The window is
        // told that the run ended before flicker_test_clear drops the data below.
        if (g_flicker_measure.thread) SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_RUN_ENDED, 1);
        g_harm_measure.running = false;
        harm_measure_thread_join();
        flicker_test_clear(ui_wizard_test_window(), false);
        harm_test_clear(ui_wizard_test_window(), false);
        // These globals outlive the fixture object, so what one test leaves in them would reach
        // the next test in the same process. An inrush summary left behind, for example, would be
        // there for a test that expects no Inrush Results sheet.
        g_harm_results_final = false;
        g_flicker_run_state = FLICKER_IDLE;
        g_flicker_filter_done = false;
        g_flicker_filter_step = nullptr;
        g_inrush_summary = InrushSummary{};
        g_inrush_eval_current = g_inrush_eval_ripple = 0.0;
        g_test_exported = true;
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        stop_bench();
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    // Two ten-second Pst periods of `kind` on the lab, the engineer answering Yes to every question.
    void begin(int kind, const char* eut) {
        // The bench script is the supply line followed by the load line that the test chose.
        start_bench(std::string("supply mains\n") + eut, "ORVANTA,LMQ5531,1,2_170");
        flicker_settings(kind);
        // Set after flicker_settings(kind), so the range and shunt chosen by the test stand
        // whatever that call stored. A test that wants others changes chosen_range_ and
        // chosen_shunt_ before begin().
        g_flicker_settings.Current = chosen_range_;
        g_flicker_settings.LowCurrent = chosen_shunt_;
        g_flicker_filter_step = settled_filters::passed;
        std::strcpy(g_eut_details.brand, "Heater Co");
        // The leading zeros are deliberate input: the report must show the text '000123', which a
        // numeric cell would turn into 123.
        std::strcpy(g_eut_details.serial, "000123");
        // The report is expected to show this as '230.000V', so the number is read out of the text
        // and formatted anew.
        std::strcpy(g_eut_details.rated_voltage, "230V");
        std::strcpy(g_eut_details.lab_name, "n/a");
        // The type also carries icon and default-button bits, so it is masked and not compared
        // whole: MB_YESNO with MB_ICONQUESTION is 0x24, the mask leaves 0x4, and the answer is
        // IDYES. A plain MB_OK box gets IDOK. Each request is kept in boxes for later checks.
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return (request.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
        });
        ASSERT_TRUE(wizard_begin_test(false));
        // SendMessageA goes straight to the window procedure and would overtake messages still
        // waiting in the queue, so what wizard_begin_test posted is delivered before the start
        // command is sent.
        deliver_posted();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
        ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING);
    }

    // Both parts are needed: the state alone could read finished while the measuring thread is
    // still held, and the caller goes on to read the run's records.
    static bool finished() { return g_flicker_run_state == FLICKER_FINISHED && !g_flicker_measure.thread; }

    void run_to_end(int kind, const char* eut) {
        begin(kind, eut);
        wait_until(finished, FLICKER_EXCEL_DEADLINE_MS);
        // A stopped run ends in FLICKER_FINISHED as well, so the cancelled flag is what tells a
        // complete run from one cut short.
        ASSERT_FALSE(g_flicker_cancelled);
    }

    // Stops the running test once `ready` holds; the stop is confirmed.
    template <typename Condition>
    void stop_when(Condition ready) {
        wait_until(ready, FLICKER_EXCEL_DEADLINE_MS);
        // The command that started the run also stops it while it is running. The question this
        // raises is answered Yes by the handler installed in begin().
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
        wait_until(finished, FLICKER_EXCEL_DEADLINE_MS);
        ASSERT_TRUE(g_flicker_cancelled);
    }

    // An inrush switching test of `tests` switch-ons on every phase, as the inrush window leaves it.
    static void inrush_results(int tests) {
        InrushSummary s{};
        s.test_count = tests;
        for (int p = 0; p < INRUSH_PHASES; ++p) {
            // The factor 7 scatters the values so that the extremes do not sit at the ends. With
            // five tests phase index 0 gets 1.0, 1.2, 1.4, 1.1, 1.3 and phase index 1 gets 1.1,
            // 1.3, 1.0, 1.2, 1.4. The caller must keep tests within the second dimension of dmax.
            for (int j = 0; j < tests; ++j) s.dmax[p][j] = 1.0 + 0.1 * ((j * 7 + p) % 5);
            s.lowest_test[p] = p % 5 == 0 ? 0 : 1;
            s.highest_test[p] = 2;
            // Ten samples' worth of 50.0 and 230.0, in step with the sample_count of 10 set below;
            // change them together.
            s.sums[p] = {50.0 * 10, 230.0 * 10};
            s.peak_dc[p] = 1.25;
            s.peak_tmax[p] = 0.125;
        }
        // Finds the extremes from the values themselves. The comparisons are strict, so among
        // equal values the first switch-on wins: with 24 tests, phase index 0 has 1.0 at j = 0, 5,
        // 10 and so on, and its lowest stays 0. For phase index 1 the result is lowest 2 and
        // highest 4.
        for (int p = 0; p < INRUSH_PHASES; ++p) {
            int lo = 0, hi = 0;
            for (int j = 1; j < tests; ++j) {
                if (s.dmax[p][j] > s.dmax[p][hi]) hi = j;
                else if (s.dmax[p][j] < s.dmax[p][lo]) lo = j;
            }
            s.lowest_test[p] = lo;
            s.highest_test[p] = hi;
        }
        s.sample_count = 10;
        g_inrush_summary = s;
    }

    // Exports phase index `phase` as the test window does and reads the workbook back.
    std::vector<std::string> export_phase(int phase) {
        ExportOptions o;
        const std::u16string path = (out_ / "Flicker.xlsx").u16string();
        std::copy(path.begin(), path.end(), o.excel_save_path);
        o.show_invalid = 1;
        std::snprintf(o.report_title, sizeof o.report_title, "%s", "IEC 61000-4-11 Voltage Dips");  // an immunity export's
        // Clears the outcome of any earlier export, so the failure text read below belongs to this
        // one.
        export_outcome_reset();
        flicker_export_excel(nullptr, 0, g_flicker_series[phase], g_test_date, o, 1, nullptr, phase);
        EXPECT_EQ(export_outcome_failure(), "");
        EXPECT_EQ(g_excel_error_count, 0) << "the spreadsheet refused none of the report's calls";
        // The exporter adds the phase number, counted from one, to the chosen name: phase index 0
        // turns Flicker.xlsx into Flicker_ph1.xlsx.
        saved_ = (out_ / ("Flicker_ph" + std::to_string(phase + 1) + ".xlsx")).string();
        EXPECT_TRUE(fs::exists(saved_));
        keep(saved_);
        return read_back(saved_);
    }

    // Leaves a copy of a workbook for a person to look at, where CALDRIX_KEEP_WORKBOOKS names a folder.
    static void keep(const std::string& path) {
        const char* folder = std::getenv("CALDRIX_KEEP_WORKBOOKS");
        if (!folder) return;
        // The test's name goes in front because several tests save a Flicker_ph1.xlsx and would
        // overwrite each other's copy in the shared folder.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string("_") +
                                 fs::path(path).filename().string();
        // A copy that fails, for instance because the folder does not exist, must not fail the
        // test, so the error code is taken and dropped.
        std::error_code ignored;
        fs::copy_file(path, fs::path(folder) / name, fs::copy_options::overwrite_existing, ignored);
    }

    // The value a cell shows: "n 0.3", "s 'PASS'"; empty for a cell not written.
    static std::string value(const std::vector<std::string>& lines, const std::string& sheet, const std::string& cell) {
        // The space after the cell reference ends the match, so asking for A1 does not find A11.
        const std::string l = line_of(lines, "cell " + sheet + "!" + cell + " ");
        if (l.empty()) return {};
        // Sheet names contain spaces, so the search starts behind the name: 5 for "cell " plus its
        // length lands on the exclamation mark. In "cell Flicker Results!A13 n 1 fmt=" that is 5 +
        // 15 = 20, the next space is at 24, and the value "n 1" starts at 25.
        const std::size_t from = l.find(' ', 5 + sheet.size()) + 1;
        return l.substr(from, l.find(" fmt=") - from);
    }
    static std::string style(const std::vector<std::string>& lines, const std::string& sheet, const std::string& cell) {
        // Returns the rest of the line from " fmt=" on, which holds the number format, fill and
        // font the tests search for. A cell that was not written gives an empty string.
        const std::string l = line_of(lines, "cell " + sheet + "!" + cell + " ");
        return l.empty() ? l : l.substr(l.find(" fmt="));
    }
    // The row of the report sheet whose label (column A) is `label`; 0 when none.
    static int report_row(const std::vector<std::string>& lines, const std::string& label) {
        for (const auto& l : lines) {
            const std::string head = "cell Caldrix Report!A";
            // The label is matched with its quotes, so it must be the whole text of the cell.
            // std::stoi then stops at the first character that is not a digit: "27 s 'Serial'"
            // gives row 27.
            if (l.rfind(head, 0) == 0 && l.find(" s '" + label + "' ") != std::string::npos)
                return std::stoi(l.substr(head.size()));
        }
        return 0;
    }
    static std::string report_value(const std::vector<std::string>& lines, const std::string& label) {
        // Values stand in column F beside their label. A missing label gives an empty string, so a
        // comparison with expected text fails instead of reading a cell of row 0.
        const int r = report_row(lines, label);
        return r ? value(lines, "Caldrix Report", "F" + std::to_string(r)) : std::string();
    }
    static std::string fixed(double v, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
        return text;
    }
    // A number cell as the reader shows it, compared at five decimals.
    static std::string number5(const std::string& shown) {
        // Text passes through unchanged, so where a number was expected the failure message shows
        // what the cell held. "n 0.3" becomes "0.30000", the form fixed() gives the expected
        // value.
        if (shown.rfind("n ", 0) != 0) return shown;
        return fixed(std::stod(shown.substr(2)), 5);
    }

    // Checks the Flicker Results rows of a phase against the test's own records.
    void expect_results_rows(const std::vector<std::string>& lines, int phase, int rows) {
        const std::string S = "Flicker Results";
        EXPECT_EQ(value(lines, S, "A11"), "s 'Flicker Test Results'");
        for (int i = 0; i < rows; ++i) {
            SCOPED_TRACE("period " + std::to_string(i + 1));
            // The title is in row 11 and the first period in row 13, so period index 1 is looked
            // up in row 14.
            const std::string r = std::to_string(13 + i);
            EXPECT_EQ(value(lines, S, "A" + r), "n " + std::to_string(i + 1));
            const FlickerPhaseData& d = g_flicker_phase_data[phase];
            const std::string status = value(lines, S, "B" + r);
            EXPECT_EQ(status.rfind("s 'Phase" + std::to_string(phase + 1) + ": ", 0), 0u) << status;
            // Compares two conditions, so it fails both for a FAIL row without the red fill and
            // for a filled row that does not say FAIL.
            EXPECT_EQ(status.find("FAIL") != std::string::npos,
                      style(lines, S, "A" + r).find("fill=FB9393") != std::string::npos);
            // A period that took no samples has no last sample to compare with, and back() on an
            // empty list is undefined.
            if (i < static_cast<int>(d.pst_list.size()) && !d.pst_list[i].samples.empty()) {
                // The row is expected to carry the figures of the period's last sample, not a
                // maximum worked out here.
                EXPECT_EQ(number5(value(lines, S, "F" + r)), fixed(d.pst_list[i].samples.back().dmax, 5));
                EXPECT_EQ(number5(value(lines, S, "E" + r)), fixed(d.pst_list[i].samples.back().dc, 5));
            }
            const ExportSeriesPair& series = g_flicker_series[phase];
            if (i < static_cast<int>(series.first.size()) && flicker_pst_missing(series.first[i])) {
                EXPECT_EQ(value(lines, S, "I" + r), "s 'N/A'");
                EXPECT_NE(status.find("NO RESULTS"), std::string::npos) << "a period without a Pst is not judged";
            } else if (i < static_cast<int>(series.first.size())) {
                EXPECT_EQ(number5(value(lines, S, "I" + r)), fixed(series.first[i], 5));
            }
            EXPECT_NE(style(lines, S, "I" + r).find("fmt=0.00000"), std::string::npos);
            // The Pst limit stands on every row, also beside a Pst never given, as on the other reports.
            EXPECT_EQ(value(lines, S, "J" + r), "n 1");
            // After a stop, current_period is the index of the period that was cut short, so rows
            // from there on count as interrupted.
            const bool interrupted = g_flicker_cancelled && i >= g_flicker_phase_data[phase].current_period;
            // A Plt is given on the row that completes its window of PLT periods. With PLT = 2 a
            // finished run has N/A in L13 and 0.65 in L14; if the second period was interrupted,
            // L14 is N/A too.
            const bool window_end = i == g_flicker_settings.PLT - 1 && !interrupted;
            EXPECT_EQ(value(lines, S, "L" + r), window_end ? "n 0.65" : "s 'N/A'");
        }
        // The row below the last expected period must be empty, which catches a workbook with too
        // many rows.
        EXPECT_EQ(value(lines, S, "A" + std::to_string(13 + rows)), "");
    }

    void expect_inrush_rows(const std::vector<std::string>& lines, int phase, int tests) {
        const std::string S = "Inrush Results";
        // An evaluation current puts the table five rows lower. With the title in row 16 the
        // headings are in 17 and the first switch-on in 18; without it they are in 11, 12 and 13.
        const int t = g_inrush_eval_current > 0 ? 16 : 11;  // sheet row of the table title
        EXPECT_EQ(value(lines, S, "A" + std::to_string(t)), "s 'Inrush Current Results'");
        EXPECT_EQ(value(lines, S, "J" + std::to_string(t + 1)), "s 'Status'");
        for (int j = 0; j < tests; ++j) {
            const std::string r = std::to_string(t + 2 + j);
            EXPECT_EQ(value(lines, S, "A" + r), "n " + std::to_string(j + 1));
            EXPECT_EQ(number5(value(lines, S, "D" + r)), fixed(g_inrush_summary.dmax[phase][j], 5));
            const char* status = j == g_inrush_summary.lowest_test[phase]    ? "s 'Lowest'"
                                 : j == g_inrush_summary.highest_test[phase] ? "s 'Highest'"
                                                                              : "s 'OK'";
            EXPECT_EQ(value(lines, S, "J" + r), status) << j;
        }
        // The last running average leaves out the phase's extremes.
        EXPECT_EQ(number5(value(lines, S, "G" + std::to_string(t + 1 + tests))),
                  fixed(inrush_average_without_extremes(g_inrush_summary, phase), 5));
        EXPECT_EQ(value(lines, S, "A" + std::to_string(t + 4 + tests)), "s 'Key'");
    }

    // Folder of this test's files, removed with its contents in TearDown.
    fs::path out_;
    // Path of the workbook last written or found, which the Office check at the end of a test
    // opens.
    std::string saved_;
    // The current range as the set-up page stores the one chosen: the item, and the shunt's list.
    int chosen_range_ = 5, chosen_shunt_ = 2;
};

TEST_F(FlickerExcelExport, AFinishedSinglePhaseTestWithInrushResultsGivesTheWholeWorkbook) {
    // The set-up page's "Peak 100A" on the 50 A shunt's list: the analyser, with the 30 A shunt,
    // measures on its range 8, and the report names it as the page did.
    chosen_range_ = 7;
    chosen_shunt_ = 1;
    run_to_end(KIND_FLICKER_2013, kPassingEut);
    ASSERT_EQ(analyser_ranges::current_ranges_sent(*bench, 0).back(), "RANGE,CH2,MANUAL,8");
    const std::string range = analyser_ranges::setup_page_range(chosen_range_, chosen_shunt_);
    ASSERT_EQ(range, "100A");
    ASSERT_EQ(g_flicker_phase_verdict[0], FLICKER_PASS);
    // Filled in after the run, so that nothing the run does to the summary can affect it. The
    // evaluation current set next moves the results table down to row 16.
    inrush_results(5);
    g_inrush_eval_current = 12.3456;
    g_inrush_eval_ripple = 0.8;
    const auto lines = export_phase(0);
    std::string all;
    // Each line is cut to 110 characters to keep the trace short; it is printed when a check below
    // fails.
    for (const auto& l : lines) all += l.substr(0, 110) + "\n";
    SCOPED_TRACE(all);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Inrush Results|Flicker Results|PLT Graph");
    EXPECT_EQ(line_of(lines, "active "), "active Caldrix Report");
    // The page total follows the sheets: four with inrush results, three in the test stopped
    // without them.
    EXPECT_NE(value(lines, "Caldrix Report", "G1").find("Ph:1  Page 1/4"), std::string::npos);
    // The title is the test's, not the one an immunity export left behind.
    EXPECT_EQ(value(lines, "Inrush Results", "A2").find("Voltage Dips"), std::string::npos);
    EXPECT_EQ(report_value(lines, "Class"), "s 'Voltage'");
    // Ten seconds is 10 / 60 = 0.1667 minutes, shown with two decimals.
    EXPECT_EQ(report_value(lines, "PST"), "s '0.17 minutes'");
    EXPECT_EQ(report_value(lines, "PLT"), "s '2 PSTs'");
    EXPECT_EQ(report_value(lines, "Peak Current Range"), "s '" + range + "'");
    EXPECT_EQ(report_value(lines, "Serial"), "s '000123'");
    EXPECT_NE(style(lines, "Caldrix Report", "F" + std::to_string(report_row(lines, "Lab Name"))).find("fill=EBEBEB"),
              std::string::npos);
    EXPECT_EQ(report_value(lines, "Rated Voltage"), "s '230.000V'");
    // The 12.3456 set above is rounded to three decimals.
    EXPECT_EQ(report_value(lines, "Inrush Current"), "s '12.346A / 20.000A'");
    EXPECT_EQ(report_value(lines, "Inrush Evaluation"), "s 'Exempt'");
    // Five switch-ons leave the result marked INCOMPLETE; the three-phase test uses 24 and expects
    // no such mark.
    EXPECT_EQ(report_value(lines, "Inrush Results"), "s 'Phase1: Pass - INCOMPLETE'");
    const double dmax = flicker_max_dmax_all(g_flicker_phase_data[0]);
    EXPECT_EQ(report_value(lines, "D max"), "s '" + fixed(dmax, 4) + "% (Limit: 4.0%)'");
    const int results = report_row(lines, "Results");
    // Fatal, because a missing label gives 0 and the checks below would then look at a cell F0.
    ASSERT_GT(results, 0);
    EXPECT_EQ(value(lines, "Caldrix Report", "F" + std::to_string(results)), "s 'Phase1: PASS'");
    EXPECT_NE(style(lines, "Caldrix Report", "F" + std::to_string(results)).find("font=92D050"), std::string::npos);
    expect_results_rows(lines, 0, 2);
    expect_inrush_rows(lines, 0, 5);
    EXPECT_NE(line_of(lines, "image PLT Graph from=A12"), "");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

// Through the test window's Excel choice: one workbook per chosen phase, each behind its own
// progress dialog, while the window keeps showing the phase it showed.
TEST_F(FlickerExcelExport, AFinishedThreePhaseTestIsExportedPerPhaseWithItsInrushResults) {
    run_to_end(KIND_FLICKER_2013_3PH, kFailingEut);
    inrush_results(24);
    g_export_options = ExportOptions{};
    const std::u16string path = (out_ / "Flicker.xlsx").u16string();
    std::copy(path.begin(), path.end(), g_export_options.excel_save_path);
    std::snprintf(g_export_options.report_title, sizeof g_export_options.report_title, "%s", "Voltage Dips");
    // Remembered before the exports, so that the watch can check that the window's phase does not
    // change while they run.
    const int shown = g_shown_phase;
    for (int phase : {1, 2}) {  // the watch closes one progress dialog
        // The phases option is a bit mask: phase index 1 gives 2 and is saved as Flicker_ph2.xlsx,
        // index 2 gives 4 and Flicker_ph3.xlsx.
        g_export_options.phases = 1 << phase;
        const export_watch::Watch watch = export_watch::run(
            [] { test_export_flicker(ui_wizard_test_window(), EXPORT_EXCEL); }, [=] { return g_shown_phase == shown; });
        deliver_posted();
        EXPECT_EQ(watch.status, "Export Completed");
        EXPECT_FALSE(watch.view_changed);
    }
    g_export_options = ExportOptions{};
    // Phase 1 was in neither mask, so no workbook of it may exist.
    EXPECT_FALSE(fs::exists(out_ / "Flicker_ph1.xlsx"));
    for (int phase : {1, 2}) {
        SCOPED_TRACE(phase + 1);
        ASSERT_NE(g_flicker_phase_verdict[phase], FLICKER_PASS);
        saved_ = (out_ / ("Flicker_ph" + std::to_string(phase + 1) + ".xlsx")).string();
        ASSERT_TRUE(fs::exists(saved_));
        keep(saved_);
        const auto lines = read_back(saved_);
        EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Inrush Results|Flicker Results|PLT Graph");
        EXPECT_NE(value(lines, "Caldrix Report", "G1").find("Ph:" + std::to_string(phase + 1) + "  Page 1/4"),
                  std::string::npos);
        EXPECT_EQ(value(lines, "Flicker Results", "A2").find("Voltage Dips"), std::string::npos);
        const std::string verdict = report_value(lines, "Results");
        const std::string word = flicker_verdict_text(g_flicker_phase_verdict[phase]);
        EXPECT_EQ(verdict, "s 'Phase" + std::to_string(phase + 1) + ": " + word + "'");
        EXPECT_NE(style(lines, "Caldrix Report", "F" + std::to_string(report_row(lines, "Results"))).find("font=D75349"),
                  std::string::npos);
        EXPECT_EQ(report_value(lines, "Inrush Results").find(" - INCOMPLETE"), std::string::npos);
        expect_results_rows(lines, phase, 2);
        expect_inrush_rows(lines, phase, 24);
        EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
    }
}

TEST_F(FlickerExcelExport, ATestEndedEarlyIsReportedInvalidWithTheInterruptedPeriod) {
    begin(KIND_FLICKER_2013, kPassingEut);
    // The order of the two conditions guards the index: pst_list[1] is looked at once the first
    // period has been completed. Requiring a sample there makes sure the second period is really
    // under way when the stop comes.
    stop_when([] { return g_flicker_phase_data[0].current_period >= 1 && !g_flicker_phase_data[0].pst_list[1].samples.empty(); });
    const int completed = g_flicker_phase_data[0].current_period;
    const auto lines = export_phase(0);
    // No inrush_results() call was made, so the workbook must leave out the Inrush Results sheet.
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Flicker Results|PLT Graph");
    EXPECT_EQ(report_value(lines, "Results").rfind("s 'Phase1: INVALID - ", 0), 0u);
    // The interrupted period gets a row of its own after the completed ones: one completed period
    // means rows 13 and 14.
    expect_results_rows(lines, 0, completed + 1);
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

TEST_F(FlickerExcelExport, ATestEndedBeforeItsFirstPeriodHasOneRow) {
    begin(KIND_FLICKER_2013, kPassingEut);
    // Three samples are enough to show that measuring has begun, and the assertion below confirms
    // that the stop came before the first period was complete.
    stop_when([] { return !g_flicker_phase_data[0].pst_list.empty() && g_flicker_phase_data[0].pst_list[0].sample_count >= 3; });
    ASSERT_EQ(g_flicker_phase_data[0].current_period, 0);
    const auto lines = export_phase(0);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Flicker Results|PLT Graph");
    EXPECT_NE(value(lines, "Caldrix Report", "G1").find("Page 1/3"), std::string::npos);
    expect_results_rows(lines, 0, 1);
    EXPECT_NE(line_of(lines, "image PLT Graph from=A12"), "");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

// Print Screen: the picture of the shown view on one page-sized sheet, shown unsaved.
class PrintScreenExport : public FlickerExcelExport {
protected:
    static std::set<std::string> shown_books() { return print_screen_answer::shown_books(); }

    // The workbook a Print Screen of `window` leaves, read back.
    std::vector<std::string> print_screen(int family) {
        // The program picks the workbook's path itself, so the new book is found by comparing the
        // shown books before and after the call.
        const std::set<std::string> before = shown_books();
        const std::string bitmap = (out_ / "print_graph.bmp").string();
        // The picture must be on disk before excel_print_screen is called, which is given its
        // path.
        EXPECT_TRUE(print_screen_write_bitmap(ui_wizard_test_window(), family, bitmap));
        ExportOptions o;
        o.read_only = 1;  // a Print Screen is never protected
        std::snprintf(o.report_title, sizeof o.report_title, "%s", "IEC 61000-4-11 Voltage Dips");
        export_outcome_reset();
        excel_print_screen(bitmap.c_str(), o, 0);
        EXPECT_EQ(export_outcome_failure(), "");
        EXPECT_EQ(g_excel_error_count, 0);
        std::vector<std::string> added;
        for (const std::string& b : shown_books())
            if (!before.count(b)) added.push_back(b);
        EXPECT_EQ(added.size(), 1u);
        // The size check above does not end the function, so an empty list has to be caught before
        // its first element is used.
        if (added.empty()) return {};
        saved_ = added[0];
        keep(saved_);
        auto lines = read_back(saved_);
        fs::remove(saved_);
        return lines;
    }

    // Presses the window's Print Screen button, answers its dialog with the page size of
    // `button`, and waits for the program to say where it kept the page: that box.
    platform::MessageBoxRequest press_print_screen(int button) {
        // Created before the button is pressed, so that it is already there when the dialog opens,
        // and it stays alive until the function returns.
        const print_screen_answer::Answerer answerer(
            [button](HWND dialog) { SendMessageA(GetDlgItem(dialog, button), BM_CLICK, 0, 0); });
        // Without this the box of an earlier press would be found at once and taken for the answer
        // to this one.
        boxes.clear();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_PRINT_SCREEN, 0);
        const auto said = [this] {
            // Searches afresh at each call, because a box added meanwhile can make the vector
            // reallocate and leave an older iterator invalid.
            return std::find_if(boxes.begin(), boxes.end(), [](const auto& b) { return b.caption == "Print Screen"; });
        };
        // The next press is taken only once this one's thread has ended.
        wait_until([&] { return said() != boxes.end() && !print_screen_running(); }, FLICKER_EXCEL_DEADLINE_MS);
        EXPECT_TRUE(answerer.answered());
        // If no such box came, the caller gets an empty request, whose text cannot contain the
        // workbook's path.
        return said() == boxes.end() ? platform::MessageBoxRequest{} : *said();
    }

    static void expect_print_screen_page(const std::vector<std::string>& lines) {
        EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Print Screen");
        // Neither final nor protected, although print_screen() asks for read_only.
        EXPECT_EQ(line_of(lines, "final "), "final no");
        EXPECT_NE(line_of(lines, "sheet Caldrix Print Screen protected=0"), "");
        EXPECT_NE(value(lines, "Caldrix Print Screen", "F1").find("Ph:1  Page 1/1"), std::string::npos);
        EXPECT_EQ(value(lines, "Caldrix Print Screen", "A2").find("Voltage Dips"), std::string::npos);
        EXPECT_EQ(value(lines, "Caldrix Print Screen", "A11"), "s 'Caldrix Print Screen'");
        EXPECT_NE(line_of(lines, "image Caldrix Print Screen from=A12"), "");
        // The picture area ends in row 59, the last row the button test expects for A4.
        EXPECT_NE(line_of(lines, "merge Caldrix Print Screen A12:L59"), "");
    }
};

TEST_F(PrintScreenExport, TheFlickerWindowGivesAWorkbookWithItsPicture) {
    run_to_end(KIND_FLICKER_2013, kPassingEut);
    const auto lines = print_screen(PRINT_SCREEN_FLICKER);
    expect_print_screen_page(lines);
}

TEST_F(PrintScreenExport, TheHarmonicsWindowGivesAWorkbookWithItsPicture) {
    start_bench("supply mains\neut resistive power=500\n");
    harmonics_settings(KIND_HARM_2014, 0.05);
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    // Waits for the final results as well as for the thread, since the picture is to be of a
    // finished test.
    wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final; },
               FLICKER_EXCEL_DEADLINE_MS);
    const auto lines = print_screen(PRINT_SCREEN_HARMONICS);
    expect_print_screen_page(lines);
}

// The Print Screen button as the engineer presses it on a three-phase test showing phase 2: the
// program says where it kept the page, heads it with the phase shown, lays it out for the paper
// chosen in its dialog, and the page prints on the one sheet of that paper its header counts.
TEST_F(PrintScreenExport, TheButtonSaysWhereThePageOfThePhaseShownIsKeptAndItPrintsOnOnePage) {
    start_bench("supply mains\neut resistive power=3000\n");
    harmonics_settings(KIND_HARM_2014_3PH, 0.05);
    // This handler answers OK to each box and never Yes, unlike the one in begin().
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until(harmonics_judged, FLICKER_EXCEL_DEADLINE_MS);
    // Moves the view on from the first phase, so that a header which always named phase 1 would be
    // noticed: index 1 has to appear as Ph:2.
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_PHASE_NEXT, 0);
    ASSERT_EQ(g_shown_phase, 1);
    g_export_options = ExportOptions{};  // an export never set the paper

    // Each entry holds the dialog button to press, the page format it must set, the last row of
    // the picture area and the text pdfinfo prints for that paper. Letter is 8.5 by 11 inches,
    // which at 72 points to the inch is 612 x 792.
    const struct {
        int button, page_format, last_row;
        const char* paper;
    } papers[] = {{1147, PAGE_LETTER, 56, "612 x 792"}, {1174, PAGE_A4, 59, "(A4)"}};
    for (const auto& p : papers) {
        SCOPED_TRACE(p.paper);
        // Taken anew for each paper, so that the difference holds just the book of this press.
        const std::set<std::string> before = shown_books();
        const platform::MessageBoxRequest said = press_print_screen(p.button);
        EXPECT_EQ(g_page_format, p.page_format);
        std::vector<std::string> added;
        for (const std::string& b : shown_books())
            if (!before.count(b)) added.push_back(b);
        ASSERT_EQ(added.size(), 1u);
        saved_ = added[0];
        keep(saved_);
        EXPECT_NE(said.text.find(saved_), std::string::npos) << said.text;

        const auto lines = read_back(saved_);
        EXPECT_NE(value(lines, "Caldrix Print Screen", "F1").find("Ph:2  Page 1/1"), std::string::npos);
        EXPECT_NE(line_of(lines, "merge Caldrix Print Screen A12:L" + std::to_string(p.last_row)), "");
        const std::string pdf = pdf_reading::workbook_as_pdf(saved_, out_.string());
        ASSERT_FALSE(pdf.empty());
        // The header says Page 1/1, so the page really printed must be a single one; a picture
        // area too tall for the paper would spill onto a second.
        EXPECT_EQ(pdf_reading::page_count(pdf), 1);
        EXPECT_NE(pdf_reading::run("pdfinfo '" + pdf + "'").find(p.paper), std::string::npos);
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, std::string("print_screen_page_") +
                                                                      (p.page_format == PAGE_A4 ? "a4" : "letter")));
        fs::remove(saved_);
    }
}

} // namespace
