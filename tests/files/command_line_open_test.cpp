// Opening a test file named on the command line: the Welcome page hands it to the loader and
// the wizard moves to the test window with the stored test.
#include <cstring>

#include "app/startup.h"
#include "files/flicker_file.h"
#include "files/harmonics_file.h"
#include "testrun/harm_run.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

class CommandLineOpen : public wizard_test::WizardFixture {};

TEST_F(CommandLineOpen, HarmonicsAndFlickerFilesShowTheStoredTest) {
    const std::string folder = wizard_test::program_start().home;

    g_test_kind = KIND_HARM_2018;
    g_harmonics_settings.Repeatability = 3;
    g_harm_test_count = 1;
    g_harm_live_test = HarmTestRecord{};
    for (int w = 0; w < 4; ++w) {
        HarmonicSample s;
        s.test_number = 1;
        s.values[HV_CURRENT_RMS] = 1.5 + w;
        g_harm_live_test.records.push_back(s);
    }
    g_harm_live_test.record_count = 4;
    harm_cache_save_test();
    const std::string harmonics = folder + "/day.vavozo";
    ASSERT_TRUE(harmonics_file_write(harmonics, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));

    g_test_kind = KIND_FLICKER_2013;
    g_flicker_settings.PLT = 2;
    g_flicker_phase_data[0] = FlickerPhaseData{};
    g_flicker_phase_data[0].period_count = 2;
    g_flicker_phase_data[0].current_period = 2;
    for (int e = 0; e < 2; ++e) {
        PstEntry entry;
        entry.samples.resize(2);
        entry.samples[1].pst = 0.25 * (e + 1);
        entry.sample_count = 2;
        g_flicker_phase_data[0].pst_list.push_back(entry);
    }
    const std::string flicker = folder + "/flicker.vavozo";
    ASSERT_TRUE(flicker_file_write(flicker, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                   g_standard_set));

    reset_wizard();
    g_harm_loaded_test = HarmTestRecord{};
    open_command_line_file(harmonics.c_str());
    deliver_posted();
    EXPECT_EQ(g_test_kind, KIND_HARM_2018);
    EXPECT_TRUE(g_test_from_file);
    EXPECT_EQ(g_current_test, &g_harm_loaded_test);
    ASSERT_EQ(g_harm_loaded_test.records.size(), 4u);
    EXPECT_EQ(g_harm_loaded_test.records[3].values[HV_CURRENT_RMS], 4.5);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_HARMONICS_FLICKER_TEST);
    char status[64] = {};
    GetWindowTextA(ui_find_control(17627), status, sizeof status);
    EXPECT_STREQ(status, "[1] 1/3");
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), "command_line_harmonics.png"));

    reset_wizard();
    g_flicker_phase_data[0] = FlickerPhaseData{};
    open_command_line_file(flicker.c_str());
    deliver_posted();
    EXPECT_EQ(g_test_kind, KIND_FLICKER_2013);
    EXPECT_TRUE(g_test_from_file);
    ASSERT_EQ(g_flicker_phase_data[0].pst_list.size(), 2u);
    EXPECT_EQ(g_flicker_latest[0].pst, 0.5);
    EXPECT_EQ(g_flicker_run_state, 2);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_HARMONICS_FLICKER_TEST);
}

} // namespace
