// Timer services. A tick walks its service's list under the service's lock and only collects
// what is due; the sends to windows and the posts happen after the lock is released, so an add
// or a removal never waits for a window, and the user-interface thread never waits on a tick.
#include "app/timer_services.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Two timer-queue timers, one per service, call service_tick, which walks a list of entries and
// works out which windows need a message. The entries live in a list guarded by a Win32 mutex that
// ticks, additions, removals and snapshots all take. A walk only fills a vector of Delivery
// records, and these are sent once the mutex is free again. A second lock, held from the start of
// a tick to the end of its sends, keeps two ticks from overlapping. Removal goes through a
// short-lived thread, so its caller does not wait for the mutex.
constexpr DWORD k_first_tick_ms = 10;
constexpr DWORD k_tick_ms = 100;
// A tick that cannot get the mutex within this time gives up, and the next one catches up because
// due times are compared with the clock, not counted in ticks.
constexpr DWORD k_lock_try_ms = 1;

constexpr const char* k_fatal_periodic_empty = "A Fatal Error Occured\nid: t00002";
constexpr const char* k_fatal_periodic_walk = "A Fatal Error Occured\nid: t00003";
constexpr const char* k_fatal_oneshot_empty = "A Fatal Error Occured\nid: t00006";
constexpr const char* k_fatal_oneshot_walk = "A Fatal Error Occured\nid: t00007";
constexpr const char* k_fatal_remove_dropped = "A Fatal Error Occured\nid: t00009";
constexpr const char* k_fatal_remove_missing = "A Fatal Error Occured\nid: t00010";

} // namespace

// The callback receives a bare pointer to this, so the object must outlive its timer. The mutex
// guards entries and last_entry_id; the other fields are set before the timer starts. Where both
// locks are needed, delivering is taken before lock.
struct TimerService {
    bool periodic = false;
    HANDLE lock = nullptr;
    std::list<TimerEntry> entries;
    std::int32_t last_entry_id = 0;
    HANDLE queue = nullptr;  // null: the default queue
    HANDLE timer = nullptr;
    // One delivery at a time keeps updates in tick order; a tick finding one running is skipped.
    std::mutex delivering;
};

