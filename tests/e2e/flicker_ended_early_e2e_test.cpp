// Flicker tests that end before their time, or never start, against the bench's analyser: the
// marks a stopped test carries through its file into the window and every report, a period cut
// short or left without a Pst, a stored test reopened as it ended, what a start abandoned at its
// filter wait leaves to export, the reports of a Pst download given up, results that mean
// nothing: no supply measured, or a filter wait skipped for the inrush test beside the run; each
// period's row judged on what it shows, one status wherever it stands; the Real Time view of a test
// ended; and a one-period Plt beside its Pst.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/neighbour_services.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "graphs/flicker_graph_state.h"
#include "graphs/flicker_graphs.h"
#include "graphs/harm_graph_state.h"
#include "panes/inrush_data.h"
#include "panes/inrush_window.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "testrun/export_dialogs.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/harm_run.h"
#include "testrun/processing_filters.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/platform/gdi_canvas.h"
#include "tests/support/texts_drawn.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using test_window_bench::FILTERS_CANCEL_BUTTON;
using test_window_bench::FILTERS_SKIP_BUTTON;
using test_window_bench::press_filters_button;

constexpr std::uint64_t kEarlyEndDeadlineMs = 90000;
// A Pst period of one minute takes three seconds.
constexpr double kPeriodScale = 20.0;
constexpr const char* kEarlyEndLab = "supply mains\neut switching power=1000 step=100 rate=1\n";
// A load whose changes fail Pst, as the engineer saw it fail.
constexpr const char* kFailingLab = "supply mains\neut switching power=1000 step=1500 rate=60\n";
// Smaller steps: a load that passes Pst and Plt; and one near the limits, whose Pst (with digits
// past the analyser's five printed) fails on one phase, while on three phases it passes in every
// period and the closed window's Plt fails.
constexpr const char* kPassingLab = "supply mains\neut switching power=1000 step=600 rate=60\n";
constexpr const char* kMarginalLab = "supply mains\neut switching power=1000 step=1400 rate=60\n";
constexpr const char* kAnalyser = "ORVANTA,LMQ5531,1,2_170";
constexpr int kConnectButton = 1027;
// The outline of the "Incomplete Test" box and of the verdict box on the IFS graph.
constexpr COLORREF kBoxOutline = RGB(250, 0, 0);
// A verdict neither passed nor failed, as the Real Time result shows it.
constexpr COLORREF kUndecidedPurple = RGB(112, 48, 160);
// The band colours of a judged value.
constexpr COLORREF kPassGreen = RGB(100, 255, 100);
constexpr COLORREF kWarningAmber = RGB(255, 200, 50);
constexpr COLORREF kFailRed = RGB(255, 100, 100);

// What a test shows its readers: the window's Pst results, the PDF's verdict, maxima and data rows,
// the workbook's verdict, maxima and results table, and the text export.
struct Shown {
    bool results_and_export = false;  // the window offers its Results view and Export
    std::vector<std::string> window_rows;
    bool incomplete_box = false;
    bool verdict_box = false;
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
wizard_test::AnsweredThread press_connect() {
    return wizard_test::AnsweredThread([] {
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
        g_inrush_filter_step = nullptr;
        g_inrush_cycle = InrushCycle{};
        g_inrush_ended_test = 0;
        g_inrush_summary = InrushSummary{};
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
        g_test_from_file = false;
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    static bool finished() { return g_flicker_run_state == FLICKER_FINISHED && !g_flicker_measure.thread; }

    // The deadline is real time, whatever the program's clock runs at.
    template <typename Condition>
    static void wait_until(Condition done) {
        Fixture::wait_until(done, static_cast<std::uint64_t>(kEarlyEndDeadlineMs * platform::time_scale()));
    }

    // A single-phase test of three ten-second periods begun, its filter wait answered with `button`.
    void begin(int button) {
        start_bench(kEarlyEndLab, kAnalyser);
        flicker_settings(KIND_FLICKER_2013);
        g_flicker_settings.PLT = 3;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        wizard_test::AnsweredThread presser = press_filters_button(button);
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
        presser.join();
    }

    // A test of `periods` one-minute periods of `kind` against the bench's `lab`, begun with its
    // filter wait passed; a minute takes three seconds.
    void start_minute_periods(const char* lab, int kind, int periods) {
        start_bench(lab, kAnalyser, "", kPeriodScale);
        flicker_settings(kind);
        g_flicker_settings.PLT = periods;
        g_flicker_settings.Minutes = 1.0f;
        start_with_filters_passed();
    }

    // Opens the window on the settings in force and presses Start; the filter wait passes.
    void start_with_filters_passed() {
        g_flicker_filter_step = [](HWND) { return static_cast<int>(FILTERS_PASSED); };
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
    }

    // Stops the running test a few readings into its `period` (from 1); the stop is confirmed.
    void stop_in_period(int period) {
        ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING);
        wait_until([period] {
            const FlickerPhaseData& d = g_flicker_phase_data[0];
            const auto running = static_cast<std::size_t>(period - 1);
            return d.current_period == period - 1 && d.pst_list.size() > running && d.pst_list[running].sample_count >= 3;
        });
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
        wait_until(finished);
    }
    void stop_in_second_period() { stop_in_period(2); }

    // Exports the window's test as `target` into `name` through the test window's choice, the
    // reports for the phases whose bits `phases` holds.
    void export_as(int target, const std::string& name, int phases = 1) {
        g_export_options = ExportOptions{};
        g_export_options.phases = phases;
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

    // One switching of the inrush window over a short cycle, its filter wait ending in `filters`;
    // the window then closed with the switching kept.
    void one_inrush_switching(int filters) {
        static int inrush_filters = 0;
        inrush_filters = filters;
        g_inrush_cycle.length_ms = 8000;
        g_inrush_filter_step = [](CountdownTimer*) { return inrush_filters; };
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_INRUSH, 0);
        ASSERT_TRUE(IsWindowVisible(ui_inrush_window()));
        SendMessageA(ui_inrush_window(), WM_COMMAND, ID_INRUSH_START, 0);
        wait_until([] { return g_inrush_ended_test == 1 && !g_inrush_run.thread; });
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return (request.type & MB_YESNOCANCEL) == MB_YESNOCANCEL ? IDNO : IDYES;
        });
        SendMessageA(ui_inrush_window(), WM_CLOSE, 0, 0);
        deliver_posted();
        ASSERT_FALSE(IsWindowVisible(ui_inrush_window()));
        ASSERT_EQ(g_inrush_summary.test_count, 1);
    }

