// The harmonics and interharmonics immunity window without a source: its set-up pages with the
// class presets and level checks, the Schedule and the order of tests, templates through the
// window, the stage pages' texts, and a rendering of every page.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "files/immunity_file.h"
#include "immunity/ih_templates.h"
#include "platform/platform.h"
#include "tests/immunity/ih_window_fixture.h"
#include "tests/support/typing.h"
#include "tests/immunity/typed_units.h"
#include "wizard/wizard.h"

namespace {

// The page tests drive the window by control number. The numbers that recur are 18703 for Next,
// 18704 for Back, 18724 for the class list, 18726 for the template list and 18732 for the nominal
// voltage. Message boxes are collected in boxes, which a test empties before the step it wants to
// judge.
class IhWindow : public ih_test::IhWindowFixture {
protected:
    static std::string file_text(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(IhWindow, ANewTestStartsOnEutSetupWithTheDefaults) {
    // A leftover from an earlier test. Opening the window for a new test has to reset the record,
    // which the 230 read further down confirms.
    g_immunity_settings.nominal_voltage = 99.0;
    open_ih(KIND_HARM_IMMUNITY);
    ASSERT_TRUE(IsWindowVisible(ui_ih_window()));
    EXPECT_FALSE(IsWindowVisible(g_wizard_window));
    EXPECT_EQ(g_ih_page, IH_PAGE_EUT_SETUP);
    EXPECT_EQ(text(18702), "EUT Setup");
    EXPECT_EQ(text(18732), "230");
    EXPECT_EQ(text(18707), "N/A");
    EXPECT_EQ(SendMessageA(ui_find_control(18724), CB_GETCURSEL, 0, 0), 0);
    // Class 1: the sequence box and the labels of its three stages, no template box.
    EXPECT_EQ(shown({18728, 18736, 18738, 18740, 18742, 18726, 18727, 18735, 18725, 18704, 18703}), "11110000001");
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_eut_setup.png"));
    choose(18724, IH_CLASS_X);
    // One digit per control in the order listed, 1 for visible. Class X hides the sequence box and
    // its labels and shows the template list, Delete and four tick boxes instead.
    EXPECT_EQ(shown({18728, 18736, 18726, 18727, 18735, 18737, 18739, 18741}), "00111111");
    EXPECT_FALSE(enabled(18727)) << "Delete is for a saved template only";
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_eut_setup_class_x.png"));
    choose(18724, IH_CLASS_2);
    // Class 2 keeps the labels of the flat curve and the Meister curve; the two zeros are the
    // sweep and the individual harmonics, which it does not run.
    EXPECT_EQ(shown({18728, 18736, 18738, 18740, 18742}), "11001");
}

TEST_F(IhWindow, TheNominalVoltageIsCheckedAgainstTheSource) {
    open_ih(KIND_HARM_IMMUNITY);
    // The limit is 300 V here, and that value itself is accepted. Units are read, so "0.23k" is
    // 230 V, but a number followed by other letters is refused.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"300", true},  {"300.1", false}, {"-230", false}, {"230V", true}, {"0.23k", true},
                 {"0", true},    // letters or nothing are no voltage: refused, never run at 0 V
                 {"abc", false}, {"", false},      {"12abc", false}, {"inf", false}};
    for (const auto& c : cases) {
        type_text(18732, c.text);
        boxes.clear();
        press_ih(18703);
        // Next leaves the page only when the voltage is taken, so the page reached is the answer.
        EXPECT_EQ(g_ih_page == IH_PAGE_LEVELS, c.accepted) << c.text;
        if (!c.accepted) {
            ASSERT_EQ(boxes.size(), 1u) << c.text;
            EXPECT_EQ(boxes[0].text, "Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V");
            EXPECT_EQ(boxes[0].caption, "Error setting up source");
        }
        // Back to the set-up page, since the next row types into the voltage box there.
        if (g_ih_page == IH_PAGE_LEVELS) press_ih(18704);
    }
}

TEST_F(IhWindow, ClassTwoRunsFlatCurveAndMeisterAndShowsItsLevelsReadOnly) {
    open_ih(KIND_HARM_IMMUNITY);
    choose(18724, IH_CLASS_2);
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_LEVELS);
    // Next has turned the enables of the class into verdicts, so the stages left out are marked
    // before any level page is shown.
    EXPECT_EQ(g_immunity_settings.sweep.verdict, IH_VERDICT_NOT_REQUIRED);
    EXPECT_EQ(g_immunity_settings.individual.verdict, IH_VERDICT_NOT_REQUIRED);
    EXPECT_EQ(g_immunity_settings.meister.verdict, 0);
    EXPECT_EQ(text(18747), "90.0");
    // The ratio that belongs to 90 %, the flat curve level of Class 2.
    EXPECT_EQ(text(18745), "1.03790");
    EXPECT_EQ(text(18751), "6.0");
    // The preset does hold a sweep level for Class 2, 3.0 in the first range. The page shows N/A
    // because the stage does not run, so the text here is not the stored value.
    EXPECT_EQ(text(18760), "N/A");
    EXPECT_EQ(text(18782), "3.000");
    EXPECT_EQ(text(18790), "4500.000");
    EXPECT_EQ(text(18788), "500.0Hz to 1000.0Hz");
    EXPECT_EQ(text(18926), "Test Class 2");
    // The sweep level is disabled along with its stage, while the Meister level, whose stage runs,
    // stays enabled.
    EXPECT_EQ(enabled_of({18760, 18782}), "01");
    EXPECT_FALSE(visible(18759)) << "row boxes are for Class X only";
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_levels_class2.png"));
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_HARMONIC_LEVELS);
    EXPECT_EQ(text(18823), "N/A") << "the individual stage does not run";
    EXPECT_EQ(text(18801), "N/A");
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_harmonic_levels_class2.png"));
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    // A stage with verdict 0 reads "Pending...", one marked not required says so; the buttons
    // below follow from the same verdicts.
    EXPECT_EQ(text(18931), "Pending...");
    EXPECT_EQ(text(18935), "Not Required");
    EXPECT_EQ(enabled_of({18932, 18936, 18940, 18944}), "1000") << "the Meister curve waits for the flat curve";
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_schedule_class2.png"));
}

