// The test time scale: the counter, the tick count, Sleep and timer-queue timers run faster by
// the factor; wall-clock dates do not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/time_scale.h"
#include "platform/winapi.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ScaleGuard {
    explicit ScaleGuard(double factor) { platform::set_time_scale(factor); }
    ~ScaleGuard() { platform::set_time_scale(1.0); }
};

double real_ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

TEST(TimeScale, RealTimeByDefault) {
    EXPECT_EQ(platform::time_scale(), 1.0);
    auto r0 = Clock::now();
    ULONGLONG t0 = GetTickCount64();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ULONGLONG t1 = GetTickCount64();
    double real = real_ms_since(r0);
    EXPECT_GE(t1 - t0, 29u);
    EXPECT_LE(static_cast<double>(t1 - t0), real + 1.0);
}

TEST(TimeScale, CounterAndTickCountRunFasterAndStayContinuous) {
    ULONGLONG before = GetTickCount64();
    ScaleGuard scale(100.0);
    ULONGLONG at_change = GetTickCount64();
    EXPECT_GE(at_change, before);
    EXPECT_LT(at_change - before, 1000u);  // no jump when the factor changes
    auto r0 = Clock::now();
    LARGE_INTEGER c0{}, c1{}, f{};
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QueryPerformanceCounter(&c1);
    double real = real_ms_since(r0);
    double scaled = static_cast<double>(c1.QuadPart - c0.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
    EXPECT_GE(scaled, 20.0 * 100.0 - 1.0);
    EXPECT_LE(scaled, real * 100.0 + 1.0);
}

TEST(TimeScale, SleepTakesTheScaledTime) {
    ScaleGuard scale(200.0);
    auto r0 = Clock::now();
    ULONGLONG t0 = GetTickCount64();
    Sleep(4000);
    double real = real_ms_since(r0);
    EXPECT_GE(GetTickCount64() - t0, 4000u);
    EXPECT_LT(real, 2000.0);  // 20 ms expected; real time would be 4 s
}

TEST(TimeScale, TimerQueueTimersRunOnTheScaledClock) {
    // Five periods of ten scaled seconds: 50 ms expected, 50 s unscaled. The bound is far
    // from both, so a starved machine cannot fail it and an unscaled timer cannot pass.
    ScaleGuard scale(1000.0);
    static std::atomic<int> calls{0};
    calls = 0;
    HANDLE timer = nullptr;
    auto r0 = Clock::now();
    ASSERT_TRUE(CreateTimerQueueTimer(
        &timer, nullptr, [](PVOID, BOOLEAN) { ++calls; }, nullptr, 10000, 10000, WT_EXECUTEDEFAULT));
    while (calls < 5 && real_ms_since(r0) < 25000.0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double real = real_ms_since(r0);
    DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
    EXPECT_GE(calls.load(), 5);
    EXPECT_LT(real, 25000.0);
}

TEST(TimeScale, WallClockDatesDoNotScale) {
    ScaleGuard scale(1000.0);
    SYSTEMTIME a{}, b{};
    GetSystemTime(&a);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    GetSystemTime(&b);
    // 20 ms scaled by 1000 would be 20 s; the date moves by real time only.
    int secs_a = a.wHour * 3600 + a.wMinute * 60 + a.wSecond;
    int secs_b = b.wHour * 3600 + b.wMinute * 60 + b.wSecond;
    EXPECT_LE((secs_b - secs_a + 86400) % 86400, 2);
}

} // namespace
