// The main window's flicker pane against the bench's analyser: a two-period run from START to
// its downloaded Pst values and judged rows, the results file and lists, and CLEAR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "app/startup.h"
#include "comms/comms.h"
#include "panes/flicker_pane.h"
#include "panes/saved_setups.h"
#include "tests/e2e/test_window_bench.h"

namespace {

constexpr std::uint64_t FLICKER_PANE_DEADLINE_MS = 60000;
constexpr int CMD_FLICKER_MODE = 40008;
// The pane sees a period end when the completed period's Pst (PST) changes, so each period
// runs its full ten seconds.
constexpr int PERIODS = 2;

class FlickerPaneRun : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return (request.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
        });
    }
    void TearDown() override {
        if (g_flicker_pane_run.thread) SendMessageA(pane(), WM_COMMAND, FLICKER_PANE_RUN_ENDED, 1);
        if (g_flicker_pane_run_state != 0) {
            g_flicker_pane_run_state = 2;
            SendMessageA(pane(), WM_COMMAND, FP_START, 0);
        }
        deliver_posted();
        g_flicker_setup_done = false;
        g_flicker_pane_setup = FlickerPaneSetup{};
        stop_bench();
        WizardFixture::TearDown();
    }

    static HWND pane() { return ui_flicker_pane(); }

    static std::string text_of(int id) {
        char text[64] = {};
        GetWindowTextA(ui_find_control(id), text, sizeof text);
        return text;
    }

    static int rows(int id) { return static_cast<int>(SendMessageA(ui_find_control(id), LVM_GETITEMCOUNT, 0, 0)); }

    static std::string cell(int id, int row, int column) {
        char text[64] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(ui_find_control(id), LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
};

TEST_F(FlickerPaneRun, ARunEndsWithOneJudgedRowPerPeriod) {
    start_bench("supply mains\neut switching\n");
    SendMessageA(ui_main_window(), WM_COMMAND, CMD_FLICKER_MODE, 0);
    // The analyser set up as the set-up dialog leaves it, with ten-second periods.
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_send("IEC610,VOLTAG,NONE,33,2\n", &g_analyser_link);
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    g_flicker_pane_setup = FlickerPaneSetup{PERIODS, 1, 1, 1, 1, 7, 1};
    g_flicker_setup_done = true;

    SendMessageA(pane(), WM_COMMAND, FP_START, 0);
    EXPECT_EQ(g_flicker_pane_run_state, 1);
    EXPECT_EQ(text_of(FP_START), "CANCEL");
    EXPECT_FALSE(IsWindowEnabled(ui_find_control(FP_SETUP)));
    wait_until([] { return g_flicker_pane_run_state == 2 && !g_flicker_pane_run.thread; }, FLICKER_PANE_DEADLINE_MS);
    deliver_posted();

    EXPECT_EQ(text_of(FP_START), "CLEAR");
    EXPECT_EQ(g_flicker_pane_view, FPV_RESULTS);
    EXPECT_TRUE(IsWindowEnabled(ui_find_control(FP_VIEW_RESULTS)));
    ASSERT_EQ(g_flicker_pane_pst.size(), static_cast<std::size_t>(PERIODS));
    ASSERT_EQ(rows(FP_RESULTS_LIST), PERIODS);
    for (int i = 0; i < PERIODS; ++i) {
        EXPECT_EQ(cell(FP_RESULTS_LIST, i, 0), std::to_string(i + 1));
        const std::string status = cell(FP_RESULTS_LIST, i, 1);
        EXPECT_TRUE(status == "PASS" || status == "FAIL") << status;
        EXPECT_GT(g_flicker_pane_pst[static_cast<std::size_t>(i)], 0.0) << "period " << i + 1;
        char pst[32];
        std::snprintf(pst, sizeof pst, "%.4lf", g_flicker_pane_pst[static_cast<std::size_t>(i)]);
        EXPECT_EQ(cell(FP_RESULTS_LIST, i, 2), pst);
    }
    EXPECT_EQ(g_flicker_pane_periods.completed, PERIODS);
    // Within the first period no Pst has completed; the second period's readings carry the first's.
    const auto& entries = g_flicker_pane_periods.entries;
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(PERIODS));
    ASSERT_FALSE(entries[0].samples.empty());
    ASSERT_FALSE(entries[1].samples.empty());
    for (const FlickerResultRecord& r : entries[0].samples) EXPECT_EQ(r.pst, 0.0);
    EXPECT_GT(entries[0].samples.back().pst0, 0.0);
    for (const FlickerResultRecord& r : entries[1].samples) EXPECT_NEAR(r.pst, g_flicker_pane_pst[0], 1e-4);
    // The reading that completes the last period ends the run before it is stored; the list
    // shows the newest record at each read-back, so readings that come faster share a row.
    const auto records = std::filesystem::exists(g_flicker_results_path)
                             ? std::filesystem::file_size(g_flicker_results_path) / FLICKER_CACHE_RECORD_SIZE
                             : 0;
    EXPECT_GT(rows(FP_DATA_LIST), 0);
    EXPECT_LE(rows(FP_DATA_LIST), static_cast<int>(records));
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    const std::vector<std::string> sent = bench->commands(0, true);
    for (const char* command : {"start", "FLICKER?", "stop", "IEC61000?"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), command), sent.end()) << command;

    SendMessageA(pane(), WM_COMMAND, FP_START, 0);
    EXPECT_EQ(g_flicker_pane_run_state, 0);
    EXPECT_EQ(text_of(FP_START), "START");
    EXPECT_EQ(g_flicker_pane_view, FPV_REAL_TIME);
    EXPECT_EQ(rows(FP_RESULTS_LIST), 0);
    EXPECT_FALSE(std::filesystem::exists(g_flicker_results_path));
}

TEST(FlickerPaneVerdict, EachPeriodsPstAndTheLastPltDecide) {
    struct Case {
        std::vector<double> pst;
        std::vector<double> plt;
        int verdict;
    };
    for (const Case& c : {Case{{0.9, 1.0}, {0.3, 0.65}, 1}, Case{{0.9, 1.01}, {0.3, 0.4}, 0},
                          Case{{0.5, 0.5}, {0.3, 0.66}, 0}, Case{{}, {}, 1}}) {
        EXPECT_EQ(flicker_pane_verdict(c.pst, c.plt, static_cast<int>(c.pst.size()), 0, 0, 0, 0), c.verdict);
    }
}

} // namespace