TEST_F(IhWindow, ClassXLevelsAreCheckedAsTyped) {
    open_ih(KIND_HARM_IMMUNITY_3PH);
    choose(18724, IH_CLASS_X);
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_LEVELS);
    EXPECT_EQ(text(18747), "90.0") << "Class X starts from Class 2";
    SetWindowTextA(ui_find_control(18747), "69");
    // The ratio follows the text on this notification, before Next is pressed. A level outside the
    // range shows N/A at once, but only Next refuses it and keeps the page.
    press_ih(18747, EN_UPDATE);
    EXPECT_EQ(text(18745), "N/A");
    press_ih(18703);
    EXPECT_EQ(g_ih_page, IH_PAGE_LEVELS);
    SetWindowTextA(ui_find_control(18747), "92.7");
    press_ih(18747, EN_UPDATE);
    EXPECT_EQ(text(18745), "N/A") << "the source plays no fraction of a percent";
    SetWindowTextA(ui_find_control(18747), "70");
    press_ih(18747, EN_UPDATE);
    EXPECT_EQ(text(18745), "1.22022");
    const struct {
        const char* text;
        // "N/A" counts only in capitals, and 1e308 is a valid number beyond the upper bound.
        // "2.5%" has to stay the last row, because the stored level checked after the loop is the
        // one it leaves.
        bool accepted;
    } sweep[] = {{"0", false}, {"n/a", false}, {"inf", false}, {"1e308", false}, {"N/A", true}, {"2.5%", true}};
    for (const auto& c : sweep) {
        SetWindowTextA(ui_find_control(18760), c.text);
        press_ih(18703);
        EXPECT_EQ(g_ih_page == IH_PAGE_HARMONIC_LEVELS, c.accepted) << c.text;
        // An accepted level has moved on a page, so Back returns to the box for the next row.
        if (g_ih_page == IH_PAGE_HARMONIC_LEVELS) press_ih(18704);
    }
    EXPECT_EQ(g_immunity_settings.sweep_levels[0], 2.5);
    EXPECT_EQ(g_immunity_settings.HarmCombTLevel, 70.0);
    // A level box cleared shows N/A read-only; ticked again it shows the stored level.
    tick(18759, false);
    EXPECT_EQ(text(18760), "N/A");
    tick(18759, true);
    // The level outlives the cleared box: only the display turned to N/A, and 2.5 comes back with
    // the three decimals this page uses.
    EXPECT_EQ(text(18760), "2.500");
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_levels_class_x.png"));
    press_ih(18703);
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_harmonic_levels_class_x.png"));
}

