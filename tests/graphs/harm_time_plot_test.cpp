// The Individual mode's time plot: the window it shows, its density steps, limit lines and colours.
#include <gtest/gtest.h>

#include "graph_fixtures.h"
#include "graphs/harm_time_plot.h"

namespace {

using namespace graph_test;


class TimePlot : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_fonts();
        g_time_plot_density = 1;
        g_time_plot_print_density = 1;
        g_harm_scroll_dragging = false;
    }
    // records of 200 ms: 300 make a minute
    void show(Outcome outcome, int records, int order) {
        show_recorded(test_, outcome, HGM_INDIVIDUAL, records);
        g_harm_individual_order = order;
        harm_graph_set_x_range();
        harm_graph_scale_y();
    }
    static int scroll_position() {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(PaneControls::control(17714), SB_CTL, &info);
        return info.nPos;
    }
    PaneControls controls_;
    HarmTestRecord test_;
};

TEST_F(TimePlot, RendersPassingFailingAndOverRangedTests) {
    for (Outcome outcome : {Outcome::Pass, Outcome::Fail, Outcome::OverRange}) {
        show(outcome, 600, 3);
        Picture screen(1000, 560);
        RECT r = screen.rect();
        for (int i = 0; i < 3; ++i) harm_time_plot_draw(screen.dc(), &r);
        screen.save(std::string("time_plot_screen_") + outcome_name(outcome));
        Picture print(1009, 611, RGB(255, 255, 255));
        r = print.rect();
        harm_time_plot_print(print.dc(), &r);
        print.save(std::string("time_plot_print_") + outcome_name(outcome));
        EXPECT_GT(screen.count(k_green), 100) << outcome_name(outcome);
        EXPECT_EQ(screen.count(k_red) > 0, outcome != Outcome::Pass) << outcome_name(outcome);
    }
}

TEST_F(TimePlot, ShortTestShowsItsWholeLengthAndLongTestFollowsTheEnd) {
    show(Outcome::Pass, 225, 3);  // 45 s
    Picture p(1000, 560);
    RECT r = p.rect();
    harm_time_plot_draw(p.dc(), &r);
    EXPECT_EQ(scroll_position(), 0);

    show(Outcome::Pass, 900, 3);  // 180 s: the window ends at the newest record
    harm_time_plot_draw(p.dc(), &r);
    EXPECT_EQ(scroll_position(), 179 - 59);
    EXPECT_EQ(g_time_plot_density, 60);
}

TEST_F(TimePlot, DraggedThumbHoldsTheWindowStill) {
    show(Outcome::Pass, 900, 3);
    Picture p(1000, 560);
    RECT r = p.rect();
    harm_time_plot_draw(p.dc(), &r);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = 40;
    SetScrollInfo(PaneControls::control(17714), SB_CTL, &info, FALSE);
    g_harm_scroll_dragging = true;
    harm_time_plot_draw(p.dc(), &r);
    EXPECT_EQ(scroll_position(), 40);
}

TEST_F(TimePlot, ScreenDensityStepsOncePerPaintAndPrintJumps) {
    show(Outcome::Pass, 76, 3);  // 15 s
    Picture p(1000, 560);
    RECT r = p.rect();
    const int expected[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 20};
    for (int step : expected) {
        harm_time_plot_draw(p.dc(), &r);
        EXPECT_EQ(g_time_plot_density, step);
    }
    harm_time_plot_print(p.dc(), &r);
    EXPECT_EQ(g_time_plot_print_density, 15);
}

} // namespace
