// Flicker tests that end before their time, or never start, against the bench's analyser: the
// marks a stopped test carries through its file into the window and every report, what a start
// abandoned at its filter wait leaves to export, and the reports of a Pst download given up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/neighbour_services.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "graphs/flicker_graphs.h"
#include "graphs/harm_graph_state.h"
#include "panes/inrush_data.h"
#include "platform/platform.h"
#include "testrun/export_dialogs.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_run.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using test_window_bench::FILTERS_CANCEL_BUTTON;
using test_window_bench::FILTERS_SKIP_BUTTON;
using test_window_bench::press_filters_button;

constexpr std::uint64_t kEarlyEndDeadlineMs = 90000;
constexpr const char* kEarlyEndLab = "supply mains\neut switching power=1000 step=100 rate=1\n";
constexpr int kConnectButton = 1027;
// The "Incomplete Test" box's outline on the IFS graph.
constexpr COLORREF kBoxOutline = RGB(250, 0, 0);

// What a test shows its readers: the window's Pst results, the PDF's verdict, maxima and data rows,
// the workbook's verdict, maxima and results table, and the text export.
struct Shown {
    bool results_and_export = false;  // the window offers its Results view and Export
    std::vector<std::string> window_rows;
    bool incomplete_box = false;
    std::vector<std::string> pdf;
    std::vector<std::string> workbook;
    std::vector<std::string> text;
};

// The lines with each decimal number as "#": the file keeps six decimals of the Pst and Plt
// values (its layout), so a reopened test words its marks as the live one did, its numbers may
// differ in the last digit.
std::vector<std::string> marks(const std::vector<std::string>& lines) {
    static const std::regex number("-?[0-9]+[.,][0-9]+(e[-+][0-9]+)?");
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(std::regex_replace(l, number, "#"));
    return out;
}

// Presses "Connect" on the Connect dialog from another thread once it is open.
std::thread press_connect() {
    return std::thread([] {
        const std::uint64_t end = clock_ms() + 20000;
        for (;;) {
            HWND active = GetActiveWindow();
            HWND button = active ? GetDlgItem(active, kConnectButton) : nullptr;
            char caption[32] = {};
            if (button) GetWindowTextA(button, caption, sizeof caption);
            if (std::string(caption) == "Connect") {
                PostMessageA(active, WM_COMMAND, kConnectButton, 0);
                return;
            }
            if (clock_ms() >= end) {
                ADD_FAILURE() << "the Connect dialog did not open";
                return;
            }
            Sleep(20);
        }
    });
}