// A level the Class X pages refuse is named with both its bounds: Next says why it stays.
TEST_F(IhWindow, ARefusedClassXLevelIsNamedWithItsBounds) {
    open_ih(KIND_HARM_IMMUNITY);
    choose(18724, IH_CLASS_X);
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_LEVELS);
    // Shared by the range levels, which may be left untested. The flat curve and overswing
    // messages below have their own wording without N/A.
    const char* sweep_bounds = "Set a level above 0.0% and up to 10000.0%, or N/A when it is not tested";
    const struct {
        int id;
        const char* typed;
        std::string message;
    } cases[] = {
        {18760, "abc", std::string("Invalid Sweep in Frequency level (16.5Hz to 100.0Hz), ") + sweep_bounds},
        {18760, "20000", std::string("Invalid Sweep in Frequency level (16.5Hz to 100.0Hz), ") + sweep_bounds},
        {18747, "69", "Invalid Flat Curve level, Set a whole percent between 70% and 99%"},
        {18747, "92.7", "Invalid Flat Curve level, Set a whole percent between 70% and 99%"},
        {18751, "0", "Invalid H3 Overswing level, Set a level above 0.0% and up to 10000.0%"},
    };
    for (const auto& c : cases) {
        // Kept so that the good text can be put back at the end of the round. Otherwise the next
        // row would be refused for this row's box as well, and the message could name the wrong
        // field.
        const std::string shown = text(c.id);
        SetWindowTextA(ui_find_control(c.id), c.typed);
        boxes.clear();
        press_ih(18703);
        EXPECT_EQ(g_ih_page, IH_PAGE_LEVELS) << c.typed;
        // Exactly one box for each press, even though the page holds many levels.
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, "Invalid Level");
        EXPECT_EQ(text(c.id), c.typed) << "what was typed stays to be mended";
        SetWindowTextA(ui_find_control(c.id), shown.c_str());
        if (std::string(c.typed) == "abc") {
            ASSERT_TRUE(platform::render_message_box_png(boxes[0], "ih_level_refused_box.png"));
        }
    }
    boxes.clear();
    // With the good texts restored Next passes silently, which shows that the refusals left
    // nothing behind.
    press_ih(18703);
    EXPECT_EQ(g_ih_page, IH_PAGE_HARMONIC_LEVELS);
    EXPECT_TRUE(boxes.empty());
    // The next page has its own check on the way out, and its message names the harmonic by its
    // order.
    SetWindowTextA(ui_find_control(18823), "1e308");
    press_ih(18703);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Invalid Harmonic level (H 2), ") + sweep_bounds);
}

// Voltages and levels with their units are read as every window reads them.
TEST_F(IhWindow, UnitsAreReadAsEveryWindowReadsThem) {
    open_ih(KIND_HARM_IMMUNITY);
    choose(18724, IH_CLASS_X);
    // The table of typed values is shared, so a unit accepted here is one the shared cases accept
    // too.
    for (const typed_units::UnitCase& c : typed_units::kVoltageCases) {
        type_text(18732, c.typed);
        boxes.clear();
        press_ih(18703);
        // The page decides acceptance in both directions: a refused value has to keep the set-up
        // page, not merely fail to reach the levels.
        EXPECT_EQ(g_ih_page, c.accepted ? IH_PAGE_LEVELS : IH_PAGE_EUT_SETUP) << c.typed;
        if (c.accepted) EXPECT_EQ(g_immunity_settings.nominal_voltage, c.value) << c.typed;
        else EXPECT_EQ(boxes.at(0).text, "Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V") << c.typed;
        if (g_ih_page == IH_PAGE_LEVELS) press_ih(18704);
    }
    // The last row may have been a refused one, so a good voltage is typed before Next opens the
    // levels page for the percent cases.
    type_text(18732, "230");
    press_ih(18703);
    for (const typed_units::UnitCase& c : typed_units::kPercentCases) {
        SetWindowTextA(ui_find_control(18760), c.typed);
        boxes.clear();
        press_ih(18703);
        EXPECT_EQ(g_ih_page, c.accepted ? IH_PAGE_HARMONIC_LEVELS : IH_PAGE_LEVELS) << c.typed;
        EXPECT_EQ(boxes.size(), c.accepted ? 0u : 1u) << c.typed;
        if (c.accepted) { EXPECT_EQ(g_immunity_settings.sweep_levels[0], c.value) << c.typed; }
        if (g_ih_page == IH_PAGE_HARMONIC_LEVELS) press_ih(18704);
    }
}

// Class X with no test ticked: Next says so rather than doing nothing.
TEST_F(IhWindow, ClassXWithNoTestSaysSo) {
    open_ih(KIND_HARM_IMMUNITY);
    choose(18724, IH_CLASS_X);
    // These are the tick boxes of the four stages, all cleared so that nothing is left to run.
    for (int id : {18735, 18737, 18739, 18741}) tick(id, false);
    boxes.clear();
    press_ih(18703);
    EXPECT_EQ(g_ih_page, IH_PAGE_EUT_SETUP);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You must perform at least one test");
}

