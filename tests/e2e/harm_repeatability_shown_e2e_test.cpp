// A Class D series whose tests draw different powers, so each test has limits of its own, run
// against the bench: the repeatability the window, the PDF and the workbook give is the same
// whichever test of the series is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "export/export_job.h"
#include "graphs/harm_graph_state.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "testrun/export_dialogs.h"
#include "testrun/harm_run.h"
#include "testrun/repeatability.h"
#include "testrun/repeatability_limit_dialog.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/testrun/export_location_checks.h"
#include "tests/support/dialog_answerer.h"

namespace {

namespace fs = std::filesystem;
using dialog_answerer::DialogAnswerer;

constexpr std::uint64_t kShownDeadlineMs = 60000;
constexpr int kShownTests = 3;
constexpr char kShownIdReply[] = "ORVANTA,LMQ55,A1234,v3.10";  // the PDF names the analyser
constexpr double kShownTimeScale = 10.0;
constexpr int kDifferenceColumns = 9;
constexpr double kShownRepeatabilityLimit = 0.05;
constexpr double kFiveDecimals = 6e-6;  // the workbook's allowances and limits, rounded
constexpr char kRepeatSheet[] = "Repeatability Results";
// Class D limits follow the power: each test of the series has its own.
constexpr const char* kShownRectifiers[kShownTests] = {
    "eut rectifier power=300\n",
    "eut rectifier power=250\n",
    "eut rectifier power=200\n",
};
constexpr int kClassD = 4;
// A fridge's limits follow its rated Im*Ur, the same for every test. The closest two tests, the
// first and the second, differ in some orders by more than 5 % of their limit and less than 10 %.
constexpr int kClassDFridge = 8;
constexpr double kFridgeRatedWatts = 250.0;
constexpr const char* kFridgeRectifiers[kShownTests] = {
    "eut rectifier power=250\n",
    "eut rectifier power=249.2\n",
    "eut rectifier power=200\n",
};
constexpr int kFridgeDifferenceColumns = 10;
// The Repeatability Limit dialog's choices, and the Export dialog's choices and its location's
// Browse buttons.
constexpr int kLimitMetChoice = REPEATABILITY_LIMIT_MET_CHOICE;
constexpr int kLimitNotMetChoice = REPEATABILITY_LIMIT_NOT_MET_CHOICE;
constexpr int kExportExcelChoice = export_location::EXCEL;
constexpr int kExportPlainBrowse = export_location::FILE_BROWSE;
constexpr int kExportExcelBrowse = export_location::EXCEL_BROWSE;

// The repeatability of phase 1 as each reader has it, order by order.
struct ShownRepeatability {
    std::vector<std::string> window_rows;  // the Difference table
    std::vector<std::string> pdf_rows;     // the PDF's repeatability page
    std::string pdf_mark;                  // the summary's verdict line
    std::vector<std::string> workbook_rows;  // the Repeatability Results page, with the difference's fill
    std::vector<std::string> workbook;       // every cell as read back
};

class HarmRepeatabilityShown : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        out_ = fs::temp_directory_path() / ("harm_repeat_shown_" + std::to_string(::getpid()));
        fs::remove_all(out_);
        fs::create_directories(out_);
    }

    void TearDown() override {
        close_harmonics_window();
        g_test_from_file = false;
        platform::set_time_scale(1.0);
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    static HWND window() { return ui_wizard_test_window(); }

    // The three tests of the series, each of its own power, run to their ends.
    void run_series(int harm_class = kClassD, const char* const (&rectifiers)[kShownTests] = kShownRectifiers) {
        start_bench("supply mains\n" + std::string(rectifiers[0]), kShownIdReply, "", kShownTimeScale);
        harmonics_settings(KIND_HARM_2014, 0.05);
        g_harmonics_settings.Class = harm_class;
        g_harmonics_settings.Watts = kFridgeRatedWatts;  // read by the fridge's limits only
        g_harmonics_settings.Repeatability = kShownTests;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        for (int n = 1; n <= kShownTests; ++n) {
            bench->set_eut(sim::Scenario::parse(rectifiers[n - 1]).eut);
            ASSERT_EQ(g_harm_run_state, HARM_IDLE) << n;
            SendMessageA(window(), WM_COMMAND, ID_HARM_START, 0);
            wait_until(harmonics_judged, kShownDeadlineMs);
        }
        ASSERT_EQ(g_harm_test_count, kShownTests);
        ASSERT_EQ(g_harm_current_test_index, kShownTests);
    }

    void show_test(int n) {
        while (g_harm_current_test_index > n) SendMessageA(window(), WM_COMMAND, ID_TEST_PREVIOUS, 0);
        while (g_harm_current_test_index < n) SendMessageA(window(), WM_COMMAND, ID_TEST_NEXT, 0);
        deliver_posted();
        ASSERT_EQ(g_harm_current_test_index, n);
    }

    // The Difference table, built afresh with the shown test.
    std::vector<std::string> difference_table() {
        SendMessageA(window(), WM_COMMAND, ID_VIEW_TABLE, 0);
        deliver_posted();
        choose_view_mode(HTM_RESULTS);
        choose_view_mode(HTM_DIFFERENCE);
        const std::string png = pdf_reading::png_path("harm_repeatability_table_test" +
                                                      std::to_string(g_harm_current_test_index) + "_shown");
        EXPECT_TRUE(platform::render_window_png(window(), png));
        return list_text(ID_HARM_TABLE, kDifferenceColumns);
    }

    // Exports through the test window's choice, as the engineer does, and waits for its end.
    void export_from_window(int target) {
        const export_watch::Watch watch =
            export_watch::run([target] { test_export_harmonics(window(), target); }, [] { return true; });
        deliver_posted();
        EXPECT_EQ(watch.status, "Export Completed");
    }

    std::string pdf_of_shown_test(int n) {
        const std::string base = (out_ / ("Shown" + std::to_string(n) + ".pdf")).string();
        std::snprintf(g_export_path, sizeof g_export_path, "%s", base.c_str());
        g_export_options = ExportOptions{};
        g_export_options.phases = 1;
        export_from_window(EXPORT_PDF);
        return (out_ / ("Shown" + std::to_string(n) + "_ph1.pdf")).string();
    }

    std::string workbook_of_shown_test(int n) {
        g_export_options = ExportOptions{};
        g_export_options.phases = 1;
        const std::u16string path = (out_ / ("Shown" + std::to_string(n) + ".xlsx")).u16string();
        std::copy(path.begin(), path.end(), g_export_options.excel_save_path);
        export_from_window(EXPORT_EXCEL);
        return (out_ / ("Shown" + std::to_string(n) + "_ph1.xlsx")).string();
    }

    // Presses Export as the engineer does: the Repeatability Limit dialog answered with
    // `limit_choice` ("these conditions were met" unless told), then the Export dialog with the
    // report chosen and its location browsed to; waits for the export's end.
    void export_as_engineer(bool workbook, const fs::path& chosen, int limit_choice = kLimitMetChoice) {
        answer_dialog = [chosen](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer a;
            a.accepted = true;
            a.path = chosen.string();
            return a;
        };
        DialogAnswerer answerer({
            {kLimitMetChoice, [limit_choice](HWND d) { SendDlgItemMessageA(d, limit_choice, BM_CLICK, 0, 0); }, IDOK},
            {kExportExcelChoice,
             [workbook](HWND d) {
                 if (workbook) SendDlgItemMessageA(d, kExportExcelChoice, BM_CLICK, 0, 0);
                 SendDlgItemMessageA(d, workbook ? kExportExcelBrowse : kExportPlainBrowse, BM_CLICK, 0, 0);
             },
             IDOK},
        });
        const export_watch::Watch watch = export_watch::run(
            [] { SendMessageA(window(), WM_COMMAND, ID_HARM_EXPORT, 0); }, [] { return true; });
        deliver_posted();
        answer_dialog = nullptr;
        EXPECT_EQ(answerer.answered, (std::vector<int>{kLimitMetChoice, kExportExcelChoice}));
        EXPECT_EQ(watch.status, "Export Completed");
    }

    // What the window, the PDF and the workbook give with test n shown.
    ShownRepeatability with_test_shown(int n) {
        show_test(n);
        ShownRepeatability r;
        r.window_rows = difference_table();

        const std::string pdf = pdf_of_shown_test(n);
        const std::vector<std::string> pages = pdf_reading::pages(pdf);
        EXPECT_GE(pages.size(), 2u) << pdf;
        if (pages.size() >= 2) {
            for (int order = 2; order <= 40; ++order) r.pdf_rows.push_back(pdf_reading::numbered_row(pages[1], order));
            r.pdf_mark = pdf_reading::line_with(pages[0], "Phase 1: ");
        }
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 2, "harm_repeatability_pdf_test" + std::to_string(n) + "_shown"));
        r.workbook = automation_test::read_back(workbook_of_shown_test(n));
        for (int order = 2; order <= 40; ++order) {
            std::string row;
            for (const char* column : {"B", "D", "E", "G", "H", "J", "L"})
                row += cell(r.workbook, kRepeatSheet, column, 12 + order) + "|";
            row += automation_test::cell_look(r.workbook, std::string(kRepeatSheet) + "!J" + std::to_string(12 + order));
            r.workbook_rows.push_back(row);
        }
        return r;
    }

    static std::string cell(const std::vector<std::string>& lines, const std::string& sheet, const char* column, int row) {
        return automation_test::cell_value(lines, sheet + "!" + column + std::to_string(row));
    }

    // A current as a cell shows it: a number, or a text with its prefix and a mark ("12.879m*").
    static double amps(const std::string& shown) {
        if (shown.rfind("n ", 0) == 0) return std::stod(shown.substr(2));
        std::string t = shown.substr(3, shown.size() - 4);
        if (!t.empty() && t.back() == '*') t.pop_back();
        double scale = 1.0;
        if (!t.empty() && (t.back() == 'm' || t.back() == 'u')) {
            scale = t.back() == 'm' ? 1e-3 : 1e-6;
            t.pop_back();
        }
        return std::stod(t) * scale;
    }

    // The window's cells of one row.
    static std::vector<std::string> cells(const std::string& row) {
        std::vector<std::string> out;
        std::size_t from = 0;
        for (std::size_t tab; (tab = row.find('\t', from)) != std::string::npos; from = tab + 1)
            out.push_back(row.substr(from, tab - from));
        out.push_back(row.substr(from));
        return out;
    }

    // The fridge's Difference table as the window shows it now, nothing pressed to draw it.
    static std::vector<std::string> fridge_table_shown() {
        return list_text(ID_HARM_TABLE, kFridgeDifferenceColumns);
    }

    // Whether every judged row's status is its difference against the allowance column of
    // `fraction`; counts in `between` the rows that 5 % fails and 10 % passes.
    static bool judged_at(const std::vector<std::string>& rows, double fraction, int* between = nullptr) {
        if (rows.size() != 39u) return false;
        bool all = true;
        for (const std::string& row : rows) {
            const std::vector<std::string> shown = cells(row);
            if (shown.size() != static_cast<std::size_t>(kFridgeDifferenceColumns)) return false;
            const double allow5 = std::stod(shown[6]), allow10 = std::stod(shown[7]), difference = std::stod(shown[8]);
            if (between && difference > allow5 && difference <= allow10) ++*between;
            if (shown[9] == "N/A") continue;
            const double allowance = fraction == REPEATABILITY_LIMIT_MET ? allow5 : allow10;
            const bool within = allowance == 0.0 || difference <= allowance;
            if (shown[9] != (within ? "PASS" : "FAIL")) {
                ADD_FAILURE() << "at " << fraction << ": " << row;
                all = false;
            }
        }
        return all;
    }

    // The statuses of the PDF's repeatability page, order by order.
    static std::vector<std::string> pdf_statuses(const fs::path& pdf) {
        std::vector<std::string> out;
        const std::vector<std::string> pages = pdf_reading::pages(pdf.string());
        if (pages.size() < 2) return out;
        for (int order = 2; order <= 40; ++order) {
            const std::string row = pdf_reading::numbered_row(pages[1], order);
            out.push_back(row.substr(row.rfind(' ') + 1));
        }
        return out;
    }

    static std::vector<std::string> statuses(const std::vector<std::string>& rows) {
        std::vector<std::string> out;
        for (const std::string& row : rows) out.push_back(cells(row).back());
        return out;
    }

    fs::path out_;
};

