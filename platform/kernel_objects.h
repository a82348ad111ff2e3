// Waitable kernel objects behind HANDLEs: threads, mutexes and events share one wait machinery.
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "platform/handle_table.h"
#include "platform/kernel.h"

namespace platform::kernel {

// Every state change of every waitable object happens under this one lock, so a wait can test
// and take an object in one step.
std::mutex& state_lock();

class Waitable : public HandleObject {
public:
    // Called with state_lock held: true when the wait is satisfied (and the object taken, for a
    // mutex). Sets *abandoned when a mutex is taken over from an owner that ended.
    virtual bool try_take(std::thread::id me, bool* abandoned) = 0;
};

// Wakes every waiter to look at its object again. Call after a state change, lock released.
void notify_changed();

// Makes a handle for an object in the one kernel table; the handle keeps it alive until CloseHandle.
HANDLE make_handle(std::shared_ptr<Waitable> object);

// The object of a handle, or null when the handle is not a live waitable handle.
std::shared_ptr<Waitable> object_of(HANDLE handle);

// Called by a thread of the layer as it ends, so the mutexes it still owns become abandoned.
void thread_ending(std::thread::id id);

} // namespace platform::kernel
