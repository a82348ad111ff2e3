// Harmonics tests run against the bench's analyser and exported through the test window's PDF
// choice, read back with poppler as a reader sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "app/settings.h"
#include "app/startup.h"
#include "comms/comms.h"
#include "export/export_job.h"
#include "export/export_progress_dialog.h"
#include "graphs/harm_graph_state.h"
#include "panes/waveform_analysis.h"
#include "panes/waveform_block.h"
#include "platform/platform.h"
#include "testrun/export_dialogs.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_length.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/support/texts_drawn.h"

namespace {

namespace fs = std::filesystem;
using pdf_reading::line_with;

constexpr std::uint64_t HARM_PDF_DEADLINE_MS = 60000;
constexpr int kPdfEarlyStopRecords = 2;
constexpr char kIdReply[] = "ORVANTA,LMQ55,A1234,v3.10";
class HarmPdfExport : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        test_window_bench::Fixture::SetUp();
        out_ = fs::temp_directory_path() / ("harm_pdf_e2e_" + std::to_string(::getpid()));
        fs::remove_all(out_);
        fs::create_directories(out_);
        saved_block_.assign(g_waveform_analysis_block, g_waveform_analysis_block + WAVEFORM_BLOCK_SIZE);
        std::fill(std::begin(g_waveform_analysis_block), std::end(g_waveform_analysis_block), 0);
    }

    void TearDown() override {
        close_harmonics_window();
        std::copy(saved_block_.begin(), saved_block_.end(), g_waveform_analysis_block);
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    void run(const std::string& lab, int kind) {
        start_bench(lab, kIdReply);
        harmonics_settings(kind, 0.05);
        std::strcpy(g_eut_details.brand, "Lumen");
        std::strcpy(g_eut_details.rated_voltage, "230");
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final; },
                   HARM_PDF_DEADLINE_MS);
    }

    // Start, "Next Test" and Start, then "Add Test" and Start for a third ended early with Stop;
    // the analyser also judges the supply.
    void run_series_of_three(const std::string& lab) {
        start_bench(lab, kIdReply);
        harmonics_settings(KIND_HARM_2014, 0.05);
        g_harmonics_settings.Repeatability = 2;
        g_harmonics_settings.VerifySource = 2;
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return request.caption == "Add Test?" || request.caption == "End Test" ? IDYES : IDOK;
        });
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        for (int n = 1; n <= 3; ++n) {
            if (n == 3) SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);  // "Add Test"
            ASSERT_EQ(g_harm_run_state, HARM_IDLE) << n;
            SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
            if (n == 3) {
                wait_until([] { return g_harm_live_test.record_count >= kPdfEarlyStopRecords; }, HARM_PDF_DEADLINE_MS);
                SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);  // "Stop"
            }
            wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final; },
                       HARM_PDF_DEADLINE_MS);
        }
        ASSERT_EQ(g_harm_test_count, 3);
    }

    // Two whole tests of a series planned for two, of the same equipment.
    void run_two_tests(const std::string& lab, int harm_class) {
        start_bench(lab, kIdReply);
        harmonics_settings(KIND_HARM_2014, 0.05);
        g_harmonics_settings.Class = harm_class;
        g_harmonics_settings.Repeatability = 2;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        for (int n = 1; n <= 2; ++n) {
            ASSERT_EQ(g_harm_run_state, HARM_IDLE) << n;
            SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
            wait_until(harmonics_judged, HARM_PDF_DEADLINE_MS);
        }
        ASSERT_EQ(g_harm_test_count, 2);
    }

    // The waveform window's analysis of a phase 1 capture whose current leads by 35 degrees.
    static void analyse_waveform() {
        constexpr double pi = 3.14159265358979323846;
        WaveformAnalysisBlock b;
        b.captured = 1;
        b.capture_date = TestDate{0, 5, 19, 14, 11, 126, 1, 347, 0};
        b.voltage_scale[0] = 1000.0 / 32768.0;
        b.current_scale[0] = 10.0 / 32768.0;
        b.voltage(0).range = 7;
        b.current(0).range = 5;
        for (int i = 0; i < SCOPE_SAMPLES; ++i) {
            const double degrees = (i - 1.25) * 360.0 / 238.0;
            b.voltage(0).samples[i] = static_cast<std::int32_t>(std::lround(10600 * std::sin(degrees * pi / 180.0)));
            b.current(0).samples[i] =
                static_cast<std::int32_t>(std::lround(20000 * std::sin((degrees + 35) * pi / 180.0)));
        }
        waveform_analyse(b, g_test_kind);
        waveform_check(b, g_test_kind);
        waveform_block_write(b, g_waveform_analysis_block);
    }

    // Exports the chosen phases through the test window's PDF choice and returns the pages of the
    // document of phase index `phase`.
    std::vector<std::string> export_pdf(int phases, int phase) {
        std::snprintf(g_export_path, sizeof g_export_path, "%s", (out_ / "Run.pdf").c_str());
        g_export_options = ExportOptions{};
        g_export_options.phases = phases;
        const int phase_shown = g_shown_phase, mode = g_harm_graph_mode, index = g_harm_current_test_index;
        const HarmTestRecord* test = g_current_test;
        const std::size_t records = test->records.size();
        // The test window as it paints while the export runs, kept with the rendered pages; named
        // by the test, as the tests of this fixture run at once in one folder.
        const std::string during = pdf_reading::png_path(
            std::string("harm_pdf_window_during_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove(during);
        watch_ = export_watch::run([] { test_export_harmonics(ui_wizard_test_window(), EXPORT_PDF); },
                                   [=] {
                                       return g_shown_phase == phase_shown && g_harm_graph_mode == mode &&
                                              g_harm_current_test_index == index && g_current_test == test &&
                                              test->records.size() == records;
                                   },
                                   during);
        deliver_posted();
        EXPECT_EQ(watch_.status, "Export Completed");
        EXPECT_GT(watch_.paints, 0) << "the window painted while the export ran";
        EXPECT_FALSE(watch_.view_changed) << "the export changed what the window shows";
        EXPECT_TRUE(fs::exists(during)) << "the window rendered while the export ran";
        saved_ = (out_ / ("Run_ph" + std::to_string(phase + 1) + ".pdf")).string();
        EXPECT_TRUE(fs::exists(saved_)) << saved_;
        return pdf_reading::pages(saved_);
    }

    fs::path out_;
    std::string saved_;
    std::vector<unsigned char> saved_block_;
    export_watch::Watch watch_;
};

// A resistive load on a clean supply draws a distortion of some 1e-13 %: the window and the
// pages give it as every THD reads, never in exponent notation.
TEST_F(HarmPdfExport, ASingleTestGivesItsSummaryDataAndGraphPages) {
    run("supply mains\neut resistive power=500\n", KIND_HARM_2014);
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_DATA, 0);
    deliver_posted();
    std::vector<std::string> window_percentages;
    {
        const texts_drawn::Listener heard;
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path("harm_window_clean_load")));
        for (const std::string& t : heard.texts())
            if (!t.empty() && t.back() == '%') window_percentages.push_back(t);
    }
    ASSERT_FALSE(window_percentages.empty()) << "the Current THD tile";
    for (const std::string& shown : window_percentages) EXPECT_EQ(shown, "0.000%") << "the Current THD tile";
    const auto pages = export_pdf(1, 0);
    ASSERT_EQ(pdf_reading::page_count(saved_), 3);
    ASSERT_EQ(pages.size(), 3u);
    SCOPED_TRACE(pages[0] + "\f" + pages[1]);
    EXPECT_NE(pages[0].find("Ph:1 Page 1/3"), std::string::npos);
    EXPECT_EQ(line_with(pages[0], "Test Duration").find("stopped early"), std::string::npos) << "a whole test";
    EXPECT_NE(pages[0].find("Caldrix v2_7"), std::string::npos);
    for (const char* part : {"Instrumentation Details", "Measurement Equipment", "Controlled manually",
                             "Brand: Lumen", "Test Information", "User: 230.000V", "Test Settings", "Class A",
                             "Measured", "Operating Conditions", "Signature", "Results", "Phase 1: PASS"})
        EXPECT_NE(pages[0].find(part), std::string::npos) << part;
    EXPECT_NE(pages[1].find("Test 1 Harmonics Data"), std::string::npos);
    EXPECT_NE(pages[1].find("Ph:1 Page 2/3"), std::string::npos);
    EXPECT_NE(pages[1].find("Test Conditions"), std::string::npos);
    const std::regex none(" 0\\.000%(\\s|$)");
    for (const auto& [page, label] : {std::pair{0, "Max Current THD"}, std::pair{1, "Current THDG"}})
        EXPECT_TRUE(std::regex_search(line_with(pages[static_cast<std::size_t>(page)], label), none))
            << line_with(pages[static_cast<std::size_t>(page)], label);
    EXPECT_NE(line_with(pages[1], "THC").find("Limit: N/A"), std::string::npos);
    // Every order has its row: the fundamental without a limit, the others with Class A's.
    for (int n = 1; n <= 40; ++n) {
        const std::string row = pdf_reading::numbered_row(pages[1], n);
        ASSERT_FALSE(row.empty()) << "order " << n;
        if (n == 1) {
            EXPECT_NE(row.find("No Limit"), std::string::npos) << row;
        } else if (n == 3) {
            EXPECT_NE(row.find("2.300A"), std::string::npos) << row;
            EXPECT_NE(row.find("3.450A"), std::string::npos) << row;
        }
        if (n > 1) {
            EXPECT_NE(row.find("PASS"), std::string::npos) << row;
        }
    }
    EXPECT_NE(pages[2].find("Test 1 Harmonics Graph"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 1, "harm_pdf_summary"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 2, "harm_pdf_data"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 3, "harm_pdf_graph"));
}

