// The harmonics Excel report built from finished tests held in the cache files, exported per
// phase and read back with a real workbook reader.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/main_window.h"
#include "app/neighbour_services.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "graphs/harm_graph_state.h"
#include "panes/waveform_analysis.h"
#include "panes/waveform_block.h"
#include "platform/automation/automation.h"
#include "platform/platform.h"
#include "reports/current_range_label.h"
#include "testrun/harm_run.h"
#include "testrun/harm_table_rows.h"
#include "testrun/harm_tables.h"
#include "testrun/harm_test_record.h"
#include "testrun/harm_verdicts.h"
#include "testrun/repeatability.h"
#include "tests/export/pdf_reading.h"
#include "tests/reports/printed_pages.h"
#include "tests/reports/typed_ratings.h"
#include "tests/platform/automation_test_support.h"
#include "tests/testrun/scattered_harm_test.h"
#include "wizard/eut_details.h"
#include "wizard/setup_current_ranges.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;

// On the results page order n stands in row 19 + n, so the checks on this order read row 24.
// Changing the order means moving those addresses too.
constexpr int kFailingOrder = 5;

// Gives each test a folder of its own for cache files, pictures and workbooks, and puts the
// globals the exports read into a known state. A test stores its runs with store_test, exports one
// phase with export_phase and then checks the text lines read back from the saved workbook.
// Message boxes are collected in boxes_ instead of being shown. The settings a test changes are
// process-wide, so SetUp keeps copies of them and TearDown puts these back.
class HarmExcelReportTest : public ::testing::Test {
protected:
    // The folders and environment variables come first, because the logo, the cache files and the
    // pictures written later are all to land below dir_.
    void SetUp() override {
        // The process number keeps test programs that run side by side apart, and the test's name
        // keeps the tests of one program apart.
        dir_ = fs::temp_directory_path() / ("harm_excel_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name, and its workbooks
        // would make the export pick a numbered file name.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        // The XDG rules ask for a runtime folder that its owner alone can enter, and libraries may
        // complain about a wider one.
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        // The cache files go to this process's own runtime folder.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // The text is copied at once because setenv may invalidate the pointer that getenv
        // returned.
        saved_runtime_ = runtime ? runtime : "";
        // An unset variable and an empty one both give an empty saved_runtime_, so this flag is
        // what lets TearDown tell them apart.
        had_runtime_ = runtime != nullptr;
        setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        // The graph bitmaps go to this test's own pictures folder.
        const char* home = std::getenv("HOME");
        saved_home_ = home ? home : "";
        setenv("HOME", dir_.c_str(), 1);

        platform::reset_spreadsheet_install();
        // Answering IDOK at once keeps an export from waiting for a user, and the kept requests
        // let a test check that no box came up or what one said.
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r);
            return IDOK;
        });
        export_outcome_reset();
        saved_settings_ = g_harmonics_settings;
        saved_kind_ = g_test_kind;
        saved_eut_ = g_eut_details;
        saved_link_ = g_analyser_link;
        saved_source_ = g_source_settings;
        // The size is that of the copy, MAX_PATH bytes, so g_logo_path must be at least that long.
        // TearDown copies the same number of bytes back.
        std::memcpy(saved_logo_, g_logo_path, sizeof saved_logo_);

        const std::string logo = (dir_ / "zor_logo.bmp").string();
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(qRgb(10, 10, 200));
        image.save(QString::fromStdString(logo), "BMP");
        std::snprintf(g_logo_path, sizeof g_logo_path, "%s", logo.c_str());
        // No file is ever written at this path, which is what makes the report fall back to the
        // default logo in both places.
        std::snprintf(g_user_logo_path, sizeof g_user_logo_path, "%s", (dir_ / "user_logo.bmp").c_str());

        // Starting from default settings keeps a test from depending on what an earlier one chose.
        // Tests that need another class, kind or source setting change it after this point.
        g_harmonics_settings = HarmonicsSettings{};
        g_harmonics_settings.Class = 4;  // class D: its limits apply from 75 W
        g_harmonics_settings.Mode = 1;
        g_harmonics_settings.CurrentRange = 3;
        g_harmonics_settings.LowCurrent = 1;
        g_harmonics_settings.VerifySource = 1;
        g_harmonics_settings.VNom = 230;
        g_current_meas_kind = CURRENT_MEAS_INTERNAL;
        g_test_kind = KIND_HARM_2018;
        g_eut_details = {};
        // These texts begin with =, +, @ or -, with which a spreadsheet can start a formula, or
        // look like numbers without being meant as such. The first test expects them back as they
        // were typed. The rated voltage is the one plain number, printed as 230.000V, while the
        // rated power "lots" has to stay a word.
        std::strcpy(g_eut_details.brand, "=HYPERLINK(\"http://x\")");
        std::strcpy(g_eut_details.model, "n/a");
        std::strcpy(g_eut_details.serial, "00123");
        std::strcpy(g_eut_details.rated_voltage, "230");
        std::strcpy(g_eut_details.rated_power, "lots");
        std::strcpy(g_eut_details.notes, "+1 line\rsecond");
        std::strcpy(g_eut_details.operator_name, "=2+5");
        std::strcpy(g_eut_details.lab_name, "@SUM(A1)");
        std::strcpy(g_eut_details.location, "-3+4");
        g_analyser_link = ConnectionRecord{};
        // The reply is a list parted by commas. The first test expects its second field, LMQ55, in
        // F7 and its fourth, v3.10, in F9.
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ55,A1234,v3.10");
        g_source_settings = SourceSettings{};
        g_harm_dut_override = false;
        harm_repeatability_reset();
        saved_block_.assign(g_waveform_analysis_block, g_waveform_analysis_block + WAVEFORM_BLOCK_SIZE);
        // An all-zero block holds no capture, so a report has no waveform page unless the test
        // calls capture_waveform.
        std::fill(std::begin(g_waveform_analysis_block), std::end(g_waveform_analysis_block), 0);
    }

    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        platform::reset_spreadsheet_install();
        // The cache files go before XDG_RUNTIME_DIR is put back, while their paths still belong to
        // this test. No test here stores more than two, and removing a file that isn't there does
        // no harm.
        for (int n = 1; n <= 3; ++n) std::remove(harm_cache_path(n).c_str());
        g_harmonics_settings = saved_settings_;
        g_test_kind = saved_kind_;
        g_eut_details = saved_eut_;
        g_analyser_link = saved_link_;
        g_source_settings = saved_source_;
        std::memcpy(g_logo_path, saved_logo_, sizeof saved_logo_);
        g_user_logo_path[0] = '\0';
        g_harm_test_count = 0;
        g_harm_live_test = HarmTestRecord{};
        g_harm_loaded_test = HarmTestRecord{};
        // An export or a table may have left this pointer on the loaded test, so the next test
        // starts with it on the live one.
        g_current_test = &g_harm_live_test;
        setenv("HOME", saved_home_.c_str(), 1);
        // Setting an empty value where there was none would leave the variable defined, which is
        // not the state the process started with.
        if (had_runtime_) setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        std::copy(saved_block_.begin(), saved_block_.end(), g_waveform_analysis_block);
        // This comes last, when neither the logo path nor the environment names the folder any
        // more.
        fs::remove_all(dir_);
    }

    // Stores test n as a finished run leaves it: windows of every phase, sums, maxima, limits and
    // the downloaded results; `fail` puts order 5 of every phase above its limit.
    // `rms_ratio` is the input current over the fundamental; `order_7` that order's current.
    // `volts` gives each of the four windows' voltage (230 V each when empty).
    static void store_test(int n, int phases, double fundamental, bool fail, bool source_fail = false,
                           double rms_ratio = 1.1, double order_7 = 0.0, const std::vector<double>& volts = {}) {
        // The record is built in a local variable and reaches the globals only when complete.
        // Apart from the voltage the four windows are equal, so averages and maxima come out as
        // the values given, which makes the expected cells easy to work out.
        HarmTestRecord t;
        for (int w = 0; w < 4; ++w) {
            // The samples of the phases alternate within a window: a three-phase test holds 12
            // records in the order 1, 2, 3, 1, 2, 3 and so on.
            for (int p = 0; p < phases; ++p) {
                HarmonicSample s;
                s.test_number = n;
                s.time_ms = 1000u * static_cast<unsigned>(w);
                s.values[HV_FREQUENCY] = 50.0;
                // When volts is not empty it must have four entries, one for each window.
                s.values[HV_VOLTAGE_RMS] = volts.empty() ? 230.0 : volts[static_cast<std::size_t>(w)];
                s.values[HV_CURRENT_RMS] = fundamental * rms_ratio;
                // A fundamental of 1.0 A gives 207 W, above the 75 W threshold, and 0.2 A gives
                // 41.4 W, below it. The power is worked out from 230 V even where volts says the
                // supply was gone.
                s.values[HV_ACTIVE_POWER] = 230.0 * fundamental * 0.9;
                s.values[HV_POWER_FACTOR] = 0.9;
                s.values[HV_VOLTAGE_CREST] = 1.41;
                s.values[HV_CURRENT_CREST] = 2.0;
                s.values[harm_order_value(1)] = fundamental;
                // Order 3 follows the fundamental: 1.0 A gives 0.3 A, within the 0.4 A limit set
                // below, but 1.4 A gives 0.42 A, which is over it even when `fail` is false.
                s.values[harm_order_value(3)] = 0.3 * fundamental;
                // Against the limit of 0.4 A the passing value is 12.5 % of it, the figure the
                // first test expects in I24.
                s.values[harm_order_value(kFailingOrder)] = fail ? 0.5 : 0.05;
                s.values[harm_order_value(7)] = order_7;
                t.records.push_back(s);
                for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                    t.sum[p].values[v] += s.values[v];
                    t.maximum[p].values[v] = std::max(t.maximum[p].values[v], s.values[v]);
                }
                // This counts samples of one phase and is the divisor of the averages, whereas
                // record_count goes up once for each window whatever the number of phases.
                ++t.sum_count[p];
            }
            ++t.record_count;
        }
        for (int p = 0; p < phases; ++p) {
            for (int o = 1; o <= HARM_ORDERS; ++o) {
                const double avg = t.sum[p].values[harm_order_value(o)] / t.sum_count[p];
                // The condition covers the fundamental and the even orders, which get 0, shown in
                // the report as "No Limit". The odd orders from 3 up get 0.4 A.
                const double limit = o == 1 || o % 2 == 0 ? 0.0 : 0.4;
                // Only an order with a limit counts as evaluated, and the over flag is added to
                // that bit rather than replacing it. An average equal to the limit passes.
                int status = limit > 0 ? HARM_STATUS_EVALUATED : 0;
                if (limit > 0 && avg > limit) status |= HARM_STATUS_AVG_OVER;
                t.results[p][o - 1][HR_STATUS] = status;
                t.results[p][o - 1][HR_MAXIMUM] = t.maximum[p].values[harm_order_value(o)];
                t.results[p][o - 1][HR_AVERAGE] = avg;
                t.results[p][o - 1][HR_LIMIT] = limit;
                t.limit[p].values[harm_order_value(o)] = limit;
                const bool over = source_fail && o == 3;
                // The source figures are the same for passing and failing tests: 0.5 against 0.46
                // for the orders above the first. Only these status bits make order 3 fail, so the
                // report's source verdict has to come from them and not from the numbers.
                t.source_results[p][o - 1][HR_STATUS] = over ? HARM_STATUS_EVALUATED | HARM_STATUS_MAX_OVER : 0;
                t.source_results[p][o - 1][HR_MAXIMUM] = o == 1 ? 230.0 : 0.5;
                t.source_results[p][o - 1][HR_AVERAGE] = o == 1 ? 229.9 : 0.4;
                t.source_results[p][o - 1][HR_LIMIT] = o == 1 ? 0.0 : 0.46;
            }
            // The value is in percent, and the workbook holds it as the fraction 0.3125 in a cell
            // formatted as a percentage.
            t.current_thd[p] = 31.25;
            t.voltage_thd[p] = 0.5;
        }
        // The fields run as in struct tm, seconds first, with months counted from 0 and years from
        // 1900, so this is 14 September 2023, 09:07:05. The picture names and page headers checked
        // below are built from that time.
        t.test_date = TestDate{5, 7, 9, 14, 8, 123, 0, 0, 0};
        // The save takes no arguments: the live test and its number must both be in place before
        // it is called.
        g_harm_live_test = t;
        g_harm_test_count = n;
        harm_cache_save_test();
    }

    ExportOptions options(const std::string& name, bool read_only = false) const {
        ExportOptions o;
        o.read_only = read_only;
        const std::u16string path = (dir_ / name).u16string();
        // The copy adds no terminating zero, so it counts on a fresh ExportOptions having a zeroed
        // buffer that is longer than the path.
        std::copy(path.begin(), path.end(), o.excel_save_path);
        return o;
    }

    // The phase counts from 0, but the export puts it into the file name counting from 1:
    // "Test.xlsx" with phase 0 is saved as "Test_ph1.xlsx". The caller gives both, and a test must
    // use a new name for each export, as a taken one would be saved under a number.
    std::vector<std::string> export_phase(const ExportOptions& o, int phase, const std::string& saved_name) {
        const TestDate date{5, 7, 9, 14, 8, 123, 0, 0, 0};
        harm_export_excel(nullptr, 0, date, o, 0, nullptr, phase);
        const fs::path saved = dir_ / saved_name;
        // A function that returns a value can't use ASSERT_TRUE, so a missing file is reported
        // here and the reading goes on.
        EXPECT_TRUE(fs::exists(saved)) << saved;
        auto lines = read_back(saved.string());
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        // Tests put this text into SCOPED_TRACE, which takes its value when the statement runs, so
        // the trace must stand after the export.
        dump_ = all;
        return lines;
    }

    fs::path dir_;
    // Lines of the latest export, joined for failure messages; the next call of export_phase
    // replaces them.
    std::string dump_;
    // Requests in the order they came. An export that went well leaves this empty.
    std::vector<platform::MessageBoxRequest> boxes_;
    std::string saved_runtime_, saved_home_;
    bool had_runtime_ = false;
    HarmonicsSettings saved_settings_;
    int saved_kind_ = 0;
    EutDetails saved_eut_;
    ConnectionRecord saved_link_;
    SourceSettings saved_source_;
    char saved_logo_[MAX_PATH] = {};
    // Whole copy of the raw waveform block, because capture_waveform writes into the global one.
    std::vector<unsigned char> saved_block_;
};

