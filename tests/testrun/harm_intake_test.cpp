// Intake of measurement windows in the test window: the results file, the running test, a
// results file that fails, a missing equipment under test, and a supply missing or lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "graphs/harm_graph_state.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_measure.h"
#include "testrun/harm_run.h"
#include "testrun/harm_tables.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

class HarmIntakeTest : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        g_harmonics_settings.Class = 1;
        g_harmonics_settings.Mode = 1;
        g_harmonics_settings.Timed = 1;
        g_harmonics_settings.Repeatability = 1;
        g_harmonics_settings.VerifySource = 1;
        g_source_settings.settling_ms = 0;
        g_show_test_complete = false;
        saved_path_ = g_harm_results_path;
        results_ = (std::filesystem::path(wizard_test::program_start().temp_folder) / "HarmonicResults.DAT").string();
        std::snprintf(g_harm_results_path, sizeof g_harm_results_path, "%s", results_.c_str());
        g_test_kind = KIND_HARM_2014;
        ASSERT_TRUE(wizard_begin_test(false));
        harm_test_clear(ui_wizard_test_window(), false);
        deliver_posted();
    }
    void TearDown() override {
        g_harm_measure.running = false;
        harm_measure_thread_join();
        harm_test_clear(ui_wizard_test_window(), false);
        g_harm_results_final = false;
        g_test_exported = true;
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        std::snprintf(g_harm_results_path, sizeof g_harm_results_path, "%s", saved_path_.c_str());
        WizardFixture::TearDown();
    }

    static void press_start() {
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 1);
        deliver_posted();
    }

    // One single-phase window as the measurement thread posts it; sent and delivered, or only
    // posted behind the ones still waiting.
    static void send_window(double h1, double h3, std::uint64_t time_ms, bool deliver = true, double amps = 1.0,
                            double volts = 230.0) {
        auto post = std::make_unique<HarmWindowPost>();
        post->run = g_harm_measure.run;  // measured by the run now running
        post->phases = 1;
        HarmonicSample& r = post->records[0];
        r.time_ms = time_ms;
        r.values[HV_FREQUENCY] = 50.0;
        r.values[HV_VOLTAGE_RMS] = volts;
        r.values[HV_CURRENT_RMS] = amps;
        r.values[HV_ACTIVE_POWER] = 200.0;
        r.values[HV_POWER_FACTOR] = 0.9;
        r.values[harm_order_value(1)] = h1;
        r.values[harm_order_value(3)] = h3;
        if (!deliver) {
            ASSERT_TRUE(PostMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_SAMPLE_1PH, reinterpret_cast<LPARAM>(post.get())));
            post.release();
            return;
        }
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_SAMPLE_1PH, reinterpret_cast<LPARAM>(post.release()));
        deliver_posted();
    }

    static std::uintmax_t results_file_size(const std::string& path) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        return error ? 0 : size;
    }

    std::string saved_path_;
    std::string results_;
};

TEST_F(HarmIntakeTest, WindowsGoToTheResultsFileTheRunningTestAndTheDataList) {
    press_start();
    ASSERT_EQ(g_harm_run_state, HARM_RUNNING);
    for (int w = 0; w < 3; ++w) send_window(1.0 + w, 0.1 * (w + 1), 86'400'000ULL + 200ULL * w);
    EXPECT_EQ(results_file_size(results_), 3 * HARMONIC_SAMPLE_SIZE);
    EXPECT_EQ(g_harm_live_test.record_count, 3);
    EXPECT_EQ(g_harm_live_test.records.size(), 3u);
    EXPECT_EQ(g_harm_live_test.records[2].test_number, 1);
    EXPECT_EQ(g_harm_live_test.maximum[0].values[harm_order_value(1)], 3.0);
    EXPECT_DOUBLE_EQ(harm_average(g_harm_live_test, 0, harm_order_value(3)), 0.2);
    EXPECT_EQ(g_harm_live_test.start_time, 86'400'000ULL);
    EXPECT_GT(g_harm_live_test.limit[0].values[harm_order_value(3)], 0.0) << "Class A limit of order 3";
    EXPECT_EQ(SendMessageA(ui_find_control(ID_HARM_TABLE), LVM_GETITEMCOUNT, 0, 0), 3);
}

