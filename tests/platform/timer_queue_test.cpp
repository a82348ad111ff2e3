// Timer queues: due times and periods, deletion with and without waiting, overlapping callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/winapi.h"

namespace {

struct Counter {
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};
    std::atomic<int> most_inside{0};
    int sleep_ms = 0;
};

void CALLBACK count_call(PVOID p, BOOLEAN) {
    auto* c = static_cast<Counter*>(p);
    const int now = ++c->inside;
    int seen = c->most_inside;
    while (now > seen && !c->most_inside.compare_exchange_weak(seen, now)) {}
    if (c->sleep_ms) Sleep(static_cast<DWORD>(c->sleep_ms));
    ++c->calls;
    --c->inside;
}

// Polls until cond holds; timing tests must survive a loaded machine.
template <class Cond>
bool eventually(Cond cond, int limit_ms = 3000) {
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
    ASSERT_TRUE(CreateTimerQueueTimer(&t1, nullptr, count_call, &once, 50, 0, WT_EXECUTEDEFAULT));
    ASSERT_TRUE(CreateTimerQueueTimer(&t2, queue, count_call, &periodic, 0, 20, WT_EXECUTEDEFAULT));
    Sleep(20);
    EXPECT_EQ(once.calls.load(), 0);
    EXPECT_TRUE(eventually([&] { return once.calls.load() == 1 && periodic.calls.load() >= 5; }));
    EXPECT_EQ(once.calls.load(), 1);
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, t1, INVALID_HANDLE_VALUE));
    EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
    const int after = periodic.calls.load();
    Sleep(60);
    EXPECT_EQ(periodic.calls.load(), after);
    EXPECT_FALSE(DeleteTimerQueueTimer(nullptr, t1, nullptr)); // already gone
}

TEST(TimerQueueTest, SlowCallbacksOverlapAndWaitingDeletionLetsThemFinish) {
    Counter slow;
    slow.sleep_ms = 120;
    HANDLE t = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&t, nullptr, count_call, &slow, 0, 30, WT_EXECUTEDEFAULT));
    Sleep(150);
    EXPECT_GE(slow.most_inside.load(), 2);
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, t, INVALID_HANDLE_VALUE));
    EXPECT_EQ(slow.inside.load(), 0);
}

TEST(TimerQueueTest, DeletionWithoutWaitingReturnsAtOnceAndEventSignalsLater) {
    static Counter slow;
    slow.sleep_ms = 200;
    HANDLE t = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&t, nullptr, count_call, &slow, 0, 0, WT_EXECUTEDEFAULT));
    ASSERT_TRUE(eventually([&] { return slow.inside.load() == 1; }));
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, t, done));
    // Had the deletion waited, the callback would have left by now.
    EXPECT_EQ(slow.inside.load(), 1);
    EXPECT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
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
