// A harmonics test run against the bench's analyser and exported as the harmonics workbook of a
// phase, read back as a reader sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <sstream>
#include <memory>
#include <regex>
#include <string>
#include <tuple>

#include "app/settings.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "graphs/harm_graph_state.h"
#include "panes/waveform_window.h"
#include "testrun/export_dialogs.h"
#include "tests/e2e/export_watch.h"
#include "platform/platform.h"
#include "sim/bench.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_length.h"
#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/support/isolation.h"
#include "tests/support/texts_drawn.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;
using pdf_reading::line_with;

constexpr std::uint64_t HARM_EXCEL_DEADLINE_MS = 60000;
constexpr char kWorkbookIdReply[] = "ORVANTA,LMQ55,A1234,v3.10";  // a PDF names the analyser
// The ended test stops while the load is still in its low first interval.
constexpr int kEarlyStopRecords = 2;

class HarmExcelExport : public test_window_bench::Fixture {
protected:
    void TearDown() override {
        close_harmonics_window();
        test_isolation::restore_com_dir();
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    // The bench's analyser identified over its COM port, as the Connect dialog does it.
    void connect_over_com_port() {
        setenv("CALDRIX_COM_DIR", bench->com_dir().c_str(), 1);
        g_analyser_link = ConnectionRecord{};
        g_analyser_link.interface = LINK_USB;
        g_analyser_link.baud_rate = 19200;
        std::strcpy(g_analyser_link.com_port, bench->com_name(0).c_str());
        ASSERT_TRUE(analyser_identify(nullptr, &g_analyser_link, false));
        g_analyser_link.connected = 1;
    }

    // The identification and calibration texts as a serial link that kept a bare line feed left them.
    void keep_line_ends() {
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,5531-20611,2_170\n");
        std::strcpy(g_analyser_link.cal_text, "05_Mar_2021\r\n");
    }

    // Runs the test started by `run` to its verdict and checks the window's title and the
    // workbook's instrument rows as the engineer sees them.
    void expect_one_line_title_and_calibration_date() {
        char title[512] = {};
        GetWindowTextA(ui_wizard_test_window(), title, sizeof title);
        EXPECT_EQ(std::string(title).find_first_of("\r\n"), std::string::npos) << title;
        EXPECT_NE(std::string(title).find(",LMQ5531,5531-20611,2_170"), std::string::npos) << title;
        const auto lines = export_phase(0);
        std::string all;
        for (const auto& l : lines) all += l.substr(0, 120) + "\n";
        SCOPED_TRACE(all);
        EXPECT_TRUE(any(lines, " s 'ZOR Calibration Date'"));
        EXPECT_TRUE(any(lines, " s '05th March 2021'"));
        EXPECT_TRUE(any(lines, " s '5531-20611'"));  // the serial number cell
        for (const auto& l : lines) {  // the cells that show the analyser's texts
            if (l.find("5531") != std::string::npos || l.find("2021") != std::string::npos) {
                EXPECT_EQ(l.find("\\n"), std::string::npos) << l;
            }
        }
    }

    // Runs a three-second class A test of `kind` on the bench's lab to its verdict; `connect`
    // may change how the program reaches the bench's analyser first.
    void run(const std::string& lab, int kind, const std::function<void()>& connect = {}) {
        start_bench(lab);
        if (connect) {
            connect();
            if (HasFatalFailure()) return;
        }
        harmonics_settings(kind, 0.05);
        std::strcpy(g_eut_details.brand, "=1+1");
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final; },
                   HARM_EXCEL_DEADLINE_MS);
    }

    // Runs a three-second test of `kind` on the bench's lab to its verdict, with the settings
    // `adjust` leaves; the analyser is named, as a PDF needs.
    void run_adjusted(const std::string& lab, int kind, const std::function<void()>& adjust) {
        start_bench(lab, kWorkbookIdReply);
        harmonics_settings(kind, 0.05);
        adjust();
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until(harmonics_judged, HARM_EXCEL_DEADLINE_MS);
    }

    // Runs a series planned for two tests: Start, "Next Test" and Start, then "Add Test" (answered
    // Yes) and Start for a third, which the engineer ends early with Stop (answered Yes).
    void run_series_of_three(const std::string& lab) {
        start_bench(lab);
        harmonics_settings(KIND_HARM_2014, 0.05);
        g_harmonics_settings.Repeatability = 2;
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return request.caption == "Add Test?" || request.caption == "End Test" ? IDYES : IDOK;
        });
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        for (int n = 1; n <= 3; ++n) {
            if (n == 3) {
                ASSERT_EQ(g_harm_run_state, HARM_TESTS_DONE);
                SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);  // "Add Test"
            }
            ASSERT_EQ(g_harm_run_state, HARM_IDLE) << n;
            SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
            ASSERT_EQ(g_harm_run_state, HARM_RUNNING) << n;
            if (n == 3) {
                wait_until([] { return g_harm_live_test.record_count >= kEarlyStopRecords; }, HARM_EXCEL_DEADLINE_MS);
                SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);  // "Stop"
            }
            wait_until([] { return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final; },
                       HARM_EXCEL_DEADLINE_MS);
        }
        ASSERT_EQ(g_harm_test_count, 3);
    }

    // Exports phase index `phase` and reads the workbook back.
    std::vector<std::string> export_phase(int phase) {
        out_ = fs::temp_directory_path() / ("harm_excel_e2e_" + std::to_string(::getpid()));
        fs::create_directories(out_);
        ExportOptions o;
        const std::u16string path = (out_ / "Run.xlsx").u16string();
        std::copy(path.begin(), path.end(), o.excel_save_path);
        export_outcome_reset();
        harm_export_excel(nullptr, 0, g_current_test->test_date, o, 0, nullptr, phase);
        EXPECT_EQ(export_outcome_failure(), "");
        saved_ = (out_ / ("Run_ph" + std::to_string(phase + 1) + ".xlsx")).string();
        EXPECT_TRUE(fs::exists(saved_));
        return read_back(saved_);
    }

    // The value a cell shows: "n 0.3", "s 'PASS'", "b -"; empty for a cell not written.
    static std::string value(const std::vector<std::string>& lines, const std::string& sheet, const std::string& cell) {
        const std::string l = line_of(lines, "cell " + sheet + "!" + cell + " ");
        if (l.empty()) return {};
        const std::size_t from = l.find(' ', 5 + sheet.size()) + 1;
        return l.substr(from, l.find(" fmt=") - from);
    }

    // A number as a cell shows it, also written as text with its SI prefix ("420.000m*").
    static double amps(const std::string& shown) {
        if (shown.rfind("n ", 0) == 0) return std::stod(shown.substr(2));
        std::string t = shown.substr(3, shown.size() - 4);
        if (!t.empty() && t.back() == '*') t.pop_back();
        double scale = 1.0;
        if (!t.empty() && (t.back() == 'm' || t.back() == 'u' || t.back() == 'k')) {
            scale = t.back() == 'm' ? 1e-3 : t.back() == 'u' ? 1e-6 : 1e3;
            t.pop_back();
        }
        return std::stod(t) * scale;
    }

    static bool any(const std::vector<std::string>& lines, const std::string& a, const std::string& b = "") {
        for (const auto& l : lines)
            if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
        return false;
    }

    // Exports the test's PDF of phase index `phase` through the test window's choice; its pages.
    std::vector<std::string> export_pdf(int phase = 0) {
        out_ = fs::temp_directory_path() / ("harm_excel_e2e_" + std::to_string(::getpid()));
        fs::create_directories(out_);
        std::snprintf(g_export_path, sizeof g_export_path, "%s", (out_ / "Run.pdf").c_str());
        g_export_options = ExportOptions{};
        g_export_options.phases = 1 << phase;
        const export_watch::Watch watch =
            export_watch::run([] { test_export_harmonics(ui_wizard_test_window(), EXPORT_PDF); }, [] { return true; });
        deliver_posted();
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
        EXPECT_EQ(watch.status, "Export Completed");
        return pdf_reading::pages((out_ / ("Run_ph" + std::to_string(phase + 1) + ".pdf")).string());
    }

    fs::path out_;
    std::string saved_;
};

