// The filter wait against the bench: Skip stays withdrawn while the analyser has no data, comes
// once it has, and the poll has left the link when the dialog returns.
#include <chrono>
#include <thread>

#include "app/neighbour_services.h"
#include "app/ui_fonts.h"
#include "platform/platform.h"
#include "testrun/processing_filters.h"
#include "tests/e2e/source_bench.h"
#include "tests/support/wait.h"
#include "wizard/test_settings.h"

namespace {

using source_bench::SourceBench;
using source_bench::Via;

// Each test runs the real dialog procedure modally on the test thread while a second thread
// watches the bench's command log and presses the buttons. The settings and the invalid flag are
// globals, so they are put back after each test.
class FiltersOnTheBench : public SourceBench {
protected:
    void SetUp() override {
        ui_create_fonts(nullptr);
        saved_settings_ = g_flicker_settings;
        g_flicker_settings.PST = 10;
        g_flicker_results_invalid = 0;
        // Message boxes get Yes at once, so none waits for a person.
        platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDYES; });
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        g_flicker_settings = saved_settings_;
        g_flicker_results_invalid = 0;
        SourceBench::TearDown();
    }

    // Counts the data queries device 1 has received so far; the tests wait on it to know that the
    // poll is running.
    int dav_count() const {
        int n = 0;
        for (const auto& c : bench->commands(1)) n += c == "dav?";
        return n;
    }


private:
    FlickerSettings saved_settings_{};
};

// The real procedure handles WM_INITDIALOG first. The extra message is posted, not sent, so it
// arrives only after initialisation has returned.
INT_PTR CALLBACK plain_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    const INT_PTR result = processing_filters_dlgproc(dialog, message, wparam, lparam);
    if (message == WM_INITDIALOG) PostMessageA(dialog, WM_APP + 1, 0, 0);
    return result;
}

// Must be set before run_dialog, as calling an empty std::function throws. It captures the test's
// locals by reference, so each test assigns its own.
std::function<void(HWND)> g_on_open;

INT_PTR CALLBACK opening_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP + 1) {
        g_on_open(dialog);
        return TRUE;
    }
    return plain_proc(dialog, message, wparam, lparam);
}

// The dialog with a full-length countdown, g_on_open called once it is open.
INT_PTR run_dialog(int end_command) {
    // The dialog gets a pointer to this local, which stays valid because DialogBoxParamA returns
    // only after the dialog has ended.
    CountdownTimer record{};
    record.duration = FILTERS_WAIT_MS;
    record.tick_command = FILTERS_CMD_TICK;
    record.end_command = end_command;
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(PROCESSING_FILTERS_DIALOG), nullptr,
                           opening_proc, reinterpret_cast<LPARAM>(&record));
}

TEST_F(FiltersOnTheBench, SkipComesWithTheAnalysersDataAndThePollHasLeftTheLink) {
    start(Via::Tcp, sim::DeviceEntry("TQA06"), "LMQ5531");
    bench->set_fault(1, sim::Fault{sim::FaultKind::replace, 0, 0, "dav", -1, "0"});  // no data yet
    bool withdrawn_without_data = false, offered_with_data = false;
    std::thread analyser;
    g_on_open = [&](HWND dialog) {
        // The dialog handle is copied because it is a parameter of a callback that returns while
        // the thread still runs.
        analyser = std::thread([&, dialog] {
            // Three queries must go out before Skip is looked at; if they never do, the flag stays
            // false.
            withdrawn_without_data = test_wait::until([&] { return dav_count() >= 3; }) &&
                                     IsWindowEnabled(GetDlgItem(dialog, 3)) == FALSE;
            bench->clear_faults(1);
            bench->set_fault(1, sim::Fault{sim::FaultKind::replace, 0, 0, "dav", -1, "1"});  // data
            offered_with_data = test_wait::until([&] { return IsWindowEnabled(GetDlgItem(dialog, 3)) != FALSE; });
            // Posted even when a wait failed, so the dialog still ends and the test reports
            // instead of hanging.
            PostMessageA(dialog, WM_COMMAND, 3, 0);
        });
    };
    const INT_PTR result = run_dialog(FILTERS_CMD_END_CONTINUE);
    // Joining first makes the two flags, written by the thread, ready to read.
    analyser.join();
    EXPECT_TRUE(withdrawn_without_data);
    EXPECT_TRUE(offered_with_data);
    EXPECT_EQ(result, FILTERS_SKIPPED);
    EXPECT_EQ(g_flicker_results_invalid, 1);
    // The caller opens the link next: the poll is off it.
    EXPECT_EQ(g_analyser_link.is_open, 0);
}

TEST_F(FiltersOnTheBench, CancelWhilePollingReturnsOnceThePollHasLeftTheLink) {
    start(Via::Tcp, sim::DeviceEntry("TQA06"), "LMQ5531");
    bench->set_fault(1, sim::Fault{sim::FaultKind::replace, 0, 0, "dav", -1, "0"});
    std::thread engineer;
    g_on_open = [&](HWND dialog) {
        engineer = std::thread([&, dialog] {
            // Two queries show that polling is under way; Cancel is posted whether or not they
            // came.
            test_wait::until([&] { return dav_count() >= 2; });
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    };
    const INT_PTR result = run_dialog(FILTERS_CMD_END_CLOSE);
    engineer.join();
    EXPECT_EQ(result, FILTERS_CANCELLED);
    EXPECT_EQ(g_analyser_link.is_open, 0);
    // Unlike Skip, Cancel leaves the results' flag at 0.
    EXPECT_EQ(g_flicker_results_invalid, 0);
}

}  // namespace
