// The DC ripple window against the bench's AC source, on a fast time scale: a ripple run to
// "Valid" and its verdict, a run stopped before it is valid, the test saved and reloaded, and a
// source that fails its read-back.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/neighbour_services.h"
#include "app/timer_services.h"
#include "comms/source_check.h"
#include "immunity/dcripple_window.h"
#include "platform/platform.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/immunity/dcripple_window_fixture.h"
#include "tests/support/drawn_colours.h"
#include "tests/platform/automation_test_support.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

// Ten minutes of ripple in six seconds.
constexpr double kRippleScale = 100.0;

// The wall time of a report's header date ("14th December 2026 - 19:05:00"), or -1 when the text
// holds none.
std::time_t header_time(const std::string& text) {
    static const std::regex date(R"((\d{1,2})(st|nd|rd|th) ([A-Za-z]+) (\d{4}) - (\d{2}):(\d{2}):(\d{2}))");
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    std::smatch m;
    if (!std::regex_search(text, m, date)) return -1;
    std::tm t{};
    t.tm_mday = std::stoi(m[1]);
    t.tm_mon = static_cast<int>(std::find(std::begin(kMonths), std::end(kMonths), m[3].str()) - std::begin(kMonths));
    t.tm_year = std::stoi(m[4]) - 1900;
    t.tm_hour = std::stoi(m[5]);
    t.tm_min = std::stoi(m[6]);
    t.tm_sec = std::stoi(m[7]);
    t.tm_isdst = -1;
    return t.tm_mon < 12 ? std::mktime(&t) : -1;
}

class DcRippleOnBench : public immunity_bench::ImmunityOnBench<dcripple_test::DcRippleWindowFixture> {
protected:
    void open() {
        DcRippleWindowFixture::open();
        ASSERT_TRUE(IsWindowVisible(ui_dcripple_window()));
    }
    // The one-shot entries whose ticks go to the ripple window.
    static int clocks() {
        int n = 0;
        for (const TimerEntry& e : timer_service_entries(timer_oneshot_service()))
            if (e.progress_window == ui_dcripple_window()) ++n;
        return n;
    }
    std::vector<sim::OutputEvent> ripples() const {
        std::vector<sim::OutputEvent> out;
        for (const sim::OutputEvent& e : bench->output_record(0))
            if (e.shape == "ripple") out.push_back(e);
        return out;
    }
};

