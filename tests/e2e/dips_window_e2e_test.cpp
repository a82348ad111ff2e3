// The voltage dips window against the bench's AC source, on the test time scale: a Class 3
// Run All with verdicts typed as keys, a three-phase dip series with its phase-to-phase dips,
// a custom sequence from creation to deletion, a source that fails its read-back or goes away,
// and a test saved, reloaded and exported.
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/timer_services.h"
#include "comms/comms_ui.h"
#include "comms/source_output.h"
#include "export/export_job.h"
#include "files/file_services.h"
#include "files/immunity_file.h"
#include "comms/source_settings.h"
#include "immunity/dips_sequences.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/e2e/report_dates.h"
#include "tests/immunity/dips_window_fixture.h"
#include "tests/support/isolation.h"
#include "tests/support/x_display.h"
#include "wizard/test_kinds.h"

namespace {

// Program and bench run this much faster than real time.
constexpr double kDipsScale = 40.0;

// The bench stamps a dip when its start command arrives, and a loaded machine can hold one
// command on the way longer than the next; gaps between dips hold to within this much (test time).
constexpr double kDipsArrivalJitterMs = 100.0 * kDipsScale;

class DipsOnBench : public immunity_bench::ImmunityOnBench<dips_test::DipsWindowFixture> {
protected:
    void start_bench(const char* personality) { ImmunityOnBench::start_bench(personality, kDipsScale); }

    // The steps the source applied away from the nominal voltage: the dips themselves.
    std::vector<sim::OutputEvent> dip_steps(double nominal) const {
        std::vector<sim::OutputEvent> out;
        for (const sim::OutputEvent& e : bench->output_record(0))
            if ((e.shape == "step" || e.shape == "linear") && std::fabs(e.volts - nominal) > 0.01) out.push_back(e);
        return out;
    }

    // The same once the bench has played `count` of them: the program ends its run on its own
    // clock, and may do so before the bench has taken the last start.
    std::vector<sim::OutputEvent> dip_steps_played(double nominal, std::size_t count) {
        wait_until([&] { return dip_steps(nominal).size() >= count; });
        return dip_steps(nominal);
    }

    // The Test Sequence page of the first event, the source's output on, waiting for its start.
    static void first_event_waiting() {
        press(18154);
        press(18290);
        ASSERT_TRUE(g_source_output_on);
        press(18234 + 2);
        ASSERT_EQ(g_dips_event_index, 0);
    }

