// The wizard test window: opening for a test, which family shows, hints, the close sequence and
// the View Mode items.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/comment_table.h"
#include "app/neighbour_services.h"
#include "files/file_services.h"
#include "files/flicker_file.h"
#include "testrun/flicker_run.h"
#include "graphs/harm_graph_state.h"
#include "testrun/harm_run.h"
#include "testrun/repeatability.h"
#include "tests/support/dialog_answerer.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

using dialog_answerer::DialogAnswerer;

// Drives the test window with window messages and reads the outcome from its controls and from the
// program's globals. A test opens the window, lets posted messages arrive, and only then looks.
// The window and the globals outlive a single test, so SetUp gives the harmonics settings and
// counters known values and TearDown closes the window. Message boxes are answered by a handler
// and dialogs by a DialogAnswerer; both must be in place before the message that raises them,
// because SendMessageA returns only when the box or dialog is gone.
class TestWindowTest : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        g_harmonics_settings.Repeatability = 2;
        g_harmonics_settings.Timed = 2;
        g_harmonics_settings.Duration = 1.0f;
        g_harmonics_settings.Class = 1;
        // As after a clear: no test of a series taken yet.
        g_harm_test_count = 0;
        g_harm_current_test_index = 0;
    }
    void TearDown() override {
        // The window ignores WM_CLOSE while a run is on, so this flag must drop before the close
        // below.
        g_harm_measure.running = false;
        g_harm_results_final = false;
        g_test_exported = false;
        // A run's unexported data is left: the window closes, and the next test opens it afresh
        // with its own family's controls.
        platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDYES; });
        // Any question is now answered Yes, even if the test left a handler that says No. Sending
        // the close, not posting it, means it has been dealt with before the check that follows.
        if (IsWindowVisible(ui_wizard_test_window())) SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindowVisible(ui_wizard_test_window())) << "the test window stayed open";
        WizardFixture::TearDown();
    }

    // ASSERT_TRUE needs a void function and leaves only this helper, so the calling test runs on
    // after a failed opening.
    static void open_for(int kind) {
        g_test_kind = kind;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
    }

    // The buffer starts zeroed, so a failed read gives the same empty string as an empty control.
    // Texts are cut at 255 characters.
    static std::string text(int id) {
        char buffer[256] = {};
        GetWindowTextA(control(id), buffer, sizeof buffer);
        return buffer;
    }

    // CB_GETLBTEXT is given no buffer size, so an item must fit in 63 characters and its ending
    // zero. A failed count is -1, which skips the loop and gives an empty list.
    static std::vector<std::string> combo_items(int id) {
        std::vector<std::string> items;
        const int n = static_cast<int>(SendMessageA(control(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char item[64] = {};
            SendMessageA(control(id), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            items.emplace_back(item);
        }
        return items;
    }
};

TEST_F(TestWindowTest, AHarmonicsTestOpensInTheGraphViewWithoutAnAnalyser) {
    open_for(KIND_HARM_2014);
    EXPECT_TRUE(IsWindowVisible(ui_wizard_test_window()));
    EXPECT_FALSE(IsWindowVisible(g_wizard_window));
    EXPECT_EQ(g_test_view, 1);
    // One digit per id in the order listed, so a mismatch tells which control is wrong.
    EXPECT_EQ(shown({ID_HARM_START, ID_HARM_CLEAR, ID_HARM_EXPORT, ID_TEST_COUNT, ID_TIME_LEFT}), "11111");
    EXPECT_EQ(shown({ID_FLICKER_START, ID_FLICKER_EXPORT, ID_HARM_TABLE, ID_FLICKER_TABLE, ID_FLICKER_RESULTS}), "00000");
    EXPECT_EQ(shown({17700, 17704, ID_HARM_RECORD_SCROLL}), "111") << "the graph view's range groups";
    EXPECT_FALSE(enabled(ID_HARM_START)) << "no analyser to measure with";
    EXPECT_FALSE(enabled(ID_PHASE_NEXT)) << "a single-phase kind";
    EXPECT_EQ(text(ID_TEST_COUNT), "[0] 0/2");
    EXPECT_EQ(combo_items(ID_VIEW_MODE), (std::vector<std::string>{"Absolute", "Percentage", "Individual"}));
    const std::string png = (std::filesystem::temp_directory_path() / "test_window_harmonics.png").string();
    // Only the success of the drawing is checked, not its content; the picture stays in the
    // temporary directory to be looked at.
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), png));
}

