// The DC dips window without a source: its three pages, the Setup page's rows and their entry
// corrections, the Schedule, the Testing page at rest, and a rendering of every page.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/startup.h"
#include "app/window_records.h"
#include "platform/platform.h"
#include "tests/immunity/dcdips_window_fixture.h"
#include "wizard/test_kinds.h"

namespace {

using dcdips_test::DcDipsWindowFixture;

class DcDipsWindow : public DcDipsWindowFixture {};

enum Column { ADD = 0, TYPE, LEVEL, LEVEL_UNIT, HIGH, HIGH_UNIT, DURATION, SECONDS, REMOVE };

TEST_F(DcDipsWindow, OpensOnSetupWithOneDefaultRow) {
    open(KIND_DC_DIPS);
    ASSERT_TRUE(IsWindowVisible(ui_dcdips_window()));
    EXPECT_FALSE(IsWindowVisible(g_wizard_window));
    for (int id = 18401; id <= 18608; ++id) EXPECT_EQ(ui_find_control(id) != nullptr, id != 18588) << id;
    EXPECT_EQ(text(18402), "Setup");
    EXPECT_EQ(text(18403), "Close");
    EXPECT_EQ(text(18404), "Next");
    EXPECT_EQ(text(18408), "12.00");
    EXPECT_EQ(text(18572), "10");
    EXPECT_EQ(text(row_id(0, LEVEL)), "60.00");
    EXPECT_EQ(text(row_id(0, DURATION)), "0.100");
    EXPECT_EQ(text(row_id(0, LEVEL_UNIT)), "%");
    // Row 0's controls, then the next row's Add; no Remove for a single row.
    EXPECT_EQ(shown({row_id(0, ADD), row_id(0, TYPE), row_id(0, LEVEL), row_id(0, HIGH), row_id(0, DURATION),
                     row_id(0, REMOVE), row_id(1, ADD), row_id(1, TYPE)}),
              "01101010");
    EXPECT_EQ(shown({18406, 18409, 18410, 18587, 18592, 18574, 18576, 18596, 18600}), "011000000");
    char caption[256] = {};
    GetWindowTextA(ui_dcdips_window(), caption, sizeof caption);
    EXPECT_STREQ(caption, app_title());  // no source connected
    ASSERT_TRUE(platform::render_window_png(ui_dcdips_window(), "dcdips_page_setup.png"));
}

// The ids of the controls shown that reach past the client area's edge (the window's size holds
// its caption and frame as well).
std::string controls_past_the_edge(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    std::string past;
    for (const WindowRecord& r : g_dcdips_controls) {
        if (!r.hwnd || !IsWindowVisible(r.hwnd)) continue;
        RECT box{};
        GetWindowRect(r.hwnd, &box);
        POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
        MapWindowPoints(nullptr, window, corners, 2);
        if (corners[0].x < client.left || corners[0].y < client.top || corners[1].x > client.right ||
            corners[1].y > client.bottom)
            past += std::to_string(r.id) + " ";
    }
    return past;
}

TEST_F(DcDipsWindow, EveryPageFitsItsControlsInsideTheWindow) {
    open(KIND_DC_DIPS);
    EXPECT_EQ(controls_past_the_edge(ui_dcdips_window()), "");  // Setup
    press(18404);
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    EXPECT_EQ(controls_past_the_edge(ui_dcdips_window()), "");
    press(18537 + 2);
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_TESTING);
    EXPECT_EQ(controls_past_the_edge(ui_dcdips_window()), "");
    ASSERT_TRUE(platform::render_window_png(ui_dcdips_window(), "dcdips_page_testing.png"));
}