class FlickerEndedEarly : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        out_ = fs::temp_directory_path() / ("flicker_ended_early_" + std::to_string(::getpid()));
        fs::remove_all(out_);
        fs::create_directories(out_);
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            if (request.caption == "Continue?") return reconnect_ ? IDYES : IDNO;
            if (request.caption == "Source") return IDNO;
            if (request.text == "Error Fetching results") return IDCANCEL;  // the download is given up
            return (request.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
        });
    }

    void TearDown() override {
        close_flicker_window();
        g_inrush_summary = InrushSummary{};
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
        g_test_from_file = false;
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    static bool finished() { return g_flicker_run_state == FLICKER_FINISHED && !g_flicker_measure.thread; }

    template <typename Condition>
    static void wait_until(Condition done) { Fixture::wait_until(done, kEarlyEndDeadlineMs); }

    // A single-phase test of three ten-second periods begun, its filter wait answered with `button`.
    void begin(int button) {
        start_bench(kEarlyEndLab, "ORVANTA,LMQ5531,1,2_170");
        flicker_settings(KIND_FLICKER_2013);
        g_flicker_settings.PLT = 3;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        std::thread presser = press_filters_button(button);
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
        presser.join();
    }

    // Stops the running test a few readings into its second period; the stop is confirmed.
    void stop_in_second_period() {
        ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING);
        wait_until([] {
            const FlickerPhaseData& d = g_flicker_phase_data[0];
            return d.current_period >= 1 && d.pst_list.size() > 1 && d.pst_list[1].sample_count >= 3;
        });
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
        wait_until(finished);
    }

    // Exports the window's test as `target` into `name` through the test window's choice.
    void export_as(int target, const std::string& name) {
        g_export_options = ExportOptions{};
        g_export_options.phases = 1;
        std::snprintf(g_export_path, sizeof g_export_path, "%s", (out_ / name).c_str());
        const std::u16string excel = (out_ / name).u16string();
        std::copy(excel.begin(), excel.end(), g_export_options.excel_save_path);
        if (target == EXPORT_PDF || target == EXPORT_EXCEL) {
            const auto launch = [target] { test_export_flicker(ui_wizard_test_window(), target); };
            const export_watch::Watch watch = export_watch::run(launch, [] { return true; });
            EXPECT_EQ(watch.status, "Export Completed") << name;
        } else {
            test_export_flicker(ui_wizard_test_window(), target);
        }
        deliver_posted();
    }

    // Whether the IFS graph of the shown phase paints the "Incomplete Test" box at its top left.
    static bool incomplete_box_painted() {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 1000, 560);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT area{0, 0, 1000, 560};
        FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        flicker_paint_ifs(dc, &area);
        int outline = 0;
        for (int y = 30; y < 70; ++y)
            for (int x = 110; x < 330; ++x) outline += GetPixel(dc, x, y) == kBoxOutline;
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return outline > 40;
    }

    // The head line of a text export's results block.
    static std::vector<std::string>::const_iterator results_head(const std::vector<std::string>& text) {
        const auto head = [](const std::string& l) { return l.rfind("\"RESULT NO\"", 0) == 0; };
        return std::find_if(text.begin(), text.end(), head);
    }

    static std::vector<std::string> file_lines(const fs::path& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    // The value column of the workbook's report row labelled `label`.
    static std::string report_value(const std::vector<std::string>& lines, const std::string& label) {
        const std::string head = "cell Caldrix Report!A";
        for (const std::string& l : lines) {
            if (l.rfind(head, 0) != 0 || l.find(" s '" + label + "' ") == std::string::npos) continue;
            const std::string row = l.substr(head.size(), l.find(' ', head.size()) - head.size());
            return automation_test::cell_value(lines, "Caldrix Report!F" + row);
        }
        return {};
    }

    // Everything the window's test shows, exported under `name`.
    Shown shown(const std::string& name) {
        Shown s;
        s.results_and_export = IsWindowEnabled(ui_find_control(ID_FLICKER_VIEW_RESULTS)) &&
                               IsWindowEnabled(ui_find_control(ID_FLICKER_EXPORT));
        s.window_rows = list_text(ID_FLICKER_RESULTS, 5);
        s.incomplete_box = incomplete_box_painted();
        export_as(EXPORT_PDF, name + ".pdf");
        const auto pages = pdf_reading::pages((out_ / (name + "_ph1.pdf")).string());
        EXPECT_GE(pages.size(), 2u) << name;
        if (pages.size() >= 2) {
            for (const char* label : {"Phase1:", "D max", "T max", "DC max"})
                s.pdf.push_back(pdf_reading::line_with(pages[0], label));
            for (int n = 1; n <= g_flicker_settings.PLT; ++n) s.pdf.push_back(pdf_reading::numbered_row(pages[1], n));
        }
        export_as(EXPORT_EXCEL, name + ".xlsx");
        const std::string book = (out_ / (name + "_ph1.xlsx")).string();
        const auto lines = automation_test::read_back(book);
        for (const char* label : {"Results", "D max", "T max", "DC max"})
            s.workbook.push_back(report_value(lines, label));
        for (const std::string& l : lines)
            if (l.rfind("cell Flicker Results!", 0) == 0 && std::atoi(l.c_str() + l.find_first_of("0123456789")) >= 13)
                s.workbook.push_back(l);
        books_.push_back(book);
        export_as(EXPORT_TEXT, name + ".txt");
        s.text = file_lines(out_ / (name + ".txt"));
        return s;
    }

    // The stored test loaded into a closed window as the Welcome page loads it, and the window
    // opened on it, with the instrument reconnected or without it.
    void reopen(const std::string& file, bool reconnect) {
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        deliver_posted();
        ASSERT_FALSE(IsWindowVisible(ui_wizard_test_window()));
        ASSERT_EQ(testfile_load_harmonics_flicker(nullptr, file.c_str()), 1);
        g_test_from_file = true;
        reconnect_ = reconnect;
        std::thread connector;
        if (reconnect) connector = press_connect();
        ASSERT_TRUE(wizard_begin_test(true));
        if (connector.joinable()) connector.join();
        deliver_posted();
        EXPECT_EQ(g_analyser_link.connected != 0, reconnect);
    }

    fs::path out_;
    bool reconnect_ = false;
    std::vector<std::string> books_;  // the workbooks written, for the spreadsheet application to open
};