// Three tests of a series with the supply judged and a waveform analysis: the summary, the
// repeatability page, four pages per test and the waveform page, in that order.
TEST_F(HarmPdfExport, ASeriesWithSourceAndWaveformGivesEveryPageInOrder) {
    run_series_of_three("supply mains h3=3 h5=2\neut switching power=300 step=600 rate=30\n");
    analyse_waveform();
    const auto pages = export_pdf(1, 0);
    constexpr int kPages = 1 + 1 + 3 * 4 + 1;
    ASSERT_EQ(pdf_reading::page_count(saved_), kPages);
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(kPages));
    std::vector<std::string> titles = {"Phase 1: ", "Repeatability Harmonics Data"};
    for (int n = 1; n <= 3; ++n)
        for (const char* kind : {" Harmonics Data", " Harmonics Graph", " Harmonics Source Data", " Harmonics Source Graph"})
            titles.push_back("Test " + std::to_string(n) + kind);
    titles.push_back("Waveform Analysis Graph");
    for (int k = 0; k < kPages; ++k) {
        SCOPED_TRACE(pages[static_cast<std::size_t>(k)]);
        const std::string& page = pages[static_cast<std::size_t>(k)];
        EXPECT_NE(page.find(titles[static_cast<std::size_t>(k)]), std::string::npos) << titles[static_cast<std::size_t>(k)];
        EXPECT_NE(page.find("Ph:1 Page " + std::to_string(k + 1) + "/" + std::to_string(kPages)), std::string::npos);
    }
    // The summary judges the three tests together, with the supply and the waveform.
    EXPECT_NE(pages[0].find("Class A"), std::string::npos);
    const std::string verdict = line_with(pages[0], "Phase 1: ");
    EXPECT_TRUE(verdict.find("PASS") != std::string::npos || verdict.find("FAIL") != std::string::npos) << verdict;

    // Repeatability: orders 2 to 40, each with its extremes, allowance, difference and status.
    int judged = 0;
    for (int n = 2; n <= 40; ++n) {
        const std::string row = pdf_reading::numbered_row(pages[1], n);
        ASSERT_FALSE(row.empty()) << "order " << n;
        const bool pass = row.find("PASS") != std::string::npos, fail = row.find("FAIL") != std::string::npos,
                   none = row.find("N/A") != std::string::npos;
        EXPECT_EQ(pass + fail + none, 1) << row;
        if (none) {
            EXPECT_NE(row.find("A*"), std::string::npos) << row;  // both below their minimum
        }
        judged += pass || fail;
    }
    EXPECT_GE(judged, 2) << "the orders the supply's harmonics drive are compared";
    EXPECT_EQ(pdf_reading::numbered_row(pages[1], 41), "");

    // Each test's data page lists all 40 orders; its source page the supply's 40 orders in volts.
    for (int n = 1; n <= 3; ++n) {
        const std::string& data = pages[static_cast<std::size_t>(2 + 4 * (n - 1))];
        const std::string& source = pages[static_cast<std::size_t>(4 + 4 * (n - 1))];
        EXPECT_NE(line_with(data, "POHC").find("Limit: "), std::string::npos);
        EXPECT_NE(source.find("Voltage THDS"), std::string::npos);
        for (int order = 1; order <= 40; ++order) {
            EXPECT_FALSE(pdf_reading::numbered_row(data, order).empty()) << "test " << n << " order " << order;
            const std::string row = pdf_reading::numbered_row(source, order);
            EXPECT_NE(row.find("V "), std::string::npos) << "test " << n << " order " << order << ": " << row;
        }
    }
    // The supply's third harmonic of 3 % (6.9 V) is measured, and fails the supply's limit.
    EXPECT_NE(pdf_reading::numbered_row(pages[4], 3).find("6.89"), std::string::npos) << pdf_reading::numbered_row(pages[4], 3);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 1, "harm_pdf_series_summary"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 2, "harm_pdf_repeatability"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 5, "harm_pdf_source_data"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 6, "harm_pdf_source_graph"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, kPages, "harm_pdf_waveform"));
}

