// Timer services and countdowns against real windows: firing times, progress and labels, removal,
// and a stress run of adds and removals from many threads while ticks send to a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/countdown.h"
#include "app/timer_services.h"
#include "platform/winapi.h"

namespace {

constexpr UINT k_expiry_message = WM_APP + 1;
constexpr UINT k_progress_message = WM_APP + 2;

struct Seen {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    std::uint64_t at;
};

// What the test window received, by message; sends arrive on the user-interface thread only.
struct Recorder {
    std::mutex lock;
    std::vector<Seen> seen;
    std::string label;
    std::atomic<int> sends{0};

    std::vector<Seen> of(UINT message, WPARAM wparam = static_cast<WPARAM>(-1)) {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.message == message && (wparam == static_cast<WPARAM>(-1) || s.wparam == wparam)) out.push_back(s);
        return out;
    }
};

Recorder* g_recorder = nullptr;

LRESULT CALLBACK timer_recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_recorder && (message == WM_COMMAND || message == k_expiry_message || message == k_progress_message)) {
        std::lock_guard<std::mutex> hold(g_recorder->lock);
        g_recorder->seen.push_back({message, wparam, lparam, clock_ms()});
        return 0;
    }
    if (g_recorder && message == WM_SETTEXT) {
        std::lock_guard<std::mutex> hold(g_recorder->lock);
        g_recorder->label = reinterpret_cast<const char*>(lparam);
        ++g_recorder->sends;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class TimerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = timer_recording_proc;
            wc.lpszClassName = "TimerTestWindow";
            ASSERT_NE(RegisterClassExA(&wc), 0);
            registered = true;
        }
        g_recorder = &recorder_;
        window_ = CreateWindowExA(0, "TimerTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window_);
        g_recorder = nullptr;
    }

    // Runs the message loop for a while, or until done() holds. Always drains the queue at least
    // once, so messages already posted arrive even when the thread was held up past the deadline.
    static void pump(int ms, const std::function<bool()>& done = [] { return false; }) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (done() || std::chrono::steady_clock::now() >= end) return;
            Sleep(2);
        }
    }

    // True while the service still lists the entry.
    static bool listed(TimerService* s, std::int32_t entry) {
        for (const TimerEntry& e : timer_service_entries(s))
            if (e.entry_id == entry) return true;
        return false;
    }

    // Limit for waits that end on a condition: only a hung service reaches it.
    static constexpr int k_patience_ms = 20000;

    Recorder recorder_;
    HWND window_ = nullptr;
};

TEST_F(TimerWindowTest, OneShotFiresOnceWithItsEntryIdAndIsDroppedAfterwards) {
    TimerService* s = timer_oneshot_service();
    const std::uint64_t start = clock_ms();
    const std::int32_t entry = timer_oneshot_add(s, 250, window_, 1069, true);
    const std::int32_t as_message = timer_oneshot_add(s, 0, window_, static_cast<std::int32_t>(k_expiry_message), false);
    // A one-shot entry leaves the list on the tick after its expiry; ticks deliver one at a time,
    // so once both are gone every expiry they will ever send has arrived.
    pump(k_patience_ms, [&] {
        return !recorder_.of(WM_COMMAND, 1069).empty() && !recorder_.of(k_expiry_message).empty() &&
               !listed(s, entry) && !listed(s, as_message);
    });
    const auto fired = recorder_.of(WM_COMMAND, 1069);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].lparam, entry);
    EXPECT_GE(fired[0].at - start, 250u); // never early
    EXPECT_LT(fired[0].at - start, static_cast<std::uint64_t>(k_patience_ms)); // only a stalled service is this late
    const auto message = recorder_.of(k_expiry_message);
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0].wparam, 0u);
    EXPECT_EQ(message[0].lparam, as_message);
    for (const TimerEntry& e : timer_service_entries(s)) EXPECT_NE(e.entry_id, entry);
}