TEST_F(DcDipsWindow, RowsFollowTheirCountAndType) {
    open(KIND_DC_DIPS);
    press(row_id(1, ADD));
    press(row_id(2, ADD));
    ASSERT_EQ(g_dcdips_setup.rows.size(), 3u);
    EXPECT_EQ(shown({row_id(2, TYPE), row_id(2, REMOVE), row_id(1, REMOVE), row_id(3, ADD), row_id(4, ADD)}), "11010");

    choose(row_id(1, TYPE), 1);  // Interruption: level 0 %, not editable
    EXPECT_EQ(g_dcdips_setup.rows[1].dip_level, 0.0);
    EXPECT_EQ(text(row_id(1, LEVEL)), "0.00");
    EXPECT_FALSE(enabled(row_id(1, LEVEL)));
    EXPECT_FALSE(visible(row_id(1, HIGH)));

    choose(row_id(2, TYPE), 2);  // Variation: both levels, the first followed by "to"
    EXPECT_EQ(text(row_id(2, LEVEL)), "85.00");
    EXPECT_EQ(text(row_id(2, HIGH)), "120.00");
    EXPECT_EQ(text(row_id(2, LEVEL_UNIT)), "%    to");
    EXPECT_EQ(shown({row_id(2, HIGH), row_id(2, HIGH_UNIT)}), "11");
    ASSERT_TRUE(platform::render_window_png(ui_dcdips_window(), "dcdips_page_setup_three_rows.png"));

    press(row_id(2, REMOVE));
    EXPECT_EQ(g_dcdips_setup.rows.size(), 2u);
    EXPECT_EQ(shown({row_id(2, TYPE), row_id(2, ADD), row_id(1, REMOVE)}), "011");
    for (int n = 2; n < DCDIPS_MAX_ROWS; ++n) press(row_id(n, ADD));
    EXPECT_EQ(g_dcdips_setup.rows.size(), 10u);
    EXPECT_FALSE(visible(row_id(9, ADD)));  // no eleventh row
}

// Typed key by key, an edit takes every value on the way to the one meant: nothing is said while
// the engineer types, and a value within its bounds is stored as it is typed. An edit left for
// another control without a value the row can use (out of its bounds, letters, another unit) gets
// the field's message and the focus back; it keeps what was typed, the row keeps no value there,
// and Next stays on the page with the same message until the edit holds a value.
TEST_F(DcDipsWindow, TypedEntriesOutOfTheirBoundsAreRefusedAndNotKept) {
    constexpr double kNone = -1.0;  // the row holds no value for the field
    struct Case {
        int type_item;  // 0 Dip, 2 Variation
        int column;
        const char* typed;
        const char* caption;  // "" for a value that is stored
        double percent;       // the level or high level stored
        unsigned duration_ms;
    };
    const Case cases[] = {
        {0, LEVEL, "100", "Dip out of range", kNone, 100},
        {2, LEVEL, "100", "", 100, 100},
        {2, LEVEL, "250", "Dip out of range", kNone, 100},
        {0, LEVEL, "-3", "Dip out of range", kNone, 100},
        {0, LEVEL, "1e300", "Dip out of range", kNone, 100},
        {2, HIGH, "200", "High out of range", kNone, 100},
        {0, DURATION, "0.05", "", 60, 50},
        {0, DURATION, "0.001", "", 60, 1},
        // A value passes through others on its way: "0" and "0." before 0.1, "6" before 60.
        {0, DURATION, "0.1", "", 60, 100},
        {0, DURATION, "60", "", 60, 60000},
        {0, LEVEL, "0.5", "", 0.5, 100},
        // The same range as the set-up's own check: no event shorter than a millisecond.
        {0, DURATION, "0", "Duration out of range", 60, 0},
        {0, DURATION, "0.0005", "Duration out of range", 60, 0},
        {0, DURATION, "-1", "Duration out of range", 60, 0},
        {0, DURATION, "75", "Duration out of range", 60, 0},
        {0, DURATION, "1.001", "", 60, 1001},
        // The source plays whole milliseconds: a finer duration is refused, never played as another.
        {0, DURATION, "0.0015", "Duration out of range", 60, 0},
        {0, DURATION, "12.3456", "Duration out of range", 60, 0},
        // Letters are no number, nor is another unit: never 0, nor the number before them.
        {0, LEVEL, "abc", "Dip out of range", kNone, 100},
        {0, LEVEL, "24V", "Dip out of range", kNone, 100},
        {2, HIGH, "x120", "High out of range", kNone, 100},
        {0, DURATION, "1 s.", "Duration out of range", 60, 0},
        // The field's own unit is read as every window reads it.
        {0, DURATION, "1.5s", "", 60, 1500},
        {0, LEVEL, "40 %", "", 40, 100},
    };
    open(KIND_DC_DIPS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_dcdips_setup.rows.assign(1, dcdips_default_row());
        choose(row_id(0, TYPE), c.type_item);
        boxes.clear();
        type_keys(row_id(0, c.column), c.typed);
        EXPECT_EQ(boxes.size(), 0u) << "said while typing: " << (boxes.empty() ? "" : boxes[0].text);
        const DcDipRow& row = g_dcdips_setup.rows[0];
        EXPECT_EQ(text(row_id(0, c.column)), c.typed);
        if (c.column != DURATION) {
            const double stored = c.column == LEVEL ? row.dip_level : row.high_level;
            if (c.percent == kNone) {
                EXPECT_TRUE(std::isnan(stored)) << stored;
            } else {
                EXPECT_DOUBLE_EQ(stored * 100, c.percent);
            }
        }
        EXPECT_EQ(row.duration_ms, c.duration_ms);

        const bool refused = std::string(c.caption) != "";
        tab();
        ASSERT_EQ(boxes.size(), refused ? 1u : 0u);
        if (!refused) {
            EXPECT_NE(GetFocus(), ui_find_control(row_id(0, c.column)));
            continue;
        }
        EXPECT_EQ(boxes.back().caption, c.caption);
        EXPECT_EQ(GetFocus(), ui_find_control(row_id(0, c.column))) << "the refused edit has the focus again";
        EXPECT_EQ(text(row_id(0, c.column)), c.typed);
        boxes.clear();
        press(18404);
        EXPECT_EQ(g_dcdips_page, DCDIPS_PAGE_SETUP);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes.back().caption, c.caption);
        EXPECT_EQ(GetFocus(), ui_find_control(row_id(0, c.column)));
        EXPECT_EQ(text(row_id(0, c.column)), c.typed) << "the page shows what Next refused";
    }

    // The message names the step the source plays.
    g_dcdips_setup.rows.assign(1, dcdips_default_row());
    boxes.clear();
    type_keys(row_id(0, DURATION), "0.0015");
    tab();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The duration of a dip must be between 0.001 s and 60 s, in steps of 0.001 s");

    // A refused text stays through the page's redraws; a value the test can use lets Next on.
    g_dcdips_setup.rows.assign(1, dcdips_default_row());
    choose(row_id(0, TYPE), 0);
    type_keys(row_id(0, LEVEL), "1e300");
    press(row_id(1, ADD));
    deliver_posted();
    choose(row_id(1, TYPE), 2);
    EXPECT_EQ(text(row_id(0, LEVEL)), "1e300");
    boxes.clear();
    press(18404);
    EXPECT_EQ(g_dcdips_page, DCDIPS_PAGE_SETUP);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().text, "The dip must be between 0% and 99%");
    type_keys(row_id(0, LEVEL), "45");
    press(18404);
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    EXPECT_DOUBLE_EQ(g_dcdips_setup.rows[0].dip_level, 0.45);
}