// A waveform capture of phase 1 taken on 14 December 2026 at 19:05, analysed and checked as the
// waveform window does: a current in phase with the voltage fails, one leading by 35 degrees passes.
void capture_waveform(double lead) {
    constexpr double pi = 3.14159265358979323846;
    WaveformAnalysisBlock b;
    b.captured = 1;
    // Here the weekday and the day of the year are filled in as well: a Monday, day 347 counted
    // from 0. The date differs from the test's own, so a picture name shows which of the two was
    // used.
    b.capture_date = TestDate{0, 5, 19, 14, 11, 126, 1, 347, 0};
    // Taken as units per count, the scales turn the 10600 counts below into a peak of about 323 V,
    // or 229 V RMS, and the 20000 counts into a peak of about 6.1 A.
    b.voltage_scale[0] = 1000.0 / 32768.0;
    b.current_scale[0] = 10.0 / 32768.0;
    b.voltage(0).range = 7;
    b.current(0).range = 5;
    for (int i = 0; i < SCOPE_SAMPLES; ++i) {
        // One period is 238 samples long and the voltage crosses zero at 1.25 and each 119 samples
        // after, so no sample falls exactly on a crossing.
        const double degrees = (i - 1.25) * 360.0 / 238.0;
        b.voltage(0).samples[i] = static_cast<std::int32_t>(std::lround(10600 * std::sin(degrees * pi / 180.0)));
        // A positive lead moves the current earlier: at 35 degrees it peaks when the voltage is at
        // 55 degrees, and at 0 both peak together at 90.
        b.current(0).samples[i] =
            static_cast<std::int32_t>(std::lround(20000 * std::sin((degrees + lead) * pi / 180.0)));
    }
    // The order matters: the analysis fills the local block, the check judges it, and only then is
    // the block written to the global bytes from which the export takes its waveform.
    waveform_analyse(b, g_test_kind);
    waveform_check(b, g_test_kind);
    waveform_block_write(b, g_waveform_analysis_block);
}

