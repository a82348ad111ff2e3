// The harmonics results panel: tiles, colours and hints of running and finished tests.
#include <gtest/gtest.h>

#include "graph_fixtures.h"
#include "graphs/harm_graph_window.h"
#include "graphs/harm_results_panel.h"
#include "testrun/harm_run.h"
#include "testrun/harm_summary.h"

namespace {

using namespace graph_test;

constexpr COLORREF k_panel_orange = RGB(250, 150, 30);

class ResultsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_fonts();
        for (int key = 0; key < 112; ++key) g_harm_cells[key] = TextCell{};
        g_results_panel_rect = RECT{};
        // Every stored test of the series reads as the one shown.
        shown_ = &test_;
        reader_ = harm_set_private_test_reader([](int, HarmTestRecord& out) {
            out = *shown_;
            return true;
        });
    }
    void TearDown() override {
        harm_set_private_test_reader(reader_);
        g_harm_results_final = false;
        g_harm_results_colour = false;
        g_harm_test_count = 1;
        g_harm_current_test_index = 0;
    }
    void show(Outcome outcome, bool final_results) {
        show_recorded(test_, outcome, HGM_RESULTS, 300);
        g_harm_latest_records[0] = test_.records.back();
        g_harm_results_final = final_results;
        g_harm_results_colour = true;
        g_harm_test_count = final_results ? 2 : 1;
        g_harm_current_test_index = 1;
    }
    int colour_tiles(const Picture& p, COLORREF colour) {
        int n = 0;
        for (int i = 0; i < RESULTS_CELL_COUNT; ++i) {
            const RECT& r = g_results_value_rects[i];
            if (p.at(r.left + 3, r.top + 3) == colour) ++n;
        }
        return n;
    }
    HarmTestRecord test_;
    PaneControls controls_;
    static inline const HarmTestRecord* shown_ = nullptr;
    HarmPrivateTestReader reader_ = nullptr;
};

TEST_F(ResultsPanel, RendersRunningAndFinishedTests) {
    for (Outcome outcome : {Outcome::Pass, Outcome::Fail, Outcome::OverRange}) {
        for (bool final_results : {false, true}) {
            show(outcome, final_results);
            Picture p(1000, 560);
            RECT r = p.rect();
            harm_results_panel_draw(p.dc(), &r);
            p.save(std::string("results_panel_") + outcome_name(outcome) + (final_results ? "_final" : "_running"));
            EXPECT_EQ(colour_tiles(p, k_fail) > 0, outcome != Outcome::Pass) << outcome_name(outcome);
            EXPECT_EQ(colour_tiles(p, k_purple), outcome == Outcome::OverRange ? 2 : 0) << outcome_name(outcome);
        }
    }
}

TEST_F(ResultsPanel, VerdictTilesFollowFinalResults) {
    show(Outcome::Pass, false);
    Picture p(1000, 560);
    RECT r = p.rect();
    harm_results_panel_draw(p.dc(), &r);
    EXPECT_FALSE(g_harm_cells[56 + 52].active);
    show(Outcome::Pass, true);
    harm_results_panel_draw(p.dc(), &r);
    EXPECT_TRUE(g_harm_cells[56 + 52].active);
    // A series of two: the tile judges the series, and names the shown test's own verdict.
    EXPECT_EQ(g_harm_cells[56 + 52].text, "Pass  (test 1 of 2: PASS)");
}

TEST_F(ResultsPanel, HarmonicHintsSayWhereTheOrderStands) {
    show(Outcome::Fail, true);
    Picture p(1000, 560);
    RECT r = p.rect();
    harm_results_panel_draw(p.dc(), &r);
    EXPECT_EQ(g_harm_cells[56 + 10].text, "Harmonic 1 does not have a limit");
    EXPECT_EQ(g_harm_cells[56 + 14].text.rfind("Harmonic 5 is currently exceeding its average limit of 1.1400A and below its peak limit of", 0), 0u)
        << g_harm_cells[56 + 14].text;
    EXPECT_EQ(g_harm_cells[56 + 52].text,
              "Fail - Average and Peak limits have both been exceeded by one or more harmonics  (test 1 of 2: FAIL)");
    // order 21 over its average limit but within the POHC allowance: orange
    const RECT& tile = g_results_value_rects[30];
    EXPECT_EQ(p.at(tile.left + 3, tile.top + 3), k_panel_orange);
}

TEST_F(ResultsPanel, GridFollowsTheShape) {
    RECT wide{0, 0, 1000, 500};
    ASSERT_TRUE(results_panel_layout(&wide));
    EXPECT_EQ(g_results_label_rects[7].left, 0);  // 7 columns: tile 7 starts the second row
    EXPECT_FALSE(results_panel_layout(&wide));
    RECT tall{0, 0, 500, 1000};
    ASSERT_TRUE(results_panel_layout(&tall));
    EXPECT_EQ(g_results_label_rects[8].left, 0);  // 8 columns
}

} // namespace
