// A harmonics series run against the bench, saved, and opened again through Load Test Data in a
// program that starts afresh without the instrument: every view names and shows one test.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/dates.h"
#include "graphs/harm_graph_state.h"
#include "graphs/print_screen.h"
#include "platform/platform.h"
#include "testrun/export_dialogs.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_length.h"
#include "testrun/harm_verdicts.h"
#include "tests/e2e/print_screen_answer.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/support/texts_drawn.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSeriesDeadlineMs = 60000;
constexpr int kSeriesTests = 3;

// Three pieces of equipment, one a test: failing its average at H5, failing at H7, passing.
constexpr const char* kEquipment[kSeriesTests] = {
    "eut over-limit class=A order=5 margin=20\n",
    "eut over-limit class=A order=7 margin=70\n",
    "eut resistive power=300\n",
};

// What the test window shows of its test, view by view.
struct Shown {
    std::string count_label, elapsed_label, verdict;
    int data_point = -1, records = 0;
    std::vector<std::string> result_rows;
    std::string absolute_png, results_png, data_png;
    // The Print Screen's pictures of the Absolute and Results graphs.
    std::string absolute_print, results_print;
    // The lines the Absolute graph writes, on the screen and on its Print Screen.
    std::vector<std::string> absolute_texts, absolute_print_texts;
};

