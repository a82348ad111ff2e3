// What the test-window end-to-end tests share: the bench's analyser on the analyser link, the
// harmonics settings of a short Class A test, and waiting for a run while its messages arrive.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/neighbour_services.h"
#include "app/settings.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_settings.h"
#include "graphs/harm_graph_state.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_run.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_settings.h"

namespace test_window_bench {

// The buttons of the "Processing Filters" dialog.
constexpr int FILTERS_CANCEL_BUTTON = 2;
constexpr int FILTERS_SKIP_BUTTON = 3;

// Presses a button of the "Processing Filters" dialog from another thread once it is open and,
// for Skip, once the analyser's data let it be pressed.
inline wizard_test::AnsweredThread press_filters_button(int button) {
    return wizard_test::AnsweredThread([button]() mutable {
        const std::uint64_t end = clock_ms() + 20000;
        HWND dialog = nullptr;
        for (;;) {
            char title[64] = {};
            HWND active = GetActiveWindow();
            if (active) GetWindowTextA(active, title, sizeof title);
            if (std::string(title) == "Processing Filters") dialog = active;
            if (dialog && (button != FILTERS_SKIP_BUTTON || IsWindowEnabled(GetDlgItem(dialog, button)))) break;
            if (clock_ms() >= end) {
                ADD_FAILURE() << "the Processing Filters dialog did not offer the button";
                if (!dialog) return;
                button = FILTERS_CANCEL_BUTTON;  // never leave the dialog open
                break;
            }
            Sleep(20);
        }
        PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
    });
}

// Presses Continue of the "AC Source Settling" dialog once its countdown has ended, from another
// thread while the dialog runs its modal loop; gives up once told to.
inline wizard_test::AnsweredThread continue_after_settling(const std::atomic<bool>& give_up) {
    return wizard_test::AnsweredThread([&give_up] {
        while (!give_up) {
            HWND dialog = GetActiveWindow();
            char title[64] = {};
            char button[32] = {};
            if (dialog) GetWindowTextA(dialog, title, sizeof title);
            if (std::string(title) == "AC Source Settling") {
                GetWindowTextA(GetDlgItem(dialog, IDCANCEL), button, sizeof button);
                if (std::string(button) == "Continue") {
                    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                    return;
                }
            }
            Sleep(20);
        }
    });
}

class Fixture : public wizard_test::WizardFixture {
protected:
    // Closes the analyser link and stops the bench, the program's clock back at real time; the
    // window's own clean-up comes first.
    void stop_bench() {
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        g_analyser_link = ConnectionRecord{};
        if (bench) bench->stop();
        platform::set_time_scale(1.0);
    }

    // Ends a harmonics run still measuring, clears its test and closes the window, then stops the bench.
    void close_harmonics_window() {
        g_harm_measure.running = false;
        harm_measure_thread_join();
        harm_test_clear(ui_wizard_test_window(), false);
        g_harm_results_final = false;
        g_test_exported = true;
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        stop_bench();
    }

    // Ends a flicker run still measuring, clears its test and closes the window, then stops the bench.
    void close_flicker_window() {
        if (g_flicker_measure.thread) SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_RUN_ENDED, 1);
        flicker_test_clear(ui_wizard_test_window(), false);
        g_flicker_run_state = FLICKER_IDLE;
        g_flicker_filter_done = false;
        g_flicker_filter_step = nullptr;
        g_test_exported = true;
        SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
        stop_bench();
    }

    // The bench's analyser, with the lab the scenario describes, on the analyser link over TCP;
    // `analyser_options` go on its device line ("option=4"). `options` above a time scale of 1 run
    // the bench and the program that much faster; stop_bench puts the program's clock back to 1.
    void start_bench(const std::string& lab, const char* id_reply = nullptr, const std::string& analyser_options = "",
                     const sim::BenchOptions& options = {}) {
        bench = std::make_unique<sim::Bench>(sim::Scenario::parse("device LMQ5531 " + analyser_options + "\n" + lab),
                                             options);
        bench->start();
        if (options.time_scale != 1.0) platform::set_time_scale(options.time_scale);
        g_analyser_link = ConnectionRecord{};
        g_analyser_link.interface = LINK_LAN;
        std::strcpy(g_analyser_link.ip_address, bench->tcp_address(0).c_str());
        g_analyser_link.model = MODEL_LMQ55;
        if (id_reply) std::strcpy(g_analyser_link.id_reply, id_reply);
        g_analyser_link.connected = 1;
    }
    void start_bench(const std::string& lab, const char* id_reply, const std::string& analyser_options,
                     double time_scale) {
        sim::BenchOptions options;
        options.time_scale = time_scale;
        start_bench(lab, id_reply, analyser_options, options);
    }

    // The bench's three-phase TQA source `device` on the AC Source page's link over TCP, as its
    // Connect leaves it.
    void tqa_source_over_lan(std::size_t device) {
        g_source_link = ConnectionRecord{};
        g_source_link.interface = LINK_LAN;
        std::strcpy(g_source_link.ip_address, bench->tcp_address(device).c_str());
        g_source_link.model = MODEL_TQA_THREE_PHASE;
        g_source_link.connected = 1;
    }