// Seen: the allowance took the limit of whichever test was loaded, so one file exported with test
// 3 shown failed order 39 where with test 1 shown it passed, and floored rows read their lowest
// above their highest.
TEST_F(HarmRepeatabilityShown, TheAllowancePairAndVerdictsAreTheSameWhicheverTestIsShown) {
    run_series();
    const ShownRepeatability last = with_test_shown(3);
    const ShownRepeatability first = with_test_shown(1);
    show_test(2);
    const std::vector<std::string> window_middle = difference_table();

    ASSERT_EQ(last.window_rows.size(), 39u);
    EXPECT_EQ(first.window_rows, last.window_rows);
    EXPECT_EQ(window_middle, last.window_rows);
    EXPECT_EQ(first.pdf_rows, last.pdf_rows);
    EXPECT_EQ(first.pdf_mark, last.pdf_mark);
    EXPECT_EQ(first.workbook_rows, last.workbook_rows);

    // One pair for every order; each allowance is the limit fraction of the lower of the pair's two
    // limits as their results pages give them; the lowest never reads above the highest; the
    // status follows from the difference against the allowance.
    const std::vector<std::string>& book = last.workbook;
    const char* limit_columns[kShownTests] = {"H", "U", "AH"};  // each test's "Avg L(A)"
    const std::string pair = cell(book, kRepeatSheet, "D", 14) + cell(book, kRepeatSheet, "G", 14);
    int judged = 0;
    for (int order = 2; order <= 40; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        const int row = 12 + order;
        const std::string low_test = cell(book, kRepeatSheet, "D", row), high_test = cell(book, kRepeatSheet, "G", row);
        EXPECT_TRUE(low_test + high_test == pair || high_test + low_test == pair) << low_test << " " << high_test;
        double lower_limit = 1e9;
        for (const std::string& test : {low_test, high_test}) {
            const std::string limit = cell(book, "Harmonics Results", limit_columns[std::stoi(test.substr(2)) - 1], 19 + order);
            lower_limit = std::min(lower_limit, limit.rfind("n ", 0) == 0 ? amps(limit) : 0.0);
        }
        const double allowance = amps(cell(book, kRepeatSheet, "H", row));
        EXPECT_NEAR(allowance, kShownRepeatabilityLimit * lower_limit, kFiveDecimals);
        EXPECT_LE(amps(cell(book, kRepeatSheet, "B", row)), amps(cell(book, kRepeatSheet, "E", row)));
        const std::vector<std::string> shown = cells(last.window_rows[static_cast<std::size_t>(order - 2)]);
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(kDifferenceColumns));
        EXPECT_LE(std::stod(shown[2]), std::stod(shown[4])) << last.window_rows[static_cast<std::size_t>(order - 2)];
        const std::string status = cell(book, kRepeatSheet, "L", row);
        if (status == "s 'N/A'") continue;
        const double difference = amps(cell(book, kRepeatSheet, "J", row));
        EXPECT_EQ(status, allowance == 0.0 || difference <= allowance ? "s 'PASS'" : "s 'FAIL'");
        judged += allowance > 0.0;
    }
    EXPECT_GE(judged, 5) << "Class D's odd orders are compared";
}