TEST_F(TestWindowTest, AFlickerKindShowsTheFlickerControlsOnly) {
    open_for(KIND_FLICKER_2013_3PH);
    EXPECT_EQ(shown({ID_FLICKER_START, ID_FLICKER_EXPORT, 17648}), "111");
    EXPECT_EQ(shown({ID_HARM_START, ID_HARM_EXPORT, ID_TEST_COUNT}), "000");
    // The total is taken from the setting itself, since this class's SetUp fixes only harmonics
    // settings.
    EXPECT_EQ(text(17652), "0 / " + std::to_string(g_flicker_settings.PLT));
    const std::string png = (std::filesystem::temp_directory_path() / "test_window_flicker.png").string();
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), png));
    // Without an analyser there is nothing to start.
    EXPECT_FALSE(IsWindowEnabled(control(ID_FLICKER_START)));
}

TEST_F(TestWindowTest, TheMouseOverAControlShowsItsHintInTheStatusLine) {
    open_for(KIND_HARM_2014);
    RECT note{};
    GetWindowRect(control(ID_NOTE), &note);
    POINT centre{(note.left + note.right) / 2, (note.top + note.bottom) / 2};
    // GetWindowRect gives screen coordinates, while WM_MOUSEMOVE carries those of the window's
    // client area.
    ScreenToClient(ui_wizard_test_window(), &centre);
    // The message goes to the test window and not to the button, so the window has to find the
    // control from the point.
    SendMessageA(ui_wizard_test_window(), WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
    EXPECT_EQ(text(ID_STATUS_LINE), "Add a note to this data point");
    // A point near the corner, away from the note button: leaving a control must empty the line,
    // not keep the last hint.
    SendMessageA(ui_wizard_test_window(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(text(ID_STATUS_LINE), "");
}

TEST_F(TestWindowTest, CloseIsIgnoredDuringARunAndAsksAboutUnexportedResults) {
    open_for(KIND_HARM_2014);
    // The flag alone stands in for a run; nothing is measured.
    g_harm_measure.running = true;
    // Drops boxes raised while opening, so that the empty list below shows the close was ignored
    // without a question.
    boxes.clear();
    SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(ui_wizard_test_window()));
    EXPECT_TRUE(boxes.empty());
    g_harm_measure.running = false;

    g_harm_results_final = true;
    // The handler holds on to this fixture, so it must not outlive it; TearDown puts another in
    // its place.
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDNO;
    });
    SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You have unexported test data, are you sure you would like to exit?");
    EXPECT_EQ(boxes[0].caption, "Unsaved Data");
    EXPECT_TRUE(IsWindowVisible(ui_wizard_test_window())) << "No keeps the window";
}

TEST_F(TestWindowTest, TheTableViewOffersOnlyTheTablesThatExist) {
    open_for(KIND_HARM_2014);
    g_harm_results_final = true;
    g_harmonics_settings.VerifySource = 2;
    g_harm_table_mode = 3;  // Source, while only one test exists
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_TABLE, 0);
    EXPECT_EQ(combo_items(ID_VIEW_MODE), (std::vector<std::string>{"Absolute", "Results", "Source"}));
    // Mode 3 is found at position 2 because the list leaves one table out, so a position in the
    // list can't serve as a mode number.
    EXPECT_EQ(SendMessageA(control(ID_VIEW_MODE), CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(visible(ID_HARM_TABLE));
    EXPECT_FALSE(enabled(ID_PRINT_SCREEN));
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_DATA, 0);
    EXPECT_FALSE(enabled(ID_VIEW_MODE));
    // This class's SetUp doesn't touch these three globals, so they are put back here for the
    // tests that follow.
    g_harmonics_settings.VerifySource = 1;
    g_harm_table_mode = 0;
    g_test_view = 1;
}

