// The task block and progress of the modal "Setting Up" dialog, and the threads it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/winapi.h"

// Filled by the caller (zeroed first) and handed to the dialog, which keeps its own copy.
struct SettingUpTask {
    std::int32_t mode;              // the caller's own word; the dialog does not read it
    HANDLE thread;                  // the last thread the dialog started
    HWND dialog;                    // where the threads post their progress
    LPTHREAD_START_ROUTINE work;    // takes the task's address
    LPTHREAD_START_ROUTINE cancel;  // takes the task's address; may be null
    // 0 before, -1 cancelled, 1 finished; the work and cancel threads share it.
    std::atomic<std::int32_t>* status;
};

// The one copy the threads work on: only one "Setting Up" dialog is open at a time.
extern SettingUpTask g_setting_up_task;

// Commands the work thread posts to the dialog (lParam as noted).
constexpr int CMD_SETUP_TASK_COUNT = 40035;  // number of tasks
constexpr int CMD_SETUP_TASK_DONE = 40036;
constexpr int CMD_SETUP_START_WORK = 40037;  // from the dialog's own one-shot timer
constexpr int CMD_SETUP_STATUS = 40038;      // a text that stays valid, or null
constexpr int CMD_SETUP_IGNORED = 40039;
constexpr int CMD_SETUP_COMPLETE = 40040;
constexpr int CMD_SETUP_ENDED = 1036;        // after a cancellation, or a loader's normal end

constexpr DWORD SETTING_UP_JOIN_MS = 10000;

// The dialog's count and status lines.
struct SettingUpProgress {
    int task_count = 0;
    int finished = 0;
    std::string count_line;
    std::string status_line;
};

void setting_up_tasks_announced(SettingUpProgress& progress, int task_count);
void setting_up_task_finished(SettingUpProgress& progress);
void setting_up_status(SettingUpProgress& progress, const char* text);

// Copies the caller's task and names the dialog in the copy.
void setting_up_begin(const SettingUpTask& task, HWND dialog);
// Start the work, or the cancel routine when there is one, on a new thread with the copy's address.
void setting_up_start_work();
void setting_up_start_cancel();
// The analyser never reported data after its set-up: a box over the dialog says so, and the
// set-up ends as a cancelled one does (status -1), so no test starts on it. From the work thread.
void setting_up_no_data(const SettingUpTask* task);
// The analyser stopped answering during its set-up: the same, with its own box.
void setting_up_analyser_silent(const SettingUpTask* task);
// Waits at most join_ms for the last thread started and closes its handle; a thread still
// running is left to finish on its own.
void setting_up_join(DWORD join_ms = SETTING_UP_JOIN_MS);
