// Handles, waits, mutexes with owners and events, and the thread's last error.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/handles.h"
#include "platform/kernel_objects.h"
#include "platform/win/ui_thread.h"

namespace platform::kernel {
namespace {

std::condition_variable g_changed;

struct HandleRecord {
    std::shared_ptr<Waitable> object;
};

// Live handles; a handle is looked up here before use, so a stale or foreign one is refused.
std::mutex g_handles_lock;
std::unordered_map<HandleRecord*, std::unique_ptr<HandleRecord>> g_handles;

class Mutex : public Waitable {
public:
    std::thread::id owner;
    unsigned depth = 0;
    bool abandoned = false;

    bool try_take(std::thread::id me, bool* was_abandoned) override {
        if (depth > 0 && owner != me) return false;
        if (depth == 0) {
            owner = me;
            *was_abandoned = abandoned;
            abandoned = false;
        }
        ++depth;
        return true;
    }
};

class Event : public Waitable {
public:
    bool manual_reset = false;
    bool signalled = false;

    bool try_take(std::thread::id, bool*) override {
        if (!signalled) return false;
        if (!manual_reset) signalled = false;
        return true;
    }
};

// Mutexes known to the process, so those a finished thread still owns can be marked abandoned.
std::vector<std::weak_ptr<Mutex>> g_mutexes;

} // namespace

std::mutex& state_lock() {
    static std::mutex lock;
    return lock;
}

void notify_changed() {
    g_changed.notify_all();
    ui_thread::wake_waiters();
}

HANDLE make_handle(std::shared_ptr<Waitable> object) {
    auto record = std::make_unique<HandleRecord>();
    record->object = std::move(object);
    HandleRecord* key = record.get();
    std::lock_guard<std::mutex> hold(g_handles_lock);
    g_handles.emplace(key, std::move(record));
    return key;
}

std::shared_ptr<Waitable> object_of(HANDLE handle) {
    std::lock_guard<std::mutex> hold(g_handles_lock);
    const auto it = g_handles.find(static_cast<HandleRecord*>(handle));
    return it == g_handles.end() ? nullptr : it->second->object;
}

void thread_ending(std::thread::id id) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(state_lock());
        for (const auto& weak : g_mutexes) {
            const auto m = weak.lock();
            if (!m || m->depth == 0 || m->owner != id) continue;
            m->depth = 0;
            m->abandoned = true;
            changed = true;
        }
        std::erase_if(g_mutexes, [](const std::weak_ptr<Mutex>& w) { return w.expired(); });
    }
    if (changed) notify_changed();
}

namespace {

DWORD wait_for(HANDLE handle, DWORD timeout_ms) {
    const auto object = object_of(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const auto me = std::this_thread::get_id();
    bool abandoned = false;
    const auto take = [&] { return object->try_take(me, &abandoned); };
    bool taken = false;
    if (ui_thread::is_current()) {
        taken = ui_thread::wait_serving(
            [&] {
                std::lock_guard<std::mutex> hold(state_lock());
                return take();
            },
            timeout_ms);
    } else {
        std::unique_lock<std::mutex> hold(state_lock());
        if (timeout_ms == INFINITE) {
            g_changed.wait(hold, take);
            taken = true;
        } else {
            taken = g_changed.wait_for(hold, std::chrono::milliseconds(timeout_ms), take);
        }
    }
    if (!taken) return WAIT_TIMEOUT;
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

} // namespace
} // namespace platform::kernel

using namespace platform::kernel;

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError() {
    return t_last_error;
}

void WINAPI SetLastError(DWORD code) {
    t_last_error = code;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    std::unique_ptr<HandleRecord> record;
    {
        std::lock_guard<std::mutex> hold(g_handles_lock);
        const auto it = g_handles.find(static_cast<HandleRecord*>(handle));
        if (it != g_handles.end()) {
            record = std::move(it->second);
            g_handles.erase(it);
        }
    }
    // Serial ports and files are kept in the table of handles opened by name.
    if (!record) return platform::handle_close(handle);
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
    return wait_for(handle, timeout_ms);
}

DWORD WINAPI WaitForSingleObjectEx(HANDLE handle, DWORD timeout_ms, BOOL) {
    return wait_for(handle, timeout_ms);
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
    if (name) {
        // Named mutexes are shared between processes; the program never asks for one.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mutex = std::make_shared<Mutex>();
    if (initial_owner) {
        mutex->owner = std::this_thread::get_id();
        mutex->depth = 1;
    }
    {
        std::lock_guard<std::mutex> hold(state_lock());
        g_mutexes.push_back(mutex);
    }
    return make_handle(mutex);
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
    const auto mutex = std::dynamic_pointer_cast<Mutex>(object_of(handle));
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> hold(state_lock());
        if (mutex->depth == 0 || mutex->owner != std::this_thread::get_id()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        if (--mutex->depth > 0) return TRUE;
    }
    notify_changed();
    return TRUE;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
    if (name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto event = std::make_shared<Event>();
    event->manual_reset = manual_reset != FALSE;
    event->signalled = initial_state != FALSE;
    return make_handle(event);
}

namespace {
BOOL set_event_state(HANDLE handle, bool signalled) {
    const auto event = std::dynamic_pointer_cast<Event>(object_of(handle));
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> hold(state_lock());
        event->signalled = signalled;
    }
    if (signalled) notify_changed();
    return TRUE;
}
} // namespace

BOOL WINAPI SetEvent(HANDLE handle) {
    return set_event_state(handle, true);
}

BOOL WINAPI ResetEvent(HANDLE handle) {
    return set_event_state(handle, false);
}
