// The AC-source dialogs without a device: what "AC Source Setup" opens with and shows for the
// test and the source, its Setup checks as read from the controls, and the output choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/ui_fonts.h"
#include "comms/comms_ui.h"
#include "comms/connection_record.h"
#include "comms/source_dialogs.h"
#include "comms/source_settings.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "wizard/test_kinds.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_items.h"

namespace {

using namespace dialog_items;

namespace fs = std::filesystem;

// Private message in the WM_APP range, which Windows leaves to applications, so it cannot be
// mistaken for a system message sent to the dialog.
constexpr UINT kAct = WM_APP + 12;
// The dialog procedure under test and the script to run on it. Both are globals because a DLGPROC
// is a plain function pointer with no room for captured state, so one scripted dialog can be open
// at a time.
DLGPROC g_inner = nullptr;
std::function<void(HWND)> g_act;

// Stands between Windows and the procedure under test: it keeps kAct for the script and passes
// everything else on, including the messages that the script's own clicks cause.
INT_PTR CALLBACK acting_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kAct) {
        g_act(dialog);
        return TRUE;
    }
    const INT_PTR result = g_inner(dialog, message, wparam, lparam);
    // Posted rather than called directly, so the script runs from the modal loop after
    // WM_INITDIALOG has been fully handled and sees the controls as the user would.
    if (message == WM_INITDIALOG) PostMessageA(dialog, kAct, 0, 0);
    return result;
}

// Runs a dialog modally and returns the value it was ended with. The call blocks until then, so a
// script has to finish with a click that closes the dialog; in return its lambda may safely
// capture the test's locals by reference.
INT_PTR open(int template_id, DLGPROC proc, std::function<void(HWND)> act) {
    g_inner = proc;
    g_act = std::move(act);
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(template_id), nullptr, acting_proc, 0);
}

// A control's top-left corner in the dialog's client pixels.
POINT corner(HWND dialog, int id) {
    RECT r{};
    // GetWindowRect answers in screen pixels, so the corner is converted to client pixels;
    // otherwise the result would change with the dialog's place on the desktop.
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT p{r.left, r.top};
    ScreenToClient(dialog, &p);
    return p;
}

// Pictures go to "renderings" under the working directory. create_directories accepts a folder
// that already exists, so tests can call this in any order.
std::string rendering(const char* name) {
    const fs::path folder = fs::current_path() / "renderings";
    fs::create_directories(folder);
    return (folder / name).string();
}

// Gives each test the same starting globals, since the dialogs read and store their state there,
// and replaces message boxes with a recorder so that a modal box cannot halt the run.
class SourceDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The fonts are made once and kept for later tests; a non-null first entry means they
        // already exist.
        if (!g_fonts[0]) ui_create_fonts(nullptr);
        saved_ui_ = set_comms_ui(comms_window_ui());
        // The handler captures this fixture, so TearDown has to remove it before the object goes
        // away. It reads the answer anew for each box, which lets a test change its reply while a
        // dialog is open.
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return answer;
        });
        g_source_settings = SourceSettings{};
        g_source_settings.settling_ms = -1.0;  // as the Test Setup page leaves it
        g_source_link = ConnectionRecord{};
        g_source_transformer = false;
        g_source_voltage_range = 0;
        g_standard_set = 2;
        g_test_kind = KIND_HARM_2014;
        // Programming always succeeds without devices.
        g_simulation_mode = true;
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        set_comms_ui(saved_ui_);
        g_source_settings = SourceSettings{};
        g_source_link = ConnectionRecord{};
        g_source_transformer = false;
        g_simulation_mode = false;
        g_test_kind = KIND_NONE;
        g_standard_set = 0;
    }

    std::vector<std::string> boxes;  // "title|text"
    int answer = IDOK;

private:
    CommsUi saved_ui_;
};

// One opening: the globals set beforehand and the exact texts expected in the edits. The stored
// settling time is in milliseconds, while the text shown is in seconds.
struct OpeningCase {
    const char* name;
    int standard_set;
    int test_kind;
    double stored_settling_ms;
    const char* frequency;
    const char* voltage;
    const char* settling;
};

