// The user-interface thread: calls other threads send to it, and waits that keep serving them.
#pragma once

#include <functional>
#include <type_traits>

#include "platform/win/types.h"

namespace platform::ui_thread {

// True on the thread that called platform::init.
bool is_current();

// Runs fn on the user-interface thread and waits for it to finish. On that thread it runs at once.
// The user-interface thread serves such calls in every Qt event loop and in wait_serving.
void run(const std::function<void()>& fn);

// run() for a call with a result: the result of fn, computed on the user-interface thread.
template <class Fn>
auto call(Fn&& fn) -> decltype(fn()) {
    using Result = decltype(fn());
    if constexpr (std::is_void_v<Result>) {
        run(fn);
    } else {
        if (is_current()) return fn();
        Result result{};
        run([&] { result = fn(); });
        return result;
    }
}

// Runs every call other threads have queued so far. User-interface thread only.
void serve_sent_calls();

// Waits until ready() holds or timeout_ms passes (INFINITE: no limit) and returns ready().
// On the user-interface thread, calls sent by other threads are served while it waits.
bool wait_serving(const std::function<bool()>& ready, DWORD timeout_ms);

// Tells every wait_serving to look at its condition again.
void wake_waiters();

} // namespace platform::ui_thread