// Seen: a fridge series exported at the 5 % limit failed orders 19 and 27 in its PDF and workbook
// while the window's Difference table passed them: filling its two allowance columns left every
// row after the first judged at 10 %.
TEST_F(HarmRepeatabilityShown, AFridgeSeriesIsJudgedAtTheChosenLimitInEveryRowOfEveryReader) {
    run_series(kClassDFridge, kFridgeRectifiers);
    export_as_engineer(false, out_ / "Fridge");
    export_as_engineer(true, out_ / "Fridge");
    SendMessageA(window(), WM_COMMAND, ID_VIEW_TABLE, 0);
    deliver_posted();
    choose_view_mode(HTM_RESULTS);
    choose_view_mode(HTM_DIFFERENCE);
    EXPECT_TRUE(platform::render_window_png(window(), pdf_reading::png_path("harm_repeatability_fridge_table")));
    const std::vector<std::string> window_rows = list_text(ID_HARM_TABLE, kFridgeDifferenceColumns);
    const std::vector<std::string> pages = pdf_reading::pages((out_ / "Fridge_ph1.pdf").string());
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at((out_ / "Fridge_ph1.pdf").string(), 2, "harm_repeatability_fridge_pdf"));
    const std::vector<std::string> book = automation_test::read_back((out_ / "Fridge_ph1.xlsx").string());

    ASSERT_EQ(window_rows.size(), 39u);
    int failed_between_limits = 0;
    for (int order = 2; order <= 40; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        const std::vector<std::string> shown = cells(window_rows[static_cast<std::size_t>(order - 2)]);
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(kFridgeDifferenceColumns));
        const double allow5 = std::stod(shown[6]), allow10 = std::stod(shown[7]), difference = std::stod(shown[8]);
        const std::string& status = shown[9];
        // Both columns shown, each its fraction of the one limit; the verdict at the one chosen.
        EXPECT_NEAR(allow10, 2.0 * allow5, 2e-6);
        EXPECT_NEAR(allow5, amps(cell(book, kRepeatSheet, "H", 12 + order)), kFiveDecimals);
        if (status != "N/A") {
            EXPECT_EQ(status, allow5 == 0.0 || difference <= allow5 ? "PASS" : "FAIL") << window_rows[static_cast<std::size_t>(order - 2)];
        }
        const std::string pdf_row = pdf_reading::numbered_row(pages[1], order);
        EXPECT_EQ(pdf_row.substr(pdf_row.rfind(' ') + 1), status) << pdf_row;
        EXPECT_EQ(cell(book, kRepeatSheet, "L", 12 + order), "s '" + status + "'");
        failed_between_limits += status == "FAIL" && difference <= allow10;
    }
    EXPECT_GE(failed_between_limits, 2) << "orders that only the 5 % limit fails";
}