    // Which boxes the IFS graph of the shown phase paints: the "Incomplete Test" box at its top
    // left, the verdict box at its top right.
    struct IfsBoxes {
        bool incomplete = false, verdict = false;
    };
    static IfsBoxes ifs_boxes_painted() {
        constexpr int kWidth = 1000, kHeight = 560;
        const RECT area{0, 0, kWidth, kHeight};
        gdi_test::Canvas canvas(kWidth, kHeight);
        canvas.clear(gdi_test::k_black);
        flicker_paint_ifs(canvas.dc(), &area);
        const auto outline = [&canvas](int from_x, int to_x) {
            int n = 0;
            for (int y = 30; y < 70; ++y)
                for (int x = from_x; x < to_x; ++x) n += GetPixel(canvas.dc(), x, y) == kBoxOutline;
            return n;
        };
        return IfsBoxes{outline(110, 330) > 40, outline(kWidth / 2, kWidth) > 40};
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
        const IfsBoxes boxes = ifs_boxes_painted();
        s.incomplete_box = boxes.incomplete;
        s.verdict_box = boxes.verdict;
        export_as(EXPORT_PDF, name + ".pdf");
        const std::string pdf = (out_ / (name + "_ph1.pdf")).string();
        const auto pages = pdf_reading::pages(pdf);
        EXPECT_GE(pages.size(), 2u) << name;
        if (pages.size() >= 2) {
            // The verdict as its reader reads it, on one line or fitted on two.
            s.pdf.push_back(pdf_reading::results_band_text(pdf_reading::page_words(pdf).at(0)));
            for (const char* label : {"D max", "T max", "DC max"}) s.pdf.push_back(pdf_reading::line_with(pages[0], label));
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
        wizard_test::AnsweredThread connector;
        if (reconnect) connector = press_connect();
        ASSERT_TRUE(wizard_begin_test(true));
        if (connector.joinable()) connector.join();
        deliver_posted();
        EXPECT_EQ(g_analyser_link.connected != 0, reconnect);
    }

    // The Real Time view of a phase as it paints: its pixels hold every value and colour.
    static std::vector<unsigned char> realtime_picture(int phase) {
        const int shown = g_shown_phase;
        g_shown_phase = phase;
        constexpr int kHeight = 300;
        const RECT area{0, 0, kPictureWidth, kHeight};
        gdi_test::Canvas canvas(kPictureWidth, kHeight);
        canvas.clear(gdi_test::k_black);
        flicker_paint_realtime(canvas.dc(), &area);
        g_shown_phase = shown;
        return canvas.pixels().bytes;
    }
    static std::vector<std::vector<unsigned char>> realtime_pictures() {
        std::vector<std::vector<unsigned char>> pictures;
        for (int p = 0; p < flicker_phase_count(g_test_kind); ++p) pictures.push_back(realtime_picture(p));
        return pictures;
    }

    // A Real Time value tile of a picture as its reader sees it: unjudged (black, no band colour)
    // or not, and the hint it gives.
    struct RealtimeTile {
        bool unjudged = false;
        std::string hint;
    };
    static constexpr int kPstTile = 5, kPltTile = 6, kDmaxTile = 8, kDcTile = 9, kTmaxTile = 10, kResultTile = 11,
                         kPictureWidth = 640;
    static constexpr int kJudgedTiles[] = {kPstTile, kPltTile, kDmaxTile, kDcTile, kTmaxTile};
    // The Table's PST, PLT, Dmax, Dc and Tmax columns.
    static constexpr int kJudgedColumns[] = {8, 9, 11, 12, 13};
    static constexpr int kTableView = ID_FLICKER_VIEW_FIRST + 3;
    // The fill of a Real Time value tile, read inside its top left corner.
    static COLORREF tile_fill(const std::vector<unsigned char>& picture, int cell) {
        const RECT& r = g_realtime_value_rects[cell];
        const std::size_t at = (static_cast<std::size_t>(r.top + 2) * kPictureWidth + r.left + 2) * 4;
        return at + 2 < picture.size() ? RGB(picture[at + 2], picture[at + 1], picture[at]) : RGB(0, 0, 0);
    }
    static RealtimeTile realtime_tile(const std::vector<unsigned char>& picture, int cell) {
        const RECT& r = g_realtime_value_rects[cell];
        const auto x = static_cast<std::size_t>(r.left + 2), y = static_cast<std::size_t>(r.top + 2);
        const std::size_t at = (y * kPictureWidth + x) * 4;
        const bool black = at + 2 < picture.size() && picture[at] == 0 && picture[at + 1] == 0 && picture[at + 2] == 0;
        return {black, g_flicker_cells[static_cast<std::size_t>(12 + cell)].text};
    }

    // The Real Time view of a phase as its reader reads it: each value tile's words as drawn, its
    // fill and its hint.
    struct RealtimeView {
        std::vector<std::string> values;
        std::vector<COLORREF> fills;
        std::vector<std::string> hints;
    };
    static RealtimeView realtime_view(int phase) {
        texts_drawn::Listener heard;
        const std::vector<unsigned char> picture = realtime_picture(phase);
        // The labels are drawn first, then the values in the same order.
        const std::vector<std::string> drawn = heard.texts();
        RealtimeView view;
        EXPECT_TRUE(drawn.size() == 22 || drawn.size() == 24) << drawn.size() << " lines drawn";
        const std::size_t tiles = drawn.size() / 2;
        for (std::size_t i = 0; i < tiles; ++i) {
            view.values.push_back(drawn[tiles + i]);
            view.fills.push_back(tile_fill(picture, static_cast<int>(i)));
            view.hints.push_back(g_flicker_cells[12 + i].text);
        }
        return view;
    }
    // A tile's number as its reader takes it: "549.82 m" is 0.54982, "1.23456%" 1.23456.
    static double tile_number(const std::string& text) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str()) return std::nan("");
        while (*end == ' ') ++end;
        if (*end == 'm') return value * 1e-3;
        if (*end == 'u') return value * 1e-6;
        if (*end == 'k') return value * 1e3;
        return value;
    }
    // The band colour the engineer reads a judged value in: pass up to the first bound, warning up
    // to the second, fail above.
    static COLORREF band_of(double value, double pass_bound, double warning_bound) {
        return value <= pass_bound ? kPassGreen : value <= warning_bound ? kWarningAmber : kFailRed;
    }

    // The colour the Table gives a cell of a row, as the list asks its window for it when it paints.
    static COLORREF table_cell_colour(int row, int column) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = ui_find_control(ID_FLICKER_TABLE);
        draw.nmcd.hdr.idFrom = ID_FLICKER_TABLE;
        draw.nmcd.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        draw.iSubItem = column;
        SendMessageA(ui_wizard_test_window(), WM_NOTIFY, ID_FLICKER_TABLE, reinterpret_cast<LPARAM>(&draw));
        return draw.clrTextBk;
    }

    // Phase 1 measured no supply: neither its Real Time tiles nor any Table row give a judged value
    // a band's colour; the tiles are left plain, saying why.
    static void expect_unsupplied_unjudged() {
        const RealtimeView view = realtime_view(0);
        ASSERT_GE(view.values.size(), 11u);
        for (const int tile : kJudgedTiles) {
            EXPECT_EQ(view.fills[static_cast<std::size_t>(tile)], RGB(0, 0, 0)) << "tile " << tile;
            const std::string& hint = view.hints[static_cast<std::size_t>(tile)];
            EXPECT_TRUE(hint.find("no supply") != std::string::npos || hint.find("Not available") != std::string::npos)
                << hint;
        }
        const int rows = list_rows(ID_FLICKER_TABLE);
        ASSERT_GT(rows, 0);
        std::vector<std::string> coloured;
        for (int row = 0; row < rows; ++row)
            for (const int column : kJudgedColumns)
                if (table_cell_colour(row, column) != RGB(255, 255, 255))
                    coloured.push_back("row " + std::to_string(row + 1) + " column " + std::to_string(column));
        EXPECT_EQ(coloured, std::vector<std::string>{}) << "of " << rows << " rows";
    }

    // The run's clock as the window shows it: the test's and the period's elapsed seconds, and the
    // period count ("2 / 3").
    struct RunClock {
        int test_s = 0;
        int period_s = 0;
        std::string count;
    };
    static RunClock run_clock() {
        const auto seconds = [](int id) {
            char text[96] = {};
            GetWindowTextA(ui_find_control(id), text, sizeof text);
            int d = 0, h = 0, m = 0, sec = 0;
            std::sscanf(text, "%d:%d:%d:%d", &d, &h, &m, &sec);
            return ((d * 24 + h) * 60 + m) * 60 + sec;
        };
        char count[32] = {};
        GetWindowTextA(ui_find_control(17652), count, sizeof count);
        return {seconds(17648), seconds(17650), count};
    }

    // A reopened test's clock is worked out from its readings' stamps: within a reading or two of
    // the live one, rounded up to whole seconds.
    static void expect_clock_as_live(const RunClock& reopened, const RunClock& live) {
        EXPECT_EQ(reopened.count, live.count);
        EXPECT_GT(reopened.test_s, 0);
        EXPECT_NEAR(reopened.test_s, live.test_s, 2);
        EXPECT_NEAR(reopened.period_s, live.period_s, 2);
    }

    // One Pst results row as its reader reads it: the status and the Pst and Plt cells, each
    // "N/A" or a number, and on the reports the limits beside them.
    struct ResultRow {
        std::string status, pst, plt, pst_limit, plt_limit;
    };
    // The rows of the window, the PDF, the workbook and the text export, with the verdict the PDF
    // and the workbook give the phase.
    struct Reported {
        std::vector<ResultRow> window, pdf, workbook, text;
        std::string pdf_verdict, workbook_verdict;
    };

    static std::vector<std::string> split(const std::string& line, char by) {
        std::vector<std::string> cells;
        std::stringstream in(line);
        for (std::string cell; std::getline(in, cell, by);) cells.push_back(cell);
        return cells;
    }
    static std::string trimmed(std::string text) {
        text.erase(0, text.find_first_not_of(" \"'"));
        text.erase(text.find_last_not_of(" \"'") + 1);
        return text;
    }
    // A workbook cell's value as its reader sees it: "s 'N/A'" reads N/A, "n 1.5" reads 1.5.
    static std::string book_cell(const std::vector<std::string>& lines, const std::string& cell) {
        const std::string v = automation_test::cell_value(lines, "Flicker Results!" + cell);
        return v.size() > 2 ? trimmed(v.substr(2)) : v;
    }

    Reported reported(const Shown& s, int periods) {
        Reported r;
        for (const std::string& row : s.window_rows) {
            const auto c = split(row, '\t');
            r.window.push_back({c.at(2), c.at(3), c.at(4), "", ""});
        }
        r.pdf_verdict = s.pdf.empty() ? "" : trimmed(s.pdf[0].substr(s.pdf[0].find("Phase1:")));
        for (int i = 0; i < periods && 4 + i < static_cast<int>(s.pdf.size()); ++i) {
            std::stringstream words(s.pdf[static_cast<std::size_t>(4 + i)]);
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            if (w.size() < 9) continue;
            std::string status;
            for (std::size_t k = 8; k < w.size(); ++k) status += (k > 8 ? " " : "") + w[k];
            r.pdf.push_back({status, w[4], w[6], w[5], w[7]});
        }
        r.workbook_verdict = s.workbook.empty() ? "" : trimmed(s.workbook[0].substr(1));
        for (int i = 0; i < periods; ++i) {
            const std::string row = std::to_string(13 + i);
            if (book_cell(s.workbook, "A" + row).empty()) break;
            r.workbook.push_back({book_cell(s.workbook, "B" + row), book_cell(s.workbook, "I" + row),
                                  book_cell(s.workbook, "K" + row), book_cell(s.workbook, "J" + row),
                                  book_cell(s.workbook, "L" + row)});
        }
        const auto head = results_head(s.text);
        for (auto line = head == s.text.end() ? head : head + 1; line != s.text.end() && !line->empty(); ++line) {
            const auto c = split(*line, '\t');
            if (c.size() < 7) break;
            r.text.push_back({trimmed(c[2]), c[3], c[5], c[4], c[6]});
        }
        return r;
    }

    // Every place shows each period alike: a Pst and a Plt where the others do, "N/A" where they
    // do, and a period without a Pst unjudged; every report gives a limit where the others do, and
    // every row one status; the PDF and the workbook give the phase one verdict.
    static void expect_alike(const Reported& r, int periods) {
        ASSERT_EQ(r.window.size(), static_cast<std::size_t>(periods));
        ASSERT_EQ(r.pdf.size(), r.window.size());
        ASSERT_EQ(r.workbook.size(), r.window.size());
        ASSERT_EQ(r.text.size(), r.window.size());
        const auto na = [](const std::string& cell) { return cell == "N/A"; };
        for (std::size_t i = 0; i < r.window.size(); ++i) {
            SCOPED_TRACE("period " + std::to_string(i + 1));
            for (const auto* place : {&r.pdf, &r.workbook, &r.text}) {
                EXPECT_EQ(na((*place)[i].pst), na(r.window[i].pst)) << (*place)[i].pst << " against " << r.window[i].pst;
                EXPECT_EQ(na((*place)[i].plt), na(r.window[i].plt)) << (*place)[i].plt << " against " << r.window[i].plt;
                if (!na(r.window[i].pst) && !na((*place)[i].pst)) {
                    EXPECT_NEAR(std::stod((*place)[i].pst), std::stod(r.window[i].pst), 1e-4);
                }
            }
            for (const auto* place : {&r.workbook, &r.text}) {
                EXPECT_EQ(na((*place)[i].pst_limit), na(r.pdf[i].pst_limit)) << (*place)[i].pst_limit;
                EXPECT_EQ(na((*place)[i].plt_limit), na(r.pdf[i].plt_limit)) << (*place)[i].plt_limit;
            }
            const bool unjudged = na(r.window[i].pst);
            for (const auto* place : {&r.window, &r.pdf, &r.workbook, &r.text})
                EXPECT_EQ((*place)[i].status.find("NO") != std::string::npos, unjudged) << (*place)[i].status;
            // One status for the row wherever it stands.
            EXPECT_EQ(r.window[i].status, r.pdf[i].status);
            EXPECT_EQ(r.workbook[i].status, "Phase1: " + r.pdf[i].status);
            EXPECT_EQ(r.text[i].status, r.pdf[i].status);
        }
        EXPECT_EQ(r.workbook_verdict, r.pdf_verdict);
    }

    // The Table's rows of a phase, each its cells.
    static std::vector<std::vector<std::string>> table_rows(int phase) {
        std::vector<std::vector<std::string>> rows;
        for (const std::string& row : list_text(ID_FLICKER_TABLE, 14)) {
            std::vector<std::string> cells = split(row, '\t');
            if (cells.size() == 14 && cells[1] == std::to_string(phase + 1)) rows.push_back(std::move(cells));
        }
        return rows;
    }

    // The first number in `text` from `at` on; NaN when there is none.
    static double first_number(const std::string& text, std::size_t at = 0) {
        static const std::regex number("-?[0-9]+\\.[0-9]+");
        std::smatch m;
        const std::string rest = at < text.size() ? text.substr(at) : std::string();
        return std::regex_search(rest, m, number) ? std::stod(m.str()) : std::nan("");
    }
    static double number_after(const std::string& text, const std::string& label) {
        const std::size_t at = text.find(label);
        return at == std::string::npos ? std::nan("") : first_number(text, at + label.size());
    }

    // dmax, dc and Tmax of a phase as its reader finds them.
    struct Maxima {
        double dmax = 0.0, dc = 0.0, tmax = 0.0;
    };
    static constexpr double kPrinted = 6e-5;  // four decimals printed against five, or a reading's own
    static void expect_values(const Maxima& shown, const Maxima& measured, const std::string& where) {
        EXPECT_NEAR(shown.dmax, measured.dmax, kPrinted) << where << ": dmax";
        EXPECT_NEAR(shown.dc, measured.dc, kPrinted) << where << ": dc";
        EXPECT_NEAR(shown.tmax, measured.tmax, kPrinted) << where << ": Tmax";
    }

    // A test whose load's steady change passed 3.3 % in every phase fails on dc in the window and
    // in every report, each phase beside the dc, dmax and Tmax its readings showed: the largest the
    // Table lists for it, which its last reading listed still shows. Each phase has its PDF; the
    // workbook, one phase's code as the others', is read for phase 1. The reports' lines go to
    // `lines`, to set beside those of the test reopened.
    void expect_failed_on_dc_as_measured(int phases, const std::string& name, std::vector<std::string>& lines) {
        export_as(EXPORT_PDF, name + ".pdf", (1 << phases) - 1);
        export_as(EXPORT_EXCEL, name + ".xlsx");
        export_as(EXPORT_TEXT, name + ".txt");
        const std::vector<std::string> text = file_lines(out_ / (name + ".txt"));
        const auto results = results_head(text);
        const std::vector<std::string> window_rows = list_text(ID_FLICKER_RESULTS, 5);
        for (int p = 0; p < phases; ++p) {
            const std::string phase = std::to_string(p + 1);
            SCOPED_TRACE(name + ", phase " + phase);
            const std::string failed = "Phase" + phase + ": FAIL DC";
            const auto rows = table_rows(p);
            if (rows.empty()) {
                ADD_FAILURE() << "no readings listed";
                continue;
            }
            Maxima measured;
            for (const auto& row : rows) {
                measured.dmax = std::max(measured.dmax, std::stod(row[11]));
                measured.dc = std::max(measured.dc, std::stod(row[12]));
                measured.tmax = std::max(measured.tmax, std::stod(row[13]));
            }
            EXPECT_GT(measured.dc, 3.3) << "the load's steady change";
            expect_values({std::stod(rows.back()[11]), std::stod(rows.back()[12]), std::stod(rows.back()[13])},
                          measured, "the last reading listed");

            // The window: the period's row and the phase's verdict.
            const auto row = std::find_if(window_rows.begin(), window_rows.end(), [&](const std::string& r) {
                const auto c = split(r, '\t');
                return c.size() == 5 && c[1] == phase;
            });
            ASSERT_NE(row, window_rows.end());
            EXPECT_EQ(split(*row, '\t')[2], "FAIL DC");
            EXPECT_EQ(flicker_verdict_box_text(p), failed);

            // The PDF: the verdict beside the maxima, and the period's row.
            const std::string pdf = (out_ / (name + "_ph" + phase + ".pdf")).string();
            const auto pages = pdf_reading::pages(pdf);
            ASSERT_GE(pages.size(), 2u);
            const std::string verdict = pdf_reading::results_band_text(pdf_reading::page_words(pdf).at(0));
            EXPECT_NE(verdict.find(failed), std::string::npos) << verdict;
            const std::string maxima[] = {pdf_reading::line_with(pages[0], "D max"),
                                          pdf_reading::line_with(pages[0], "T max"),
                                          pdf_reading::line_with(pages[0], "DC max")};
            expect_values({number_after(maxima[0], "D max"), number_after(maxima[2], "DC max"),
                           number_after(maxima[1], "T max")},
                          measured, "the PDF's maxima");
            const std::string pdf_row = pdf_reading::numbered_row(pages[1], 1);
            std::stringstream words(pdf_row);
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            ASSERT_GE(w.size(), 4u) << pdf_row;
            expect_values({first_number(w[2]), first_number(w[1]), first_number(w[3])}, measured, "the PDF's row");
            EXPECT_NE(pdf_row.find("FAIL DC"), std::string::npos) << pdf_row;
            lines.insert(lines.end(), {verdict, maxima[0], maxima[1], maxima[2], pdf_row});

            // The text export: the phase's last reading and its verdict.
            const auto last = std::find_if(std::make_reverse_iterator(results), text.rend(), [&](const std::string& l) {
                const auto c = split(l, '\t');
                return c.size() == 15 && trimmed(c[2]) == phase;
            });
            ASSERT_NE(last, text.rend());
            const auto c = split(*last, '\t');
            expect_values({std::stod(c[12]), std::stod(c[13]), std::stod(c[14])}, measured, "the text's last reading");
            const auto verdict_line = std::find_if(results, text.end(), [&](const std::string& l) {
                const auto v = split(l, '\t');
                return v.size() >= 3 && trimmed(v[1]) == phase;
            });
            ASSERT_NE(verdict_line, text.end());
            EXPECT_EQ(trimmed(split(*verdict_line, '\t')[2]), "FAIL DC");
            lines.push_back(*last);
            lines.push_back(*verdict_line);

            // The workbook: the verdict beside the maxima, and the period's row.
            if (p > 0) continue;
            const std::string book = (out_ / (name + "_ph" + phase + ".xlsx")).string();
            const auto cells = automation_test::read_back(book);
            EXPECT_EQ(report_value(cells, "Results"), "s '" + failed + "'");
            expect_values({first_number(report_value(cells, "D max")), first_number(report_value(cells, "DC max")),
                           first_number(report_value(cells, "T max"))},
                          measured, "the workbook's maxima");
            EXPECT_EQ(book_cell(cells, "B13"), failed);
            expect_values({std::stod(book_cell(cells, "F13")), std::stod(book_cell(cells, "E13")),
                           std::stod(book_cell(cells, "H13"))},
                          measured, "the workbook's row");
            for (const char* label : {"Results", "D max", "T max", "DC max"}) lines.push_back(report_value(cells, label));
            for (const char* cell : {"B13", "E13", "F13", "H13"}) lines.push_back(book_cell(cells, cell));
        }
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
        // Period 1 shows its Plt, the interrupted period "N/A" for its Pst and Plt; neither has a Plt limit.
        for (const int row : {4, 5}) {
            const std::string& line = live.pdf[static_cast<std::size_t>(row)];
            int na = 0;
            for (std::size_t at = line.find("N/A"); at != std::string::npos; at = line.find("N/A", at + 1)) ++na;
            EXPECT_EQ(na, row == 4 ? 1 : 3) << line;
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
        EXPECT_NE(results[2].find("\"INVALID - NO RESULTS\"\tN/A\t1.00000e+00\tN/A\tN/A"), std::string::npos)
            << "the period cut short, unjudged and without a Plt limit as on the other reports: " << results[2];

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

// A test stopped in its first or in a later period follows one rule in the window and in every
// report: the period cut short has no Pst and is not judged, a Plt the window does not show no
// report shows, and the stop marks the verdict. What it measured can be saved, and the stored test
// reopens finished, its Real Time view, clock and results as at the end of its run.
TEST_F(FlickerEndedEarly, AStoppedTestIsReportedAlikeEverywhereAndReopensAsItEnded) {
    struct Case {
        const char* name;
        int stopped_in;
        bool plt_ignored;
    };
    static constexpr Case kCases[] = {{"stopped in its first period", 1, false},
                                      {"stopped in its second period, its Plt ignored", 2, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        start_bench(kFailingLab, kAnalyser);
        flicker_settings(KIND_FLICKER_2013);
        g_flicker_settings.PLT = 3;
        g_flicker_settings.IgnorePLT = c.plt_ignored ? SETTING_TICKED : SETTING_CLEAR;
        start_with_filters_passed();
        stop_in_period(c.stopped_in);
        const int readings = list_rows(ID_FLICKER_TABLE);
        ASSERT_GT(readings, 0);
        ASSERT_TRUE(IsWindowEnabled(ui_find_control(ID_FLICKER_EXPORT))) << "what was measured can be kept";
        const auto live_pictures = realtime_pictures();
        // The period cut short has no Pst or Plt in the Real Time view either: N/A, unjudged.
        for (const int tile : {kPstTile, kPltTile}) {
            const RealtimeTile shown_tile = realtime_tile(live_pictures[0], tile);
            EXPECT_TRUE(shown_tile.unjudged) << "tile " << tile;
            EXPECT_NE(shown_tile.hint.find("Not available"), std::string::npos) << shown_tile.hint;
        }
        // The stopped test's verdict stands in the Real Time view, neither a pass nor a failure,
        // saying why.
        EXPECT_EQ(tile_fill(live_pictures[0], kResultTile), kUndecidedPurple);
        const std::string& verdict_hint = g_flicker_cells[static_cast<std::size_t>(12 + kResultTile)].text;
        EXPECT_NE(verdict_hint.find("not every PST period was completed"), std::string::npos) << verdict_hint;
        const RunClock live_clock = run_clock();
        EXPECT_EQ(live_clock.count, std::to_string(c.stopped_in) + " / 3");
        const Shown live = shown(std::string("live") + std::to_string(c.stopped_in));
        const Reported r = reported(live, 3);
        expect_alike(r, c.stopped_in);
        // And on the graphs, in the words of every report.
        EXPECT_TRUE(live.verdict_box);
        EXPECT_EQ(flicker_verdict_box_text(0), r.pdf_verdict);
        const std::string look = "flicker_stopped_in_period_" + std::to_string(c.stopped_in);
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_IFS, 0);
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path(look + "_ifs")));
        const std::string pdf = (out_ / ("live" + std::to_string(c.stopped_in) + "_ph1.pdf")).string();
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 2, look + "_pdf_data"));
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 3, look + "_pdf_graph"));
        ASSERT_EQ(r.window.size(), static_cast<std::size_t>(c.stopped_in));
        EXPECT_EQ(r.window.back().pst, "N/A") << "the period cut short";
        EXPECT_EQ(r.window.back().plt, "N/A");
        for (std::size_t i = 0; i + 1 < r.window.size(); ++i) EXPECT_EQ(r.window[i].plt == "N/A", c.plt_ignored);
        EXPECT_EQ(r.pdf_verdict.rfind("Phase1: INVALID - ", 0), 0u) << r.pdf_verdict;
        if (c.stopped_in == 1) {
            EXPECT_EQ(r.pdf_verdict, "Phase1: INVALID - NO RESULTS");
        }
        const auto data_rows = results_head(live.text) - live.text.begin() - 2;
        EXPECT_EQ(data_rows, readings) << "the text export holds every reading";

        const std::string file = (out_ / "stopped.vavozo").string();
        export_as(EXPORT_TEST_FILE, "stopped.vavozo");
        ASSERT_TRUE(fs::exists(file));
        reopen(file, false);
        EXPECT_EQ(g_flicker_run_state, FLICKER_FINISHED);
        EXPECT_TRUE(IsWindowEnabled(ui_find_control(ID_FLICKER_VIEW_RESULTS)));
        EXPECT_EQ(list_rows(ID_FLICKER_TABLE), readings);
        EXPECT_TRUE(realtime_pictures() == live_pictures) << "the Real Time view as at the end of the run";
        expect_clock_as_live(run_clock(), live_clock);
        const Shown again = shown(std::string("reopened") + std::to_string(c.stopped_in));
        EXPECT_EQ(marks(again.window_rows), marks(live.window_rows));
        EXPECT_EQ(marks(again.pdf), marks(live.pdf));
        EXPECT_EQ(marks(again.workbook), marks(live.workbook));
        EXPECT_EQ(marks(again.text), marks(live.text));
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_FIRST, 0);
        const std::string png = pdf_reading::png_path("flicker_stopped_in_period_" + std::to_string(c.stopped_in) +
                                                      "_reopened_real_time");
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), png));
        close_flicker_window();
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// A three-phase test that failed, run to its end, saved and opened again: every phase's Real Time
// view shows its own last readings and results in their colours, and the clock the length and
// periods it ran.
TEST_F(FlickerEndedEarly, AReopenedTestShowsItsLastReadingsAndItsRunAsAtItsEnd) {
    start_bench(kFailingLab, kAnalyser);
    flicker_settings(KIND_FLICKER_2013_3PH);
    start_with_filters_passed();
    wait_until(finished);
    ASSERT_FALSE(g_flicker_cancelled);
    const auto live_pictures = realtime_pictures();
    EXPECT_EQ(g_flicker_cells[12 + 11].text, "PST/PLT Failed") << "the result in the fail colour";
    const RunClock live_clock = run_clock();
    EXPECT_EQ(live_clock.count, "2 / 2");
    // The end of a run lists the rows phase by phase, a stored test period by period.
    const auto sorted_rows = [] {
        std::vector<std::string> rows = marks(list_text(ID_FLICKER_RESULTS, 5));
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const std::vector<std::string> live_rows = sorted_rows();

    const std::string file = (out_ / "three_phases.vavozo").string();
    export_as(EXPORT_TEST_FILE, "three_phases.vavozo");
    reopen(file, false);
    EXPECT_TRUE(realtime_pictures() == live_pictures) << "each phase's Real Time view as at the end of the run";
    expect_clock_as_live(run_clock(), live_clock);
    EXPECT_EQ(sorted_rows(), live_rows);
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_FIRST, 0);
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(),
                                            pdf_reading::png_path("flicker_three_phases_reopened_real_time")));
}

