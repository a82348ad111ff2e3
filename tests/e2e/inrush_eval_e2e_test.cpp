// The inrush evaluation run against the bench's analyser and AC source under the test time
// scale: the source programmed and switched, the analyser's timed measurement read to its end,
// the inrush current and ripple the bench's EUT draws shown and judged, and the analyser's
// current range given back on close; a run beside inrush switchings measured with the filter wait
// skipped worded and coloured as its workbook and the flicker test's reports print it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <QImage>

#include "app/neighbour_services.h"
#include "app/startup.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "export/export_job.h"
#include "export/export_progress_dialog.h"
#include "immunity/inrush_eval_window.h"
#include "panes/inrush_data.h"
#include "panes/inrush_window.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "sim/measure/prediction.h"
#include "testrun/processing_filters.h"
#include "tests/e2e/analyser_ranges.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/support/texts_drawn.h"
#include "tests/immunity/dips_window_fixture.h"
#include "tests/platform/automation_test_support.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;

constexpr double kInrushEvalScale = 30.0;
constexpr int kInrushCurrent = 8;  // place of the inrush current in the ten readings
constexpr int kInrushRipple = 9;

// A 1 kW load whose switch-on peak is eight times its steady one: far above 20 A.
constexpr const char* kLargeInrush = "eut inrush power=1000 peak=8 decay=100 on=2 off=0\n";
// A 100 W load: a few amperes at switch-on, a ripple well under 1.5 A.
constexpr const char* kSmallInrush = "eut inrush power=100 peak=3 decay=100 on=2 off=0\n";

// The evaluation's verdict as a flicker report prints it: its words, and whether every letter of
// them is drawn in the colour an invalid result takes.
struct PrintedVerdict {
    std::string words;
    bool purple = false;
};

constexpr int kPdfDpi = 144;

// A pixel of purple ink, whole or blended with the white page at a letter's edge: on the line from
// white to RGB(112, 48, 160), and well off white. Black or green ink is not.
bool purple_ink(QRgb pixel) {
    const double t = (255.0 - qGreen(pixel)) / (255.0 - 48.0);
    constexpr double kTolerance = 20.0;
    return t > 0.3 && std::abs(qRed(pixel) - (255.0 - t * (255 - 112))) <= kTolerance &&
           std::abs(qBlue(pixel) - (255.0 - t * (255 - 160))) <= kTolerance;
}

// The darkest pixel of each word's box on the printed page: a letter's core, in the colour it was
// printed in. The words are those after the "Evaluation" of the page's "Inrush Evaluation" row.
PrintedVerdict pdf_verdict(const std::string& pdf, const fs::path& folder) {
    PrintedVerdict shown;
    const std::vector<pdf_reading::PageWords> pages = pdf_reading::page_words(pdf);
    if (pages.empty()) return shown;
    const pdf_reading::PageWords& page = pages[0];
    const pdf_reading::WordBox* label = nullptr;
    for (std::size_t i = 0; i + 1 < page.words.size(); ++i)
        if (page.words[i].text == "Inrush" && page.words[i + 1].text == "Evaluation") label = &page.words[i + 1];
    if (!label) return shown;
    const std::string png = (folder / "page1").string();
    pdf_reading::run("pdftoppm -png -r " + std::to_string(kPdfDpi) + " -singlefile -f 1 -l 1 '" + pdf + "' '" + png +
                     "'");
    const QImage image(QString::fromStdString(png + ".png"));
    if (image.isNull()) return shown;
    const double scale = kPdfDpi / 72.0;
    shown.purple = true;
    for (const pdf_reading::WordBox& w : page.words) {
        if (w.x0 <= label->x1 || std::abs(w.y0 - label->y0) > 1.0) continue;
        shown.words += (shown.words.empty() ? "" : " ") + w.text;
        QRgb darkest = qRgb(255, 255, 255);
        for (int y = static_cast<int>(w.y0 * scale); y < static_cast<int>(w.y1 * scale); ++y)
            for (int x = static_cast<int>(w.x0 * scale); x < static_cast<int>(w.x1 * scale); ++x)
                if (image.valid(x, y) && qGray(image.pixel(x, y)) < qGray(darkest)) darkest = image.pixel(x, y);
        shown.purple = shown.purple && purple_ink(darkest);
    }
    return shown;
}