// Seen: a fridge series' Difference table drawn at 5 % kept its FAIL rows after Export was answered
// with the 10 % limit, while the PDF written beside it passed them; choosing Difference again did not
// redraw it. Seen in a live series and in a reopened file.
TEST_F(HarmRepeatabilityShown, AFridgesDifferenceTableFollowsTheLimitAsSoonAsItChanges) {
    run_series(kClassDFridge, kFridgeRectifiers);
    SendMessageA(window(), WM_COMMAND, ID_VIEW_TABLE, 0);
    deliver_posted();
    choose_view_mode(HTM_DIFFERENCE);
    int between = 0;
    ASSERT_TRUE(judged_at(fridge_table_shown(), REPEATABILITY_LIMIT_MET, &between)) << "drawn at the 5 % of a new series";
    ASSERT_GE(between, 2) << "orders whose verdict the limit decides";

    // The Export question's answer, each way: the table is judged at it the moment it is given.
    export_as_engineer(false, out_ / "Loose", kLimitNotMetChoice);
    const std::vector<std::string> loose = fridge_table_shown();
    EXPECT_TRUE(judged_at(loose, REPEATABILITY_LIMIT_NOT_MET));
    EXPECT_EQ(statuses(loose), pdf_statuses(out_ / "Loose_ph1.pdf"));
    EXPECT_TRUE(platform::render_window_png(window(), pdf_reading::png_path("harm_repeatability_fridge_at_10")));
    export_as_engineer(false, out_ / "Strict", kLimitMetChoice);
    const std::vector<std::string> strict = fridge_table_shown();
    EXPECT_TRUE(judged_at(strict, REPEATABILITY_LIMIT_MET));
    EXPECT_EQ(statuses(strict), pdf_statuses(out_ / "Strict_ph1.pdf"));
    EXPECT_NE(statuses(strict), statuses(loose));

    // Whatever changed the limit, choosing Difference again in View Mode draws the table at it.
    g_repeatability_limit = REPEATABILITY_LIMIT_NOT_MET;
    choose_view_mode(HTM_DIFFERENCE);
    EXPECT_EQ(fridge_table_shown(), loose);

    // The series saved at the 10 % limit and opened again: drawn at the stored limit, then at the
    // Export question's answer.
    const std::string file = (out_ / "fridge.vavozo").string();
    std::snprintf(g_export_path, sizeof g_export_path, "%s", file.c_str());
    test_export_harmonics(window(), EXPORT_TEST_FILE);
    ASSERT_TRUE(fs::exists(file));
    SendMessageA(window(), WM_CLOSE, 0, 0);
    deliver_posted();
    g_repeatability_limit = REPEATABILITY_LIMIT_MET;
    load_test_data(file);
    ASSERT_TRUE(IsWindowVisible(window()));
    ASSERT_EQ(g_harm_test_count, kShownTests);
    SendMessageA(window(), WM_COMMAND, ID_VIEW_TABLE, 0);
    deliver_posted();
    choose_view_mode(HTM_DIFFERENCE);
    EXPECT_EQ(fridge_table_shown(), loose) << "the limit stored with the series";
    export_as_engineer(false, out_ / "Reopened", kLimitMetChoice);
    EXPECT_EQ(fridge_table_shown(), strict);
    EXPECT_EQ(statuses(fridge_table_shown()), pdf_statuses(out_ / "Reopened_ph1.pdf"));
    EXPECT_TRUE(platform::render_window_png(window(), pdf_reading::png_path("harm_repeatability_fridge_reopened_at_5")));
}

} // namespace