// The load's steady change stays above 3.3 % to the end of the test's one period. The reading
// that tells the period has ended was taken in the analyser's next period: it stands for no
// period of the test, so each phase fails on the dc, dmax and Tmax its period's readings showed,
// in the window and every report, and so again once saved and reopened.
TEST_F(FlickerEndedEarly, ATestsLastPeriodIsJudgedAndReportedOnItsOwnReadings) {
    struct Case {
        const char* name;
        int kind;
        const char* lab;
        bool reopened;  // saved and reopened too: what is stored does not hang on the phase count
    };
    static constexpr Case kCases[] = {
        {"one_phase", KIND_FLICKER_2013, "supply mains\neut switching power=1000 step=4900 rate=5.5\n", true},
        {"three_phases", KIND_FLICKER_2013_3PH, "supply mains\neut switching power=1000 step=8000 rate=5.5\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        start_bench(c.lab, kAnalyser, "", kPeriodScale);
        flicker_settings(c.kind);
        g_flicker_settings.PLT = 1;
        g_flicker_settings.Minutes = 1.0f;
        g_flicker_settings.IgnorePLT = SETTING_TICKED;
        g_flicker_settings.IgnorePST = SETTING_TICKED;
        start_with_filters_passed();
        wait_until(finished);
        ASSERT_FALSE(g_flicker_cancelled);
        const int phases = flicker_phase_count(c.kind);
        std::vector<std::string> live, reopened;
        const std::string name = c.name;
        expect_failed_on_dc_as_measured(phases, name + "_live", live);
        books_.push_back((out_ / (name + "_live_ph1.xlsx")).string());
        for (const int page : {1, 2})
            EXPECT_TRUE(pdf_reading::render_page_to_look_at((out_ / (name + "_live_ph1.pdf")).string(), page,
                                                            "flicker_failed_dc_" + name + "_page" + std::to_string(page)));
        if (c.reopened) {
            const std::string file = (out_ / (name + ".vavozo")).string();
            export_as(EXPORT_TEST_FILE, name + ".vavozo");
            reopen(file, false);
            expect_failed_on_dc_as_measured(phases, name + "_reopened", reopened);
            EXPECT_EQ(reopened, live);
        }
        close_flicker_window();
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// A step past 3.3 % in one period of two: each period's row is judged on the readings of its own
// period, the dc, dmax and Tmax it shows, so only the row of the period with the step fails on dc,
// in the window at the end of the run, in the PDF, the workbook and the text export, and in the
// window of the test reopened; the phase fails on dc.
TEST_F(FlickerEndedEarly, EachPeriodIsJudgedOnItsOwnReadings) {
    struct Case {
        const char* name;
        const char* lab;
        int stepped;  // the period (from 0) whose readings measured the step
    };
    static constexpr Case kCases[] = {
        {"step_in_the_second", "supply mains\neut inrush power=4900 peak=1 on=15 off=0\n", 1},
        {"step_in_the_first", "supply mains\neut inrush power=4900 peak=1 on=4 off=0\n", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        start_bench(c.lab, kAnalyser, "", kPeriodScale);
        flicker_settings(KIND_FLICKER_2013);
        // A step a period fails on Pst too: the rows are judged on dmax, dc and Tmax alone.
        g_flicker_settings.IgnorePST = SETTING_TICKED;
        g_flicker_settings.IgnorePLT = SETTING_TICKED;
        start_with_filters_passed();
        wait_until(finished);
        ASSERT_FALSE(g_flicker_cancelled);
        const std::vector<PstEntry>& periods = g_flicker_phase_data[0].pst_list;
        ASSERT_GE(periods.size(), 2u);
        std::vector<std::string> statuses;
        for (std::size_t i = 0; i < 2; ++i) {
            const bool stepped = static_cast<int>(i) == c.stepped;
            EXPECT_EQ(flicker_period_maxima(periods[i]).dc > 3.3, stepped) << "period " << i + 1;
            statuses.push_back(stepped ? "FAIL DC" : "PASS");
        }

        const auto expect_rows = [&](const Reported& r) {
            ASSERT_EQ(r.window.size(), statuses.size());
            ASSERT_EQ(r.pdf.size(), statuses.size());
            ASSERT_EQ(r.workbook.size(), statuses.size());
            ASSERT_EQ(r.text.size(), statuses.size());
            for (std::size_t i = 0; i < statuses.size(); ++i) {
                SCOPED_TRACE("period " + std::to_string(i + 1));
                EXPECT_EQ(r.window[i].status, statuses[i]);
                EXPECT_EQ(r.pdf[i].status, statuses[i]);
                EXPECT_EQ(r.workbook[i].status, "Phase1: " + statuses[i]);
                EXPECT_EQ(r.text[i].status, statuses[i]);
            }
            EXPECT_EQ(r.pdf_verdict, "Phase1: FAIL DC");
            EXPECT_EQ(r.workbook_verdict, r.pdf_verdict);
        };
        const std::string live = std::string(c.name) + "_live";
        expect_rows(reported(shown(live), 2));
        EXPECT_TRUE(pdf_reading::render_page_to_look_at((out_ / (live + "_ph1.pdf")).string(), 2,
                                                        "flicker_periods_judged_" + std::string(c.name) + "_pdf_data"));

        const std::string file = (out_ / "periods.vavozo").string();
        export_as(EXPORT_TEST_FILE, "periods.vavozo");
        reopen(file, false);
        expect_rows(reported(shown(std::string(c.name) + "_reopened"), 2));
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_RESULTS, 0);
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(),
                                                pdf_reading::png_path("flicker_periods_judged_" + std::string(c.name) +
                                                                      "_reopened")));
        close_flicker_window();
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// Stopped in its second period: the first, completed, has the Pst the analyser gave it as it
// ended, which the Table shows in the reading that began the second; with one period behind it,
// its Plt is that same Pst in the window and every report.
TEST_F(FlickerEndedEarly, AStoppedTestsCompletedPeriodHasTheAnalysersPst) {
    start_minute_periods(kFailingLab, KIND_FLICKER_2013, 3);
    stop_in_period(2);
    // The Table's PST reads 0 until a period has ended, then that period's Pst.
    std::string given;
    for (const auto& row : table_rows(0))
        if (std::stod(row[8]) != 0.0) {
            given = row[8];
            break;
        }
    ASSERT_FALSE(given.empty()) << "the analyser gave the first period's Pst";
    const Reported r = reported(shown("stopped"), 3);
    expect_alike(r, 2);
    EXPECT_EQ(r.window[0].pst, given);
    EXPECT_EQ(r.window[0].plt, given);
    // Alike to the last digit each report prints (the PDF's Plt has three decimals).
    const auto printed_step = [](const std::string& number) {
        const std::size_t point = number.find('.');
        const std::size_t exponent = number.find('e');
        const auto decimals = static_cast<int>((exponent == std::string::npos ? number.size() : exponent) - point - 1);
        const double step = std::pow(10.0, -decimals);
        return exponent == std::string::npos ? step : step * std::pow(10.0, std::stoi(number.substr(exponent + 1)));
    };
    for (const auto* place : {&r.pdf, &r.workbook, &r.text}) {
        ASSERT_FALSE(place->empty());
        const std::string& pst = (*place)[0].pst;
        const std::string& plt = (*place)[0].plt;
        EXPECT_NEAR(std::stod(pst), std::stod(plt), std::max(printed_step(pst), printed_step(plt)) / 2 + 1e-12)
            << pst << " beside " << plt;
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// The analyser gave fewer Pst values than the periods run: the period without one reads N/A and
// is judged nowhere, the phase on the periods it has.
TEST_F(FlickerEndedEarly, APeriodTheAnalyserGaveNoPstForIsNotJudged) {
    sim::Fault one_value;
    one_value.kind = sim::FaultKind::replace;
    one_value.word = "IEC61000";
    one_value.text = "0.5";
    start_bench(kEarlyEndLab, kAnalyser);
    bench->set_fault(0, one_value);
    flicker_settings(KIND_FLICKER_2013);
    start_with_filters_passed();
    wait_until(finished);
    const Reported r = reported(shown("short_download"), 2);
    expect_alike(r, 2);
    ASSERT_EQ(r.window.size(), 2u);
    EXPECT_EQ(r.window[0].pst, "0.5000");
    EXPECT_EQ(r.window[1].pst, "N/A");
    EXPECT_EQ(r.window[1].status, "NO RESULTS");
    EXPECT_EQ(r.pdf_verdict, "Phase1: INVALID - PASS") << "judged on the period with a Pst; the results came short";
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// Zmax is worked out from what the test measured, the dc and dmax its reports print, never from a
// reading the analyser took after it: stopped a few readings into period 2, the newest reading is
// that period's fresh start. A load switching every 24 s fails dmax and dc; Pst and Plt are ignored,
// so Zmax is Zref x limit / measured of dc or dmax. Its footnote stands only under "PASS*"; a phase
// whose measured values bound no impedance is offered none.
TEST_F(FlickerEndedEarly, ZmaxIsWorkedOutFromTheMaximaTheReportsPrint) {
    // The reference impedance of a single-phase test: 0.4 + j0.25 ohm at 50 Hz.
    constexpr double kZref = 0.47169;
    constexpr double kDcLimit = 3.3, kDmaxLimit = 4.0;
    constexpr const char* kSlowSteps = "eut switching power=1000 step=8000 rate=2.5\n";
    struct Case {
        const char* name;
        const char* supply;
        int stopped_in;  // the period (from 1) a stop cut short; 0 for a test run to its end
        const char* verdict;
    } const cases[] = {
        {"zmax_stopped", "supply mains\n", 2, "Phase1: INVALID - FAIL DMAX"},
        {"zmax_completed", "supply mains\n", 0, "Phase1: PASS*"},
        // No source in use, its output off: nothing measured bounds an impedance.
        {"zmax_unsupplied", "device TQA30\nsupply source\n", 0, "Phase1: NO RESULTS"},
    };
    const auto collapsed = [](const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), " "); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        start_bench(std::string(c.supply) + kSlowSteps, kAnalyser, "", kPeriodScale);
        flicker_settings(KIND_FLICKER_HC_2017);
        g_flicker_settings.PLT = 2;
        g_flicker_settings.Minutes = 1.0f;
        g_flicker_settings.IgnorePST = g_flicker_settings.IgnorePLT = SETTING_TICKED;
        start_with_filters_passed();
        if (c.stopped_in > 0) stop_in_period(c.stopped_in);
        else wait_until(finished);
        EXPECT_EQ(flicker_verdict_box_text(0), c.verdict);
        const auto box = [this](const std::string& caption) {
            const auto asked = [&](const platform::MessageBoxRequest& b) { return b.caption == caption; };
            const auto found = std::find_if(boxes.begin(), boxes.end(), asked);
            return found == boxes.end() ? std::string() : found->text;
        };
        const Shown s = shown(c.name);
        ASSERT_GE(s.pdf.size(), 4u);
        const std::string pdf = (out_ / (std::string(c.name) + "_ph1.pdf")).string();
        const std::string pdf_page = collapsed(pdf_reading::pages(pdf).at(0));
        const auto book = automation_test::read_back((out_ / (std::string(c.name) + "_ph1.xlsx")).string());
        const auto book_note = std::find_if(book.begin(), book.end(), [](const std::string& l) {
            return l.find("The equipment shall only be connected") != std::string::npos;
        });
        const bool pdf_note = pdf_page.find("The equipment shall only be connected") != std::string::npos;
        if (std::string(c.supply) != "supply mains\n") {
            EXPECT_EQ(box("Calculate Zmax?"), "") << "no Zmax to offer";
            EXPECT_NE(box("Zmax").find("no Zmax can be calculated"), std::string::npos) << box("Zmax");
            EXPECT_FALSE(g_flicker_zmax_done[0]);
            EXPECT_FALSE(pdf_note);
            EXPECT_TRUE(book_note == book.end()) << *book_note;
            EXPECT_EQ(pdf_page.find("inf"), std::string::npos);
            close_flicker_window();
            continue;
        }
        // The maxima as the PDF and the workbook print them.
        const double dmax = number_after(s.pdf[1], "D max"), dc = number_after(s.pdf[3], "DC max");
        EXPECT_NEAR(first_number(s.workbook[1]), dmax, 1e-4);
        EXPECT_NEAR(first_number(s.workbook[3]), dc, 1e-4);
        ASSERT_GT(dc, kDcLimit) << s.pdf[3];
        ASSERT_GT(dmax, kDmaxLimit) << s.pdf[1];
        const double expected = kZref * std::min(kDcLimit / dc, kDmaxLimit / dmax);
        const std::string shown_box = box("Zmax");
        const double zmax = number_after(shown_box, "calculated as:");
        EXPECT_NEAR(zmax, expected, 6e-4) << shown_box << "; dc " << dc << ", dmax " << dmax;
        if (c.stopped_in > 0) {
            EXPECT_EQ(s.workbook[0], "s '" + std::string(c.verdict) + "'");
            EXPECT_FALSE(pdf_note) << "no star, no footnote: " << pdf_page;
            EXPECT_TRUE(book_note == book.end()) << *book_note;
        } else {
            EXPECT_TRUE(pdf_note) << pdf_page;
            ASSERT_NE(book_note, book.end());
            char ohms[32];
            std::snprintf(ohms, sizeof ohms, "lower than %0.3f Ohms", zmax);
            EXPECT_NE(pdf_page.find(ohms), std::string::npos) << pdf_page;
            EXPECT_NE(book_note->find(ohms), std::string::npos) << *book_note;
        }
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, c.name));
        close_flicker_window();
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// The analyser sends a Pst of 0 until its first period ends, and a running Plt until the whole Plt
// window has: neither is a result, so neither is judged, live or in the Table after the run, though
// the load fails Pst from the first seconds. The first period's Pst, once given, is.
TEST_F(FlickerEndedEarly, APstOrPltTheAnalyserHasNotGivenIsNotJudged) {
    start_minute_periods(kFailingLab, KIND_FLICKER_2013, 2);
    const auto readings_in = [](int period, int n) {
        return [period, n] {
            const FlickerPhaseData& d = g_flicker_phase_data[0];
            return finished() || (d.current_period == period && static_cast<int>(d.pst_list.size()) > period &&
                                  d.pst_list[static_cast<std::size_t>(period)].sample_count >= n);
        };
    };
    struct Live {
        int period;
        bool pst_judged;
    };
    for (const Live live : {Live{0, false}, Live{1, true}}) {
        SCOPED_TRACE("period " + std::to_string(live.period + 1));
        wait_until(readings_in(live.period, 3));
        ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING) << "a period lasts a few seconds";
        const RealtimeView view = realtime_view(0);
        ASSERT_GE(view.values.size(), 11u);
        EXPECT_GT(g_flicker_latest[0].pst0, 1.0) << "the load fails Pst from the start";
        const COLORREF pst_fill = view.fills[kPstTile];
        if (live.pst_judged) {
            EXPECT_EQ(pst_fill, kFailRed) << view.values[kPstTile];
        } else {
            EXPECT_EQ(pst_fill, RGB(0, 0, 0)) << view.values[kPstTile];
            EXPECT_EQ(view.hints[kPstTile],
                      "PST - Not judged: the analyser gives the first Pst when the first period ends");
        }
        EXPECT_EQ(view.fills[kPltTile], RGB(0, 0, 0)) << view.values[kPltTile];
        EXPECT_EQ(view.hints[kPltTile], "PLT - Not judged: the analyser gives the Plt when its Plt window closes");
        EXPECT_NE(view.fills[kDmaxTile], RGB(0, 0, 0)) << "what is measured from the start is judged";
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_FIRST, 0);
        const std::string picture = "flicker_not_given_period_" + std::to_string(live.period + 1);
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path(picture)));
    }
    wait_until(finished);
    ASSERT_FALSE(g_flicker_cancelled);
    // The Table lists the first period's readings first; each row is judged on what its reading carried.
    const int first_period_rows = g_flicker_phase_data[0].pst_list[0].sample_count;
    const int rows = list_rows(ID_FLICKER_TABLE);
    ASSERT_GT(first_period_rows, 0);
    ASSERT_GT(rows, first_period_rows);
    std::vector<std::string> wrong;
    const auto expect_cell = [&](int row, int column, bool judged) {
        if ((table_cell_colour(row, column) != RGB(255, 255, 255)) != judged)
            wrong.push_back("row " + std::to_string(row + 1) + " column " + std::to_string(column));
    };
    for (int row = 0; row < rows; ++row) {
        expect_cell(row, kJudgedColumns[0], row >= first_period_rows);
        expect_cell(row, kJudgedColumns[1], false);
    }
    EXPECT_EQ(wrong, std::vector<std::string>{}) << first_period_rows << " rows of " << rows << " in period 1";
    EXPECT_EQ(table_cell_colour(first_period_rows, kJudgedColumns[0]), kFailRed);
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, kTableView, 0);
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path("flicker_not_given_table")));
    // The test's own results, once given, are judged as before: the closed window's Plt too.
    const RealtimeView ended = realtime_view(0);
    ASSERT_EQ(ended.values.size(), 12u);
    EXPECT_EQ(ended.fills[kPstTile], kFailRed);
    EXPECT_NE(ended.fills[kPltTile], RGB(0, 0, 0)) << ended.values[kPltTile];
}