TEST_F(DcRippleOnBench, ARippleRunsToValidAndIsSavedAndReloadedWithItsVerdict) {
    // Opening the test file moves the working folder; the renderings go beside the binary.
    const std::string here = std::filesystem::current_path().string() + "/";
    start_bench("TQA02", kRippleScale);
    open();
    type_text(19305, "24");
    type_text(19308, "100");
    choose(19311, 2);  // Class 3: 10 %
    SendMessageA(ui_find_control(19318), BM_CLICK, 0, 0);
    EXPECT_EQ(g_dcripple_type, 2);
    EXPECT_EQ(SendMessageA(ui_find_control(19316), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    press(19321);
    ASSERT_EQ(g_dcripple_state, 1);
    EXPECT_TRUE(g_source_output_on);
    EXPECT_EQ(text(19323), "ON");

    // Stopped before ten minutes, the run is thrown away.
    press(19326);
    ASSERT_EQ(g_dcripple_state, 2);
    EXPECT_EQ(text(19326), "Stop Test");
    EXPECT_FALSE(enabled(19345));
    ASSERT_TRUE(wait_until([] { return text(19336).size() > 0; }));
    press(19326);
    EXPECT_EQ(g_dcripple_state, 1);
    EXPECT_EQ(g_dcripple_settings.verdict, 0);
    EXPECT_EQ(g_dcripple_timer, 0);

    press(19326);
    ASSERT_TRUE(wait_until([] { return text(19338) == "Valid"; })) << text(19338);
    EXPECT_GE(g_dcripple_settings.duration_ms, DCRIPPLE_VALID_MS);
    EXPECT_EQ(text(19335), "Elapsed Time:");
    ASSERT_TRUE(platform::render_window_png(ui_dcripple_window(), here + "dcripple_window_valid.png"));
    press(19326);  // Stop Test
    EXPECT_EQ(g_dcripple_state, 4);
    EXPECT_EQ(g_dcripple_settings.verdict, 1);
    EXPECT_TRUE(enabled(19344));
    choose(19340, 1);
    EXPECT_EQ(g_dcripple_settings.verdict, 2);
    type_text(19342, "no reset seen");

    // The source ran the ripple at its level on the DC voltage, at twice the ripple frequency. The
    // ripple-off command gets no reply, so the bench may record it a little after Stop Test.
    ASSERT_TRUE(wait_until([this] { return !ripples().empty() && ripples().back().ripple_percent == 0.0; }))
        << record_text();
    const std::vector<sim::OutputEvent> r = ripples();
    const auto on = std::find_if(r.begin(), r.end(), [](const sim::OutputEvent& e) { return e.ripple_percent > 0; });
    ASSERT_NE(on, r.end()) << record_text();
    EXPECT_NEAR(on->ripple_percent, 10.0, 1e-9);
    EXPECT_NEAR(on->frequency, 200.0, 1e-9);
    EXPECT_NEAR(on->volts, 24.0, 1e-9);
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const sim::OutputEvent& e) { return e.ripple_percent > 0; }), 2);
    EXPECT_EQ(r.back().ripple_percent, 0.0);

    export_through_dialog(19344, 1149, data_dir_ + "/ripple_test", ".vovava");
    ASSERT_TRUE(std::filesystem::exists(data_dir_ + "/ripple_test.vovava"));
    press(19325);  // Stop Source
    EXPECT_EQ(g_dcripple_state, 5);
    EXPECT_FALSE(g_source_output_on);
    press(19345);
    deliver_posted();
    ASSERT_FALSE(IsWindowVisible(ui_dcripple_window()));

    g_dcripple_settings = DcRippleSettings{};
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& m) {
        boxes.push_back(m);
        return m.caption == "Reconnect" ? IDNO : IDOK;
    });
    const std::string path = data_dir_ + "/ripple_test.vovava";
    wizard_set_step(WIZARD_STEP_WELCOME);
    page_command(WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>(path.c_str()));
    deliver_posted();
    ASSERT_TRUE(IsWindowVisible(ui_dcripple_window()));
    EXPECT_EQ(g_dcripple_state, 5);
    EXPECT_EQ(g_dcripple_settings.verdict, 2);
    EXPECT_STREQ(g_dcripple_settings.notes, "no reset seen");
    EXPECT_EQ(g_dcripple_type, 2);
    EXPECT_EQ(text(19326), "Reset");
    EXPECT_EQ(text(19311), "Class 3");
    EXPECT_EQ(text(19338), "Valid");
    EXPECT_EQ(text(19313), "10.00");
    EXPECT_TRUE(enabled(19344));
    ASSERT_TRUE(platform::render_window_png(ui_dcripple_window(), here + "dcripple_window_loaded.png"));
}

