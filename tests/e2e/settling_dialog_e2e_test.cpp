// The settling dialog against the bench: output on, trigger, the countdown to "Settling Complete"
// and Continue; the capture's record that closes it by itself; Cancel while waiting for data.
#include <algorithm>
#include <atomic>
#include <functional>

#include "app/countdown.h"
#include "comms/settling.h"
#include "comms/settling_dialog.h"
#include "platform/platform.h"
#include "tests/e2e/source_bench.h"
#include "tests/support/countdown_ticks.h"
#include "tests/support/wait.h"
#include "tests/support/dialog_items.h"

namespace {

using namespace dialog_items;

using source_bench::SourceBench;
using source_bench::Via;

struct Seen {
    std::vector<std::string> status;     // 1039 after each tick
    countdown_ticks::Watch countdown;    // 1038 after each tick
    std::vector<int> progress;           // after each tick
    bool ended = false;
    std::string button, status_end, remaining_end;
    int progress_end = 0;
    bool rendered = false;
};

Seen g_seen;
std::function<void(HWND)> g_on_settling_open;

int progress_of(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageA(dialog, 1037, PBM_GETPOS, 0, 0));
}

// The Cancel test: its dialog and bench, and Cancel pressed and taken by the dialog.
HWND g_cancelled_dialog = nullptr;
const sim::Bench* g_polled_bench = nullptr;
std::atomic<bool> g_cancel_pressed{false};
std::atomic<bool> g_cancel_taken{false};

bool analyser_polled() {
    const std::vector<std::string> commands = g_polled_bench->commands(1);
    return std::find(commands.begin(), commands.end(), "dav?") != commands.end();
}

// The worker's pauses in the Cancel test: a tenth of each, as the bench answers at once, until
// the bench has seen the analyser polled. Then Cancel is pressed, the worker waits until the
// dialog has taken it and pauses as long as the program's own from there on, so its polls
// cannot run out however long a busy machine keeps the dialog (or this test) from running.
void pause_for_cancel(unsigned ms, bool alertable) {
    if (!g_cancel_pressed && !analyser_polled()) return source_bench::short_pause(ms, alertable);
    if (!g_cancel_pressed.exchange(true)) PostMessageA(g_cancelled_dialog, WM_COMMAND, IDCANCEL, 0);
    test_wait::until([] { return g_cancel_taken.load(); });
    Sleep(ms);
}

// Watches the dialog's texts after each of its own steps; presses Continue once settled.
INT_PTR CALLBACK watching_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Before the dialog's own handling, which waits for the worker.
    if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) g_cancel_taken = true;
    // Before the countdown it starts.
    if (message == WM_COMMAND && LOWORD(wparam) == kCmdAnalyserSynchronised) g_seen.countdown.arm();
    const INT_PTR result = source_settling_dlgproc(dialog, message, wparam, lparam);
    if (message == WM_INITDIALOG && g_on_settling_open) g_on_settling_open(dialog);
    if (message == WM_COMMAND && LOWORD(wparam) == kCmdSettlingTick) {
        g_seen.status.push_back(item_text(dialog, 1039));
        g_seen.countdown.tick(item_text(dialog, 1038));
        g_seen.progress.push_back(progress_of(dialog));
    }
    if (message == WM_COMMAND && LOWORD(wparam) == kCmdSettlingEnd) {
        g_seen.countdown.end();
        g_seen.ended = true;
        g_seen.button = item_text(dialog, IDCANCEL);
        g_seen.status_end = item_text(dialog, 1039);
        g_seen.remaining_end = item_text(dialog, 1038);
        g_seen.progress_end = progress_of(dialog);
        g_seen.rendered = platform::render_window_png(dialog, "settling_dialog.png");  // to look at
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return result;
}

// The dots follow a counter that climbs from 1 to 10 and falls back to 1 (starting at 0 in
// the first dialog of the process), one step a tick, shown as counter / 3 dots.
bool dots_follow_the_counter(const std::vector<int>& dots) {
    std::vector<int> model;
    for (int counter = 0, step = 1, i = 0; i < 200; ++i) {
        model.push_back(counter / 3);
        counter += step;
        if (counter >= 10) step = -1;
        if (counter <= 1) step = 1;
    }
    return std::search(model.begin(), model.end(), dots.begin(), dots.end()) != model.end();
}

class SettlingDialog : public SourceBench, public ::testing::WithParamInterface<Via> {
protected:
    void SetUp() override {
        g_seen = Seen{};
        g_on_settling_open = nullptr;
        g_cancel_pressed = false;
        g_cancel_taken = false;
        g_cancelled_dialog = nullptr;
        g_polled_bench = nullptr;
    }
    void TearDown() override {
        g_on_settling_open = nullptr;
        SourceBench::TearDown();
    }