// Two runs of the same equipment agree: every order of the repeatability page is within its
// allowance or below its minimum, and the summary carries no repeatability failure.
TEST_F(HarmPdfExport, TwoRunsOfTheSameEquipmentPassRepeatability) {
    run_two_tests("supply mains\neut rectifier power=300\n", 4);  // Class D
    const auto pages = export_pdf(1, 0);
    ASSERT_GE(pages.size(), 2u);
    SCOPED_TRACE(pages[1]);
    EXPECT_NE(pages[1].find("Repeatability Harmonics Data"), std::string::npos);
    for (int n = 2; n <= 40; ++n) {
        const std::string row = pdf_reading::numbered_row(pages[1], n);
        ASSERT_FALSE(row.empty()) << "order " << n;
        EXPECT_EQ(row.find("FAIL"), std::string::npos) << row;
    }
    const std::string verdict = line_with(pages[0], "Phase 1: ");
    EXPECT_EQ(verdict.find('*'), std::string::npos) << verdict;
    EXPECT_EQ(pages[0].find("failed to pass the repeatability limits"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 2, "harm_pdf_repeatability_same_equipment"));
}

// A value out of the prefixes' range prints in scientific notation on its own: the data page of a
// Class D test ends on the tiny peak of order 40, which has no limit, and every fixed-notation
// value of the pages after it (the source page's THDS above all) keeps its own decimals.
TEST_F(HarmPdfExport, EveryPageKeepsItsOwnNotationWhateverThePageBeforePrinted) {
    start_bench("supply mains h3=3 h5=2\neut resistive power=500\n", kIdReply);
    harmonics_settings(KIND_HARM_2014, 0.05);
    g_harmonics_settings.Class = 4;
    g_harmonics_settings.VerifySource = 2;
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until(harmonics_judged, HARM_PDF_DEADLINE_MS);
    const auto pages = export_pdf(1, 0);
    ASSERT_EQ(pages.size(), 5u);
    const std::string& data = pages[1];
    const std::string& source = pages[3];
    SCOPED_TRACE(data + "\f" + source);
    const std::string last_order = pdf_reading::numbered_row(data, 40);
    ASSERT_NE(last_order.find("e-1"), std::string::npos) << last_order;
    ASSERT_NE(last_order.find("No Limit"), std::string::npos) << last_order;
    const std::regex thdg("Current THDG +[0-9]+\\.[0-9]{3}%"), thds("Voltage THDS +([0-9]+\\.[0-9]{3})%");
    EXPECT_TRUE(std::regex_search(line_with(data, "Current THDG"), thdg)) << line_with(data, "Current THDG");
    std::smatch m;
    const std::string thds_line = line_with(source, "Voltage THDS");
    ASSERT_TRUE(std::regex_search(thds_line, m, thds)) << thds_line;
    EXPECT_NEAR(std::stod(m[1]), std::sqrt(3.0 * 3.0 + 2.0 * 2.0), 0.1) << "the supply's distortion";
    // The orders' percentages of their limits: two decimals each, in fixed notation.
    const std::regex percent("[^ ]*%"), two_decimals("[0-9]+\\.[0-9]{2}%");
    for (int n = 2; n <= 40; ++n) {
        const std::string row = pdf_reading::numbered_row(data, n);
        int cells = 0;
        for (std::sregex_iterator i(row.begin(), row.end(), percent), end; i != end; ++i, ++cells)
            EXPECT_TRUE(std::regex_match(i->str(), two_decimals)) << "order " << n << ": " << row;
        EXPECT_EQ(cells, n % 2 == 0 ? 0 : 2) << row;  // Class D limits the odd orders alone
    }
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 4, "harm_pdf_source_data_after_tiny_values"));
}

