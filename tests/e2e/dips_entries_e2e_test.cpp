// What the engineer enters in the voltage dips and DC dips windows, against the bench's AC source:
// a custom variation kept whole through a saved test file, and pauses that Start Sequence or Begin
// Test refuses (letters among them) mended while the source waits.
#include <cmath>
#include <string>
#include <vector>

#include "comms/source_output.h"
#include "immunity/dcdips_setup.h"
#include "immunity/dips_config.h"
#include "sim/bench.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/immunity/dcdips_window_fixture.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

namespace {

constexpr double kEntriesScale = 40.0;

// The step lines of a sequence upload ("sequen,2,...") as the source took them.
std::vector<std::string> step_lines(const std::vector<std::string>& commands) {
    std::vector<std::string> steps;
    for (const std::string& c : commands)
        if (c.rfind("sequen,", 0) == 0 && c.size() > 7 && c[7] >= '0' && c[7] <= '9') steps.push_back(c);
    return steps;
}

std::string line_from(const std::string& text, const std::string& start) {
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

class DipsEntries : public immunity_bench::ImmunityOnBench<dips_test::DipsWindowFixture> {};
class DcDipsEntries : public immunity_bench::ImmunityOnBench<dcdips_test::DcDipsWindowFixture> {};

TEST_F(DipsEntries, AVariationSavedInATestFileReopensWithBothLevelsAndItsHold) {
    start_bench("TQA02", kEntriesScale);
    open(KIND_DIPS_2004);
    configure_class(18168);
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
    EXPECT_NE(line_from(csv, "\"Level\"").find("70.00\t100.00"), std::string::npos) << csv;
}

// A test file written elsewhere: configuration 1 is called Class 2 but holds Class 3's table, and
// configuration 2 runs a custom sequence that is not saved on this computer. Opening it says which
// tests the Configure page would not keep as they are; Save and Return keeps all six tests of the
// first, and the bench plays the two that Class 2's table lacks.
TEST_F(DipsEntries, ALoadedTestKeepsTestsBeyondItsClassAndSaysWhichItCannotKeep) {
    start_bench("TQA02", kEntriesScale);
    g_test_kind = KIND_DIPS_2004;
    g_dips_above_16a = false;
    dips_list_reset(g_dips_configs);
    dips_load_class(g_dips_configs[0], 2);
    ASSERT_EQ(g_dips_configs[0].class_index, 1);
    DipsConfig custom = g_dips_configs[0];
    make_custom(custom, "Bench ramp", 0.5);
    g_dips_configs.push_back(custom);
    const std::vector<platform::MessageBoxRequest> told = reopen_saved(data_dir_ + "/elsewhere.vovava", "Loaded Test");
    ASSERT_TRUE(IsWindowVisible(ui_dips_window()));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text,
              "Configuration 1 is Class 2, but its tests differ from the Class 2 table.\n"
              "Not in the table, kept as they are:\n"
              "  Test 3: Dip 40.00% for 10.0 cycles at 0 deg\n"
              "  Test 5: Dip 80.00% for 250.0 cycles at 0 deg\n"
              "Choosing another class on the Add/Edit Configuration page replaces the tests with that class's table.\n\n"
              "Configuration 2 runs the custom sequence \"Bench ramp\", which is not saved on this computer. Its 2 "
              "tests are kept until the configuration is saved on the Add/Edit Configuration page, which reads the "
              "sequence chosen there in their place.");
    EXPECT_TRUE(platform::render_message_box_png(told[0], "dips_loaded_test_box.png"));
    ASSERT_EQ(g_dips_configs.size(), 2u);
    EXPECT_EQ(g_dips_configs[0].event_count, 6);

    // To the Overview, through the Configure page's Save and Return, and on to the Schedule.
    g_source_link.connected = 1;
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Clear results" ? IDYES : IDOK;
    });
    press(18264);
    ASSERT_EQ(text(18101), "Test Overview");
    press(18153);
    ASSERT_EQ(text(18101), "Add/Edit Configuration");
    press(18196);
    ASSERT_EQ(text(18101), "Test Overview");
    EXPECT_EQ(text(18110), "6");
    EXPECT_EQ(text(18112), "8");
    EXPECT_EQ(text(18108), "2");
    press(18154);
    ASSERT_EQ(text(18101), "Schedule");
    const struct {
        int row;
        const char* label;
        double volts, ms;
    } beyond[] = {{4, "      40.00% during 10.0 cycles at 0 deg", 92.0, 200.0},
                  {6, "      80.00% during 250.0 cycles at 0 deg", 184.0, 5000.0}};
    press(18290);  // Start Source
    for (const auto& b : beyond) {
        ASSERT_EQ(text(18204 + b.row), b.label);
        press(18234 + b.row);  // Test Now
        type_text(18276, "10");
        press(18291);
        ASSERT_TRUE(wait_until([] { return g_dips_run_state == 9; })) << g_dips_run_state;
        press(18294);
    }
    // Each played three times at its level and length.
    std::vector<sim::OutputEvent> played;
    ASSERT_TRUE(wait_until([&] {
        played.clear();
        for (const sim::OutputEvent& e : bench->output_record(0))
            if (e.shape == "step" && std::fabs(e.volts - 230.0) > 0.01) played.push_back(e);
        return played.size() >= 6;
    })) << record_text();
    ASSERT_EQ(played.size(), 6u) << record_text();
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_NEAR(played[i].volts, beyond[i / 3].volts, 0.01) << i;
        EXPECT_NEAR(played[i].duration_ms, beyond[i / 3].ms, 0.5) << i;
    }
}