// A stored settling time of 0 and one of -1 both open as "10.00". Standard set 1 expects 60 Hz and
// 100 V, set 2 expects 50 Hz and 230 V.
const OpeningCase kOpenings[] = {
    {"JisFlicker", 1, KIND_FLICKER_2013, 0.0, "60.00", "100.00", "10.00"},
    {"IecHarmonicsAfterReset", 2, KIND_HARM_2014, -1.0, "50.00", "230.00", "10.00"},
    {"JisHarmonicsAfterReset", 1, KIND_HARM_2014, -1.0, "60.00", "100.00", "10.00"},
};

TEST_F(SourceDialogs, FirstOpeningShowsTheDefaultsOfTheStandardAndTest) {
    for (const OpeningCase& c : kOpenings) {
        SCOPED_TRACE(c.name);
        g_standard_set = c.standard_set;
        g_test_kind = c.test_kind;
        g_source_settings = SourceSettings{};
        g_source_settings.settling_ms = c.stored_settling_ms;
        std::string frequency, voltage, settling;
        // Starts as the opposite of what is expected, so a script that never ran would fail the
        // checks below.
        bool off = false, on = true;
        EXPECT_EQ(open(186, source_setup_dlgproc, [&](HWND d) {
                      // The texts are copied out while the dialog is open, because its controls
                      // are gone once open() returns.
                      frequency = item_text(d, 1181);
                      voltage = item_text(d, 1180);
                      settling = item_text(d, 1183);
                      off = checked(d, 1185);
                      on = checked(d, 1184);
                      click(d, IDCANCEL);
                  }),
                  IDCANCEL);
        EXPECT_EQ(frequency, c.frequency);
        EXPECT_EQ(voltage, c.voltage);
        EXPECT_EQ(settling, c.settling);
        EXPECT_TRUE(off);
        EXPECT_FALSE(on);
        EXPECT_EQ(g_source_settings.frequency_hz, 0.0);  // Cancel stores nothing
    }
}

// Which controls a test kind and a source show, and where the kind puts the frequency row.
TEST_F(SourceDialogs, LayoutFollowsTheTestKindAndTheSource) {
    struct Case {
        const char* name;
        int test_kind;
        InstrumentModel model;
        const char* voltage_label;
        bool offsets, settling, output_choice;
        POINT frequency_edit;
        const char* png;
    };
    const Case cases[] = {
        {"SinglePhaseHarmonics", KIND_HARM_2014, MODEL_TQA_SINGLE_PHASE, "Voltage RMS:", false, true, false, {150, 80},
         "source_setup_single_phase.png"},
        {"ThreePhaseHarmonicsTqa100", KIND_HARM_2014_3PH, MODEL_TQA100, "L-N Voltage RMS:", true, true, true,
         {150, 115}, "source_setup_three_phase_tqa100.png"},
        {"ThreePhaseFlicker", KIND_FLICKER_2013_3PH, MODEL_TQA_THREE_PHASE, "L-N Voltage RMS:", true, false, false,
         {150, 115}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_test_kind = c.test_kind;
        g_source_link.model = c.model;
        open(186, source_setup_dlgproc, [&](HWND d) {
            EXPECT_EQ(item_text(d, 1189), c.voltage_label);
            for (int id : {1191, 1192, 1193}) EXPECT_EQ(visible(d, id), c.offsets) << id;
            for (int id : {1182, 1183, 1186, 1187}) EXPECT_EQ(visible(d, id), c.settling) << id;
            for (int id : {1394, 1395, 1396, 1397}) EXPECT_EQ(visible(d, id), c.output_choice) << id;
            // The row's place is checked in exact pixels: the single-phase case has it at y = 80,
            // the three-phase cases 35 pixels lower at 115, where the offset controls are shown
            // too.
            const POINT at = corner(d, 1181);
            EXPECT_EQ(at.x, c.frequency_edit.x);
            EXPECT_EQ(at.y, c.frequency_edit.y);
            if (c.png) {
                EXPECT_TRUE(platform::render_window_png(d, rendering(c.png)));
            }
            click(d, IDCANCEL);
        });
    }
}

// Tab reaches the output-after-test choice at the button checked, so a space there leaves the
// source's output as chosen; Shift+Tab back into the choice comes to it too.
TEST_F(SourceDialogs, TabReachesTheCheckedOutputAfterTestChoice) {
    // Upper bound on key presses. If Tab never comes to either button, the loop still ends,
    // reached stays 0 and the comparison after the dialog fails instead of the test hanging.
    constexpr int kMostTabStops = 12;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "On" : "Off");
        // As an earlier Setup stored them.
        g_source_settings = SourceSettings{1, 50.0, 230.0, 10000.0, static_cast<std::uint8_t>(on)};
        const int chosen = on ? 1184 : 1185;
        int reached = 0, back = 0;
        bool kept = false;
        open(186, source_setup_dlgproc, [&](HWND d) {
            // The key helpers take no window, so the presses go wherever the keyboard focus is;
            // the dialog must be receiving keys before the first Tab.
            ASSERT_TRUE(desktop_input::wait_until_keys_reach(d));
            for (int presses = 0; presses < kMostTabStops && !reached; ++presses) {
                desktop_input::tab();
                const int id = GetDlgCtrlID(GetFocus());
                if (id == 1184 || id == 1185) reached = id;
            }
            desktop_input::space();
            kept = checked(d, chosen) && !checked(d, on ? 1185 : 1184);
            desktop_input::tab();
            desktop_input::tab(true);
            back = GetDlgCtrlID(GetFocus());
            if (!on) EXPECT_TRUE(platform::render_window_png(d, rendering("source_setup_output_keys.png")));
            click(d, IDCANCEL);
        });
        EXPECT_EQ(reached, chosen);
        EXPECT_EQ(back, chosen);
        EXPECT_TRUE(kept);
    }
}