// A fridge series of two or more asks for the repeatability limit before the Export dialog; a
// single test goes straight to it. Cancelling the export leaves the test unexported.
TEST_F(TestWindowTest, ExportOfAFridgeSeriesAsksForTheRepeatabilityLimitFirst) {
    // Each number is the id of a control that tells the answerer which of the two dialogs is open.
    constexpr int kLimitMarker = 1385, kExportMarker = 1104;
    open_for(KIND_HARM_2014);
    g_test_from_file = true;
    g_harmonics_settings.Class = 8;
    const double saved_limit = g_repeatability_limit;
    for (const int tests : {2, 1}) {
        g_harm_test_count = tests;
        // Set again on each pass, because the first pass changes it and the second must show it
        // untouched.
        g_repeatability_limit = 0.05;
        std::vector<DialogAnswerer::Step> steps;
        // The click picks another limit in the dialog and OK accepts it. With one test there is no
        // such step, as the dialog must not appear.
        if (tests == 2) steps.push_back({kLimitMarker, [](HWND d) { SendDlgItemMessageA(d, 1386, BM_CLICK, 0, 0); }, IDOK});
        steps.push_back({kExportMarker, nullptr, IDCANCEL});
        DialogAnswerer answerer(steps);
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_EXPORT, 0);
        const std::vector<int> expected =
            tests == 2 ? std::vector<int>{kLimitMarker, kExportMarker} : std::vector<int>{kExportMarker};
        // The answered markers are compared in order, so asking for the limit after the Export
        // dialog fails too.
        EXPECT_EQ(answerer.answered, expected) << tests;
        // With two tests the click has turned 0.05 into 0.1, which stays although the export was
        // cancelled; with one test 0.05 is left alone.
        EXPECT_EQ(g_repeatability_limit, tests == 2 ? 0.1 : 0.05);
        EXPECT_FALSE(g_test_exported);
        EXPECT_TRUE(enabled(ID_HARM_EXPORT));
    }
    g_repeatability_limit = saved_limit;
}

TEST_F(TestWindowTest, ANoteOnTheShownRecordIsKeptAndMarked) {
    open_for(KIND_HARM_2014);
    g_test_comments.clear();
    // Notes are kept by record number, and the shown record's number is the position of the record
    // scroll bar.
    const int n = GetScrollPos(control(ID_HARM_RECORD_SCROLL), SB_CTL);
    // 1071 serves twice: as the marker of the note dialog and as the id of the field that takes
    // the text.
    DialogAnswerer answerer({{1071, [](HWND d) { SetDlgItemTextA(d, 1071, "door opened"); }, IDOK}});
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_NOTE, 0);
    EXPECT_EQ(answerer.answered, std::vector<int>{1071});
    char text[CommentTable::TEXT_SIZE] = {};
    EXPECT_TRUE(g_test_comments.lookup(n, text));
    EXPECT_STREQ(text, "door opened");
    EXPECT_TRUE(visible(ID_HARM_COMMENT_MARKER));
    // The notes are global, so this one would otherwise show up in later tests.
    g_test_comments.clear();
}

