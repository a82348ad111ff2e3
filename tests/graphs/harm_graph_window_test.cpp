// The harmonics pane as a window: painting through WM_PAINT, its commands, ranges and menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window_procs.h"
#include "graph_fixtures.h"
#include "graphs/harm_graph_window.h"
#include "platform/platform.h"

namespace {

using namespace graph_test;

constexpr int k_window_records = 120;

class HarmPane : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_fonts();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = harm_graph_wndproc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "REDIZWizardHarmonicsWClass";
        RegisterClassExA(&wc);
        top_ = CreateWindowExA(0, "Static", "", WS_OVERLAPPEDWINDOW, 0, 0, 1040, 700, nullptr, nullptr, nullptr, nullptr);
        pane_ = CreateWindowExA(0, "REDIZWizardHarmonicsWClass", "", WS_CHILD | WS_VISIBLE, 0, 0, 1020, 660, top_, nullptr,
                                nullptr, nullptr);
        harm_graph_reset();
        g_test_view = HTV_GRAPH;
    }
    void TearDown() override { DestroyWindow(top_); }

    void show(Outcome outcome, int mode) { show_recorded(test_, outcome, mode, k_window_records); }
    static std::string edit_text(int id) {
        char text[64] = {};
        GetWindowTextA(PaneControls::control(id), text, sizeof text);
        return text;
    }
    static void type(int id, const char* text) { SetWindowTextA(PaneControls::control(id), text); }

    PaneControls controls_;
    HarmTestRecord test_;
    HWND top_ = nullptr;
    HWND pane_ = nullptr;
};

TEST_F(HarmPane, PaintsTheBarChartThroughItsWindow) {
    for (Outcome outcome : {Outcome::Pass, Outcome::Fail}) {
        show(outcome, HGM_RESULTS);
        SendMessageA(pane_, WM_COMMAND, HARM_GRAPH_REPAINT, 1);
        const std::string path = (png_folder() / (std::string("pane_results_") + outcome_name(outcome) + ".png")).string();
        ASSERT_TRUE(platform::render_window_png(top_, path));
        std::printf("%s\n", path.c_str());
    }
}

TEST_F(HarmPane, RedrawAcceptsOnlyValidManualRanges) {
    show(Outcome::Pass, HGM_ABSOLUTE);
    SendMessageA(pane_, WM_COMMAND, 17705, 0);  // harmonic range Auto off
    struct Case {
        const char* low;
        const char* high;
        bool accepted;
    } const cases[] = {{"40", "40", false}, {"39", "40", true}, {"1", "2", true}, {"3", "1", false}, {"5", "4", false}};
    for (const Case& c : cases) {
        g_harm_graph_x_min = 7;
        g_harm_graph_x_max = 9;
        type(17707, c.low);
        type(17709, c.high);
        SendMessageA(pane_, WM_COMMAND, 17710, 0);
        EXPECT_EQ(g_harm_graph_x_min == std::atof(c.low) && g_harm_graph_x_max == std::atof(c.high), c.accepted)
            << c.low << ".." << c.high;
    }
    SendMessageA(pane_, WM_COMMAND, 17701, 0);  // y Auto off
    const std::pair<const char*, bool> maxima[] = {{"1000", true}, {"1000.001", false}, {"0", false}, {"abc", false}};
    for (const auto& [text, accepted] : maxima) {
        g_harm_graph_y_max = 3.5;
        type(17703, text);
        SendMessageA(pane_, WM_COMMAND, 17710, 0);
        EXPECT_EQ(g_harm_graph_y_max == std::atof(text), accepted) << text;
    }
}

TEST_F(HarmPane, AutomaticScaleWritesTheMaximumAndPercentageStartsAtAHundred) {
    show(Outcome::Pass, HGM_ABSOLUTE);
    EXPECT_EQ(edit_text(17703), [] {
        char t[32];
        std::snprintf(t, sizeof t, "%0.3f", g_harm_graph_y_max);
        return std::string(t);
    }());
    HarmTestRecord no_limits = test_;
    for (auto& l : no_limits.limit) l = HarmonicSample{};
    g_current_test = &no_limits;
    g_harm_graph_mode = HGM_PERCENTAGE;
    harm_graph_scale_y();
    EXPECT_EQ(g_harm_graph_y_min, 0.0);
    EXPECT_EQ(g_harm_graph_y_max, 100.0);
}

