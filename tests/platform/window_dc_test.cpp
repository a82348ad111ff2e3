// Window DCs are bound to their window: every call fails cleanly once the window is gone, and a
// worker may draw on one while the user-interface thread resizes and paints the window. Both are
// the cases the sanitizer builds watch (a freed surface, an image swapped under a painter).
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/winapi.h"
#include "tests/platform/window_test_support.h"

namespace {

// A registered class draws into its backing image, a system control into its overlay.
const char* const kClasses[] = {"WindowDcTest", "BUTTON"};

HWND make_window(const char* class_name) {
    window_test::register_class("WindowDcTest", COLOR_WINDOW + 1, 0, DefWindowProcA);
    const DWORD style = std::string(class_name) == "BUTTON" ? WS_POPUP | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    return CreateWindowExA(0, class_name, "dc", style, 0, 0, 120, 80, nullptr, nullptr, nullptr, nullptr);
}

// Draws one of each kind of call; true when every call succeeded.
bool draw_everything(HDC dc, int round) {
    bool ok = true;
    const RECT r{round % 50, round % 30, round % 50 + 40, round % 30 + 20};
    ok &= FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))) != 0;
    ok &= MoveToEx(dc, 0, 0, nullptr) != FALSE;
    ok &= LineTo(dc, 100 - round % 100, round % 60) != FALSE;
    ok &= Rectangle(dc, 5, 5, 30 + round % 20, 25) != FALSE;
    ok &= TextOutA(dc, 2, 2, "draw", 4) != FALSE;
    ok &= SetPixel(dc, round % 40, 3, RGB(200, 0, 0)) != CLR_INVALID;
    ok &= GetPixel(dc, 1, 1) != CLR_INVALID;
    RECT clip{};
    ok &= GetClipBox(dc, &clip) != ERROR;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 16);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok &= BitBlt(memory, 0, 0, 16, 16, dc, 0, 0, SRCCOPY) != FALSE;
    ok &= BitBlt(dc, 20, 20, 16, 16, memory, 0, 0, SRCCOPY) != FALSE;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return ok;
}

class WindowDcTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowDcTest, EveryCallFailsCleanlyOnceTheWindowIsGone) {
    HWND window = make_window(GetParam());
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(draw_everything(dc, 0));
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
    ASSERT_TRUE(DestroyWindow(window));

    const RECT r{0, 0, 10, 10};
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_FALSE(LineTo(dc, 50, 50));
    EXPECT_FALSE(Rectangle(dc, 0, 0, 20, 20));
    EXPECT_FALSE(TextOutA(dc, 0, 0, "gone", 4));
    EXPECT_EQ(SetPixel(dc, 1, 1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(BitBlt(memory, 0, 0, 4, 4, dc, 0, 0, SRCCOPY));
    DeleteDC(memory);
    ReleaseDC(window, dc);
    EXPECT_EQ(ReleaseDC(window, dc), 0);  // released once only
    EXPECT_TRUE(DeleteObject(pen));
}

// Resizes and repaints window until worker is done; the wait serves the worker's calls. Returns
// the worker's exit code.
DWORD resize_and_paint_until_done(HWND window, HANDLE worker) {
    for (int step = 0; WaitForSingleObject(worker, 1) == WAIT_TIMEOUT; ++step) {
        SetWindowPos(window, nullptr, 0, 0, 60 + step * 37 % 200, 40 + step * 23 % 150, SWP_NOZORDER | SWP_NOMOVE);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    DWORD code = 99;
    EXPECT_TRUE(GetExitCodeThread(worker, &code));
    return code;
}

DWORD WINAPI draw_until_told(LPVOID parameter) {
    auto* args = static_cast<std::pair<HWND, std::atomic<int>*>*>(parameter);
    HDC dc = GetDC(args->first);
    if (!dc) return 1;
    bool ok = true;
    for (int round = 0; round < 1500; ++round) {
        ok &= draw_everything(dc, round);
        ++*args->second;
    }
    ReleaseDC(args->first, dc);
    return ok ? 0 : 2;
}

TEST_P(WindowDcTest, AWorkerDrawsWhileTheWindowIsResizedAndPainted) {
    HWND window = make_window(GetParam());
    ASSERT_NE(window, nullptr);
    std::atomic<int> rounds{0};
    std::pair<HWND, std::atomic<int>*> args{window, &rounds};
    HANDLE worker = CreateThread(nullptr, 0, draw_until_told, &args, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(resize_and_paint_until_done(window, worker), 0u) << "a call failed while the window lived";
    EXPECT_EQ(rounds.load(), 1500);
    CloseHandle(worker);
    DestroyWindow(window);
}

// A new window's surface is one colour until something needs its pixels: the worker's first calls
// keep it so or make its pixels while the user-interface thread erases, resizes and shows it.
DWORD WINAPI draw_on_a_new_window(LPVOID parameter) {
    const HWND window = static_cast<HWND>(parameter);
    HDC dc = GetDC(window);
    if (!dc) return 1;
    bool ok = true;
    const RECT everything{0, 0, 1000, 1000};
    ok &= FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))) != 0;
    ok &= GetDeviceCaps(dc, HORZRES) > 0;
    // The window may be erased between any two calls, so only success is certain.
    ok &= GetPixel(dc, 3, 3) != CLR_INVALID;
    ok &= SetPixel(dc, 3, 3, RGB(200, 0, 0)) != CLR_INVALID;
    ReleaseDC(window, dc);
    return ok ? 0 : 2;
}

TEST_P(WindowDcTest, AWorkerDrawsOnNewWindowsWhileTheyAreFirstPainted) {
    constexpr int kWindows = 40;
    for (int i = 0; i < kWindows; ++i) {
        HWND window = make_window(GetParam());
        ASSERT_NE(window, nullptr);
        HANDLE worker = CreateThread(nullptr, 0, draw_on_a_new_window, window, 0, nullptr);
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(resize_and_paint_until_done(window, worker), 0u) << "window " << i;
        CloseHandle(worker);
        DestroyWindow(window);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, WindowDcTest, ::testing::ValuesIn(kClasses));

} // namespace
