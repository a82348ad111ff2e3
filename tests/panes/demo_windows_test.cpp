// The waveform and inrush windows in demo mode without an analyser: shown, they read the test
// file that opening remembered, and offer their runs only when it holds what they work on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "files/demo_test_file.h"
#include "files/test_file_open.h"
#include "panes/inrush_window.h"
#include "panes/waveform_window.h"
#include "tests/files/legacy_file_builders.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

using namespace legacy_files;

// Feeds built test files to the waveform and inrush windows and checks which buttons they enable.
// A test makes the file's bytes, passes them to remember(), and calls show_again() so that the
// window reads them. The loaded data lands in the globals g_waveform_file_block and
// g_sim_flicker_phase, which SetUp() clears.
class DemoWindows : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        // The process number in the name keeps test processes that run side by side out of each
        // other's folder.
        folder_ = std::filesystem::path(wizard_test::program_start().home) / ("demo-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        std::fill(std::begin(g_waveform_file_block), std::end(g_waveform_file_block), 0);
        for (int p = 0; p < FLICKER_PHASES; ++p) g_sim_flicker_phase[p] = FlickerPhaseData{};
    }
    void TearDown() override {
        // The windows are hidden and their posted messages delivered while the demo path and the
        // folder still exist; only then are both removed.
        ShowWindow(ui_waveform_window(), SW_HIDE);
        ShowWindow(ui_inrush_window(), SW_HIDE);
        deliver_posted();
        g_simulation_mode = false;
        g_sim_test_path.clear();
        std::fill(std::begin(g_waveform_file_block), std::end(g_waveform_file_block), 0);
        std::filesystem::remove_all(folder_);
        WizardFixture::TearDown();
    }

    void remember(const std::string& bytes) {
        ASSERT_TRUE(remember_in_demo_mode((folder_ / "demo.vavozo").string(), bytes));
    }

    // Showing a window that is already visible sends it no show message, so it is hidden first.
    static void show_again(HWND window) {
        ShowWindow(window, SW_HIDE);
        ShowWindow(window, SW_SHOW);
        deliver_posted();
    }

    std::filesystem::path folder_;
};

TEST_F(DemoWindows, TheWaveformWindowAnalysesTheFilesCaptureOnlyWhenItHoldsOne) {
    g_test_kind = KIND_HARM_2014;
    // The file with a capture comes first, so the second round also proves that the button is
    // disabled again.
    for (const bool captured : {true, false}) {
        SCOPED_TRACE(captured ? "captured" : "not captured");
        std::string file = harmonics_file(harm_layout("C"));
        // The waveform block is the last WAVEFORM_BLOCK_SIZE bytes of the file, so the flag's
        // offset counts from there.
        const std::size_t trailer = file.size() - WAVEFORM_BLOCK_SIZE;
        file[trailer + WFB_CAPTURED] = captured ? 1 : 0;
        remember(file);
        show_again(ui_waveform_window());
        EXPECT_EQ(g_waveform_file_block[0], 0x5A) << "the file's block is the window's";
        EXPECT_EQ(g_waveform_file_block[WFB_CAPTURED], captured ? 1 : 0);
        EXPECT_EQ(enabled(WAVEFORM_PERFORM_ANALYSIS), captured);
    }
}

TEST_F(DemoWindows, TheInrushWindowWorksAsWithAnAnalyserWhenPhaseOneOfTheFileHasReadings) {
    g_test_kind = KIND_FLICKER_2013;
    // The second file has no readings, so the count must fall from 4 to 0 and both buttons must go
    // off again.
    for (const bool readings : {true, false}) {
        SCOPED_TRACE(readings ? "readings" : "no reading");
        remember(flicker_file(79344126, Links::current, true, readings));
        show_again(ui_inrush_window());
        EXPECT_EQ(g_sim_flicker_phase[0].sample_count, readings ? 4 : 0);
        EXPECT_EQ(enabled(ID_INRUSH_START), readings);
        EXPECT_EQ(enabled(ID_INRUSH_CLEAR), readings);
    }
}

} // namespace