// The line of a cell, starting with its sheet, address and value.
std::string cell(const std::vector<std::string>& lines, const std::string& sheet, const std::string& address) {
    // The space at the end keeps A1 from matching A10. A cell that isn't in the workbook gives an
    // empty line.
    return line_of(lines, "cell " + sheet + "!" + address + " ");
}
// An empty line contains no text, so an expected cell that is missing fails its check. A check
// that something is absent would pass on it, however.
bool has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// The plain case, from which the others differ: one phase, one test, no source check and no
// waveform. It pins the position and format of most cells, so a moved row or column in the report
// shows up here first.
TEST_F(HarmExcelReportTest, PassingSinglePhaseTestGivesReportAndResultsPages) {
    store_test(1, 1, 1.0, false);
    const auto lines = export_phase(options("Test.xlsx"), 0, "Test_ph1.xlsx");
    SCOPED_TRACE(dump_);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Harmonics Results");
    EXPECT_EQ(line_of(lines, "active "), "active Caldrix Report");

    const std::string R = "Caldrix Report";
    // Page header, title block with both logos (no user logo: the default one twice).
    EXPECT_TRUE(has(cell(lines, R, "A1"), "'14th September 2023 - 09:07:05'"));
    // The three pages are the report, the results of the test and the graph below them.
    EXPECT_TRUE(has(cell(lines, R, "G1"), "'          Ph:1  Page 1/3'"));
    EXPECT_TRUE(has(cell(lines, R, "J1"), "'Caldrix v2_7'"));
    EXPECT_TRUE(has(cell(lines, R, "E2"), "fill=800020"));
    EXPECT_TRUE(has(cell(lines, R, "E2"), "font=FFFFFF"));
    int logos = 0;
    // Searching backwards from position 0 can match only at the start, so this counts the lines
    // that begin with the prefix.
    for (const auto& l : lines) logos += l.rfind("image " + R + " ", 0) == 0;
    EXPECT_EQ(logos, 2);
    EXPECT_TRUE(has(cell(lines, R, "A6"), "'Instrument Details'"));
    EXPECT_TRUE(has(cell(lines, R, "F7"), "'LMQ55' fmt=@"));
    EXPECT_TRUE(has(cell(lines, R, "F9"), "'v3.10' fmt=@"));  // the leading quote keeps it text
    EXPECT_TRUE(has(cell(lines, R, "F10"), "'N/A'"));
    EXPECT_TRUE(has(cell(lines, R, "F10"), "fill=EBEBEB"));

    // Find the rows by their labels; the blocks follow each other.
    std::map<std::string, std::string> by_label;
    // Maps each label in column A to its row, so that the checks below survive a block that grows.
    // In "cell Caldrix Report!A12 s 'Class'" the address starts at 5 + 14 + 1 = 20; "A12" is cut
    // out and loses its letter, which leaves "12". If a label occurs twice, the later row wins.
    for (const auto& l : lines) {
        if (l.rfind("cell " + R + "!A", 0) != 0) continue;
        const auto q = l.find('\'');
        const auto e = l.find('\'', q + 1);
        if (q == std::string::npos || e == std::string::npos) continue;
        const std::string address = l.substr(5 + R.size() + 1, l.find(' ', 5 + R.size() + 1) - (5 + R.size() + 1));
        by_label[l.substr(q + 1, e - q - 1)] = address.substr(1);
    }
    auto value = [&](const std::string& label, const char* column = "F") {
        // A missing label is reported here. The lookup then yields an empty row, the address is
        // only a column letter, and the check on the empty line fails too.
        EXPECT_TRUE(by_label.count(label)) << label;
        return cell(lines, R, column + by_label[label]);
    };
    EXPECT_TRUE(has(value("Class"), "'Class D'"));
    EXPECT_TRUE(has(value("Mode"), "'Measured'"));
    // VerifySource is 1 here. With 2 and a source in use the block does appear, as the three-phase
    // test below expects.
    EXPECT_EQ(by_label.count("Source Details"), 0u);
    EXPECT_EQ(by_label.count("Vnom Ratio"), 0u);
    // EUT texts are written as text: a formula stays a text, a serial keeps its zeros.
    EXPECT_TRUE(has(value("Brand"), "s '=HYPERLINK(\"http://x\")'"));
    EXPECT_TRUE(has(value("Model"), "'n/a' fmt=@"));
    EXPECT_TRUE(has(value("Model"), "fill=EBEBEB"));
    EXPECT_TRUE(has(value("Serial"), "'00123' fmt=@"));
    EXPECT_TRUE(has(value("Rated Voltage"), "'230.000V'"));
    EXPECT_TRUE(has(value("Rated Power"), "'lots'"));
    // The measured power stands beside the typed rating: 230 V times 1.0 A times 0.9.
    EXPECT_TRUE(has(value("Rated Power", "J"), "'207.000W'"));
    EXPECT_TRUE(has(value("Measured Power Factor"), "fmt=0.000"));
    EXPECT_TRUE(has(value("Max Current THD"), " n 0.3"));  // read as a percentage
    // CurrentRange 3 counts from 1, so it is index 2 of the list that starts at 100mA.
    EXPECT_TRUE(has(value("Peak Current Range"), "'1A'"));
    // The typed note has a bare carriage return. The report must turn it into a line break, and
    // either form of break in the file will do.
    EXPECT_TRUE(has(value("Notes"), "'+1 line\\nsecond'") || has(value("Notes"), "'+1 line\\r\\nsecond'"));
    EXPECT_TRUE(has(value("Operator"), " s '=2+5'"));
    EXPECT_TRUE(has(value("Lab Name"), " s '@SUM(A1)'"));
    EXPECT_TRUE(has(value("Location"), " s '-3+4'"));
    // The verdict in green.
    const std::string verdict = value("Results");
    EXPECT_TRUE(has(verdict, "'Phase 1: PASS'"));
    EXPECT_TRUE(has(verdict, "font=92D050"));

    // The results page of test 1.
    const std::string H = "Harmonics Results";
    EXPECT_TRUE(has(cell(lines, H, "F1"), "Page 2/3"));
    EXPECT_TRUE(has(cell(lines, H, "A11"), "'Extra Test Information'"));
    EXPECT_TRUE(has(cell(lines, H, "A12"), "'Current THDG'"));
    EXPECT_TRUE(has(cell(lines, H, "D12"), "n 0.3125"));
    EXPECT_TRUE(has(cell(lines, H, "A14"), "'THC'"));
    EXPECT_TRUE(has(cell(lines, H, "A15"), "'POHC'"));
    EXPECT_TRUE(has(cell(lines, H, "K14"), "'N/A'"));
    EXPECT_TRUE(has(cell(lines, H, "A18"), "'Harmonics Results 1/1'"));
    EXPECT_TRUE(has(cell(lines, H, "K19"), "'Peak L(A) '"));
    // Orders start in this row: order 1 here, order 5 in row 24 and order 40 in row 59.
    EXPECT_TRUE(has(cell(lines, H, "A20"), " n 1 "));
    EXPECT_TRUE(has(cell(lines, H, "H20"), "'No Limit'"));
    EXPECT_TRUE(has(cell(lines, H, "B24"), "'PASS'"));
    EXPECT_TRUE(has(cell(lines, H, "H24"), " n 0.4 "));
    // The average as a percentage of the limit: 0.05 / 0.4.
    EXPECT_TRUE(has(cell(lines, H, "I24"), " n 12.5 "));
    EXPECT_TRUE(has(cell(lines, H, "A59"), " n 40 "));
    // The graph page below it: its title and merged picture area.
    EXPECT_TRUE(has(cell(lines, H, "A70"), "'Harmonics Results Graph 1/1'"));
    EXPECT_FALSE(line_of(lines, "merge " + H + " A71:L118").empty());
    // The graph picture stands 5 points (7 pixels) inside the area; its bitmap stays in the pictures folder.
    EXPECT_TRUE(has(line_of(lines, "image " + H + " "), "from=A71+7,7"));
    EXPECT_TRUE(has(line_of(lines, "image " + H + " "), "pixels=612x1008"));
    EXPECT_TRUE(fs::exists(dir_ / "Pictures/ZOR/Caldrix/zor_graph_@14-09-2023_#09-07_test1_ph1.bmp"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE((dir_ / "Test_ph1.xlsx").string());
}

// Each rating as typed where it is no one number, as a number where it is one.
TEST_F(HarmExcelReportTest, ARatingIsANumberOnlyWhereTheWholeTextIsOne) {
    typed_ratings::type_ratings(g_eut_details);
    store_test(1, 1, 1.0, false);
    const auto lines = export_phase(options("Ratings.xlsx"), 0, "Ratings_ph1.xlsx");
    const std::string R = "Caldrix Report";
    for (const typed_ratings::Rating& r : typed_ratings::kRatings) {
        const std::string row = typed_ratings::labelled_row(lines, R, r.label);
        // Without a row the address below would be just "F", so the test stops here with the label
        // that was not found.
        ASSERT_FALSE(row.empty()) << r.label;
        // The "s" asks for a text cell, and the quotes on both sides ask for the printed form as
        // the whole of its text.
        EXPECT_TRUE(has(cell(lines, R, "F" + row), std::string(" s '") + r.printed + "'")) << cell(lines, R, "F" + row);
    }
}

// Exports the second phase of two stored runs as a read-only workbook, with the source check on,
// to get the sheets that a single passing test leaves out. Harmonics and source fail in different
// orders, 5 and 3, so that a status taken from the wrong set shows.
TEST_F(HarmExcelReportTest, FailingThreePhaseSeriesWithSourceGivesEveryPageOfThePhase) {
    g_test_kind = KIND_HARM_2014_3PH;
    g_harmonics_settings.VerifySource = 2;
    g_source_settings.using_source = 1;
    g_source_settings.frequency_hz = 0.0;
    g_source_settings.voltage_v = 230.0;
    // Settling time is held in milliseconds and printed in seconds, as the "2.0 s" looked for
    // below.
    g_source_settings.settling_ms = 2000.0;
    store_test(1, 3, 1.0, true, true);
    store_test(2, 3, 1.4, true, true);
    // The repeatability figures of the series as the run keeps them.
    RepeatabilityRecord& r = g_repeatability_extremes[1];
    for (int o = 1; o <= HARM_ORDERS; ++o) {
        // 0.004 A is below the 5 mA floor, so these orders come out starred and ignored.
        r.lower[o - 1] = o == 1 ? 1.0 : 0.004;
        r.lower_test[o - 1] = 1;
        r.higher[o - 1] = o == 1 ? 1.4 : 0.004;
        r.higher_test[o - 1] = 2;
    }
    // Index 2 is order 3. The values are what store_test gives it in the two runs, 0.3 times 1.0
    // and 0.3 times 1.4, well above the floor, so this order is compared.
    r.lower[2] = 0.3;
    r.higher[2] = 0.42;
    ExportOptions o = options("Series.xlsx", true);
    const auto lines = export_phase(o, 1, "Series_ph2.xlsx");
    SCOPED_TRACE(dump_);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Repeatability Results|Harmonics Results|Source Sheet");
    // Both this mark and the protection without a password come from the read_only option.
    EXPECT_EQ(line_of(lines, "final "), "final yes");
    EXPECT_EQ(line_of(lines, "sheet Caldrix Report "), "sheet Caldrix Report protected=1 password=- view=pageLayout");

    const std::string R = "Caldrix Report";
    // The rows of these blocks are not fixed, so the whole dump is searched. The verdict flag is
    // set only on the line with the verdict text, so a missing line fails just as a wrong colour
    // does.
    bool source_block = false, l_n = false, settling = false, verdict = false;
    for (const auto& l : lines) {
        source_block |= has(l, "'Source Details'");
        l_n |= has(l, "'Source L-N Voltage RMS'");
        settling |= has(l, "'2.0 s'");
        if (has(l, "'Phase 2: FAIL - AVG")) verdict = has(l, "font=D75349");
    }
    EXPECT_TRUE(source_block && l_n && settling);
    EXPECT_TRUE(verdict);
    EXPECT_TRUE(has(cell(lines, R, "G1"), "Ph:2  Page 1/10"));

    // Repeatability page: the table against its key.
    const std::string P = "Repeatability Results";
    EXPECT_TRUE(has(cell(lines, P, "A11"), "'Harmonic Difference'"));
    // The table starts at order 2, as the fundamental is not compared: order n stands in row 12 +
    // n, which puts order 40 in row 52.
    EXPECT_TRUE(has(cell(lines, P, "A14"), " n 2 "));
    EXPECT_TRUE(has(cell(lines, P, "B14"), "*'"));                 // below its minimum limit
    EXPECT_TRUE(has(cell(lines, P, "J14"), "fill=7030A0"));       // ignored
    EXPECT_TRUE(has(cell(lines, P, "L14"), "'N/A'"));
    EXPECT_TRUE(has(cell(lines, P, "A52"), " n 40 "));
    EXPECT_TRUE(has(cell(lines, P, "A53"), "'Key: '"));
    EXPECT_TRUE(has(cell(lines, P, "A55"), "'Ignored' ") && has(cell(lines, P, "A55"), "fill=7030A0"));
    EXPECT_TRUE(has(cell(lines, P, "A59"), "'Fail'") && has(cell(lines, P, "A59"), "fill=D75349"));
    const std::string third = cell(lines, P, "L15");  // order 3 is compared
    // Either verdict will do. The point is that an order above its floor is judged at all and not
    // shown as N/A.
    EXPECT_TRUE(has(third, "'PASS'") || has(third, "'FAIL'"));
    EXPECT_FALSE(has(cell(lines, P, "J15"), "fill=7030A0"));

    // Results pages of both tests side by side; the failing order is reported.
    const std::string H = "Harmonics Results";
    EXPECT_TRUE(has(cell(lines, H, "A18"), "'Harmonics Results 1/2'"));
    // The second test's block has the same layout 13 columns further right, so its column A is N.
    EXPECT_TRUE(has(cell(lines, H, "N18"), "'Harmonics Results 2/2'"));
    EXPECT_TRUE(has(cell(lines, H, "B24"), "FAIL"));
    // Row 22 is order 3, which passes in the first test with 0.3 A; in the second it is over the
    // limit.
    EXPECT_TRUE(has(cell(lines, H, "B22"), "'PASS'"));

    // Source pages: the failing order's status in light red, the others white.
    const std::string S = "Source Sheet";
    EXPECT_TRUE(has(cell(lines, S, "A13"), "'Source Results 1/2'"));
    EXPECT_TRUE(has(cell(lines, S, "N13"), "'Source Results 2/2'"));
    EXPECT_TRUE(has(cell(lines, S, "D12"), " n 0.005 "));
    // On this sheet order n stands in row 14 + n, so row 17 is order 3, the one store_test marks
    // as over, and row 16 is order 2.
    EXPECT_TRUE(has(cell(lines, S, "B17"), "FAIL") && has(cell(lines, S, "B17"), "fill=FB9393"));
    EXPECT_TRUE(has(cell(lines, S, "B16"), "fill=FFFFFF"));
    EXPECT_TRUE(has(cell(lines, S, "K15"), "'No Limit'"));
    EXPECT_TRUE(has(cell(lines, S, "A70"), "'Source Results Graph 1/2'"));
    EXPECT_TRUE(has(cell(lines, H, "A70"), "'Harmonics Results Graph 1/2'"));
    EXPECT_TRUE(has(cell(lines, H, "N70"), "'Harmonics Results Graph 2/2'"));
    int pictures = 0;
    for (const auto& l : lines) pictures += l.rfind("image " + S + " ", 0) == 0;
    EXPECT_EQ(pictures, 2);
    EXPECT_TRUE(fs::exists(dir_ / "Pictures/ZOR/Caldrix/zor_graph_s_@14-09-2023_#09-07_test2_ph2.bmp"));
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE((dir_ / "Series_ph2.xlsx").string());
}

// A number as the repeatability tables print it, with its engineering prefix and its "*".
double shown_amps(std::string t) {
    while (!t.empty() && (t.back() == '*' || t.back() == 'A')) t.pop_back();
    // By now the star and the unit are gone, so a prefix, if there is one, is the last character:
    // "7.985mA*" has become "7.985m" and gives 0.007985. Only m and u are scaled. Text without a
    // number makes std::stod throw, which fails the test.
    double scale = 1.0;
    if (!t.empty() && (t.back() == 'm' || t.back() == 'u')) {
        scale = t.back() == 'm' ? 1e-3 : 1e-6;
        t.pop_back();
    }
    return std::stod(t) * scale;
}

// The text of a workbook cell: "s '7.985m*'" gives 7.985m*, "n 0.0025" gives 0.0025.
std::string cell_text(const std::string& line) {
    // The search for the blank starts at the "!" because sheet names have blanks of their own. The
    // position found is that of the type letter, and two characters further on the value begins.
    const std::size_t value = line.find(' ', line.find('!')) + 1;
    const std::size_t end = line.find(" fmt=");
    std::string t = line.substr(value + 2, end == std::string::npos ? std::string::npos : end - value - 2);
    // Takes what lies between the first and the last quote: in '7.985m*' the last quote is at
    // position 8, so 7 characters are kept.
    if (!t.empty() && t.front() == '\'') t = t.substr(1, t.find_last_of('\'') - 1);
    // Cuts off further attributes when the line has no format, and also shortens a text of several
    // words to its first.
    return t.substr(0, t.find(' '));
}

// Two tests of a load whose input current is three times its fundamental, as a rectifier's is.
// The window, the PDF and the workbook lift each average to 5 mA or 0.6 % of the input current of
// the test that holds it, so both reports show the same row for every order, and the shown
// averages of a compared order subtract to its difference.
TEST_F(HarmExcelReportTest, TheWindowThePdfAndTheWorkbookOfASeriesShowTheSameRepeatabilityRows) {
    // The input currents are 1.331 × 3.17 = 4.219 A and 4.203 A, so the floors are 25.316 mA and
    // 25.221 mA, far enough apart to tell whose was used. Order 7 is below its floor in the first
    // test and above it in the second, and order 3, at 0.3993 A and 0.3978 A, stays just within
    // its limit.
    const double fundamental[2] = {1.331, 1.326}, ratio = 3.17, order_7[2] = {0.012, 0.04};
    for (int n = 1; n <= 2; ++n) {
        store_test(n, 1, fundamental[n - 1], false, false, ratio, order_7[n - 1]);
        g_harm_live_test.start_time = 60000u * static_cast<unsigned>(n);  // two runs, not one
        // store_test has already saved the record without this start time, so it has to be saved
        // again.
        harm_cache_save_test();
    }
    // Must run after both tests are stored and before the exports, which print the extremes it
    // works out.
    harm_repeatability_update();
    const auto lines = export_phase(options("Series.xlsx"), 0, "Series_ph1.xlsx");
    ExportJob job;
    std::snprintf(job.path, sizeof job.path, "%s", (dir_ / "Series.pdf").c_str());
    harm_export_pdf(&job, TestDate{5, 7, 9, 14, 8, 123, 0, 0, 0}, ExportOptions{}, nullptr, 0);
    EXPECT_EQ(export_outcome_failure(), "");
    const std::string pdf = (dir_ / "Series_ph1.pdf").string();
    const std::string checked = pdf_reading::run("qpdf --check '" + pdf + "'");
    EXPECT_NE(checked.find("No syntax or stream encoding errors found"), std::string::npos) << checked;
    EXPECT_EQ(checked.find("WARNING"), std::string::npos) << checked;
    const std::vector<std::string> pages = pdf_reading::pages(pdf);
    // The next line reads the second page, so a shorter document has to end the test here.
    ASSERT_GE(pages.size(), 2u);
    const std::string& page = pages[1];
    ASSERT_NE(page.find("Repeatability Harmonics Data"), std::string::npos) << page;
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 2, "harm_pdf_repeatability_floors"));
    // The window's Difference rows of the series.
    harm_difference_rows();
    ASSERT_EQ(harm_table_rows().size(), static_cast<std::size_t>(HARM_ORDERS - 1));

    const std::string P = "Repeatability Results";
    int floored = 0, compared = 0;
    for (int n = 2; n <= HARM_ORDERS; ++n) {
        SCOPED_TRACE("order " + std::to_string(n));
        // A row splits at blanks into order, lowest average, its test, highest average, its test,
        // allowance, difference and status.
        std::istringstream pdf_row(pdf_reading::numbered_row(page, n));
        std::string cells[8];
        for (std::string& c : cells) pdf_row >> c;
        // A row that was not found, or has too few cells, leaves the last one empty, and nothing
        // after this could be compared.
        ASSERT_FALSE(cells[7].empty()) << page;
        const std::string row = std::to_string(12 + n);
        std::string workbook[8];
        // The columns are listed in the order of the PDF's cells, so the same index means the same
        // quantity in both arrays.
        const char* columns[8] = {"A", "B", "D", "E", "G", "H", "J", "L"};
        for (int k = 0; k < 8; ++k) workbook[k] = cell_text(cell(lines, P, columns[k] + row));
        for (int k : {1, 3}) {
            std::string shown = cells[k];
            // The PDF writes the unit between prefix and star and the workbook leaves it out:
            // "7.985mA*" becomes "7.985m*".
            shown.erase(shown.find('A'), 1);
            EXPECT_EQ(shown, workbook[k]) << "the same average, or the same floor";
            if (shown.back() == '*') {
                ++floored;
                // The floor of the test it stands in for: 0.6 % of its input current.
                const int test = std::stoi(cells[k + 1]);
                // The tolerance is half a microampere, the most that rounding to 0.001 mA can
                // shift the number. The neighbouring test's floor is about 95 microamperes away,
                // so taking the wrong input current fails.
                EXPECT_NEAR(shown_amps(shown), 0.006 * ratio * fundamental[test - 1], 5e-7);
            }
        }
        EXPECT_EQ(cells[2], workbook[2]);
        EXPECT_EQ(cells[4], workbook[4]);
        // The PDF has a prefix and a unit here while the workbook holds a plain number in amperes,
        // so the two are compared as values and not as text.
        EXPECT_NEAR(shown_amps(cells[5]), std::stod(workbook[5]), 1e-5) << "allowance";
        EXPECT_NEAR(shown_amps(cells[6]), std::stod(workbook[6]), 1e-5) << "difference";
        EXPECT_EQ(cells[7], workbook[7]);
        // The window: n, phase, lowest with its mark, test, highest with its mark, test,
        // allowance, difference, status.
        std::istringstream window_row(harm_table_rows().row(static_cast<std::size_t>(n - 2)));
        std::vector<std::string> window;
        for (std::string field; std::getline(window_row, field, '\t');) window.push_back(field);
        ASSERT_EQ(window.size(), 9u);
        // The window has the phase as its second field, so from there on its positions are one
        // higher than the PDF's. std::stod stops at the star, which is therefore compared
        // separately.
        for (const auto& [shown, at] : {std::pair{cells[1], 2}, std::pair{cells[3], 4}}) {
            EXPECT_NEAR(std::stod(window[at]), shown_amps(shown), 1e-6) << "the window's extreme";
            EXPECT_EQ(window[at].back() == '*', shown.back() == '*');
        }
        EXPECT_EQ(window[3], cells[2]);
        EXPECT_EQ(window[5], cells[4]);
        EXPECT_NEAR(std::stod(window[6]), shown_amps(cells[5]), 1e-5);
        EXPECT_NEAR(std::stod(window[7]), shown_amps(cells[6]), 1e-5);
        EXPECT_EQ(window[8], cells[7]);
        // An order that is not compared shows a difference of 0 whatever its two floors subtract
        // to, so the subtraction below doesn't hold for it.
        if (cells[7] == "N/A") {
            EXPECT_EQ(std::stod(workbook[6]), 0.0);
            continue;
        }
        ++compared;
        // Three rounded figures meet here, hence a wider tolerance. For order 7 it is 40 mA less
        // the lifted 25.316 mA, which leaves 14.684 mA.
        EXPECT_NEAR(shown_amps(cells[3]) - shown_amps(cells[1]), shown_amps(cells[6]), 2e-6);
    }
    // Without this the floor check inside the loop could be skipped for every order and the test
    // would still pass.
    EXPECT_GT(floored, 0);
    EXPECT_EQ(compared, 3) << "orders 3, 5 and 7 stand above their floors";
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE((dir_ / "Series_ph1.xlsx").string());
}