class HarmReopenedSeries : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        out_ = fs::temp_directory_path() / ("harm_reopened_" + std::to_string(::getpid()));
        fs::remove_all(out_);
        fs::create_directories(out_);
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            if (request.caption == "Continue?") return IDNO;
            return (request.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
        });
    }

    void TearDown() override {
        close_harmonics_window();
        g_test_from_file = false;
        g_export_path[0] = '\0';
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    static HWND window() { return ui_wizard_test_window(); }

    static std::string text_of(int id) {
        char text[128] = {};
        GetWindowTextA(ui_find_control(id), text, sizeof text);
        return text;
    }

    static std::string verdict() {
        char text[HARM_VERDICT_TEXT_SIZE];
        return harm_verdict_text(g_harm_phase_verdicts[0], nullptr, nullptr, text, 0, false);
    }

    static std::string file_bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void view(int id) {
        SendMessageA(window(), WM_COMMAND, id, 0);
        deliver_posted();
    }

    std::string render(const std::string& name) {
        const std::string png = pdf_reading::png_path(name);
        EXPECT_TRUE(platform::render_window_png(window(), png)) << name;
        return file_bytes(png);
    }

    // A Print Screen's picture of the shown graph, kept under `name` to be looked at.
    std::string print_screen(const std::string& name) {
        const std::string bmp = (out_ / (name + ".bmp")).string();
        EXPECT_TRUE(print_screen_write_bitmap(window(), PRINT_SCREEN_HARMONICS, bmp)) << name;
        QImage(QString::fromStdString(bmp)).save(QString::fromStdString(pdf_reading::png_path(name)));
        return file_bytes(bmp);
    }

    // Every view of the window's test, each rendered under `name`; the window is left on its graph.
    Shown shown(const std::string& name) {
        Shown s;
        s.count_label = text_of(ID_TEST_COUNT);
        s.elapsed_label = text_of(ID_ELAPSED);
        s.verdict = verdict();
        s.data_point = harm_graph_data_point();
        s.records = g_current_test->record_count;
        view(ID_VIEW_GRAPH);
        choose_view_mode(HGM_ABSOLUTE);
        {
            texts_drawn::Listener heard;
            s.absolute_png = render(name + "_absolute");
            s.absolute_texts = heard.texts();
            heard.clear();
            s.absolute_print = print_screen(name + "_absolute_print");
            s.absolute_print_texts = heard.texts();
        }
        choose_view_mode(HGM_RESULTS);
        s.results_png = render(name + "_results");
        s.results_print = print_screen(name + "_results_print");
        view(ID_VIEW_TABLE);
        choose_view_mode(HTM_RESULTS);
        s.result_rows = list_text(ID_HARM_TABLE, 6);
        view(ID_VIEW_DATA);
        s.data_png = render(name + "_data");
        view(ID_VIEW_GRAPH);
        return s;
    }

    // The series of three planned tests, each of its own equipment, run to its end.
    void run_series() {
        start_bench("supply mains\n" + std::string(kEquipment[0]));
        harmonics_settings(KIND_HARM_2014, 0.05);
        g_harmonics_settings.Repeatability = kSeriesTests;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        for (int n = 1; n <= kSeriesTests; ++n) {
            bench->set_eut(sim::Scenario::parse(kEquipment[n - 1]).eut);
            ASSERT_EQ(g_harm_run_state, HARM_IDLE) << n;
            SendMessageA(window(), WM_COMMAND, ID_HARM_START, 0);
            wait_until(harmonics_judged, kSeriesDeadlineMs);
            live_verdicts_.push_back(verdict());
            live_lengths_.push_back(harm_test_length_ms(*g_current_test));
        }
        ASSERT_EQ(g_harm_test_count, kSeriesTests);
        // Test 1 as the window shows it once the series is run: its verdict box gives the series'
        // verdict over the test's own, as the opened file's will.
        for (int n = kSeriesTests; n > 1; --n) SendMessageA(window(), WM_COMMAND, ID_TEST_PREVIOUS, 0);
        deliver_posted();
        ASSERT_EQ(g_harm_current_test_index, 1);
        live_first_ = shown("harm_series_live_test1");
    }

    // Saved through the Export dialog's test-file choice.
    std::string save() {
        const std::string file = (out_ / "series.vavozo").string();
        std::snprintf(g_export_path, sizeof g_export_path, "%s", file.c_str());
        test_export_harmonics(window(), EXPORT_TEST_FILE);
        EXPECT_TRUE(fs::exists(file));
        return file;
    }

    // The program ends and starts again: the window closed, its series cleared, the view choices
    // back to where a program starts them.
    void restart_program() {
        SendMessageA(window(), WM_CLOSE, 0, 0);
        deliver_posted();
        stop_bench();
        g_test_view = HTV_TABLE;
        g_harm_graph_mode = HGM_ABSOLUTE;
        g_harm_table_mode = HTM_ABSOLUTE;
        g_shown_phase = 0;
        reset_wizard();
    }

    // Presses Print Screen as the engineer does, answers its dialog with OK and waits until the
    // program says where it kept the page; returns that workbook, moved into this test's folder.
    std::string press_print_screen(const std::string& name) {
        const std::set<std::string> before = print_screen_answer::shown_books();
        const print_screen_answer::Answerer answerer([](HWND) {});
        boxes.clear();
        SendMessageA(window(), WM_COMMAND, ID_PRINT_SCREEN, 0);
        wait_until(
            [this] {
                return !print_screen_running() && std::any_of(boxes.begin(), boxes.end(), [](const auto& b) {
                           return b.caption == "Print Screen";
                       });
            },
            kSeriesDeadlineMs);
        EXPECT_TRUE(answerer.answered());
        for (const std::string& book : print_screen_answer::shown_books()) {
            if (before.count(book)) continue;
            const std::string kept = (out_ / (name + ".xlsx")).string();
            fs::rename(book, kept);
            return kept;
        }
        ADD_FAILURE() << "no workbook was shown";
        return {};
    }

    static bool has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    fs::path out_;
    std::vector<std::string> live_verdicts_;
    std::vector<std::uint64_t> live_lengths_;
    Shown live_first_;  // test 1 as the window showed it once the series was run
};