namespace {

// What a tick found to do, carried out after the lock is released.
struct Delivery {
    // The kind chooses between waiting for the window (the two sends) and queueing (the post). A
    // label's text is owned here because the entry may be erased before the message goes out.
    enum Kind { send_progress, send_label, post_expiry } kind;
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    std::string text;
};

void fatal(const char* text) {
    MessageBoxA(nullptr, text, "", MB_OK | MB_ICONERROR);
    PostQuitMessage(0);
}

// The text appears only when ReleaseMutex fails, for instance because the calling thread does not
// own the mutex; it names the step that was releasing. A normal release shows nothing, whichever
// text is passed.
void release_or_fatal(TimerService* s, const char* text) {
    if (!ReleaseMutex(s->lock)) fatal(text);
}

// Time left until mark + period, clamped at 0 for an overdue entry. With mark 1000 and period 500,
// now 1200 gives 300 and now 1600 gives 0.
std::int64_t remaining_ms(const TimerEntry& e, std::uint64_t now) {
    const auto left = static_cast<std::int64_t>(static_cast<double>(e.mark) + e.period - static_cast<double>(now));
    return left < 0 ? 0 : left;
}

// The progress and label updates of one entry for the time now.
void collect_display_update(const TimerEntry& e, std::uint64_t now, std::vector<Delivery>& out) {
    if (e.has_progress) {
        // The progress window receives the time left, so its value falls towards 0. It travels as
        // the lparam, while progress_id is either the command id or the message number itself,
        // depending on as_command.
        const auto value = static_cast<LPARAM>(static_cast<std::uint32_t>(remaining_ms(e, now)));
        if (e.as_command)
            out.push_back({Delivery::send_progress, e.progress_window, WM_COMMAND,
                           static_cast<WPARAM>(e.progress_id), value, {}});
        else
            out.push_back({Delivery::send_progress, e.progress_window, static_cast<UINT>(e.progress_id), 0, value, {}});
    }
    if (e.has_label) {
        // Counting down shows the time left, otherwise the time since mark.
        std::int64_t value = e.count_down ? remaining_ms(e, now) : static_cast<std::int64_t>(now - e.mark);
        if (value < 0) value = 0;
        char text[128];
        // Hours wrap at 24: 3,725,000 ms prints 01:02:05, and 90,000,000 ms, which is 25 hours,
        // prints 01:00:00.
        std::snprintf(text, sizeof text, "%02d:%02d:%02d\n", static_cast<int>((value / 3'600'000) % 24),
                      static_cast<int>((value / 60'000) % 60), static_cast<int>((value / 1000) % 60));
        // The lparam stays 0 because the text's address is not final yet: the vector may move its
        // strings as it grows. deliver takes the pointer when it sends.
        out.push_back({Delivery::send_label, e.label_window, WM_SETTEXT, 0, 0, text});
    }
}

// The caller chooses the lparam: a periodic entry reports the milliseconds since its last firing,
// a one-shot entry its entry_id. As a command, id goes into the wparam; otherwise id is the
// message number and the wparam is 0.
void collect_expiry(const TimerEntry& e, LPARAM lparam, std::vector<Delivery>& out) {
    if (e.as_command)
        out.push_back({Delivery::post_expiry, e.target_window, WM_COMMAND, static_cast<WPARAM>(e.id), lparam, {}});
    else
        out.push_back({Delivery::post_expiry, e.target_window, static_cast<UINT>(e.id), 0, lparam, {}});
}

// entries_left: the list's length when the walk ended, for the debugger line.
void deliver(const std::vector<Delivery>& work, std::size_t entries_left) {
    // The order of the vector is kept, so an entry's last progress and label updates are handled
    // by their windows before its expiry is posted. A slow window holds up the rest of this batch,
    // but not the mutex.
    for (const Delivery& d : work) {
        try {
            if (d.kind == Delivery::post_expiry)
                PostMessageA(d.window, d.message, d.wparam, d.lparam);
            else if (d.kind == Delivery::send_label)
                SendMessageA(d.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(d.text.c_str()));
            else
                SendMessageA(d.window, d.message, d.wparam, d.lparam);
        } catch (...) {
            // A window that failed one update must not end the process or stop the others.
            char line[96];
            std::snprintf(line, sizeof line, "Error Deleting timer, %d timers remaining",
                          static_cast<int>(entries_left));
            OutputDebugStringA(line);
        }
    }
}

void walk_periodic(TimerService* s, std::uint64_t now, std::vector<Delivery>& work) {
    for (TimerEntry& e : s->entries) {
        // An entry whose id is 0 or negative never fires here, though its progress and label are
        // still updated.
        if (e.id > 0 && static_cast<double>(now) >= static_cast<double>(e.mark) + e.period) {
            // The real gap is reported, not the nominal period. With ticks 100 ms apart, a period
            // of 250 comes due at about 300 and posts about 300.
            const std::uint64_t elapsed = now - e.mark;
            collect_display_update(e, now, work);
            // The mark moves only after the display update and elapsed have used the old one;
            // moved earlier, the progress would show a full period instead of 0. The next period
            // counts from this tick, so lateness is not made up.
            e.mark = now;
            collect_expiry(e, static_cast<LPARAM>(static_cast<std::uint32_t>(elapsed)), work);
        } else {
            collect_display_update(e, now, work);
        }
    }
}

void walk_oneshot(TimerService* s, std::uint64_t now, std::vector<Delivery>& work) {
    for (auto it = s->entries.begin(); it != s->entries.end();) {
        TimerEntry& e = *it;
        // An entry that fired on an earlier walk is erased here, one walk after its expiry was
        // collected. erase returns the next position, hence the continue past the increment.
        if (!e.active) {
            it = s->entries.erase(it);
            continue;
        }
        if (static_cast<double>(now) >= static_cast<double>(e.mark) + e.period) {
            collect_display_update(e, now, work);
            collect_expiry(e, static_cast<LPARAM>(e.entry_id), work);
            // Clearing active keeps the entry from firing a second time before the next walk
            // erases it.
            e.active = false;
        } else {
            collect_display_update(e, now, work);
        }
        ++it;
    }
}

void CALLBACK service_tick(PVOID parameter, BOOLEAN) {
    auto* s = static_cast<TimerService*>(parameter);
    // The guard lives until the function returns, so it covers deliver as well as the walk.
    std::unique_lock<std::mutex> one_delivery(s->delivering, std::try_to_lock);
    if (!one_delivery.owns_lock()) return;
    const DWORD got = WaitForSingleObjectEx(s->lock, k_lock_try_ms, TRUE);
    // An abandoned mutex still belongs to this thread, so it counts as acquired and has to be
    // released like the normal case.
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) return;
    if (s->entries.empty()) {
        release_or_fatal(s, s->periodic ? k_fatal_periodic_empty : k_fatal_oneshot_empty);
        return;
    }
    std::vector<Delivery> work;
    // Read once, so all entries of a walk are judged at the same moment, and read after the mutex
    // is held, so with the performance counter no mark in the list is later than now and now -
    // e.mark does not wrap.
    const std::uint64_t now = clock_ms();
    if (s->periodic)
        walk_periodic(s, now, work);
    else
        walk_oneshot(s, now, work);
    // The size is read before the release, since other threads may change the list right after it.
    const std::size_t entries_left = s->entries.size();
    release_or_fatal(s, s->periodic ? k_fatal_periodic_walk : k_fatal_oneshot_walk);
    deliver(work, entries_left);
}

// The timer comes last because its callback reads periodic and lock, and may run 10 ms later on
// another thread. The periodic service has a queue of its own; the one-shot service uses the
// default queue.
TimerService* create_service(bool periodic) {
    auto* s = new TimerService; // lives until the process ends: a tick may still be running at exit
    s->periodic = periodic;
    s->lock = CreateMutexA(nullptr, FALSE, nullptr);
    s->queue = periodic ? CreateTimerQueue() : nullptr;
    CreateTimerQueueTimer(&s->timer, s->queue, service_tick, s, k_first_tick_ms, k_tick_ms, WT_EXECUTEDEFAULT);
    return s;
}

// The mark is taken before the wait, so time spent waiting for the mutex counts towards the
// period. Ids start at 1 and are numbered separately in each service, so an id is meaningful only
// with the service that gave it.
std::int32_t add_entry(TimerService* s, TimerEntry entry) {
    entry.mark = clock_ms();
    WaitForSingleObject(s->lock, INFINITE);
    entry.entry_id = ++s->last_entry_id;
    s->entries.push_back(entry);
    const std::int32_t id = entry.entry_id;
    ReleaseMutex(s->lock);
    return id;
}

// active matters to one-shot entries only: they must start with true, or the first walk erases
// them without firing. The periodic walk does not read it.
TimerEntry plain_entry(double period, HWND window, std::int32_t id, bool as_command, bool active) {
    TimerEntry e;
    e.target_window = window;
    e.id = id;
    e.period = period;
    e.as_command = as_command;
    e.active = active;
    return e;
}

void with_progress(TimerEntry& e, HWND progress_window, std::int32_t progress_id) {
    e.has_progress = true;
    e.progress_window = progress_window;
    e.progress_id = progress_id;
}

struct RemoveRequest {
    TimerService* service;
    std::int32_t entry_id;
};

// Takes ownership of the request and frees it on every return. It retries in 1 ms waits until it
// owns the mutex. An id that is no longer listed, such as a one-shot entry already fired and
// erased, just leads to the release.
DWORD WINAPI remove_thread(LPVOID parameter) {
    std::unique_ptr<RemoveRequest> request(static_cast<RemoveRequest*>(parameter));
    TimerService* s = request->service;
    for (;;) {
        const DWORD got = WaitForSingleObjectEx(s->lock, k_lock_try_ms, TRUE);
        if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) break;
    }
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (it->entry_id == request->entry_id) {
            s->entries.erase(it);
            release_or_fatal(s, k_fatal_remove_dropped);
            return 0;
        }
    }
    release_or_fatal(s, k_fatal_remove_missing);
    return 0;
}

// The request is on the heap because the thread outlives this call; it is deleted here only if no
// thread started. Closing the handle does not stop the thread. The result is always true, so it
// does not tell whether the entry was found.
bool remove_entry(TimerService* s, std::int32_t entry_id) {
    auto* request = new RemoveRequest{s, entry_id};
    HANDLE worker = CreateThread(nullptr, 0, remove_thread, request, 0, nullptr);
    if (worker)
        CloseHandle(worker);
    else
        delete request; // the entry stays registered
    return true;
}

} // namespace