// A long three-phase series whose values scatter as a real load's do: each phase's workbook and
// graphs, cell by cell and byte by byte, are what they were before the summaries were gathered
// in one pass (the digests were taken then, again when the repeatability floors came to be taken
// from the input current: only the floored averages of that page changed, and again when the
// allowances came from the compared tests' own limits: this page compares no scored pair, so only
// its allowances changed, to 0; when the graphs came to give a stopped run's measured length; and
// when the THD cells took three decimals: only those cells' number format changed).
TEST_F(HarmExcelReportTest, ScatteredThreePhaseSeriesWorkbooksKeepEveryCell) {
    g_test_kind = KIND_HARM_2014_3PH;
    g_harmonics_settings.Class = 1;
    g_harmonics_settings.VerifySource = 2;
    // A fixed start value makes the scattered data, and so the digests, the same in each run.
    std::uint64_t seed = 7;
    for (int n = 1; n <= 2; ++n) {
        HarmTestRecord t = scattered_three_phase_test(n, 400 + 50 * n, seed, false);
        for (int p = 0; p < 3; ++p) {
            for (int o = 1; o <= HARM_ORDERS; ++o) {
                const double avg = t.sum[p].values[harm_order_value(o)] / t.sum_count[p];
                // The limit falls with the order, for example 1.15 A for order 2 and 0.46 A for
                // order 5, and here the even orders have one as well.
                const double limit = o == 1 ? 0.0 : 2.3 / o;
                int status = limit > 0 ? HARM_STATUS_EVALUATED : 0;
                if (limit > 0 && avg > limit) status |= HARM_STATUS_AVG_OVER;
                t.results[p][o - 1][HR_STATUS] = status;
                t.results[p][o - 1][HR_MAXIMUM] = t.maximum[p].values[harm_order_value(o)];
                t.results[p][o - 1][HR_AVERAGE] = avg;
                t.results[p][o - 1][HR_LIMIT] = limit;
                t.limit[p].values[harm_order_value(o)] = limit;
                t.source_results[p][o - 1][HR_MAXIMUM] = o == 1 ? 230.0 : 0.5;
                t.source_results[p][o - 1][HR_AVERAGE] = o == 1 ? 229.9 : 0.4;
                t.source_results[p][o - 1][HR_LIMIT] = o == 1 ? 0.0 : 0.46;
            }
            // The value differs by phase, so a workbook that reads another phase's THD gets
            // another digest.
            t.current_thd[p] = 60.0 + p;
            t.voltage_thd[p] = 0.5;
        }
        t.test_date = TestDate{5, 7, 9, 14, 8, 123, 0, 0, 0};
        g_harm_live_test = t;
        g_harm_test_count = n;
        harm_cache_save_test();
    }
    // One digest for each phase, in export order. They depend on the reader's line format and on
    // each byte of the pictures, so a change to either alters them even when the report's cells
    // are the same.
    const std::uint64_t expected[3] = {0x38f778a4aff8654fULL, 0xc22e3e301166aa4aULL, 0xa9cd6b952d67ddf0ULL};
    for (int phase = 0; phase < 3; ++phase) {
        ExportOptions o = options("Scattered.xlsx");
        o.add_db_graphs = 1;
        const std::string saved = "Scattered_ph" + std::to_string(phase + 1) + ".xlsx";
        const auto lines = export_phase(o, phase, saved);
        // This is 64-bit FNV-1a: each byte is xored in and the result multiplied by the prime,
        // wrapping as unsigned arithmetic does. The order of the bytes counts, so swapped lines
        // change the digest too.
        std::uint64_t digest = 14695981039346656037ULL;
        auto take = [&digest](const std::string& bytes) {
            for (unsigned char c : bytes) digest = (digest ^ c) * 1099511628211ULL;
        };
        // The test's own folder differs from run to run; what the cells say of it does not count.
        const std::string folder = dir_.string();
        for (std::string l : lines) {
            // The replacement doesn't contain the folder's path, so the loop ends once the last
            // occurrence is gone.
            for (std::size_t at; (at = l.find(folder)) != std::string::npos;) l.replace(at, folder.size(), "DIR");
            take(l + "\n");
        }
        std::vector<fs::path> pictures;
        // Nothing clears this folder between phases. The digest of a later phase therefore covers
        // the pictures of the earlier ones as well, and exporting the phases in another order or
        // singly gives other digests.
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "Pictures"))
            if (entry.is_regular_file()) pictures.push_back(entry.path());
        // A directory is listed in no particular order, so the paths are sorted before their bytes
        // are added.
        std::sort(pictures.begin(), pictures.end());
        for (const fs::path& picture : pictures) {
            std::ifstream in(picture, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();  // whole, not a character at a time through unoptimised iterators
            // Only the file name goes in, as the full path changes from run to run.
            take(picture.filename().string());
            take(bytes.str());
        }
        EXPECT_FALSE(pictures.empty());
        EXPECT_EQ(digest, expected[phase]) << saved << std::hex << " digest 0x" << digest << "\n" << dump_;
    }
    EXPECT_TRUE(boxes_.empty());
}

