// The DC dips window against the bench's AC source, on the test time scale: a schedule of a
// dip, an interruption and a variation run to their verdicts, saved set-ups through their
// dialogs, a test saved, reloaded and exported as text, and a source that fails its read-back
// or goes away.
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "files/file_services.h"
#include "files/immunity_file.h"
#include "immunity/dcdips_setup.h"
#include "platform/platform.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/e2e/report_dates.h"
#include "tests/export/pdf_reading.h"
#include "tests/immunity/dcdips_window_fixture.h"
#include "tests/platform/automation_test_support.h"
#include "wizard/test_kinds.h"

namespace {

constexpr double kDcDipsScale = 40.0;
// The bench stamps an event when its start command arrives, and a loaded machine can hold one
// command on the way longer than the next; gaps between events hold to within this much.
constexpr double kDcDipsArrivalJitterMs = 100.0 * kDcDipsScale;

enum Column { ADD = 0, TYPE, LEVEL, LEVEL_UNIT, HIGH, HIGH_UNIT, DURATION };

class DcDipsOnBench : public immunity_bench::ImmunityOnBench<dcdips_test::DcDipsWindowFixture> {
protected:
    void start_bench() { ImmunityOnBench::start_bench("TQA02", kDcDipsScale); }

    // The DC steps the source played away from the test voltage: the events themselves.
    std::vector<sim::OutputEvent> dc_events(double volts) const {
        std::vector<sim::OutputEvent> out;
        for (const sim::OutputEvent& e : bench->output_record(0))
            if ((e.shape == "dc" || e.shape == "dc-linear") && std::fabs(e.volts - volts) > 0.01) out.push_back(e);
        return out;
    }

    int count_of(const std::string& command) const {
        const std::vector<std::string> sent = bench->commands(0);
        return static_cast<int>(std::count(sent.begin(), sent.end(), command));
    }

    // A dip of 60 % for 100 ms, an interruption for 0.5 s and a variation from 85 % to 120 %
    // over 2 s, on 48 V, as typed on the Setup page; then the Schedule.
    void enter_three_rows() {
        press(row_id(1, ADD));
        press(row_id(2, ADD));
        choose(row_id(1, TYPE), 1);
        type_text(row_id(1, DURATION), "0.5");
        choose(row_id(2, TYPE), 2);
        type_text(row_id(2, DURATION), "2");
        type_text(18408, "48");
        press(18404);
        ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    }

    // Runs the row of a schedule line to its completion and gives it a verdict item.
    void run_line(int line, int verdict_item) {
        press(18537 + line);
        ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_TESTING);
        ASSERT_EQ(g_dcdips_stage, 1);
        press(18592);
        // While the row runs its button cancels and the page cannot be left.
        EXPECT_TRUE(wait_until([] { return text(18592) == "Cancel" && !enabled(18608) && !enabled(18403); }));
        ASSERT_TRUE(wait_until([] { return g_dcdips_stage == 15; })) << "stage " << g_dcdips_stage;
        EXPECT_EQ(text(18592), "Reset");
        EXPECT_EQ(text(18595 + 8), "");
        EXPECT_EQ(text(18602), "Event 3 Complete");
        EXPECT_EQ(g_dcdips_setup.rows[static_cast<std::size_t>(g_dcdips_current)].verdict, 1);
        choose(18605, verdict_item);
        press(18608);
    }
};

