// Opening a test file named on the command line: the Welcome page hands it to the loader and
// the wizard moves to the test window with the stored test.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/record_codec.h"
#include "app/startup.h"
#include "files/flicker_file.h"
#include "files/harmonics_file.h"
#include "files/immunity_file.h"
#include "immunity/immunity_records.h"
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
    // The currents are 1.5, 2.5, 3.5 and 4.5, so each record can be told apart after loading and a
    // wrong order would show.
    for (int w = 0; w < 4; ++w) {
        HarmonicSample s;
        s.test_number = 1;
        s.values[HV_CURRENT_RMS] = 1.5 + w;
        g_harm_live_test.records.push_back(s);
    }
    g_harm_live_test.record_count = 4;
    // The file writer below is passed settings but no records, so the live test has to be stored
    // before the write.
    harm_cache_save_test();
    const std::string harmonics = folder + "/day.vavozo";
    ASSERT_TRUE(harmonics_file_write(harmonics, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                     g_standard_set));

    g_test_kind = KIND_FLICKER_2013;
    g_flicker_settings.PLT = 2;
    g_flicker_phase_data[0] = FlickerPhaseData{};
    g_flicker_phase_data[0].period_count = 2;
    g_flicker_phase_data[0].current_period = 2;
    // Each of the two periods holds two samples with the value in the second: 0.25 for the first
    // period and 0.5 for the second.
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

    // The state built above would satisfy many of the checks by itself, so the wizard is reset and
    // the loaded record emptied. What is found afterwards has to come from the file.
    reset_wizard();
    g_harm_loaded_test = HarmTestRecord{};
    open_command_line_file(harmonics.c_str());
    // The results are checked only once the posted messages have been delivered, as the opening
    // does not finish within the call itself.
    deliver_posted();
    EXPECT_EQ(g_test_kind, KIND_HARM_2018);
    EXPECT_TRUE(g_test_from_file);
    EXPECT_EQ(g_current_test, &g_harm_loaded_test);
    ASSERT_EQ(g_harm_loaded_test.records.size(), 4u);
    // The fourth record was given 1.5 + 3, so this also shows that the last one arrived in its
    // place.
    EXPECT_EQ(g_harm_loaded_test.records[3].values[HV_CURRENT_RMS], 4.5);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_HARMONICS_FLICKER_TEST);
    char status[64] = {};
    GetWindowTextA(ui_find_control(17627), status, sizeof status);
    EXPECT_STREQ(status, "[1] 1/3");
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), "command_line_harmonics.png"));

    reset_wizard();
    // The phase data still holds the two periods that were saved. Without clearing it, the size
    // check below could pass on leftovers.
    g_flicker_phase_data[0] = FlickerPhaseData{};
    open_command_line_file(flicker.c_str());
    deliver_posted();
    EXPECT_EQ(g_test_kind, KIND_FLICKER_2013);
    EXPECT_TRUE(g_test_from_file);
    ASSERT_EQ(g_flicker_phase_data[0].pst_list.size(), 2u);
    // This is the value of the last stored period, 0.25 * 2, and not that of the first.
    EXPECT_EQ(g_flicker_latest[0].pst, 0.5);
    EXPECT_EQ(g_flicker_run_state, 2);
    EXPECT_EQ(g_wizard_step, WIZARD_STEP_HARMONICS_FLICKER_TEST);
}