TEST_F(HarmPane, EmptyTestScalesZeroToOneAndIndividualRangeIsEmpty) {
    HarmTestRecord empty;
    show_test(empty, k_single_phase_kind);
    g_harm_graph_mode = HGM_INDIVIDUAL;
    harm_graph_set_x_range();
    harm_graph_scale_y();
    EXPECT_EQ(g_harm_graph_x_max, 0.0);
    EXPECT_EQ(g_harm_graph_y_min, 0.0);
    EXPECT_EQ(g_harm_graph_y_max, 1.0);
}

TEST_F(HarmPane, OrderButtonsStopAtOneAndForty) {
    show(Outcome::Pass, HGM_INDIVIDUAL);
    g_harm_individual_order = 2;
    for (int i = 0; i < 5; ++i) SendMessageA(pane_, WM_COMMAND, 17711, 0);
    EXPECT_EQ(g_harm_individual_order, 1);
    for (int i = 0; i < 50; ++i) SendMessageA(pane_, WM_COMMAND, 17712, 0);
    EXPECT_EQ(g_harm_individual_order, 40);
}

TEST_F(HarmPane, MenuOffersTheSeriesInTheLiveModesAndTheColourInTheDataView) {
    show(Outcome::Pass, HGM_ABSOLUTE);
    HMENU menu = harm_graph_build_menu();
    ASSERT_NE(menu, nullptr);
    HMENU display = GetSubMenu(menu, 0);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(GetMenuItemCount(display), 4);
    EXPECT_EQ(GetMenuItemID(display, 2), 51004u);
    EXPECT_FALSE(GetMenuState(display, 51003, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(menu);
    g_harm_graph_mode = HGM_RESULTS;
    EXPECT_EQ(harm_graph_build_menu(), nullptr);
    g_test_view = HTV_DATA;
    menu = harm_graph_build_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemID(menu, 0), 51101u);
    DestroyMenu(menu);
    SendMessageA(pane_, WM_COMMAND, 51003, 0);
    EXPECT_TRUE(g_harm_series_shown[HS_MINIMUM]);
}

// A right click opens the menu at the click's screen point, owned by the pane; the chosen item
// comes back to the pane as a command. No menu opens where the view has none.
TEST_F(HarmPane, RightClickTracksTheMenuAndTheChoiceFlipsTheSeries) {
    show(Outcome::Pass, HGM_ABSOLUTE);
    std::vector<platform::PopupMenuRequest> asked;
    std::vector<int> display_items;
    platform::set_popup_menu_handler([&](const platform::PopupMenuRequest& r) {
        asked.push_back(r);
        display_items.push_back(GetMenuItemCount(GetSubMenu(r.menu, 0)));
        return static_cast<UINT>(51002);
    });
    const bool average_before = g_harm_series_shown[HS_AVERAGE];
    EXPECT_EQ(SendMessageA(pane_, WM_RBUTTONUP, 0, MAKELPARAM(40, 30)), 1);
    MSG msg;
    while (PeekMessageA(&msg, pane_, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    g_harm_graph_mode = HGM_RESULTS;
    SendMessageA(pane_, WM_RBUTTONUP, 0, MAKELPARAM(40, 30));
    platform::set_popup_menu_handler(nullptr);

    ASSERT_EQ(asked.size(), 1u);
    POINT screen{40, 30};
    ClientToScreen(pane_, &screen);
    EXPECT_EQ(asked[0].x, screen.x);
    EXPECT_EQ(asked[0].y, screen.y);
    EXPECT_EQ(asked[0].owner, pane_);
    EXPECT_EQ(display_items[0], 4);
    EXPECT_NE(g_harm_series_shown[HS_AVERAGE], average_before);
}

TEST_F(HarmPane, DecibelRatioIsSinglePrecisionAndNeverNegative) {
    EXPECT_EQ(harm_db_ratio(0, 1), 0.0);
    EXPECT_EQ(harm_db_ratio(2, 1), 0.0);
    EXPECT_NEAR(harm_db_ratio(0.1, 1), 20.0, 1e-5);
    EXPECT_EQ(harm_db_ratio(0.5, 1), static_cast<double>(std::fabs(20.0f * std::log10(0.5f))));
}

TEST_F(HarmPane, ElapsedTextLeavesOutZeroParts) {
    char text[128];
    harm_elapsed_text(90 * 60 * 1000, false, text, sizeof text);
    EXPECT_STREQ(text, "1 Hours, 30 Minutes");
    harm_elapsed_text(25u * 3600 * 1000, false, text, sizeof text);
    EXPECT_STREQ(text, "1 Hours");
    harm_elapsed_text(606100, true, text, sizeof text);
    EXPECT_STREQ(text, "Total Elapsed: 10 Minutes, 6 Seconds, 100 ms");
    harm_elapsed_text(0, false, text, sizeof text);
    EXPECT_STREQ(text, "");
}

} // namespace
