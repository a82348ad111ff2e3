// The program's start and end, driven in-process: the main window and the test windows wait until
// asked for and then exist with their fonts, only the wizard shows, and closing the wizard ends
// the loop with exit code 0.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "app/startup.h"
#include "app/main_window.h"
#include "app/neighbour_services.h"
#include "app/settings.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "comms/connection_record.h"
#include "graphs/harm_graph_state.h"
#include "panes/waveform_window.h"
#include "platform/win/ui_thread.h"
#include "platform/winapi.h"

namespace {

constexpr int kXAutoBox = 17705;  // the harmonics graph's automatic x range box

struct SeenAtStart {
    bool wizard_visible = false;
    bool main_visible = true;
    int windows_created = 0;
    int made_before_asked = 0;
    bool asked_again_same = false;
    int controls_without_their_font = 0;
    bool state_kept_through_making = false;
    bool x_auto_box_follows_state = false;
    bool started_without_main_window = false;
    bool main_window_shows_harmonics = false;
    bool png_written = false;
};

// Runs on the user-interface thread once the wizard is up.
SeenAtStart look_at_started_program(const std::string& png_path) {
    SeenAtStart seen;
    for (HWND hwnd : {g_wizard_test_window, g_inrush_window, g_waveform_window, g_inrush_eval_window, g_dips_window,
                      g_dcdips_window, g_ih_window, g_flicker_sim_window, g_imped_window, g_dcripple_window,
                      g_vfluct_window, g_fvar_window, g_main_window})
        seen.made_before_asked += hwnd != nullptr;
    // Start-up did for the whole program what the main window's creation used to: the fonts,
    // the settings, the logo file the reports use, and the harmonics mode.
    seen.started_without_main_window = g_fonts[0] != nullptr && g_app_data_dir[0] != '\0' &&
                                       std::filesystem::exists(g_logo_path) && g_main_mode == MAIN_MODE_HARMONICS;
    // Making the test window and its companions later must leave the test's state as it is: the
    // graph's ranges, the shown waveform phase, and a flicker run's finished filters.
    g_harm_graph_x_auto = false;
    g_harm_graph_x_min = 5.0;
    g_waveform_phase = 2;
    g_flicker_filter_done = true;
    g_analyser_link.connected = 1;
    const HWND windows[] = {g_wizard_window,      ui_wizard_test_window(), ui_dips_window(),
                            ui_dcdips_window(),      ui_ih_window(),          ui_flicker_sim_window(),
                            ui_inrush_eval_window(), ui_imped_window(),       ui_dcripple_window(),
                            ui_vfluct_window(),      ui_fvar_window(),        ui_inrush_window(),
                            ui_waveform_window(),    ui_main_window()};
    for (HWND hwnd : windows) seen.windows_created += hwnd != nullptr;
    seen.state_kept_through_making = !g_harm_graph_x_auto && g_harm_graph_x_min == 5.0 && g_waveform_phase == 2 &&
                                      g_flicker_filter_done;
    seen.x_auto_box_follows_state = SendMessageA(ui_find_control(kXAutoBox), BM_GETCHECK, 0, 0) == BST_UNCHECKED;
    g_analyser_link.connected = 0;
    seen.asked_again_same = ui_wizard_test_window() == windows[1] && ui_dips_window() == windows[2] &&
                            ui_fvar_window() == windows[10] && ui_waveform_window() == windows[12] &&
                            ui_main_window() == windows[13];
    // Made later, the main window shows the mode start-up set: its harmonics pane, not the flicker one.
    auto style_shown = [](HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; };
    seen.main_window_shows_harmonics = g_main_mode == MAIN_MODE_HARMONICS && style_shown(ui_harmonics_pane()) &&
                                       !style_shown(ui_flicker_pane());
    // A window made on first use hands its controls the fonts their records name, as start-up does.
    const std::pair<WindowRecord*, int> tables[] = {
        {g_dips_controls, DIPS_CONTROL_COUNT},
        {g_ih_controls, IH_CONTROL_COUNT},
        {g_fvar_controls, FVAR_CONTROL_COUNT},
        {g_wizard_test_controls, WIZARD_TEST_CONTROL_COUNT},
        {g_test_harm_group_controls, TEST_HARM_GROUP_CONTROL_COUNT},
        {g_test_flicker_group_controls, TEST_FLICKER_GROUP_CONTROL_COUNT},
        {g_inrush_controls, INRUSH_CONTROL_COUNT},
        {g_waveform_controls, WAVEFORM_CONTROL_COUNT},
        {g_inrush_eval_controls, INRUSH_EVAL_CONTROL_COUNT},
        {g_main_controls, MAIN_CONTROL_COUNT},
        {g_config_pane_controls, CONFIG_PANE_CONTROL_COUNT},
        {g_flicker_view_controls, FLICKER_VIEW_CONTROL_COUNT},
        {g_harm_view_controls, HARM_VIEW_CONTROL_COUNT},
    };
    for (const auto& [table, count] : tables) {
        for (int i = 0; i < count; ++i) {
            const WindowRecord& record = table[i];
            if (!record.hwnd || record.font < 0 || record.font >= UI_FONT_COUNT) continue;
            const auto font = reinterpret_cast<HFONT>(SendMessageA(record.hwnd, WM_GETFONT, 0, 0));
            seen.controls_without_their_font += font != g_fonts[record.font];
        }
    }
    seen.wizard_visible = IsWindowVisible(g_wizard_window);
    seen.main_visible = IsWindowVisible(g_main_window);
    seen.png_written = platform::render_window_png(g_wizard_window, png_path);
    return seen;
}

} // namespace