// Seen: the count label named test 1 while the graph, its verdict and a Print Screen showed the
// last test (or nothing) until the engineer stepped away and back; the elapsed time read zero.
TEST_F(HarmReopenedSeries, EveryViewShowsTheTestItNamesFromTheMomentItOpens) {
    run_series();
    ASSERT_NE(live_verdicts_[0], live_verdicts_[2]) << "the tests of the series differ";
    const std::string file = save();
    restart_program();
    load_test_data(file);
    ASSERT_TRUE(IsWindowVisible(window()));
    ASSERT_FALSE(g_analyser_link.connected);

    const Shown opened = shown("harm_reopened_series_opened");
    // Test 1, as its run ended: its verdict, its records to the last, the time it measured.
    EXPECT_EQ(opened.count_label, "[1] 3/3");
    EXPECT_EQ(opened.verdict, live_verdicts_[0]);
    EXPECT_EQ(opened.records, live_first_.records);
    EXPECT_EQ(opened.data_point, opened.records - 1);
    EXPECT_EQ(opened.elapsed_label, elapsed_label_of(live_lengths_[0]));
    // One length: the window as the run ended, the graph on the screen and printed, and the file.
    EXPECT_EQ(live_first_.elapsed_label, opened.elapsed_label);
    for (const Shown* s : {static_cast<const Shown*>(&live_first_), &opened}) {
        EXPECT_TRUE(has(s->absolute_texts, graph_elapsed_of(live_lengths_[0]))) << graph_elapsed_of(live_lengths_[0]);
        EXPECT_TRUE(has(s->absolute_print_texts, graph_elapsed_of(live_lengths_[0]))) << graph_elapsed_of(live_lengths_[0]);
    }
    EXPECT_EQ(opened.result_rows, live_first_.result_rows);
    EXPECT_TRUE(opened.absolute_print == live_first_.absolute_print) << "the Absolute graph's Print Screen";
    EXPECT_TRUE(opened.results_print == live_first_.results_print) << "the Results graph's Print Screen";

    // Stepping away and back changes nothing the window shows.
    SendMessageA(window(), WM_COMMAND, ID_TEST_NEXT, 0);
    SendMessageA(window(), WM_COMMAND, ID_TEST_PREVIOUS, 0);
    deliver_posted();
    const Shown stepped = shown("harm_reopened_series_stepped");
    EXPECT_EQ(stepped.count_label, opened.count_label);
    EXPECT_EQ(stepped.verdict, opened.verdict);
    EXPECT_EQ(stepped.elapsed_label, opened.elapsed_label);
    EXPECT_EQ(stepped.data_point, opened.data_point);
    EXPECT_EQ(stepped.result_rows, opened.result_rows);
    EXPECT_TRUE(stepped.absolute_png == opened.absolute_png) << "the Absolute graph";
    EXPECT_TRUE(stepped.results_png == opened.results_png) << "the Results graph";
    EXPECT_TRUE(stepped.data_png == opened.data_png) << "the results panel";
    EXPECT_TRUE(stepped.absolute_print == opened.absolute_print) << "the Print Screen";

    // Seen: the Print Screen of test 2 was headed with the date, phase and page alone. It names the
    // test it shows as the report's pages do, on the page as printed.
    SendMessageA(window(), WM_COMMAND, ID_TEST_NEXT, 0);
    deliver_posted();
    ASSERT_EQ(text_of(ID_TEST_COUNT), "[2] 3/3");
    const std::string book = press_print_screen("print_screen_test2");
    const auto lines = automation_test::read_back(book);
    EXPECT_EQ(automation_test::cell_value(lines, "Caldrix Print Screen!A11"),
              "s 'Caldrix Print Screen: Test 2 Harmonics Graph'");
    const std::string printed = pdf_reading::workbook_as_pdf(book, out_.string());
    if (!printed.empty()) {
        const std::vector<std::string> page = pdf_reading::pages(printed);
        ASSERT_EQ(page.size(), 1u);
        EXPECT_NE(page[0].find("Caldrix Print Screen: Test 2 Harmonics Graph"), std::string::npos) << page[0];
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(printed, 1, "harm_series_print_screen_test2"));
    }
}

} // namespace
