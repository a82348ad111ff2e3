// Timer queues: due times and periods, deletion with and without waiting, overlapping callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/winapi.h"

namespace {

using Clock = std::chrono::steady_clock;

// A gate callbacks wait at until the test opens it, so "still inside" never depends on timing.
class Gate {
public:
    void wait() {
        std::unique_lock<std::mutex> hold(lock_);
        opened_.wait(hold, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

struct Counter {
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};
    std::atomic<int> most_inside{0};
    std::atomic<Clock::rep> first_at{0};
    Gate* gate = nullptr;
};

void CALLBACK count_call(PVOID p, BOOLEAN) {
    auto* c = static_cast<Counter*>(p);
    Clock::rep never = 0;
    c->first_at.compare_exchange_strong(never, Clock::now().time_since_epoch().count());
    const int now = ++c->inside;
    int seen = c->most_inside;
    while (now > seen && !c->most_inside.compare_exchange_weak(seen, now)) {}
    if (c->gate) c->gate->wait();
    ++c->calls;
    --c->inside;
}

Clock::duration first_call_after(const Counter& c, Clock::time_point start) {
    return Clock::time_point(Clock::duration(c.first_at.load())) - start;
}

// Polls until cond holds; timing tests must survive a loaded machine.
template <class Cond>
bool eventually(Cond cond, int limit_ms = 10000) {
    for (int waited = 0; waited < limit_ms; waited += 5) {
        if (cond()) return true;
        Sleep(5);
    }
    return cond();
}

TEST(TimerQueueTest, OneShotAndPeriodicTimersFireOnTime) {
    Counter once, periodic;
    HANDLE queue = CreateTimerQueue();
    ASSERT_NE(queue, nullptr);
    HANDLE t1 = nullptr, t2 = nullptr;
    const auto start = Clock::now();
    ASSERT_TRUE(CreateTimerQueueTimer(&t1, nullptr, count_call, &once, 50, 0, WT_EXECUTEDEFAULT));
    ASSERT_TRUE(CreateTimerQueueTimer(&t2, queue, count_call, &periodic, 0, 20, WT_EXECUTEDEFAULT));
    EXPECT_TRUE(eventually([&] { return once.calls.load() == 1 && periodic.calls.load() >= 5; }));
    EXPECT_GE(first_call_after(once, start), std::chrono::milliseconds(50));  // never early
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, t1, INVALID_HANDLE_VALUE));
    EXPECT_EQ(once.calls.load(), 1);
    // Deletion that waits returns after the last callback: nothing may run after it.
    EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
    const int after = periodic.calls.load();
    EXPECT_EQ(periodic.inside.load(), 0);
    Sleep(60);
    EXPECT_EQ(periodic.calls.load(), after);
    EXPECT_FALSE(DeleteTimerQueueTimer(nullptr, t1, nullptr)); // already gone
}

TEST(TimerQueueTest, SlowCallbacksOverlapAndWaitingDeletionLetsThemFinish) {
    Gate gate;
    Counter slow;
    slow.gate = &gate;
    HANDLE t = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&t, nullptr, count_call, &slow, 0, 30, WT_EXECUTEDEFAULT));
    // The first callback cannot leave before the gate opens, so a second one must overlap it.
    EXPECT_TRUE(eventually([&] { return slow.most_inside.load() >= 2; }, 10000));
    gate.open();
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, t, INVALID_HANDLE_VALUE));
    EXPECT_EQ(slow.inside.load(), 0);
}

TEST(TimerQueueTest, DeletionWithoutWaitingReturnsAtOnceAndEventSignalsLater) {
    Gate gate;
    Counter slow;
    slow.gate = &gate;
    HANDLE t = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&t, nullptr, count_call, &slow, 0, 0, WT_EXECUTEDEFAULT));
    ASSERT_TRUE(eventually([&] { return slow.inside.load() == 1; }));
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Returns although the callback is held inside; the event follows once it leaves.
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, t, done));
    EXPECT_EQ(slow.inside.load(), 1);
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_TIMEOUT);
    gate.open();
    EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(slow.calls.load(), 1);
    CloseHandle(done);
}

TEST(TimerQueueTest, BadArgumentsFail) {
    HANDLE t = nullptr;
    EXPECT_FALSE(CreateTimerQueueTimer(&t, nullptr, nullptr, nullptr, 0, 0, 0));
    int not_a_queue = 0;
    EXPECT_FALSE(CreateTimerQueueTimer(&t, &not_a_queue, count_call, nullptr, 0, 0, 0));
    EXPECT_FALSE(DeleteTimerQueueEx(&not_a_queue, nullptr));
}

} // namespace
