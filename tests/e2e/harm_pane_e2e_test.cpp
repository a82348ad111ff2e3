// The main window's harmonics pane against the bench's analyser: a run from START to the
// downloaded results, the results file, the lists, and CLEAR.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/comment_table.h"
#include "app/settings.h"
#include "app/startup.h"
#include "comms/comms.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "tests/e2e/test_window_bench.h"

namespace {

// Drives the harmonics pane by window messages, as a user's clicks would, while a simulated
// analyser answers on the link. One button, HP_START, carries a run through START, STOP and CLEAR,
// so each test depends on how often it has been pressed. Samples reach the pane as posted messages
// from the run's thread, so the tests wait for the thread to go and then deliver what is still
// queued before they count records. The pane, its thread record and the set-up flag are globals
// shared by the tests, and the fixture puts them back after each one.
constexpr std::uint64_t HARM_PANE_DEADLINE_MS = 60000;
constexpr int CMD_HARMONICS_MODE = 40009;
constexpr int RECORDS_WANTED = 4;

// Keeps every message box in `boxes` instead of showing it, and answers yes to yes/no questions,
// so CLEAR goes through unattended and a test can still check what was asked.
class HarmPaneRun : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return (request.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
        });
    }

    void TearDown() override {
        // The order matters: the run is ended first, a state still running is then forced to
        // stopped, and only from stopped does HP_START act as CLEAR. A test that failed halfway
        // thus leaves no records for the next one.
        if (g_harm_pane_thread.thread) SendMessageA(pane(), WM_COMMAND, HARM_PANE_RUN_ENDED, 0);
        if (g_harm_pane.run_state == HPR_RUNNING) g_harm_pane.run_state = HPR_STOPPED;
        if (g_harm_pane.run_state == HPR_STOPPED) SendMessageA(pane(), WM_COMMAND, HP_START, 0);
        deliver_posted();
        g_harm_setup_done = false;
        stop_bench();
        WizardFixture::TearDown();
    }

    static HWND pane() { return ui_harmonics_pane(); }

    // Gives at most 63 characters; the zeroed buffer makes a failed read an empty string.
    static std::string text_of(int id) {
        char text[64] = {};
        GetWindowTextA(ui_find_control(id), text, sizeof text);
        return text;
    }

    static int list_rows() {
        return static_cast<int>(SendMessageA(ui_find_control(HP_LIST), LVM_GETITEMCOUNT, 0, 0));
    }

    // The analyser in harmonics mode, set up for class A as the set-up dialog leaves it.
    void harmonics_mode_set_up(double time_scale = 1.0) {
        start_bench("supply mains\neut resistive power=500\n", nullptr, "", time_scale);
        SendMessageA(ui_main_window(), WM_COMMAND, CMD_HARMONICS_MODE, 0);
        comms_open_close(LINK_OPEN, &g_analyser_link);
        // The class is sent over a link opened just for this and closed again before a run starts.
        comms_send("IEC610,CLASSA,MEASUR\n", &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        g_harm_pane.setup = HarmPaneSetup{1, 1, 0.0, 0.0, 0.0, 7};
        g_harm_setup_done = true;
    }
};