// A refusal gives the focus back to its edit: the edit that move leaves is not judged on the way,
// so one message a move is all the engineer sees; it is judged when it is left again, or at Next.
TEST_F(DcDipsWindow, AnEditLeftByARefusalIsJudgedLater) {
    open(KIND_DC_DIPS);
    press(row_id(1, ADD));
    type_keys(row_id(1, DURATION), "99");
    type_keys(row_id(0, DURATION), "0");
    ASSERT_EQ(boxes.size(), 1u);  // the second duration, left for the first
    EXPECT_EQ(GetFocus(), ui_find_control(row_id(1, DURATION)));
    boxes.clear();
    type_keys(row_id(1, DURATION), "9");
    tab();
    EXPECT_TRUE(boxes.empty());
    press(18404);
    ASSERT_EQ(boxes.size(), 1u);  // the first duration's "0"
    EXPECT_EQ(boxes[0].caption, "Duration out of range");
    EXPECT_EQ(GetFocus(), ui_find_control(row_id(0, DURATION)));
    // Close and Load Setup leave the page or replace its entries: the edit is not judged for them.
    boxes.clear();
    SetFocus(ui_find_control(18410));
    deliver_posted();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_dcdips_page, DCDIPS_PAGE_SETUP);

    // The DC voltage is judged as the rows are, with Next's message.
    type_keys(row_id(0, DURATION), "1");
    type_keys(18408, "12 A");
    tab();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Invalid DC Voltage");
    EXPECT_EQ(GetFocus(), ui_find_control(18408));
}

// A shown box runs what was posted before it, and a click moves the focus to its button before
// the button acts: an entry left for Next or Save Setup is refused once, by the button, whether
// the queue runs before the click lands or only inside the button's box.
TEST_F(DcDipsWindow, AnEntryLeftForNextOrSaveSetupIsRefusedOnce) {
    struct Case {
        int entry;
        const char* typed;
        const char* mended;
        int button;
        const char* caption;
    };
    const Case cases[] = {
        {row_id(0, DURATION), "61", "0.1", 18404, "Duration out of range"},
        {row_id(0, LEVEL), "24V", "60", 18409, "Dip out of range"},
        {18408, "12 A", "12", 18404, "Invalid DC Voltage"},
    };
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        deliver_posted();
        return IDOK;
    });
    open(KIND_DC_DIPS);
    for (const Case& c : cases) {
        for (const bool queue_first : {true, false}) {
            SCOPED_TRACE(std::string(c.typed) + (queue_first ? ", queue run before the click" : ", in the box"));
            type_keys(c.entry, c.typed);
            boxes.clear();
            SetFocus(ui_find_control(c.button));
            if (queue_first) deliver_posted();
            press(c.button);
            deliver_posted();
            ASSERT_EQ(boxes.size(), 1u) << boxes.back().caption;
            EXPECT_EQ(boxes[0].caption, c.caption);
            EXPECT_EQ(g_dcdips_page, DCDIPS_PAGE_SETUP);
            type_keys(c.entry, c.mended);
        }
    }
}