// Source "Other" with the source's output off: the analyser measured no supply the whole run, so
// nothing it gave is a Pst or a Plt: no results in the window, its Real Time view and every report.
TEST_F(FlickerEndedEarly, ATestWithoutSupplyHasNoResults) {
    // No source in use: its output stays off.
    start_minute_periods("device TQA30\nsupply source\neut switching power=1000 step=1500 rate=60\n",
                         KIND_FLICKER_2013, 2);
    // While it runs, and once it has ended, nothing it measured is shown in a band's colour.
    wait_until([] { return list_rows(ID_FLICKER_TABLE) >= 3 || finished(); });
    ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING) << "a period lasts a few seconds";
    expect_unsupplied_unjudged();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_FIRST, 0);
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(),
                                            pdf_reading::png_path("flicker_no_supply_running_real_time")));
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, kTableView, 0);
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(),
                                            pdf_reading::png_path("flicker_no_supply_running_table")));
    wait_until(finished);
    ASSERT_FALSE(g_flicker_cancelled);
    EXPECT_LT(g_flicker_latest[0].vrms, 1.0) << "the analyser saw no supply";
    expect_unsupplied_unjudged();
    const auto pictures = realtime_pictures();
    EXPECT_EQ(g_flicker_cells[12 + 11].text, "Unable to gather results");
    for (const int tile : {kPstTile, kPltTile}) {
        const RealtimeTile shown_tile = realtime_tile(pictures[0], tile);
        EXPECT_TRUE(shown_tile.unjudged) << "tile " << tile;
        EXPECT_NE(shown_tile.hint.find("Not available"), std::string::npos) << shown_tile.hint;
    }
    const Reported r = reported(shown("no_supply"), 2);
    expect_alike(r, 2);
    ASSERT_EQ(r.window.size(), 2u);
    for (const ResultRow& row : r.window) {
        EXPECT_EQ(row.status, "NO RESULTS");
        EXPECT_EQ(row.pst, "N/A");
        EXPECT_EQ(row.plt, "N/A");
    }
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_FIRST, 0);
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path("flicker_no_supply_real_time")));
    EXPECT_EQ(r.pdf_verdict, "Phase1: NO RESULTS");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// The inrush test beside a flicker test skipped its filter wait: the flicker test started after it
