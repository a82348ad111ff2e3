// Harmonics tests judged only on a supply they had throughout, run against the bench with the
// program driving its AC source: a supply lost part-way through a test, none at the end of
// settling, and a series whose second test lost it. The window, as it runs and as it ends, says
// what the PDF, the workbook, the text export and the file opened again say.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "graphs/harm_graph_window.h"
#include "graphs/harm_results_panel.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_length.h"
#include "tests/e2e/bench_devices.h"
#include "tests/e2e/harm_verdict_readers.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/support/texts_drawn.h"
#include "wizard/test_kinds.h"

namespace {

using bench_devices::kSource;
using harm_verdict_readers::kPurpleFont;

constexpr std::uint64_t kRunDeadlineMs = 60000;
constexpr char kSupplyIdReply[] = "ORVANTA,LMQ55,A1234,v3.10";
constexpr char kLab[] = "device TQA30\nsupply source\neut resistive power=1000\n";
constexpr char kSupplyLost[] = "Phase 1: SUPPLY LOST";
constexpr int kWindowsBeforeShutdown = 4;
constexpr int kValueKey = 56;  // the Data view's value tiles
constexpr int kVrmsRow = 1;

class HarmSupply : public harm_verdict_readers::Readers<test_window_bench::Fixture> {
protected:
    void SetUp() override {
        Readers::SetUp();
        saved_ui_ = set_comms_ui(comms_window_ui());
    }
    void TearDown() override {
        giving_up_ = true;
        if (presser_.joinable()) presser_.join();
        close_harmonics_window();
        comms_open_close(LINK_CLOSE, &g_source_link);
        g_source_link = ConnectionRecord{};
        g_source_output_on = false;
        g_source_settings = SourceSettings{};
        set_comms_ui(saved_ui_);
        Readers::TearDown();
    }

    // The bench's analyser and source, the source on the AC Source page's link and set up at
    // 230 V 50 Hz as Connect & Setup leaves it; a timed Class A test of the 2018 edition.
    void bench_with_source(double minutes, int tests = 1) {
        g_test_from_file = false;
        start_bench(kLab, kSupplyIdReply);
        harmonics_settings(KIND_HARM_2018, minutes);
        g_harmonics_settings.Repeatability = tests;
        tqa_source_over_lan(kSource);
        g_source_settings.using_source = 1;
        g_source_settings.voltage_v = 230.0;
        g_source_settings.frequency_hz = 50.0;
        g_source_settings.settling_ms = 0.0;
        char error[kSourceErrorTextSize] = {};
        ASSERT_TRUE(source_setup(error)) << error;
    }