TEST_F(DcDipsOnBench, AScheduleOfADipAnInterruptionAndAVariationRunsToItsVerdicts) {
    start_bench();
    open(KIND_DC_DIPS);
    enter_three_rows();
    press(18587);
    ASSERT_TRUE(g_source_output_on);
    // At the entry and again with the supply at Start Source, before the read-backs, so already taken.
    EXPECT_EQ(count_of("mode,dc"), 2);
    EXPECT_EQ(text(18589), "ON");
    EXPECT_EQ(count_of("config,71?"), 1);

    run_line(2, 1);  // the dip: Pass
    EXPECT_NE(g_test_date.tm_mday, 0);
    const TestDate stamped = g_test_date;
    run_line(5, 2);  // the interruption: Fail
    EXPECT_EQ(std::memcmp(&stamped, &g_test_date, sizeof stamped), 0);
    press(18537 + 8);
    ASSERT_TRUE(platform::render_window_png(ui_dcdips_window(), "dcdips_page_testing_ready.png"));
    press(18608);
    run_line(8, 0);  // the variation: Undetermined
    EXPECT_EQ(g_dcdips_setup.rows[0].verdict, 2);
    EXPECT_EQ(g_dcdips_setup.rows[1].verdict, 3);
    EXPECT_EQ(g_dcdips_setup.rows[2].verdict, 1);
    EXPECT_EQ(text(18521 + 8), "Complete");
    EXPECT_EQ(count_of("seqdc,start"), 18);
    EXPECT_EQ(count_of("seqdc,clear"), 9);

    // Every level and duration three times, the events of a row at least the pause apart.
    struct Expect {
        double volts, ms;
        const char* shape;
    };
    const Expect expected[] = {{28.8, 100, "dc"},          {0.0, 500, "dc"},
                               {40.8, 2000, "dc-linear"},  {57.6, 1, "dc"}};
    // The bench records the last step when its command arrives, which can trail the window.
    ASSERT_TRUE(wait_until([this] { return dc_events(48.0).size() >= 12u; })) << record_text();
    const std::vector<sim::OutputEvent> events = dc_events(48.0);
    ASSERT_EQ(events.size(), 12u) << record_text();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::size_t row = i < 6 ? i / 3 : 2;
        const Expect& e = row < 2 ? expected[row] : expected[2 + (i - 6) % 2];
        EXPECT_NEAR(events[i].volts, e.volts, 0.001) << events[i].line();
        EXPECT_NEAR(events[i].duration_ms, e.ms, 0.5) << events[i].line();
        EXPECT_EQ(events[i].shape, e.shape) << events[i].line();
    }
    for (const std::size_t i : {1u, 2u, 4u, 5u})
        EXPECT_GE(events[i].time_ms - events[i - 1].time_ms, 10000.0 + expected[i / 3].ms - kDcDipsArrivalJitterMs) << i;
    for (const std::size_t i : {8u, 10u}) EXPECT_GE(events[i].time_ms - events[i - 2].time_ms, 12000.0 - kDcDipsArrivalJitterMs) << i;
    EXPECT_NEAR(events[7].time_ms - events[6].time_ms, 2000.0, 1.0);
}

// A pause typed key by key with a fraction is played as it is shown: the events of a row start
// the event's length and 12.7 s apart on the source, not 12 s. Slow enough a scale that the
// arrival of a start command cannot hide the 0.7 s.
TEST_F(DcDipsOnBench, APauseWithAFractionIsPlayedAsShown) {
    constexpr double kScale = 4.0;
    constexpr double kPauseMs = 12700.0, kEventMs = 100.0;
    ImmunityOnBench::start_bench("TQA02", kScale);
    open(KIND_DC_DIPS);
    press(18404);  // the default row: a dip to 60 % of 12 V for 100 ms
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    press(18587);
    ASSERT_TRUE(g_source_output_on);
    press(18537 + 2);
    ASSERT_EQ(g_dcdips_stage, 1);
    type_keys(18572, "12.7");
    press(18592);
    ASSERT_TRUE(wait_until([] { return g_dcdips_stage == 15; })) << "stage " << g_dcdips_stage;
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(text(18572), "12.7");
    ASSERT_TRUE(wait_until([this] { return dc_events(12.0).size() >= 3u; })) << record_text();
    const std::vector<sim::OutputEvent> events = dc_events(12.0);
    ASSERT_EQ(events.size(), 3u) << record_text();
    for (std::size_t i = 1; i < events.size(); ++i)
        EXPECT_GE(events[i].time_ms - events[i - 1].time_ms, kEventMs + kPauseMs - 100.0 * kScale) << i;
}

