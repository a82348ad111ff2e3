// The wizard test window: opening for a test, which family shows, hints, the close sequence and
// the View Mode items.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/neighbour_services.h"
#include "graphs/harm_graph_state.h"
#include "testrun/harm_run.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

class TestWindowTest : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        g_harmonics_settings.Repeatability = 2;
        g_harmonics_settings.Timed = 2;
        g_harmonics_settings.Duration = 1.0f;
        g_harmonics_settings.Class = 1;
        // As after a clear: no test of a series taken yet.
        g_harm_test_count = 0;
        g_harm_current_test_index = 0;
    }
    void TearDown() override {
        g_harm_measure.running = false;
        g_harm_results_final = false;
        g_test_exported = false;
        if (IsWindowVisible(g_wizard_test_window)) SendMessageA(g_wizard_test_window, WM_CLOSE, 0, 0);
        WizardFixture::TearDown();
    }

    static void open_for(int kind) {
        g_test_kind = kind;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
    }

    static std::string text(int id) {
        char buffer[256] = {};
        GetWindowTextA(control(id), buffer, sizeof buffer);
        return buffer;
    }

    static std::vector<std::string> combo_items(int id) {
        std::vector<std::string> items;
        const int n = static_cast<int>(SendMessageA(control(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char item[64] = {};
            SendMessageA(control(id), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            items.emplace_back(item);
        }
        return items;
    }
};

TEST_F(TestWindowTest, AHarmonicsTestOpensInTheGraphViewWithoutAnAnalyser) {
    open_for(KIND_HARM_2014);
    EXPECT_TRUE(IsWindowVisible(g_wizard_test_window));
    EXPECT_FALSE(IsWindowVisible(g_wizard_window));
    EXPECT_EQ(g_test_view, 1);
    EXPECT_EQ(shown({ID_HARM_START, ID_HARM_CLEAR, ID_HARM_EXPORT, ID_TEST_COUNT, ID_TIME_LEFT}), "11111");
    EXPECT_EQ(shown({ID_FLICKER_START, ID_FLICKER_EXPORT, ID_HARM_TABLE, ID_FLICKER_TABLE, ID_FLICKER_RESULTS}), "00000");
    EXPECT_EQ(shown({17700, 17704, ID_HARM_RECORD_SCROLL}), "111") << "the graph view's range groups";
    EXPECT_FALSE(enabled(ID_HARM_START)) << "no analyser to measure with";
    EXPECT_FALSE(enabled(ID_PHASE_NEXT)) << "a single-phase kind";
    EXPECT_EQ(text(ID_TEST_COUNT), "[0] 0/2");
    EXPECT_EQ(combo_items(ID_VIEW_MODE), (std::vector<std::string>{"Absolute", "Percentage", "Individual"}));
    const std::string png = (std::filesystem::temp_directory_path() / "test_window_harmonics.png").string();
    EXPECT_TRUE(platform::render_window_png(g_wizard_test_window, png));
}

TEST_F(TestWindowTest, AFlickerKindShowsTheFlickerControlsOnly) {
    open_for(KIND_FLICKER_2013_3PH);
    EXPECT_EQ(shown({ID_FLICKER_START, ID_FLICKER_EXPORT, 17648}), "111");
    EXPECT_EQ(shown({ID_HARM_START, ID_HARM_EXPORT, ID_TEST_COUNT}), "000");
    EXPECT_EQ(text(17652), "0 / " + std::to_string(g_flicker_settings.PLT));
    const std::string png = (std::filesystem::temp_directory_path() / "test_window_flicker.png").string();
    EXPECT_TRUE(platform::render_window_png(g_wizard_test_window, png));
    // Its buttons say the flicker run is not there yet, rather than doing nothing.
    boxes.clear();
    SendMessageA(g_wizard_test_window, WM_COMMAND, MAKEWPARAM(ID_FLICKER_START, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control(ID_FLICKER_START)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("not available"), std::string::npos);
}

TEST_F(TestWindowTest, TheMouseOverAControlShowsItsHintInTheStatusLine) {
    open_for(KIND_HARM_2014);
    RECT note{};
    GetWindowRect(control(ID_NOTE), &note);
    POINT centre{(note.left + note.right) / 2, (note.top + note.bottom) / 2};
    ScreenToClient(g_wizard_test_window, &centre);
    SendMessageA(g_wizard_test_window, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
    EXPECT_EQ(text(ID_STATUS_LINE), "Add a note to this data point");
    SendMessageA(g_wizard_test_window, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(text(ID_STATUS_LINE), "");
}

TEST_F(TestWindowTest, CloseIsIgnoredDuringARunAndAsksAboutUnexportedResults) {
    open_for(KIND_HARM_2014);
    g_harm_measure.running = true;
    boxes.clear();
    SendMessageA(g_wizard_test_window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(g_wizard_test_window));
    EXPECT_TRUE(boxes.empty());
    g_harm_measure.running = false;

    g_harm_results_final = true;
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDNO;
    });
    SendMessageA(g_wizard_test_window, WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You have unexported test data, are you sure you would like to exit?");
    EXPECT_EQ(boxes[0].caption, "Unsaved Data");
    EXPECT_TRUE(IsWindowVisible(g_wizard_test_window)) << "No keeps the window";
}

TEST_F(TestWindowTest, TheTableViewOffersOnlyTheTablesThatExist) {
    open_for(KIND_HARM_2014);
    g_harm_results_final = true;
    g_harmonics_settings.VerifySource = 2;
    g_harm_table_mode = 3;  // Source, while only one test exists
    SendMessageA(g_wizard_test_window, WM_COMMAND, ID_VIEW_TABLE, 0);
    EXPECT_EQ(combo_items(ID_VIEW_MODE), (std::vector<std::string>{"Absolute", "Results", "Source"}));
    EXPECT_EQ(SendMessageA(control(ID_VIEW_MODE), CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(visible(ID_HARM_TABLE));
    EXPECT_FALSE(enabled(ID_PRINT_SCREEN));
    SendMessageA(g_wizard_test_window, WM_COMMAND, ID_VIEW_DATA, 0);
    EXPECT_FALSE(enabled(ID_VIEW_MODE));
    g_harmonics_settings.VerifySource = 1;
    g_harm_table_mode = 0;
    g_test_view = 1;
}

} // namespace
