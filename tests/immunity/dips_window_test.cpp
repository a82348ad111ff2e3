// The voltage dips window without a source: its pages, their texts and buttons, the
// configuration check, the Schedule rows, and a rendering of every page.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/testrun/dialog_driver.h"
#include "tests/immunity/dips_window_fixture.h"
#include "tests/immunity/typed_units.h"
#include "wizard/test_kinds.h"

namespace {

using dips_test::DipsWindowFixture;

// Drives the window by messages and compares what its controls show with the globals behind them.
// open() sets g_test_kind and steps the wizard, press() sends a command by control id, and the
// checks then read control text, visibility and state such as g_dips_configs and
// g_dips_event_index. Each press acts on the page the one before it left showing, so the order
// inside a test matters. Message boxes collect in boxes, which is cleared before an action whose
// boxes are counted. The Run All and sequence dialogs run in their own modal loops, with the
// checks passed in as a callback.
class DipsWindow : public DipsWindowFixture {};

// Walks Overview, Configure, back to Overview, Schedule and Test Sequence in one pass, so a page
// that fails to open makes the later checks read the wrong page.
TEST_F(DipsWindow, OpensOnTheOverviewWithOneDefaultConfiguration) {
    open(KIND_DIPS_2004);
    ASSERT_TRUE(IsWindowVisible(ui_dips_window()));
    EXPECT_FALSE(IsWindowVisible(g_wizard_window));
    EXPECT_EQ(text(18101), "Test Overview");
    EXPECT_EQ(text(18106), "1");
    EXPECT_EQ(text(18108), "2");
    // The number of tests in the Class 2 table, three dips and one interruption. The sequence page
    // counts the same four in "Sequence 1 / 4".
    EXPECT_EQ(text(18110), "4");
    EXPECT_EQ(text(18115), "  Voltage Dips");
    EXPECT_EQ(text(18116), "    0.00% during 0.5 cycles at 0 deg");
    EXPECT_EQ(text(18118), "    70.00% during 25.0 cycles at 0 deg");
    EXPECT_EQ(text(18119), "  Voltage Interruptions");
    EXPECT_EQ(text(18133), "230.00 V");
    EXPECT_EQ(text(18170), "Class 3");
    EXPECT_FALSE(visible(18114));
    // One digit for each id in the order listed, 1 for shown: the first four buttons are on this
    // page, the last three are not.
    EXPECT_EQ(shown({18153, 18154, 18155, 18156, 18157, 18197, 18291}), "1111000");
    EXPECT_EQ(enabled_of({18130, 18131}), "00");
    char caption[256] = {};
    GetWindowTextA(ui_dips_window(), caption, sizeof caption);
    EXPECT_STREQ(caption, app_title());  // no source connected

    // Every page, rendered for a look.
    ASSERT_TRUE(platform::render_window_png(ui_dips_window(), "dips_page_overview.png"));
    press(18153);
    EXPECT_EQ(text(18101), "Add/Edit Configuration");
    EXPECT_EQ(text(18158), "Add");
    EXPECT_EQ(text(18162), "230.00");
    EXPECT_EQ(enabled_of({18175, 18176, 18195, 18173}), "0000");
    ASSERT_TRUE(platform::render_window_png(ui_dips_window(), "dips_page_configure.png"));
    // The untouched defaults pass the configuration check, so this returns to the Overview, where
    // 18154 opens the Schedule.
    press(18196);
    press(18154);
    EXPECT_EQ(text(18101), "Schedule");
    EXPECT_EQ(text(18204), "Voltage Dips");
    EXPECT_EQ(text(18205), "  Test");
    EXPECT_EQ(text(18221), "Pending...");
    // A Schedule row has the same offset in each run of ids. Rows 0 and 1 are the headings, rows 2
    // to 4 the three dips, rows 5 and 6 the next headings and row 7 the interruption. Only test
    // rows have a button, so the ones are at 18236, 18237, 18238 and 18241.
    EXPECT_EQ(shown({18234, 18235, 18236, 18237, 18238, 18239, 18240, 18241, 18242}), "001110010");
    EXPECT_FALSE(enabled(18265));  // no source
    ASSERT_TRUE(platform::render_window_png(ui_dips_window(), "dips_page_schedule.png"));
    // The button of row 2, the first below the headings, so it must select event 0 and not event
    // 2.
    press(18236);
    EXPECT_EQ(text(18101), "Test Sequence");
    EXPECT_EQ(g_dips_event_index, 0);
    EXPECT_EQ(g_dips_run_state, 0);
    EXPECT_EQ(text(18282), "Class 2 - Sequence 1 / 4");
    EXPECT_EQ(text(18283), "Dip 0.00% for 0.5 cycles at 0 deg");
    EXPECT_EQ(text(18291), "Start Sequence");
    EXPECT_EQ(text(18298), "AC Source Ready");
    // Without a source only 18295, which steps to the next event, can be pressed; starting stays
    // disabled although the status text reads ready.
    EXPECT_EQ(enabled_of({18291, 18293, 18295, 18302}), "0010");
    ASSERT_TRUE(platform::render_window_png(ui_dips_window(), "dips_page_sequence.png"));
}

TEST_F(DipsWindow, ThreePhaseSequencePageShowsThePhaseLabelsOfDips) {
    open(KIND_DIPS_2004_3PH);
    press(18154);
    press(18236);
    EXPECT_EQ(shown({18284, 18285, 18286, 18287, 18288, 18289}), "111111");
    // Three steps lead from event 0 past the other two dips to event 3.
    press(18295);
    press(18295);
    press(18295);  // the interruption
    EXPECT_EQ(shown({18284, 18289}), "00");
    EXPECT_TRUE(enabled(18279));
    ASSERT_TRUE(platform::render_window_png(ui_dips_window(), "dips_page_sequence_3ph.png"));
}

// A refused value must show one box, keep the Configure page open and leave the stored
// configuration alone. An accepted one is stored and can be copied.
TEST_F(DipsWindow, TheConfigurationCheckRefusesWhatTheSourceCannotDo) {
    open(KIND_DIPS_2004);
    press(18153);
    // Above the source, and texts that are no voltage (never read as 0 V).
    for (const char* typed : {"300.01", "abc", "", "230 A", "301V"}) {
        // Boxes pile up over the test, so without this the count of one would hold for the first
        // text only.
        boxes.clear();
        type_text(18162, typed);
        press(18196);
        ASSERT_EQ(boxes.size(), 1u) << typed;
        EXPECT_EQ(boxes[0].caption, "Setup Error");
        EXPECT_EQ(boxes[0].text, "Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V");
        EXPECT_EQ(text(18101), "Add/Edit Configuration");
    }
    // Five refusals later the stored voltage is still the default: the typed text reaches the
    // configuration only after it passes the check.
    EXPECT_DOUBLE_EQ(g_dips_configs[0].nominal_voltage, 230.0);

    type_text(18162, "120");
    // BM_SETCHECK neither clears the other radios nor notifies the window, so both radios are set
    // by hand. Leaving 18169 checked would have two classes ticked at once.
    SendMessageA(ui_find_control(18169), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(ui_find_control(18170), BM_SETCHECK, BST_CHECKED, 0);
    // The second entry of the list, which is stored as the 60 Hz checked below.
    SendMessageA(ui_find_control(18165), CB_SETCURSEL, 1, 0);
    press(18158);  // Add: a copy of the checked configuration
    EXPECT_EQ(g_dips_configs.size(), 2u);
    // Class 3 has six tests where the default Class 2 has four, so this shows that the new class's
    // table was loaded.
    EXPECT_EQ(g_dips_configs[0].event_count, 6);
    EXPECT_DOUBLE_EQ(g_dips_configs[0].frequency, 60.0);
    EXPECT_DOUBLE_EQ(g_dips_configs[1].nominal_voltage, 120.0);
    // The page moves on to the copy, which is why the index is 1 at the end of this test.
    EXPECT_EQ(text(18159), "Configuration: 2 / 2");
    EXPECT_TRUE(enabled(18195));

    // Class 1 needs a custom sequence.
    boxes.clear();
    SendMessageA(ui_find_control(18170), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(ui_find_control(18168), BM_SETCHECK, BST_CHECKED, 0);
    // The check mark set above sent no notification. This click tells the window of the change, so
    // that it enables the custom sequence controls.
    press(18168);
    // 18177 edits the chosen sequence and stays disabled, because the test's new data folder holds
    // no Sequences.ini to choose from.
    EXPECT_EQ(enabled_of({18175, 18176, 18177}), "110");
    press(18157);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "No custom sequence");
    // The index counts from zero, so 1 is still the copy: the refused command moved to no other
    // configuration.
    EXPECT_EQ(g_dips_config_index, 1);
}

TEST_F(DipsWindow, AThreePhaseTestAtZeroVoltsIsRefused) {
    open(KIND_DIPS_2004_3PH);
    press(18153);
    type_text(18162, "0");
    press(18196);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Setup Error");
    // Drops the three-phase refusal, so that the empty check at the end speaks for the
    // single-phase window alone.
    boxes.clear();
    open(KIND_DIPS_2004);
    press(18153);
    type_text(18162, "0");
    press(18196);
    EXPECT_TRUE(boxes.empty());  // single-phase: 0 V is a valid supply
}

// Headings take up rows, so a button's row is not its event index. With two dips, the headings are
// rows 0, 1, 4 and 5, and the interruption is row 6: status 18225, button 18240 and retest 18255
// all belong to event 2.
TEST_F(DipsWindow, ScheduleButtonsFindTheirEventPastTheHeadings) {
    open(KIND_DIPS_2004);
    DipsConfig& c = g_dips_configs[0];
    // The configuration is changed before 18154 opens the Schedule, so the page shows the
    // shortened list. The freed fourth row is emptied and event_count lowered to match.
    c.events[2] = c.events[3];  // two dips, then one interruption
    c.events[3] = DipsEvent{};
    c.event_count = 3;
    // A stored verdict turns the row from pending to complete, its button from "Test Now" to
    // "Review", and brings up the retest button.
    c.verdict[2] = 3;
    press(18154);
    EXPECT_EQ(text(18206), "      0.00% during 0.5 cycles at 0 deg");
    EXPECT_EQ(text(18208), "Voltage Interruptions");
    EXPECT_EQ(text(18225), "Complete");
    EXPECT_EQ(text(18240), "Review");
    EXPECT_TRUE(visible(18255));
    press(18240);
    EXPECT_EQ(g_dips_event_index, 2);
    // Reviewing a finished event enters state 10, where "Test Now" on a pending one leaves the
    // state at 0.
    EXPECT_EQ(g_dips_run_state, 10);
    EXPECT_EQ(text(18299), "Event Complete");
    // Back to the Schedule, where the retest button is.
    press(18294);
    press(18255);  // Retest
    // Retest clears the only verdict there was, which is also what leaves the export below with no
    // data.
    EXPECT_EQ(c.verdict[2], 0);
    EXPECT_EQ(text(18240), "Test Now");

    // Export without any verdict says so.
    press(18266);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "No Data");
}

TEST_F(DipsWindow, ClosingReturnsToTheWizardAndForgetsTheSource) {
    open(KIND_DIPS_2004);
    // A second configuration makes the reset visible: a list that had one entry all along would
    // pass the size check without it.
    g_dips_configs.push_back(g_dips_configs[0]);
    press(18156);
    deliver_posted();
    EXPECT_FALSE(IsWindowVisible(ui_dips_window()));
    EXPECT_TRUE(IsWindowVisible(g_wizard_window));
    EXPECT_EQ(g_dips_configs.size(), 1u);
    EXPECT_EQ(g_dips_run_state, 0);
    // No timed phase may outlive the window, as its expiry would reach a run that has ended.
    EXPECT_EQ(g_dips_timer, 0);
}

TEST_F(DipsWindow, RunAllSettingsRefusesPausesOutOfRange) {
    open(KIND_DIPS_2004);
    struct Case {
        // The texts typed for the three pauses, then the refusal they must bring.
        const char *events, *phases, *tests, *message;
    };
    // Each case has one bad pause and two good ones, so the message shows which field was refused.
    // The bounds 10 and 60 also appear as good values, which proves them inclusive.
    const Case cases[] = {
        {"9", "0", "1", "Pause Between Events must be between 10 and 60 seconds"},
        {"61", "0", "1", "Pause Between Events must be between 10 and 60 seconds"},
        {"10", "61", "1", "Pause Between Phases must be between 0 and 60 seconds"},
        {"60", "0", "0", "Pause Between Tests must be between 1 and 60 seconds"},
        // Letters are no pause, also after digits; seconds may carry their "s", as in every window.
        {"abc", "0", "1", "Pause Between Events must be between 10 and 60 seconds"},
        {"12 min", "0", "1", "Pause Between Events must be between 10 and 60 seconds"},
        {"9s", "0", "1", "Pause Between Events must be between 10 and 60 seconds"},
        {"10", "x", "1", "Pause Between Phases must be between 0 and 60 seconds"},
        {"10", "0", "", "Pause Between Tests must be between 1 and 60 seconds"},
        // A fraction is a pause like any other: it is refused only past its bounds.
        {"9.999", "0", "1", "Pause Between Events must be between 10 and 60 seconds"},
        {"60.5", "0", "1", "Pause Between Events must be between 10 and 60 seconds"},
        {"10", "60.01", "1", "Pause Between Phases must be between 0 and 60 seconds"},
        {"10", "0", "0.9", "Pause Between Tests must be between 1 and 60 seconds"},
    };
    // The dialog is modal, so the checks run inside its loop and the call returns only once the
    // callback has cancelled it.
    const INT_PTR result = dialog_driver::run(DIPS_RUN_ALL_DIALOG, run_all_dlgproc, [&](HWND dialog) {
        EXPECT_EQ(dialog_driver::text_of(dialog, 1334), "10");
        EXPECT_EQ(dialog_driver::text_of(dialog, 1337), "5");
        // Disabled for a single phase, yet its text is still checked on OK: the case with 61 sets
        // it by message and is refused.
        EXPECT_FALSE(dialog_driver::enabled(dialog, 1337));  // single phase
        EXPECT_TRUE(dialog_driver::ticked(dialog, 1347));
        EXPECT_TRUE(platform::render_window_png(dialog, "dips_run_all_dialog.png"));
        for (const Case& c : cases) {
            boxes.clear();
            SetDlgItemTextA(dialog, 1334, c.events);
            SetDlgItemTextA(dialog, 1337, c.phases);
            SetDlgItemTextA(dialog, 1340, c.tests);
            // A refusal leaves the dialog open, so the next case is typed into the same one.
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            ASSERT_EQ(boxes.size(), 1u) << c.events;
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].caption, "");
        }
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // Cancelling returns 2 and an accepted Begin returns 1, so no case slipped through as
    // accepted.
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(g_dips_run_all);
    // Nothing refused was kept: the dialog opens again with the pauses it had.
    dialog_driver::run(DIPS_RUN_ALL_DIALOG, run_all_dlgproc, [](HWND dialog) {
        EXPECT_EQ(dialog_driver::text_of(dialog, 1334), "10");
        EXPECT_EQ(dialog_driver::text_of(dialog, 1337), "5");
        EXPECT_EQ(dialog_driver::text_of(dialog, 1340), "5");
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
}

// Pauses typed key by key with fractions are taken as typed: Begin copies the events and phases
// pauses to the page's boxes, and the dialog opens again with all three as they were typed, not
// cut to whole seconds. A pause typed to more than the millisecond shows the pause played.
TEST_F(DipsWindow, RunAllTakesPausesWithTheirFractions) {
    // A three-phase kind, because the pause between phases is disabled for a single phase and
    // could not be typed by key.
    open(KIND_DIPS_2004_3PH);
    press(18154);
    const auto begin_with = [](const char* events, const char* phases, const char* tests) {
        return dialog_driver::run(DIPS_RUN_ALL_DIALOG, run_all_dlgproc, [=](HWND dialog) {
            type_keys(GetDlgItem(dialog, 1334), events);
            type_keys(GetDlgItem(dialog, 1337), phases);
            type_keys(GetDlgItem(dialog, 1340), tests);
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
    };
    // Reads the three pauses from a newly opened dialog and cancels it, so looking at them changes
    // nothing.
    const auto shown_again = [] {
        std::string shown;
        dialog_driver::run(DIPS_RUN_ALL_DIALOG, run_all_dlgproc, [&shown](HWND dialog) {
            for (int id : {1334, 1337, 1340}) shown += dialog_driver::text_of(dialog, id) + " ";
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        return shown;
    };
    ASSERT_EQ(begin_with("10.5", "0.25", "1.5"), 1);
    // The text after << is evaluated only if the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(text(18276), "10.5");
    EXPECT_EQ(text(18279), "0.25");
    EXPECT_EQ(shown_again(), "10.5 0.25 1.5 ");

    // 12.0004 s is 12000.4 ms and is kept as 12000 ms, hence "12". The page's box keeps "30 s" as
    // typed, while the reopened dialog writes the numbers anew as 30 and 2.
    ASSERT_EQ(begin_with("12.0004", "30 s", "2.0"), 1);
    EXPECT_EQ(text(18276), "12");
    EXPECT_EQ(text(18279), "30 s");
    EXPECT_EQ(shown_again(), "12 30 2 ");
}

// The nominal voltage with its unit is read as every window reads it.
TEST_F(DipsWindow, TheNominalVoltageIsReadWithItsUnitAsEveryWindowReadsIt) {
    open(KIND_DIPS_2004);
    for (const typed_units::UnitCase& c : typed_units::kVoltageCases) {
        press(18153);
        type_text(18162, c.typed);
        boxes.clear();
        press(18196);
        EXPECT_EQ(boxes.size(), c.accepted ? 0u : 1u) << c.typed;
        // Compared exactly, without the tolerance of a double comparison: a text with a unit must
        // give the very value listed for it.
        if (c.accepted) EXPECT_EQ(g_dips_configs[0].nominal_voltage, c.value) << c.typed;
        else EXPECT_EQ(boxes[0].text, "Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V") << c.typed;
        // A refused voltage leaves the Configure page showing. It is left here so that the next
        // case starts on the Overview, where 18153 opens Configure again.
        if (text(18101) != "Test Overview") press(18156);
        open(KIND_DIPS_2004);
    }
}

// First checks how the 50 Hz and 60 Hz durations follow each other, then that each bad field is
// refused with its own message, and last that nothing reached the file.
TEST_F(DipsWindow, CreateSequenceLinksDurationsAndChecksEachRow) {
    open(KIND_DIPS_2004);
    const char* const duration = "Test 1 is invalid, Test duration must be between 0.5 and 100000 cycles, in half-cycle steps";
    const char* const pause = "Test 1 is invalid, Pause must be between 0 and 100000 cycles, in half-cycle steps";
    const char* const angle =
        "Test 1 is invalid, Starting Phase Angle must be 0 or more and less than 180 degress, in steps of 1 degree";
    struct Case {
        // Counted from zero, while Sequences.ini counts types from one: index 2 is the variation,
        // stored there as 3.
        int type;  // list index
        const char *level1, *level2, *d50, *d60, *pause, *angle, *message;
    };
    // One bad field in each case. For type 0 the second level and the pause are plain zeros, as
    // those fields matter to a variation.
    const Case cases[] = {
        {0, "100", "0", "10", "12", "0", "0", "Test 1 is invalid, Test Level must be between 0.0% and 99.9%"},
        {2, "199.99", "200", "10", "12", "1", "0", "Test 1 is invalid, Test Level 1 and 2 must be between 0.0% and 199.99%"},
        {0, "50", "0", "0.4", "12", "0", "0", duration},
        {0, "50", "0", "10.3", "12", "0", "0", duration},
        {0, "50", "0", "10", "1e15", "0", "0", duration},
        {2, "50", "100", "10", "12", "1e9", "0", pause},
        {2, "50", "100", "10", "12", "1.3", "0", pause},
        {2, "50", "100", "10", "12", "-0.5", "0", pause},
        {0, "50", "0", "10.5", "12.5", "0", "180", angle},
        // The source starts an event at a whole degree: 45.5 was saved as typed and played at 45.
        {0, "50", "0", "10.5", "12.5", "0", "45.5", angle},
        // Letters are no number: each field's own message, never a 0 saved.
        {0, "abc", "0", "10", "12", "0", "0", "Test 1 is invalid, Test Level must be between 0.0% and 99.9%"},
        {2, "70", "x", "10", "12", "1", "0", "Test 1 is invalid, Test Level 1 and 2 must be between 0.0% and 199.99%"},
        {0, "50", "0", "ten", "12", "0", "0", duration},
        {0, "50", "0", "10", "", "0", "0", duration},
        {2, "70", "100", "10", "12", "one", "0", pause},
        {0, "50", "0", "10", "12", "0", "a", angle},
    };
    dialog_driver::run(DIPS_SEQUENCE_DIALOG, sequence_dlgproc, [&](HWND dialog) {
        EXPECT_FALSE(dialog_driver::visible(dialog, 20001));
        EXPECT_TRUE(dialog_driver::visible(dialog, 20000));
        EXPECT_FALSE(dialog_driver::enabled(dialog, IDOK));
        // Adds the first row, filled with defaults. Until then the type list is hidden and OK is
        // disabled.
        SendMessageA(dialog, WM_COMMAND, 20000, 0);
        EXPECT_EQ(dialog_driver::text_of(dialog, 20002), "50.00");
        EXPECT_EQ(dialog_driver::text_of(dialog, 20008), "12.0");
        EXPECT_TRUE(dialog_driver::visible(dialog, 20013));
        EXPECT_FALSE(dialog_driver::enabled(dialog, 20011));  // single phase: no angle
        // The 60 Hz count is 1.2 times the 50 Hz count, brought to a half cycle: 10.5 gives 12.6,
        // shown as 12.5, and 0.5 gives 0.6, shown as 0.5.
        for (const auto& [d50, d60] : {std::pair{"10", "12.0"}, {"25", "30.0"}, {"0.5", "0.5"}, {"10.5", "12.5"}}) {
            SetDlgItemTextA(dialog, 20006, d50);
            EXPECT_EQ(dialog_driver::text_of(dialog, 20008), d60) << d50;
        }
        // The link works in both directions: 6 / 1.2 = 5.0.
        SetDlgItemTextA(dialog, 20008, "6");
        EXPECT_EQ(dialog_driver::text_of(dialog, 20006), "5.0");
        SetDlgItemTextA(dialog, 20006, "abc");  // letters link nothing
        EXPECT_EQ(dialog_driver::text_of(dialog, 20008), "6");
        // A valid name, so that the box each OK brings up is about the row.
        SetDlgItemTextA(dialog, 1202, "Name");
        for (const Case& c : cases) {
            boxes.clear();
            SendDlgItemMessageA(dialog, 20001, CB_SETCURSEL, static_cast<WPARAM>(c.type), 0);
            // CB_SETCURSEL sends no notification, so the selection message is sent by hand to make
            // the dialog switch to the fields of the new type.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(20001, CBN_SELENDOK), 0);
            SetDlgItemTextA(dialog, 20002, c.level1);
            SetDlgItemTextA(dialog, 20004, c.level2);
            // Unlinks the durations before they are typed. Linked, the 12 typed into 20008 would
            // turn the 10.3 in 20006 into 10.0, and the case would have nothing to refuse.
            CheckDlgButton(dialog, 20009, BST_UNCHECKED);
            SetDlgItemTextA(dialog, 20006, c.d50);
            SetDlgItemTextA(dialog, 20008, c.d60);
            SetDlgItemTextA(dialog, 20010, c.pause);
            SetDlgItemTextA(dialog, 20011, c.angle);
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            ASSERT_EQ(boxes.size(), 1u) << c.message;
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].caption, "Invalid Test");
            // The box the engineer reads for letters in a level, drawn with its text.
            if (std::string(c.level1) == "abc") {
                EXPECT_TRUE(platform::render_message_box_png(boxes[0], "dips_sequence_invalid_test_box.png"));
            }
        }
        // A variation shows its second level and holds its pause.
        SendDlgItemMessageA(dialog, 20001, CB_SETCURSEL, 2, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(20001, CBN_SELENDOK), 0);
        EXPECT_EQ(dialog_driver::text_of(dialog, 20003), "% to");
        // The last case left 0 in this field; choosing a variation fills in one cycle.
        EXPECT_EQ(dialog_driver::text_of(dialog, 20010), "1.0");
        EXPECT_TRUE(dialog_driver::visible(dialog, 20004));
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // Neither the refused OKs nor the final cancel may create the file.
    EXPECT_FALSE(std::filesystem::exists(data_dir_ + "/Sequences.ini"));
}

// A stored sequence the dialog would refuse is not opened for editing: the engineer is told
// which value of which sequence, and the file stays as it was.
TEST_F(DipsWindow, EditingASequenceWithARefusedValueSaysWhyAndChangesNothing) {
    const std::string stored = "[Lab]\nType_1=1\nDip_1=50.00\nLength50_1=1e9\n";
    std::ofstream(sequences_ini_path()) << stored;
    open(KIND_DIPS_2004);
    press(18153);
    // The only stored sequence is already selected, so the edit button below acts on it.
    ASSERT_EQ(text(18175), "Lab");
    boxes.clear();
    press(18177);  // returns once the dialog has closed itself
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The custom sequence \"Lab\" was not loaded: Length50_1=1e9. Test 1 is invalid, Test duration must be between "
              "0.5 and 100000 cycles, in half-cycle steps");
    EXPECT_EQ(boxes[0].caption, "Invalid Sequence");
    std::ifstream in(sequences_ini_path());
    // The whole file is compared, so even a rewrite with the same values in another format would
    // fail.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stored);
}

// A test opened from a file says which of its tests the Configure page would not keep as they
// are: a built-in class missing tests of its table, or a custom sequence saved here otherwise.
// A test the pages keep whole opens without a word.
TEST_F(DipsWindow, ALoadedTestSaysWhatTheConfigurePageWouldNotKeep) {
    // Matches what make_custom() builds at level 0.5: 50% is 0.5, and 10 and 12 cycles are 20 and
    // 24 half cycles. The cases at 0.5 therefore agree with the saved sequence and the one at 0.6
    // does not.
    const SequenceRow ramp[2] = {{1, 50.0, 100.0, 10.0, 12.0, 0.0, 0.0}, {2, 0.0, 100.0, 5.0, 6.0, 0.0, 0.0}};
    sequences_ini_write("Ramp", ramp, 2);
    // Makes an edit that puts a custom sequence into the configuration, so each case needs only a
    // name and a level.
    auto custom = [](const char* name, double level) {
        return [name, level](DipsConfig& c) { make_custom(c, name, level); };
    };
    const struct {
        const char* what;
        std::function<void(DipsConfig&)> edit;
        const char* told;  // empty: nothing
    } cases[] = {
        {"its class's table", [](DipsConfig&) {}, ""},
        {"a table test missing", [](DipsConfig& c) { c.events[3] = DipsEvent{}; },
         "Configuration 1 is Class 2, but its tests differ from the Class 2 table.\n"
         "In the table, not in the test:\n"
         "  Interrupt 0.00% for 250.0 cycles at 0 deg\n"
         "Saving the configuration on the Add/Edit Configuration page loads the table."},
        {"the saved sequence", custom("Ramp", 0.5), ""},
        {"the saved sequence named in other letters", custom("RAMP", 0.5), ""},
        {"a sequence saved here otherwise", custom("Ramp", 0.6),
         "Configuration 1 runs the custom sequence \"Ramp\" as it was when the test was saved; the sequence of that "
         "name saved on this computer differs. Its 2 tests are kept until the configuration is saved on the "
         "Add/Edit Configuration page, which reads the saved sequence in their place."},
    };
    const std::string path = data_dir_ + "/loaded.vovava";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening the former case's file left its kind and configurations in these globals, so
        // each case starts again from an unchanged Class 2 list before its edit.
        g_test_kind = KIND_DIPS_2004;
        g_dips_above_16a = false;
        dips_list_reset(g_dips_configs);
        c.edit(g_dips_configs[0]);
        std::vector<std::string> told;
        // Only boxes with this caption come back, so other boxes shown while opening, such as the
        // reconnection offer, are not counted.
        for (const auto& b : reopen_saved(path, "Loaded Test")) told.push_back(b.text);
        ASSERT_TRUE(IsWindowVisible(ui_dips_window()));
        // An empty text stands for no box at all, so it becomes an empty list and not a list with
        // one empty text.
        EXPECT_EQ(told, *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        // Closes the window so that the next case's file is opened into a new session and not over
        // this one.
        SendMessageA(ui_dips_window(), WM_CLOSE, 0, 0);
        deliver_posted();
    }
}

}  // namespace
