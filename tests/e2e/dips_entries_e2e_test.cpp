// What the engineer enters in the voltage dips window, against the bench's AC source: a custom
// variation kept whole through a saved test file.
#include <string>
#include <vector>

#include "immunity/dips_config.h"
#include "sim/bench.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/immunity/dips_window_fixture.h"
#include "wizard/test_kinds.h"

namespace {

constexpr double kScale = 40.0;

// The step lines of a sequence upload ("sequen,2,...") as the source took them.
std::vector<std::string> step_lines(const std::vector<std::string>& commands) {
    std::vector<std::string> steps;
    for (const std::string& c : commands)
        if (c.rfind("sequen,", 0) == 0 && c.size() > 7 && c[7] >= '0' && c[7] <= '9') steps.push_back(c);
    return steps;
}

std::string line_with(const std::string& text, const std::string& start) {
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

class DipsEntries : public immunity_bench::ImmunityOnBench<dips_test::DipsWindowFixture> {};

TEST_F(DipsEntries, AVariationSavedInATestFileReopensWithBothLevelsAndItsHold) {
    start_bench("TQA02", kScale);
    open(KIND_DIPS_2004);
    press(18153);
    SendMessageA(ui_find_control(18169), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(ui_find_control(18168), BM_SETCHECK, BST_CHECKED, 0);
    press(18168);
    with_dialog(
        "Create Sequence",
        [](HWND dialog) {
            SetDlgItemTextA(dialog, 1202, "Ramp");
            SendMessageA(dialog, WM_COMMAND, 20000, 0);
            SendDlgItemMessageA(dialog, 20001, CB_SETCURSEL, 2, 0);  // Variation
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(20001, CBN_SELENDOK), 0);
            SetDlgItemTextA(dialog, 20002, "70");
            SetDlgItemTextA(dialog, 20004, "100");
            SetDlgItemTextA(dialog, 20006, "5");  // 6.0 at 60 Hz
            SetDlgItemTextA(dialog, 20010, "1.5");
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(18176); });
    press(18196);
    ASSERT_EQ(text(18101), "Test Overview");
    press(18154);
    const std::string row = "      70.00% to 100.00% over 5.0 cycles at 0 deg";
    ASSERT_EQ(text(18206), row);

    // Played on the bench: the upload holds 70 % for three half cycles, then ramps to 100 %.
    press(18290);
    press(18236);
    type_text(18276, "10");
    press(18291);
    ASSERT_TRUE(wait_until([] { return g_dips_run_state == 9; })) << g_dips_run_state;
    const std::vector<std::string> played = step_lines(bench->commands(0));
    ASSERT_FALSE(played.empty());
    SendMessageA(ui_find_control(18302), CB_SETCURSEL, 1, 0);
    press(18302, CBN_SELENDOK);
    press(18294);

    const std::string saved = data_dir_ + "/ramp";
    export_to(1149, saved, [] { return press(18266); });
    press(18156);
    deliver_posted();
    open_saved_without_source(saved + ".vovava");
    ASSERT_TRUE(IsWindowVisible(ui_dips_window()));
    EXPECT_EQ(text(18101), "Schedule");
    EXPECT_EQ(text(18206), row);

    // The reopened test would upload what the source played before it was saved.
    const DipsConfig& c = g_dips_configs[0];
    std::vector<std::string> reopened;
    for (std::string command : dips_program_commands(c, c.events[0], 0, false).commands) {
        command.pop_back();  // the line end
        reopened.push_back(command);
    }
    EXPECT_EQ(step_lines(reopened), played);

    const std::string csv = export_through_dialog(18266, 1105, data_dir_ + "/ramp_results", ".txt");
    EXPECT_NE(line_with(csv, "\"Level\"").find("70.00\t100.00"), std::string::npos) << csv;
}

}  // namespace