// A damaged or unreadable test file named on the command line says why it is not opened, in the
// words Load Test Data has for the same file, and the wizard stays on its Welcome page.
TEST_F(CommandLineOpen, DamagedFilesSayWhyAsLoadTestDataDoes) {
    const std::string folder = wizard_test::program_start().home;
    g_test_kind = KIND_DC_RIPPLE;
    g_dcripple_settings = DcRippleSettings{};
    g_dcripple_settings.dc_voltage = 24.0;
    g_dcripple_settings.ripple_percent = 2.0;
    g_dcripple_settings.ripple_frequency = 100.0;
    const std::string ripple_path = folder + "/ripple.vovava";
    // One valid file is saved first and the damaged ones are made from its bytes, so each differs
    // from a good file only in the part under test.
    ASSERT_TRUE(testfile_save_dc_ripple(ripple_path.c_str()));
    std::ifstream in(ripple_path, std::ios::binary);
    const std::string ripple((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The replacement of the kind relies on this line being exactly four bytes long, which puts
    // the kind at offset 4.
    ASSERT_EQ(ripple.substr(0, 4), "1.1\n");
    // The test kind follows the file version line as four bytes.
    auto with_kind = [&ripple](int kind) {
        std::string bytes = ripple;
        unsigned char word[4];
        record_codec::write_i32_le(word, kind);
        // Four bytes replace four, so everything after the kind keeps its offset and the kind is
        // the only thing wrong with the file.
        bytes.replace(4, 4, reinterpret_cast<const char*>(word), 4);
        return bytes;
    };
    std::string unread_version = ripple;
    // The search includes the line that follows the version, because "2.0" alone could match
    // elsewhere in the file. Only the three version characters are replaced, which keeps the
    // length.
    const std::size_t data_version = unread_version.find("2.0\n800\n");
    ASSERT_NE(data_version, std::string::npos);
    unread_version.replace(data_version, 3, "1.5");

    g_test_kind = 999;
    const std::string odd_kind_test = folder + "/odd.vavozo";
    // The writer accepts the unknown kind 999 without complaint, so the refusal has to come from
    // loading.
    ASSERT_TRUE(harmonics_file_write(odd_kind_test, g_test_kind, g_eut_details, g_harmonics_settings,
                                     g_flicker_settings, g_standard_set));
    std::ifstream test_in(odd_kind_test, std::ios::binary);
    const std::string odd_kind((std::istreambuf_iterator<char>(test_in)), std::istreambuf_iterator<char>());

    // The kinds cover an unknown number, a negative one that must be printed with its sign, and
    // KIND_HARM_2018, which opens from a .vavozo file above but is refused in a .vovava file.
    const struct {
        const char* name;
        std::string content;
        std::string message;
    } cases[] = {
        {"kind999.vovava", with_kind(999), "Error unknown test data. Invalid test type (999)"},
        {"negative.vovava", with_kind(-7), "Error unknown test data. Invalid test type (-7)"},
        {"harmonics.vovava", with_kind(KIND_HARM_2018),
         "Error unknown test data. Invalid test type (" + std::to_string(KIND_HARM_2018) + ")"},
        {"version.vovava", unread_version, "Error loading test data. Invalid data version (1.5)"},
        {"empty.vovava", "", "That is not a valid test file"},
        {"kind999.vavozo", odd_kind, "Error unknown test data. Invalid test type (999)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        // The stream is a temporary that closes at the end of this statement, so the whole content
        // is on disk before the file is opened.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;

        reset_wizard();
        // The boxes gather over the whole test, so they are emptied before each opening; the count
        // of one then belongs to this opening alone.
        boxes.clear();
        open_command_line_file(path.c_str());
        deliver_posted();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string said = boxes[0].text;
        EXPECT_EQ(said, c.message);
        // The type also carries other flags such as the buttons, so the mask leaves only the icon
        // to compare.
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(g_wizard_step, WIZARD_STEP_WELCOME);
        EXPECT_FALSE(g_test_from_file);

        reset_wizard();
        boxes.clear();
        // The path is captured by value because the handler is kept outside this block and called
        // later, from within the page command.
        answer_dialog = [path](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer answer;
            answer.accepted = true;
            answer.path = path;
            return answer;
        };
        page_command(WELCOME_LOAD_TEST);
        deliver_posted();
        ASSERT_EQ(boxes.size(), 1u);
        // The text is compared with what the command line opening said, so the two ways of opening
        // cannot drift apart in wording.
        EXPECT_EQ(boxes[0].text, said);
        EXPECT_EQ(g_wizard_step, WIZARD_STEP_WELCOME);
        answer_dialog = nullptr;
    }
}

} // namespace