TEST_F(DcRippleOnBench, ClosingThroughTheSystemMenuMidRunTakesTheRunClockWithIt) {
    start_bench("TQA02", kRippleScale);
    open();
    press(19321);
    ASSERT_EQ(g_dcripple_state, 1);
    press(19326);
    ASSERT_EQ(g_dcripple_state, 2);
    ASSERT_TRUE(wait_until([] { return text(19336).size() > 0; }));
    EXPECT_EQ(clocks(), 1);

    // The title bar asks before it throws a running ripple away; No keeps it running.
    auto answer = std::make_shared<int>(IDNO);
    platform::set_message_box_handler([this, answer](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Test Running" ? *answer : IDOK;
    });
    boxes.clear();
    SendMessageA(ui_dcripple_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Test Running");
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    ASSERT_TRUE(IsWindowVisible(ui_dcripple_window()));
    EXPECT_EQ(g_dcripple_state, 2);
    EXPECT_TRUE(g_source_output_on);
    const std::uint64_t before = g_dcripple_settings.duration_ms;
    ASSERT_TRUE(wait_until([before] { return g_dcripple_settings.duration_ms > before; })) << "the clock runs on";

    *answer = IDYES;
    SendMessageA(ui_dcripple_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    ASSERT_FALSE(IsWindowVisible(ui_dcripple_window()));
    EXPECT_EQ(g_dcripple_timer, 0);
    EXPECT_EQ(g_dcripple_state, 0);
    EXPECT_FALSE(g_source_output_on);
    ASSERT_TRUE(wait_until([] { return clocks() == 0; }));

    // The next run has one clock, counting from its own start.
    g_source_link.connected = 1;
    open();
    EXPECT_EQ(g_dcripple_state, 0);
    press(19321);
    ASSERT_EQ(g_dcripple_state, 1);
    press(19326);
    ASSERT_EQ(g_dcripple_state, 2);
    ASSERT_TRUE(wait_until([] { return g_dcripple_settings.duration_ms > 0; }));
    EXPECT_EQ(clocks(), 1);
    EXPECT_LT(g_dcripple_settings.duration_ms, DCRIPPLE_VALID_MS);
    press(19325);
    EXPECT_EQ(g_dcripple_state, 0);
    EXPECT_EQ(g_dcripple_timer, 0);
}

// The source goes between two of the run's checks: Stop Test still ends the run as the engineer
// asked, and says that the source did not take the ripple's end; the output is unknown from then
// on, and Stop Source says that it could not be switched off.
TEST_F(DcRippleOnBench, StopTestAndStopSourceOnAGoneSourceSaySo) {
    start_bench("TQA02", kRippleScale);
    open();
    press(19321);
    press(19326);
    ASSERT_EQ(g_dcripple_state, 2);
    ASSERT_TRUE(wait_until([] { return g_dcripple_settings.duration_ms > 0; }));
    bench->kill_device(0);
    boxes.clear();
    press(19326);  // Stop Test, before the next check
    EXPECT_EQ(g_dcripple_state, 0);
    EXPECT_EQ(g_dcripple_settings.verdict, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Connection Failed");
    EXPECT_EQ(boxes[0].text, "The AC source TQA02 on LAN " + bench->tcp_address(0) +
                                 " is no longer answering; the ripple may still be on. " +
                                 source_stop_outcome_text(false));
    EXPECT_EQ(text(19323), "ON?");
    EXPECT_FALSE(enabled(19326));

    boxes.clear();
    press(19325);
    EXPECT_EQ(g_dcripple_state, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to turn off source output, connection failed");
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(text(19323), "ON?");
    EXPECT_TRUE(enabled(19325));
    EXPECT_TRUE(enabled(19321));
}

TEST_F(DcRippleOnBench, ASourceThatFailsItsReadBackStaysOffAndTheWindowStaysUsable) {
    start_bench("TQA02", kRippleScale);
    bench->set_fault(0, sim::Fault{sim::FaultKind::replace, 0, 0, "config", -1, "7.00"});
    open();
    boxes.clear();
    press(19321);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Setup Failed");
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(g_dcripple_state, 0);
    EXPECT_FALSE(enabled(19326));
    EXPECT_TRUE(enabled(19321));
    EXPECT_TRUE(enabled(19345));
}

// A valid run exported through the window's Export dialog as a workbook and as a document, both
// read back as their readers do.
TEST_F(DcRippleOnBench, AValidRunIsExportedAsWorkbookAndDocument) {
    start_bench("TQA02", kRippleScale);
    std::strcpy(g_eut_details.brand, "Lumen");
    std::strcpy(g_eut_details.rated_voltage, "-12");
    open();
    type_text(19305, "24");
    type_text(19308, "100");
    choose(19311, 2);  // Class 3: 10 %
    SendMessageA(ui_find_control(19318), BM_CLICK, 0, 0);
    press(19321);
    press(19326);
    ASSERT_TRUE(wait_until([] { return text(19338) == "Valid"; })) << text(19338);
    press(19326);  // Stop Test
    choose(19340, 1);
    type_text(19342, "no reset seen");
    ASSERT_EQ(g_dcripple_settings.verdict, 2);
    ASSERT_EQ(g_dcripple_type, 2);
    ASSERT_EQ(g_dcripple_settings.ripple_frequency, 100.0);

    const std::string book = export_report(true, "ripple_report", [] { return press(19344); });
    ASSERT_TRUE(std::filesystem::exists(book)) << book;
    const auto lines = automation_test::read_back(book);
    auto cell = [&](const std::string& at) { return automation_test::cell_value(lines, "Caldrix Report!" + at); };
    EXPECT_EQ(cell("G1"), "s '            Page 1/1'");
    EXPECT_EQ(cell("F7"), "s 'TQA02'");
    EXPECT_EQ(cell("F11"), "s 'Lumen'");
    EXPECT_EQ(cell("F15"), "s '-12.000V'");  // a negative rating keeps its number
    EXPECT_EQ(cell("F20"), "s '3 Phase, Full wave'");
    EXPECT_EQ(cell("F21"), "s 'Class 3'");
    EXPECT_EQ(cell("F22"), "n 0.1");
    EXPECT_EQ(cell("F23"), "s '24.000V'");
    EXPECT_EQ(cell("F24"), "s '100.000Hz'");
    EXPECT_EQ(cell("F25").rfind("s '10 m", 0), 0u) << cell("F25");  // ten minutes and what the clock ran on
    EXPECT_EQ(cell("F34"), "s 'no reset seen'");
    EXPECT_EQ(cell("A40"), "s 'Results'");
    EXPECT_EQ(cell("F40"), "s 'Pass'");

    const std::string pdf = export_report(false, "ripple_report", [] { return press(19344); });
    ASSERT_EQ(pdf_reading::page_count(pdf), 1);
    const std::string page = pdf_reading::pages(pdf).at(0);
    for (const auto& [label, value] :
         std::vector<std::pair<const char*, const char*>>{{"User Rated Voltage", "-12.000V"},
                                                          {"DC Voltage", "24.000V"},
                                                          {"\nFrequency", "100.000Hz"},
                                                          {"Test Type", "3 Phase, Full wave"},
                                                          {"Test Level", "Class 3"},
                                                          {"Ripple Level", "10%"},
                                                          {"Test Duration", "10 m"},
                                                          {"Test Notes", "no reset seen"}})
        EXPECT_NE(pdf_reading::line_with(page, label).find(value), std::string::npos) << label << "\n" << page;
    EXPECT_NE(page.find("Orvanta TQA02"), std::string::npos);
    EXPECT_NE(page.find("Pass"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "dcripple_e2e_pdf_page"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
}

// A run stopped before it is valid is thrown away; the run begun after it is the one judged, and
// both reports carry its date, not the date of the abandoned Begin. The document holds the lab's
// fields as the workbook does.
TEST_F(DcRippleOnBench, TheReportsAreDatedByTheJudgedRunAndCarryTheLabsFields) {
    start_bench("TQA02", kRippleScale);
    std::strcpy(g_eut_details.operator_name, "Ada Byron");
    std::strcpy(g_eut_details.lab_name, "EMC Lab 2");
    std::strcpy(g_eut_details.location, "Bay 7");
    open();
    press(19321);
    ASSERT_EQ(g_dcripple_state, 1);
    press(19326);
    ASSERT_EQ(g_dcripple_state, 2);
    ASSERT_TRUE(wait_until([] { return g_dcripple_settings.duration_ms >= 30000; }));
    press(19326);
    ASSERT_EQ(g_dcripple_state, 1);
    const std::time_t abandoned = std::time(nullptr);
    // The dates count whole seconds of wall time: the judged run begins in a later one.
    while (std::time(nullptr) <= abandoned) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const std::time_t begun_from = std::time(nullptr);
    press(19326);
    const std::time_t begun_by = std::time(nullptr);
    ASSERT_EQ(g_dcripple_state, 2);
    ASSERT_TRUE(wait_until([] { return text(19338) == "Valid"; })) << text(19338);
    press(19326);  // Stop Test
    ASSERT_EQ(g_dcripple_state, 4);
    choose(19340, 2);
    ASSERT_EQ(g_dcripple_settings.verdict, 3);

    const std::string book = export_report(true, "judged_run", [] { return press(19344); });
    const auto lines = automation_test::read_back(book);
    auto cell = [&](const std::string& at) { return automation_test::cell_value(lines, "Caldrix Report!" + at); };
    const std::string pdf = export_report(false, "judged_run", [] { return press(19344); });
    const std::string page = pdf_reading::pages(pdf).at(0);
    for (const std::string& header : {cell("A1"), pdf_reading::line_with(page, "Page 1/1")}) {
        const std::time_t dated = header_time(header);
        EXPECT_GE(dated, begun_from) << header;
        EXPECT_LE(dated, begun_by) << header;
    }
    EXPECT_EQ(cell("F40"), "s 'Fail'");

    EXPECT_EQ(cell("F27"), "s 'Ada Byron'");
    EXPECT_EQ(cell("F28"), "s 'EMC Lab 2'");
    EXPECT_EQ(cell("F29"), "s 'Bay 7'");
    EXPECT_NE(page.find("Operating Conditions"), std::string::npos) << page;
    for (const auto& [label, value] : std::vector<std::pair<const char*, const char*>>{
             {"Operator", "Ada Byron"}, {"Lab Name", "EMC Lab 2"}, {"Location", "Bay 7"}, {"Test Level", "Class 1"}})
        EXPECT_NE(pdf_reading::line_with(page, label).find(value), std::string::npos) << label << "\n" << page;
    EXPECT_NE(page.find("Fail"), std::string::npos);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "dcripple_e2e_judged_run_page"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
}

// Every way a running ripple ends: before it is valid, by Stop Test or Stop Source, the run is
// thrown away and the engineer is told so, with how long it ran; once it is valid, Stop Source
// keeps it to be judged as Stop Test does, rather than throw ten minutes away without a word.
TEST_F(DcRippleOnBench, ARunEndedBeforeItIsValidIsSaidNotKeptAndAValidOneIsKept) {
    start_bench("TQA02", kRippleScale);
    open();
    const struct {
        const char* how;
        int button;
        bool valid;
        int state;  // after the stop
        int verdict;
    } cases[] = {
        {"Stop Test early", 19326, false, 1, 0},
        {"Stop Source early", 19325, false, 0, 0},
        {"Stop Source once valid", 19325, true, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (g_dcripple_state == 0) press(19321);
        ASSERT_EQ(g_dcripple_state, 1);
        press(19326);
        ASSERT_EQ(g_dcripple_state, 2);
        if (c.valid) {
            ASSERT_TRUE(wait_until([] { return text(19338) == "Valid"; })) << text(19338);
        } else {
            ASSERT_TRUE(wait_until([] { return g_dcripple_settings.duration_ms >= 30000; }));
        }
        boxes.clear();
        press(c.button);
        EXPECT_EQ(g_dcripple_state, c.state);
        EXPECT_EQ(g_dcripple_settings.verdict, c.verdict);
        EXPECT_EQ(g_dcripple_timer, 0);
        if (c.valid) {
            EXPECT_TRUE(boxes.empty()) << boxes.front().text;
            EXPECT_EQ(text(19329), "Test Complete");
            EXPECT_EQ(text(19340), "Undetermined");
            EXPECT_EQ(enabled_of({19340, 19342, 19344}), "111");
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Test Not Kept");
        // How long it ran, as the window counted it, and how long it needed.
        const std::regex said("The test was stopped after (.+), before it was valid: the ripple must run for (.+)\\.\n"
                              "This run has not been kept\\.");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(boxes[0].text, m, said)) << boxes[0].text;
        EXPECT_NE(m[1].str(), m[2].str());
        EXPECT_EQ(m[2].str(), "10 m");
        EXPECT_EQ(enabled_of({19340, 19344}), "00");
        if (c.button == 19326) {
            ASSERT_TRUE(platform::render_message_box_png(boxes[0], "dcripple_run_not_kept_box.png"));
        }
    }
}

// The time left is drawn in orange while it counts down, and "Valid" in green once the ripple has
// run its ten minutes, as the engineer sees the window drawn.
TEST_F(DcRippleOnBench, TheTimeLeftIsOrangeWhileItCountsAndValidIsGreen) {
    const QRgb orange = drawn_colours::rgb_of(RGB(255, 128, 0));
    const QRgb green = drawn_colours::rgb_of(RGB(20, 200, 20));
    start_bench("TQA02", kRippleScale);
    open();
    choose(19311, 1);  // Class 2
    press(19321);
    ASSERT_EQ(g_dcripple_state, 1);
    press(19326);
    ASSERT_EQ(g_dcripple_state, 2);
    const HWND window = ui_dcripple_window();
    const HWND left = ui_find_control(19338);
    ASSERT_TRUE(wait_until([] { return !text(19338).empty(); }));
    const std::string counting = text(19338);
    const QImage early = drawn_colours::draw(window, "dcripple_time_left_counting.png");
    ASSERT_NE(text(19338), "Valid") << "the picture was drawn while the time counted down";
    EXPECT_NE(counting, "Valid");
    EXPECT_EQ(drawn_colours::ink(early, drawn_colours::place(window, left)), orange) << counting;

    ASSERT_TRUE(wait_until([] { return text(19338) == "Valid"; })) << text(19338);
    const QImage valid = drawn_colours::draw(window, "dcripple_time_left_valid.png");
    EXPECT_EQ(drawn_colours::ink(valid, drawn_colours::place(window, left)), green);
    press(19326);  // Stop Test: still valid, still green
    ASSERT_EQ(g_dcripple_state, 4);
    const QImage stopped = drawn_colours::draw(window, "dcripple_time_left_stopped.png");
    EXPECT_EQ(drawn_colours::ink(stopped, drawn_colours::place(window, left)), green);
}

// Start Source takes the fields as the source is sent them, two decimals, and shows them so: the
// window shows what is played and what a reopened test shows, not what was typed.
TEST_F(DcRippleOnBench, StartSourceShowsTheSettingsAsPlayedAndAsTheReopenedTestShowsThem) {
    start_bench("TQA02", kRippleScale);
    open();
    choose(19311, 4);  // Class X: the ripple is typed
    type_keys(19305, "24.004");
    type_keys(19313, "12.5");
    type_keys(19308, "100Hz");
    press(19321);
    ASSERT_EQ(g_dcripple_state, 1);
    const std::vector<std::string> shown = {text(19305), text(19313), text(19308)};
    EXPECT_EQ(shown, (std::vector<std::string>{"24.00", "12.50", "100.00"}));
    EXPECT_EQ(g_dcripple_settings.dc_voltage, 24.0);

    press(19326);
    ASSERT_TRUE(wait_until([] { return text(19338) == "Valid"; })) << text(19338);
    press(19326);  // Stop Test
    ASSERT_EQ(g_dcripple_state, 4);
    ASSERT_TRUE(wait_until([this] { return !ripples().empty() && ripples().back().ripple_percent == 0.0; }));
    const std::vector<sim::OutputEvent> r = ripples();
    const auto on = std::find_if(r.begin(), r.end(), [](const sim::OutputEvent& e) { return e.ripple_percent > 0; });
    ASSERT_NE(on, r.end()) << record_text();
    EXPECT_NEAR(on->volts, 24.0, 1e-9);
    EXPECT_NEAR(on->ripple_percent, 12.5, 1e-9);

    export_through_dialog(19344, 1149, data_dir_ + "/typed", ".vovava");
    press(19325);
    press(19345);
    deliver_posted();
    ASSERT_FALSE(IsWindowVisible(ui_dcripple_window()));
    g_dcripple_settings = DcRippleSettings{};
    open_saved_without_source(data_dir_ + "/typed.vovava");
    ASSERT_TRUE(IsWindowVisible(ui_dcripple_window()));
    EXPECT_EQ((std::vector<std::string>{text(19305), text(19313), text(19308)}), shown);
}

}  // namespace