// Templates edited by hand: one lacking a value is refused naming the key, one holding a level its
// page refuses is refused naming the key and the bounds. Either way the box goes back to the
// template last taken, whose levels Next then goes on with.
TEST_F(IhWindow, ARefusedTemplateNamesItsKeyAndLeavesTheChoiceAsItWas) {
    ImmunitySettings saved = g_immunity_settings;
    ih_settings_defaults();
    saved = g_immunity_settings;
    // 7.25 is not the 3.0 that Class X starts with in this range. Finding it in the record at the
    // end proves that the levels came from the template.
    saved.sweep_levels[0] = 7.25;
    ih_template_write("Good", saved);
    ih_template_write("Empty value", saved);
    ih_template_write("Not tested flat", saved);
    ih_template_write("Negative switch", saved);
    std::string text = file_text(ih_templates_path());
    // The search for the line starts at the section's header, because all four sections hold the
    // same keys and a search from the top would spoil the first one. The ASSERT leaves only the
    // lambda, not the test.
    const auto spoil = [&text](const std::string& section, const std::string& line, const std::string& with) {
        const std::size_t at = text.find(line, text.find("[" + section + "]"));
        ASSERT_NE(at, std::string::npos) << line;
        text.replace(at, line.size(), with);
    };
    spoil("Empty value", "HarmCombH5OverSwing=3.00", "HarmCombH5OverSwing=");
    spoil("Not tested flat", "HarmCombTLevel=95.00", "HarmCombTLevel=-1");
    spoil("Negative switch", "HarmCombTest=1", "HarmCombTest=-5");
    std::ofstream(ih_templates_path()) << text;

    open_ih(KIND_HARM_IMMUNITY);
    choose(18724, IH_CLASS_X);
    const HWND box = ui_find_control(18726);
    // The reserved New... entry stands first and the four templates follow in the order saved, so
    // an entry's index is also its place in the file.
    ASSERT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), 5);
    choose(18726, 1);  // Good
    EXPECT_TRUE(boxes.empty());
    const struct {
        int entry;
        const char* message;
    } cases[] = {
        {2, "The template \"Empty value\" is incomplete and was not loaded: HarmCombH5OverSwing has no value"},
        {3, "The template \"Not tested flat\" was not loaded: HarmCombTLevel=-1. Set a whole percent between 70% and 99%"},
        {4, "The template \"Negative switch\" was not loaded: HarmCombTest=-5. A test is switched on with 1 and off with 0"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        choose(18726, c.entry);
        ASSERT_EQ(boxes.size(), 1u) << c.message;
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, "Template");
        // The selection goes back to entry 1, not to New...: the window remembers the last
        // template it could take, and its levels are still those in the record.
        EXPECT_EQ(SendMessageA(box, CB_GETCURSEL, 0, 0), 1) << "back to the template last taken";
        ASSERT_TRUE(platform::render_message_box_png(boxes[0], "ih_template_refused_box_" + std::to_string(c.entry) + ".png"));
    }
    boxes.clear();
    press_ih(18703);
    EXPECT_EQ(g_ih_page, IH_PAGE_LEVELS);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_immunity_settings.sweep_levels[0], 7.25);
    // 95 is the template's flat curve; the Class X starting levels would have given 90.
    EXPECT_EQ(g_immunity_settings.HarmCombTLevel, 95.0);
}