// The schedule run on the bench, then exported through the window's Export dialog as a workbook
// and a document: one page per judged event, with its level, duration and verdict.
TEST_F(DcDipsOnBench, ARunScheduleIsExportedAsWorkbookAndDocument) {
    start_bench();
    open(KIND_DC_DIPS);
    enter_three_rows();
    press(18587);
    ASSERT_TRUE(g_source_output_on);
    run_line(2, 1);  // the dip: Pass
    run_line(5, 2);  // the interruption: Fail
    run_line(8, 0);  // the variation: Undetermined
    // The bench records the last step when its command arrives, which can trail the window.
    ASSERT_TRUE(wait_until([this] { return dc_events(48.0).size() >= 12u; })) << record_text();
    EXPECT_EQ(dc_events(48.0).size(), 12u) << record_text();
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);

    const std::string book = export_report(true, "dcdips_report", [] { return press(18404); });
    ASSERT_TRUE(std::filesystem::exists(book)) << book;
    const auto lines = automation_test::read_back(book);
    EXPECT_EQ(automation_test::line_of(lines, "sheets "), "sheets Caldrix Report|Test Results");
    struct Cell {
        const char* at;
        const char* value;
    };
    const Cell cells[] = {
        {"Caldrix Report!G1", "s '            Page 1/4'"},
        {"Test Results!A11", "s 'Test Results 1/3'"}, {"Test Results!D12", "s '48.000V'"},
        {"Test Results!D13", "s 'Dip'"},              {"Test Results!D14", "n 0.6"},
        {"Test Results!D15", "s '0.100 s'"},          {"Test Results!D19", "s 'Pass'"},
        {"Test Results!M11", "s 'Test Results 2/3'"}, {"Test Results!P13", "s 'Interrupt'"},
        {"Test Results!P14", "n 0"},                  {"Test Results!P15", "s '0.500 s'"},
        {"Test Results!P19", "s 'Fail'"},             {"Test Results!AB13", "s 'Variation'"},
        {"Test Results!AB14", "s '85.00% to 120.00%'"}, {"Test Results!AB15", "s '2.000 s'"},
        {"Test Results!AB19", "s 'Undetermined'"},    {"Test Results!AD1", "s 'Page 4/4'"},
    };
    for (const Cell& c : cells) EXPECT_EQ(automation_test::cell_value(lines, c.at), c.value) << c.at;

    const std::string pdf = export_report(false, "dcdips_report", [] { return press(18404); });
    ASSERT_EQ(pdf_reading::page_count(pdf), 3);
    const auto pages = pdf_reading::pages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    struct Page {
        const char *type, *level, *duration, *verdict;
    };
    const Page expected[] = {{"Dip", "60%", "100 ms", "Pass"},
                             {"Interrupt", "0%", "500 ms", "Fail"},
                             {"Variation", "85% to 120%", "2 s", "Undetermined"}};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(pages[p]);
        const Page& e = expected[p];
        EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1) + "/3"), std::string::npos);
        EXPECT_NE(pdf_reading::line_with(pages[p], "DC Voltage").find("48.000V"), std::string::npos);
        EXPECT_NE(pdf_reading::line_with(pages[p], "Test Type").find(e.type), std::string::npos);
        EXPECT_NE(pdf_reading::line_with(pages[p], "Test Level").find(e.level), std::string::npos);
        // Without blanks: pdftotext may leave the narrow one before a unit out.
        std::string duration = pdf_reading::line_with(pages[p], "Duration");
        std::erase(duration, ' ');
        std::string want = e.duration;
        std::erase(want, ' ');
        EXPECT_NE(duration.find(want), std::string::npos);
        EXPECT_NE(pages[p].find(e.verdict), std::string::npos);
    }
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 3, "dcdips_e2e_pdf_page"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
}