// A timed test stopped before its time: the summary gives the length its records measured beside
// the set duration, and its verdict never reads as a whole test's pass.
TEST_F(HarmPdfExport, ATestStoppedEarlyGivesTheLengthItMeasured) {
    start_bench("supply mains\neut resistive power=500\n", kIdReply);
    harmonics_settings(KIND_HARM_2014, 0.2);
    run_harmonics_stopped_early(10, HARM_PDF_DEADLINE_MS);
    const std::uint64_t measured = harm_measured_length_ms(*g_current_test);
    const double measured_s = static_cast<double>(measured) / 1000.0;
    texts_drawn::Listener heard;
    const auto pages = export_pdf(1, 0);
    // The graph page's picture gives the same length as the summary's words.
    EXPECT_EQ(heard.starting("Total Elapsed: "), std::vector<std::string>{graph_elapsed_of(measured, true)});
    ASSERT_EQ(pages.size(), 3u);
    SCOPED_TRACE(pages[0]);
    std::smatch m;
    const std::string duration = line_with(pages[0], "Test Duration");
    ASSERT_TRUE(std::regex_search(duration, m, std::regex("0\\.2 minutes; stopped early after ([0-9]+\\.[0-9]{3}) s")))
        << duration;
    EXPECT_NEAR(std::stod(m[1]), measured_s, 0.001);
    EXPECT_GT(measured_s, 1.5);
    EXPECT_LT(measured_s, 6.0);
    EXPECT_NE(line_with(pages[0], "Phase 1: INCOMPLETE"), "");
    EXPECT_EQ(pages[0].find("PASS"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 1, "harm_pdf_summary_stopped_early"));
}

} // namespace