TEST_F(IhWindow, ATemplateIsSavedChosenAndDeletedThroughTheWindow) {
    open_ih(KIND_HARM_IMMUNITY);
    choose(18724, IH_CLASS_X);
    // The Meister curve is switched off before saving, so the template carries a stage choice that
    // can be recognised when it is loaded again.
    tick(18741, false);
    press_ih(18703);
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_HARMONIC_LEVELS);
    SetWindowTextA(ui_find_control(18827), "6.25");  // H3
    // The name is filled in from inside the dialog, by a handler passed along with the press that
    // opens it. Command 1 is the dialog's OK and 1325 its name box.
    auto save_as = [](const char* name) {
        with_dialog("Save Test Setup", [name](HWND dialog) {
            SetDlgItemTextA(dialog, 1325, name);
            SendMessageA(dialog, WM_COMMAND, 1, 0);
        }, [] { return press_ih(18921); });
    };
    save_as("Bench A");
    ASSERT_EQ(ih_template_names(), std::vector<std::string>{"Bench A"});
    // A hostile name, and a taken one, are refused and the file stays as it was.
    const std::string before = file_text(ih_templates_path());
    // The first name would close its own header and open a second section called "Bench A". The
    // second differs from a saved name only by case, and the third is the reserved entry.
    for (const char* name : {"x]\n[Bench A", "bench a", "New..."}) {
        boxes.clear();
        save_as(name);
        ASSERT_EQ(boxes.size(), 1u) << name;
        EXPECT_EQ(boxes[0].text, "Name not available");
    }
    // The whole text is compared, so a refused save that rewrote or reordered the file would be
    // noticed too.
    EXPECT_EQ(file_text(ih_templates_path()), before);

    press_ih(18704);
    press_ih(18704);
    ASSERT_EQ(g_ih_page, IH_PAGE_EUT_SETUP);
    // Shows the page afresh before choosing, and the saved template is then entry 1 after New...
    ih_show_page(IH_PAGE_EUT_SETUP);
    choose(18724, IH_CLASS_X);
    choose(18726, 1);
    EXPECT_TRUE(enabled(18727));
    EXPECT_NE(SendMessageA(ui_find_control(18741), BM_GETCHECK, 0, 0), BST_CHECKED) << "the template's stages show in the boxes";
    press_ih(18703);
    press_ih(18703);
    // The level went from the text box to the file with two decimals and back to the page with
    // three.
    EXPECT_EQ(text(18827), "6.250");
    press_ih(18704);
    press_ih(18704);
    EXPECT_EQ(SendMessageA(ui_find_control(18726), CB_GETCURSEL, 0, 0), 0) << "the page lists the templates afresh";
    // With New... selected this press must leave the file alone; the same press further down, with
    // a template selected, removes it.
    press_ih(18727);
    EXPECT_EQ(ih_template_names().size(), 1u) << "nothing is deleted with New... selected";
    choose(18726, 1);
    press_ih(18727);
    EXPECT_TRUE(ih_template_names().empty());
    // The deleted entry cannot stay selected, so the list falls back to New...
    EXPECT_EQ(SendMessageA(ui_find_control(18726), CB_GETCURSEL, 0, 0), 0);
}

// The name box takes the bytes a name may have: a name typed to its edge is saved as shown.
TEST_F(IhWindow, ATemplateNameTypedToItsEdgeIsSavedAsShown) {
    open_ih(KIND_HARM_IMMUNITY);
    choose(18724, IH_CLASS_X);
    press_ih(18703);
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_HARMONIC_LEVELS);
    // The single byte in front puts the two-byte letters out of step with the limit of 126 bytes.
    // 1 + 62 * 2 = 125 bytes fit, and the next letter would end at 127, so the box has to stop at
    // 125 rather than keep half a letter.
    std::string typed = "x";
    for (int i = 0; i < 70; ++i) typed += "\u00df";  // two bytes each
    std::string shown;
    with_dialog("Save Test Setup", [&](HWND dialog) {
        SetDlgItemTextA(dialog, 1325, "");
        // The letters are typed one by one because an edit control applies its text limit to
        // typing, not to text set by a program.
        typing::type_letters(GetDlgItem(dialog, 1325), typed);
        // Larger than the longest name, so reading the box cannot shorten it and blur the
        // comparison.
        char name[256] = {};
        GetDlgItemTextA(dialog, 1325, name, sizeof name);
        shown = name;
        SendMessageA(dialog, WM_COMMAND, 1, 0);
    }, [] { return press_ih(18921); });
    EXPECT_EQ(shown, typed.substr(0, 125));
    // The saved name equals the name seen in the box, so saving did not cut it a second time.
    EXPECT_EQ(ih_template_names(), std::vector<std::string>{shown});
}

// A template holding a level the pages would refuse is refused when it is chosen: the box goes
// back to the choice it had, so Next goes on with that choice's levels, never the template's.
TEST_F(IhWindow, ATemplateWithARefusedLevelIsNotLoaded) {
    ImmunitySettings saved = g_immunity_settings;
    // Gives the first sweep range 3.00, which is the line replaced below.
    ih_apply_class_preset(saved, IH_CLASS_2, false);
    ih_template_write("Hostile", saved);
    std::string text = file_text(ih_templates_path());
    const std::string line = "SweepInFreqRangeOneLevel=3.00";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    text.replace(text.find(line), line.size(), "SweepInFreqRangeOneLevel=1e308");
    std::ofstream(ih_templates_path()) << text;
    // The value is quoted as the file has it, 1e308, not as a converted number.
    const std::string refusal =
        "The template \"Hostile\" was not loaded: SweepInFreqRangeOneLevel=1e308. Set a level above 0.0% and up to "
        "10000.0%, or N/A when it is not tested";

    open_ih(KIND_HARM_IMMUNITY);
    choose(18724, IH_CLASS_X);
    boxes.clear();
    choose(18726, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, refusal);
    EXPECT_EQ(boxes[0].caption, "Template");
    // No template had been taken before, so the choice to go back to is the first entry.
    EXPECT_EQ(SendMessageA(ui_find_control(18726), CB_GETCURSEL, 0, 0), 0) << "back to New...";
    boxes.clear();
    press_ih(18703);
    EXPECT_EQ(g_ih_page, IH_PAGE_LEVELS);
    EXPECT_TRUE(boxes.empty());
    // A plain upper bound is enough to show that 1e308 did not reach the record.
    EXPECT_LT(g_immunity_settings.sweep_levels[0], 100.0);
}

}  // namespace