// A dip and a variation set up, only the dip run and judged: the document reports the rows the
// workbook reports, the one run, and the variation that never reached the source is not in it.
TEST_F(DcDipsOnBench, ARowNeverRunIsLeftOutOfTheDocumentAsOfTheWorkbook) {
    start_bench();
    open(KIND_DC_DIPS);
    press(row_id(1, ADD));
    choose(row_id(1, TYPE), 2);
    press(18404);
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    press(18587);
    ASSERT_TRUE(g_source_output_on);
    run_line(2, 1);  // the dip: Pass
    ASSERT_TRUE(wait_until([this] { return dc_events(12.0).size() >= 3u; })) << record_text();
    const std::vector<sim::OutputEvent> played = bench->output_record(0);
    const auto ramp = [](const sim::OutputEvent& e) { return e.shape == "dc-linear"; };
    EXPECT_TRUE(std::none_of(played.begin(), played.end(), ramp)) << record_text();

    const auto lines = automation_test::read_back(export_report(true, "dcdips_one_run", [] { return press(18404); }));
    EXPECT_EQ(automation_test::cell_value(lines, "Test Results!A11"), "s 'Test Results 1/1'");
    const std::string pdf = export_report(false, "dcdips_one_run", [] { return press(18404); });
    ASSERT_EQ(pdf_reading::page_count(pdf), 1);
    const std::vector<std::string> pages = pdf_reading::pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Page 1/1"), std::string::npos) << pages[0];
    EXPECT_NE(pdf_reading::line_with(pages[0], "Test Type").find("Dip"), std::string::npos) << pages[0];
    EXPECT_NE(pdf_reading::line_with(pages[0], "Test Level").find("60%"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Pass"), std::string::npos) << pages[0];
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "dcdips_e2e_pdf_one_run"));
}

// A run cancelled after its first dip, then the row run again and judged: the reports and the
// test file are dated by the run they report, never by the one abandoned, also once reopened.
TEST_F(DcDipsOnBench, TheReportsAreDatedByTheRunTheyReportNotByOneCancelled) {
    start_bench();
    open(KIND_DC_DIPS);
    press(18404);
    press(18587);
    ASSERT_TRUE(g_source_output_on);
    press(18537 + 2);
    press(18592);
    ASSERT_TRUE(wait_until_seen([] { return g_dcdips_stage == 5; })) << "stage " << g_dcdips_stage;
    ASSERT_TRUE(wait_until([this] { return dc_events(12.0).size() == 1u; })) << record_text();
    press(18592);  // Cancel
    ASSERT_EQ(g_dcdips_stage, 1);
    const std::time_t begun = report_dates::next_second(std::time(nullptr), [] { deliver_posted(); });
    press(18592);
    ASSERT_TRUE(wait_until([] { return g_dcdips_stage == 15; })) << "stage " << g_dcdips_stage;
    const std::time_t ended = std::time(nullptr);
    choose(18605, 1);  // Pass
    press(18608);
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    report_dates::expect_dated_between(export_report(true, "dcdips_dated", [] { return press(18404); }),
                                       export_report(false, "dcdips_dated", [] { return press(18404); }), begun, ended);

    const std::string saved = data_dir_ + "/dcdips_dated_test";
    export_through_dialog(18404, 1149, saved, ".vovava");
    PostMessageA(ui_dcdips_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    g_dcdips_setup = DcDipsSetup{};
    g_test_date = TestDate{};
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Reconnect" ? IDNO : IDOK;
    });
    wizard_set_step(WIZARD_STEP_WELCOME);
    page_command(WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>((saved + ".vovava").c_str()));
    deliver_posted();
    ASSERT_TRUE(IsWindowVisible(ui_dcdips_window()));
    ASSERT_EQ(g_dcdips_setup.rows.at(0).verdict, 2);
    report_dates::expect_dated_between(export_report(true, "dcdips_reopened", [] { return press(18404); }),
                                       export_report(false, "dcdips_reopened", [] { return press(18404); }), begun,
                                       ended);
}