// A series with its source judged, on each paper and in one worksheet: every page the header
// bands count prints on a sheet of the paper of its own, whole, the graph pages too.
TEST_F(HarmExcelReportTest, EveryPagePrintsOnTheSheetOfPaperItsHeaderCounts) {
    g_test_kind = KIND_HARM_2014_3PH;
    g_harmonics_settings.VerifySource = 2;
    store_test(1, 3, 1.0, true, true);
    store_test(2, 3, 1.4, true, true);
    // Each row is one export: file name, page format, whether all pages share a worksheet, and the
    // paper the printing is told to expect.
    const struct {
        const char* name;
        int page_format;
        bool one_worksheet;
        const char* paper;
    } papers[] = {{"A4", PAGE_A4, false, "A4"},
                  {"Letter", PAGE_LETTER, false, "letter"},
                  {"Japanese", PAGE_JAPANESE_A4_OPTION_2, false, "A4"},
                  {"JapaneseFirst", PAGE_JAPANESE_A4_OPTION_1, false, "A4"},
                  {"Korean", PAGE_KOREAN_A4, false, "A4"},
                  {"OneSheet", PAGE_A4, true, "A4"}};
    std::vector<printed_pages::Book> books;
    for (const auto& p : papers) {
        ExportOptions o = options(std::string(p.name) + ".xlsx");
        o.page_format = p.page_format;
        o.single_worksheet = p.one_worksheet ? 1 : 0;
        export_phase(o, 1, std::string(p.name) + "_ph2.xlsx");
        books.push_back({(dir_ / (std::string(p.name) + "_ph2.xlsx")).string(), p.paper});
    }
    // The last argument is the start of the date in the page header, the same text the first test
    // finds in A1.
    const auto pdfs = printed_pages::print_each_page_on_its_own_paper(books, dir_.string(), "14th September");
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        // An empty path stands for a workbook without a printed document, and there is nothing to
        // count for it.
        if (pdfs[i].empty()) continue;
        EXPECT_EQ(pdf_reading::page_count(pdfs[i]), 10) << "the report, repeatability, and each test's four pages";
        std::string printed;
        for (const std::string& page : pdf_reading::pages(pdfs[i])) printed += page;
        // Spreadsheets print a row of # signs for a number that is too wide for its column.
        EXPECT_EQ(printed.find("###"), std::string::npos) << papers[i].name << "\n" << printed;
        // Page 4 is the first test's harmonics graph, after the report, the repeatability page and
        // the results.
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdfs[i], 4, std::string("harm_workbook_printed_graph_") + papers[i].name));
    }
}