// A test whose filters were skipped, stopped in its second period: invalid and incomplete in the
// window and in every report, and so again once saved, closed and opened, with the instrument
// or without.
TEST_F(FlickerEndedEarly, AStoppedTestWithSkippedFiltersKeepsItsMarksThroughItsFile) {
    for (const bool reconnect : {false, true}) {
        SCOPED_TRACE(reconnect ? "reopened with the instrument" : "reopened without the instrument");
        begin(FILTERS_SKIP_BUTTON);
        stop_in_second_period();
        const int readings = list_rows(ID_FLICKER_TABLE);
        const std::vector<PstEntry>& periods = g_flicker_phase_data[0].pst_list;
        ASSERT_EQ(readings, periods[0].sample_count + periods[1].sample_count);
        const Shown live = shown("live");

        // Both periods listed, each marked invalid; the interrupted one's Plt never closed.
        ASSERT_EQ(live.window_rows.size(), 2u);
        for (const std::string& row : live.window_rows) EXPECT_NE(row.find("\tINVALID - "), std::string::npos) << row;
        EXPECT_EQ(live.window_rows[1].substr(live.window_rows[1].rfind('\t') + 1), "N/A");
        EXPECT_TRUE(live.incomplete_box);
        EXPECT_TRUE(live.results_and_export);
        ASSERT_EQ(live.pdf.size(), 7u);
        EXPECT_NE(live.pdf[0].find("Phase1: INVALID - "), std::string::npos) << live.pdf[0];
        // Period 1 shows its Plt, the interrupted period "N/A" for it; neither has a Plt limit.
        for (const int row : {4, 5}) {
            const std::string& line = live.pdf[static_cast<std::size_t>(row)];
            int na = 0;
            for (std::size_t at = line.find("N/A"); at != std::string::npos; at = line.find("N/A", at + 1)) ++na;
            EXPECT_EQ(na, row == 4 ? 1 : 2) << line;
            EXPECT_NE(line.find("INVALID - "), std::string::npos) << line;
            EXPECT_EQ(line.find("-1.0"), std::string::npos) << "no placeholder as a value: " << line;
        }
        EXPECT_EQ(live.pdf[6], "") << "no row for the period never begun";
        EXPECT_EQ(live.workbook[0].rfind("s 'Phase1: INVALID - ", 0), 0u) << live.workbook[0];

        // The text export: every reading of both periods, and each result marked, its open Plt "N/A".
        const std::vector<std::string>& text = live.text;
        const auto results = results_head(text);
        ASSERT_NE(results, text.end());
        EXPECT_EQ(results - text.begin(), 1 + readings + 1) << "the head, the readings and an empty line";
        const std::string second_period = "\t2" + std::string(9, ' ') + "\t";
        EXPECT_EQ(std::count_if(text.begin() + 1, text.begin() + 1 + readings,
                                [&](const std::string& l) { return l.find(second_period) != std::string::npos; }),
                  periods[1].sample_count)
            << "the interrupted period's readings";
        ASSERT_GE(text.end() - results, 3);
        for (int r = 1; r <= 2; ++r) EXPECT_NE(results[r].find("\"INVALID - "), std::string::npos) << results[r];
        EXPECT_NE(results[2].find("\tN/A\t6.50000e-01"), std::string::npos) << results[2];

        const std::string file = (out_ / "stopped.vavozo").string();
        export_as(EXPORT_TEST_FILE, "stopped.vavozo");
        reopen(file, reconnect);
        EXPECT_EQ(list_rows(ID_FLICKER_TABLE), readings);
        const Shown reopened = shown("reopened");
        EXPECT_EQ(marks(reopened.window_rows), marks(live.window_rows));
        EXPECT_EQ(reopened.incomplete_box, live.incomplete_box);
        EXPECT_EQ(reopened.results_and_export, live.results_and_export);
        EXPECT_EQ(marks(reopened.pdf), marks(live.pdf));
        EXPECT_EQ(marks(reopened.workbook), marks(live.workbook));
        EXPECT_EQ(marks(reopened.text), marks(live.text));
        const std::string png =
            pdf_reading::png_path(reconnect ? "flicker_stopped_reopened_connected" : "flicker_stopped_reopened");
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), png));
        close_flicker_window();
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// Cancel at the filter wait: nothing was measured, so Export offers only what there was before,
// the inrush results alone where there are some.
TEST_F(FlickerEndedEarly, AStartAbandonedAtItsFilterWaitLeavesOnlyWhatWasThereToExport) {
    for (const bool inrush : {false, true}) {
        SCOPED_TRACE(inrush ? "with inrush results" : "without inrush results");
        g_inrush_summary = InrushSummary{};
        if (inrush) {
            g_inrush_summary.test_count = 3;
            g_inrush_summary.highest_test[0] = 2;
        }
        begin(FILTERS_CANCEL_BUTTON);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, "Filtering Cancelled");
        EXPECT_EQ(g_flicker_run_state, FLICKER_IDLE);
        EXPECT_EQ(IsWindowEnabled(ui_find_control(ID_FLICKER_EXPORT)) != FALSE, inrush);
        EXPECT_TRUE(IsWindowEnabled(ui_find_control(ID_FLICKER_INRUSH)));
        close_flicker_window();
    }
}