// The data list makes its rows when it shows them; each reads as the row made when its window came,
// with the reference current (the mean current) of that moment.
TEST_F(HarmIntakeTest, DataListRowsReadAsMadeWhenTheirWindowsCame) {
    press_start();
    ASSERT_EQ(g_harm_run_state, HARM_RUNNING);
    constexpr int kWindows = 600;
    HarmRowRunning running;
    double amps_sum = 0.0;
    std::vector<std::string> expected;
    for (int w = 0; w < kWindows; ++w) {
        const double amps = 1.0 + 0.37 * ((w * 7) % 11);
        send_window(1.0 + 0.01 * (w % 13), 0.05 + 0.002 * (w % 29), 86'400'000ULL + 200ULL * w, true, amps);
        ASSERT_EQ(g_harm_live_test.records.size(), static_cast<std::size_t>(w + 1));
        amps_sum += amps;
        expected.push_back(harm_data_row(w + 1, g_harm_live_test.records[static_cast<std::size_t>(w)], 0,
                                         amps_sum / (w + 1), running));
    }
    HWND list = ui_find_control(ID_HARM_TABLE);
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), kWindows);
    for (int w = kWindows; w-- > 0;) {
        std::string row;
        for (int column = 0; column < 56; ++column) {
            char cell[64] = {};
            LVITEMA item{};
            item.iSubItem = column;
            item.pszText = cell;
            item.cchTextMax = sizeof cell;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(w), reinterpret_cast<LPARAM>(&item));
            row += (column ? "\t" : "") + std::string(cell);
        }
        ASSERT_EQ(row, expected[static_cast<std::size_t>(w)]) << "row " << w;
    }
}

// A source faster than the window: every window is taken in before the first refresh runs, and
// each is still folded in once, in its order.
TEST_F(HarmIntakeTest, WindowsQueuedBehindEachOtherAreEachFoldedInOnce) {
    press_start();
    ASSERT_EQ(g_harm_run_state, HARM_RUNNING);
    constexpr int kWindows = 4;
    for (int w = 0; w < kWindows; ++w) send_window(1.0 + w, 0.1, 86'400'000ULL + 200ULL * w, false);
    deliver_posted();
    ASSERT_EQ(g_harm_live_test.records.size(), static_cast<std::size_t>(kWindows));
    for (int w = 0; w < kWindows; ++w) {
        EXPECT_EQ(g_harm_live_test.records[static_cast<std::size_t>(w)].time_ms, 86'400'000ULL + 200ULL * w) << w;
        EXPECT_EQ(g_harm_live_test.records[static_cast<std::size_t>(w)].values[harm_order_value(1)], 1.0 + w) << w;
    }
    EXPECT_DOUBLE_EQ(harm_average(g_harm_live_test, 0, harm_order_value(1)), 2.5);
    EXPECT_EQ(SendMessageA(ui_find_control(ID_HARM_TABLE), LVM_GETITEMCOUNT, 0, 0), kWindows);
}

TEST_F(HarmIntakeTest, AResultsFileThatFailsEndsTheRunKeepingEveryRecordTaken) {
    press_start();
    for (int w = 0; w < 3; ++w) send_window(1.0, 0.1, 86'400'000ULL + 200ULL * w);
    // The file goes away under the run: the next window cannot be written.
    std::fclose(g_harm_results_file);
    g_harm_results_file = nullptr;
    const std::string kept = results_;
    std::snprintf(g_harm_results_path, sizeof g_harm_results_path, "%s", "/nonexistent-folder/HarmonicResults.DAT");
    boxes.clear();
    send_window(1.0, 0.1, 86'400'600ULL);
    deliver_posted();

    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].text.find("While writing the data"), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(g_harm_measure.running);
    EXPECT_NE(g_harm_run_state, HARM_RUNNING);
    EXPECT_EQ(g_harm_live_test.record_count, 3) << "nothing was folded in from the failed window";
    EXPECT_EQ(results_file_size(kept), 3 * HARMONIC_SAMPLE_SIZE);
    EXPECT_TRUE(g_harm_results_final);
    ASSERT_EQ(g_current_test, &g_harm_loaded_test);
    EXPECT_EQ(g_harm_loaded_test.records.size(), 3u) << "the cache file holds the records taken";
}

