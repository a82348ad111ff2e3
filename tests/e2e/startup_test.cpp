// The program's start and end, driven in-process: every window exists, only the wizard shows,
// and closing the wizard ends the loop with exit code 0.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/startup.h"
#include "platform/win/ui_thread.h"
#include "platform/winapi.h"

namespace {

struct SeenAtStart {
    bool wizard_visible = false;
    bool main_visible = true;
    int windows_created = 0;
    bool png_written = false;
};

// Runs on the user-interface thread once the wizard is up.
SeenAtStart look_at_started_program(const std::string& png_path) {
    SeenAtStart seen;
    const HWND windows[] = {g_wizard_window,      ui_wizard_test_window(), ui_dips_window(),
                            ui_dcdips_window(),      ui_ih_window(),          ui_flicker_sim_window(),
                            ui_inrush_eval_window(), ui_imped_window(),       ui_dcripple_window(),
                            ui_vfluct_window(),      ui_fvar_window(),        ui_inrush_window(),
                            ui_waveform_window(),    g_main_window};
    for (HWND hwnd : windows) seen.windows_created += hwnd != nullptr;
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
    EXPECT_EQ(seen.windows_created, 14);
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