TEST_F(DcDipsOnBench, CancelInThePauseStopsTheSourceAndStopSourceEndsARunningEvent) {
    start_bench();
    open(KIND_DC_DIPS);
    // Long enough (half a second here) that a loaded machine still sees the event under way.
    type_text(row_id(0, DURATION), "20");
    press(18404);
    press(18587);
    press(18537 + 2);
    type_text(18572, "9");
    press(18592);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Invalid pause time");
    EXPECT_EQ(g_dcdips_stage, 1);
    type_text(18572, "10.9");
    press(18592);
    ASSERT_TRUE(wait_until_seen([] { return g_dcdips_stage == 5; }));
    EXPECT_EQ(g_dcdips_pause_ms, 10900);  // as typed and shown
    EXPECT_EQ(text(18572), "10.9");
    ASSERT_TRUE(wait_until_seen([] { return text(18597).find("Event 2 begins in:") == 0; })) << text(18597);
    press(18592);  // Cancel
    EXPECT_EQ(g_dcdips_stage, 1);
    EXPECT_EQ(g_dcdips_timer, 0);
    EXPECT_TRUE(wait_until([this] { return count_of("stop") == 2; }));  // "stop;stop", split at ';'
    EXPECT_EQ(g_dcdips_setup.rows[0].verdict, 0);
    EXPECT_EQ(text(18592), "Begin Test");

    press(18592);
    ASSERT_TRUE(wait_until_seen([] { return g_dcdips_stage == 3; }));
    ASSERT_TRUE(wait_until_seen([] { return text(18594).find("Event 1 ends in:") == 0; })) << text(18594);
    const int stops = count_of("stop");
    press(18591);  // Stop Source during the event
    EXPECT_EQ(g_dcdips_stage, 0);
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(count_of("stop"), stops);
    EXPECT_EQ(text(18589), "OFF");
    // Nothing more is started once the run has ended.
    const int starts = count_of("seqdc,start");
    for (int i = 0; i < 20; ++i) {
        deliver_posted();
        Sleep(25);
    }
    EXPECT_EQ(count_of("seqdc,start"), starts);
}

// A saved DC dips test beyond the source (401 V on a 400 V source, a dip of 1e300 %) is refused
// when it is opened, naming the value; the source is neither programmed nor switched on.
TEST_F(DcDipsOnBench, ASavedTestBeyondTheSourceIsRefusedAndNothingReachesTheSource) {
    start_bench();
    const std::string path = data_dir_ + "/beyond.vovava";
    const struct {
        double volts, level;
        const char* named;
    } cases[] = {
        {401.0, 0.6, "DC Voltage 401 V: DC Voltage should be between 0.00V and 400.00V"},
        {48.0, 1e298, "Test 1, level 1e+300%: The dip must be between 0% and 99%"},
    };
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Reconnect" ? IDNO : IDOK;
    });
    for (const auto& c : cases) {
        g_test_kind = KIND_DC_DIPS;
        dcdips_setup_defaults();
        g_dcdips_setup.dc_voltage = c.volts;
        g_dcdips_setup.rows[0].dip_level = c.level;
        ASSERT_TRUE(testfile_save_dc_dips(path.c_str()));
        boxes.clear();
        wizard_set_step(WIZARD_STEP_WELCOME);
        page_command(WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>(path.c_str()));
        deliver_posted();
        EXPECT_FALSE(IsWindowVisible(ui_dcdips_window())) << c.named;
        ASSERT_EQ(boxes.size(), 1u) << c.named;
        EXPECT_EQ(boxes[0].text,
                  std::string("Error loading test data. The file is damaged or incomplete\n\n") + c.named);
    }
    for (const std::string& command : bench->commands(0)) {
        EXPECT_EQ(command.find("seqdc"), std::string::npos) << command;
        EXPECT_EQ(command.find("Output,on"), std::string::npos) << command;
    }
}