TEST_F(HarmIntakeTest, AMissingEutRestartsFourTimesSilentlyThenAsks) {
    press_start();
    boxes.clear();
    for (int attempt = 0; attempt < 5; ++attempt) {
        ASSERT_EQ(g_harm_run_state, HARM_RUNNING) << attempt;
        send_window(0.1, 0.5, 86'400'000ULL);  // H3 above H1: nothing is connected
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Unable to start test");
    EXPECT_NE(boxes[0].text.find("Unable to detect DUT."), std::string::npos);
    // The box's answer was not Yes: the run is dropped.
    EXPECT_EQ(g_harm_run_state, HARM_IDLE);
    EXPECT_EQ(g_harm_start_retries, 0);
    EXPECT_EQ(g_harm_test_count, 0);
    EXPECT_EQ(g_harm_live_test.record_count, 0);
}

// A window its run posted just before that run ended, still waiting when the test is cleared and
// started again, is never taken in by the new run: with equipment it would count in the new
// test, without it it would restart the run as if nothing were connected.
TEST_F(HarmIntakeTest, AWindowOfARunThatEndedNeverCountsForTheNextRun) {
    for (const bool equipment : {true, false}) {
        SCOPED_TRACE(equipment ? "equipment measured" : "nothing measured");
        press_start();
        send_window(1.0, 0.1, 86'400'000ULL);
        ASSERT_EQ(g_harm_live_test.record_count, 1);
        send_window(equipment ? 1.0 : 0.1, equipment ? 0.1 : 0.5, 86'400'200ULL, false);
        g_harm_measure.running = false;
        harm_measure_thread_join();
        harm_test_clear(ui_wizard_test_window(), false);

        press_start();
        EXPECT_EQ(g_harm_run_state, HARM_RUNNING);
        EXPECT_EQ(g_harm_start_retries, 0);
        EXPECT_EQ(g_harm_live_test.record_count, 0);
        send_window(2.0, 0.1, 86'500'000ULL);
        EXPECT_EQ(g_harm_live_test.record_count, 1);
        EXPECT_EQ(g_harm_live_test.start_time, 86'500'000ULL);

        g_harm_measure.running = false;
        harm_measure_thread_join();
        harm_test_clear(ui_wizard_test_window(), false);
    }
}

TEST_F(HarmIntakeTest, AClassRequirementNotMetStopsTheRunWithTheFailingPhase) {
    g_harmonics_settings.Class = 5;  // C - Dimmer needs more than 25 W
    press_start();
    boxes.clear();
    auto post = std::make_unique<HarmWindowPost>();
    post->run = g_harm_measure.run;
    post->records[0].values[HV_VOLTAGE_RMS] = 230.0;
    post->records[0].values[HV_ACTIVE_POWER] = 25.0;
    post->records[0].values[harm_order_value(1)] = 1.0;
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_SAMPLE_1PH, reinterpret_cast<LPARAM>(post.release()));
    deliver_posted();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().caption << ": " << boxes.back().text;
    EXPECT_EQ(boxes[0].caption, "Test requirements not met");
    EXPECT_EQ(boxes[0].text,
              "Test stopped.\nC-Dimmer is for incandescent lighting equipment with built-in dimmers >25W\n"
              "the following phases fail to meet this requirement: \nPhase 1");
    EXPECT_EQ(g_harm_live_test.record_count, 0);
    EXPECT_EQ(g_harm_run_state, HARM_IDLE);
}