namespace {

// The counter's ticks a second; 0 on a machine without one.
LONGLONG counter_frequency() {
    // The frequency is fixed while the system runs, so it is queried once; a static local is
    // initialised once even when threads race to it.
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f{};
        return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : LONGLONG{0};
    }();
    return frequency;
}

} // namespace

// Whole milliseconds, rounded down: at 10,000,000 counts a second, a count of 25,000 gives 2,
// where clock_ms_fine gives 2.5.
std::uint64_t clock_ms() {
    const LONGLONG frequency = counter_frequency();
    if (frequency == 0) return GetTickCount();
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return static_cast<std::uint64_t>(count.QuadPart * 1000 / frequency);
}

double clock_ms_fine() {
    const LONGLONG frequency = counter_frequency();
    if (frequency == 0) return static_cast<double>(GetTickCount());
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency);
}

// The first call starts the ticking, and concurrent first calls still create a single service.
TimerService* timer_periodic_service() {
    static TimerService* service = create_service(true);
    return service;
}

TimerService* timer_oneshot_service() {
    static TimerService* service = create_service(false);
    return service;
}

std::int32_t timer_periodic_add(TimerService* service, double period, HWND window, std::int32_t id, bool as_command) {
    return add_entry(service, plain_entry(period, window, id, as_command, false));
}

