// Timer queues: one scheduler thread hands due timers to a pool of threads that grows on demand.
//
// Everything here lives until the process ends (never destroyed), so a callback still running
// at exit never meets a destroyed scheduler.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/kernel.h"
#include "platform/slot_table.h"
#include "platform/time_scale.h"

namespace {

using platform::HandleTag;
using platform::SlotTable;
using Clock = std::chrono::steady_clock;

struct Timer {
    WAITORTIMERCALLBACK callback = nullptr;
    PVOID parameter = nullptr;
    std::chrono::nanoseconds period{0};  // real time, the scale applied
    HANDLE queue = nullptr;
    bool cancelled = false;                       // under Scheduler::lock
    int pending = 0;                              // callbacks handed to the pool, not yet finished
    std::multiset<std::thread::id> running_on;    // threads inside the callback now
};

// Runs tasks on pool threads; a task that finds every thread busy gets a new one, since
// callbacks may block for long (a send to the user-interface thread) and must not starve others.
class Pool {
public:
    void run(std::function<void()> task) {
        std::lock_guard<std::mutex> hold(lock_);
        tasks_.push_back(std::move(task));
        // A thread still starting takes a task too: counting only waiting threads, a starved
        // machine would start one more thread on every tick of a fast timer.
        if (tasks_.size() > static_cast<std::size_t>(idle_ + starting_)) {
            ++starting_;
            std::thread([this] { work(); }).detach();
        }
        changed_.notify_one();
    }

private:
    void work() {
        std::unique_lock<std::mutex> hold(lock_);
        --starting_;
        for (;;) {
            ++idle_;
            changed_.wait(hold, [this] { return !tasks_.empty(); });
            --idle_;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            hold.unlock();
            task();
            hold.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    int idle_ = 0;
    int starting_ = 0;  // threads made that have not yet taken the lock
};

class Scheduler;
Scheduler& scheduler();

class Scheduler {
public:
    std::mutex lock;
    std::condition_variable finished; // a callback ended (for deletions that wait)

    Scheduler() {
        std::thread([this] { loop(); }).detach();
        // Callbacks post to windows whose tables static destruction tears down at exit: stop
        // firing first. Registered after those tables exist, so it runs before they go.
        std::atexit([] { scheduler().stop_for_exit(); });
    }

    // Fires nothing more; gives callbacks already running a moment to end (one may be waiting
    // on the exiting thread itself, so the wait is bounded).
    void stop_for_exit() {
        std::unique_lock<std::mutex> hold(lock);
        exiting_ = true;
        finished.wait_for(hold, kExitWait, [this] { return running_ == 0; });
    }

    void add(const std::shared_ptr<Timer>& timer, Clock::time_point due) {
        std::lock_guard<std::mutex> hold(lock);
        due_.emplace(due, timer);
        wake_.notify_one();
    }

    // Removes the timer from the schedule; with wait, returns once its callbacks have ended
    // (callbacks running on the calling thread itself are not waited for). Returns false when
    // a callback was still pending and no wait was asked.
    bool cancel(const std::shared_ptr<Timer>& timer, bool wait) {
        std::unique_lock<std::mutex> hold(lock);
        timer->cancelled = true;
        for (auto it = due_.begin(); it != due_.end();) it = it->second == timer ? due_.erase(it) : std::next(it);
        if (!wait) return timer->pending == 0;
        const auto me = std::this_thread::get_id();
        finished.wait(hold, [&] { return timer->pending == static_cast<int>(timer->running_on.count(me)); });
        return true;
    }

private:
    void loop() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            if (due_.empty()) {
                wake_.wait(hold);
                continue;
            }
            const auto next = due_.begin()->first;
            if (Clock::now() < next) {
                wake_.wait_until(hold, next);
                continue;
            }
            auto timer = due_.begin()->second;
            due_.erase(due_.begin());
            if (timer->period.count() > 0) {
                // A timer that fell far behind (a suspended machine) is not fired in a burst.
                auto again = next + timer->period;
                if (again < Clock::now()) again = Clock::now() + timer->period;
                due_.emplace(again, timer);
            }
            ++timer->pending;
            // Handed over without the lock: starting a pool thread can be slow, and every
            // callback needs the lock to begin and to end.
            hold.unlock();
            pool_.run([this, timer] { fire(timer); });
            hold.lock();
        }
    }

