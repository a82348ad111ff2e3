// The filter wait without an analyser: Skip at once, the two ends of the countdown, Cancel, the
// Skip question and its pause, the dots carried from one opening to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "app/ui_fonts.h"
#include "comms/comms.h"
#include "platform/platform.h"
#include "testrun/processing_filters.h"
#include "testrun/run_waits.h"
#include "tests/support/countdown_ticks.h"
#include "tests/testrun/dialog_driver.h"
#include "wizard/test_settings.h"

using namespace dialog_driver;

namespace {

// What the wrapper procedure below saw at each tick. It is kept in a global, as a dialog procedure
// is a plain function with no object of its own, and SetUp empties it for the next test.
struct Ticks {
    std::vector<std::string> status;
    std::vector<int> progress;
    countdown_ticks::Watch countdown;
};
Ticks g_ticks;

INT_PTR CALLBACK watching_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) g_ticks.countdown.arm();  // the dialog starts its countdown here
    // The real procedure runs first, so the texts and the bar position read below are those this
    // tick has just set. Arming comes before it instead, since its WM_INITDIALOG starts the
    // countdown.
    const INT_PTR result = processing_filters_dlgproc(dialog, message, wparam, lparam);
    if (message == WM_COMMAND && LOWORD(wparam) == FILTERS_CMD_TICK) {
        g_ticks.status.push_back(text_of(dialog, 1039));
        g_ticks.countdown.tick(text_of(dialog, 1038));
        g_ticks.progress.push_back(static_cast<int>(SendDlgItemMessageA(dialog, 1037, PBM_GETPOS, 0, 0)));
    }
    if (message == WM_COMMAND && LOWORD(wparam) == FILTERS_CMD_END_CONTINUE) g_ticks.countdown.end();
    return result;
}

// Serves the dialog until the condition holds; false after a generous bound.
template <class Ready>
bool serve_until(Ready ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tried before the deadline, so one that already holds succeeds without a
    // wait. Between tries wait_answering keeps the dialog served, or the countdown's ticks could
    // not arrive and change it.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        wait_answering(10);
    }
    return true;
}

CountdownTimer countdown(std::uint64_t duration_ms, int end_command) {
    // The empty braces zero the remaining fields; target_window stays null, which a test below
    // uses to show that the dialog counted on a copy.
    CountdownTimer record{};
    record.duration = duration_ms;
    record.tick_command = FILTERS_CMD_TICK;
    record.end_command = end_command;
    return record;
}

class ProcessingFilters : public ::testing::Test {
protected:
    void SetUp() override {
        ui_create_fonts(nullptr);
        g_ticks = Ticks{};
        g_analyser_link = ConnectionRecord{};
        g_flicker_results_invalid = 0;
        saved_settings_ = g_flicker_settings;
        saved_pause_ = g_filters_skip_pause_ms;
        // The handler holds this fixture by pointer, so TearDown has to remove it before the
        // object goes. It reads answer when a box comes up, so a test may change the reply in its
        // own body.
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    void TearDown() override {
        platform::set_message_box_handler(nullptr);
        g_flicker_settings = saved_settings_;
        g_filters_skip_pause_ms = saved_pause_;
        g_flicker_results_invalid = 0;
    }

    INT_PTR run_with(CountdownTimer& record, std::function<void(HWND)> act) {
        // The record travels by address as the dialog's start parameter, so the caller's local
        // must last until run returns.
        return run(PROCESSING_FILTERS_DIALOG, watching_proc, std::move(act), reinterpret_cast<LPARAM>(&record));
    }

    std::vector<platform::MessageBoxRequest> boxes;
    int answer = IDYES;

private:
    FlickerSettings saved_settings_{};
    DWORD saved_pause_ = 0;
};

TEST_F(ProcessingFilters, WithoutAnAnalyserSkipIsOfferedAtOnceAndEndsAnInvalidTest) {
    g_flicker_settings.PST = 10;
    g_filters_skip_pause_ms = 60000;  // a ten-minute period must not wait it
    CountdownTimer record = countdown(FILTERS_WAIT_MS, FILTERS_CMD_END_CONTINUE);
    std::string button, status;
    bool offered = false, rendered = false;
    const auto started = std::chrono::steady_clock::now();
    const INT_PTR result = run_with(record, [&](HWND d) {
        button = text_of(d, IDCANCEL);
        status = text_of(d, 1039);
        offered = serve_until([&] { return enabled(d, 3); });
        rendered = platform::render_window_png(d, png_path("processing_filters_dialog"));
        click(d, 3);
    });
    EXPECT_EQ(result, FILTERS_SKIPPED);
    // 30 seconds lies between the 20 that serve_until may take and the 60 of the pause, so a pause
    // wrongly waited at a PST of 10 fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_TRUE(offered);
    EXPECT_TRUE(rendered);
    EXPECT_EQ(button, "Cancel");
    EXPECT_EQ(status.rfind("Processing Filters", 0), 0u) << status;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cancelling the Filter will result in an invalid test\nContinue Anyway?");
    EXPECT_EQ(boxes[0].caption, "Caldrix");
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(g_flicker_results_invalid, 1);
    // The dialog counted on its own copy.
    EXPECT_EQ(record.target_window, nullptr);
}

TEST_F(ProcessingFilters, OneMinutePeriodsPauseBeforeTheSkipEnds) {
    g_flicker_settings.PST = 1;
    g_filters_skip_pause_ms = 400;
    CountdownTimer record = countdown(FILTERS_WAIT_MS, FILTERS_CMD_END_CONTINUE);
    std::chrono::steady_clock::time_point pressed;
    const INT_PTR result = run_with(record, [&](HWND d) {
        ASSERT_TRUE(serve_until([&] { return enabled(d, 3); }));
        // Taken before the click, so the span up to the dialog's end includes the whole pause;
        // taken after it, part of the pause might already be over.
        pressed = std::chrono::steady_clock::now();
        click(d, 3);
    });
    EXPECT_EQ(result, FILTERS_SKIPPED);
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(400));
}