// Order 5 is stored as a failure, so the N/A expected in the verdict and in B24 shows that the low
// power outweighs a failing status instead of merely replacing a pass.
TEST_F(HarmExcelReportTest, LowPowerClassATestIsNotApplicable) {
    g_harmonics_settings.Class = 1;
    store_test(1, 1, 0.2, true);  // 41 W
    const auto lines = export_phase(options("Low.xlsx"), 0, "Low_ph1.xlsx");
    SCOPED_TRACE(dump_);
    bool verdict = false, note = false, hidden = false;
    for (const auto& l : lines) {
        // The colour is taken only from the line with the verdict text, so the flag stays false if
        // that line is missing.
        if (has(l, "'Test - N/A. Rated Power < 75W'")) verdict = has(l, "font=7030A0");
        note |= has(l, "Test not applicable");
        hidden |= l.rfind("cell Harmonics Results!B24 ", 0) == 0 && has(l, "'N/A'");
    }
    EXPECT_TRUE(verdict);
    EXPECT_TRUE(note);
    EXPECT_TRUE(hidden);
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE((dir_ / "Low_ph1.xlsx").string());
}

// Orders of a test without a supply throughout are never judged. With "Invalid test data: Show"
// their measured values and limits stay, but their statuses read as the window's do: a status
// judged on no supply is no measured value.
TEST_F(HarmExcelReportTest, AnUnsuppliedTestsOrdersAreNotJudgedWhetherInvalidDataIsShownOrHidden) {
    struct Case {
        const char* what;
        const char* name;
        std::vector<double> volts;
        const char* verdict;
        const char* status;
    } const cases[] = {
        {"never", "Never", {0, 0, 0, 0}, "Phase 1: NO SUPPLY MEASURED", "N/A - NO SUPPLY"},
        {"lost in the last window", "Lost", {230, 230, 230, 0}, "Phase 1: SUPPLY LOST", "N/A - SUPPLY LOST"},
    };
    for (const Case& c : cases) {
        // The defaults are written out only to reach the last parameter. Currents and power stay
        // those of a passing test, so the voltage alone decides the outcome.
        store_test(1, 1, 1.0, false, false, 1.1, 0.0, c.volts);
        for (const bool show : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (show ? ", shown" : ", hidden"));
            // Each of the four exports needs its own name. Otherwise the second would be saved as
            // a numbered copy and the older file read again.
            const std::string name = std::string(c.name) + (show ? "Shown" : "Hidden");
            ExportOptions o = options(name + ".xlsx");
            o.show_invalid = show ? 1 : 0;
            const auto lines = export_phase(o, 0, name + "_ph1.xlsx");
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return has(l, std::string("'") + c.verdict + "'") && has(l, "font=7030A0");
            })) << dump_;
            int statuses = 0, judged = 0;
            constexpr int kFirstOrderRow = 20;
            // Covers orders without a limit as well: they must show the supply status too, which
            // is why the count expected below is that of all orders.
            for (int row = kFirstOrderRow; row < kFirstOrderRow + HARM_ORDERS; ++row) {
                const std::string status = cell(lines, "Harmonics Results", "B" + std::to_string(row));
                statuses += has(status, std::string("'") + c.status + "'");
                judged += has(status, "PASS") || has(status, "FAIL");
            }
            EXPECT_EQ(statuses, HARM_ORDERS);
            EXPECT_EQ(judged, 0);
            // Order 7's values stay either way; its limit only where invalid data is shown.
            EXPECT_TRUE(has(cell(lines, "Harmonics Results", "G26"), " n ")) << cell(lines, "Harmonics Results", "G26");
            // Row 26 is order 7, whose limit must read N/A exactly when invalid data is hidden.
            EXPECT_EQ(has(cell(lines, "Harmonics Results", "H26"), "'N/A'"), !show) << cell(lines, "Harmonics Results", "H26");
            if (show) EXPECT_WORKBOOKS_OPEN_IN_OFFICE((dir_ / (name + "_ph1.xlsx")).string());
        }
    }
}

