// The Table view's tables of a harmonics test run against the bench, as the engineer pages through
// them: each table chosen in View Mode is read from its first row, and one drawn afresh keeps its
// place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphs/harm_graph_state.h"
#include "platform/platform.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_run.h"
#include "testrun/repeatability_limit_dialog.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/support/dialog_answerer.h"
#include "tests/testrun/export_location_checks.h"
#include "wizard/test_kinds.h"

namespace {

using dialog_answerer::DialogAnswerer;

constexpr std::uint64_t kTableRunDeadlineMs = 300000;  // on the program's scaled clock
constexpr double kTableTimeScale = 10.0;
constexpr int kTableSeriesTests = 2;
constexpr double kTableSeriesMinutes = 0.05;
constexpr double kTableFridgeWatts = 250.0;

class HarmTableModes : public test_window_bench::Fixture {
protected:
    void TearDown() override {
        close_harmonics_window();
        Fixture::TearDown();
    }

    static HWND window() { return ui_wizard_test_window(); }
    static HWND table() { return ui_find_control(ID_HARM_TABLE); }
    static LRESULT top_row() { return SendMessageA(table(), LVM_GETTOPINDEX, 0, 0); }
    static LRESULT rows() { return SendMessageA(table(), LVM_GETITEMCOUNT, 0, 0); }
    // The page of whole rows from the top row reaches the last.
    static bool last_row_whole() { return top_row() + SendMessageA(table(), LVM_GETCOUNTPERPAGE, 0, 0) >= rows(); }

    // A minute's Class A test on the bench, its run ended, and the Table view shown.
    void run_a_test_and_show_its_tables() {
        start_bench("supply mains\neut rectifier power=300\n", nullptr, "", kTableTimeScale);
        harmonics_settings(KIND_HARM_2018, 1.0);
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until(harmonics_judged, kTableRunDeadlineMs);
        SendMessageA(window(), WM_COMMAND, ID_VIEW_TABLE, 0);
        deliver_posted();
    }

    // A fridge's series of two tests run to their ends, and the Table view shown.
    void run_a_fridge_series_and_show_its_tables() {
        start_bench("supply mains\neut rectifier power=250\n", nullptr, "", kTableTimeScale);
        harmonics_settings(KIND_HARM_2014, kTableSeriesMinutes);
        g_harmonics_settings.Class = HARM_CLASS_D_FRIDGE;
        g_harmonics_settings.Watts = kTableFridgeWatts;
        g_harmonics_settings.Repeatability = kTableSeriesTests;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        for (int n = 1; n <= kTableSeriesTests; ++n) {
            SendMessageA(window(), WM_COMMAND, ID_HARM_START, 0);
            wait_until(harmonics_judged, kTableRunDeadlineMs);
        }
        ASSERT_EQ(g_harm_test_count, kTableSeriesTests);
        SendMessageA(window(), WM_COMMAND, ID_VIEW_TABLE, 0);
        deliver_posted();
    }

    // Presses Export and answers its Repeatability Limit question with `choice`; the Export
    // dialog after it is cancelled.
    static void answer_the_limit_question(int choice) {
        DialogAnswerer answerer({
            {REPEATABILITY_LIMIT_MET_CHOICE, [choice](HWND d) { SendDlgItemMessageA(d, choice, BM_CLICK, 0, 0); }, IDOK},
            {export_location::EXCEL, nullptr, IDCANCEL},
        });
        SendMessageA(window(), WM_COMMAND, ID_HARM_EXPORT, 0);
        deliver_posted();
        EXPECT_EQ(answerer.answered, (std::vector<int>{REPEATABILITY_LIMIT_MET_CHOICE, export_location::EXCEL}));
    }

    static void read_to_the_end() {
        SendMessageA(table(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows() - 1), FALSE);
        deliver_posted();
    }
};

// Seen: a finished test's Absolute table read down to its newest readings, then Results chosen:
// the Results table opened at order 10, its first orders above the top of the list.
TEST_F(HarmTableModes, EachTableChosenOpensAtItsFirstRow) {
    ASSERT_NO_FATAL_FAILURE(run_a_test_and_show_its_tables());
    choose_view_mode(HTM_ABSOLUTE);
    read_to_the_end();
    ASSERT_GT(top_row(), 0) << "the readings fill more than a page";
    choose_view_mode(HTM_RESULTS);
    EXPECT_EQ(top_row(), 0) << "the Results table opens at order 2";
    read_to_the_end();
    ASSERT_GT(top_row(), 0);
    choose_view_mode(HTM_ABSOLUTE);
    EXPECT_EQ(top_row(), 0) << "the readings open at the first";
}

// The same table drawn afresh, as the Table view shown again draws it, stays where the engineer
// scrolled it.
TEST_F(HarmTableModes, ATableDrawnAfreshKeepsItsPlace) {
    ASSERT_NO_FATAL_FAILURE(run_a_test_and_show_its_tables());
    choose_view_mode(HTM_RESULTS);
    read_to_the_end();
    const LRESULT scrolled_to = top_row();
    ASSERT_GT(scrolled_to, 0) << "the orders fill more than a page";
    SendMessageA(window(), WM_COMMAND, ID_VIEW_GRAPH, 0);
    deliver_posted();
    SendMessageA(window(), WM_COMMAND, ID_VIEW_TABLE, 0);
    deliver_posted();
    ASSERT_EQ(g_harm_table_mode, HTM_RESULTS);
    EXPECT_EQ(top_row(), scrolled_to);
}

// Seen: a fridge series' Difference table read to its last order, then Export answered with the
// limit: the table drawn afresh at the limit showed orders 10 to 39, order 40 under the
// horizontal scroll bar.
TEST_F(HarmTableModes, TheDifferenceTableKeepsItsLastOrderShownThroughTheExportsLimitQuestion) {
    ASSERT_NO_FATAL_FAILURE(run_a_fridge_series_and_show_its_tables());
    choose_view_mode(HTM_DIFFERENCE);
    read_to_the_end();
    const LRESULT scrolled_to = top_row();
    ASSERT_TRUE(last_row_whole()) << "read to its end";
    ASSERT_GT(scrolled_to, 0) << "the orders fill more than a page";
    for (const int limit : {REPEATABILITY_LIMIT_MET_CHOICE, REPEATABILITY_LIMIT_NOT_MET_CHOICE}) {
        SCOPED_TRACE(limit == REPEATABILITY_LIMIT_MET_CHOICE ? "5 %" : "10 %");
        answer_the_limit_question(limit);
        ASSERT_EQ(g_harm_table_mode, HTM_DIFFERENCE);
        EXPECT_EQ(top_row(), scrolled_to);
        EXPECT_TRUE(last_row_whole()) << "order 40 above the scroll bar";
    }
    EXPECT_TRUE(platform::render_window_png(window(), pdf_reading::png_path("harm_difference_table_after_limit")));
}

}  // namespace