// Every cell of a workbook that holds the evaluation's verdict, as "Sheet!A1 words font=RRGGBB".
std::vector<std::string> workbook_verdicts(const std::string& book) {
    static const std::regex verdict_cell(R"re(^cell (.+![A-Z]+[0-9]+) s '([^']*Exempt)' .* font=(\S+) )re");
    std::vector<std::string> found;
    std::smatch m;
    for (const std::string& line : automation_test::read_back(book))
        if (std::regex_search(line, m, verdict_cell)) found.push_back(m.str(1) + " " + m.str(2) + " font=" + m.str(3));
    return found;
}

class InrushEvalOnBench : public immunity_bench::ImmunityOnBench<dips_test::DipsWindowFixture> {
protected:
    void SetUp() override {
        ImmunityOnBench::SetUp();
        g_test_kind = KIND_FLICKER_2013;
        g_source_settings = SourceSettings{};
        g_flicker_settings = FlickerSettings{};
        g_flicker_settings.Current = 5;
        g_flicker_settings.LowCurrent = 2;
        g_inrush_eval_minutes = 2;
        inrush_eval_reset();
    }
    void TearDown() override {
        if (g_inrush_eval_run.running) press(ID_INRUSH_EVAL_START);
        wait_until([] { return !g_inrush_eval_run.thread || WaitForSingleObject(g_inrush_eval_run.thread, 0) == 0; });
        ShowWindow(ui_inrush_eval_window(), SW_HIDE);
        ShowWindow(ui_inrush_window(), SW_HIDE);
        inrush_eval_reset();
        wait_until([] { return !g_inrush_run.thread; });
        inrush_reset(nullptr);
        g_inrush_filter_step = nullptr;
        g_inrush_cycle = InrushCycle{};
        g_filter_skipped = false;
        g_source_settings = SourceSettings{};
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_source_link);
        g_analyser_link = ConnectionRecord{};
        g_source_link = ConnectionRecord{};
        g_source_output_on = false;
        ImmunityOnBench::TearDown();
    }

    // The bench's analyser (device 0) and, when named, a source (device 1) supplying the lab;
    // the analyser set up for a flicker test of the given phases, as the test window leaves it.
    // The analyser reports `option` as its option word.
    void start(const std::string& lab, const char* source, int phases, int option = 0) {
        lab_ = lab;
        sim::BenchOptions options;
        options.time_scale = kInrushEvalScale;
        std::string scenario = "device LMQ5531 option=" + std::to_string(option) + "\n";
        if (source) scenario += std::string("device ") + source + "\n";
        bench = std::make_unique<sim::Bench>(sim::Scenario::parse(scenario + lab), options);
        bench->start();
        platform::set_time_scale(kInrushEvalScale);
        saved_ui_ = set_comms_ui(comms_window_ui());
        g_lan_timeout_ms = 500;
        immunity_bench::wire(g_analyser_link, *bench, 0, MODEL_LMQ55);
        g_analyser_link.option_word = option;
        if (source) immunity_bench::wire(g_source_link, *bench, 1, MODEL_TQA_SINGLE_PHASE);
        comms_open_close(LINK_OPEN, &g_analyser_link);
        comms_send("APPLIC,IEC610,FLICKE\n", &g_analyser_link);
        comms_send(phases == 3 ? "WIRING,3PHASE\n" : "WIRING,SINGLE\n", &g_analyser_link);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    }

    // What the bench's analyser reports for this lab's EUT at the end of a run of `seconds`.
    std::vector<double> predicted(double seconds, int phases, int phase) const {
        const sim::Scenario scenario = sim::Scenario::parse("device LMQ5531\n" + lab_);
        return sim::measure::predicted_inrush_readings(scenario.eut, scenario.supply.mains_model, seconds, phases,
                                                       phase);
    }

    static LRESULT press(int id) { return SendMessageA(ui_inrush_eval_window(), WM_COMMAND, id, 0); }

    // The inrush window's Pre-Test, its Current Range Settings taken as they stand: the
    // analyser gets its ranges and the evaluation window opens. The range the dialog shows is
    // its selection, which its default text names while no range is chosen by hand.
    static std::string pre_test() {
        inrush_window_open();
        deliver_posted();
        std::string shown;
        with_dialog(
            "Current Range Settings",
            [&shown](HWND dialog) {
                HWND ranges = GetDlgItem(dialog, kRangeList);
                const LRESULT item = SendMessageA(ranges, CB_GETCURSEL, 0, 0);
                char text[64] = {};
                if (item >= 0)
                    SendMessageA(ranges, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
                shown = text;
                char said[128] = {};
                GetWindowTextA(GetDlgItem(dialog, kDefaultRangeText), said, sizeof said);
                if (std::string(said).find(shown + "pk") == std::string::npos)
                    shown += " (the default text: " + std::string(said) + ")";
                SendMessageA(GetDlgItem(dialog, 1), BM_CLICK, 0, 0);
            },
            [] { return SendMessageA(ui_inrush_window(), WM_COMMAND, ID_INRUSH_PRE_TEST, 0); });
        return shown;
    }
    static constexpr int kDefaultRangeText = 1413;
    static constexpr int kRangeList = 1415;

    static std::string text(int id) {
        char out[256] = {};
        GetWindowTextA(ui_find_control(id), out, sizeof out);
        return out;
    }
    static double number(int id) { return std::strtod(text(id).c_str(), nullptr); }

    // The flicker test's current range on this (standard) analyser.
    static std::string flicker_range_command() {
        const int index = g_flicker_settings.Current + (g_flicker_settings.LowCurrent == 1 ? 1 : 0);
        return "RANGE,CH2,MANUAL," + std::to_string(std::min(index, 9));
    }

    int count_of(std::size_t device, const std::string& command) const {
        const std::vector<std::string> all = bench->commands(device);
        return static_cast<int>(std::count(all.begin(), all.end(), command));
    }

    std::string lab_;
};