TEST_F(TimerWindowTest, PeriodicFiresFromItsLastFiringWithTheTrueInterval) {
    TimerService* s = timer_periodic_service();
    const std::uint64_t start = clock_ms();
    const std::int32_t entry = timer_periodic_add(s, 250, window_, 4242, true);
    const std::int32_t silent = timer_periodic_add_progress(s, 500, window_, 0, window_,
                                                            static_cast<std::int32_t>(k_progress_message), false, true);
    pump(k_patience_ms, [&] {
        const auto progress = recorder_.of(k_progress_message);
        return recorder_.of(WM_COMMAND, 4242).size() >= 3 && progress.size() >= 5 && progress.back().lparam == 0;
    });
    timer_periodic_remove(s, entry);
    timer_periodic_remove(s, silent);
    const auto fired = recorder_.of(WM_COMMAND, 4242);
    ASSERT_GE(fired.size(), 3u);
    for (std::size_t i = 1; i < fired.size(); ++i) {
        EXPECT_GE(static_cast<std::uint32_t>(fired[i].lparam), 250u);
        EXPECT_LT(static_cast<std::uint32_t>(fired[i].lparam), static_cast<std::uint32_t>(k_patience_ms)); // about 300; only a stalled service is this late
    }
    // An id of 0 never fires; its progress counts down to 0 and stays there. A tick is sent before
    // it arrives, so each value is at least what was left when it arrived: a loaded machine may
    // deliver the first tick late, with nothing left, but never too little left for its time.
    const auto progress = recorder_.of(k_progress_message);
    ASSERT_GE(progress.size(), 5u);
    EXPECT_EQ(progress.back().lparam, 0);
    LPARAM before = 500;
    for (const Seen& p : progress) {
        EXPECT_LE(p.lparam, before) << "counts down, never up";
        EXPECT_GE(p.lparam, 500 - static_cast<LPARAM>(p.at - start)) << "at " << p.at - start << " ms";
        before = p.lparam;
    }
}

TEST_F(TimerWindowTest, CountdownLabelAndProgressReachZeroAtExpiry) {
    TimerService* s = timer_oneshot_service();
    timer_oneshot_add_countdown(s, 300, window_, 1069, window_, 1046, window_, true, true, true);
    // The expiry is posted after the tick's last progress and label sends.
    pump(k_patience_ms, [&] { return !recorder_.of(WM_COMMAND, 1069).empty(); });
    const auto progress = recorder_.of(WM_COMMAND, 1046);
    ASSERT_GE(progress.size(), 1u);
    EXPECT_EQ(progress.back().lparam, 0);
    EXPECT_EQ(recorder_.label, "00:00:00\n");
    EXPECT_EQ(recorder_.of(WM_COMMAND, 1069).size(), 1u);
}

