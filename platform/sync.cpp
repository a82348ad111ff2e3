// Handles, waits, mutexes with owners and events, and the thread's last error.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/forever.h"
#include "platform/handle_table.h"
#include "platform/kernel_objects.h"
#include "platform/win/ui_thread.h"

namespace platform::kernel {
namespace {

class Mutex : public Waitable {
public:
    HandleKind kind() const override { return HandleKind::Mutex; }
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
    HandleKind kind() const override { return HandleKind::Event; }
    bool manual_reset = false;
    bool signalled = false;

    bool try_take(std::thread::id, bool*) override {
        if (!signalled) return false;
        if (!manual_reset) signalled = false;
        return true;
    }
};

struct WaitState {
    std::mutex lock;
    std::condition_variable changed;
    // Mutexes known to the process, so those a finished thread still owns can be marked abandoned.
    std::vector<std::weak_ptr<Mutex>> mutexes;
};

WaitState& waits() {
    return platform::forever<WaitState>();
}

} // namespace

std::mutex& state_lock() {
    return waits().lock;
}

void notify_changed() {
    waits().changed.notify_all();
    ui_thread::wake_waiters();
}

HANDLE make_handle(std::shared_ptr<Waitable> object) {
    return handle_register(std::move(object));
}

std::shared_ptr<Waitable> object_of(HANDLE handle) {
    return std::dynamic_pointer_cast<Waitable>(handle_lookup(handle));
}

void thread_ending(std::thread::id id) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(state_lock());
        for (const auto& weak : waits().mutexes) {
            const auto m = weak.lock();
            if (!m || m->depth == 0 || m->owner != id) continue;
            m->depth = 0;
            m->abandoned = true;
            changed = true;
        }
        std::erase_if(waits().mutexes, [](const std::weak_ptr<Mutex>& w) { return w.expired(); });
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
            waits().changed.wait(hold, take);
            taken = true;
        } else {
            taken = waits().changed.wait_for(hold, std::chrono::milliseconds(timeout_ms), take);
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
    return platform::handle_close(handle);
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
        waits().mutexes.push_back(mutex);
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