TEST_F(InrushEvalOnBench, ARunOnTheSourceMeasuresTheSwitchOnAndJudgesItNotExempt) {
    start(kLargeInrush, "TQA06", 1);
    g_source_settings.using_source = 1;
    g_source_settings.frequency_hz = 50.0;
    // Sent with two decimals and read back as sent.
    g_source_settings.voltage_v = 230.004;
    pre_test();
    ASSERT_TRUE(IsWindowVisible(ui_inrush_eval_window()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please ensure that your Impedance Network is set to HARMONICS for this test");
    EXPECT_EQ(text(19109), "50.00Hz at 230.00V");
    EXPECT_EQ(text(ID_INRUSH_EVAL_SOURCE_STATUS), "Off");
    boxes.clear();

    SetWindowTextA(ui_find_control(ID_INRUSH_EVAL_DURATION), "1");
    press(ID_INRUSH_EVAL_START);
    ASSERT_EQ(g_inrush_eval_state, INRUSH_EVAL_RUNNING);
    EXPECT_TRUE(boxes.empty());  // the source took its settings at the first try
    EXPECT_EQ(text(ID_INRUSH_EVAL_SOURCE_STATUS), "On");
    EXPECT_EQ(count_of(1, "mode,gen"), 1);
    EXPECT_EQ(count_of(1, "Frequency,50.00"), 1);
    EXPECT_EQ(count_of(1, "amplitude,ch1a,230.00"), 1);
    EXPECT_EQ(count_of(1, "AMPLIF,TRANS,OFF"), 0);
    ASSERT_TRUE(wait_until([] { return number(ID_INRUSH_EVAL_CURRENT) > 20.0 || g_inrush_eval_state != INRUSH_EVAL_RUNNING; }));
    RedrawWindow(ui_inrush_eval_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(platform::render_window_png(ui_inrush_eval_window(), "inrush_eval_bench_running.png"));
    ASSERT_TRUE(wait_until([] { return g_inrush_eval_state != INRUSH_EVAL_RUNNING; }));
    ASSERT_TRUE(wait_until([] { return WaitForSingleObject(g_inrush_eval_run.thread, 0) == 0; }));

    EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_FINISHED);
    EXPECT_EQ(g_inrush_eval_minutes, 1);
    EXPECT_EQ(count_of(0, "config,126,1"), 1);
    EXPECT_EQ(count_of(0, "config,127,1"), 1);
    EXPECT_TRUE(wait_until([this] { return count_of(0, "STOP") == 2; }));  // the run's closing "STOP;STOP;"
    EXPECT_EQ(count_of(0, "HOLD,OFF"), 1);
    // The analyser's minute read again and again, each poll locked to a fresh 200 ms window.
    const int polls = count_of(0, "FLICKER,PHASE1,PST?");
    EXPECT_GT(polls, 5);
    EXPECT_LE(polls, 301);
    EXPECT_EQ(count_of(0, "NEWLOC"), polls);
    const std::vector<double> expected = predicted(60.0, 1, 0);
    const double steady_peak = std::sqrt(2.0) * 1000.0 / 230.0;
    EXPECT_GT(expected[kInrushCurrent], 5.0 * steady_peak);
    // The source's switch-on angle is not the mains' the prediction uses: within the peak's
    // decay over a quarter cycle.
    EXPECT_NEAR(g_inrush_eval_current, expected[kInrushCurrent], 0.1 * expected[kInrushCurrent]);
    EXPECT_NEAR(g_inrush_eval_ripple, expected[kInrushRipple], 0.1 * expected[kInrushRipple]);
    EXPECT_NEAR(number(ID_INRUSH_EVAL_FINAL_CURRENT), g_inrush_eval_current, 1e-9);
    EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), "Not Exempt");
    EXPECT_EQ(text(ID_INRUSH_EVAL_START), "Clear");
    EXPECT_NE(text(ID_INRUSH_EVAL_ELAPSED), "");
    // The output goes off at the end, as the test does not leave it on.
    EXPECT_FALSE(g_source_output_on);
    EXPECT_EQ(text(ID_INRUSH_EVAL_SOURCE_STATUS), "Off");
    RedrawWindow(ui_inrush_eval_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(platform::render_window_png(ui_inrush_eval_window(), "inrush_eval_bench_not_exempt.png"));

    // Close: the reminder, then the flicker test's range, as the pre-test chose it, on a link
    // opened for it.
    const std::string range = flicker_range_command();
    const int ranges = count_of(0, range);  // the pre-test's own
    SendMessageA(ui_inrush_eval_window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(ui_inrush_eval_window()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please ensure that your Impedance Network is set back to FLICKER before running Inrush or "
                             "Flicker tests");
    ASSERT_TRUE(wait_until([&] { return count_of(0, range) == ranges + 1; }));
    const std::vector<std::string> all = bench->commands(0, true);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[all.size() - 2], "\x14");
    EXPECT_EQ(all.back(), range);
    EXPECT_FALSE(g_analyser_link.is_open);

    // The result stays for the next entry, without the reminder.
    boxes.clear();
    inrush_eval_open();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_inrush_eval_state, INRUSH_EVAL_FINISHED);
    EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), "Not Exempt");
}