TEST_F(DcDipsOnBench, SetUpsAreSavedListedLoadedAndDeletedAndAHostileNameIsRefused) {
    start_bench();
    open(KIND_DC_DIPS);
    const auto file_text = [] {
        std::ifstream in(dcdips_ini_path());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const auto save_as = [this](const char* name) {
        with_dialog(
            "Save Test Setup",
            [name](HWND dialog) {
                SetDlgItemTextA(dialog, 1325, name);
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                if (IsWindow(dialog) && IsWindowVisible(dialog)) SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            },
            [] { return press(18409); });
    };
    save_as("Bench 12 V");
    press(row_id(1, ADD));
    choose(row_id(1, TYPE), 2);
    type_text(18408, "24");
    save_as("Lab 24 V");
    const std::string before = file_text();
    EXPECT_EQ(dcdips_setup_names(), (std::vector<std::string>{"Bench 12 V", "Lab 24 V"}));

    boxes.clear();
    save_as("Evil]\n[Bench 12 V");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front().caption, "Invalid Name");
    EXPECT_EQ(file_text(), before);

    // Saving under a name in other letters asks first; No keeps the file.
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Overwrite?" ? IDNO : IDOK;
    });
    boxes.clear();
    save_as("lab 24 v");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Overwrite?");
    EXPECT_EQ(file_text(), before);

    // Listed in file order, the first one loaded.
    g_dcdips_setup.rows.clear();
    with_dialog(
        "Load Test Setup",
        [](HWND dialog) {
            HWND list = GetDlgItem(dialog, 1322);
            EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
            EXPECT_TRUE(platform::render_window_png(dialog, "dcdips_load_setup_dialog.png"));
            LVITEMA item{};
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(18410); });
    EXPECT_EQ(text(18408), "24.00");
    ASSERT_EQ(g_dcdips_setup.rows.size(), 2u);
    EXPECT_EQ(g_dcdips_setup.rows[1].dip_type, DCDIP_VARIATION);
    EXPECT_DOUBLE_EQ(g_dcdips_setup.rows[1].dip_level, 0.85);
    EXPECT_EQ(text(row_id(1, HIGH)), "120.00");
    EXPECT_TRUE(visible(row_id(1, HIGH)));

    // The second one deleted: its whole section goes, the first stays as it was.
    with_dialog(
        "Load Test Setup",
        [](HWND dialog) {
            HWND list = GetDlgItem(dialog, 1322);
            LVITEMA item{};
            item.stateMask = LVIS_SELECTED;
            item.state = LVIS_SELECTED;
            SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
            SendMessageA(dialog, WM_COMMAND, 1323, 0);
            EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [] { return press(18410); });
    EXPECT_EQ(dcdips_setup_names(), (std::vector<std::string>{"Bench 12 V"}));
    EXPECT_EQ(before.find(file_text()), 0u) << file_text();
}

TEST_F(DcDipsOnBench, ATestIsSavedReloadedWithItsVerdictsAndExportedAsText) {
    start_bench();
    open(KIND_DC_DIPS);
    enter_three_rows();
    g_dcdips_setup.rows[0].verdict = 2;
    g_dcdips_setup.rows[2].verdict = 3;
    std::snprintf(g_dcdips_setup.rows[2].notes, sizeof g_dcdips_setup.rows[2].notes, "%s", "supply reset");
    g_test_date = test_date_local_now();
    dcdips_results_refresh();

    const std::string saved = data_dir_ + "/dcdips_test";
    answer_dialog = [saved](const platform::FileDialogRequest&) {
        platform::FileDialogAnswer a;
        a.accepted = true;
        a.path = saved;
        return a;
    };
    with_dialog(
        "Export",
        [](HWND dialog) {
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1105)));  // CSV is always offered here
            SendMessageA(GetDlgItem(dialog, 1149), BM_CLICK, 0, 0);
            SendMessageA(dialog, WM_COMMAND, 1111, 0);
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(18404); });
    ASSERT_TRUE(std::filesystem::exists(saved + ".vovava"));

    // Closed, then opened from the file without a source: the Schedule shows the verdicts.
    press(18608);
    PostMessageA(ui_dcdips_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    ASSERT_FALSE(IsWindowVisible(ui_dcdips_window()));
    g_dcdips_setup = DcDipsSetup{};
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Reconnect" ? IDNO : IDOK;
    });
    const std::string path = saved + ".vovava";
    wizard_set_step(WIZARD_STEP_WELCOME);
    page_command(WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>(path.c_str()));
    deliver_posted();
    ASSERT_TRUE(IsWindowVisible(ui_dcdips_window()));
    EXPECT_EQ(text(18402), "Schedule");
    EXPECT_EQ(g_dcdips_setup.dc_voltage, 48.0);
    ASSERT_EQ(g_dcdips_setup.rows.size(), 3u);
    EXPECT_EQ(g_dcdips_setup.rows[2].verdict, 3);
    EXPECT_EQ(g_dcdips_setup.rows[1].duration_ms, 500u);
    EXPECT_STREQ(g_dcdips_setup.rows[2].notes, "supply reset");
    EXPECT_EQ(text(18521 + 8), "Complete");
    EXPECT_FALSE(enabled(18587));  // no source
    char caption[256] = {};
    GetWindowTextA(ui_dcdips_window(), caption, sizeof caption);
    EXPECT_STREQ(caption, app_title());

    const std::string csv = export_through_dialog(18404, 1105, data_dir_ + "/dcdips_results", ".txt");
    for (const char* part : {"\"DC Voltage\"", "48.00", "\"Variation\"", "supply reset", "\"Fail\"", "\"Pass\"",
                             "0.50s", "2.00s"})
        EXPECT_NE(csv.find(part), std::string::npos) << part << "\n" << csv;
}