// A TQA100 asked for 300 V: no output is preselected, the direct output's limit refuses it
// until "Transformer" is chosen, and then Setup warns and stores.
TEST_F(SourceDialogs, Tqa100NeedsItsTransformerOutputForHighVoltages) {
    g_source_link.model = MODEL_TQA100;
    g_test_kind = KIND_FLICKER_2013;
    g_source_settings.frequency_hz = 50.0;
    g_source_settings.voltage_v = 300.0;
    g_source_settings.settling_ms = 10000.0;
    bool direct = true, transformer = true, direct_enabled = true;
    const INT_PTR result = open(186, source_setup_dlgproc, [&](HWND d) {
        direct = checked(d, 1396);
        transformer = checked(d, 1397);
        direct_enabled = IsWindowEnabled(GetDlgItem(d, 1396)) != FALSE;
        // With neither output chosen, 300 V is held against the direct output's 270.0 V limit.
        // This click yields boxes[0] and leaves the dialog open; the click after choosing 1397
        // yields boxes[1] and closes it.
        click(d, IDOK);
        EXPECT_TRUE(IsWindow(d));
        click(d, 1397);
        click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(direct);
    EXPECT_FALSE(transformer);
    EXPECT_FALSE(direct_enabled);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Error setting up source|Voltage must be between 1 and 270.0V");
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the wording free.
    EXPECT_EQ(boxes[1].rfind("Transformer Setup|When using an L-N voltage at or above 270.0V", 0), 0u) << boxes[1];
    EXPECT_TRUE(g_source_transformer);
    EXPECT_EQ(g_source_settings.using_source, 1);
    EXPECT_EQ(g_source_settings.voltage_v, 300.0);
    EXPECT_EQ(g_source_voltage_range, kVoltageRangeAbove150);
}

// Walks across the 270 V limit. At 270 the choice jumps from direct to transformer and the direct
// button is disabled; at 269.9 the button is enabled again, but going back to direct takes a
// click.
TEST_F(SourceDialogs, TypingTheTransformerVoltageSelectsTheTransformerOutput) {
    g_source_link.model = MODEL_TQA100;
    open(186, source_setup_dlgproc, [&](HWND d) {
        click(d, 1396);
        // Setting the text of a single-line edit sends EN_CHANGE just as typing does, so the
        // dialog reacts without real key presses.
        SetDlgItemTextA(d, 1180, "270");
        EXPECT_TRUE(checked(d, 1397));
        EXPECT_FALSE(checked(d, 1396));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1396)));
        SetDlgItemTextA(d, 1180, "269.9");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1396)));
        EXPECT_TRUE(checked(d, 1397));  // the choice stays
        click(d, 1396);
        click(d, IDOK);
    });
    EXPECT_FALSE(g_source_transformer);
    EXPECT_EQ(g_source_settings.voltage_v, 269.9);
}