    void start_lab() {
        start(GetParam(), sim::DeviceEntry("TQA06"), "LMQ5531");
        // The worker's signal must reach the dialog itself.
        comms_ui().send_command = [](HWND window, int command) {
            SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(command), 0);
        };
        g_source_settings.using_source = 1;
        g_test_kind = KIND_HARM_2014;
    }

    INT_PTR run(CountdownTimer& record) {
        return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(187), nullptr, watching_proc,
                               reinterpret_cast<LPARAM>(&record));
    }

    int analyser_count(const std::string& command) const { return count_of(command, 1); }
};

CountdownTimer settling_record(std::uint64_t duration_ms, int end_command) {
    CountdownTimer record{};
    record.duration = duration_ms;
    record.tick_command = kCmdSettlingTick;
    record.end_command = end_command;
    return record;
}

TEST_P(SettlingDialog, CountsDownAfterTheDataAndContinues) {
    start_lab();
    CountdownTimer record = settling_record(2000, kCmdSettlingEnd);
    EXPECT_EQ(run(record), 0);
    EXPECT_EQ(g_settling_dialog, nullptr);
    EXPECT_TRUE(bench->device_state(0).output_on);
    EXPECT_TRUE(g_source_output_on.load());
    EXPECT_EQ(analyser_count("*trg"), 3);
    // The dialog counted on its own copy.
    EXPECT_EQ(record.target_window, nullptr);
    EXPECT_EQ(record.expired, 0);

    ASSERT_TRUE(g_seen.ended);
    EXPECT_EQ(g_seen.button, "Continue");
    EXPECT_EQ(g_seen.status_end, "Settling Complete");
    EXPECT_EQ(g_seen.remaining_end, "Press Continue to start the test");
    EXPECT_EQ(g_seen.progress_end, 100);
    EXPECT_TRUE(g_seen.rendered);

    // Ticks from the signal on, counting down the settling time.
    countdown_ticks::expect_counted_by_the_clock(g_seen.countdown, 2000);
    EXPECT_TRUE(std::is_sorted(g_seen.progress.begin(), g_seen.progress.end()));
    EXPECT_GE(g_seen.progress.front(), 1);
    EXPECT_LE(g_seen.progress.back(), 101);

    std::vector<int> dots;
    const std::string waiting = "Waiting for instrument to sync";
    for (const std::string& status : g_seen.status) {
        ASSERT_EQ(status.rfind(waiting, 0), 0u) << status;
        ASSERT_EQ(status.find_first_not_of('.', waiting.size()), std::string::npos) << status;
        dots.push_back(static_cast<int>(status.size() - waiting.size()));
    }
    EXPECT_TRUE(dots_follow_the_counter(dots)) << testing::PrintToString(dots);
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
}

TEST_P(SettlingDialog, TheCapturesRecordClosesItByItself) {
    start_lab();
    CountdownTimer record = settling_record(400, IDCANCEL);
    EXPECT_EQ(run(record), 0);
    EXPECT_FALSE(g_seen.ended);
    EXPECT_EQ(g_settling_dialog, nullptr);
}

TEST_P(SettlingDialog, CancelWhileWaitingEndsWithoutCountdownOnceTheWorkerIsDone) {
    start_lab();
    bench->set_fault(1, sim::Fault{sim::FaultKind::replace, 0, 0, "dav", -1, "0"});  // never any data
    g_polled_bench = bench.get();
    g_device_pause = pause_for_cancel;
    g_on_settling_open = [](HWND dialog) {
        EXPECT_EQ(g_settling_dialog, dialog);
        g_cancelled_dialog = dialog;
    };
    CountdownTimer record = settling_record(10000, kCmdSettlingEnd);
    EXPECT_EQ(run(record), 1);
    EXPECT_TRUE(g_cancel_pressed);
    EXPECT_EQ(g_settling_dialog, nullptr);
    EXPECT_TRUE(g_seen.status.empty());  // no countdown ever ticked
    // The worker has left the analyser before the dialog returned: its remaining cycles are
    // one trigger and one poll each, and the link is closed. A poll that timed out leaves its
    // trigger on the way to the bench.
    EXPECT_EQ(g_analyser_link.is_open, 0);
    ASSERT_TRUE(received("*trg", 3, 1)) << analyser_count("*trg");
    EXPECT_EQ(analyser_count("*trg"), 3);
    EXPECT_LT(analyser_count("dav?"), kDataPollLimit);
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
}

INSTANTIATE_TEST_SUITE_P(Bench, SettlingDialog, ::testing::Values(Via::Tcp, Via::Pty),
                         [](const auto& info) { return std::string(source_bench::via_name(info.param)); });

}  // namespace
