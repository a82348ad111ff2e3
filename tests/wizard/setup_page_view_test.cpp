// The Test Setup page's views, lists and entry, on the page's real controls created on a plain window.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/settings.h"
#include "app/layout.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "comms/source_settings.h"
#include "platform/platform.h"
#include "wizard/multipart_settings.h"
#include "wizard/setup_controls.h"
#include "wizard/setup_page.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"
#include "tests/support/drawn_colours.h"
#include "tests/support/isolation.h"

namespace {

// The client size, not the outer size: make_page grows it by the window frame, so the control
// positions the tests read have a 500 by 300 area behind them.
constexpr int kPageWidth = 500;
constexpr int kPageHeight = 300;

// The program's own face, as start-up adds it, so renderings measure the real text widths.
void add_ui_font()
{
    // A null module means the running program itself. If the resource is not linked in, the page
    // is still built, but its texts may be measured in another face.
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(203), "BINARY");
    if (!found)
        return;
    // The call needs somewhere to write the number of faces added, though nothing reads it here.
    // The returned handle is dropped as well, so the face stays loaded until the process ends.
    DWORD installed = 0;
    AddFontMemResourceEx(LockResource(LoadResource(nullptr, found)), SizeofResource(nullptr, found), nullptr,
                         &installed);
}