    static double angle_distance(double a, double b) {
        const double d = std::fmod(std::fabs(a - b), 360.0);
        return std::min(d, 360.0 - d);
    }
};

TEST_F(DipsOnBench, ClassThreeRunAllPlaysEveryEventThreeTimesWithItsPauses) {
    start_bench("TQA02");
    open(KIND_DIPS_2004);
    configure_class(18170);
    press(18196);
    press(18154);
    ASSERT_EQ(text(18101), "Schedule");
    ASSERT_TRUE(enabled(18265));

    with_dialog(
        "Run All Settings",
        [](HWND dialog) {
            SetDlgItemTextA(dialog, 1334, "10");
            SetDlgItemTextA(dialog, 1340, "60");
            for (int id = 1343; id <= 1347; ++id) CheckDlgButton(dialog, id, BST_UNCHECKED);
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(18265); });
    ASSERT_TRUE(g_dips_run_all);
    EXPECT_TRUE(g_source_output_on);
    EXPECT_EQ(text(18101), "Test Sequence");

    const char keys[6] = {'p', 'F', 'u', 'P', 'p', 'f'};
    const int expected[6] = {2, 3, 1, 2, 2, 3};
    for (int event = 0; event < 6; ++event) {
        ASSERT_TRUE(wait_until_seen([event] { return g_dips_run_state == 11 && g_dips_event_index == event; }))
            << "event " << event << " state " << g_dips_run_state;
        SendMessageA(ui_dips_window(), WM_CHAR, static_cast<WPARAM>(keys[event]), 0);
        EXPECT_EQ(SendMessageA(ui_find_control(18302), CB_GETCURSEL, 0, 0), expected[event] - 1);
    }
    EXPECT_FALSE(g_dips_run_all);  // no later configuration
    EXPECT_EQ(text(18300), "All Sequences and Configurations Completed");
    for (int event = 0; event < 6; ++event) EXPECT_EQ(g_dips_configs[0].verdict[event], expected[event]) << event;
    SendMessageA(ui_dips_window(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(text(18101), "Schedule");
    EXPECT_EQ(text(18240), "Review");

    // Level, length and start of every dip, three times each, a pause between repetitions.
    struct Expect {
        double volts, ms;
    };
    const Expect events[6] = {{0, 10}, {0, 20}, {92, 200}, {161, 500}, {184, 5000}, {0, 5000}};
    const std::vector<sim::OutputEvent> dips = dip_steps_played(230.0, 18);
    ASSERT_EQ(dips.size(), 18u) << record_text();
    for (std::size_t i = 0; i < dips.size(); ++i) {
        const Expect& e = events[i / 3];
        EXPECT_NEAR(dips[i].volts, e.volts, 0.01) << i;
        EXPECT_NEAR(dips[i].duration_ms, e.ms, 0.5) << i;
        EXPECT_EQ(dips[i].phase, "PH1") << i;
        EXPECT_LT(angle_distance(dips[i].angle_deg, 0.0), 1.0) << dips[i].line();
        const double gap = i > 0 ? dips[i].time_ms - dips[i - 1].time_ms : 0.0;
        if (i % 3 != 0) {
            EXPECT_GE(gap, 10000.0 + e.ms - kDipsArrivalJitterMs) << i;
        } else if (i > 0) {
            EXPECT_GE(gap, 60000.0 - kDipsArrivalJitterMs) << i;  // between tests
        }
    }
}

// A pause typed with a fraction is played as it is shown. Slow enough a scale that the arrival of
// a start command cannot hide a fraction of 0.7 s.
constexpr double kFractionScale = 4.0;
constexpr double kFractionJitterMs = 100.0 * kFractionScale;
// The timed repetitions of the first two events of the default configuration: 0.5 and 1 cycle.
constexpr double kFirstRunMs = 110.0, kSecondRunMs = 120.0;

// The Test Sequence page's pause, typed key by key, for an event started by hand: its three dips
// start the repetition and 12.7 s apart, not 12 s.
TEST_F(DipsOnBench, APauseWithAFractionIsPlayedAsShown) {
    ImmunityOnBench::start_bench("TQA02", kFractionScale);
    open(KIND_DIPS_2004);
    ASSERT_NO_FATAL_FAILURE(first_event_waiting());
    type_keys(18276, "12.7");
    press(18291);
    ASSERT_EQ(g_dips_run_state, 2);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(text(18276), "12.7");
    ASSERT_TRUE(wait_until([] { return g_dips_run_state == 9; })) << "state " << g_dips_run_state;
    const std::vector<sim::OutputEvent> dips = dip_steps_played(230.0, 3);
    ASSERT_EQ(dips.size(), 3u) << record_text();
    for (std::size_t i = 1; i < dips.size(); ++i)
        EXPECT_GE(dips[i].time_ms - dips[i - 1].time_ms, kFirstRunMs + 12700.0 - kFractionJitterMs) << i;
}

// Run All's pauses, typed key by key with fractions, are played as typed: 10.7 s before each
// repetition and 1.7 s between the tests, on the two events left without a verdict.
TEST_F(DipsOnBench, RunAllPlaysItsPausesWithTheirFractions) {
    ImmunityOnBench::start_bench("TQA02", kFractionScale);
    open(KIND_DIPS_2004);
    for (int event = 2; event < DIPS_EVENT_ROWS; ++event) g_dips_configs[0].verdict[event] = 2;
    press(18154);
    with_dialog(
        "Run All Settings",
        [](HWND dialog) {
            type_keys(GetDlgItem(dialog, 1334), "10.7");
            type_keys(GetDlgItem(dialog, 1340), "1.7");
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(18265); });
    ASSERT_TRUE(g_dips_run_all);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(text(18276), "10.7");
    const std::vector<sim::OutputEvent> dips = dip_steps_played(230.0, 6);
    ASSERT_EQ(dips.size(), 6u) << record_text();
    for (std::size_t i = 1; i < dips.size(); ++i) {
        const double gap = dips[i].time_ms - dips[i - 1].time_ms;
        const double run = i < 3 ? kFirstRunMs : kSecondRunMs;
        if (i == 3) {
            EXPECT_GE(gap, kFirstRunMs + 1700.0 + 10700.0 - kFractionJitterMs);  // the pause between tests, then before the first
        } else {
            EXPECT_GE(gap, run + 10700.0 - kFractionJitterMs) << i;
        }
    }
}

TEST_F(DipsOnBench, AThreePhaseDipRunsPhaseToPhaseThenPhaseToNeutral) {
    start_bench("TQA18");
    open(KIND_DIPS_2004_3PH);
    press(18154);
    press(18238);  // the 70 % dip
    ASSERT_EQ(g_dips_event_index, 2);
    press(18290);
    ASSERT_TRUE(g_source_output_on);
    ASSERT_EQ(g_dips_run_state, 1);
    type_text(18276, "10");
    type_text(18279, "5");
    press(18291);
    EXPECT_EQ(text(18291), "Cancel");
    ASSERT_TRUE(wait_until([] { return g_dips_run_state == 9; })) << "state " << g_dips_run_state;
    EXPECT_EQ(g_dips_configs[0].verdict[2], 1);
    EXPECT_EQ(text(18300), "Test Completed");
    SendMessageA(ui_find_control(18302), CB_SETCURSEL, 1, 0);
    press(18302, CBN_SELENDOK);
    EXPECT_EQ(g_dips_configs[0].verdict[2], 2);

    const std::vector<sim::OutputEvent> dips = dip_steps_played(230.0, 18);
    ASSERT_EQ(dips.size(), 18u) << record_text();
    static const char* kPhases[3] = {"PH1", "PH2", "PH3"};
    for (std::size_t i = 0; i < dips.size(); ++i) {
        const int step = static_cast<int>(i / 3);
        const bool phase_to_phase = step < 3;
        EXPECT_EQ(dips[i].phase, kPhases[step % 3]) << dips[i].line();
        EXPECT_NEAR(dips[i].volts, phase_to_phase ? 139.904 : 161.0, 0.001) << dips[i].line();
        EXPECT_NEAR(dips[i].shift_deg, phase_to_phase ? 25.285 : 0.0, 0.001) << dips[i].line();
        EXPECT_NEAR(dips[i].duration_ms, 500.0, 0.5) << dips[i].line();
        if (i == 0) continue;
        const double gap = dips[i].time_ms - dips[i - 1].time_ms;
        EXPECT_GE(gap, (i % 3 == 0 ? 10000.0 + 5000.0 + 500.0 : 10000.0 + 500.0) - kDipsArrivalJitterMs) << i;
    }
    // A phase-to-phase start angle counts from the line voltage, which leads the phase by 30
    // degrees: 0 degrees of Ph1-Ph2 is 330 degrees of Ph1.
    EXPECT_LT(angle_distance(dips[0].angle_deg, 330.0), 1.0) << record_text();
    EXPECT_LT(angle_distance(dips[9].angle_deg, 0.0), 1.0) << dips[9].line();
    const std::vector<std::string> sent = bench->commands(0);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "sequen,event,PH2,25.285,150.000"), sent.end());
    auto starts = [this] {
        int n = 0;
        for (const std::string& c : bench->commands(0)) n += c == "sequence,start";
        return n;
    };
    wait_until([&] { return starts() >= 36; });
    EXPECT_EQ(starts(), 36);
}

// Start Sequence, Cancel before any dip, Start Sequence again and judged: both reports are dated
// by the run they report, never by the one abandoned.
TEST_F(DipsOnBench, TheReportsAreDatedByTheRunTheyReportNotByOneCancelled) {
    start_bench("TQA02");
    open(KIND_DIPS_2004);
    ASSERT_NO_FATAL_FAILURE(first_event_waiting());
    type_text(18276, "10");
    press(18291);
    ASSERT_EQ(g_dips_run_state, 2);
    press(18291);  // Cancel, in the first pause
    ASSERT_EQ(g_dips_run_state, 1);
    EXPECT_TRUE(dip_steps(230.0).empty()) << record_text();
    const std::time_t begun = report_dates::next_second(std::time(nullptr), [] { deliver_posted(); });
    press(18291);
    ASSERT_TRUE(wait_until([] { return g_dips_run_state == 9; })) << "state " << g_dips_run_state;
    const std::time_t ended = std::time(nullptr);
    SendMessageA(ui_find_control(18302), CB_SETCURSEL, 1, 0);
    press(18302, CBN_SELENDOK);
    press(18294);
    ASSERT_EQ(text(18101), "Schedule");
    report_dates::expect_dated_between(export_report(true, "dips_dated", [] { return press(18266); }),
                                       export_report(false, "dips_dated", [] { return press(18266); }), begun, ended);
}

TEST_F(DipsOnBench, ASourceThatFailsItsReadBackLeavesTheWindowUsable) {
    start_bench("TQA02");
    bench->set_fault(0, sim::Fault{sim::FaultKind::replace, 0, 0, "config", -1, "229.99"});
    open(KIND_DIPS_2004);
    press(18154);
    ASSERT_FALSE(boxes.empty()) << testing::PrintToString(bench->commands(0));
    EXPECT_EQ(boxes.back().caption, "Setup Failed");
    EXPECT_EQ(boxes.back().text, "Unable to setup source, restart the source and try again");
    EXPECT_EQ(text(18101), "Schedule");
    press(18234 + 2);
    EXPECT_EQ(text(18101), "Test Sequence");
    EXPECT_TRUE(enabled(18290));
}

TEST_F(DipsOnBench, ASourceThatGoesAwayStopsTheRunAndKeepsTheVerdicts) {
    start_bench("TQA02");
    open(KIND_DIPS_2004);
    press(18154);
    g_dips_configs[0].verdict[0] = 2;
    press(18290);
    press(18234 + 3);  // the second dip
    ASSERT_EQ(g_dips_event_index, 1);
    press(18291);
    ASSERT_EQ(g_dips_run_state, 2);
    bench->stop();
    boxes.clear();
    // Back to waiting for Start Source: the output is unknown, and no event runs before the
    // source is set up and switched on again.
    ASSERT_TRUE(wait_until([] { return g_dips_run_state == 0 && g_dips_timer == 0; }));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Connection Failed");
    EXPECT_FALSE(g_dips_run_all);
    EXPECT_EQ(g_dips_configs[0].verdict[0], 2);
    EXPECT_EQ(text(18291), "Start Sequence");
    EXPECT_EQ(text(18297), "ON?");
    EXPECT_EQ(enabled_of({18290, 18291}), "10");
}

TEST_F(DipsOnBench, ACustomSequenceIsCreatedUsedListedLoadedAndDeleted) {
    start_bench("TQA02");
    open(KIND_DIPS_2004);
    configure_class(18168);
    press(18168);

    // A hostile name is refused and the file stays as it was.
    std::ofstream(sequences_ini_path()) << "[Existing]\nType_1=1\nDip_1=40.00\n";
    const auto file_text = [] {
        std::ifstream in(sequences_ini_path());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string before = file_text();
    boxes.clear();
    LRESULT result = with_dialog(
        "Create Sequence",
        [this](HWND dialog) {
            SetDlgItemTextA(dialog, 1202, "Bad]\n[Existing");
            SendMessageA(dialog, WM_COMMAND, 20000, 0);  // Add row 1
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            EXPECT_EQ(boxes.size(), 1u);
            if (!boxes.empty()) {
                EXPECT_EQ(boxes.back().caption, "Invalid Name");
            }
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [] { return press(18176); });
    EXPECT_EQ(file_text(), before);

    result = with_dialog(
        "Create Sequence",
        [](HWND dialog) {
            SetDlgItemTextA(dialog, 1202, "Lab dips");
            SendMessageA(dialog, WM_COMMAND, 20000, 0);
            SetDlgItemTextA(dialog, 20002, "30");
            SetDlgItemTextA(dialog, 20006, "5");  // Auto Ratio gives 6.0 at 60 Hz
            SendMessageA(dialog, WM_COMMAND, 20014, 0);
            SendMessageA(GetDlgItem(dialog, 20015), CB_SETCURSEL, 1, 0);  // Interrupt
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(20015, CBN_SELENDOK), 0);
            SetDlgItemTextA(dialog, 20020, "1.5");
            platform::render_window_png(dialog, "dips_create_sequence_dialog.png");
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(18176); });
    (void)result;
    EXPECT_EQ(sequences_ini_names(), (std::vector<std::string>{"Existing", "Lab dips"}));
    EXPECT_EQ(text(18175), "Lab dips");
    press(18196);
    ASSERT_EQ(text(18101), "Test Overview");
    EXPECT_EQ(text(18108), "1 (Lab dips)");
    EXPECT_EQ(g_dips_configs[0].event_count, 2);
    EXPECT_EQ(g_dips_configs[0].events[0].half_cycles_60hz, 12);

    // Used in a run.
    press(18154);
    press(18290);
    press(18236);
    type_text(18276, "10");
    press(18291);
    ASSERT_TRUE(wait_until([] { return g_dips_run_state == 9; }));
    const std::vector<sim::OutputEvent> dips = dip_steps(230.0);
    ASSERT_EQ(dips.size(), 3u) << record_text();
    EXPECT_NEAR(dips[0].volts, 69.0, 0.001);
    EXPECT_NEAR(dips[0].duration_ms, 100.0, 0.5);
    press(18294);
    press(18264);  // back to the overview (answered Yes by OK)

    // Loaded into the dialog for editing, then deleted.
    press(18153);
    with_dialog(
        "Create Sequence",
        [this](HWND dialog) {
            char name[64] = {};
            GetDlgItemTextA(dialog, 1202, name, sizeof name);
            EXPECT_STREQ(name, "Lab dips");
            char cycles[16] = {};
            GetDlgItemTextA(dialog, 20008, cycles, sizeof cycles);
            EXPECT_STREQ(cycles, "6.0");
            GetDlgItemTextA(dialog, 20020, cycles, sizeof cycles);
            EXPECT_STREQ(cycles, "1.5");
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [] { return press(18177); });
    press(18178);
    EXPECT_EQ(sequences_ini_names(), (std::vector<std::string>{"Existing"}));
    std::string after = file_text();
    while (!after.empty() && after.back() == '\n' && after.size() > before.size()) after.pop_back();
    EXPECT_EQ(after, before);
}

// Sequences.ini edited by hand, or by another program: each value the Create Sequence dialog
// would refuse refuses the sequence when a Class 1 configuration takes it up. The engineer is
// told which sequence and key, the configuration page stays, and the source is sent no step.
TEST_F(DipsOnBench, ASequenceHoldingARefusedValueNeverReachesTheSource) {
    start_bench("TQA02");
    open(KIND_DIPS_2004);
    struct Case {
        const char* keys;
        std::string fault;  // the refusal after the sequence's name
    };
    const std::string duration = "Test 1 is invalid, Test duration must be between 0.5 and 100000 cycles, in half-cycle steps";
    const Case cases[] = {
        {"Type_1=1\nLength50_1=1e308\n", "Length50_1=1e308. " + duration},
        {"Type_1=1\nLength50_1=inf\n", "Length50_1=inf. " + duration},
        {"Type_1=1\nLength60_1=-5\n", "Length60_1=-5. " + duration},
        {"Type_1=1\nLength60_1=12 cycles\n",
         "Length60_1=12 cycles. " + duration},
        {"Type_1=1\nDip_1=-50\n", "Dip_1=-50. Test 1 is invalid, Test Level must be between 0.0% and 99.9%"},
        {"Type_1=2\nDip_1=nan\n", "Dip_1=nan. Test 1 is invalid, Test Level must be between 0.0% and 99.9%"},
        {"Type_1=1\nType_2=3\nDip_2=50.00_1e308\n",
         "Dip_2=50.00_1e308. Test 2 is invalid, Test Level 1 and 2 must be between 0.0% and 199.99%"},
        {"Type_1=3\nDip_1=50_100\nPause_1=1e12\n",
         "Pause_1=1e12. Test 1 is invalid, Pause must be between 0 and 100000 cycles, in half-cycle steps"},
        {"Type_1=4\nPhase_1=nan\n",
         "Phase_1=nan. Test 1 is invalid, Starting Phase Angle must be 0 or more and less than 180 degress, in steps "
         "of 1 degree"},
        {"Type_1=1e308\n", "Type_1=1e308. The type is not a whole number"},
    };
    for (const Case& c : cases) {
        std::ofstream(sequences_ini_path()) << "[Hostile]\n" << c.keys;
        press(18153);  // the configuration page lists the file afresh
        SendMessageA(ui_find_control(18169), BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(ui_find_control(18168), BM_SETCHECK, BST_CHECKED, 0);
        press(18168);
        boxes.clear();
        press(18196);
        ASSERT_EQ(boxes.size(), 1u) << c.keys;
        EXPECT_EQ(boxes[0].text, std::string("The custom sequence \"Hostile\" was not loaded: ") + c.fault);
        EXPECT_EQ(boxes[0].caption, "Invalid Sequence");
        EXPECT_NE(text(18101), "Test Overview") << c.keys;
    }
    for (const std::string& command : bench->commands(0)) EXPECT_EQ(command.find("sequen,"), std::string::npos) << command;
}

// A picture of a message box that shows its text: half its columns hold a dark pixel and half its
// pixels are light. A box left black, or one flat colour, has not.
bool dips_box_text_shows(const QImage& image) {
    if (image.isNull()) return false;
    int dark_columns = 0;
    long light = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool dark = false;
        for (int y = 0; y < image.height(); ++y) {
            const int grey = qGray(image.pixel(x, y));
            dark = dark || grey < 100;
            light += grey > 180;
        }
        dark_columns += dark;
    }
    return dark_columns > image.width() / 2 && light > static_cast<long>(image.width()) * image.height() / 2;
}

int dips_source_checks_read(const sim::Bench& bench) {
    int checks = 0;
    for (std::string command : bench.commands(0)) {
        std::transform(command.begin(), command.end(), command.begin(), ::toupper);
        checks += command.rfind("*ESR?", 0) == 0;
    }
    return checks;
}

// The box "abc" in a level opens at Save, on a real X display as the engineer runs the program:
// over the Create Sequence dialog over the three-phase dips window, its source the bench's, the
// window's timed phase running (progress ticks sent from the timer service's thread, source checks
// against the bench). While it is open its own window shows its text, and so does its place on
// the screen read as a capture that honours colormaps reads it: that capture read the box from
// the dips window beneath it, black, while the windows had colormaps of their own.
TEST_F(DipsOnBench, ARefusedSequencesBoxShowsItsTextOnAnXDisplay) {
    if (!x_display::in_run_on_display()) return;
    start_bench("TQA30");
    open(KIND_DIPS_2004_3PH);
    configure_class(18168);
    press(18168);
    const HWND window = ui_dips_window();
    constexpr double kPhaseLongerThanTheTestMs = 3600.0 * 1000.0 * kDipsScale;
    g_dips_run_state = 2;
    g_dips_timer = timer_oneshot_add_progress(timer_oneshot_service(), kPhaseLongerThanTheTestMs, window,
                                              DIPS_CMD_PHASE_EXPIRED, window, DIPS_CMD_PROGRESS, true, false);
    platform::set_message_box_handler(nullptr);

    struct Seen {
        std::string caption, text;
        QImage own, captured;
        bool checked_while_open = false;
    } seen;
    int checks_before = 0;
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, tries, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const bool shown = box && box->windowHandle() && box->windowHandle()->isExposed();
        // Answered at the bound all the same, so a broken run fails rather than hangs.
        const bool bound = ++*tries > 3000;
        if (!bound && (!shown || dips_source_checks_read(*bench) <= checks_before)) {
            QTimer::singleShot(10, *poll);
            return;
        }
        if (!box) return;
        seen.checked_while_open = dips_source_checks_read(*bench) > checks_before;
        seen.caption = box->windowTitle().toStdString();
        seen.text = box->text().toStdString();
        box->repaint();  // what the screen holds, painted and handed to the display before it is read
        seen.captured = x_display::read_as_colormap_capture(box->windowHandle());
        seen.own = box->grab().toImage();
        box->button(QMessageBox::Ok)->click();
    };
    with_dialog(
        "Create Sequence",
        [&](HWND dialog) {
            SetDlgItemTextA(dialog, 1202, "Lab");
            SendMessageA(dialog, WM_COMMAND, 20000, 0);  // Add row 1
            SetDlgItemTextA(dialog, 20002, "abc");
            checks_before = dips_source_checks_read(*bench);
            QTimer::singleShot(0, *poll);
            SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [] { return press(18176); });
    timer_oneshot_remove(timer_oneshot_service(), g_dips_timer);
    g_dips_timer = 0;
    g_dips_run_state = 0;

    EXPECT_EQ(seen.caption, "Invalid Test");
    EXPECT_EQ(seen.text, "Test 1 is invalid, Test Level must be between 0.0% and 99.9%");
    EXPECT_TRUE(seen.checked_while_open) << "the source was checked while the box was open";
    ASSERT_FALSE(seen.own.isNull());
    ASSERT_FALSE(seen.captured.isNull()) << "the box's pixels could not be read from the display";
    seen.own.save("dips_sequence_box_own_window_x.png");
    seen.captured.save("dips_sequence_box_screen_capture_x.png");
    EXPECT_TRUE(dips_box_text_shows(seen.own));
    EXPECT_TRUE(dips_box_text_shows(seen.captured)) << "the screen capture of the box shows its text";
    EXPECT_EQ(seen.captured.size(), seen.own.size());
}

TEST_F(DipsOnBench, ATestIsSavedReloadedWithItsVerdictsAndExportedAsText) {
    start_bench("TQA02");
    open(KIND_DIPS_2004);
    press(18154);
    DipsConfig& c = g_dips_configs[0];
    c.verdict[0] = 2;
    c.verdict[3] = 3;
    std::snprintf(c.event_notes[3], IMMUNITY_NOTES_SIZE, "%s", "relay chattered");
    g_test_date = test_date_local_now();
    dips_schedule_fill();

    const std::string saved = data_dir_ + "/dips_test";
    answer_dialog = [saved](const platform::FileDialogRequest&) {
        platform::FileDialogAnswer a;
        a.accepted = true;
        a.path = saved;
        return a;
    };
    with_dialog(
        "Export",
        [](HWND dialog) {
            platform::render_window_png(dialog, "dips_export_dialog.png");
            SendMessageA(GetDlgItem(dialog, 1149), BM_CLICK, 0, 0);
            SendMessageA(dialog, WM_COMMAND, 1111, 0);
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(18266); });
    ASSERT_TRUE(std::filesystem::exists(saved + ".vovava")) << dialogs.size() << " " << boxes.size() << " " << g_export_path;

    // Closed, then opened again from the file: the Schedule shows the verdicts.
    press(18156);
    deliver_posted();
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return r.caption == "Reconnect" ? IDNO : IDOK;
    });
    const std::string path = saved + ".vovava";
    wizard_set_step(WIZARD_STEP_WELCOME);
    page_command(WELCOME_OPEN_IMMUNITY_FILE, reinterpret_cast<LPARAM>(path.c_str()));
    deliver_posted();
    ASSERT_TRUE(IsWindowVisible(ui_dips_window()));
    EXPECT_EQ(text(18101), "Schedule");
    EXPECT_EQ(g_dips_configs[0].verdict[3], 3);
    EXPECT_STREQ(g_dips_configs[0].event_notes[3], "relay chattered");
    EXPECT_EQ(text(18219 + 2), "Complete");

    const std::string csv = export_through_dialog(18266, 1105, data_dir_ + "/dips_results", ".txt");
    EXPECT_NE(csv.find("relay chattered"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Fail"), std::string::npos);
}

// A saved test holding a voltage the source cannot give (a file written by hand or by another
// program) is refused when it is opened, naming the value; the window stays shut and the source
// is sent nothing.
TEST_F(DipsOnBench, ASavedTestBeyondTheSourceIsRefusedAndNothingReachesTheSource) {
    start_bench("TQA02");
    const std::string path = data_dir_ + "/beyond.vovava";
    const struct {
        double nominal, level;
        const char* named;
    } cases[] = {
        {301.0, 0.0, "Nominal Voltage 301 V"},
        {1e300, 0.0, "Nominal Voltage 1e+300 V"},
        {-1.0, 0.0, "Nominal Voltage -1 V"},
        {230.0, 1e300, "Test 1 is invalid, Test Level must be between 0.0% and 99.9%"},
    };
    for (const auto& c : cases) {
        g_test_kind = KIND_DIPS_2004;
        dips_list_reset(g_dips_configs);
        g_dips_configs[0].nominal_voltage = c.nominal;
        g_dips_configs[0].events[0].level = c.level;
        ASSERT_TRUE(testfile_save_dips(path.c_str()));
        g_test_kind = KIND_NONE;
        boxes.clear();
        open_saved_without_source(path);
        EXPECT_FALSE(IsWindowVisible(ui_dips_window())) << c.named;
        ASSERT_EQ(boxes.size(), 1u) << c.named;
        EXPECT_EQ(boxes[0].caption, "Error loading file");
        EXPECT_EQ(boxes[0].text, std::string("Error loading test data. The file is damaged or incomplete\n\nConfiguration 1: ") +
                                     c.named + (c.level == 0.0 ? ": Invalid Nominal Voltage, Set a voltage between 0.0V and 300.0V" : ""));
        EXPECT_EQ(g_test_kind, KIND_NONE);
        if (c.nominal == 301.0) {
            ASSERT_TRUE(platform::render_message_box_png(boxes[0], "dips_file_beyond_source_box.png"));
        }
    }
    EXPECT_TRUE(bench->output_record(0).empty());
    for (const std::string& command : bench->commands(0)) EXPECT_EQ(command.find("sequen"), std::string::npos) << command;
}

// A variation typed as a custom sequence, 70 % to 100 % of 230 V over 10 cycles after 1 cycle
// held at 70 %: each repetition holds 161 V, ramps from 161 V to 230 V, then holds 230 V for a
// half cycle where the ramp ends.
// A variation holds its first level for the pause typed, in whole half cycles, then ramps to its
// second level.
TEST_F(DipsOnBench, AVariationRampsFromItsFirstLevelToItsSecond) {
    start_bench("TQA02");
    open(KIND_DIPS_2004);
    configure_class(18168);
    press(18168);
    boxes.clear();
    with_dialog(
        "Create Sequence",
        [](HWND dialog) {
            SetDlgItemTextA(dialog, 1202, "Ramp up");
            SendMessageA(dialog, WM_COMMAND, 20000, 0);  // Add row 1
            SendMessageA(GetDlgItem(dialog, 20001), CB_SETCURSEL, 2, 0);  // Variation
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(20001, CBN_SELENDOK), 0);
            SetDlgItemTextA(dialog, 20002, "70");
            SetDlgItemTextA(dialog, 20004, "100");
            SetDlgItemTextA(dialog, 20006, "10");
            // The level is held for whole half cycles: a pause between them is refused, as a
            // duration is, never cut.
            type_keys(GetDlgItem(dialog, 20010), "1.3");
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            type_keys(GetDlgItem(dialog, 20010), "1.5");
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        [] { return press(18176); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Test 1 is invalid, Pause must be between 0 and 100000 cycles, in half-cycle steps");
    press(18196);
    ASSERT_EQ(text(18101), "Test Overview");
    ASSERT_EQ(g_dips_configs[0].event_count, 1);
    ASSERT_EQ(g_dips_configs[0].events[0].type, 3);
    press(18154);
    press(18290);
    ASSERT_TRUE(g_source_output_on);
    press(18236);
    type_text(18276, "10");
    press(18291);
    ASSERT_TRUE(wait_until([] { return g_dips_run_state == 9; })) << "state " << g_dips_run_state;
    // The bench stamps a repetition when its start arrives, which can trail the run's own clock.
    const auto ended_ramps = [this] {
        const std::vector<sim::OutputEvent> r = bench->output_record(0);
        return std::count_if(r.begin(), r.end() - (r.empty() ? 0 : 1),
                             [](const sim::OutputEvent& e) { return e.shape == "linear"; });
    };
    ASSERT_TRUE(wait_until([&] { return ended_ramps() >= 3; })) << record_text();

    const std::vector<sim::OutputEvent> record = bench->output_record(0);
    int ramps = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const sim::OutputEvent& ramp = record[i];
        if (ramp.shape != "linear") continue;
        ++ramps;
        ASSERT_TRUE(i > 0 && i + 1 < record.size()) << record_text();
        const sim::OutputEvent& held = record[i - 1];
        const sim::OutputEvent& end = record[i + 1];
        EXPECT_NEAR(held.volts, 161.0, 0.001) << held.line();
        EXPECT_NEAR(held.duration_ms, 30.0, 0.01) << held.line();  // 1.5 cycles at 50 Hz
        EXPECT_NEAR(ramp.volts, 161.0, 0.001) << ramp.line();
        ASSERT_TRUE(ramp.to_volts.has_value()) << ramp.line();
        EXPECT_NEAR(*ramp.to_volts, 230.0, 0.001) << ramp.line();
        EXPECT_NEAR(ramp.duration_ms, 200.0, 0.01) << ramp.line();
        EXPECT_EQ(end.shape, "step") << end.line();
        EXPECT_NEAR(end.volts, *ramp.to_volts, 0.001) << end.line();
        EXPECT_NEAR(end.duration_ms, 10.0, 0.01) << end.line();
        EXPECT_NEAR(end.time_ms - ramp.time_ms, ramp.duration_ms, 0.01) << end.line();
    }
    EXPECT_EQ(ramps, 3) << record_text();
}

}  // namespace