TEST_F(HarmExcelExport, APassingRunGivesAPassingWorkbook) {
    run("supply mains\neut resistive power=500\n", KIND_HARM_2014);
    const auto lines = export_phase(0);
    std::string all;
    for (const auto& l : lines) all += l.substr(0, 90) + "\n";
    SCOPED_TRACE(all);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Harmonics Results");
    EXPECT_TRUE(any(lines, "'Phase 1: PASS'", "font=92D050"));
    EXPECT_TRUE(any(lines, "cell Caldrix Report!F13 ", "'Class A'"));
    EXPECT_TRUE(any(lines, " s '=1+1'"));  // typed text stays text
    EXPECT_TRUE(any(lines, "cell Harmonics Results!A18 ", "'Harmonics Results 1/1'"));
    EXPECT_TRUE(any(lines, "image Harmonics Results from=A71"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

// A COM port's replies end in carriage return and line feed: the identification and the
// calibration texts arrive without them.
TEST_F(HarmExcelExport, AnAnalyserOnAComPortGivesAOneLineTitleAndTheCalibrationDate) {
    run("supply mains\neut resistive power=500\n", KIND_HARM_2014, [this] { connect_over_com_port(); });
    EXPECT_STREQ(g_analyser_link.id_reply, "ORVANTA,LMQ5531,5531-20611,2_170");
    EXPECT_STREQ(g_analyser_link.cal_text, "05_Mar_2021");
    expect_one_line_title_and_calibration_date();
}

// Texts stored with a device's line end (a link that left it on) show without it.
TEST_F(HarmExcelExport, StoredDeviceTextsWithALineEndShowOnOneLine) {
    run("supply mains\neut resistive power=500\n", KIND_HARM_2014, [this] { keep_line_ends(); });
    expect_one_line_title_and_calibration_date();
}

TEST_F(HarmExcelExport, AFailingRunShowsTheFailingOrder) {
    run("supply mains\neut over-limit class=A order=5 margin=60\n", KIND_HARM_2014);
    const auto lines = export_phase(0);
    EXPECT_TRUE(any(lines, "'Phase 1: FAIL - AVG", "font=D75349"));
    EXPECT_TRUE(any(lines, "cell Harmonics Results!B24 ", "FAIL"));  // order 5
    EXPECT_TRUE(any(lines, "cell Harmonics Results!B22 ", "'PASS'"));  // order 3
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

TEST_F(HarmExcelExport, AThreePhaseRunIsExportedPerPhase) {
    run("supply mains\neut resistive power=3000\n", KIND_HARM_2014_3PH);
    const auto lines = export_phase(1);
    EXPECT_TRUE(any(lines, "cell Caldrix Report!G1 ", "Ph:2  Page 1/3"));
    EXPECT_TRUE(any(lines, "'Phase 2: PASS'"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

TEST_F(HarmExcelExport, ASeriesOfTestsGivesARepeatabilityPageThatAgreesWithEachTest) {
    constexpr int kTests = 3;
    // A heater switched from 300 W to 900 W after two seconds on a supply with harmonics: the
    // two full tests agree, the one ended in the first two seconds draws less of each order.
    run_series_of_three("supply mains h3=3 h5=2\neut switching power=300 step=600 rate=30\n");
    const auto lines = export_phase(0);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Repeatability Results|Harmonics Results");
    EXPECT_TRUE(any(lines, "cell Caldrix Report!G1 ", "Page 1/8"));
    const std::string R = "Repeatability Results", H = "Harmonics Results";
    EXPECT_EQ(value(lines, R, "A11"), "s 'Harmonic Difference'");
    EXPECT_EQ(value(lines, R, "A53"), "s 'Key: '");
    const char* bands[kTests] = {"A", "N", "AA"};
    const char* averages[kTests] = {"G", "T", "AG"};  // each test's band of thirteen columns
    for (int t = 0; t < kTests; ++t)
        EXPECT_EQ(value(lines, H, bands[t] + std::string("18")),
                  "s 'Harmonics Results " + std::to_string(t + 1) + "/" + std::to_string(kTests) + "'");

    // The page compares the most repeatable pair of tests: the two full tests, which agree. Each
    // order's extremes are that pair's own averages; the status follows from their difference
    // against the allowance.
    const int first = 1, second = 2;
    int compared = 0;
    for (int n = 2; n <= 40; ++n) {
        SCOPED_TRACE("order " + std::to_string(n));
        const std::string row = std::to_string(12 + n);
        ASSERT_EQ(value(lines, R, "A" + row), "n " + std::to_string(n));
        std::vector<double> avg;
        for (const char* column : averages) avg.push_back(amps(value(lines, H, column + std::to_string(19 + n))));
        const std::string low_test = value(lines, R, "D" + row), high_test = value(lines, R, "G" + row);
        EXPECT_TRUE((low_test == "n 1" && high_test == "n 2") || (low_test == "n 2" && high_test == "n 1"))
            << low_test << " " << high_test;
        const double low = std::min(avg[first - 1], avg[second - 1]), high = std::max(avg[first - 1], avg[second - 1]);
        const double tolerance = 1e-3 * std::max(high, 1e-3);
        const std::string shown_low = value(lines, R, "B" + row), shown_high = value(lines, R, "E" + row);
        const bool starred = shown_low.find("*'") != std::string::npos || shown_high.find("*'") != std::string::npos;
        for (const auto& [shown, extreme] : {std::pair{shown_low, low}, std::pair{shown_high, high}}) {
            if (shown.find("*'") != std::string::npos) {
                EXPECT_LT(extreme, amps(shown));  // below the minimum
            } else {
                EXPECT_NEAR(amps(shown), extreme, tolerance);
            }
        }
        const std::string status = value(lines, R, "L" + row);
        const double allowance = amps(value(lines, R, "H" + row)), difference = amps(value(lines, R, "J" + row));
        if (status == "s 'N/A'") {
            EXPECT_TRUE(starred);
            EXPECT_EQ(difference, 0.0);
            continue;
        }
        if (!starred) {
            EXPECT_NEAR(difference, high - low, tolerance);
        }
        EXPECT_EQ(status, difference <= allowance ? "s 'PASS'" : "s 'FAIL'");
        ++compared;
    }
    EXPECT_EQ(compared, 2) << "the orders the supply's harmonics drive are compared";
    // The ended test was measured and reported, and drew less of them than the pair.
    for (const int n : {3, 5}) {
        const std::string r = std::to_string(19 + n);
        EXPECT_LT(amps(value(lines, H, averages[2] + r)), amps(value(lines, H, averages[0] + r))) << n;
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

// A timed test stopped before its time: the workbook gives the length its records measured beside
// the set duration, and its verdict, in purple, is no pass.
TEST_F(HarmExcelExport, ATestStoppedEarlyGivesTheLengthItMeasured) {
    start_bench("supply mains\neut resistive power=500\n");
    harmonics_settings(KIND_HARM_2014, 0.2);
    run_harmonics_stopped_early(10, HARM_EXCEL_DEADLINE_MS);
    std::ostringstream measured;
    const double measured_s = static_cast<double>(harm_measured_length_ms(*g_current_test)) / 1000.0;
    measured << std::fixed << std::setprecision(3) << measured_s;
    const auto lines = export_phase(0);
    std::string all;
    for (const auto& l : lines) all += l.substr(0, 120) + "\n";
    SCOPED_TRACE(all);
    EXPECT_TRUE(any(lines, "'Test Duration'"));
    EXPECT_TRUE(any(lines, "'0.2 minutes; stopped early after " + measured.str() + " s'"));
    EXPECT_TRUE(any(lines, "'Phase 1: INCOMPLETE'", "font=" + std::string("7030A0")));
    EXPECT_FALSE(any(lines, "'Phase 1: PASS'"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

// Through the test window's Excel choice, a phase the window does not show, with the
// loss-factor graphs: the window paints on behind the progress dialog and keeps showing its own
// test, phase and graph.
TEST_F(HarmExcelExport, TheWindowKeepsShowingItsOwnTestWhileTheWorkbookIsWritten) {
    run("supply mains\neut resistive power=3000\n", KIND_HARM_2014_3PH);
    ASSERT_EQ(g_shown_phase, 0);
    out_ = fs::temp_directory_path() / ("harm_excel_e2e_" + std::to_string(::getpid()));
    fs::create_directories(out_);
    g_export_options = ExportOptions{};
    g_export_options.phases = 1 << 1;
    g_export_options.add_db_graphs = 1;
    const std::u16string path = (out_ / "Run.xlsx").u16string();
    std::copy(path.begin(), path.end(), g_export_options.excel_save_path);
    const int phase = g_shown_phase, mode = g_harm_graph_mode, index = g_harm_current_test_index;
    const int waveform_phase = g_waveform_phase;
    const bool y_auto = g_harm_graph_y_auto;
    const double x_min = g_harm_graph_x_min, x_max = g_harm_graph_x_max;
    const HarmTestRecord* test = g_current_test;
    const std::string during = (out_ / "window_during.png").string();
    const export_watch::Watch watch = export_watch::run(
        [] { test_export_harmonics(ui_wizard_test_window(), EXPORT_EXCEL); },
        [=] {
            return g_shown_phase == phase && g_harm_graph_mode == mode && g_harm_current_test_index == index &&
                   g_waveform_phase == waveform_phase && g_harm_graph_y_auto == y_auto &&
                   g_harm_graph_x_min == x_min && g_harm_graph_x_max == x_max && g_current_test == test;
        },
        during);
    deliver_posted();
    g_export_options = ExportOptions{};
    EXPECT_EQ(watch.status, "Export Completed");
    EXPECT_GT(watch.paints, 0) << "the window painted while the export ran";
    EXPECT_FALSE(watch.view_changed) << "the export changed what the window shows";
    EXPECT_TRUE(fs::exists(during));
    saved_ = (out_ / "Run_ph2.xlsx").string();
    ASSERT_TRUE(fs::exists(saved_));
    const auto lines = read_back(saved_);
    EXPECT_TRUE(any(lines, "'Phase 2: PASS'"));
    EXPECT_TRUE(any(lines, "image Harmonics Results from=A71"));   // the results graph
    EXPECT_TRUE(any(lines, "image Harmonics Results from=A130"));  // the loss-factor graph
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved_);
}

// A load of each kind of distortion, with the supply judged so the source pages are written.
struct ThdLoad {
    const char* name;
    const char* lab;
};

// How a THD is read off a workbook and a PDF.
class ThdReading : public HarmExcelExport {
protected:
    // The text a cell shows a reader: a text as it stands; a number through its fixed or percent
    // format ("0.000%", "0.00"); "?" for a format no THD should have.
    static std::string shown_text(const std::vector<std::string>& lines, const std::string& sheet, const std::string& cell) {
        const std::string l = line_of(lines, "cell " + sheet + "!" + cell + " ");
        const std::string v = value(lines, sheet, cell);
        if (v.rfind("s '", 0) == 0) return v.substr(3, v.size() - 4);
        const std::size_t at = l.find(" fmt=") + 5;
        const std::string format = l.substr(at, l.find(' ', at) - at);
        std::smatch m;
        if (v.rfind("n ", 0) != 0 || !std::regex_match(format, m, std::regex("0(?:\\.(0+))?(%?)"))) return "?";
        const bool percent = m[2].length() > 0;
        std::ostringstream out;
        out << std::fixed << std::setprecision(static_cast<int>(m[1].length()))
            << std::stod(v.substr(2)) * (percent ? 100.0 : 1.0) << (percent ? "%" : "");
        return out.str();
    }

    // The row whose first cell holds `label`; 0 when none does.
    static int row_of_label(const std::vector<std::string>& lines, const std::string& sheet, const std::string& label) {
        const std::regex labelled("cell " + sheet + "!A([0-9]+) s '" + label + "' .*");
        std::smatch m;
        for (const std::string& l : lines)
            if (std::regex_match(l, m, labelled)) return std::stoi(m[1].str());
        return 0;
    }

    // The THD a PDF line gives after its label.
    static std::string thd_of(const std::string& line) {
        std::smatch m;
        return std::regex_search(line, m, std::regex("THD[GS]? +([-0-9.]+%)")) ? m[1].str() : "";
    }
};

class HarmExcelThd : public ThdReading, public testing::WithParamInterface<ThdLoad> {};

// The column `n` columns right of `column` ("N" and 3 give "Q", "Z" and 1 "AA").
std::string columns_after(const std::string& column, int n) {
    int number = 0;
    for (const char c : column) number = number * 26 + (c - 'A' + 1);
    number += n;
    std::string out;
    for (; number > 0; number = (number - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (number - 1) % 26));
    return out;
}

// Seen: the workbook's THD cells kept two decimals, "0.00%" beside the PDF's 0.000 % and "298.66%"
// beside 298.658 %. Each THD cell shows what the PDF writes, in the workbook as read back and as
// the spreadsheet application prints it; the window writes every THD in the same notation.
TEST_P(HarmExcelThd, EachThdCellShowsWhatThePdfWrites) {
    run_adjusted(GetParam().lab, KIND_HARM_2014, [] { g_harmonics_settings.VerifySource = 2; });
    if (HasFatalFailure()) return;
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_DATA, 0);
    deliver_posted();

    std::vector<std::string> window_thds;
    {
        const texts_drawn::Listener heard;
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(),
                                                pdf_reading::png_path(std::string("harm_thd_window_") + GetParam().name)));
        for (const std::string& t : heard.texts())
            if (!t.empty() && t.back() == '%') window_thds.push_back(t);
    }
    ASSERT_FALSE(window_thds.empty()) << "the Current THD tile";
    for (const std::string& t : window_thds) EXPECT_TRUE(std::regex_match(t, std::regex("[0-9]+\\.[0-9]{3}%"))) << t;

    const std::vector<std::string> pages = export_pdf();
    ASSERT_GE(pages.size(), 3u);
    std::string source_page;
    for (const std::string& page : pages)
        if (page.find("Voltage THDS") != std::string::npos) source_page = page;
    struct ThdCell {
        const char* sheet;
        const char* value_column;  // the label spans the columns before it
        const char* label;
        std::string pdf;
    };
    const ThdCell cells[] = {
        {"Caldrix Report", "F", "Max Current THD", thd_of(line_with(pages[0], "Max Current THD"))},
        {"Harmonics Results", "D", "Current THDG", thd_of(line_with(pages[1], "Current THDG"))},
        {"Source Sheet", "D", "Voltage THDS", thd_of(line_with(source_page, "Voltage THDS"))},
    };
    const auto lines = export_phase(0);
    for (const ThdCell& c : cells) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(std::regex_match(c.pdf, std::regex("[0-9]+\\.[0-9]{3}%"))) << c.pdf;
        const int row = row_of_label(lines, c.sheet, c.label);
        ASSERT_GT(row, 0);
        const std::string cell = c.value_column + std::to_string(row);
        EXPECT_EQ(shown_text(lines, c.sheet, cell), c.pdf) << line_of(lines, "cell " + std::string(c.sheet) + "!" + cell + " ");
    }

    const std::string printed = pdf_reading::workbook_as_pdf(saved_, out_.string());
    if (printed.empty()) GTEST_SKIP() << "soffice is not installed: the workbook was not printed";
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(printed, 1, std::string("harm_thd_workbook_printed_") + GetParam().name));
    std::string all_printed;
    for (const std::string& page : pdf_reading::pages(printed)) all_printed += page;
    for (const ThdCell& c : cells) EXPECT_EQ(thd_of(line_with(all_printed, c.label)), c.pdf) << c.label;
}

// Seen: a Class D series' PDF and workbook gave each test's Current THD as the end-of-test reply's
// five digits, 303.020 % of "+3.0302E+02", beside the window's 303.025 %, the THD it measured. Each
// test has one THD, the whole one, in the window, the PDF and the workbook.
TEST_F(ThdReading, EachTestOfASeriesHasOneThdInTheWindowThePdfAndTheWorkbook) {
    constexpr int kTests = 3;
    constexpr const char* kRectifiers[kTests] = {"eut rectifier power=300\n", "eut rectifier power=180\n",
                                                 "eut rectifier power=240\n"};
    constexpr double kThdTimeScale = 10.0;
    constexpr int kClassD = 4;
    start_bench(std::string("supply mains\n") + kRectifiers[0], kWorkbookIdReply, "", kThdTimeScale);
    harmonics_settings(KIND_HARM_2014, 0.05);
    g_harmonics_settings.Class = kClassD;
    g_harmonics_settings.Repeatability = kTests;
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    std::vector<std::string> window_thds;
    for (int n = 1; n <= kTests; ++n) {
        bench->set_eut(sim::Scenario::parse(kRectifiers[n - 1]).eut);
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until(harmonics_judged, HARM_EXCEL_DEADLINE_MS);
        ASSERT_EQ(g_harm_test_count, n);
    }
    // Each test shown in turn, as its Current THD tile reads.
    while (g_harm_current_test_index > 1) SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_TEST_PREVIOUS, 0);
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_DATA, 0);
    deliver_posted();
    for (int n = 1; n <= kTests; ++n) {
        if (n > 1) SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_TEST_NEXT, 0);
        deliver_posted();
        ASSERT_EQ(g_harm_current_test_index, n);
        const texts_drawn::Listener heard;
        EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(),
                                                pdf_reading::png_path("harm_thd_series_test" + std::to_string(n))));
        std::string tile;
        for (const std::string& t : heard.texts())
            if (std::regex_match(t, std::regex("[0-9]+\\.[0-9]{3}%"))) tile = t;
        window_thds.push_back(tile);
    }

    const std::vector<std::string> pages = export_pdf();
    const auto lines = export_phase(0);
    std::vector<std::string> pdf_thds, workbook_thds;
    for (const std::string& page : pages)
        if (page.find("Current THDG") != std::string::npos) pdf_thds.push_back(thd_of(line_with(page, "Current THDG")));
    const std::regex label("cell Harmonics Results!([A-Z]+)([0-9]+) s 'Current THDG' .*");
    for (const std::string& l : lines) {
        std::smatch m;
        if (!std::regex_match(l, m, label)) continue;
        const std::string value_column = columns_after(m[1].str(), 3);
        workbook_thds.push_back(shown_text(lines, "Harmonics Results", value_column + m[2].str()));
    }
    ASSERT_EQ(window_thds.size(), static_cast<std::size_t>(kTests));
    EXPECT_EQ(pdf_thds, window_thds);
    EXPECT_EQ(workbook_thds, window_thds);
    // Above 100 % the reply's five digits leave the third decimal 0; the whole THD seldom has it so.
    int whole = 0;
    for (const std::string& t : window_thds) {
        ASSERT_GT(std::stod(t), 100.0) << t;
        whole += t[t.size() - 2] != '0';
    }
    EXPECT_GE(whole, 1) << "the THDs are the replies' five digits, not the values measured";
}

const ThdLoad kThdLoads[] = {
    {"CleanLoad", "supply mains\neut resistive power=500\n"},
    {"Rectifier", "supply mains h3=3 h5=2\neut rectifier power=250\n"},
};

INSTANTIATE_TEST_SUITE_P(Bench, HarmExcelThd, testing::ValuesIn(kThdLoads),
                         [](const testing::TestParamInfo<ThdLoad>& info) { return std::string(info.param.name); });

// An IEC 61000-3-12 table and short-circuit ratio, with the percentages of the reference current
// the standard gives its THC, its PWHC and its fifth order there.
struct ReferenceCase {
    const char* name;
    int table;  // "Table 2" is 1, "Table 3" is 2
    int rsce;
    double thc_percent, pwhc_percent, h5_percent;
};

constexpr int kAbove16ACurrentRange = 8;  // the analyser's 100 A range: a 26 A load's peaks fit

class HarmReferenceCurrent : public HarmExcelExport, public testing::WithParamInterface<ReferenceCase> {
protected:
    // The amperes a report writes ("26.400A", "704.001mA"), after `label` when one is given.
    static double amps_in(const std::string& text, const std::string& label = "") {
        const std::size_t from = label.empty() ? 0 : text.find(label);
        std::smatch m;
        const std::string rest = from == std::string::npos ? "" : text.substr(from + label.size());
        if (!std::regex_search(rest, m, std::regex("([0-9]+\\.[0-9]+)(m?)A"))) return -1.0;
        return std::stod(m[1].str()) * (m[2].length() ? 1e-3 : 1.0);
    }

    // The hints the harmonics pane gives as the mouse passes over each of its cells.
    static std::vector<std::string> pane_hints() {
        HWND pane = nullptr;
        for (HWND w = GetWindow(ui_wizard_test_window(), GW_CHILD); w && !pane; w = GetWindow(w, GW_HWNDNEXT)) {
            char name[64] = {};
            GetClassNameA(w, name, sizeof name);
            if (std::string(name) == "REDIZWizardHarmonicsWClass" && IsWindowVisible(w)) pane = w;
        }
        std::vector<std::string> hints;
        if (!pane) return hints;
        std::vector<RECT> places;
        for (const auto& [key, cell] : g_harm_cells)
            if (cell.active) places.push_back(cell.rect);
        for (const RECT& r : places) {
            SendMessageA(pane, WM_MOUSEMOVE, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            char text[256] = {};
            GetWindowTextA(ui_find_control(ID_STATUS_LINE), text, sizeof text);
            hints.emplace_back(text);
        }
        return hints;
    }

    // The judgement a value cell's hint gives: "THC Avg <verdict> 6.07A".
    static std::string judgement(const std::vector<std::string>& hints, const std::string& label) {
        const std::regex judged(label + " .* [0-9]+\\.[0-9]{2}A");
        for (const std::string& h : hints)
            if (std::regex_match(h, judged)) return h;
        return {};
    }
};

// Seen: an IEC 61000-3-12 workbook gave the mean fundamental as its IREF, 26.087 A, and THC and
// PWHC limits of it, beside the PDF's and the verdict's 26.400 A, the mean rms current. Every
// reader now states one reference current, and every limit of it is its table's percentage of
// the mean rms current.
TEST_P(HarmReferenceCurrent, TheWindowThePdfAndTheWorkbookStateTheVerdictsReferenceCurrent) {
    const ReferenceCase& c = GetParam();
    run_adjusted("supply mains\neut six-pulse power=18000\n", KIND_HARM_HC_2011_3PH, [&c] {
        g_harmonics_settings.Class = c.table;
        g_harmonics_settings.Rsce = c.rsce;
        g_harmonics_settings.CurrentRange = kAbove16ACurrentRange;
    });
    if (HasFatalFailure()) return;
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_DATA, 0);
    deliver_posted();
    EXPECT_TRUE(platform::render_window_png(ui_wizard_test_window(),
                                            pdf_reading::png_path(std::string("harm_reference_window_") + c.name)));
    const std::vector<std::string> hints = pane_hints();

    const std::vector<std::string> pages = export_pdf(0);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(pdf_reading::render_page_to_look_at((out_ / "Run_ph1.pdf").string(), 2,
                                                    std::string("harm_reference_pdf_") + c.name));
    // The mean rms current and the mean fundamental as the report's first page measures them:
    // far enough apart that a limit of the one is no limit of the other.
    const double rms = amps_in(line_with(pages[0], "Rated Current"), "Measured:");
    const double fundamental = amps_in(line_with(pages[0], "Average F. Current"));
    ASSERT_GT(rms, 16.0);
    ASSERT_GT(std::fabs(rms - fundamental), 0.005 * rms) << rms << " " << fundamental;
    const double thc_limit = c.thc_percent / 100.0 * rms, pwhc_limit = c.pwhc_percent / 100.0 * rms;
    constexpr double kThreeDecimals = 2e-3;  // a figure written to the milliampere, of a rounded current

    const std::string pdf_iref = line_with(pages[1], "IREF Used");
    const std::string pdf_thc = line_with(pages[1], "THC "), pdf_pwhc = line_with(pages[1], "PWHC ");
    EXPECT_NEAR(amps_in(pdf_iref), rms, kThreeDecimals) << pdf_iref;
    EXPECT_NEAR(amps_in(pdf_thc, "Limit:"), thc_limit, kThreeDecimals) << pdf_thc;
    EXPECT_NEAR(amps_in(pdf_pwhc, "Limit:"), pwhc_limit, kThreeDecimals) << pdf_pwhc;
    // Order 5's row: the order, its average and peak, then its average limit.
    std::istringstream h5(pdf_reading::numbered_row(pages[1], 5));
    std::string order, average, peak, h5_limit;
    h5 >> order >> average >> peak >> h5_limit;
    EXPECT_NEAR(amps_in(h5_limit), c.h5_percent / 100.0 * rms, kThreeDecimals) << h5.str();

    const auto lines = export_phase(0);
    const std::string H = "Harmonics Results";
    EXPECT_EQ(value(lines, H, "H12"), "s 'IREF used'");
    const std::string book_iref = value(lines, H, "J12");
    EXPECT_NEAR(amps(book_iref), rms, kThreeDecimals) << book_iref;
    EXPECT_NE(pdf_iref.find(book_iref.substr(3, book_iref.size() - 4)), std::string::npos) << pdf_iref << " | " << book_iref;
    for (const auto& [row, label, limit, pdf] : {std::tuple{"14", "THC", thc_limit, pdf_thc},
                                                  std::tuple{"15", "PWHC", pwhc_limit, pdf_pwhc}}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(value(lines, H, std::string("A") + row), "s '" + std::string(label) + "'");
        const std::string book_limit = value(lines, H, std::string("K") + row);
        EXPECT_NEAR(amps(book_limit), limit, kThreeDecimals) << book_limit;
        EXPECT_NE(pdf.find("Limit: " + book_limit.substr(3, book_limit.size() - 4)), std::string::npos)
            << pdf << " | " << book_limit;
    }
    EXPECT_NEAR(amps(value(lines, H, "H24")), c.h5_percent / 100.0 * rms, kThreeDecimals) << "order 5";

    // The window's judgements name their limits to the hundredth of an ampere.
    constexpr double kTwoDecimals = 6e-3;
    for (const auto& [label, limit] : {std::pair{"THC Avg", thc_limit}, std::pair{"PWHC Avg", pwhc_limit}}) {
        const std::string hint = judgement(hints, label);
        ASSERT_FALSE(hint.empty()) << label;
        EXPECT_NEAR(amps_in(hint.substr(hint.rfind(' '))), limit, kTwoDecimals) << hint;
    }
}

const ReferenceCase kReferenceCases[] = {
    {"Table2Rsce33", 1, 33, 23.0, 23.0, 10.7},
    {"Table3Rsce120", 2, 120, 22.0, 28.0, 19.0},
};

INSTANTIATE_TEST_SUITE_P(Bench, HarmReferenceCurrent, testing::ValuesIn(kReferenceCases),
                         [](const testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

} // namespace