namespace {

// Verdicts are picked from list 18968, whose first entry is verdict 1, hence the subtraction in
// pick. Verdict 2 shows as Pass and 3 as Fail. The Schedule's stage buttons are four numbers
// apart, from 18932 for the flat curve to 18944 for the Meister curve.
class IhSchedule : public ih_test::IhWindowFixture {
protected:
    // A verdict picked in the result box of a stage page, as the engineer picks it.
    static void pick(int verdict) { choose(18968, verdict - 1); }
};

TEST_F(IhSchedule, TheOrderOfTestsFollowsTheVerdicts) {
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_1);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    // Only the flat curve can be started at first; the later stages depend on its verdict.
    EXPECT_EQ(enabled_of({18932, 18936, 18940, 18944}), "1000");
    boxes.clear();
    // Export with no result at all is answered with a box and writes nothing worth keeping, so the
    // button itself stays usable.
    press_ih(18946);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "No Data");

    press_ih(18932);
    ASSERT_EQ(g_ih_page, IH_PAGE_FLAT_CURVE);
    EXPECT_EQ(text(18702), "Harmonic Combination Testing");
    EXPECT_EQ(text(18954), "Begin Flat Curve Test");
    EXPECT_EQ(text(18952), "AC Source Ready");
    EXPECT_FALSE(enabled(18954)) << "no source";
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_flat_curve_idle.png"));
    // A failed flat curve rules out the sweep and the individual harmonics. Changing the verdict
    // to a pass brings them back to 0, so the marks are worked out anew on each pick and do not
    // stick.
    pick(3);
    EXPECT_EQ(g_immunity_settings.sweep.verdict, IH_VERDICT_NOT_REQUIRED);
    EXPECT_EQ(g_immunity_settings.individual.verdict, IH_VERDICT_NOT_REQUIRED);
    pick(2);
    EXPECT_EQ(g_immunity_settings.sweep.verdict, 0);
    press_ih(18704);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    EXPECT_EQ(text(18931), "Pass");
    // A stage with a result is offered for review, and its Reset button appears beside it.
    EXPECT_EQ(text(18932), "Review");
    EXPECT_TRUE(visible(18933));
    // The passed flat curve opens the sweep; the individual harmonics still wait for the sweep's
    // verdict.
    EXPECT_EQ(enabled_of({18932, 18936, 18940, 18944}), "1100");

    press_ih(18936);
    pick(2);  // a passed sweep leaves the individual stage out
    EXPECT_EQ(g_immunity_settings.individual.verdict, IH_VERDICT_NOT_REQUIRED);
    // Any earlier pass is undone by the new pick: with verdict 1 on the sweep the individual stage
    // is required again and becomes available on the Schedule.
    pick(1);
    EXPECT_EQ(g_immunity_settings.individual.verdict, 0);
    SetWindowTextA(ui_find_control(18970), "EUT flickered at 150 Hz");
    // Tells the window that the notes changed, as typing would. The stored text is checked after
    // the page has been left.
    press_ih(18970, EN_CHANGE);
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_sweep_reviewed.png"));
    press_ih(18704);
    EXPECT_STREQ(g_immunity_settings.sweep.notes, "EUT flickered at 150 Hz");
    EXPECT_EQ(enabled_of({18932, 18936, 18940, 18944}), "1110");
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_schedule_results.png"));

    // Resetting one stage clears its verdict and its notes together, so no remark outlives the
    // result it describes.
    press_ih(18937);  // Reset of the sweep
    EXPECT_EQ(g_immunity_settings.sweep.verdict, 0);
    EXPECT_STREQ(g_immunity_settings.sweep.notes, "");

    // Back to the settings clears every result after a question.
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDNO; });
    press_ih(18704);
    EXPECT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    // The answer decides: No keeps the Schedule and its results, while Yes clears them and only
    // then goes back. Settings therefore cannot be changed underneath results obtained with them.
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDYES; });
    press_ih(18704);
    EXPECT_EQ(g_ih_page, IH_PAGE_HARMONIC_LEVELS);
    EXPECT_EQ(g_immunity_settings.combination.verdict, 0);
}

