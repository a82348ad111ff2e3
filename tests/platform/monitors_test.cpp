#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "tests/platform/window_test_support.h"

using namespace window_test;

namespace {

TEST(Monitors, ScreenMetricsAndMonitorRectanglesAgreeWithTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screen.height());
    // A frame of 4 means the program's frame adjustment adds nothing.
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), 4);
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);

    register_class("CoreMonitorWindow");
    const HWND top = make_top_level("CoreMonitorWindow", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    const HMONITOR monitor = MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST);
    ASSERT_TRUE(GetMonitorInfoA(monitor, &mi));
    EXPECT_EQ(mi.rcMonitor.left, screen.left());
    EXPECT_EQ(mi.rcMonitor.right, screen.left() + screen.width());
    EXPECT_EQ(mi.rcMonitor.bottom, screen.top() + screen.height());
    EXPECT_EQ(mi.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));

    const RECT far{100000, 100000, 100010, 100010};
    EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONEAREST), monitor);
    EXPECT_EQ(MonitorFromPoint(POINT{5, 5}, MONITOR_DEFAULTTONULL), monitor);
    EXPECT_FALSE(GetMonitorInfoA(nullptr, &mi));
}

TEST(Monitors, MaximisingAndMinimisingTellTheProcedure) {
    seen().clear();
    register_class("CoreMonitorWindow");
    const HWND top = make_top_level("CoreMonitorWindow", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
    ShowWindow(top, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(top));
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoA(MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST), &mi);
    RECT client;
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, mi.rcWork.right - mi.rcWork.left) << "the client area fills the work area's width";
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsIconic(top));
    EXPECT_TRUE(IsZoomed(top)) << "restored from the taskbar, it is maximised again";
    ShowWindow(top, SW_RESTORE);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 210);
    std::vector<WPARAM> kinds;
    for (const Seen& s : seen())
        if (s.hwnd == top && s.msg == WM_SIZE) kinds.push_back(s.wparam);
    ASSERT_GE(kinds.size(), 5u);
    const std::vector<WPARAM> last(kinds.end() - 4, kinds.end());
    EXPECT_EQ(last, (std::vector<WPARAM>{SIZE_MAXIMIZED, SIZE_MINIMIZED, SIZE_MAXIMIZED, SIZE_RESTORED}));
}

TEST(Monitors, SystemCursorsAreDistinctAndSetCursorReturnsThePrevious) {
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    const HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    ASSERT_TRUE(arrow && wait && hand);
    EXPECT_NE(arrow, wait);
    EXPECT_NE(wait, hand);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), wait);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(SetCursor(arrow), wait);
    EXPECT_EQ(GetCursor(), arrow);
}

} // namespace