// A stored flicker test of two finished Pst periods out of three, opened and begun without an
// analyser: the IFS Graph view, "Clear", both periods in the selectors with the choice kept.
TEST_F(TestWindowTest, AStoredFlickerTestBegunWithoutAnAnalyserShowsItsPeriods) {
    g_test_kind = KIND_FLICKER_2013;
    g_flicker_settings = FlickerSettings{};
    g_flicker_settings.PLT = 3;
    FlickerPhaseData& d = g_flicker_phase_data[0];
    d = FlickerPhaseData{};
    d.period_count = 3;
    d.current_period = 2;
    for (int period = 0; period < 3; ++period) {
        PstEntry entry;
        // Period 2 fails the condition at once and is stored without samples: three entries in the
        // list, two of them finished.
        for (int i = 0; period < 2 && i < 4; ++i) {
            FlickerResultRecord r;
            // Times rise through the whole test: the last sample of period 1 gets 86,400,000 +
            // 10,000 + 600 = 86,410,600.
            r.time_ms = 86'400'000 + period * 10'000 + i * 200;
            r.vrms = 230.0;
            r.pinst = 0.5 + 0.25 * i;
            r.pst = 0.25 + period * 0.125;
            entry.samples.push_back(r);
        }
        entry.sample_count = static_cast<int>(entry.samples.size());
        d.pst_list.push_back(entry);
    }
    // These match the samples' pst values: 0.25 for period 0 and 0.25 + 0.125 = 0.375 for period
    // 1.
    g_flicker_series[0].first = {0.25, 0.375};
    g_flicker_series[0].second = {-1.0, -1.0};
    const std::string file = (std::filesystem::path(wizard_test::program_start().home) / "stored.vavozo").string();
    ASSERT_TRUE(flicker_file_write(file, g_test_kind, g_eut_details, g_harmonics_settings, g_flicker_settings,
                                   g_standard_set));
    // Emptied between writing and loading, so the periods checked below can only have come from
    // the file. The reference d still names the global entry.
    d = FlickerPhaseData{};
    ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
    g_test_from_file = true;
    // The choice the selectors must keep: the first period on the left and the second on the
    // right.
    g_flicker_pst_selection[0] = 0;
    g_flicker_pst_selection[1] = 1;

    // The first box after this point has to be the "Continue?" question, so earlier ones are
    // dropped.
    boxes.clear();
    ASSERT_TRUE(wizard_begin_test(true));  // "Continue?" answered No
    deliver_posted();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front().caption, "Continue?");
    EXPECT_EQ(g_flicker_view, 1) << "the IFS Graph view";
    EXPECT_EQ(g_flicker_run_state, FLICKER_FINISHED);
    EXPECT_EQ(text(ID_FLICKER_START), "Clear");
    EXPECT_FALSE(enabled(ID_FLICKER_START)) << "no analyser to run a new test with";
    EXPECT_TRUE(enabled(ID_FLICKER_EXPORT));
    EXPECT_EQ(g_flicker_phase_data[0].current_period, 2) << "a stored test is never cleared";
    // Two finished periods of four samples each on one phase make 8 rows; the empty third period
    // adds none.
    EXPECT_EQ(SendMessageA(control(ID_FLICKER_TABLE), LVM_GETITEMCOUNT, 0, 0), 8);
    // Only finished periods are offered, so there is no PST3 although the test was set for three.
    for (const int id : {ID_PST_LEFT, ID_PST_RIGHT})
        EXPECT_EQ(combo_items(id), (std::vector<std::string>{"PST1", "PST2"})) << id;
    EXPECT_EQ(SendMessageA(control(ID_PST_LEFT), CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(control(ID_PST_RIGHT), CB_GETCURSEL, 0, 0), 1);
    // No timer is waiting to start a run over the stored test.
    EXPECT_EQ(g_test_autostart_timer, nullptr);
    const std::string png = (std::filesystem::temp_directory_path() / "test_window_stored_flicker.png").string();
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), png));
    g_test_exported = true;
}

