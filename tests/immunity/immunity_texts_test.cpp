// The immunity windows' description and notes edits: each takes no more than its field keeps,
// in bytes, so typed letters are stored as shown, cut between letters, and a saved test file
// gives them back.
#include <string>
#include <vector>

#include "files/immunity_file.h"
#include "immunity/dips_config.h"
#include "immunity/immunity_records.h"
#include "tests/immunity/dips_window_fixture.h"
#include "tests/support/typing.h"
#include "wizard/test_kinds.h"

namespace {

class ImmunityTexts : public dips_test::DipsWindowFixture {};

// A text field of a window: its edit and the bytes its record keeps of it.
struct KeptTextEdit {
    int id;
    int kept;
};

struct WindowTexts {
    const char* name;
    int kind;
    int step;
    HWND (*window)();
    std::vector<int> to_page;  // the buttons that bring the page of the texts
    std::vector<KeptTextEdit> edits;
    int store;  // the button that stores them
    std::vector<std::string> (*stored)();
    bool (*save)(const char*);
};

std::vector<std::string> description_texts(const ImmunityDescription& d) {
    return {d.eut_type, d.input_port, d.operation_mode, d.connection, d.cables, d.peripherals, d.setup_notes,
            d.general_notes};
}

const WindowTexts kWindowsWithTexts[] = {
    {"voltage dips", KIND_DIPS_2004, WIZARD_STEP_DIPS, ui_dips_window, {18153},
     {{18180, 62}, {18182, 62}, {18184, 62}, {18186, 62}, {18188, 62}, {18190, 62}, {18192, 126}, {18194, 126}},
     18196, [] { return description_texts(g_dips_configs[0].description); }, testfile_save_dips},
    {"harmonics immunity", KIND_HARM_IMMUNITY, WIZARD_STEP_HARMONICS_IMMUNITY, ui_ih_window, {},
     {{18707, 62}, {18709, 62}, {18711, 62}, {18713, 62}, {18715, 62}, {18717, 62}, {18719, 126}, {18721, 126}},
     18703, [] { return description_texts(g_immunity_settings.description); }, testfile_save_ih},
    {"voltage fluctuation", KIND_VOLT_FLUCT, WIZARD_STEP_VOLTAGE_FLUCTUATION, ui_vfluct_window, {},
     {{19408, 63}, {19410, 63}, {19412, 63}, {19414, 63}, {19416, 63}, {19418, 63}, {19420, 127}, {19422, 127}},
     19403, [] { return description_texts(g_vfluct_settings.description); }, testfile_save_vfluct},
    {"frequency variation", KIND_FREQ_VAR, WIZARD_STEP_FREQUENCY_VARIATION, ui_fvar_window, {},
     {{19507, 63}, {19509, 63}, {19511, 63}, {19513, 63}, {19515, 63}, {19517, 63}, {19519, 127}, {19521, 127}},
     19502, [] { return description_texts(g_fvar_settings.description); }, testfile_save_fvar},
};

// One byte, then two-byte letters: a cut at an even count of bytes would fall inside one.
std::string letters(int count) {
    std::string text = "x";
    for (int i = 0; i < count; ++i) text += "\xC3\xB8";  // o with a stroke
    return text;
}

TEST_F(ImmunityTexts, DescriptionsAndNotesAreKeptAsShown) {
    for (const WindowTexts& w : kWindowsWithTexts) {
        SCOPED_TRACE(w.name);
        g_test_kind = w.kind;
        wizard_set_step(w.step);
        deliver_posted();
        ASSERT_TRUE(IsWindowVisible(w.window()));
        for (int id : w.to_page) SendMessageA(w.window(), WM_COMMAND, id, 0);
        std::vector<std::string> shown;
        for (const KeptTextEdit& e : w.edits) {
            SetWindowTextA(ui_find_control(e.id), "");
            typing::type_letters(ui_find_control(e.id), letters(80));
            shown.push_back(text(e.id));
            // As many letters as the field keeps: one more would not fit.
            EXPECT_EQ(shown.back(), letters((e.kept - 1) / 2)) << e.id;
        }
        boxes.clear();
        SendMessageA(w.window(), WM_COMMAND, w.store, 0);
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_EQ(w.stored(), shown);

        const std::string path = data_dir_ + "/texts";
        ASSERT_TRUE(w.save(path.c_str()));
        SendMessageA(w.window(), WM_CLOSE, 0, 0);
        deliver_posted();
        g_test_kind = KIND_NONE;
        open_saved_without_source(path);
        EXPECT_EQ(w.stored(), shown);
        SendMessageA(w.window(), WM_CLOSE, 0, 0);
        deliver_posted();
    }
}

}  // namespace
