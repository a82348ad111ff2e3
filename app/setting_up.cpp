// Progress lines and threads of the "Setting Up" dialog.
#include "app/setting_up.h"

#include <cstdio>

SettingUpTask g_setting_up_task{};

namespace {

void start_thread(LPTHREAD_START_ROUTINE routine) {
    if (!routine) return;
    g_setting_up_task.thread = CreateThread(nullptr, 0, routine, &g_setting_up_task, 0, nullptr);
}

// A box over the dialog, and the set-up ends as a cancelled one does, so no test starts on it.
void setup_failed(const SettingUpTask* task, const char* text) {
    MessageBoxA(task->dialog, text, "Setup failed", MB_OK | MB_ICONERROR);
    task->status->store(-1);
}

} // namespace

void setting_up_tasks_announced(SettingUpProgress& progress, int task_count) {
    progress.task_count = task_count;
    if (task_count > 0) {
        progress.finished = 0;
        char line[64];
        std::snprintf(line, sizeof line, "Task 0/%d", task_count);
        progress.count_line = line;
    } else {
        progress.count_line.clear();
    }
}

void setting_up_task_finished(SettingUpProgress& progress) {
    if (progress.finished < progress.task_count) ++progress.finished;
    char line[64];
    std::snprintf(line, sizeof line, "Tasks Complete: %d/%d", progress.finished, progress.task_count);
    progress.count_line = line;
}

void setting_up_status(SettingUpProgress& progress, const char* text) {
    progress.status_line = text ? text : "";
}

void setting_up_begin(const SettingUpTask& task, HWND dialog) {
    g_setting_up_task = task;
    g_setting_up_task.dialog = dialog;
}

void setting_up_start_work() {
    start_thread(g_setting_up_task.work);
}

// The cancel routine only flags the task; it runs detached so that the join still waits for
// the work thread, whose handle stays the one kept.
void setting_up_start_cancel() {
    if (!g_setting_up_task.cancel) return;
    HANDLE cancel = CreateThread(nullptr, 0, g_setting_up_task.cancel, &g_setting_up_task, 0, nullptr);
    if (cancel) CloseHandle(cancel);
}

void setting_up_join(DWORD join_ms) {
    if (!g_setting_up_task.thread) return;
    WaitForSingleObject(g_setting_up_task.thread, join_ms);
    CloseHandle(g_setting_up_task.thread);
    g_setting_up_task.thread = nullptr;
}

void setting_up_no_data(const SettingUpTask* task) {
    setup_failed(task, "The instrument did not report any data after it was set up. Please check the instrument and "
                       "its connection, then try again.");
}

void setting_up_analyser_silent(const SettingUpTask* task) {
    setup_failed(task, "The instrument stopped answering while it was being set up. Please check the instrument and "
                       "its connection, then try again.");
}