    // Starts a test; once it has a few windows SHUTDOWN SOURCE is pressed, and the question that
    // the supply was lost is answered with No: the run goes on to its end. While the question
    // stands the window is read as it runs.
    void run_losing_supply_part_way(const std::string& name) {
        platform::set_message_box_handler([this, name](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            if (request.caption != "Supply Lost") return IDOK;
            read_while_running(name);
            return IDNO;
        });
        SendMessageA(window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until([] { return g_harm_live_test.record_count >= kWindowsBeforeShutdown; }, kRunDeadlineMs);
        ASSERT_EQ(g_harm_run_state, HARM_RUNNING);
        SendMessageA(window(), WM_COMMAND, ID_SHUTDOWN_SOURCE, 0);
        wait_until(harmonics_judged, kRunDeadlineMs);
        ASSERT_EQ(told("Supply Lost"), 1) << "told once, as it happened";
    }

    // The run as the question finds it: the Vrms tile and the graph say it is no longer judged.
    void read_while_running(const std::string& name) {
        running_when_told_ = g_harm_run_state == HARM_RUNNING;
        SendMessageA(window(), WM_COMMAND, ID_VIEW_DATA, 0);
        EXPECT_TRUE(platform::render_window_png(window(), pdf_reading::png_path(name + "_running_data")));
        vrms_hint_while_running_ = g_harm_cells[kValueKey + kVrmsRow].text;
        SendMessageA(window(), WM_COMMAND, ID_VIEW_GRAPH, 0);
        choose_view_mode(HGM_ABSOLUTE);
        const texts_drawn::Listener heard;
        EXPECT_TRUE(platform::render_window_png(window(), pdf_reading::png_path(name + "_running_graph")));
        graph_while_running_ = heard.texts();
    }

    int told(const std::string& caption) const {
        return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.caption == caption; }));
    }
    std::string told_text(const std::string& caption) const {
        for (const auto& b : boxes)
            if (b.caption == caption) return b.text;
        return {};
    }

    // The length of the shown test as its note gives it: "27.000 s".
    static std::string length_text(std::uint64_t ms) {
        std::ostringstream out;
        harm_write_length(out, ms);
        return out.str();
    }

    // No cell of the workbook's sheet that holds `title` reads PASS or FAIL.
    static ::testing::AssertionResult nothing_passes_on_the_sheet_of(const std::vector<std::string>& lines,
                                                                     const std::string& title) {
        std::string sheet;
        for (const std::string& l : lines)
            if (l.rfind("cell ", 0) == 0 && l.find("'" + title + "'") != std::string::npos)
                sheet = l.substr(0, l.find('!') + 1);
        if (sheet.empty()) return ::testing::AssertionFailure() << "no sheet holds " << title;
        for (const std::string& l : lines)
            if (l.rfind(sheet, 0) == 0 && (l.find("'PASS'") != std::string::npos || l.find("'FAIL'") != std::string::npos))
                return ::testing::AssertionFailure() << l;
        return ::testing::AssertionSuccess();
    }

    static bool drawn(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    CommsUi saved_ui_;
    std::atomic<bool> giving_up_{false};
    wizard_test::AnsweredThread presser_;
    bool running_when_told_ = false;
    std::string vrms_hint_while_running_;
    std::vector<std::string> graph_while_running_;
};

// Seen: 3-2:2018 Class A, timed, the bench's source driven by the program, 1000 W; SHUTDOWN SOURCE
// pressed part-way. Nothing was said, the run went to "Test Complete" at 0 V, and the window's
// verdict box and tile, the PDF (with the equipment's figures), the workbook and the text export
// all passed it: the rule read only the largest voltage of the test.
TEST_F(HarmSupply, ASupplyLostPartWayIsNotJudgedInTheWindowOrAnyReport) {
    bench_with_source(0.05);
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    run_losing_supply_part_way("harm_supply_lost");

    // Told as it happened, while the run went on, and the window said so then.
    EXPECT_TRUE(running_when_told_);
    EXPECT_EQ(told_text("Supply Lost").rfind("The supply was lost after ", 0), 0u) << told_text("Supply Lost");
    EXPECT_EQ(vrms_hint_while_running_.rfind("Vrms - Not judged: the supply was lost after ", 0), 0u)
        << vrms_hint_while_running_;
    EXPECT_TRUE(drawn(graph_while_running_, kSupplyLost)) << "the running graph's box";

    // The time it lasted, as every reader names it: the windows that had the supply.
    const HarmSupplyEvent event = harm_supply_event(*g_current_test, 0);
    ASSERT_EQ(event.fault, HarmSupplyFault::lost);
    EXPECT_GE(event.at_ms, static_cast<std::uint64_t>(kWindowsBeforeShutdown) * 100);
    EXPECT_LT(event.at_ms, harm_test_length_ms(*g_current_test));
    const std::string when = "the supply was lost after " + length_text(event.at_ms) + " of the test";
    EXPECT_NE(told_text("Supply Lost").find(length_text(event.at_ms)), std::string::npos);

    expect_window_unjudged("SUPPLY LOST", when, "N/A - SUPPLY LOST", "harm_supply_lost");
    for (const std::string& s : text_export_statuses()) EXPECT_TRUE(s == "N/A - SUPPLY LOST" || s == "NOT TESTED") << s;

    const harm_verdict_readers::ReadVerdicts r = read_verdicts("harm_supply_lost");
    expect_everywhere(r, kSupplyLost, kPurpleFont);
    ASSERT_GE(pdf_pages_.size(), 2u);
    EXPECT_NE(pdf_pages_[0].find(when), std::string::npos) << pdf_pages_[0];
    EXPECT_NE(pdf_pages_[1].find("N/A - SUPPLY LOST"), std::string::npos) << "the test's orders";
    for (const std::string& page : pdf_pages_) EXPECT_EQ(page.find("PASS"), std::string::npos) << page;
    EXPECT_NE(workbook_printed_.find("the supply was lost after"), std::string::npos) << workbook_printed_;
    for (const std::string& l : workbook_lines_) EXPECT_EQ(l.find("PASS"), std::string::npos) << l;
    expect_window_unjudged("SUPPLY LOST", when, "N/A - SUPPLY LOST", "harm_supply_lost_reopened");
}

