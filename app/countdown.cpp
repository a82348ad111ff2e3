// Countdown callbacks: the only writers of a running record's start, elapsed and expired fields.
#include "app/countdown.h"

#include <atomic>
#include <mutex>

#include "app/timer_services.h"

namespace {

// A late pool thread can run a record's callback while the next firing already runs on another
// thread. Steps take turns, and read the clock inside their turn, so the first step sets the
// start, elapsed only grows, no tick is posted after the end, and the end is posted once.
std::mutex& step_lock() {
    static std::mutex lock;
    return lock;
}

void countdown_step(CountdownTimer* r, std::uint64_t (*clock)(), LPARAM lparam) {
    std::lock_guard<std::mutex> turn(step_lock());
    std::atomic_ref<std::uint8_t> expired(r->expired);
    if (expired.load()) return;
    const std::uint64_t now = clock();
    std::atomic_ref<std::uint64_t> start(r->start);
    if (start.load() == 0) start.store(now);
    const std::uint64_t elapsed = now - start.load();
    std::atomic_ref<std::uint64_t>(r->elapsed).store(elapsed);
    if (elapsed < r->duration) {
        if (r->tick_command > 0) PostMessageA(r->target_window, WM_COMMAND, static_cast<WPARAM>(r->tick_command), lparam);
        return;
    }
    expired.store(1);
    if (r->end_command > 0) PostMessageA(r->target_window, WM_COMMAND, static_cast<WPARAM>(r->end_command), lparam);
}

} // namespace

std::uint64_t pane_clock_ms() {
    return clock_ms();
}

void CALLBACK countdown_timer_proc(PVOID record, BOOLEAN) {
    countdown_step(static_cast<CountdownTimer*>(record), pane_clock_ms, 0);
}

void CALLBACK countdown_timer_post_record(PVOID record, BOOLEAN) {
    countdown_step(static_cast<CountdownTimer*>(record), clock_ms, reinterpret_cast<LPARAM>(record));
}

std::uint64_t countdown_elapsed(const CountdownTimer* record) {
    return std::atomic_ref<std::uint64_t>(const_cast<CountdownTimer*>(record)->elapsed).load();
}