struct PreTestCase {
    const char* name;
    int option;  // the analyser's: 4 has the 50 A shunt
    int measurement;
    int low_current;  // the flicker settings' shunt before: 1 the 50 A one, 2 the 30 A one
    const char* shown;
    const char* sent;
    double amps;  // the internal range's peak current; 0 for an external input
};

void PrintTo(const PreTestCase& c, std::ostream* out) { *out << c.name; }

class InrushPreTest : public InrushEvalOnBench, public testing::WithParamInterface<PreTestCase> {
protected:
    void SetUp() override {
        InrushEvalOnBench::SetUp();
        saved_kind_ = g_current_meas_kind;
        std::copy(std::begin(g_shunt_values), std::end(g_shunt_values), saved_values_);
        std::copy(std::begin(g_shunt_scales), std::end(g_shunt_scales), saved_scales_);
    }
    void TearDown() override {
        g_current_meas_kind = saved_kind_;
        std::copy(std::begin(saved_values_), std::end(saved_values_), g_shunt_values);
        std::copy(std::begin(saved_scales_), std::end(saved_scales_), g_shunt_scales);
        InrushEvalOnBench::TearDown();
    }

private:
    std::int32_t saved_kind_ = 0;
    double saved_values_[3] = {};
    double saved_scales_[3] = {};
};