TEST_F(TimerWindowTest, RemovalReturnsAtOnceAndRemovedEntriesStopFiring) {
    TimerService* s = timer_periodic_service();
    const std::int32_t entry = timer_periodic_add(s, 0, window_, 777, true);
    pump(k_patience_ms, [&] { return recorder_.of(WM_COMMAND, 777).size() >= 2; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(timer_periodic_remove(s, entry));
    EXPECT_TRUE(timer_periodic_remove(s, entry)); // twice: no effect
    EXPECT_TRUE(timer_oneshot_remove(timer_oneshot_service(), entry)); // the other service is left alone
    // A removal that waited on a tick's send to this thread would never return.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(k_patience_ms));
    // Once the entry has left the list, a marker added after it fires from a later tick; ticks
    // deliver one at a time, so every firing of the removed entry has arrived before the marker's.
    pump(k_patience_ms, [&] { return !listed(s, entry); });
    const std::int32_t marker = timer_periodic_add(s, 0, window_, 778, true);
    pump(k_patience_ms, [&] { return !recorder_.of(WM_COMMAND, 778).empty(); });
    timer_periodic_remove(s, marker);
    const std::size_t count = recorder_.of(WM_COMMAND, 777).size();
    EXPECT_GE(count, 2u);
    pump(350);
    EXPECT_EQ(recorder_.of(WM_COMMAND, 777).size(), count);
}

// Several threads add and remove entries of both services while every tick sends progress to a
// window of the user-interface thread, which itself adds and removes too. Every one-shot entry
// that was not removed must expire exactly once, and nothing may deadlock.
TEST_F(TimerWindowTest, StressAddRemoveWhileTicksSendToTheWindow) {
    constexpr int k_threads = 6;
    constexpr int k_rounds = 40;
    std::mutex kept_lock;
    std::set<LPARAM> kept;
    std::atomic<int> finished{0};
    HWND w = window_;
    const auto worker = [&](int seed) {
        TimerService* once = timer_oneshot_service();
        TimerService* periodic = timer_periodic_service();
        for (int i = 0; i < k_rounds; ++i) {
            const double delay = (seed * 37 + i * 53) % 400;
            const std::int32_t id = timer_oneshot_add_progress(once, delay, w, 5000, w, 5001, true, true);
            if (i % 3 == 0) {
                timer_oneshot_remove(once, id); // may still fire once: not counted either way
            } else {
                std::lock_guard<std::mutex> hold(kept_lock);
                kept.insert(id);
            }
            const std::int32_t p = timer_periodic_add_progress(periodic, 50, w, 5002, w, 5003, true, true);
            Sleep(static_cast<DWORD>((seed + i) % 7));
            timer_periodic_remove(periodic, p);
        }
        ++finished;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) threads.emplace_back(worker, t);
    // The user-interface thread adds and removes while it serves the ticks' sends.
    TimerService* periodic = timer_periodic_service();
    pump(30000, [&] {
        const std::int32_t p = timer_periodic_add(periodic, 10, w, 5004, true);
        timer_periodic_remove(periodic, p);
        return finished == k_threads;
    });
    for (auto& t : threads) t.join();
    ASSERT_EQ(finished.load(), k_threads) << "adds or removals deadlocked";
    const auto all_expired = [&] {
        std::set<LPARAM> got;
        for (const Seen& s : recorder_.of(WM_COMMAND, 5000)) got.insert(s.lparam);
        return std::includes(got.begin(), got.end(), kept.begin(), kept.end());
    };
    pump(k_patience_ms, all_expired);
    std::map<LPARAM, int> times;
    for (const Seen& s : recorder_.of(WM_COMMAND, 5000)) ++times[s.lparam];
    for (LPARAM id : kept) EXPECT_EQ(times[id], 1) << "entry " << id;
    EXPECT_FALSE(recorder_.of(WM_COMMAND, 5001).empty());
}

// Counts the countdown's callbacks: each tick and the end come from a callback of their own.
std::atomic<int> g_countdown_calls{0};

void CALLBACK counting_countdown_proc(PVOID record, BOOLEAN fired) {
    ++g_countdown_calls;
    countdown_timer_proc(record, fired);
}

// On time there are three ticks (at 0, 200 and 400 ms); late or overlapping callbacks on a loaded
// machine change that count, never the order or the single end.
TEST_F(TimerWindowTest, CountdownTicksThenEndsOnce) {
    CountdownTimer record{};
    record.duration = 500;
    record.target_window = window_;
    record.tick_command = 1046;
    record.end_command = 1069;
    g_countdown_calls = 0;
    HANDLE timer = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, nullptr, counting_countdown_proc, &record, 0, 200, WT_EXECUTEDEFAULT));
    pump(k_patience_ms, [&] { return !recorder_.of(WM_COMMAND, 1069).empty(); });
    // Let the timer fire past the end: those callbacks must post nothing.
    const int calls_at_end = g_countdown_calls.load();
    pump(k_patience_ms, [&] { return g_countdown_calls.load() >= calls_at_end + 2; });
    DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
    pump(0);
    std::vector<Seen> seen;
    {
        std::lock_guard<std::mutex> hold(recorder_.lock);
        seen = recorder_.seen;
    }
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].message, static_cast<UINT>(WM_COMMAND));
        EXPECT_EQ(seen[i].wparam, 1046u) << "only ticks before the end, at " << i;
        EXPECT_EQ(seen[i].lparam, 0);
    }
    EXPECT_EQ(seen.back().wparam, 1069u); // the end, once, after every tick
    EXPECT_GE(seen.size(), 2u);           // at least the first callback ticks
    EXPECT_LE(static_cast<int>(seen.size()), calls_at_end);
    EXPECT_TRUE(record.expired);
    EXPECT_GE(countdown_elapsed(&record), 500u);

    CountdownTimer instant{};
    instant.target_window = window_;
    instant.tick_command = 1;
    instant.end_command = 2;
    countdown_timer_post_record(&instant, TRUE);
    countdown_timer_post_record(&instant, TRUE);
    pump(0);
    EXPECT_TRUE(recorder_.of(WM_COMMAND, 1).empty());
    const auto ended = recorder_.of(WM_COMMAND, 2);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].lparam, reinterpret_cast<LPARAM>(&instant));
}

// Overlapping callbacks of one countdown, as a late pool thread gives: one end, and no tick after it.
TEST_F(TimerWindowTest, CountdownEndsOnceUnderOverlappingCallbacks) {
    for (int round = 0; round < 20; ++round) {
        {
            std::lock_guard<std::mutex> hold(recorder_.lock);
            recorder_.seen.clear();
        }
        CountdownTimer record{};
        record.duration = 1;
        record.target_window = window_;
        record.tick_command = 1046;
        record.end_command = 1069;
        std::vector<std::thread> callers;
        for (int t = 0; t < 8; ++t)
            callers.emplace_back([&] {
                // Until the end, then some more: late callbacks after the end must post nothing.
                while (!std::atomic_ref<std::uint8_t>(record.expired).load()) countdown_timer_proc(&record, TRUE);
                for (int i = 0; i < 50; ++i) countdown_timer_proc(&record, TRUE);
            });
        for (auto& c : callers) c.join();
        pump(0);
        std::vector<Seen> seen;
        {
            std::lock_guard<std::mutex> hold(recorder_.lock);
            seen = recorder_.seen;
        }
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(recorder_.of(WM_COMMAND, 1069).size(), 1u) << "round " << round;
        EXPECT_EQ(seen.back().wparam, 1069u) << "round " << round;
        EXPECT_GE(record.elapsed, 1u);
    }
}

} // namespace