TEST_F(ProcessingFilters, DecliningTheSkipLeavesTheCountdownRunningUntilCancel) {
    answer = IDNO;
    CountdownTimer record = countdown(FILTERS_WAIT_MS, FILTERS_CMD_END_CONTINUE);
    std::size_t ticks_after_no = 0;
    const INT_PTR result = run_with(record, [&](HWND d) {
        ASSERT_TRUE(serve_until([&] { return enabled(d, 3); }));
        click(d, 3);
        const std::size_t seen = g_ticks.status.size();
        // More than seen + 1 means two new ticks since No, so a single tick already on its way
        // when the question closed cannot pass for a running countdown.
        EXPECT_TRUE(serve_until([&] { return g_ticks.status.size() > seen + 1; }));
        ticks_after_no = g_ticks.status.size() - seen;
        EXPECT_TRUE(enabled(d, 3));
        click(d, IDCANCEL);
    });
    EXPECT_EQ(result, FILTERS_CANCELLED);
    EXPECT_GE(ticks_after_no, 2u);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(g_flicker_results_invalid, 0);
}

// The dots follow a level that climbs from 1 to 10 and falls back to 1, one step a tick, shown
// as level / 3 dots, carried over from the dialog before.
bool dots_follow_the_level(const std::vector<int>& dots) {
    // The level runs 0, 1 up to 10, back down to 1 and up again, which in whole thirds reads 0 0 0
    // 1 1 1 2 2 2 3 3 3 2 2 2 and so on. One round takes 18 steps, so 200 entries cover about
    // eleven.
    std::vector<int> model;
    for (int level = 0, step = 1, i = 0; i < 200; ++i) {
        model.push_back(level / 3);
        level += step;
        if (level >= 10) step = -1;
        if (level <= 1) step = 1;
    }
    // The starting level carries over from an earlier dialog, so the dots seen may begin at any
    // point of the model but must then match it without a gap.
    return std::search(model.begin(), model.end(), dots.begin(), dots.end()) != model.end();
}

TEST_F(ProcessingFilters, AtTheEndCancelBecomesContinueAndSkipIsWithdrawn) {
    CountdownTimer record = countdown(2000, FILTERS_CMD_END_CONTINUE);
    std::string button;
    bool skip_enabled = true;
    const INT_PTR result = run_with(record, [&](HWND d) {
        // The end shows in the button's label. The same IDCANCEL click that gives
        // FILTERS_CANCELLED during the countdown gives FILTERS_PASSED from here on.
        ASSERT_TRUE(serve_until([&] { return text_of(d, IDCANCEL) == "Continue"; }));
        button = text_of(d, IDCANCEL);
        skip_enabled = enabled(d, 3);
        click(d, IDCANCEL);
    });
    EXPECT_EQ(result, FILTERS_PASSED);
    EXPECT_EQ(button, "Continue");
    EXPECT_FALSE(skip_enabled);
    countdown_ticks::expect_counted_by_the_clock(g_ticks.countdown, 2000);
    EXPECT_NE(g_ticks.countdown.ended_ms, 0u);
    EXPECT_TRUE(std::is_sorted(g_ticks.progress.begin(), g_ticks.progress.end()));
    EXPECT_GE(g_ticks.progress.front(), 1);

    std::vector<int> dots;
    const std::string word = "Processing Filters";
    for (const std::string& status : g_ticks.status) {
        ASSERT_EQ(status.rfind(word, 0), 0u) << status;
        ASSERT_EQ(status.find_first_not_of('.', word.size()), std::string::npos) << status;
        dots.push_back(static_cast<int>(status.size() - word.size()));
    }
    EXPECT_TRUE(dots_follow_the_level(dots)) << testing::PrintToString(dots);
}

TEST_F(ProcessingFilters, WithTheCloseEndTheDialogEndsByItself) {
    CountdownTimer record = countdown(400, FILTERS_CMD_END_CLOSE);
    // The empty action clicks nothing, so the end can come from the countdown alone, and it counts
    // as passed without a question.
    EXPECT_EQ(run_with(record, [](HWND) {}), FILTERS_PASSED);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProcessingFilters, CountdownCopyTakesEveryField) {
    // Seven different values in field order, so a field left out or swapped shows up. The window
    // handle is just a number here and is never used as a window.
    const CountdownTimer source{1, 2, 3, reinterpret_cast<HWND>(4), 5, 6, 7};
    CountdownTimer copy{};
    EXPECT_EQ(countdown_record_copy(&copy, &source), &copy);
    EXPECT_EQ(copy.start, 1u);
    EXPECT_EQ(copy.duration, 2u);
    EXPECT_EQ(copy.elapsed, 3u);
    EXPECT_EQ(copy.target_window, reinterpret_cast<HWND>(4));
    EXPECT_EQ(copy.end_command, 5);
    EXPECT_EQ(copy.tick_command, 6);
    EXPECT_EQ(copy.expired, 7);
}

}  // namespace