std::int32_t timer_periodic_add_progress(TimerService* service, double period, HWND window, std::int32_t id,
                                         HWND progress_window, std::int32_t progress_id, bool as_command, bool) {
    TimerEntry e = plain_entry(period, window, id, as_command, false);
    with_progress(e, progress_window, progress_id);
    return add_entry(service, e);
}

bool timer_periodic_remove(TimerService* service, std::int32_t entry_id) {
    return remove_entry(service, entry_id);
}

std::int32_t timer_oneshot_add(TimerService* service, double delay, HWND window, std::int32_t id, bool as_command) {
    return add_entry(service, plain_entry(delay, window, id, as_command, true));
}

std::int32_t timer_oneshot_add_progress(TimerService* service, double delay, HWND window, std::int32_t id,
                                        HWND progress_window, std::int32_t progress_id, bool as_command,
                                        bool reserved) {
    TimerEntry e = plain_entry(delay, window, id, as_command, true);
    with_progress(e, progress_window, progress_id);
    e.reserved = reserved;
    return add_entry(service, e);
}

// The progress value always falls, whatever count_down says; the flag affects the label alone.
// With a delay of 5000, after two seconds the label reads 00:00:03 counting down or 00:00:02
// counting up.
std::int32_t timer_oneshot_add_countdown(TimerService* service, double delay, HWND window, std::int32_t id,
                                         HWND progress_window, std::int32_t progress_id, HWND label_window,
                                         bool count_down, bool as_command, bool reserved) {
    TimerEntry e = plain_entry(delay, window, id, as_command, true);
    with_progress(e, progress_window, progress_id);
    e.reserved = reserved;
    e.has_label = true;
    e.label_window = label_window;
    e.count_down = count_down;
    return add_entry(service, e);
}

bool timer_oneshot_remove(TimerService* service, std::int32_t entry_id) {
    return remove_entry(service, entry_id);
}

// Copied under the mutex, so the caller can read it freely while ticks go on. A one-shot entry
// that has just fired can still appear, with active false.
std::list<TimerEntry> timer_service_entries(TimerService* service) {
    WaitForSingleObject(service->lock, INFINITE);
    std::list<TimerEntry> copy = service->entries;
    ReleaseMutex(service->lock);
    return copy;
}