// is invalid in the window and in every report, though its own wait passed; and so are the inrush
// results kept when that test is cleared, and the test run after the clear.
TEST_F(FlickerEndedEarly, AFilterWaitSkippedForTheInrushTestMarksTheFlickerTestInvalid) {
    static int flicker_waits = 0;
    flicker_waits = 0;
    start_bench(kEarlyEndLab, kAnalyser);
    flicker_settings(KIND_FLICKER_2013);
    g_flicker_filter_step = [](HWND) {
        ++flicker_waits;
        return static_cast<int>(FILTERS_PASSED);
    };
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    one_inrush_switching(FILTERS_SKIPPED);

    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
    wait_until(finished);
    EXPECT_EQ(flicker_waits, 1) << "closing the inrush window restored the analyser's periods: its filters settle again";
    // Every period in the window and the verdict of every report marked.
    const auto expect_marked = [](const Reported& r) {
        ASSERT_EQ(r.window.size(), 2u);
        for (const ResultRow& row : r.window) EXPECT_EQ(row.status.rfind("INVALID - ", 0), 0u) << row.status;
        EXPECT_EQ(r.pdf_verdict.rfind("Phase1: INVALID - ", 0), 0u) << r.pdf_verdict;
        EXPECT_EQ(r.workbook_verdict, r.pdf_verdict);
        ASSERT_EQ(r.text.size(), r.window.size());
        for (const ResultRow& row : r.text) EXPECT_EQ(row.status.rfind("INVALID - ", 0), 0u) << row.status;
    };
    expect_marked(reported(shown("inrush_skipped"), 2));

    // Cleared, its inrush results kept: they alone are reported, marked as they were measured.
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
    deliver_posted();
    ASSERT_EQ(g_flicker_run_state, FLICKER_IDLE);
    ASSERT_EQ(g_inrush_summary.test_count, 1);
    ASSERT_TRUE(IsWindowEnabled(ui_find_control(ID_FLICKER_EXPORT)));
    export_as(EXPORT_PDF, "inrush_kept.pdf");
    const std::string kept_pdf = (out_ / "inrush_kept_ph1.pdf").string();
    const std::string kept_verdict = pdf_reading::results_band_text(pdf_reading::page_words(kept_pdf).at(0));
    EXPECT_EQ(kept_verdict.rfind("Phase1: INVALID - ", 0), 0u) << kept_verdict;
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(kept_pdf, 1, "flicker_inrush_kept_after_clear"));
    export_as(EXPORT_EXCEL, "inrush_kept.xlsx");
    const std::string kept_book = (out_ / "inrush_kept_ph1.xlsx").string();
    books_.push_back(kept_book);
    const std::string kept_cell = report_value(automation_test::read_back(kept_book), "Results");
    EXPECT_EQ(trimmed(kept_cell.substr(std::min<std::size_t>(1, kept_cell.size()))), kept_verdict);

    // Run again beside them, its own wait passed: still invalid everywhere.
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
    wait_until(finished);
    EXPECT_EQ(flicker_waits, 2) << "the clear leaves the filters to settle again";
    expect_marked(reported(shown("inrush_kept_rerun"), 2));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// One inrush switching beside a flicker test that passed: the switchings stopped short of their