// The plain name and the numbers 2 to 100 are all taken, so there is no name left to try. The
// export is called directly because export_phase expects a file to appear.
TEST_F(HarmExcelReportTest, NamesTakenUpToAHundredAreRefusedAndNothingIsWritten) {
    store_test(1, 1, 1.0, false);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the export looks for it.
    std::ofstream(dir_ / "Full_ph1.xlsx") << "taken";
    for (int k = 2; k <= 100; ++k) std::ofstream(dir_ / ("Full_ph1(" + std::to_string(k) + ").xlsx")) << "taken";
    const TestDate date{};
    harm_export_excel(nullptr, 0, date, options("Full.xlsx"), 0, nullptr, 0);
    // The box is read next, so the test must stop if there is none.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Invalid Path");
    EXPECT_EQ(boxes_[0].text, "Unable to save Excel document: Too many files with the same name");
    EXPECT_FALSE(fs::exists(dir_ / "Full_ph1(101).xlsx"));
    // An export that gave up must not have written over the file that had the name first.
    std::ifstream first(dir_ / "Full_ph1.xlsx");
    std::string content;
    first >> content;
    EXPECT_EQ(content, "taken");
}

// A plain file stands where the path needs a folder. Nobody can create a file below it, not even
// root, whom a folder without write permission would not stop.
TEST_F(HarmExcelReportTest, AnUnwritableFolderLeavesNoFileAndSaysTheExportFailed) {
    store_test(1, 1, 1.0, false);
    std::ofstream(dir_ / "plain_file") << "x";
    const TestDate date{};
    harm_export_excel(nullptr, 0, date, options("plain_file/Report.xlsx"), 0, nullptr, 0);
    EXPECT_NE(export_outcome_failure(), "");
    EXPECT_FALSE(fs::exists(dir_ / "plain_file" / "Report_ph1.xlsx"));
    // Still the one byte written above, so the export didn't replace the file with a folder or
    // write into it.
    EXPECT_EQ(fs::file_size(dir_ / "plain_file"), 1u);
}

