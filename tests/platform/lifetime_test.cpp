// Ending the process while the layer's threads still run: workers made with CreateThread, timer
// callbacks, the threads that signal a deletion's completion event, and sends waiting for the
// user-interface thread. The layer's state is never destroyed, so the end is always clean.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/winapi.h"

namespace {

void CALLBACK post_tick(PVOID window, BOOLEAN) {
    PostMessageA(static_cast<HWND>(window), WM_APP + 1, 0, 0);
}

// Uses every table and lock of the layer, as fast as it can, until the process ends.
DWORD WINAPI busy_worker(LPVOID window_parameter) {
    const auto window = static_cast<HWND>(window_parameter);
    for (unsigned round = 0;; ++round) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        SetEvent(event);
        WaitForSingleObject(event, 0);
        HANDLE timer = nullptr;
        CreateTimerQueueTimer(&timer, nullptr, post_tick, window, 0, 1, WT_EXECUTEDEFAULT);
        // The event is signalled later by a thread of its own, after this one may have closed it.
        DeleteTimerQueueTimer(nullptr, timer, event);
        CloseHandle(event);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        DeleteObject(pen);
        PostMessageA(window, WM_APP, 0, 0);
        if (round % 64 == 0) SendMessageA(window, WM_APP + 2, 0, 0);  // waits for the ending thread
    }
}

void end_while_busy() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "LifetimeTestWindow";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "LifetimeTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HANDLE queue = CreateTimerQueue();
    HANDLE periodic = nullptr;
    CreateTimerQueueTimer(&periodic, queue, post_tick, window, 0, 1, WT_EXECUTEDEFAULT);
    for (int i = 0; i < 8; ++i) {
        HANDLE worker = CreateThread(nullptr, 0, busy_worker, window, 0, nullptr);
        CloseHandle(worker);
    }
    Sleep(30);
    std::exit(0);  // as returning from main does: static destructors run while the threads go on
}

TEST(LifetimeTest, EndingTheProcessWithThreadsRunningIsClean) {
    // A child process of its own for each end; threads make the plain fork unsafe.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int i = 0; i < 12; ++i) EXPECT_EXIT(end_while_busy(), testing::ExitedWithCode(0), "") << "end " << i;
}

} // namespace