// Seen: "Other" kept, the AC Source Settling countdown ended on "Settling Complete / Press Continue
// to start the test" with no supply, and the whole test ran before anything said so. Now its first
// window stops the run and asks; No leaves no test, long before the test's minute is spent.
TEST_F(HarmSupply, NoSupplyAtTheEndOfSettlingIsAskedBeforeTheTestsTimeIsSpent) {
    start_bench(kLab, kSupplyIdReply);
    harmonics_settings(KIND_HARM_2018, 1.0);
    g_source_settings.settling_ms = 1000.0;
    ASSERT_EQ(g_source_settings.using_source, 0);
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return request.caption == "No Supply Measured" ? IDNO : IDOK;
    });
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    presser_ = test_window_bench::continue_after_settling(giving_up_);
    const std::uint64_t started = clock_ms();
    SendMessageA(window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until([this] { return told("No Supply Measured") > 0 && g_harm_run_state == HARM_IDLE; }, kRunDeadlineMs);
    const std::uint64_t asked_after = clock_ms() - started;
    EXPECT_LT(asked_after, harm_set_length_ms() / 2) << "asked before the test's time is spent";
    EXPECT_EQ(told("No Supply Measured"), 1);
    EXPECT_NE(told_text("No Supply Measured").find("Vrms reads 0.000 V, below 10.0 V, a tenth of the nominal voltage"),
              std::string::npos)
        << told_text("No Supply Measured");
    // No test was kept, and nothing measures on.
    EXPECT_EQ(g_harm_test_count, 0);
    EXPECT_EQ(g_harm_live_test.record_count, 0);
    EXPECT_FALSE(g_harm_measure.running);
    EXPECT_TRUE(bench->wait_for_command(0, "STOP", std::chrono::milliseconds(5000))) << "the analyser was stopped";
}