TEST_F(HarmPaneRun, ARunStreamsSamplesIntoTheFileAndEndsWithTheDownloadedResults) {
    harmonics_mode_set_up();
    SendMessageA(pane(), WM_COMMAND, HP_VIEW_TABLE, 0);
    SendMessageA(pane(), WM_COMMAND, HP_START, 0);
    EXPECT_EQ(g_harm_pane.run_state, HPR_RUNNING);
    EXPECT_EQ(text_of(HP_START), "STOP");
    EXPECT_FALSE(IsWindowEnabled(ui_find_control(HP_SETUP)));
    HMENU bar = GetMenu(ui_main_window());
    for (const UINT position : {1u, 2u, 3u})
        EXPECT_NE(GetMenuState(bar, position, MF_BYPOSITION) & MF_DISABLED, 0u) << "menu bar item " << position;
    wait_until([] { return g_harm_pane.record_count() >= RECORDS_WANTED; }, HARM_PANE_DEADLINE_MS);

    SendMessageA(pane(), WM_COMMAND, HP_START, 0);
    EXPECT_EQ(text_of(HP_START), "CLEAR");
    // Both conditions are needed: the results can be in while the thread is still finishing.
    wait_until([] { return g_harm_pane.results_fetched && !g_harm_pane_thread.thread; }, HARM_PANE_DEADLINE_MS);
    // Samples posted before the thread stopped are taken in after the download.
    deliver_posted();

    const int records = g_harm_pane.record_count();
    // Holds only once the posted samples are delivered: four records must give exactly four times
    // HARMONIC_SAMPLE_SIZE bytes.
    EXPECT_EQ(std::filesystem::file_size(g_harm_results_path), records * HARMONIC_SAMPLE_SIZE);
    EXPECT_EQ(g_harm_pane.summed, records);
    EXPECT_NEAR(g_harm_pane.latest.values[HV_VOLTAGE_RMS], 230.0, 10.0);
    EXPECT_GT(g_harm_pane.first_time, 0u);
    // Results are indexed by order less one, so index 2 is order 3.
    EXPECT_EQ(g_harm_pane.results[2].status, 1.0) << "order 3 evaluated and within its limit";
    EXPECT_GT(g_harm_pane.results[2].limit, 0.0);
    EXPECT_EQ(g_harm_pane.verdict_word & 0x06u, 0u);
    EXPECT_EQ(g_harm_pane.graph_mode, HPG_RESULTS);
    EXPECT_EQ(g_harm_pane.table_mode, 1) << "the table view shows the results after the run";
    // The fundamental gets no row, so the results table starts at order 2.
    EXPECT_EQ(list_rows(), HARM_ORDERS - 1);
    EXPECT_TRUE(IsWindowEnabled(ui_find_control(HP_SETUP)));
    EXPECT_TRUE(IsWindowEnabled(ui_find_control(HR_RECORD_SCROLL)));
    for (const UINT position : {1u, 2u, 3u})
        EXPECT_EQ(GetMenuState(bar, position, MF_BYPOSITION) & MF_DISABLED, 0u) << "menu bar item " << position;
    // The message is built only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;

    const std::vector<std::string> sent = bench->commands(0);
    // Checks that each command was sent, not in which order.
    for (const char* command : {"dav?", "START", "FLUCTU,CURRENT?", "stop", "IEC61000?"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), command), sent.end()) << command;

    // The data layout, refilled from the file and numbered from 1.
    SendMessageA(ui_find_control(HP_VIEW_COMBO), CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL does not notify the parent, so the combo's notification is sent by hand, its
    // code in the high word.
    SendMessageA(pane(), WM_COMMAND, MAKEWPARAM(HP_VIEW_COMBO, 9), 0);
    EXPECT_EQ(list_rows(), records);
    char first[16] = {};
    LVITEMA item{};
    item.pszText = first;
    item.cchTextMax = sizeof first;
    SendMessageA(ui_find_control(HP_LIST), LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(first, "1");

    // Third press of the button: CLEAR, which asks first. No box came before, so the question must
    // be the only one.
    SendMessageA(pane(), WM_COMMAND, HP_START, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Are you sure you want to clear this data?");
    EXPECT_EQ(g_harm_pane.run_state, HPR_IDLE);
    EXPECT_EQ(text_of(HP_START), "START");
    EXPECT_EQ(text_of(HP_ELAPSED), "00:00:00.000");
    EXPECT_EQ(g_harm_pane.record_count(), 0);
    EXPECT_FALSE(g_harm_pane.results_fetched);
    EXPECT_FALSE(std::filesystem::exists(g_harm_results_path));
}

TEST_F(HarmPaneRun, AnAnalyserThatNeverReportsDataLetsStopEndTheRun) {
    // Without the harmonics application the bench never reports data available.
    start_bench("supply mains\neut resistive power=500\n");
    g_harm_pane.setup = HarmPaneSetup{1, 1, 0.0, 0.0, 0.0, 7};
    g_harm_setup_done = true;
    SendMessageA(pane(), WM_COMMAND, HP_START, 0);
    // Stops only after at least four commands are logged, so that STOP meets a run under way.
    wait_until([this] { return bench->commands(0).size() > 3; }, HARM_PANE_DEADLINE_MS);
    SendMessageA(pane(), WM_COMMAND, HP_START, 0);
    wait_until([] { return g_harm_pane.results_fetched && !g_harm_pane_thread.thread; }, HARM_PANE_DEADLINE_MS);
    EXPECT_EQ(g_harm_pane.record_count(), 0);
    const std::vector<std::string> sent = bench->commands(0);
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "START"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "stop"), sent.end());
}

// Seen in the window's own tables: a table chosen after another was read down showed its rows from
// where the other had been scrolled to.
TEST_F(HarmPaneRun, EachTableChosenOpensAtItsFirstRow) {
    constexpr int kReadings = 80;  // more than a page of the list
    HWND list = ui_find_control(HP_LIST);
    // The mode is the combo's index: 0 for the readings, 1 for the results.
    const auto choose = [](int mode) {
        SendMessageA(ui_find_control(HP_VIEW_COMBO), CB_SETCURSEL, static_cast<WPARAM>(mode), 0);
        SendMessageA(pane(), WM_COMMAND, MAKEWPARAM(HP_VIEW_COMBO, 9), 0);
    };
    // Returns the top row's index after scrolling to the last row. With 80 rows and 20 to a page
    // that is 60; it stays 0 if everything fits.
    const auto read_to_the_end = [list] {
        SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(list_rows() - 1), FALSE);
        return SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
    };
    harmonics_mode_set_up(10.0);
    SendMessageA(pane(), WM_COMMAND, HP_VIEW_TABLE, 0);
    SendMessageA(pane(), WM_COMMAND, HP_START, 0);
    wait_until([] { return g_harm_pane.record_count() >= kReadings; }, 10 * HARM_PANE_DEADLINE_MS);
    SendMessageA(pane(), WM_COMMAND, HP_START, 0);
    wait_until([] { return g_harm_pane.results_fetched && !g_harm_pane_thread.thread; }, 10 * HARM_PANE_DEADLINE_MS);
    deliver_posted();

    choose(0);
    // Without a list that has really scrolled, the checks for row 0 below would pass whatever the
    // pane did.
    ASSERT_GT(read_to_the_end(), 0) << list_rows() << " readings fill more than a page";
    choose(1);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0) << "the results open at order 2";
    ASSERT_GT(read_to_the_end(), 0);
    // The way back is checked too, now from a scrolled results table.
    choose(0);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0) << "the readings open at the first";
}

} // namespace