// With no supply at its first window the run stops before the test's time is spent, and the
// engineer chooses: No drops the run, Yes runs it on, never to be judged, and asks no more.
TEST_F(HarmIntakeTest, NoSupplyAtTheFirstWindowStopsTheRunAndAsks) {
    for (const bool run_on : {false, true}) {
        SCOPED_TRACE(run_on ? "answered Yes" : "answered No");
        platform::set_message_box_handler([this, run_on](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return run_on ? IDYES : IDNO;
        });
        press_start();
        boxes.clear();
        send_window(1.0, 0.1, 86'400'000ULL, true, 0.0, 0.0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "No Supply Measured");
        EXPECT_EQ(boxes[0].type & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2)) << "Enter does not run on";
        EXPECT_NE(boxes[0].text.find("Vrms reads 0.000 V, below 10.0 V, a tenth of the nominal voltage"), std::string::npos)
            << boxes[0].text;
        EXPECT_EQ(g_harm_live_test.record_count, 0) << "nothing of the unsupplied window is kept";
        if (!run_on) {
            EXPECT_EQ(g_harm_run_state, HARM_IDLE);
            EXPECT_EQ(g_harm_test_count, 0);
            continue;
        }
        // The run started again takes the windows in without a further question.
        EXPECT_EQ(g_harm_run_state, HARM_RUNNING);
        send_window(1.0, 0.1, 86'401'000ULL, true, 0.0, 0.0);
        send_window(1.0, 0.1, 86'402'000ULL, true, 0.0, 0.0);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(g_harm_live_test.record_count, 2);
        EXPECT_EQ(harm_test_judgement(g_harm_live_test, 0).why(), HarmUnjudged::no_supply);
        g_harm_measure.running = false;
        harm_measure_thread_join();
        harm_test_clear(ui_wizard_test_window(), false);
    }
}

int supply_boxes_in(const std::vector<platform::MessageBoxRequest>& boxes) {
    return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const platform::MessageBoxRequest& b) {
        return b.caption == "Supply Lost";
    }));
}

// A supply lost during the run is told once, after the window that lost it is taken in. The run
// goes on unless the engineer stops it, and its windows are kept either way.
TEST_F(HarmIntakeTest, ASupplyLostDuringTheRunIsToldOnceAndStopsTheRunWhenAsked) {
    const auto supply_boxes = [this] { return supply_boxes_in(boxes); };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "run on");
        platform::set_message_box_handler([this, stop](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return stop ? IDYES : IDNO;
        });
        press_start();
        boxes.clear();
        send_window(1.0, 0.1, 86'400'000ULL);
        send_window(1.0, 0.1, 86'400'200ULL);
        EXPECT_EQ(supply_boxes(), 0);
        send_window(1.0, 0.1, 86'400'400ULL, true, 0.0, 0.0);
        // The fixture has no analyser: its run may say so too, in a box of its own.
        ASSERT_EQ(supply_boxes(), 1);
        const std::string told = std::find_if(boxes.begin(), boxes.end(), [](const platform::MessageBoxRequest& b) {
                                     return b.caption == "Supply Lost";
                                 })->text;
        EXPECT_EQ(told.rfind("The supply was lost after 0.400 s of the test: Vrms reads 0.000 V", 0), 0u) << told;
        EXPECT_EQ(g_harm_live_test.record_count, 3) << "the window that lost it is kept";
        EXPECT_EQ(harm_test_judgement(g_harm_live_test, 0).why(), HarmUnjudged::supply_lost);
        if (stop) {
            EXPECT_NE(g_harm_run_state, HARM_RUNNING);
        } else {
            EXPECT_EQ(g_harm_run_state, HARM_RUNNING);
            send_window(1.0, 0.1, 86'400'600ULL, true, 0.0, 0.0);
            send_window(1.0, 0.1, 86'400'800ULL);
            EXPECT_EQ(supply_boxes(), 1) << "told once";
            EXPECT_EQ(g_harm_live_test.record_count, 5);
        }
        g_harm_measure.running = false;
        harm_measure_thread_join();
        harm_test_clear(ui_wizard_test_window(), false);
    }
}

} // namespace