TEST_F(DcDipsOnBench, ASourceThatFailsItsReadBackOrGoesAwayLeavesTheWindowUsable) {
    start_bench();
    // Three wrong read-backs: every try of the first start fails, the next start succeeds.
    bench->set_fault(0, sim::Fault{sim::FaultKind::replace, 0, 0, "config", 3, "11.00"});
    open(KIND_DC_DIPS);
    press(18404);
    press(18537 + 2);
    boxes.clear();
    press(18587);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Setup Failed");
    EXPECT_EQ(boxes.back().text, "Unable to setup source, restart the source and try again");
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(g_dcdips_stage, 0);
    EXPECT_FALSE(enabled(18592));
    EXPECT_TRUE(enabled(18587));
    EXPECT_EQ(count_of("config,71?"), 3);

    press(18587);
    ASSERT_TRUE(g_source_output_on);
    ASSERT_EQ(g_dcdips_stage, 1);
    type_text(18572, "10");
    press(18592);
    ASSERT_TRUE(wait_until_seen([] { return g_dcdips_stage == 5; }));
    bench->stop();
    boxes.clear();
    // Back to waiting for Start Source: the output is unknown, and no row begins before the
    // source is set up and switched on again.
    ASSERT_TRUE(wait_until([] { return g_dcdips_stage == 0 && g_dcdips_timer == 0; })) << g_dcdips_stage;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Connection Failed");
    EXPECT_EQ(g_dcdips_setup.rows[0].verdict, 0);
    EXPECT_EQ(text(18592), "Begin Test");
    EXPECT_EQ(text(18589), "ON?");
    EXPECT_EQ(enabled_of({18587, 18592, 18608}), "101");
}

// A variation of 48 V from 80 % to 110 % over 1 s: each event ramps from 38.4 V to 52.8 V and
// holds 52.8 V for 1 ms where the ramp ends, before the source goes back to 48 V.
TEST_F(DcDipsOnBench, AVariationRampsFromItsLevelToItsHighLevel) {
    start_bench();
    open(KIND_DC_DIPS);
    choose(row_id(0, TYPE), 2);
    type_text(row_id(0, LEVEL), "80");
    type_text(row_id(0, HIGH), "110");
    type_text(row_id(0, DURATION), "1");
    type_text(18408, "48");
    press(18404);
    ASSERT_EQ(g_dcdips_page, DCDIPS_PAGE_SCHEDULE);
    press(18587);
    ASSERT_TRUE(g_source_output_on);
    run_line(2, 0);
    ASSERT_TRUE(wait_until([this] { return dc_events(48.0).size() >= 6u; })) << record_text();

    const std::vector<sim::OutputEvent> events = dc_events(48.0);
    ASSERT_EQ(events.size(), 6u) << record_text();
    for (std::size_t i = 0; i < events.size(); i += 2) {
        const sim::OutputEvent& ramp = events[i];
        const sim::OutputEvent& high = events[i + 1];
        EXPECT_EQ(ramp.shape, "dc-linear") << ramp.line();
        EXPECT_NEAR(ramp.volts, 38.4, 0.001) << ramp.line();
        ASSERT_TRUE(ramp.to_volts.has_value()) << ramp.line();
        EXPECT_NEAR(*ramp.to_volts, 52.8, 0.001) << ramp.line();
        EXPECT_NEAR(ramp.duration_ms, 1000.0, 0.01) << ramp.line();
        EXPECT_EQ(high.shape, "dc") << high.line();
        EXPECT_NEAR(high.volts, *ramp.to_volts, 0.001) << high.line();
        EXPECT_NEAR(high.duration_ms, 1.0, 0.01) << high.line();
        EXPECT_NEAR(high.time_ms - ramp.time_ms, ramp.duration_ms, 0.01) << high.line();
    }
}

}  // namespace
