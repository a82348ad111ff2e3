// Threads started with CreateThread: detached workers whose handle is signalled once they have ended.
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "platform/kernel_objects.h"

namespace {

class ThreadObject : public platform::kernel::Waitable {
public:
    platform::HandleKind kind() const override { return platform::HandleKind::Thread; }
    bool finished = false;
    DWORD exit_code = STILL_ACTIVE;
    DWORD routine_result = 0;  // written by the thread before it ends, read once it has
    DWORD id = 0;

    bool try_take(std::thread::id, bool*) override { return finished; }
};

std::atomic<DWORD> g_next_thread_id{1};
thread_local DWORD t_thread_id = 0;

} // namespace

DWORD WINAPI GetCurrentThreadId() {
    if (t_thread_id == 0) t_thread_id = g_next_thread_id++;
    return t_thread_id;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD creation_flags, LPDWORD thread_id) {
    if (!start || (creation_flags & CREATE_SUSPENDED)) {
        // Suspended start is not offered: no caller resumes threads.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->id = g_next_thread_id++;
    // The handle is signalled once the thread has ended, not when its routine returns: the
    // thread's own cleanup (the toolkit's per-thread data) still runs after that, and a caller
    // that waits for the handle and then lets the process exit must not race it. So a second
    // thread joins the worker and signals; it starts first, so a failed start leaves nothing behind.
    std::promise<std::thread> started;
    try {
        std::thread([object, worker = started.get_future()]() mutable {
            std::thread thread = worker.get();
            if (!thread.joinable()) return;  // the worker could not be started
            thread.join();
            {
                std::lock_guard<std::mutex> hold(platform::kernel::state_lock());
                object->exit_code = object->routine_result;
                object->finished = true;
            }
            platform::kernel::notify_changed();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        started.set_value(std::thread([object, start, parameter] {
            t_thread_id = object->id;
            object->routine_result = start(parameter);
            platform::kernel::thread_ending(std::this_thread::get_id());
        }));
    } catch (const std::system_error&) {
        started.set_value(std::thread());
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (thread_id) *thread_id = object->id;
    return platform::kernel::make_handle(object);
}

BOOL WINAPI GetExitCodeThread(HANDLE handle, LPDWORD exit_code) {
    const auto object = std::dynamic_pointer_cast<ThreadObject>(platform::kernel::object_of(handle));
    if (!object || !exit_code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(platform::kernel::state_lock());
    *exit_code = object->exit_code;
    return TRUE;
}