// Every cell of a sheet that shows the text.
bool sheet_shows(const std::vector<std::string>& lines, const std::string& sheet, const std::string& text) {
    // The "!" closes the sheet's name, so a sheet whose name merely starts the same is not
    // searched.
    for (const auto& l : lines)
        if (l.rfind("cell " + sheet + "!", 0) == 0 && has(l, text)) return true;
    return false;
}

// The harmonics pass in all three phases, so the failing verdict can come only from the waveform.
// The capture belongs to phase 1, and the second export shows that phase 2 gets neither the page,
// the picture nor the failure.
TEST_F(HarmExcelReportTest, FailingWaveformGetsItsPageAndVerdictInThePhase1WorkbookOnly) {
    g_test_kind = KIND_HARM_2014_3PH;
    store_test(1, 3, 1.0, false);
    capture_waveform(0.0);
    const std::string R = "Caldrix Report", W = "Waveform Analysis Sheet";
    {
        const auto lines = export_phase(options("Wave.xlsx"), 0, "Wave_ph1.xlsx");
        SCOPED_TRACE(dump_);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Harmonics Results|" + W);
        EXPECT_EQ(line_of(lines, "active "), "active Caldrix Report");
        EXPECT_TRUE(has(cell(lines, R, "G1"), "Ph:1  Page 1/4"));
        EXPECT_TRUE(sheet_shows(lines, W, "Page 4/4"));
        EXPECT_TRUE(has(cell(lines, W, "A11"), "'Waveform Graph'"));
        EXPECT_FALSE(line_of(lines, "merge " + W + " A12:L59").empty());
        EXPECT_TRUE(has(line_of(lines, "image " + W + " "), "from=A12+7,7"));
        EXPECT_TRUE(has(line_of(lines, "sheet " + W + " "), "view=pageLayout"));
        EXPECT_TRUE(sheet_shows(lines, R, "'Phase 1: FAIL - WAVEFORM'"));
        // The name carries the time of the capture and not that of the test.
        EXPECT_TRUE(fs::exists(dir_ / "Pictures/ZOR/Caldrix/zor_waveform_graph_@14-12-2026_#19-05_ph1.bmp"));
        EXPECT_WORKBOOKS_OPEN_IN_OFFICE((dir_ / "Wave_ph1.xlsx").string());
    }
    {
        const auto lines = export_phase(options("Wave.xlsx"), 1, "Wave_ph2.xlsx");
        SCOPED_TRACE(dump_);
        EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Harmonics Results");
        // One page fewer than for phase 1, as the page count must leave out the waveform page too.
        EXPECT_TRUE(has(cell(lines, R, "G1"), "Ph:2  Page 1/3"));
        EXPECT_TRUE(sheet_shows(lines, R, "'Phase 2: PASS'"));
        EXPECT_FALSE(fs::exists(dir_ / "Pictures/ZOR/Caldrix/zor_waveform_graph_@14-12-2026_#19-05_ph2.bmp"));
    }
}

// No test is stored, so the report has only the waveform to go by: its front page and the waveform
// page. Both outcomes are run, as the verdict then depends on the capture alone.
TEST_F(HarmExcelReportTest, WaveformOnlyExportHasTwoPagesAndTheWaveformVerdict) {
    g_harmonics_settings.Class = 3;  // class C: no low-power exemption without a measured power
    struct Case {
        double lead;
        const char* verdict;
        const char* colour;
    };
    for (const Case& c : {Case{0.0, "'FAIL - WAVEFORM'", "font=D75349"}, Case{35.0, "'PASS'", "font=92D050"}}) {
        capture_waveform(c.lead);
        // The exact comparison is fine here because the value is the very literal from the table
        // above.
        const std::string name = c.lead == 0.0 ? "Fail" : "Pass";
        const auto lines = export_phase(options(name + ".xlsx", true), 0, name + "_ph1.xlsx");
        SCOPED_TRACE(dump_);
        const std::string R = "Caldrix Report", W = "Waveform Analysis Sheet";
        EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|" + W);
        EXPECT_TRUE(has(cell(lines, R, "G1"), "Page 1/2"));
        EXPECT_TRUE(sheet_shows(lines, W, "Page 2/2"));
        EXPECT_TRUE(has(cell(lines, W, "A11"), "'Waveform Graph'"));
        EXPECT_TRUE(has(line_of(lines, "sheet " + W + " "), "protected=1"));
        bool verdict = false;
        for (const auto& l : lines)
            if (l.rfind("cell " + R + "!", 0) == 0 && has(l, c.verdict)) verdict = has(l, c.colour);
        EXPECT_TRUE(verdict) << c.verdict;
        EXPECT_FALSE(sheet_shows(lines, R, "'Vnom Ratio'"));
        EXPECT_WORKBOOKS_OPEN_IN_OFFICE((dir_ / (name + "_ph1.xlsx")).string());
    }
}

// The index counts from 0 and the low flag picks the list that starts at 30mA instead of 100mA.
// Through a shunt the voltage range is divided by its value: 300 mV over 0.01 gives 30.0A. A shunt
// of 0 gives 300.0mA, the figure a divisor of 1 would give.
TEST(CurrentRangeLabel, NamesTheRangeOfEachInput) {
    const struct {
        int index, kind;
        double scale, shunt;
        bool low;
        const char* label;
    } cases[] = {
        {0, 1, 1, 1, true, "30mA"},         {0, 1, 1, 1, false, "100mA"},
        {8, 1, 1, 1, true, "300A"},         {8, 1, 1, 1, false, "1kA"},
        {0, 3, 1, 1, false, "300.0mA  [300uV]"}, {8, 4, 1, 1, false, "6.0kA    [3V]"},
        {6, 2, 1, 0.01, false, "30.0A  [300mV]"}, {6, 2, 1, 0.0, false, "300.0mA  [300mV]"},
    };
    for (const auto& c : cases) {
        char out[64];
        fmt_current_range_label(c.index, c.kind, c.scale, c.shunt, c.low, out);
        EXPECT_STREQ(out, c.label) << c.index << " " << c.kind;
    }
}

// Every report names a test's range as the Test Setup page lists it, whichever shunt's list the
// settings count on ("not set" counts as the 50 A shunt's, as on the page) and through an external
// sensor too.
TEST(CurrentRangeLabel, TheReportsNameTheRangeTheSetUpPageLists) {
    // There is no fixture here, so the test keeps the globals and puts them back itself. Its
    // checks are EXPECT only, which never leave the function early, so the lines that restore them
    // are reached.
    const std::int32_t saved_kind = g_current_meas_kind;
    const double saved_shunt = g_shunt_values[0], saved_scale = g_shunt_scales[0];
    g_shunt_values[0] = 0.01;
    g_shunt_scales[0] = 1.0;
    for (const int kind : {CURRENT_MEAS_INTERNAL, CURRENT_MEAS_MANUAL_EXTERNAL}) {
        g_current_meas_kind = kind;
        // Settings 0 and 1 must both give the page's ordinary list and 2 the low one, as the
        // page's low_range below shows.
        for (const int low_current : {0, 1, 2}) {
            CurrentRangeInputs page;
            page.meas_kind = kind;
            page.low_range = low_current == 2;
            page.step_flags = STEP_THREE_PHASE;  // the page reads the phase's stored sensor
            const std::vector<std::string> listed = setup_current_range_list(page).items;
            // The range setting counts from 1 and the list from 0. The list must hold at least
            // nine entries.
            for (int current = 1; current <= 9; ++current)
                EXPECT_EQ(test_current_range_label(current, low_current, 0), listed[static_cast<std::size_t>(current - 1)])
                    << "kind " << kind << ", shunt setting " << low_current << ", range " << current;
        }
    }
    g_current_meas_kind = saved_kind;
    g_shunt_values[0] = saved_shunt;
    g_shunt_scales[0] = saved_scale;
}

} // namespace