// count, so every report marks the verdict in doubt, and the window's verdict box and Real Time
// result say so as they do, with the reason in their hints.
TEST_F(FlickerEndedEarly, TheWindowMarksAVerdictInDoubtAsEveryReportDoes) {
    start_bench(kEarlyEndLab, kAnalyser);
    flicker_settings(KIND_FLICKER_2013);
    g_flicker_filter_step = [](HWND) { return static_cast<int>(FILTERS_PASSED); };
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    one_inrush_switching(FILTERS_PASSED);

    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
    wait_until(finished);
    ASSERT_FALSE(g_flicker_cancelled);
    ASSERT_EQ(g_flicker_phase_verdict[0], FLICKER_PASS) << "the flicker test itself passed";
    const Reported r = reported(shown("inrush_short"), 2);
    EXPECT_EQ(r.pdf_verdict, "Phase1: INVALID - PASS");
    EXPECT_EQ(r.workbook_verdict, r.pdf_verdict);
    // The text export gives each row the status the window gives it.
    ASSERT_EQ(r.text.size(), r.window.size());
    for (std::size_t i = 0; i < r.text.size(); ++i) EXPECT_EQ(r.text[i].status, r.window[i].status);

    // The IFS graph's verdict box, and the Real Time result on the undecided purple.
    EXPECT_EQ(flicker_verdict_box_text(0), r.pdf_verdict);
    const auto pictures = realtime_pictures();
    EXPECT_EQ(tile_fill(pictures[0], kResultTile), kUndecidedPurple) << "the result is neither a pass nor a failure";
    const std::string& hint = g_flicker_cells[static_cast<std::size_t>(12 + kResultTile)].text;
    EXPECT_NE(hint.find("inrush switching test stopped short"), std::string::npos) << hint;
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_FIRST, 0);
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path("flicker_inrush_short_real_time")));
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_IFS, 0);
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path("flicker_inrush_short_ifs")));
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
    start_bench("supply mains\neut switching power=300 step=1200 rate=30\n", kAnalyser);
    bench->set_fault(0, garbled);
    flicker_settings(KIND_FLICKER_2013);
    start_with_filters_passed();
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

