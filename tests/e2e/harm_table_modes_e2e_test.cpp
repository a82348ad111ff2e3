// The Table view's tables of a harmonics test run against the bench, as the engineer pages through
// them: each table chosen in View Mode is read from its first row.
#include <gtest/gtest.h>

#include <string>

#include "graphs/harm_graph_state.h"
#include "testrun/harm_run.h"
#include "tests/e2e/test_window_bench.h"
#include "wizard/test_kinds.h"

namespace {

constexpr std::uint64_t kTableRunDeadlineMs = 300000;  // on the program's scaled clock
constexpr double kTableTimeScale = 10.0;

class HarmTableModes : public test_window_bench::Fixture {
protected:
    void TearDown() override {
        close_harmonics_window();
        Fixture::TearDown();
    }

    static HWND window() { return ui_wizard_test_window(); }
    static HWND table() { return ui_find_control(ID_HARM_TABLE); }
    static LRESULT top_row() { return SendMessageA(table(), LVM_GETTOPINDEX, 0, 0); }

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

    static void read_to_the_end() {
        const LRESULT rows = SendMessageA(table(), LVM_GETITEMCOUNT, 0, 0);
        SendMessageA(table(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows - 1), FALSE);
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

}  // namespace