TEST_F(DcDipsWindow, NextOrdersTheRowsAndTheScheduleGroupsThem) {
    open(KIND_DC_DIPS);
    for (int n = 1; n < 4; ++n) press(row_id(n, ADD));
    choose(row_id(1, TYPE), 2);  // Dip, Variation, Dip, Interruption
    choose(row_id(3, TYPE), 1);
    type_text(18408, "24");
    EXPECT_EQ(text(18406), "24");
    press(18404);
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    EXPECT_EQ(g_dcdips_setup.dc_voltage, 24.0);
    EXPECT_EQ(text(18402), "Schedule");
    EXPECT_EQ(text(18403), "Back");
    EXPECT_EQ(text(18404), "Save and Export");
    const char* lines[] = {"Voltage Dips",
                           "     Test",
                           "\t60.00% during 0.100 s",
                           "\t60.00% during 0.100 s",
                           "Voltage Interruptions",
                           "     Test",
                           "\t0.00% during 0.100 s",
                           "Voltage Variations",
                           "     Test",
                           "\t85.00% to 120.00% over 0.100 s",
                           ""};
    for (int k = 0; k < 11; ++k) EXPECT_EQ(text(18505 + k), lines[k]) << k;
    EXPECT_EQ(text(18521 + 2), "Pending...");
    EXPECT_EQ(shown({18537, 18537 + 1, 18537 + 2, 18537 + 6, 18537 + 9, 18537 + 10, 18553 + 2}), "0011100");
    g_dcdips_setup.rows[0].verdict = 2;
    dcdips_results_refresh();
    EXPECT_EQ(text(18521 + 2), "Complete");
    EXPECT_EQ(text(18537 + 2), "Review");
    EXPECT_TRUE(visible(18553 + 2));
    ASSERT_TRUE(platform::render_window_png(ui_dcdips_window(), "dcdips_page_schedule.png"));

    press(18537 + 6);  // the interruption
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_TESTING);
    EXPECT_EQ(g_dcdips_current, 2);
    EXPECT_EQ(g_dcdips_stage, 0);
    EXPECT_EQ(text(18586), "Interrupt at 0.00% for 0.100 seconds");
    EXPECT_EQ(text(18592), "Begin Test");
    EXPECT_EQ(text(18590), "AC Source Ready");
    EXPECT_EQ(text(18593), "Waiting...");
    EXPECT_EQ(enabled_of({18592, 18587, 18572, 18605, 18608, 18403, 18404}), "0010111");
    EXPECT_EQ(shown({18411, 18572, 18605, 18574, 18581, 18596}), "011000");
    ASSERT_TRUE(platform::render_window_png(ui_dcdips_window(), "dcdips_page_testing.png"));

    // Back from the Schedule asks first; No keeps every verdict.
    press(18608);
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDNO;
    });
    press(18403);
    EXPECT_EQ(boxes.back().caption, "Confirm?");
    EXPECT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    EXPECT_EQ(g_dcdips_setup.rows[0].verdict, 2);
    press(18553 + 2);  // Reset of the row with a verdict
    EXPECT_EQ(g_dcdips_setup.rows[0].verdict, 0);
    EXPECT_FALSE(visible(18553 + 2));
}