// Run to its end, stopped, or saved and reopened: the Real Time view shows the results of the
// period its last readings belong to as the Results view and the reports give them, its Pst, its
// Plt, and its dmax, dc and Tmax, each in its band's colour; never the values the analyser began
// its next period with.
TEST_F(FlickerEndedEarly, AnEndedTestsRealTimeViewShowsItsPeriodsResults) {
    struct Case {
        const char* name;
        const char* lab;
        int periods;
        int stopped_in;  // the period (from 1) a stop cut short; 0 for a test run to its end
        bool reopened;
    };
    static constexpr Case kCases[] = {
        {"failing", kFailingLab, 1, 0, true},
        {"passing", kPassingLab, 1, 0, false},
        {"failing_dc", "supply mains\neut switching power=1000 step=4900 rate=5.5\n", 1, 0, true},
        {"stopped", kFailingLab, 3, 2, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        start_minute_periods(c.lab, KIND_FLICKER_2013, c.periods);
        if (c.stopped_in > 0) stop_in_period(c.stopped_in);
        else wait_until(finished);
        const std::string name = std::string("realtime_") + c.name;
        const Shown s = shown(name);
        const Reported r = reported(s, c.periods);
        const std::size_t period = static_cast<std::size_t>((c.stopped_in > 0 ? c.stopped_in : c.periods) - 1);
        ASSERT_GT(r.window.size(), period);
        ASSERT_GT(s.pdf.size(), 4 + period);
        // The period's row of the PDF: number, DC, Dmax, Tmax, ...
        std::stringstream row_words(s.pdf[4 + period]);
        std::vector<std::string> w;
        for (std::string word; row_words >> word;) w.push_back(word);
        ASSERT_GE(w.size(), 4u) << s.pdf[4 + period];

        const auto expect_view = [&](const std::string& when) {
            SCOPED_TRACE(when);
            const RealtimeView view = realtime_view(0);
            ASSERT_EQ(view.values.size(), 12u) << "the result is shown";
            struct Severity {
                int tile;
                std::string given;
                double pass_bound, warning_bound;
            };
            for (const Severity& v : {Severity{kPstTile, r.window[period].pst, 0.9, 1.0},
                                      Severity{kPltTile, r.window[period].plt, 0.55, 0.65}}) {
                const std::string& value = view.values[static_cast<std::size_t>(v.tile)];
                const COLORREF fill = view.fills[static_cast<std::size_t>(v.tile)];
                if (v.given == "N/A") {
                    EXPECT_EQ(value, "N/A") << "tile " << v.tile;
                    EXPECT_EQ(fill, RGB(0, 0, 0)) << "tile " << v.tile;
                    continue;
                }
                EXPECT_EQ(value, v.given) << "tile " << v.tile << " as the Results view words it";
                EXPECT_EQ(fill, band_of(std::stod(v.given), v.pass_bound, v.warning_bound)) << value;
            }
            struct Measured {
                int tile;
                const std::string& printed;
                double pass_bound, warning_bound;
            };
            for (const Measured& m : {Measured{kDcTile, w[1], 2.3, 3.3}, Measured{kDmaxTile, w[2], 3.0, 4.0},
                                      Measured{kTmaxTile, w[3], 0.4, 0.5}}) {
                const std::string& value = view.values[static_cast<std::size_t>(m.tile)];
                // Five decimals on the PDF's row, as on the Dmax and Dc tiles; five digits on the Tmax tile.
                const double printed = tile_number(m.printed);
                EXPECT_NEAR(tile_number(value), printed, 1.01e-4 * std::max(1.0, printed))
                    << value << " against the PDF's " << m.printed;
                EXPECT_EQ(view.fills[static_cast<std::size_t>(m.tile)],
                          band_of(tile_number(m.printed), m.pass_bound, m.warning_bound))
                    << value;
            }
        };
        expect_view("at the end of the run");
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_FIRST, 0);
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(), pdf_reading::png_path("flicker_" + name)));
        if (c.reopened) {
            const std::string file = (out_ / (name + ".vavozo")).string();
            export_as(EXPORT_TEST_FILE, name + ".vavozo");
            reopen(file, false);
            expect_view("reopened");
        }
        close_flicker_window();
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// Three phases, each under a load whose Pst stays under its limit in both periods while the Plt of
// the closed window is above its own: the first period's row shows no Plt limit, so it passes; the
// second's fails on its Plt; in the window and in every report, and the phase fails.
TEST_F(FlickerEndedEarly, APeriodRowIsJudgedOnTheValuesAndLimitsItShows) {
    start_minute_periods(kMarginalLab, KIND_FLICKER_2013_3PH, 2);
    wait_until(finished);
    ASSERT_FALSE(g_flicker_cancelled);
    export_as(EXPORT_PDF, "rows.pdf", 7);
    export_as(EXPORT_EXCEL, "rows.xlsx");
    export_as(EXPORT_TEXT, "rows.txt");
    const std::vector<std::string> text = file_lines(out_ / "rows.txt");
    const auto results = results_head(text);
    ASSERT_NE(results, text.end());
    const std::vector<std::string> window_rows = list_text(ID_FLICKER_RESULTS, 5);
    const std::vector<std::string> statuses = {"PASS", "FAIL"};
    for (int p = 0; p < 3; ++p) {
        const std::string phase = std::to_string(p + 1);
        SCOPED_TRACE("phase " + phase);
        std::vector<std::vector<std::string>> window, pdf, lines;
        for (const std::string& row : window_rows)
            if (split(row, '\t').at(1) == phase) window.push_back(split(row, '\t'));
        for (auto l = results + 1; l != text.end() && !l->empty(); ++l)
            if (trimmed(split(*l, '\t').at(1)) == phase) lines.push_back(split(*l, '\t'));
        const std::string path = (out_ / ("rows_ph" + phase + ".pdf")).string();
        const auto pages = pdf_reading::pages(path);
        ASSERT_GE(pages.size(), 2u);
        for (int n = 1; n <= 2; ++n) {
            std::stringstream words(pdf_reading::numbered_row(pages[1], n));
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            pdf.push_back(w);
        }
        ASSERT_EQ(window.size(), 2u);
        ASSERT_EQ(lines.size(), 2u);
        // The load as the engineer saw it: each Pst within its limit, the closed window's Plt above.
        for (const auto& row : window) EXPECT_LT(std::stod(row[3]), 1.0) << "Pst " << row[3];
        EXPECT_GT(std::stod(window[1][4]), 0.65) << "the closed window's Plt";
        EXPECT_GT(std::stod(window[0][4]), 0.65) << "the first period's Plt, whose window was still open";
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE("period " + std::to_string(i + 1));
            ASSERT_GE(pdf[i].size(), 9u);
            EXPECT_EQ(pdf[i][7] == "N/A", i == 0) << "the Plt limit stands beside the closed window alone";
            EXPECT_EQ(trimmed(lines[i][6]) == "N/A", i == 0);
            EXPECT_EQ(window[i][2], statuses[i]);
            EXPECT_EQ(pdf[i][8], statuses[i]);
            EXPECT_EQ(trimmed(lines[i][2]), statuses[i]);
        }
        const std::string verdict = pdf_reading::results_band_text(pdf_reading::page_words(path).at(0));
        EXPECT_NE(verdict.find("Phase" + phase + ": FAIL"), std::string::npos) << verdict;
    }
    const auto cells = automation_test::read_back((out_ / "rows_ph1.xlsx").string());
    books_.push_back((out_ / "rows_ph1.xlsx").string());
    EXPECT_EQ(book_cell(cells, "B13"), "Phase1: PASS");
    EXPECT_EQ(book_cell(cells, "L13"), "N/A");
    EXPECT_EQ(book_cell(cells, "B14"), "Phase1: FAIL");
    EXPECT_EQ(report_value(cells, "Results"), "s 'Phase1: FAIL'");
    EXPECT_TRUE(pdf_reading::render_page_to_look_at((out_ / "rows_ph1.pdf").string(), 2, "flicker_rows_judged_as_shown"));
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_VIEW_RESULTS, 0);
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(),
                                            pdf_reading::png_path("flicker_rows_judged_as_shown_window")));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// A complete test of one period: its Plt is the one period's Pst, and both come from the one