// A window that falls behind a two-phase run takes in the next readings before it lists the last
// ones (the rows command is posted): every reading is listed once, in the order it was read, and
// a clear drops those not listed yet.
TEST_F(TestWindowTest, AWindowBehindATwoPhaseRunListsEachReadingOnceInOrder) {
    open_for(KIND_FLICKER_2013_2PH);
    std::string reason;
    // Starts from empty records, since the rows are later compared as a complete list.
    ASSERT_TRUE(flicker_records_clear(&reason)) << reason;
    // Takes in one reading of both phases as the run would: phase p goes in slot p, and both slots
    // are appended in one call. No count is passed, so the buffer must match the two phases of the
    // kind opened above.
    auto take_in = [](int set) {
        unsigned char slots[2 * FLICKER_CACHE_RECORD_SIZE];
        for (int p = 0; p < 2; ++p) {
            FlickerResultRecord r;
            r.time_ms = 86'400'000 + set * 400;
            // Set 2, phase 1 gives 50 + 2 + 0.1, listed as "52.1000", so a lost, doubled or
            // misplaced row shows by its text.
            r.frequency = 50.0 + set + p / 10.0;  // names the set and the phase
            flicker_cache_record_to_bytes(r, 0, slots + p * FLICKER_CACHE_RECORD_SIZE);
        }
        flicker_cache_append(slots);
        flicker_refresh(ui_wizard_test_window());  // its rows command waits in the queue
    };
    // Reads back the frequency column, subitem 3, from top to bottom, so the result keeps the
    // order of the rows.
    auto listed_frequencies = [] {
        HWND list = control(ID_FLICKER_TABLE);
        std::vector<std::string> out;
        for (int row = 0; row < static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); ++row) {
            char cell[32] = {};
            LVITEMA item{};
            item.iSubItem = 3;
            item.pszText = cell;
            item.cchTextMax = sizeof cell;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            out.emplace_back(cell);
        }
        return out;
    };
    // Nothing is delivered between the sets, so three rows commands wait for six readings.
    // Whichever command lists a reading, the others must not list it again.
    for (int set = 1; set <= 3; ++set) take_in(set);
    deliver_posted();
    EXPECT_EQ(listed_frequencies(),
              (std::vector<std::string>{"51.0000", "51.1000", "52.0000", "52.1000", "53.0000", "53.1000"}));

    take_in(4);
    // The rows command of set 4 is still queued here. It arrives after the clear and must find
    // nothing left to list.
    flicker_test_clear(ui_wizard_test_window(), false);
    deliver_posted();
    EXPECT_TRUE(listed_frequencies().empty());
    g_test_exported = true;
}

// A note on a stored test shown again goes with that test; the latest test keeps its own notes.
TEST_F(TestWindowTest, ANoteOnAShownStoredTestStaysWithThatTest) {
    open_for(KIND_HARM_2014);
    for (int n = 1; n <= 2; ++n) {
        g_harm_live_test = HarmTestRecord{};
        for (int w = 0; w < 3; ++w) {
            HarmonicSample r;
            r.test_number = n;
            g_harm_live_test.records.push_back(r);
        }
        g_harm_live_test.record_count = 3;
        g_harm_test_count = n;
        // The notes are saved along with the test, so the first test's note must be gone before
        // the second is saved.
        g_test_comments.clear();
        g_test_comments.set(0, n == 1 ? "first test" : "latest test");
        harm_cache_save_test();
    }
    g_harm_current_test_index = 1;
    // Shows the older test while test 2 remains the latest, which is when a new note could end up
    // with the wrong test.
    harm_show_test(1);
    DialogAnswerer answerer({{1071, [](HWND d) { SetDlgItemTextA(d, 1071, "door opened"); }, IDOK}});
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_NOTE, 0);
    EXPECT_EQ(answerer.answered, std::vector<int>{1071});
    const int n = GetScrollPos(control(ID_HARM_RECORD_SCROLL), SB_CTL);
    auto comment = [](int at) {
        char text[CommentTable::TEXT_SIZE] = {};
        return g_test_comments.lookup(at, text) ? std::string(text) : std::string();
    };
    // Loading replaces the notes in memory with those saved for that test, so these checks read
    // what was really stored.
    ASSERT_TRUE(harm_cache_load_test(2));
    EXPECT_EQ(comment(0), "latest test");
    // If the shown record was 0, test 2 already has its own note there; at any other record it
    // must have none.
    EXPECT_EQ(comment(n), n == 0 ? "latest test" : "");
    ASSERT_TRUE(harm_cache_load_test(1));
    EXPECT_EQ(comment(n), "door opened");
    // The saved tests are files, so they are removed for the next test not to find them.
    for (int k = 1; k <= 2; ++k) std::remove(harm_cache_path(k).c_str());
    g_test_comments.clear();
    g_harm_live_test = HarmTestRecord{};
    g_harm_loaded_test = HarmTestRecord{};
    // Makes the live record current again, so that later tests don't work on the loaded one.
    g_current_test = &g_harm_live_test;
}

} // namespace