// Setup reads every field: the settling time in seconds, the output choice, the values as typed.
TEST_F(SourceDialogs, SetupStoresTheTypedValuesOrAsksAboutAShortSettlingTime) {
    g_test_kind = KIND_HARM_2014;
    // Makes the first Setup click stop at the settling question. The script switches to IDOK
    // before the second click, so the same typed values raise the box twice and are stored only
    // the second time.
    answer = IDCANCEL;
    const INT_PTR result = open(186, source_setup_dlgproc, [&](HWND d) {
        SetDlgItemTextA(d, 1181, "60");
        SetDlgItemTextA(d, 1180, "150.0");
        SetDlgItemTextA(d, 1183, "9");
        click(d, 1184);
        click(d, IDOK);  // the short settling box answered Cancel: still open
        EXPECT_TRUE(IsWindow(d));
        EXPECT_EQ(g_source_settings.using_source, 0);
        answer = IDOK;
        click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("Error setting up source|Section 6.2.3.3 states that", 0), 0u) << boxes[0];
    EXPECT_EQ(g_source_settings.using_source, 1);
    EXPECT_EQ(g_source_settings.frequency_hz, 60.0);
    EXPECT_EQ(g_source_settings.voltage_v, 150.0);
    // The 9 typed as seconds is stored as 9 x 1000 = 9000 milliseconds.
    EXPECT_EQ(g_source_settings.settling_ms, 9000.0);
    EXPECT_EQ(g_source_settings.output_on_after_test, 1);
    // 150.0 V is the edge case: it still belongs to the lower range.
    EXPECT_EQ(g_source_voltage_range, kVoltageRangeUpTo150);
}

// The fixture's cleared link and the opening defaults are used as they are, so the fields pass
// their checks and the failure comes from programming the source.
TEST_F(SourceDialogs, FailedProgrammingSaysWhyAndStaysOpen) {
    g_simulation_mode = false;  // no source is linked: programming fails
    bool still_open = false;
    const INT_PTR result = open(186, source_setup_dlgproc, [&](HWND d) {
        click(d, IDOK);
        still_open = IsWindow(d) != FALSE;
        click(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(still_open);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Source setup failure|", 0), 0u) << boxes[0];
    // Longer than the title and separator alone, which proves that some reason was given without
    // fixing its wording.
    EXPECT_GT(boxes[0].size(), std::string("Source setup failure|").size());
}

TEST_F(SourceDialogs, OutputDialogWaitsForAChoiceAndSetsTheTransformerFlag) {
    std::string explanation;
    bool setup_enabled_at_first = true, setup_enabled_after = false;
    EXPECT_EQ(open(225, source_output_dlgproc, [&](HWND d) {
                  explanation = item_text(d, 1189);
                  setup_enabled_at_first = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE;
                  click(d, 1397);
                  setup_enabled_after = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE;
                  EXPECT_TRUE(platform::render_window_png(d, rendering("source_output.png")));
                  click(d, IDOK);
              }),
              IDOK);
    EXPECT_FALSE(setup_enabled_at_first);
    EXPECT_TRUE(setup_enabled_after);
    EXPECT_TRUE(g_source_transformer);
    EXPECT_EQ(explanation.rfind("While below 270.0V you can use either output", 0), 0u) << explanation;
    EXPECT_NE(explanation.find("While at or above 270.0V you must use the Transformer output."), std::string::npos);

    // The flag is true from the first opening, so choosing the direct output here shows that Setup
    // also clears it.
    EXPECT_EQ(open(225, source_output_dlgproc, [](HWND d) {
                  click(d, 1396);
                  click(d, IDOK);
              }),
              IDOK);
    EXPECT_FALSE(g_source_transformer);

    // Set by hand to differ from the button clicked next: if Cancel stored the choice, the flag
    // would turn false.
    g_source_transformer = true;
    EXPECT_EQ(open(225, source_output_dlgproc, [](HWND d) {
                  click(d, 1396);
                  click(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_TRUE(g_source_transformer);
}

} // namespace