// reading the analyser gave as the period ended, so every report prints them to the same digit.
TEST_F(FlickerEndedEarly, AOnePeriodPltEqualsItsPstInEveryReport) {
    start_minute_periods(kMarginalLab, KIND_FLICKER_2013, 1);
    wait_until(finished);
    ASSERT_FALSE(g_flicker_cancelled);
    const Reported r = reported(shown("one_period"), 1);
    expect_alike(r, 1);
    // The decimals a number is printed with, and the number at fewer of them.
    const auto decimals = [](const std::string& number) {
        const std::size_t point = number.find('.');
        const std::size_t end = number.find_first_of("eE");
        return static_cast<int>((end == std::string::npos ? number.size() : end) - point - 1);
    };
    const auto at = [](const std::string& number, int places) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", places, std::stod(number));
        return std::string(text);
    };
    for (const auto* place : {&r.window, &r.pdf, &r.workbook, &r.text}) {
        ASSERT_EQ(place->size(), 1u);
        const std::string& pst = (*place)[0].pst;
        const std::string& plt = (*place)[0].plt;
        ASSERT_NE(pst, "N/A");
        ASSERT_NE(plt, "N/A");
        // The PDF prints the Plt with three decimals: the Pst at as many reads as it.
        const int places = std::min(decimals(pst), decimals(plt));
        EXPECT_EQ(at(pst, places), at(plt, places)) << pst << " beside " << plt;
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

} // namespace