TEST_F(DcDipsWindow, RefusedSetUpsStayOnSetupAndAnEmptyScheduleExportsNothing) {
    open(KIND_DC_DIPS);
    // A row's emptied field holds no number: Next asks for one with that field's message.
    type_text(row_id(0, DURATION), "");
    press(18404);
    EXPECT_EQ(g_dcdips_page, DCDIPS_PAGE_SETUP);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().caption, "Duration out of range");
    type_text(row_id(0, DURATION), "0.2");
    for (const char* voltage : {"", "abc", "12 A"}) {
        boxes.clear();
        type_text(18408, voltage);
        press(18404);
        EXPECT_EQ(g_dcdips_page, DCDIPS_PAGE_SETUP) << voltage;
        ASSERT_FALSE(boxes.empty()) << voltage;
        EXPECT_EQ(boxes.back().caption, "Invalid DC Voltage");
    }
    EXPECT_EQ(g_dcdips_setup.dc_voltage, 12.0);
    type_text(18408, "");
    press(18404);
    EXPECT_EQ(g_dcdips_page, DCDIPS_PAGE_SETUP);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Invalid DC Voltage");
    type_text(18408, "12");
    press(18404);
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    boxes.clear();
    press(18404);  // Save and Export with no verdict
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().caption, "No Data");
    EXPECT_EQ(boxes.back().text, "No data to export, please complete a test before exporting");
}

// Save Setup keeps only what Next would take: an edit it refuses, or a set-up past the source's
// limit, gets Next's message (the edit the focus) and no dialog opens, so nothing is written;
// mended, the set-up is saved as shown and loads again.
TEST_F(DcDipsWindow, SaveSetupRefusesWhatNextRefusesAndSavesNothing) {
    open(KIND_DC_DIPS);
    const auto save_as = [](const char* name) {
        auto opened = std::make_shared<bool>(false);
        with_dialog(
            "Save Test Setup",
            [name, opened](HWND dialog) {
                *opened = true;
                SetDlgItemTextA(dialog, 1325, name);
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            },
            [] { return press(18409); });
        return *opened;
    };
    struct Case {
        int column;
        const char* typed;
        const char* caption;
    };
    const Case refused[] = {{LEVEL, "24V", "Dip out of range"}, {DURATION, "61", "Duration out of range"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.typed);
        type_keys(row_id(0, c.column), c.typed);
        boxes.clear();
        EXPECT_FALSE(save_as("Refused"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(GetFocus(), ui_find_control(row_id(0, c.column)));
        EXPECT_FALSE(std::filesystem::exists(dcdips_ini_path()));
        type_keys(row_id(0, c.column), c.column == LEVEL ? "60" : "0.1");
    }
    // The set-up as a whole, as Next checks it: a variation to 120 % of 400 V is past the source.
    choose(row_id(0, TYPE), 2);
    type_keys(18408, "400");
    boxes.clear();
    EXPECT_FALSE(save_as("Refused"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Voltage out of range");
    EXPECT_FALSE(std::filesystem::exists(dcdips_ini_path()));

    type_keys(18408, "300");
    boxes.clear();
    EXPECT_TRUE(save_as("Mended"));
    EXPECT_TRUE(boxes.empty());
    DcDipsSetup loaded;
    std::string refusal;
    ASSERT_TRUE(dcdips_ini_read_named("Mended", loaded, refusal)) << refusal;
    EXPECT_EQ(loaded.dc_voltage, 300.0);
    ASSERT_EQ(loaded.rows.size(), 1u);
    EXPECT_EQ(loaded.rows[0].dip_type, DCDIP_VARIATION);
    EXPECT_EQ(loaded.rows[0].duration_ms, 100u);
}

// A saved set-up with a value the Setup page would refuse is not loaded: the dialog says which
// value of which set-up and stays open, and the window keeps its set-up.
TEST_F(DcDipsWindow, ASavedSetUpWithARefusedValueIsNotLoaded) {
    std::ofstream(dcdips_ini_path()) << "[Hostile]\nVoltage=24\nType_1=0\nDip_1=60\nHigh_1=120\nDuration_1=1e308\n";
    open(KIND_DC_DIPS);
    boxes.clear();
    bool stayed_open = false;
    with_dialog(
        "Load Test Setup",
        [&stayed_open](HWND dialog) {
            LVITEMA item{};
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageA(GetDlgItem(dialog, 1322), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            stayed_open = IsWindow(dialog) && IsWindowVisible(dialog);
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [] { return press(18410); });
    EXPECT_TRUE(stayed_open);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The set-up \"Hostile\" was not loaded: Duration_1=1e308. The duration of a dip must be between 0.001 s "
              "and 60 s, in steps of 0.001 s");
    EXPECT_EQ(boxes[0].caption, "Invalid Setup");
    EXPECT_EQ(g_dcdips_setup.dc_voltage, 12.0);
    ASSERT_EQ(g_dcdips_setup.rows.size(), 1u);
    EXPECT_EQ(g_dcdips_setup.rows[0].duration_ms, 100u);
    EXPECT_EQ(text(18408), "12.00");
}

}  // namespace