// The pre-test twice with nothing changed, on a standard analyser and on one with the high-current
// option, through the internal shunt and an external one, whatever shunt the settings held before:
// each pre-test sends the range its dialog shows, the analyser measures on the current it names,
// and closing the evaluation gives the analyser back the same range for the flicker test.
TEST_P(InrushPreTest, EveryPreTestSendsTheRangeItsDialogShows) {
    const PreTestCase& c = GetParam();
    start(kSmallInrush, nullptr, 1, c.option);
    g_current_meas_kind = c.measurement;
    for (int p = 0; p < 3; ++p) {
        g_shunt_values[p] = 0.001;  // 100 A gives 100 mV
        g_shunt_scales[p] = 1.0;
    }
    g_flicker_settings.Current = 3;
    g_flicker_settings.LowCurrent = c.low_current;
    for (int set_up = 0; set_up < 2; ++set_up) {
        EXPECT_EQ(pre_test(), c.shown);
        ASSERT_TRUE(IsWindowVisible(ui_inrush_eval_window()));
        if (c.amps > 0.0) {
            EXPECT_DOUBLE_EQ(analyser_ranges::current_full_scale(), c.amps);
        }
        SendMessageA(ui_inrush_eval_window(), WM_CLOSE, 0, 0);
        deliver_posted();
    }
    EXPECT_EQ(analyser_ranges::current_ranges_arrived(*bench, 0, 4), (std::vector<std::string>(4, c.sent)));
}

const PreTestCase kPreTestCases[] = {
    // The 30 A shunt counts from 30 mA, the 50 A shunt from 100 mA.
    {"StandardInternalFrom50A", 0, CURRENT_MEAS_INTERNAL, 1, "100A", "RANGE,CH2,MANUAL,8", 100.0},
    {"StandardInternalFrom30A", 0, CURRENT_MEAS_INTERNAL, 2, "100A", "RANGE,CH2,MANUAL,8", 100.0},
    {"HighCurrentInternalFrom30A", 4, CURRENT_MEAS_INTERNAL, 2, "100A", "RANGE,CH2,MANUAL,7", 100.0},
    // An external input's ranges are its own, whatever the analyser's shunt.
    {"StandardExternalFrom50A", 0, CURRENT_MEAS_MANUAL_EXTERNAL, 1, "100.0A  [100mV]", "RANGE,CH2,MANUAL,6", 0.0},
    {"HighCurrentExternalFrom30A", 4, CURRENT_MEAS_MANUAL_EXTERNAL, 2, "100.0A  [100mV]", "RANGE,CH2,MANUAL,6", 0.0},
};

INSTANTIATE_TEST_SUITE_P(Bench, InrushPreTest, testing::ValuesIn(kPreTestCases),
                         [](const testing::TestParamInfo<PreTestCase>& info) { return std::string(info.param.name); });