// The page area stands in for the wizard's: a plain window holding all 147 controls.
HWND make_page()
{
    // The static initialiser runs on the first call and is skipped after that, so the face is
    // added once although every test builds a page.
    static const bool font_added = [] {
        add_ui_font();
        return true;
    }();
    (void)font_added;
    {
        // This runs for each page. Under Win32 rules a second registration of the same name is
        // refused and the first stays in force, so the result is not checked.
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        // A class brush may be given as a system colour number plus one; the one keeps colour 0
        // apart from a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "SetupViewTestPage";
        RegisterClassExA(&wc);
        RECT frame{0, 0, kPageWidth, kPageHeight};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        HWND top = CreateWindowExA(0, "SetupViewTestPage", "Test Setup", WS_OVERLAPPEDWINDOW, 0, 0,
                                   frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
        // These calls work on the program's global table, which is why SetUp copies the table
        // before it calls make_page.
        ui_init_table_rects(g_setup_controls, SETUP_CONTROL_COUNT);
        ui_create_table(top, g_setup_controls, SETUP_CONTROL_COUNT);
        ui_show_table(g_setup_controls, SETUP_CONTROL_COUNT);
        ui_create_fonts(top);
        // IsWindowVisible also looks at the ancestors. With the top window left hidden, visible()
        // would be false for each control and shown_ids() would be empty.
        ShowWindow(top, SW_SHOW);
        return top;
    }
}

// Returned by reference so the fixture can store the window here in SetUp and set it back to null
// in TearDown. The tests read it through page().
HWND& page_window()
{
    static HWND window = nullptr;
    return window;
}

HWND page()
{
    return page_window();
}

// The result can be null for a number that has no control; shown_ids() and ids() test for that
// before they use the id.
HWND ctl(int id) { return ui_find_control(id); }
bool visible(int id) { return IsWindowVisible(ctl(id)) != FALSE; }
bool enabled(int id) { return IsWindowEnabled(ctl(id)) != FALSE; }
// Only a full tick counts; an indeterminate box reads as unticked.
bool ticked(int id) { return SendMessageA(ctl(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// BM_SETCHECK changes the state without sending the parent a click, so the page does not react by
// itself. A test must refresh or enter a view afterwards to see the effect.
void tick(int id, bool on) { SendMessageA(ctl(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
// Setting one radio by message does not clear its neighbours as a click would, so each id of the
// group is written. An id outside first..last leaves the whole group clear.
void tick_only(int first, int last, int id)
{
    for (int i = first; i <= last; ++i)
        tick(i, i == id);
}
std::string text(int id)
{
    // The zeroed buffer makes a failed read come back as an empty string. Text past 2047
    // characters is cut.
    char buffer[2048] = {};
    GetWindowTextA(ctl(id), buffer, sizeof buffer);
    return buffer;
}
void set_text(int id, const char* t) { SetWindowTextA(ctl(id), t); }
// Gives -1 (CB_ERR) when no item is selected, a value some tests expect.
int selection(int id) { return static_cast<int>(SendMessageA(ctl(id), CB_GETCURSEL, 0, 0)); }
// An index of -1 clears the selection. As with tick(), no change notification is sent, so a
// refresh has to follow if the page should react.
void select(int id, int index) { SendMessageA(ctl(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
int item_count(int id) { return static_cast<int>(SendMessageA(ctl(id), CB_GETCOUNT, 0, 0)); }
std::string item(int id, int index)
{
    // CB_GETLBTEXT carries no buffer size, so an item must be shorter than this buffer.
    char buffer[512] = {};
    SendMessageA(ctl(id), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
}
// The check for no selection keeps item() from being asked for index -1.
std::string selected_text(int id) { return selection(id) < 0 ? std::string() : item(id, selection(id)); }
void fill(int id, std::initializer_list<const char*> items)
{
    // Emptying the list also drops its selection, so callers choose an item again after filling.
    SendMessageA(ctl(id), CB_RESETCONTENT, 0, 0);
    for (const char* i : items)
        SendMessageA(ctl(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(i));
}
int top_of(int id)
{
    RECT r{};
    GetWindowRect(ctl(id), &r);
    // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points into the
    // parent's client area, so the result does not depend on where the window stands.
    MapWindowPoints(nullptr, GetParent(ctl(id)), reinterpret_cast<POINT*>(&r), 2);
    return r.top;
}

// The ids shown in the current state among first..last.
std::vector<int> shown_ids(int first = 17400, int last = 17548)
{
    std::vector<int> ids;
    // Walking upwards gives an ascending list, which can be compared directly with one from ids().
    for (int id = first; id <= last; ++id) {
        if (ctl(id) && visible(id))
            ids.push_back(id);
    }
    return ids;
}

// Expands inclusive ranges and leaves out numbers without a control, so a range may span gaps. The
// order is the one given: pass ranges ascending and without overlap, or the result will not equal
// shown_ids().
std::vector<int> ids(std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<int> out;
    for (const auto& [first, last] : ranges) {
        for (int id = first; id <= last; ++id) {
            if (ctl(id))
                out.push_back(id);
        }
    }
    return out;
}

// Any set other than IEC and BS EN gives the JIS radio.
int standard_radio(int set)
{
    return set == STANDARD_IEC ? 17407 : set == STANDARD_BSEN ? 17406 : 17408;
}

// Each test has a page of its own, made anew, so its first entry is a first one whatever ran
// before; the control table is the program's, so its records go back as they were found (the
// wizard's own page, when another test made it).
class SetupPageView : public testing::Test {
protected:
    void SetUp() override
    {
        // The copy must come before make_page, which works on the same table; taken later, it
        // would hold this test's page instead of the state that was found.
        std::copy(std::begin(g_setup_controls), std::end(g_setup_controls), saved_records_);
        page_window() = make_page();
        g_test_kind = KIND_NONE;
        // Cleared before the standard is set, so that nothing set_standard_set does to the flags
        // is wiped. enter_view later carries the standard bits over from here.
        g_step_flags = 0;
        set_standard_set(STANDARD_IEC);
        g_ztest_enabled = 0;
        // Tests on this fixture do not run setup_page_enter, so the lists are filled by hand. The
        // order matters: an index is the measurement kind less one, with Internal at 0 for kind 1.
        fill(17513, {"Internal", "Manual (External)", "LEM IT200/205-S (External)", "HF200 (External)",
                     "HF100 (External)", "LEM Interface (External)"});
        fill(17429, {"Internal", "Manual (External)"});
        fill(17425, {"Voltage"});
        fill(17427, {"None", "Normal (4.0%)", "Manual/Auto (6.0%)", "Attended (7.0%)"});
        select(17513, 0);
        select(17429, 0);
        select(17425, 0);
        select(17427, 1);
        for (int id : {17502, 17441, 17420, 17522, 17492, 17508, 17444})
            tick(id, false);
        // Starts with measured limits (17491) ticked and specified limits (17492) clear, and with
        // the first radio of the class group and of the table group chosen.
        tick(17491, true);
        tick_only(17472, 17480, 17472);
        tick_only(17481, 17484, 17481);
        // Later tests depend on these numbers: the second harmonics page turns 2300 into "2.30kW"
        // and 10 into "10.00A".
        set_text(17489, "230");
        set_text(17486, "33");
        set_text(17496, "2300");
        set_text(17497, "10");
        set_text(17498, "1.0");
    }

    void TearDown() override
    {
        // The table is restored last, so whatever destroying the page does to the records is
        // overwritten too. The handle is set to null so that page() cannot return a dead window.
        DestroyWindow(page_window());
        page_window() = nullptr;
        std::copy(std::begin(saved_records_), std::end(saved_records_), g_setup_controls);
    }

    // A settings view of a kind as the kind selection leaves it.
    void enter_view(int kind, int page_bit)
    {
        g_test_kind = kind;
        // Only the standard bits survive. The rest is rebuilt from the kind, so no page, phase or
        // test bit of an earlier view lingers.
        int flags = g_step_flags & (STEP_STANDARD_IEC | STEP_STANDARD_JIS);
        if (kind_is_harmonics(kind))
            flags |= STEP_HARMONICS;
        if (kind_is_flicker(kind))
            flags |= STEP_FLICKER;
        // This assigns where the other branches add: a simulation drops the standard bits as well
        // as anything gathered above. They are not put back for the next view, so a test that
        // needs them sets the standard again.
        if (kind_is_flicker_simulation(kind))
            flags = STEP_FLICKER_SIMULATION;
        if (kind_is_above_16a(kind))
            flags |= STEP_ABOVE_16A;
        if (kind_is_three_phase(kind))
            flags |= STEP_THREE_PHASE;
        // The kind and the flags must both be in place before the refresh. A three-phase harmonics
        // kind on page 1, for example, arrives as harmonics, three-phase and page 1 bits plus the
        // standard.
        g_step_flags = flags | page_bit;
        setup_page_refresh(true);
    }

    // The order matters: the category list is filled from the ticked radio, so the radio comes
    // first, and a fill with true selects the first item, so the wanted category is selected after
    // it. The step flags are not cleared here; a page bit left from a settings view has to be
    // removed by the caller.
    void choose_category(int set, int category)
    {
        set_standard_set(set);
        setup_check_standard_radio(set);
        setup_fill_categories(true);
        select(17410, category);
        setup_page_refresh(true);
    }

private:
    WindowRecord saved_records_[SETUP_CONTROL_COUNT];
};

// The kinds behind the test buttons of each category, by standard set.
const std::vector<std::vector<int>> kIecKinds = {
    {90, 91, 80, 81}, {1, 8}, {97, 99, 86, 87, 2, 13}, {82, 83}, {10, 14}, {88, 89, 5, 9}, {95, 96},
    {84, 85, 3, 15}, {30, 16}, {35, 19}, {32}, {36, 20}, {4, 17}, {33, 34},
};
// Differs from the IEC table only in category 5, where 37 and 38 take the place of 88 and 89.
const std::vector<std::vector<int>> kBsenKinds = {
    {90, 91, 80, 81}, {1, 8}, {97, 99, 86, 87, 2, 13}, {82, 83}, {10, 14}, {37, 38, 5, 9}, {95, 96},
    {84, 85, 3, 15}, {30, 16}, {35, 19}, {32}, {36, 20}, {4, 17}, {33, 34},
};
// This set has three categories, so a category index valid for the other two sets can be out of
// range here.
const std::vector<std::vector<int>> kJisKinds = {{80, 81}, {1, 8}, {31}};

// Walks each set and category, and checks for each button slot whether it is shown and which kind
// it leads to. The whole set of visible controls is then compared, so a control left over from
// another category fails the test too.
TEST_F(SetupPageView, EveryTestButtonOfEverySetAndCategoryGivesItsKind)
{
    const std::pair<int, const std::vector<std::vector<int>>*> sets[] = {
        {STANDARD_IEC, &kIecKinds}, {STANDARD_BSEN, &kBsenKinds}, {STANDARD_JIS, &kJisKinds}};
    for (const auto& [set, kinds] : sets) {
        const int categories = static_cast<int>(kinds->size());
        choose_category(set, 0);
        // An assertion that stops the test, because the loop below selects categories by the
        // table's size and would be meaningless on a list of another length.
        ASSERT_EQ(item_count(17410), categories) << set;
        for (int category = 0; category < categories; ++category) {
            SCOPED_TRACE(testing::Message() << "set " << set << " category " << category);
            choose_category(set, category);
            EXPECT_EQ(text(17401), "What type of test would you like to run?");
            // Control 17402 is disabled while a kind is being chosen; the settings views below
            // expect it enabled.
            EXPECT_FALSE(enabled(17402));
            EXPECT_TRUE(ticked(standard_radio(set)));
            const std::vector<int>& expected = (*kinds)[static_cast<std::size_t>(category)];
            // There are six button slots, 17411 to 17416. Category 2 of the IEC set uses all of
            // them, while category 10 uses one and leaves five hidden.
            for (int b = 0; b < 6; ++b) {
                const bool listed = b < static_cast<int>(expected.size());
                EXPECT_EQ(visible(17411 + b), listed) << "button " << b;
                if (!listed)
                    continue;
                EXPECT_TRUE(enabled(17411 + b));
                // The arguments are read back from the controls, so radios, list and buttons are
                // tested together. With IEC ticked, category 2 and button 4 must give kind 2.
                const KindChoice choice = choose_test_kind(ticked(17407), ticked(17406), ticked(17408),
                                                           selection(17410), b);
                EXPECT_EQ(choice.kind, expected[static_cast<std::size_t>(b)]) << "button " << b;
            }
            // The multi-part box and its companion 17421 belong to the first two categories of
            // each set.
            EXPECT_EQ(visible(17420), category <= 1);
            EXPECT_EQ(visible(17421), category <= 1);
            EXPECT_FALSE(visible(17417));
            // Only the kind selection and the frame are shown.
            std::vector<int> frame = ids({{17400, 17403}, {17405, 17410}});
            for (int b = 0; b < static_cast<int>(expected.size()); ++b)
                frame.push_back(17411 + b);
            if (category <= 1) {
                frame.push_back(17420);
                frame.push_back(17421);
            }
            // Sorted because shown_ids() is ascending, which keeps the comparison free of the
            // order in which ids were added above.
            std::sort(frame.begin(), frame.end());
            EXPECT_EQ(shown_ids(), frame);
        }
    }
    choose_category(STANDARD_IEC, 10);
    // Button texts separate their lines with a carriage return. Where there is no date note, the
    // last line is a single blank.
    EXPECT_EQ(text(17411), "IEC61000-4-17:1999+A1:2001+A2:2008\rRipple on DC Immunity Testing\r ");
    choose_category(STANDARD_JIS, 2);
    EXPECT_EQ(text(17411), "Flicker PST Simulation\r ");
    // Read here after the JIS set and again below after BS EN, so a width left over from the
    // earlier set would be noticed.
    EXPECT_EQ(SendMessageA(ctl(17410), CB_GETDROPPEDWIDTH, 0, 0), 400);
    choose_category(STANDARD_BSEN, 5);
    EXPECT_EQ(text(17411), "BS EN 61000-3-12:2011\rHarmonics >16A\rAfter 30 Nov. 2011");
    EXPECT_EQ(SendMessageA(ctl(17410), CB_GETDROPPEDWIDTH, 0, 0), 560);
}

TEST_F(SetupPageView, CategoryListFollowsTheFirstTickedRadioAndKeepsItsText)
{
    // Two radios ticked at once is a state that clicking would not give. It shows the order of
    // precedence: IEC (17407) wins over BS EN (17406).
    tick(17407, true);
    tick(17406, true);
    tick(17408, false);
    setup_fill_categories(true);
    EXPECT_EQ(selected_text(17410), "IEC61000-3-2:2018 Harmonics");

    // Kept by text across a refill; gone when the new set has no such item.
    select(17410, 5);
    setup_fill_categories(false);
    EXPECT_EQ(selected_text(17410), "IEC61000-3-12:2011 Harmonics >16A");
    // BS EN is now the first ticked radio. The selected IEC text does not occur in its list, so
    // the refill leaves nothing selected instead of keeping index 5.
    tick(17407, false);
    setup_fill_categories(false);
    EXPECT_EQ(selection(17410), -1);
    EXPECT_EQ(item(17410, 0), "BS EN 61000-3-2:2019 Harmonics");

    // No radio: the list stays empty.
    tick(17406, false);
    setup_fill_categories(true);
    EXPECT_EQ(item_count(17410), 0);

    // 7 is not a known set: all three comparisons are then false, so the call must leave every
    // radio clear.
    for (int set : {0, 1, 2, 7}) {
        setup_check_standard_radio(set);
        EXPECT_EQ(ticked(17406), set == 0);
        EXPECT_EQ(ticked(17408), set == 1);
        EXPECT_EQ(ticked(17407), set == 2);
    }
}

TEST_F(SetupPageView, HiddenPageShowsNothing)
{
    // A settings view is entered first so that there are controls and a title for the hidden
    // refresh to take away.
    enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE1);
    setup_page_refresh(false);
    EXPECT_TRUE(shown_ids().empty());
    EXPECT_EQ(text(17401), "");
}

TEST_F(SetupPageView, HarmonicsFirstPage)
{
    enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE1);
    EXPECT_EQ(text(17401), "Harmonics Test Settings Page 1");
    EXPECT_TRUE(enabled(17402));
    EXPECT_EQ(text(17471), "Class");
    EXPECT_EQ(text(17487), "Measurement Settings");
    // The full list of visible ids is compared, so an extra control fails as well as a missing
    // one. 17404 is absent here and appears on page 2.
    const std::vector<int> expected = ids({{17400, 17403},
                                           {17422, 17422},
                                           {17471, 17480},
                                           {17487, 17487},
                                           {17491, 17498},
                                           {17502, 17504},
                                           {17512, 17513}});
    EXPECT_EQ(shown_ids(), expected);
    // The rows are 20 apart. These three are watched because the two lower ones move up by one row
    // when 17480 is hidden.
    EXPECT_EQ(top_of(17480), 188);
    EXPECT_EQ(top_of(17475), 208);
    EXPECT_EQ(top_of(17479), 228);
    EXPECT_EQ(text(17503), "A default current range of 100Apk will be selected");
    // The list itself is hidden at this point, as the expected ids show, yet it is filled and
    // holds the default that the text in 17503 names.
    EXPECT_EQ(selected_text(17510), "100A");

    // The 2014 edition has no "Class C - THD": Class D moves up into its row.
    enter_view(KIND_HARM_2014, STEP_SETTINGS_PAGE1);
    EXPECT_FALSE(visible(17480));
    EXPECT_EQ(top_of(17475), 188);
    EXPECT_EQ(top_of(17479), 208);

    // The 2018+A1 kinds never ask for a power factor.
    enter_view(KIND_HARM_2018_A1, STEP_SETTINGS_PAGE1);
    EXPECT_FALSE(visible(17495));
    EXPECT_FALSE(visible(17498));

    // A manual range shows the range list instead of the default text.
    tick(17502, true);
    tick(17507, false);
    tick(17508, true);
    enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE1);
    EXPECT_FALSE(visible(17503));
    for (int id : {17506, 17507, 17508, 17509, 17510})
        EXPECT_TRUE(visible(id)) << id;
    // With 17508 ticked in place of 17507 the list is the low one, which begins at 30mA.
    EXPECT_EQ(item(17510, 0), "30mA");
}

TEST_F(SetupPageView, HarmonicsClassDecidesLimitsAndFields)
{
    // The first two fields are what the test sets; the rest is what the page must show. "shown"
    // and "on" are separate because a field can be visible but disabled, as in the last case,
    // where class C with measured limits shows the current box but takes no entry in it.
    struct Case {
        int class_radio;
        bool specified;
        bool measured_ticked, specified_enabled, measured_enabled;
        bool current_shown, current_on, power_on, pf_on, measure_im;
    };
    const Case cases[] = {
        // Class B forces measured limits.
        {17473, true, true, false, true, true, false, false, false, false},
        // Class C with specified limits asks for power, current and power factor.
        {17474, true, false, true, true, true, true, true, true, false},
        // Class D takes a specified power only.
        {17475, true, false, true, true, true, false, true, false, false},
        // The Fridge class works from Im: no current or power factor, no measured limits.
        {17479, true, false, true, false, false, false, true, false, true},
        {17474, false, true, true, true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.class_radio);
        // Each round writes the whole radio group and both limit boxes, so the tick that class B
        // forces in the first case does not carry over into the next.
        tick_only(17472, 17480, c.class_radio);
        tick(17491, !c.specified);
        tick(17492, c.specified);
        enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE1);
        EXPECT_EQ(ticked(17491), c.measured_ticked);
        EXPECT_EQ(enabled(17492), c.specified_enabled);
        EXPECT_EQ(enabled(17491), c.measured_enabled);
        // One expectation covers both boxes: for this kind the current and the power factor appear
        // and disappear together.
        EXPECT_EQ(visible(17497), c.current_shown);
        EXPECT_EQ(visible(17498), c.current_shown);
        EXPECT_EQ(enabled(17497), c.current_on);
        EXPECT_EQ(enabled(17496), c.power_on);
        EXPECT_EQ(enabled(17498), c.pf_on);
        EXPECT_EQ(visible(17499), c.measure_im);
    }
}

TEST_F(SetupPageView, HarmonicsAbove16AShowsTablesAndRsce)
{
    // Specified limits are chosen because the current and power factor fields are expected to be
    // enabled below.
    tick(17492, true);
    tick(17491, false);
    enter_view(KIND_HARM_HC_2011_A1, STEP_SETTINGS_PAGE1);
    EXPECT_EQ(text(17471), "Table");
    EXPECT_EQ(text(17494), "IRef (A):");
    // The table radios 17481 to 17484 and the Rsce box 17486 take the place of the class radios,
    // and the power box 17496 is hidden, unlike in the view for 16 A and below.
    for (int id : {17481, 17484, 17485, 17486, 17505, 17497, 17498})
        EXPECT_TRUE(visible(id)) << id;
    for (int id : {17472, 17480, 17493, 17496, 17504, 17499})
        EXPECT_FALSE(visible(id)) << id;
    EXPECT_TRUE(enabled(17497));
    EXPECT_TRUE(enabled(17498));
}

TEST_F(SetupPageView, HarmonicsCurrentMeasurementBoxes)
{
    // meas_index is a place in the list SetUp filled: 0 is Internal, 1 Manual, 2 the LEM
    // IT200/205-S and 5 the LEM interface. boxes covers 17514 to 17517, ohms is 17518, and phases
    // covers the three per-phase controls 17519 to 17521.
    struct Case {
        int kind;
        int meas_index;
        bool boxes, ohms, phases;
    };
    const Case cases[] = {
        {KIND_HARM_2018, 1, true, true, false},       // manual, single phase
        {KIND_HARM_2018_3PH, 1, false, true, true},   // manual, three phase: per-phase dialogs
        {KIND_HARM_2018, 5, true, false, false},      // LEM interface
        {KIND_HARM_2018_3PH, 5, false, false, true},
        {KIND_HARM_2018, 2, false, false, false},     // a fixed sensor needs no values
        {KIND_HARM_2018, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.meas_index);
        // The selection has to be made before the view is entered, since it is the refresh that
        // decides from it which fields to show.
        select(17513, c.meas_index);
        enter_view(c.kind, STEP_SETTINGS_PAGE1);
        for (int id = 17514; id <= 17517; ++id)
            EXPECT_EQ(visible(id), c.boxes) << id;
        EXPECT_EQ(visible(17518), c.ohms);
        for (int id = 17519; id <= 17521; ++id)
            EXPECT_EQ(visible(id), c.phases) << id;
    }
}

TEST_F(SetupPageView, HarmonicsSecondPage)
{
    // Class C with specified limits brings all three values into the summary: power, current and
    // power factor.
    tick_only(17472, 17480, 17474);
    tick(17491, false);
    tick(17492, true);
    set_text(17498, "0.9");
    enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE2);
    EXPECT_EQ(text(17401), "Harmonics Test Settings Page 2");
    EXPECT_EQ(text(17471), "Current Settings");
    EXPECT_EQ(text(17487), "Test Settings");
    const std::vector<int> expected =
        ids({{17400, 17404}, {17422, 17422}, {17471, 17471}, {17487, 17487}, {17511, 17511}, {17522, 17538}});
    EXPECT_EQ(shown_ids(), expected);

    EXPECT_EQ(text(17528), "Class:");
    EXPECT_EQ(text(17529), "              Class C");
    // The summary reformats two of the entries: 2300 W becomes 2.30kW and 10 becomes 10.00A, while
    // the power factor appears as typed. The leading blanks and line breaks are part of the text
    // and must match exactly.
    EXPECT_EQ(text(17533), "  Specified Limits\n  Power:         2.30kW\n  Current:         10.00A\n"
                           "  P. Factor:            0.9");
    // The peak is the default item of the hidden range list, and the shunt is the item selected in
    // 17513.
    EXPECT_EQ(text(17531), "  Peak             100A\n  Shunt         Internal");

    // Measured limits above 16 A: the table and Rsce.
    tick(17491, true);
    tick(17492, false);
    // The third radio of the group stands for Table 4, and the Rsce typed below appears in
    // brackets after it.
    tick_only(17481, 17484, 17483);
    set_text(17486, "120");
    enter_view(KIND_HARM_HC_2011_A1, STEP_SETTINGS_PAGE2);
    EXPECT_EQ(text(17528), "Table:");
    EXPECT_EQ(text(17529), "          Table 4(120)");
    EXPECT_EQ(text(17533), "  Measured Limits");
}

TEST_F(SetupPageView, HarmonicsSecondPageTimingAndVnom)
{
    // Multi-part tests are always timed and name their duration per part.
    tick(17420, true);
    // The timing box is ticked as well, because what matters is that it is locked: disabled, with
    // the duration box still open for entry.
    tick(17522, true);
    enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE2);
    EXPECT_FALSE(enabled(17522));
    EXPECT_EQ(text(17523), "Duration per part:");
    EXPECT_TRUE(enabled(17524));
    tick(17420, false);
    tick(17522, false);
    enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE2);
    EXPECT_TRUE(enabled(17522));
    EXPECT_EQ(text(17523), "Duration of test:");
    EXPECT_FALSE(enabled(17524));

    // The Vnom row belongs to the JIS set; 230 and 400 follow the phase count.
    EXPECT_FALSE(visible(17489));
    // The standard is set before the view is entered, because enter_view carries over the standard
    // bits it finds in the step flags.
    set_standard_set(STANDARD_JIS);
    enter_view(KIND_HARM_2018_3PH, STEP_SETTINGS_PAGE2);
    EXPECT_TRUE(visible(17489));
    EXPECT_TRUE(enabled(17489));
    EXPECT_EQ(text(17489), "400");
    // The bracket holds the nominal voltage divided by Vnom. Three-phase is 400 / 400 = 1.00;
    // below, single phase with 115 typed gives 230 / 115 = 2.00.
    EXPECT_EQ(text(17488), "Vnom [1.00]:");
    enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE2);
    // Going back to one phase replaces the 400 by 230. A value such as the 115 typed next survives
    // a refresh with the same phase count.
    EXPECT_EQ(text(17489), "230");
    set_text(17489, "115");
    enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE2);
    EXPECT_EQ(text(17488), "Vnom [2.00]:");
    // Zero cannot be divided by, so the label has to show N/A instead of a ratio.
    set_text(17489, "0");
    enter_view(KIND_HARM_2018, STEP_SETTINGS_PAGE2);
    EXPECT_EQ(text(17488), "Vnom [N/A]:");
}

TEST_F(SetupPageView, FlickerFirstPage)
{
    enter_view(KIND_FLICKER_2013_A2, STEP_SETTINGS_PAGE1);
    EXPECT_EQ(text(17401), "Flicker Test Settings Page 1");
    EXPECT_EQ(text(17426), "Dmax Testing:");
    EXPECT_FALSE(enabled(17429));
    EXPECT_EQ(shown_ids(), ids({{17400, 17403}, {17422, 17429}, {17435, 17435}, {17440, 17440}}));
    // Its peak range list stays hidden but is filled with the default chosen.
    EXPECT_EQ(selected_text(17439), "100A");
    EXPECT_EQ(text(17440), "A default current range of 100Apk will be selected");

    // Manual measurement on a three-phase kind opens the additional controls 17430 to 17434. The
    // peak range list 17439 stays hidden even then.
    select(17429, 1);
    enter_view(KIND_FLICKER_2013_A2_3PH, STEP_SETTINGS_PAGE1);
    for (int id = 17430; id <= 17434; ++id)
        EXPECT_TRUE(visible(id)) << id;
    EXPECT_FALSE(visible(17439));
}

TEST_F(SetupPageView, FlickerSecondPage)
{
    // Index 2 is "Manual/Auto (6.0%)", which the summary must repeat. It differs from the item
    // SetUp selects, so a fixed text would not pass.
    select(17427, 2);
    enter_view(KIND_FLICKER_2013_A2, STEP_SETTINGS_PAGE2);
    EXPECT_EQ(text(17401), "Flicker Test Settings Page 2");
    EXPECT_EQ(shown_ids(), ids({{17400, 17404}, {17422, 17422}, {17445, 17467}, {17469, 17470}}));
    // While Ztest is off, the group is disabled but still shown, apart from the hint 17468: that
    // one is hidden, as the gap in the expected ids says, and must be disabled as well.
    for (int id = 17466; id <= 17470; ++id)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(text(17458), "          Voltage");
    EXPECT_EQ(text(17460), "  Manual/Auto (6.0%)");
    EXPECT_EQ(text(17462), "Peak             100A\nShunt         Internal");
    EXPECT_EQ(text(17459), "Testing Dmax");

    // Ztest ticked: the hint shows and the group opens.
    g_ztest_enabled = 1;
    enter_view(KIND_FLICKER_HC_2000, STEP_SETTINGS_PAGE2);
    EXPECT_TRUE(visible(17468));
    for (int id = 17466; id <= 17470; ++id)
        EXPECT_TRUE(enabled(id)) << id;
    // The text follows the kind: this one tests d(t), where the kind used above tests Dmax.
    EXPECT_EQ(text(17459), "Testing d(t)");
}

// With "Is Ztest less than Zref?" unticked the Ztest box takes no typing, and is drawn so: grey
// text on the page's face, where the PLT box above it is black on white. Ticked, it is drawn as
// PLT is.
TEST_F(SetupPageView, TheZtestBoxIsDrawnAsTakingNoTypingWhileUnticked)
{
    // Both boxes are given text, because the look being compared includes the colour of the text
    // and not just the background.
    set_text(17449, "12");
    set_text(17467, "0.35");
    enter_view(KIND_FLICKER_2013_A2, STEP_SETTINGS_PAGE2);
    // Stops here if the enabled states are wrong, since comparing the drawn colours would then say
    // nothing.
    ASSERT_TRUE(enabled(17449));
    ASSERT_FALSE(enabled(17467));
    const QImage unticked = drawn_colours::draw(page(), "setup_flicker_ztest_unticked.png");
    EXPECT_EQ(drawn_colours::box_look(unticked, page(), ctl(17449)), drawn_colours::enabled_box());
    EXPECT_EQ(drawn_colours::box_look(unticked, page(), ctl(17467)), drawn_colours::disabled_box());

    // The refresh takes the state from this global, so the test does not have to tick box 17465.
    g_ztest_enabled = 1;
    enter_view(KIND_FLICKER_2013_A2, STEP_SETTINGS_PAGE2);
    ASSERT_TRUE(enabled(17467));
    // This local hides the helper ticked() for the rest of the test.
    const QImage ticked = drawn_colours::draw(page(), "setup_flicker_ztest_ticked.png");
    EXPECT_EQ(drawn_colours::box_look(ticked, page(), ctl(17467)), drawn_colours::enabled_box());
}

TEST_F(SetupPageView, FlickerSimulationPage)
{
    enter_view(KIND_FLICKER_SIMULATION, STEP_SETTINGS_PAGE1);
    // The simulation has a single settings page, so the title carries no page number.
    EXPECT_EQ(text(17401), "Flicker PST Simulation Test Settings");
    EXPECT_EQ(shown_ids(), ids({{17400, 17403}, {17422, 17422}, {17540, 17548}}));
    EXPECT_TRUE(enabled(17402));
}

TEST_F(SetupPageView, CurrentRangeListsReadTheirOwnBoxes)
{
    // setup_fill_current_ranges is handed its controls as windows: the list to fill, the shunt
    // value, the scale and the label for the default text.
    HWND list = ctl(17510);
    HWND value = ctl(17517);
    HWND scale = ctl(17515);
    HWND label = ctl(17503);
    g_step_flags = STEP_HARMONICS | STEP_SETTINGS_PAGE1;
    g_test_kind = KIND_HARM_2018;

    // kind here is the measurement kind, 1 being Internal, and not the test kind. The low range
    // divides the default by ten: 100A becomes 10A, and 300A becomes 30A with three phases.
    struct Case {
        int kind;
        bool low, three_phase;
        const char* default_item;
    };
    const Case cases[] = {
        {1, false, false, "100A"}, {1, false, true, "300A"}, {1, true, false, "10A"}, {1, true, true, "30A"},
    };
    for (const Case& c : cases) {
        // The phase count is not an argument of the fill; it is taken from the step flags, which
        // therefore have to be set first.
        g_step_flags = STEP_HARMONICS | (c.three_phase ? STEP_THREE_PHASE : 0);
        setup_fill_current_ranges(list, value, scale, label, c.kind, c.low, true);
        EXPECT_EQ(selected_text(17510), c.default_item);
        EXPECT_EQ(text(17503), std::string("A default current range of ") + c.default_item + "pk will be selected");
    }

    // Without select default the earlier index stays while the default text is still written.
    g_step_flags = STEP_HARMONICS;
    // The earlier choice is kept by index, not by text: index 2 stays, and whatever the refilled
    // list holds there, here 300mA, becomes the selected range.
    select(17510, 2);
    setup_fill_current_ranges(list, value, scale, label, 1, true, false);
    EXPECT_EQ(selection(17510), 2);
    EXPECT_EQ(selected_text(17510), "300mA");
    EXPECT_EQ(text(17503), "A default current range of 10Apk will be selected");

    // A manual shunt of 0.01 ohm behind a scale of 2: the 1 V range is 200 A.
    set_text(17517, "0.01");
    set_text(17515, "2");
    setup_fill_current_ranges(list, value, scale, label, CURRENT_MEAS_MANUAL_EXTERNAL, false, true);
    EXPECT_EQ(item(17510, 7), "200.0A  [1V]");
    // An empty shunt value counts as 1 ohm.
    set_text(17517, "");
    set_text(17515, "1");
    setup_fill_current_ranges(list, value, scale, label, CURRENT_MEAS_MANUAL_EXTERNAL, false, true);
    // The same row as before, now 1 V / 1 ohm times a scale of 1, which gives 1.0A.
    EXPECT_EQ(item(17510, 7), "1.0A  [1V]");
}

TEST_F(SetupPageView, ZtestReferenceByFrequencyAndPhases)
{
    // The selected index decides the reference, 0 for 50Hz and 1 for 60Hz, so the order of these
    // two items matters.
    fill(17470, {"50Hz", "60Hz"});
    struct Case {
        int selection;
        bool three_phase;
        double zref;
    };
    // With nothing selected (-1) the 60Hz values apply.
    const Case cases[] = {
        {0, false, 0.47169}, {0, true, 0.283}, {1, false, 0.49994}, {1, true, 0.3}, {-1, false, 0.49994}, {-1, true, 0.3},
    };
    for (const Case& c : cases) {
        select(17470, c.selection);
        g_step_flags = STEP_FLICKER | (c.three_phase ? STEP_THREE_PHASE : 0);
        // The comparison allows only a few units in the last binary place, so a reference constant
        // with a digit more or less would fail.
        EXPECT_DOUBLE_EQ(ztest_reference(), c.zref) << c.selection << " " << c.three_phase;
    }
}

// Settings in a fresh folder per test.
class SetupPageEntry : public SetupPageView {
protected:
    void SetUp() override
    {
        // The base part comes first because it builds the page and resets the shared state. What
        // follows adds the settings folder and the stored settings.
        SetupPageView::SetUp();
        std::string pattern = test_isolation::temp_pattern("caldrix-setupview");
        // mkdtemp writes the final name into the string it is given, so dir_ is taken after the
        // call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Points the user folders at the test's own directory, so code that looks them up through
        // the environment does not reach the real settings.
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        // Kept because the path is a global buffer that TearDown has to put back for tests that
        // run later.
        saved_path_ = g_settings_ini_path;
        std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s/Caldrix.ini", dir_.c_str());
        // These settings are globals that an earlier test may have changed, so each test starts
        // from default values.
        g_harmonics_settings = HarmonicsSettings{};
        g_flicker_settings = FlickerSettings{};
        g_current_meas_kind = 0;
        g_multi_part_settings.multi_part = 0;
        // The wizard's redraw at the end of an entry then shows this page.
        g_wizard_step = 2;
    }

    void TearDown() override
    {
        // The file goes first: rmdir removes only an empty folder, and the path is still needed
        // for the removal, so it is restored afterwards.
        std::remove(g_settings_ini_path);
        rmdir(dir_.c_str());
        std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s", saved_path_.c_str());
        SetupPageView::TearDown();
    }

    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before the page reads it.
    void write_ini(const std::string& text) { std::ofstream(g_settings_ini_path) << text; }

    // key -> value of one section, as the file holds it.
    std::map<std::string, std::string> section(const std::string& name)
    {
        char buffer[4096] = {};
        const DWORD n = GetPrivateProfileSectionA(name.c_str(), buffer, sizeof buffer, g_settings_ini_path);
        std::map<std::string, std::string> keys;
        // The section arrives as strings laid end to end, each closed by a zero, with an empty one
        // at the end: "A=1", zero, "B=2", zero, zero. Each step skips one string and its zero.
        for (const char* pair = buffer; pair < buffer + n && *pair; pair += std::strlen(pair) + 1) {
            const std::string line = pair;
            const auto eq = line.find('=');
            // A line without "=" becomes a key with an empty value, because the first substr then
            // takes the whole line.
            keys[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
        }
        return keys;
    }

    std::string dir_;
    std::string saved_path_;
};

TEST_F(SetupPageEntry, FirstEntryWritesMissingSectionsAndShowsDefaults)
{
    // Cleared so that the handles found non-null below must come from this entry and not from an
    // earlier one.
    g_setup_hint_tooltips = SetupHintTooltips{};
    // The file exists but has neither a harmonics nor a flicker section, so both must be written
    // by the entry.
    write_ini("[Other]\nKey=1\n");
    g_step_flags = STEP_STANDARD_IEC;
    // SetUp filled these lists; they are emptied so that the item counts below prove the entry
    // filled them.
    for (int id : {17425, 17427, 17429, 17513})
        fill(id, {});
    setup_page_enter();

    const auto harmonics = section("Harmonics");
    // The exact number of keys is checked here and for the flicker section, so adding or removing
    // a stored setting means changing these counts.
    EXPECT_EQ(harmonics.size(), 13u);
    EXPECT_EQ(harmonics.at("Class"), "0");
    EXPECT_EQ(harmonics.at("VNom"), "0");
    EXPECT_EQ(section("Flicker").size(), 9u);
    EXPECT_EQ(section("Flicker").at("PLT"), "0");

    EXPECT_NE(g_setup_hint_tooltips.ztest, nullptr);
    EXPECT_NE(g_setup_hint_tooltips.settling, nullptr);
    EXPECT_NE(g_setup_hint_tooltips.class_c_waveform, nullptr);
    EXPECT_DOUBLE_EQ(g_source_settings.settling_ms, -1.0);
    EXPECT_STREQ(g_multi_part_settings.part_names[1], "50% Input");
    EXPECT_EQ(item_count(17425), 1);
    EXPECT_EQ(item_count(17427), 4);
    EXPECT_EQ(item_count(17429), 2);
    EXPECT_EQ(item_count(17513), 6);
    EXPECT_NE(text(17417).find("Contact Us"), std::string::npos);

    EXPECT_TRUE(ticked(17472));
    EXPECT_TRUE(ticked(17481));
    EXPECT_TRUE(ticked(17491));
    EXPECT_FALSE(ticked(17492));
    EXPECT_EQ(selected_text(17510), "100A");
    EXPECT_FALSE(ticked(17502));
    EXPECT_EQ(text(17496), "2300");
    EXPECT_EQ(text(17497), "10");
    EXPECT_EQ(text(17498), "1.0");
    EXPECT_EQ(text(17526), "1");
    EXPECT_EQ(text(17524), "2.5");
    EXPECT_EQ(text(17535), "10");
    EXPECT_EQ(text(17446), "10.0");
    EXPECT_EQ(text(17449), "12");
    EXPECT_EQ(selected_text(17427), "Normal (4.0%)");
    // rfind limited to position 0 is a test for a prefix; the text must begin with this heading.
    EXPECT_EQ(text(17453).rfind("Total Testing Time:\r\n", 0), 0u);
    // The defaults above are 10.0 minutes and a count of 12: 12 * 10 = 120 minutes, shown as 2
    // Hours.
    EXPECT_NE(text(17453).find("2 Hours"), std::string::npos);
    EXPECT_EQ(selected_text(17410), "IEC61000-3-2:2018 Harmonics");
}

TEST_F(SetupPageEntry, StoredHarmonicsRangeAndTicks)
{
    setup_page_enter();  // the first entry, or a later one: either way the next entry is a later one
    // range and low_current are the stored numbers; selected and manual are what the page must
    // make of them. The same range number can mean different items, because low_current decides
    // which list it is looked up in.
    struct Case {
        int kind;
        int meas_kind;
        int range;
        int low_current;
        const char* selected;
        bool manual;
    };
    // The manual box is ticked when the stored range differs from the default. Range 8 is 300A in
    // both of the first two cases: one phase defaults to 100A, so it counts as manual, while three
    // phases default to 300A, so it does not.
    const Case cases[] = {
        {KIND_HARM_2018, CURRENT_MEAS_INTERNAL, 8, 1, "300A", true},
        {KIND_HARM_2018_3PH, CURRENT_MEAS_INTERNAL, 8, 1, "300A", false},
        // A shunt choice never set counts as the 50 A rms shunt the list was filled for.
        {KIND_HARM_2018, CURRENT_MEAS_INTERNAL, 8, 0, "300A", true},
        // Ranges stored for the 30 A rms shunt are found in its own list.
        {KIND_HARM_2018, CURRENT_MEAS_INTERNAL, 5, 2, "3A", true},
        // An external sensor's stored range is not an internal item: the sensor's default.
        {KIND_HARM_2018, CURRENT_MEAS_HF200, 42, 1, "60.0A    [30mV]", false},
        {KIND_HARM_2018_3PH, CURRENT_MEAS_INTERNAL, 0, 1, "300A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " range " << c.range);
        g_test_kind = c.kind;
        g_step_flags = STEP_STANDARD_IEC | STEP_HARMONICS | STEP_SETTINGS_PAGE1 |
                       (kind_is_three_phase(c.kind) ? STEP_THREE_PHASE : 0);
        g_current_meas_kind = c.meas_kind;
        g_harmonics_settings = HarmonicsSettings{};
        g_harmonics_settings.CurrentRange = c.range;
        g_harmonics_settings.LowCurrent = c.low_current;
        // Set to the opposite of what is expected, so the entry has to change it for the check to
        // pass.
        tick(17502, !c.manual);
        setup_page_enter();
        EXPECT_EQ(selected_text(17510), c.selected);
        EXPECT_EQ(ticked(17502), c.manual);
        EXPECT_EQ(selection(17513), c.meas_kind - 1);
    }

    g_test_kind = KIND_HARM_2018;
    g_step_flags = STEP_STANDARD_IEC | STEP_HARMONICS | STEP_SETTINGS_PAGE2;
    g_harmonics_settings = HarmonicsSettings{};
    g_harmonics_settings.Rsce = 120;
    g_harmonics_settings.VNom = 230;
    // Stored class 8 ticks the eighth class radio, 17479. That one works from Im, so the power
    // label is expected to read "Im * Ur (W):".
    g_harmonics_settings.Class = 8;
    g_harmonics_settings.Timed = 1;
    g_multi_part_settings.multi_part = 1;
    setup_page_enter();
    EXPECT_EQ(text(17486), "120");
    EXPECT_EQ(text(17488), "Vnom [1.00]:");  // the entry's closing redraw writes the short label
    EXPECT_TRUE(ticked(17479));
    EXPECT_EQ(text(17493), "Im * Ur (W):");
    EXPECT_TRUE(ticked(17420));
    EXPECT_TRUE(ticked(17522));
    EXPECT_EQ(selection(17410), 0);
}

TEST_F(SetupPageEntry, StoredClassOutsideItsRadiosTicksNone)
{
    setup_page_enter();  // the first entry, or a later one: either way the next entry is a later one
    // Above 16 A a class code past the four tables must not tick a neighbouring control.
    g_test_kind = KIND_HARM_HC_2011_A1;
    g_step_flags = STEP_STANDARD_IEC | STEP_HARMONICS | STEP_ABOVE_16A | STEP_SETTINGS_PAGE1;
    g_harmonics_settings = HarmonicsSettings{};
    g_harmonics_settings.Class = 9;
    tick(17488, false);
    setup_page_enter();
    for (int id = 17481; id <= 17484; ++id)
        EXPECT_FALSE(ticked(id)) << id;
    // Counting nine along from 17481 lands on 17489, the Vnom box, so its text is checked as well
    // as the four radios.
    EXPECT_EQ(text(17489), "230");
    // The category is derived from the test kind: this one belongs to the group above 16 A, index
    // 5 of the IEC list.
    EXPECT_EQ(selection(17410), 5);

    g_test_kind = KIND_HARM_2018;
    g_harmonics_settings.Class = 12;
    tick(17491, false);
    setup_page_enter();
    for (int id = 17472; id <= 17480; ++id)
        EXPECT_FALSE(ticked(id)) << id;
}

TEST_F(SetupPageEntry, ZtestAndSimulationSectionsAreReadAtEveryEntry)
{
    setup_page_enter();  // the first entry, or a later one: either way the next entry is a later one
    // The harmonics and flicker sections are present so that none counts as missing. The Ztest and
    // simulation values differ from what SetUp leaves on the page, so the checks prove they were
    // read from the file.
    write_ini("[Harmonics]\nClass=1\n[Flicker]\nPLT=6\nMinutes=5\nCurrent=8\nLowCurrent=1\n"
              "[Ztest]\nZtesting=2\nZtestVal=0.35\nFrequency=2\n"
              "[FlickerSimulation]\nMeasureInstrument=2\nFrequency=2\nPSTValue=3\n");
    // The flicker values are set in memory to match the file, so the outcome is the same whether
    // or not this entry reads that section again.
    g_flicker_settings = FlickerSettings{};
    g_flicker_settings.PLT = 6;
    g_flicker_settings.Minutes = 5.0f;
    g_flicker_settings.Current = 8;
    g_flicker_settings.LowCurrent = 1;
    g_test_kind = KIND_FLICKER_2013_A2;
    g_step_flags = STEP_STANDARD_IEC | STEP_FLICKER | STEP_SETTINGS_PAGE2;
    setup_page_enter();
    EXPECT_TRUE(ticked(17465));
    // The stored 0.35 is shown with three decimals. The stored frequency and instrument codes
    // count from one, so 2 picks the second item or radio.
    EXPECT_EQ(text(17467), "0.350");
    EXPECT_EQ(selected_text(17470), "60Hz");
    EXPECT_TRUE(ticked(17542));
    EXPECT_FALSE(ticked(17541));
    EXPECT_TRUE(ticked(17545));
    EXPECT_FALSE(ticked(17544));
    EXPECT_EQ(selected_text(17548), "0.500");
    EXPECT_EQ(selected_text(17439), "300A");
    // Stored range 8 is 300A, not the single-phase default of 100A, so the manual box is ticked.
    EXPECT_TRUE(ticked(17441));
    EXPECT_EQ(text(17453).rfind("Total Testing Time:\r\n", 0), 0u);
    // 6 times 5 minutes is 30 minutes.
    EXPECT_NE(text(17453).find("30 Minutes"), std::string::npos);
    EXPECT_EQ(selection(17410), 2);
}

// Reads the text a tooltip holds for one control. A tool is looked up by its parent window and its
// id, and here the id is the control's own handle. If the pair does not match, the zeroed buffer
// is returned as an empty string.
std::string tip_text(HWND tooltip, int control_id)
{
    char buffer[1024] = {};
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = GetParent(ctl(control_id));
    tool.uId = reinterpret_cast<UINT_PTR>(ctl(control_id));
    tool.lpszText = buffer;
    SendMessageA(tooltip, TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&tool));
    return buffer;
}

TEST_F(SetupPageEntry, HintsFollowTheTestKind)
{
    setup_page_enter();  // the first entry, or a later one: either way the next entry is a later one
    // The pointer to member names which tooltip to ask. It is applied to the global when the check
    // runs, after the entry has created the tooltips.
    struct Case {
        int kind;
        int page_bit;
        HWND SetupHintTooltips::*tooltip;
        int control;
        const char* contains;
    };
    const Case cases[] = {
        {KIND_HARM_2014, STEP_SETTINGS_PAGE1, &SetupHintTooltips::class_c_waveform, 17477, "<=25W"},
        {KIND_HARM_2018, STEP_SETTINGS_PAGE1, &SetupHintTooltips::class_c_waveform, 17477, ">=5W and <=25W"},
        {KIND_HARM_2014, STEP_SETTINGS_PAGE2, &SetupHintTooltips::settling, 17536, "Section 6.2.3.3"},
        {KIND_HARM_2018, STEP_SETTINGS_PAGE2, &SetupHintTooltips::settling, 17536, "Section 6.3.3.3"},
        {KIND_FLICKER_HC_2000, STEP_SETTINGS_PAGE2, &SetupHintTooltips::ztest, 17468, "3% to 5%"},
        {KIND_FLICKER_2013_A2, STEP_SETTINGS_PAGE2, &SetupHintTooltips::ztest, 17468, "2% to 9%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.control);
        // Entering the view must come before reading the hint. The cases pair two kinds on each
        // tooltip, so a text that was not rewritten for the new kind fails.
        enter_view(c.kind, c.page_bit);
        EXPECT_NE(tip_text(g_setup_hint_tooltips.*c.tooltip, c.control).find(c.contains), std::string::npos);
    }
}

// Renderings of the page for a look at legibility; written to the build folder.
TEST_F(SetupPageEntry, RendersEachView)
{
    setup_page_enter();  // the first entry, or a later one: either way the next entry is a later one
    // Under the tests' working folder, the build tree.
    const std::string out = "setup_page_renders";
    // The result is not checked, because the folder may remain from an earlier run. If it cannot
    // be created, the renderings below fail instead.
    mkdir(out.c_str(), 0755);
    struct Shot {
        const char* name;
        int set;
        int category;   // -1: a settings view of kind
        int kind;
        int page_bit;
    };
    const Shot shots[] = {
        {"setup_select_iec", STANDARD_IEC, 2, 0, 0},
        {"setup_select_bsen", STANDARD_BSEN, 7, 0, 0},
        {"setup_select_jis", STANDARD_JIS, 0, 0, 0},
        {"setup_select_immunity", STANDARD_IEC, 13, 0, 0},
        {"setup_harmonics_p1", STANDARD_IEC, -1, KIND_HARM_2018, STEP_SETTINGS_PAGE1},
        {"setup_harmonics_p2", STANDARD_JIS, -1, KIND_HARM_2018, STEP_SETTINGS_PAGE2},
        {"setup_harmonics_hc_p1", STANDARD_IEC, -1, KIND_HARM_HC_2011_A1, STEP_SETTINGS_PAGE1},
        {"setup_flicker_p1", STANDARD_IEC, -1, KIND_FLICKER_2013_A2, STEP_SETTINGS_PAGE1},
        {"setup_flicker_p2", STANDARD_IEC, -1, KIND_FLICKER_2013_A2, STEP_SETTINGS_PAGE2},
        {"setup_flicker_sim", STANDARD_JIS, -1, KIND_FLICKER_SIMULATION, STEP_SETTINGS_PAGE1},
    };
    // Opens more of the page for the pictures: the Ztest group on the flicker page, and the value
    // boxes for manual current measurement.
    g_ztest_enabled = 1;
    select(17513, 1);
    tick(17465, true);
    for (const Shot& s : shots) {
        if (s.category >= 0) {
            // Removes the page bit of an earlier settings view, which choose_category does not do
            // itself.
            g_step_flags = 0;
            choose_category(s.set, s.category);
        } else {
            // Needed before each view, because a simulation view drops the standard bits.
            set_standard_set(s.set);
            enter_view(s.kind, s.page_bit);
        }
        // Checks that the picture could be written, not what it shows; that is left to the eye.
        EXPECT_TRUE(platform::render_window_png(page(), out + "/" + s.name + ".png")) << s.name;
    }
}

} // namespace

namespace {

// Minutes from a damaged file (NaN, infinite, negative) give a total time without an undefined
// conversion: nothing for NaN and below zero, the longest time the text can hold above it.
TEST(SetupTotalTime, MinutesThatAreNoNumberOrEndlessStayDefined)
{
    // Hides the helper text() of the tests above. The results are compared with each other rather
    // than with fixed wording, so the phrasing of the time can change without breaking these
    // checks.
    auto text = [](int count, float minutes) {
        char out[256] = {};
        setup_total_time_text(out, sizeof out, count, minutes);
        return std::string(out);
    };
    EXPECT_EQ(text(12, std::nanf("")), text(0, 10.0f));
    EXPECT_EQ(text(12, -HUGE_VALF), text(0, 10.0f));
    EXPECT_EQ(text(12, -5.0f), text(0, 10.0f));
    // 1e30 minutes is finite but far too large as well, so both must end at the same longest time.
    EXPECT_EQ(text(12, HUGE_VALF), text(1, 1e30f));
    // Without this line, the check above would also pass if both came out as the empty time.
    EXPECT_NE(text(12, HUGE_VALF), text(0, 10.0f));
    // The count is multiplied before any rounding: 2 * 1.5 equals 1 * 3.0. Cutting 1.5 to 1 first
    // would give 2 minutes instead of 3.
    EXPECT_EQ(text(2, 1.5f), text(1, 3.0f));
}

} // namespace