// The analyser never gave the Pst values and the engineer gave the download up: the phase was
// never judged, so no report judges it; its maxima read alike in the PDF and the workbook.
TEST_F(FlickerEndedEarly, APstDownloadGivenUpIsReportedWithoutResults) {
    sim::Fault garbled;
    garbled.kind = sim::FaultKind::replace;
    garbled.word = "IEC61000";
    garbled.text = "ERR";
    start_bench("supply mains\neut switching power=300 step=1200 rate=30\n", "ORVANTA,LMQ5531,1,2_170");
    bench->set_fault(0, garbled);
    flicker_settings(KIND_FLICKER_2013);
    g_flicker_filter_step = [](HWND) { return 0; };
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
    wait_until(finished);
    const auto asked = [](const auto& b) { return b.text == "Error Fetching results"; };
    ASSERT_NE(std::find_if(boxes.begin(), boxes.end(), asked), boxes.end());
    ASSERT_TRUE(IsWindowEnabled(ui_find_control(ID_FLICKER_EXPORT))) << "the readings can be exported";

    const Shown s = shown("unfetched");
    EXPECT_TRUE(s.window_rows.empty()) << "no period is judged in the window";
    ASSERT_EQ(s.pdf.size(), 6u);
    EXPECT_NE(s.pdf[0].find("Phase1: NO RESULTS"), std::string::npos) << s.pdf[0];
    for (const int row : {4, 5}) {
        const std::string& line = s.pdf[static_cast<std::size_t>(row)];
        EXPECT_NE(line.find("NO RESULTS"), std::string::npos) << line;
        EXPECT_EQ(line.find("-1.0"), std::string::npos) << "no placeholder as a Pst: " << line;
    }
    EXPECT_EQ(s.workbook[0], "s 'Phase1: NO RESULTS'");
    // The maxima as the workbook words them stand on the PDF's lines too.
    for (int k = 1; k <= 3; ++k) {
        const std::string& cell = s.workbook[static_cast<std::size_t>(k)];
        ASSERT_EQ(cell.rfind("s '", 0), 0u) << cell;
        const std::string number = cell.substr(3, cell.find(' ', 3) - 3);
        if (k == 1) {
            EXPECT_NE(number.find_first_of("123456789"), std::string::npos) << "a measured D max: " << cell;
        }
        EXPECT_NE(s.pdf[static_cast<std::size_t>(k)].find(number.substr(0, number.find_first_not_of("0123456789."))),
                  std::string::npos)
            << s.pdf[static_cast<std::size_t>(k)] << " against " << cell;
    }
    const auto results = results_head(s.text);
    ASSERT_GE(s.text.end() - results, 3);
    for (int r = 1; r <= 2; ++r) {
        EXPECT_NE(results[r].find("\"NO RESULTS\"\tN/A\t"), std::string::npos) << results[r];
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

} // namespace