TEST_F(InrushEvalOnBench, AThreePhaseRunOnTheMainsShowsEveryPhaseAndJudgesItExempt) {
    g_test_kind = KIND_FLICKER_2013_3PH;
    start(std::string("supply mains\n") + kSmallInrush, nullptr, 3);
    pre_test();
    ASSERT_TRUE(IsWindowVisible(ui_inrush_eval_window()));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(text(ID_INRUSH_EVAL_SOURCE_STATUS), "N/A");
    SetWindowTextA(ui_find_control(ID_INRUSH_EVAL_DURATION), "1");
    press(ID_INRUSH_EVAL_START);
    ASSERT_EQ(g_inrush_eval_state, INRUSH_EVAL_RUNNING);
    // While it runs, one value per phase.
    ASSERT_TRUE(wait_until([] {
        const std::string shown = text(ID_INRUSH_EVAL_CURRENT);
        return std::count(shown.begin(), shown.end(), '\t') == 2;
    }));
    ASSERT_TRUE(wait_until([] { return g_inrush_eval_state != INRUSH_EVAL_RUNNING; }));
    ASSERT_TRUE(wait_until([] { return WaitForSingleObject(g_inrush_eval_run.thread, 0) == 0; }));
    EXPECT_EQ(count_of(0, "FLICKER,PHASE3,PST?"), count_of(0, "FLICKER,PHASE1,PST?"));
    EXPECT_EQ(count_of(0, "NEWLOC"), count_of(0, "FLICKER,PHASE1,PST?"));
    double current = 0.0, ripple = 0.0;
    for (int p = 0; p < 3; ++p) {
        const std::vector<double> e = predicted(60.0, 3, p);
        current = std::max(current, e[kInrushCurrent]);
        ripple = std::max(ripple, e[kInrushRipple]);
    }
    ASSERT_GT(current, 1.0);
    EXPECT_NEAR(g_inrush_eval_current, current, 0.0005 + 1e-3 * current);
    EXPECT_NEAR(g_inrush_eval_ripple, ripple, 0.0005 + 1e-3 * ripple);
    EXPECT_LE(g_inrush_eval_current, 20.0);
    EXPECT_LE(g_inrush_eval_ripple, 1.5);
    EXPECT_EQ(text(ID_INRUSH_EVAL_RESULT), "Exempt");
    RedrawWindow(ui_inrush_eval_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(platform::render_window_png(ui_inrush_eval_window(), "inrush_eval_bench_exempt.png"));
    const std::string range = flicker_range_command();
    const int ranges = count_of(0, range);
    SendMessageA(ui_inrush_eval_window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_until([&] { return count_of(0, range) == ranges + 1; }));
}

// The inrush switchings beside the evaluation were measured with their filter wait skipped: the
// flicker test they belong to is invalid, and the evaluation's window words and colours its result
// as the evaluation's workbook and the flicker test's workbook and PDF do. Once those switchings are
// cleared, all of them read it plainly.
TEST_F(InrushEvalOnBench, TheWindowJudgesARunsValidityInTheWordsAndColourOfItsWorkbook) {
    start(std::string("supply mains\n") + kSmallInrush, nullptr, 1);
    const fs::path out = fs::temp_directory_path() / ("inrush_eval_invalid_" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    struct RemoveAfter {
        fs::path out;
        ~RemoveAfter() { fs::remove_all(out); }
    } remove_after{out};

    // One switching, its filter wait skipped, over a short cycle.
    g_inrush_cycle.length_ms = 8000;
    g_inrush_filter_step = [](CountdownTimer*) { return static_cast<int>(FILTERS_SKIPPED); };
    inrush_window_open();
    deliver_posted();
    SendMessageA(ui_inrush_window(), WM_COMMAND, ID_INRUSH_START, 0);
    ASSERT_TRUE(wait_until([] { return g_inrush_ended_test == 1 && !g_inrush_run.thread; }));

    pre_test();
    ASSERT_TRUE(IsWindowVisible(ui_inrush_eval_window()));
    SetWindowTextA(ui_find_control(ID_INRUSH_EVAL_DURATION), "1");
    press(ID_INRUSH_EVAL_START);
    ASSERT_EQ(g_inrush_eval_state, INRUSH_EVAL_RUNNING);
    ASSERT_TRUE(wait_until([] { return g_inrush_eval_state != INRUSH_EVAL_RUNNING; }));
    ASSERT_TRUE(wait_until([] { return WaitForSingleObject(g_inrush_eval_run.thread, 0) == 0; }));
    ASSERT_EQ(g_inrush_eval_state, INRUSH_EVAL_FINISHED);
    ASSERT_LE(g_inrush_eval_current, kInrushEvalCurrentLimit);

    // The window's result, and the workbook's, as each reader sees it.
    struct Shown {
        std::string words;
        bool purple;
    };
    const auto window_shows = [] {
        HDC dc = GetDC(ui_inrush_eval_window());
        SendMessageA(ui_inrush_eval_window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(ui_find_control(ID_INRUSH_EVAL_RESULT)));
        const COLORREF colour = GetTextColor(dc);
        ReleaseDC(ui_inrush_eval_window(), dc);
        return Shown{text(ID_INRUSH_EVAL_RESULT), colour == RGB(112, 48, 160)};
    };
    int exports = 0;
    const auto workbook_shows = [&] {
        const fs::path book = out / ("Evaluation" + std::to_string(++exports) + ".xlsx");
        ExportJob job;
        job.kind = EXPORT_INRUSH_EVAL_EXCEL;
        job.test_date = g_test_date;
        const std::u16string wide = book.u16string();
        std::copy(wide.begin(), wide.end(), job.options.excel_save_path);
        export_worker(&job);
        const auto lines = automation_test::read_back(book.string());
        const std::string value = automation_test::cell_value(lines, "Caldrix Report!F39");
        const std::string look = automation_test::cell_look(lines, "Caldrix Report!F39");
        // "s 'words'"
        const std::string words = value.size() > 3 ? value.substr(3, value.size() - 4) : value;
        return Shown{words, look.find("font=7030A0") != std::string::npos};
    };

    // The flicker test's own reports, its workbook's every verdict cell and its PDF's printed page.
    struct Printed {
        std::vector<std::string> book_cells;
        PrintedVerdict pdf;
    };
    const auto flicker_reports_show = [&](const std::string& name) {
        const fs::path folder = out / name;
        fs::create_directories(folder);
        ExportJob book;
        book.kind = EXPORT_FLICKER_EXCEL;
        book.test_date = g_test_date;
        book.options.phases = 1;
        const std::u16string wide = (folder / "Flicker.xlsx").u16string();
        std::copy(wide.begin(), wide.end(), book.options.excel_save_path);
        export_worker(&book);
        ExportJob pdf;
        pdf.kind = EXPORT_FLICKER_PDF;
        pdf.test_date = g_test_date;
        std::snprintf(pdf.path, sizeof pdf.path, "%s", (folder / "Flicker.pdf").c_str());
        export_worker(&pdf);
        Printed printed;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".xlsx") printed.book_cells = workbook_verdicts(entry.path().string());
            if (entry.path().extension() == ".pdf") {
                EXPECT_TRUE(pdf_reading::render_page_to_look_at(entry.path().string(), 1, "inrush_eval_" + name));
                printed.pdf = pdf_verdict(entry.path().string(), folder);
            }
        }
        return printed;
    };
    // Each report's verdict reads as the window's, in the colour of its tone.
    const auto expect_reports_read = [](const Printed& printed, const std::string& words, bool purple) {
        SCOPED_TRACE(words);
        const std::string font = purple ? "font=7030A0" : "font=92D050";
        // The results page, and the inrush page while there are switchings.
        EXPECT_EQ(printed.book_cells.size(), g_inrush_summary.test_count > 0 ? 2u : 1u);
        for (const std::string& cell : printed.book_cells) {
            EXPECT_NE(cell.find(" " + words + " "), std::string::npos) << cell;
            EXPECT_NE(cell.find(font), std::string::npos) << cell;
        }
        EXPECT_EQ(printed.pdf.words, words);
        EXPECT_EQ(printed.pdf.purple, purple);
    };

    const Shown invalid = window_shows();
    RedrawWindow(ui_inrush_eval_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(platform::render_window_png(ui_inrush_eval_window(), "inrush_eval_bench_invalid.png"));
    const Shown invalid_book = workbook_shows();
    EXPECT_EQ(invalid_book.words, "INVALID - Exempt");
    EXPECT_TRUE(invalid_book.purple);
    EXPECT_EQ(invalid.words, invalid_book.words);
    EXPECT_EQ(invalid.purple, invalid_book.purple);
    expect_reports_read(flicker_reports_show("invalid"), invalid.words, true);
    // The inrush window beside it draws the same words over its graph.
    const auto inrush_window_draws = [](const std::string& words, const std::string& png) {
        texts_drawn::Listener drawn;
        RedrawWindow(ui_inrush_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_TRUE(platform::render_window_png(ui_inrush_window(), png));
        EXPECT_TRUE(drawn.drew(words)) << words;
        EXPECT_FALSE(drawn.drew(words == "Exempt" ? "INVALID - Exempt" : "Exempt"));
    };
    inrush_window_draws(invalid.words, "inrush_window_eval_invalid.png");

    // The switchings cleared, the evaluation's result kept and shown again at the next entry.
    SendMessageA(ui_inrush_eval_window(), WM_CLOSE, 0, 0);
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return request.text == "Are you sure you want to clear the inrush data?" ? IDYES : IDOK;
    });
    SendMessageA(ui_inrush_window(), WM_COMMAND, ID_INRUSH_CLEAR, 0);
    ASSERT_EQ(g_inrush_summary.test_count, 0);
    pre_test();
    ASSERT_EQ(g_inrush_eval_state, INRUSH_EVAL_FINISHED);
    const Shown plain = window_shows();
    const Shown plain_book = workbook_shows();
    EXPECT_EQ(plain_book.words, "Exempt");
    EXPECT_FALSE(plain_book.purple);
    EXPECT_EQ(plain.words, plain_book.words);
    EXPECT_EQ(plain.purple, plain_book.purple);
    expect_reports_read(flicker_reports_show("plain"), plain.words, false);
    inrush_window_draws(plain.words, "inrush_window_eval_plain.png");
}

}  // namespace
