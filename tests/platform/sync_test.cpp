// Threads, owner-checked mutexes, events and waits, also on the user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win/ui_thread.h"
#include "platform/winapi.h"

namespace {

DWORD WINAPI return_parameter(LPVOID p) {
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(p));
}

TEST(ThreadTest, HandleSignalsWhenTheThreadReturnsAndKeepsItsExitCode) {
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, return_parameter, reinterpret_cast<LPVOID>(42), 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_FALSE(CloseHandle(t));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_FAILED);
}

// The thread's own cleanup (thread-local objects, the toolkit's per-thread data) runs after its
// routine returns; a caller that waits and then ends the process must find it done.
struct SlowThreadCleanup {
    std::atomic<bool>* done = nullptr;
    ~SlowThreadCleanup() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a cleanup that takes its time
        if (done) *done = true;
    }
};

TEST(ThreadTest, HandleSignalsOnlyOnceTheThreadsCleanupHasRun) {
    static std::atomic<bool> cleaned{false};
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        thread_local SlowThreadCleanup cleanup;
        cleanup.done = &cleaned;
        return 7;
    }, nullptr, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(cleaned.load());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(t);
}

TEST(ThreadTest, RunningThreadReportsStillActiveAndTimesOut) {
    static std::atomic<bool> release{false};
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        while (!release) Sleep(1);
        return 0;
    }, nullptr, 0, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    release = true;
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    CloseHandle(t);
}

TEST(MutexTest, ReleaseByANonOwnerFails) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(ReleaseMutex(m)); // nobody owns it
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitForSingleObjectEx(m, 1, TRUE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); // recursive
    std::thread other([&] {
        EXPECT_EQ(WaitForSingleObject(m, 10), WAIT_TIMEOUT);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    });
    other.join();
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(MutexTest, MutexOfAThreadThatEndedIsHandedOnAsAbandoned) {
    static HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return WaitForSingleObject(m, 0); }, nullptr, 0,
                            nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(t);
    CloseHandle(m);
}

TEST(EventTest, AutoResetWakesOneWaitManualResetStaysSet) {
    HANDLE autoe = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoe, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoe, 0), WAIT_TIMEOUT);
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread setter([&] {
        Sleep(20);
        SetEvent(manual);
    });
    EXPECT_EQ(WaitForSingleObject(manual, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    setter.join();
    CloseHandle(autoe);
    CloseHandle(manual);
}

// A worker that needs the user-interface thread before it can end must not deadlock a wait there.
TEST(WaitTest, UserInterfaceThreadServesSentCallsWhileWaiting) {
    ASSERT_TRUE(platform::ui_thread::is_current());
    static std::atomic<int> served{0};
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        platform::ui_thread::run([] { served = platform::ui_thread::is_current() ? 1 : -1; });
        return 7;
    }, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(served.load(), 1);
    CloseHandle(t);
}

TEST(ClockTest, CountersAdvanceAndTickCountIsMilliseconds) {
    LARGE_INTEGER f{}, a{}, b{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 10'000'000);
    QueryPerformanceCounter(&a);
    const ULONGLONG t0 = GetTickCount64();
    Sleep(30);
    QueryPerformanceCounter(&b);
    EXPECT_GE((b.QuadPart - a.QuadPart) * 1000 / f.QuadPart, 29);
    EXPECT_GE(GetTickCount64() - t0, 29u);
}

} // namespace