TEST_F(IhSchedule, EveryStagePageShowsItsFinishedStateWhenItHasAResult) {
    open_ih(KIND_HARM_IMMUNITY_3PH);
    set_up(IH_CLASS_3, true);
    // Makes sure that the 60 Hz choice reached the preset; at 50 Hz this level would be 9.0.
    ASSERT_EQ(g_immunity_settings.interharmonic_levels[1], 7.5);
    const struct {
        int button;
        const char* first;
        const char* complete;
        const char* png;
    } stages[] = {{18932, "Reset", "Flat Curve Testing Complete", "ih_page_flat_curve_done.png"},
                  {18936, "Reset", "SIF Testing Complete", "ih_page_sweep_done.png"},
                  {18940, "Reset", "Harmonic Testing Complete", "ih_page_individual_done.png"}};
    for (const auto& stage : stages) {
        // The buttons are four numbers apart, so (18936 - 18932) / 4 = 1 gives the sweep. Writing
        // the verdict straight into the record opens the page in its finished state without a run.
        ih_stage(g_immunity_settings, (stage.button - 18932) / 4).verdict = 2;
        press_ih(stage.button);
        EXPECT_EQ(text(18954), stage.first) << stage.png;
        EXPECT_EQ(text(18957), stage.complete) << stage.png;
        // Verdict 2 sits at index 1 of the result list.
        EXPECT_EQ(SendMessageA(ui_find_control(18968), CB_GETCURSEL, 0, 0), 1);
        EXPECT_TRUE(enabled(18968));
        ASSERT_TRUE(platform::render_window_png(ui_ih_window(), stage.png));
        // The next button is on the Schedule, so the round ends by going back there.
        press_ih(18704);
    }
    // The Meister curve is not part of Class 3.
    EXPECT_EQ(text(18943), "Not Required");
    EXPECT_FALSE(enabled(18944));
}

// A stage waiting to begin moves only on its start thread's word: the late fire of a timer
// removed with an earlier stage, a stray post or a cancelled start thread's word changes nothing.
TEST_F(IhSchedule, AWaitingStageIgnoresLateTimersAndStrayWords) {
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_1);
    // Marks the output as on although no source is attached, so the stage pages open waiting to
    // begin. It is a global and is set back at the end.
    g_source_output_on = true;
    const struct {
        int button;
        LPARAM word;
        const char* what;
    } cases[] = {{18932, 4242, "a removed one-shot's expiry on the flat curve"},
                 {18936, 4242, "a removed one-shot's expiry on the sweep"},
                 {18936, 0, "a stray post on the sweep"},
                 {18940, 0, "an order thread's post left from a cancelled run"},
                 {18944, -7, "a start thread no longer waited for on the Meister curve"}};
    for (const auto& c : cases) {
        ih_stage(g_immunity_settings, (c.button - 18932) / 4).verdict = 0;  // Class 1 leaves the Meister curve out
        // A verdict of 0 makes the stage pending, so the button opens the page in its waiting
        // state instead of with a result.
        press_ih(c.button);
        ASSERT_EQ(g_ih_stage_state, 1) << c.what;
        // SendMessage returns once the window has dealt with the command, so the state can be
        // checked straight away.
        SendMessageA(ui_ih_window(), WM_COMMAND, IH_CMD_PHASE_EXPIRED, c.word);
        EXPECT_EQ(g_ih_stage_state, 1) << c.what;
        // The button still offers to begin, so the display agrees with the unchanged state.
        EXPECT_EQ(text(18954).rfind("Begin ", 0), 0u) << c.what;
        press_ih(18704);
    }
    g_source_output_on = false;
}

TEST_F(IhSchedule, ClosingReturnsToTheWizardAndTheNextTestStartsAfresh) {
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_2);
    SendMessageA(ui_ih_window(), WM_CLOSE, 0, 0);
    // Lets the messages posted by the close run before the two windows are checked.
    deliver_posted();
    EXPECT_FALSE(IsWindowVisible(ui_ih_window()));
    EXPECT_TRUE(IsWindowVisible(g_wizard_window));
    open_ih(KIND_HARM_IMMUNITY);
    EXPECT_EQ(g_ih_page, IH_PAGE_EUT_SETUP);
    // Class 2 was chosen before the close, so Class 1 shows that the record was reset and not just
    // the page.
    EXPECT_EQ(g_immunity_settings.test_class, IH_CLASS_1);
}

}  // namespace