// Each window: its test kind and wizard step, the buttons that bring an event to wait for its
// start with the source on, its pause box and start button, the refusal of a pause, and the states.
struct PauseEntry {
    const char* window;
    int kind;
    int step;
    HWND (*handle)();
    std::vector<int> to_waiting;
    int pause_box;
    int start_button;
    const char* refusal;
    bool (*waiting)();
    bool (*started_with_12_s)();
    int (*pause_taken)();  // the seconds the run would pause
};

const PauseEntry kPauseEntries[] = {
    {"voltage dips", KIND_DIPS_2004, WIZARD_STEP_DIPS, ui_dips_window, {18154, 18290, 18236}, 18276, 18291,
     "Pause Between Events must be between 10 and 60 seconds", [] { return g_dips_run_state == 1; },
     [] { return g_dips_run_state == 2 && g_run_all_settings.pause_between_events_ms == 12000; },
     [] { return static_cast<int>(g_run_all_settings.pause_between_events_ms / 1000); }},
    {"DC dips", KIND_DC_DIPS, WIZARD_STEP_DC_DIPS, ui_dcdips_window, {18404, 18587, 18537 + 2}, 18572, 18592,
     "The pause between tests must be at least 10 seconds", [] { return g_dcdips_stage == 1; },
     [] { return g_dcdips_stage == 2 && g_dcdips_pause_ms == 12000; }, [] { return g_dcdips_pause_ms / 1000; }},
};

// Sequence uploads of either kind ("sequen,...", "seqdc,...").
int uploads(const std::vector<std::string>& commands) {
    int n = 0;
    for (const std::string& c : commands) n += c.rfind("seq", 0) == 0 && c.rfind("sequence", 0) != 0;
    return n;
}

// The pause is read when the event starts, so the refusal's remedy is at hand while the source
// waits; letters are refused as a pause out of range is, and seconds may carry their "s". A
// refused pause gives way in its box to the one the run would take.
TEST_F(DcDipsEntries, APauseThatTheStartRefusesIsMendedWhileTheSourceWaits) {
    start_bench("TQA02", kEntriesScale);
    for (const PauseEntry& e : kPauseEntries) {
        SCOPED_TRACE(e.window);
        g_test_kind = e.kind;
        wizard_set_step(e.step);
        deliver_posted();
        for (int id : e.to_waiting) SendMessageA(e.handle(), WM_COMMAND, id, 0);
        ASSERT_TRUE(g_source_output_on);
        ASSERT_TRUE(e.waiting());
        EXPECT_TRUE(enabled(e.pause_box));
        const int uploaded = uploads(bench->commands(0));
        for (const char* typed : {"9", "abc", "12 min", "9s"}) {
            boxes.clear();
            type_text(e.pause_box, typed);
            SendMessageA(e.handle(), WM_COMMAND, e.start_button, 0);
            ASSERT_EQ(boxes.size(), 1u) << typed;
            EXPECT_EQ(boxes[0].text, e.refusal);
            EXPECT_EQ(text(e.pause_box), std::to_string(e.pause_taken())) << "not " << typed;
            EXPECT_TRUE(e.waiting());
        }
        EXPECT_EQ(uploads(bench->commands(0)), uploaded);
        type_text(e.pause_box, "12 s");
        SendMessageA(e.handle(), WM_COMMAND, e.start_button, 0);
        EXPECT_TRUE(e.started_with_12_s());
        EXPECT_TRUE(wait_until([&] { return !enabled(e.pause_box); }));  // not once the event runs
        SendMessageA(e.handle(), WM_CLOSE, 0, 0);
        deliver_posted();
    }
}

}  // namespace