    // A timed Class A harmonics test of `minutes` with the source checked.
    static void harmonics_settings(int kind, double minutes) {
        g_test_kind = kind;
        g_harmonics_settings = HarmonicsSettings{};
        g_harmonics_settings.Class = 1;
        g_harmonics_settings.Mode = 1;
        g_harmonics_settings.Timed = 2;
        g_harmonics_settings.Duration = static_cast<float>(minutes);
        g_harmonics_settings.Repeatability = 1;
        g_harmonics_settings.VerifySource = 1;
        g_harmonics_settings.CurrentRange = 5;
        g_harmonics_settings.LowCurrent = 2;
        g_harmonics_settings.Rsce = 33;
        g_harmonics_settings.VNom = 230;
        g_source_settings = SourceSettings{};
        g_show_test_complete = false;
        g_multi_part_settings = MultiPartSettings{};
    }

    // A flicker test of `kind` with two ten-second Pst periods (firmware 2.107 and later take the
    // length in tens of seconds), d(t) testing Normal, neither ignore box ticked.
    static void flicker_settings(int kind) {
        g_test_kind = kind;
        g_flicker_settings = FlickerSettings{};
        g_flicker_settings.PLT = 2;
        g_flicker_settings.Minutes = 1.0f / 6.0f;
        g_flicker_settings.MeasureType = 1;
        g_flicker_settings.MeasureMode = 2;
        g_flicker_settings.Current = 5;
        g_flicker_settings.LowCurrent = 2;
        g_flicker_settings.IgnorePLT = 1;
        g_flicker_settings.IgnorePST = 1;
        g_source_settings = SourceSettings{};
        g_show_test_complete = false;
    }

    // Load Test Data on the Welcome page with `file` chosen, as a program started afresh opens a
    // test: the question whether to connect an instrument gets the handler's answer (No unless a
    // test's handler says Yes).
    void load_test_data(const std::string& file) {
        reset_wizard();
        answer_dialog = [file](const platform::FileDialogRequest&) {
            platform::FileDialogAnswer answer;
            answer.accepted = true;
            answer.path = file;
            return answer;
        };
        page_command(WELCOME_LOAD_TEST);
        deliver_posted();
        answer_dialog = nullptr;
    }

    // Chooses a View Mode item as the engineer does: the selection, then its acceptance.
    static void choose_view_mode(int item) {
        constexpr int kSelectionAccepted = 9;  // CBN_SELENDOK
        HWND combo = ui_find_control(ID_VIEW_MODE);
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, MAKEWPARAM(ID_VIEW_MODE, kSelectionAccepted),
                     reinterpret_cast<LPARAM>(combo));
        deliver_posted();
    }

    // The harmonics run has ended and its test is judged.
    static bool harmonics_judged() {
        return g_harm_run_state != HARM_RUNNING && !g_harm_measure.thread && g_harm_results_final;
    }

    // Opens the window on the harmonics settings in force and presses Start; once `records`
    // windows are in, presses Stop, answered Yes, and waits until the stopped test is judged.
    void run_harmonics_stopped_early(int records, std::uint64_t deadline_ms) {
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return request.caption == "End Test" ? IDYES : IDOK;
        });
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until([records] { return g_harm_live_test.record_count >= records; }, deadline_ms);
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until(harmonics_judged, deadline_ms);
    }

    // Delivers the window's posted messages until `done`, failing after `deadline_ms`.
    template <typename Condition>
    static void wait_until(Condition done, std::uint64_t deadline_ms) {
        const std::uint64_t end = clock_ms() + deadline_ms;
        while (!done()) {
            ASSERT_LT(clock_ms(), end) << "the run did not get there in time";
            deliver_posted();
            Sleep(10);
        }
        deliver_posted();
    }

    // Delivers posted messages one at a time until `done` holds after one of them, so the test can
    // act before a later message (a timer's end, say) arrives, however late it gets to run.
    template <typename Condition>
    static void wait_until_message(Condition done, std::uint64_t deadline_ms) {
        const std::uint64_t end = clock_ms() + deadline_ms;
        while (!done()) {
            ASSERT_LT(clock_ms(), end) << "the run did not get there in time";
            MSG msg{};
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            } else {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                Sleep(5);
            }
        }
    }

    // The text a control of the test window shows.
    static std::string control_text(int id) {
        char text[128] = {};
        GetWindowTextA(ui_find_control(id), text, sizeof text);
        return text;
    }

    // A length as the window's elapsed time gives it: "00:00:02.800".
    static std::string elapsed_label_of(std::uint64_t ms) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                      static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
        return text;
    }

    // A length as the harmonics graph writes it: "2 Seconds, 800 ms", on a report's page
    // "Total Elapsed: 2 Seconds, 800 ms".
    static std::string graph_elapsed_of(std::uint64_t ms, bool page = false) {
        char text[128];
        harm_elapsed_text(static_cast<std::uint32_t>(ms), page, text, sizeof text);
        return text;
    }

    static int list_rows(int id) {
        return static_cast<int>(SendMessageA(ui_find_control(id), LVM_GETITEMCOUNT, 0, 0));
    }

    // Every row of a list, its cells joined by tabs.
    static std::vector<std::string> list_text(int id, int columns) {
        HWND list = ui_find_control(id);
        std::vector<std::string> rows;
        for (int r = 0; r < list_rows(id); ++r) {
            std::string row;
            for (int c = 0; c < columns; ++c) {
                char cell[128] = {};
                LVITEMA item{};
                item.iSubItem = c;
                item.pszText = cell;
                item.cchTextMax = sizeof cell;
                SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
                row += (c ? "\t" : "") + std::string(cell);
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::unique_ptr<sim::Bench> bench;
};

} // namespace test_window_bench