TEST(Startup, ShowsTheWizardAndEndsWithCodeZeroWhenItCloses) {
    char pattern[] = "/tmp/caldrix-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string png_path = folder + "/wizard.png";
    std::string command_line;

    SeenAtStart seen;
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        // Wait, on the user-interface thread's terms, until the wizard is shown.
        bool up = false;
        for (int tries = 0; tries < 1000 && !up; ++tries) {
            platform::ui_thread::run([&] { up = g_wizard_window && IsWindowVisible(g_wizard_window); });
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!up) {
            platform::ui_thread::run([] { PostQuitMessage(1); });  // fail rather than hang
            return;
        }
        platform::ui_thread::run([&] { seen = look_at_started_program(png_path); });
        closed = PostMessageA(g_wizard_window, WM_CLOSE, 0, 0) != 0;
    });
    const int exit_code = win_main(GetModuleHandleA(nullptr), nullptr, command_line.data(), SW_SHOWNORMAL);
    closer.join();

    EXPECT_TRUE(closed);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(seen.made_before_asked, 0) << "a test window made before its first use";
    EXPECT_EQ(seen.windows_created, 14);
    EXPECT_TRUE(seen.asked_again_same);
    EXPECT_EQ(seen.controls_without_their_font, 0);
    EXPECT_TRUE(seen.state_kept_through_making);
    EXPECT_TRUE(seen.x_auto_box_follows_state);
    EXPECT_TRUE(seen.started_without_main_window);
    EXPECT_TRUE(seen.main_window_shows_harmonics);
    EXPECT_TRUE(seen.wizard_visible);
    EXPECT_FALSE(seen.main_visible);
    ASSERT_TRUE(seen.png_written);
    std::ifstream png(png_path, std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The header's big-endian width and height: about the wizard's 510 x 440 design size.
    unsigned char header[16] = {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    const unsigned width = header[8] << 24 | header[9] << 16 | header[10] << 8 | header[11];
    const unsigned height = header[12] << 24 | header[13] << 16 | header[14] << 8 | header[15];
    EXPECT_GT(width, 450u);
    EXPECT_LE(width, 560u);
    EXPECT_GT(height, 380u);
    EXPECT_LE(height, 500u);
    std::filesystem::remove_all(folder);
}