// Seen: Class A, 1000 W, a series of two: the supply on for test 1, lost in test 2. The window
// showed test 1 "Phase 1: PASS" and a green Repeatability PASS on both tests, the file opened
// again showed PASS, while the PDF and the workbook said the phase was not judged; test 2's orders
// read "N/A - NO SUPPLY" in the window and "N/A" on the reports' pages.
TEST_F(HarmSupply, ASeriesWithATestThatLostItsSupplyReadsTheSameInTheWindowAsInItsReports) {
    bench_with_source(0.05, 2);
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until(harmonics_judged, kRunDeadlineMs);
    ASSERT_EQ(harm_test_judgement(*g_current_test, 0).why(), HarmUnjudged::none) << "test 1 had its supply";
    run_losing_supply_part_way("harm_series_lost");
    ASSERT_EQ(g_harm_test_count, 2);
    const std::string lost = harm_unsupplied_status_words(harm_test_judgement(*g_current_test, 0));
    ASSERT_EQ(lost, "N/A - SUPPLY LOST");

    // Test 1 shown: the phase's verdict over the series, the test's own named beside it.
    SendMessageA(window(), WM_COMMAND, ID_TEST_PREVIOUS, 0);
    deliver_posted();
    ASSERT_EQ(g_harm_current_test_index, 1);
    const harm_verdict_readers::TileRead tile = harmonics_tile("harm_series_test1_data");
    EXPECT_TRUE(tile.shows("SUPPLY LOST"));
    EXPECT_FALSE(tile.shows("PASS")) << "neither the Harmonics nor the Repeatability tile passes";
    EXPECT_NE(tile.hint.find("of test 2"), std::string::npos) << tile.hint;
    EXPECT_NE(tile.hint.find("(test 1 of 2: PASS)"), std::string::npos) << tile.hint;
    for (const std::string& s : results_table_statuses("harm_series_test1_table")) EXPECT_EQ(s.rfind("N/A", 0), std::string::npos) << s;
    {
        SendMessageA(window(), WM_COMMAND, ID_VIEW_GRAPH, 0);
        choose_view_mode(HGM_RESULTS);
        const texts_drawn::Listener heard;
        EXPECT_TRUE(platform::render_window_png(window(), pdf_reading::png_path("harm_series_test1_results")));
        EXPECT_TRUE(drawn(heard.texts(), kSupplyLost));
        EXPECT_TRUE(drawn(heard.texts(), "Test 1: PASS"));
    }
    // The Difference table judges nothing.
    SendMessageA(window(), WM_COMMAND, ID_VIEW_TABLE, 0);
    choose_view_mode(HTM_DIFFERENCE);
    for (const std::string& row : list_text(ID_HARM_TABLE, 10)) {
        EXPECT_EQ(row.find("PASS"), std::string::npos) << row;
        EXPECT_EQ(row.find("FAIL"), std::string::npos) << row;
    }

    // The text export: test 1's orders judged, test 2's in the words the window gives them.
    const std::vector<std::string> statuses = text_export_statuses();
    ASSERT_EQ(statuses.size(), 4u * HARM_ORDERS) << "the results of two tests, then their source results";
    for (int k = 0; k < HARM_ORDERS; ++k) EXPECT_EQ(statuses[k].rfind("N/A", 0), std::string::npos) << statuses[k];
    for (int k = HARM_ORDERS; k < 2 * HARM_ORDERS; ++k) EXPECT_EQ(statuses[k], lost) << k;

    head_ = "Phase 1: ";
    const harm_verdict_readers::ReadVerdicts r = read_verdicts("harm_series_lost");
    for (const std::string& read : {r.window, r.pdf, r.workbook, r.reopened_window, r.reopened_pdf})
        EXPECT_EQ(read, kSupplyLost);
    EXPECT_NE(r.workbook_look.find(kPurpleFont), std::string::npos) << r.workbook_look;
    EXPECT_EQ(g_harm_current_test_index, 1) << "the opened file shows test 1";
    // The PDF: the note names test 2; its repeatability rows judge nothing; test 2's orders in
    // the window's words, test 1's judged.
    ASSERT_GE(pdf_pages_.size(), 6u);
    // Test 1's graph page and test 2's pages, to look at.
    const std::string pdf = (out_ / "harm_series_lost_reopened_ph1.pdf").string();
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 4, "harm_series_lost_pdf_test1_graph"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 5, "harm_series_lost_pdf_test2_data"));
    EXPECT_NE(pdf_pages_[0].find("of test 2"), std::string::npos) << pdf_pages_[0];
    EXPECT_EQ(pdf_pages_[1].find("PASS"), std::string::npos) << "the repeatability page: " << pdf_pages_[1];
    EXPECT_EQ(pdf_pages_[1].find("FAIL"), std::string::npos) << pdf_pages_[1];
    EXPECT_NE(pdf_pages_[2].find("PASS"), std::string::npos) << "test 1's orders";
    EXPECT_NE(pdf_pages_[4].find(lost), std::string::npos) << "test 2's orders: " << pdf_pages_[4];
    // The workbook: test 2's orders in the same words, no repeatability PASS.
    EXPECT_TRUE(std::any_of(workbook_lines_.begin(), workbook_lines_.end(),
                            [&](const std::string& l) { return l.find("'" + lost + "'") != std::string::npos; }));
    EXPECT_TRUE(nothing_passes_on_the_sheet_of(workbook_lines_, "Harmonic Difference"));
    // Opened again on test 1: the tile judges the series, never PASS.
    const harm_verdict_readers::TileRead reopened = harmonics_tile("harm_series_reopened_data");
    EXPECT_TRUE(reopened.shows("SUPPLY LOST"));
    EXPECT_FALSE(reopened.shows("PASS"));
}

} // namespace