namespace {

// Takes the file reader from the page tests' class and works with tests written to disk and opened
// again.
class IhSaved : public IhWindow {};

TEST_F(IhSaved, ATestIsSavedReloadedWithItsVerdictsAndExportedToCsv) {
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_1, false, "120");
    ImmunitySettings& s = g_immunity_settings;
    // The results are written straight into the record, with the date a run would have left,
    // because no source is there to run the stages.
    s.combination.verdict = 2;
    s.sweep.verdict = 3;
    std::snprintf(s.sweep.notes, sizeof s.sweep.notes, "%s", "display froze at 450 Hz");
    g_test_date = test_date_local_now();
    // Shows the Schedule again so that its texts and Export button take up verdicts set behind its
    // back.
    ih_show_page(IH_PAGE_SCHEDULE);

    const std::string saved = data_dir_ + "/ih_test";
    // The first argument picks the kind of export: 1149 gives the saved test, ending in .vovava,
    // and 1105 further down the text results, ending in .txt.
    export_to(1149, saved, [] { return press_ih(18946); });
    ASSERT_TRUE(std::filesystem::exists(saved + ".vovava"));
    EXPECT_TRUE(enabled(18946)) << "Export is offered again afterwards";

    SendMessageA(ui_ih_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    // Wipes the record, so that what the window shows after opening can only come from the file.
    ih_settings_defaults();
    open_saved_without_source(saved + ".vovava");
    ASSERT_TRUE(IsWindowVisible(ui_ih_window()));
    // A loaded test opens on the Schedule with its results, not on the set-up page where a new one
    // starts.
    EXPECT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    EXPECT_EQ(text(18931), "Pass");
    EXPECT_EQ(text(18935), "Fail");
    EXPECT_EQ(text(18925), "120V");
    // Without a source a stage without a result cannot be started; one with a result opens.
    EXPECT_EQ(enabled_of({18932, 18936, 18940}), "110");
    ASSERT_TRUE(platform::render_window_png(ui_ih_window(), "ih_page_schedule_loaded.png"));

    // The same button exports a test that was loaded, and the notes have to come through the saved
    // file into the text.
    export_to(1105, data_dir_ + "/ih_results", [] { return press_ih(18946); });
    std::ifstream csv(data_dir_ + "/ih_results.txt");
    ASSERT_TRUE(csv.good());
    std::stringstream text_read;
    text_read << csv.rdbuf();
    EXPECT_NE(text_read.str().find("display froze at 450 Hz"), std::string::npos) << text_read.str();
    EXPECT_NE(text_read.str().find("Fail"), std::string::npos);
}

// A file an older build wrote holds the flat curve as typed, 92.7 %, where the source played
// 92 %: it opens with the level played, and with its own date, which goes with its results when
// they are cleared.
TEST_F(IhSaved, AnOlderFileOpensWithTheFlatCurvePlayedAndItsDateGoesWithItsResults) {
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_X);
    ImmunitySettings& s = g_immunity_settings;
    // Put into the record directly, because the Class X page refuses a fraction of a percent.
    s.HarmCombTLevel = 92.7;
    s.combination.verdict = 2;
    // A fixed date rather than the clock, so a load or an export that stamped the current time
    // would fail the comparison below.
    const TestDate run = {30, 20, 10, 5, 2, 124, 2, 64, 0};
    g_test_date = run;
    // Written as that build wrote it: the result judged on its own date, no run of this window's.
    const std::string saved = data_dir_ + "/ih_older";
    // Saves through the file function directly and passes by the window's Export, which might
    // treat the result as its own.
    ASSERT_TRUE(testfile_save_ih((saved + ".vovava").c_str()));
    SendMessageA(ui_ih_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    ih_settings_defaults();
    // Record and date are both emptied before opening, so neither can be left over from the save.
    g_test_date = TestDate{};

    open_saved_without_source(saved + ".vovava");
    ASSERT_TRUE(IsWindowVisible(ui_ih_window()));
    // The fraction is cut off, not rounded: 92.7 becomes 92, where rounding would give 93.
    EXPECT_EQ(g_immunity_settings.HarmCombTLevel, 92.0);
    export_to(1105, data_dir_ + "/ih_older", [] { return press_ih(18946); });
    // The export has to state the level played too, so the correction must be in the record and
    // not only on the page.
    EXPECT_NE(file_text(data_dir_ + "/ih_older.txt").find("\"Voltage Level\"               \t92.00%\n"), std::string::npos);
    EXPECT_EQ(std::memcmp(&g_test_date, &run, sizeof run), 0) << "the loaded test keeps its date";

    // Says Yes to the question about clearing and OK to anything else, and still collects the
    // boxes.
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Clear results" ? IDYES : IDOK;
    });
    press_ih(18704);
    ASSERT_EQ(g_ih_page, IH_PAGE_HARMONIC_LEVELS);
    // A day of 0 is the empty date, the same as TestDate{} gives.
    EXPECT_EQ(g_test_date.tm_mday, 0) << "the cleared results take their date with them";
}

}  // namespace