    void fire(const std::shared_ptr<Timer>& timer) {
        const auto me = std::this_thread::get_id();
        {
            std::lock_guard<std::mutex> hold(lock);
            if (timer->cancelled || exiting_) {
                --timer->pending;
                finished.notify_all();
                return;
            }
            timer->running_on.insert(me);
            ++running_;
        }
        timer->callback(timer->parameter, TRUE);
        {
            std::lock_guard<std::mutex> hold(lock);
            timer->running_on.erase(timer->running_on.find(me));
            --timer->pending;
            --running_;
        }
        finished.notify_all();
    }

    static constexpr std::chrono::milliseconds kExitWait{500};

    std::condition_variable wake_;
    std::multimap<Clock::time_point, std::shared_ptr<Timer>> due_;
    Pool pool_;
    bool exiting_ = false;  // under lock
    int running_ = 0;       // callbacks inside their function now; under lock
};

Scheduler& scheduler() {
    static Scheduler* s = new Scheduler;
    return *s;
}

struct QueueRecord {
    int unused = 0;
};

// Handles of queues and timers carry a generation: a deleted timer's or queue's handle fails
// instead of reaching one made later. Never destroyed, as the scheduler.
struct Registry {
    SlotTable<Timer> timers{HandleTag::timer};
    SlotTable<QueueRecord> queues{HandleTag::timer_queue};
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

bool known_queue(HANDLE queue) {
    return !queue || registry().queues.find(queue) != nullptr;  // null: the default queue
}

// Signals the event once the timers' callbacks have ended, without blocking the caller.
void signal_when_done(std::vector<std::shared_ptr<Timer>> timers, HANDLE event) {
    std::thread([timers = std::move(timers), event] {
        for (const auto& t : timers) scheduler().cancel(t, true);
        SetEvent(event);
    }).detach();
}

BOOL delete_timers(std::vector<std::shared_ptr<Timer>> timers, HANDLE completion_event) {
    if (completion_event && completion_event != INVALID_HANDLE_VALUE) {
        for (const auto& t : timers) scheduler().cancel(t, false);
        signal_when_done(std::move(timers), completion_event);
        return TRUE;
    }
    const bool wait = completion_event == INVALID_HANDLE_VALUE;
    bool idle = true;
    for (const auto& t : timers) idle = scheduler().cancel(t, wait) && idle;
    if (!idle) {
        SetLastError(ERROR_IO_PENDING); // deleted; a callback was still running
        return FALSE;
    }
    return TRUE;
}

} // namespace

HANDLE WINAPI CreateTimerQueue() {
    return registry().queues.add(std::make_shared<QueueRecord>());
}

BOOL WINAPI CreateTimerQueueTimer(PHANDLE new_timer, HANDLE queue, WAITORTIMERCALLBACK callback, PVOID parameter,
                                  DWORD due_ms, DWORD period_ms, ULONG flags) {
    if (!new_timer || !callback || flags != WT_EXECUTEDEFAULT || !known_queue(queue)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto timer = std::make_shared<Timer>();
    timer->callback = callback;
    timer->parameter = parameter;
    timer->period = platform::real_duration(period_ms);
    timer->queue = queue;
    *new_timer = registry().timers.add(timer);
    scheduler().add(timer, Clock::now() + platform::real_duration(due_ms));
    return TRUE;
}

BOOL WINAPI DeleteTimerQueueTimer(HANDLE queue, HANDLE timer_handle, HANDLE completion_event) {
    const auto found = registry().timers.find(timer_handle);
    // Taken only when still registered: two deletions racing leave exactly one to succeed.
    const auto timer = found && found->queue == queue ? registry().timers.take(timer_handle) : nullptr;
    if (!timer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return delete_timers({timer}, completion_event);
}

BOOL WINAPI DeleteTimerQueueEx(HANDLE queue, HANDLE completion_event) {
    if (!queue || !registry().queues.take(queue)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto timers = registry().timers.take_if([queue](const Timer& t) { return t.queue == queue; });
    delete_timers(std::move(timers), completion_event);
    return TRUE;
}

BOOL WINAPI DeleteTimerQueue(HANDLE queue) {
    return DeleteTimerQueueEx(queue, nullptr);
}
