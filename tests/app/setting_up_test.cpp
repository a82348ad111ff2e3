// The "Setting Up" progress lines and its work and cancel threads.
#include <gtest/gtest.h>

#include <atomic>

#include "app/setting_up.h"
#include "tests/platform/window_test_support.h"

namespace {

using namespace window_test;

TEST(SettingUpTest, CountLineFollowsAnnouncedAndFinishedTasks) {
    SettingUpProgress p;
    setting_up_tasks_announced(p, 3);
    EXPECT_EQ(p.count_line, "Task 0/3");
    for (int i = 0; i < 5; ++i) setting_up_task_finished(p);  // more than announced
    EXPECT_EQ(p.count_line, "Tasks Complete: 3/3");

    setting_up_tasks_announced(p, 0);
    EXPECT_EQ(p.count_line, "");
    EXPECT_EQ(p.finished, 3);
    setting_up_tasks_announced(p, 2);
    EXPECT_EQ(p.finished, 0);
    setting_up_task_finished(p);
    EXPECT_EQ(p.count_line, "Tasks Complete: 1/2");

    setting_up_status(p, "Setup Complete");
    EXPECT_EQ(p.status_line, "Setup Complete");
    setting_up_status(p, nullptr);
    EXPECT_EQ(p.status_line, "");
}

DWORD WINAPI cancel_routine(LPVOID parameter) {
    *static_cast<SettingUpTask*>(parameter)->status = -1;
    return 0;
}

// Checks the status word before its first task, as every work routine does.
DWORD WINAPI work_routine(LPVOID parameter) {
    auto* task = static_cast<SettingUpTask*>(parameter);
    if (*task->status == -1) {
        PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_ENDED, 0);
        return 0;
    }
    PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_TASK_COUNT, 1);
    PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_TASK_DONE, 0);
    *task->status = 1;
    PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_COMPLETE, 0);
    return 0;
}

bool got_command(HWND window, int id) {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    for (const Seen& s : seen())
        if (s.hwnd == window && s.msg == WM_COMMAND && LOWORD(s.wparam) == id) return true;
    return false;
}

TEST(SettingUpTest, CancelBeforeTheWorkStartsEndsWithMinusOne) {
    seen().clear();
    register_class("SettingUpHost");
    HWND dialog = make_top_level("SettingUpHost");
    std::atomic<std::int32_t> status{0};
    SettingUpTask task{};
    task.work = work_routine;
    task.cancel = cancel_routine;
    task.status = &status;
    setting_up_begin(task, dialog);
    EXPECT_EQ(g_setting_up_task.dialog, dialog);

    setting_up_start_cancel();
    EXPECT_EQ(g_setting_up_task.thread, nullptr);  // the cancel thread runs detached
    ASSERT_TRUE(pump_until([&] { return status == -1; }));
    setting_up_start_work();
    ASSERT_TRUE(pump_until([&] { return got_command(dialog, CMD_SETUP_ENDED); }));
    setting_up_join();
    EXPECT_EQ(g_setting_up_task.thread, nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(got_command(dialog, CMD_SETUP_COMPLETE));

    status = 0;
    setting_up_start_work();
    ASSERT_TRUE(pump_until([&] { return got_command(dialog, CMD_SETUP_COMPLETE); }));
    setting_up_join();
    EXPECT_EQ(status, 1);
    DestroyWindow(dialog);
}

std::atomic<bool> g_release{false};

DWORD WINAPI stubborn_routine(LPVOID) {
    while (!g_release) Sleep(5);
    return 0;
}

TEST(SettingUpTest, CancelDuringTheWorkKeepsTheWorkThreadToJoin) {
    g_release = false;
    std::atomic<std::int32_t> status{0};
    SettingUpTask task{};
    task.work = stubborn_routine;
    task.cancel = cancel_routine;
    task.status = &status;
    setting_up_begin(task, nullptr);
    setting_up_start_work();
    HANDLE work = g_setting_up_task.thread;
    ASSERT_NE(work, nullptr);
    setting_up_start_cancel();
    EXPECT_EQ(g_setting_up_task.thread, work);
    ASSERT_TRUE(pump_until([&] { return status == -1; }));
    g_release = true;
    setting_up_join();
    EXPECT_EQ(g_setting_up_task.thread, nullptr);
}

TEST(SettingUpTest, JoinGivesUpAfterItsBoundAndClosesTheHandle) {
    g_release = false;
    SettingUpTask task{};
    task.work = stubborn_routine;
    setting_up_begin(task, nullptr);
    setting_up_start_work();
    ASSERT_NE(g_setting_up_task.thread, nullptr);
    setting_up_join(50);
    EXPECT_EQ(g_setting_up_task.thread, nullptr);
    g_release = true;
}

} // namespace
