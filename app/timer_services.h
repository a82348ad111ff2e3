// The millisecond clock and the two process-wide timer services: periodic and one-shot entries
// that post a command to a window when due and can drive a progress window and a clock label.
#pragma once

#include <cstdint>
#include <list>

#include "platform/winapi.h"

// Milliseconds from the performance counter (the tick count where there is none).
std::uint64_t clock_ms();
// The same clock to a fraction of a millisecond, for waits that must not end one short.
double clock_ms_fine();

struct TimerEntry {
    HWND target_window = nullptr;
    std::int32_t id = 0;            // command id (as command) or message number
    double period = 0;              // periodic: the period; one-shot: the delay (ms)
    std::uint64_t mark = 0;         // clock_ms at registration, moved to each periodic firing
    std::int32_t entry_id = 0;
    bool as_command = false;
    bool has_progress = false;
    HWND progress_window = nullptr;
    std::int32_t progress_id = 0;
    bool reserved = false;
    bool has_label = false;
    HWND label_window = nullptr;
    bool count_down = false;
    bool active = false;
};

struct TimerService;

// Each accessor creates its service on first use; the first tick comes 10 ms later, then every 100 ms.
TimerService* timer_periodic_service();
TimerService* timer_oneshot_service();

std::int32_t timer_periodic_add(TimerService* service, double period, HWND window, std::int32_t id, bool as_command);
std::int32_t timer_periodic_add_progress(TimerService* service, double period, HWND window, std::int32_t id,
                                         HWND progress_window, std::int32_t progress_id, bool as_command, bool extra);
// Returns at once; a worker drops the entry, which may still fire once before that.
bool timer_periodic_remove(TimerService* service, std::int32_t entry_id);

std::int32_t timer_oneshot_add(TimerService* service, double delay, HWND window, std::int32_t id, bool as_command);
std::int32_t timer_oneshot_add_progress(TimerService* service, double delay, HWND window, std::int32_t id,
                                        HWND progress_window, std::int32_t progress_id, bool as_command,
                                        bool reserved);
std::int32_t timer_oneshot_add_countdown(TimerService* service, double delay, HWND window, std::int32_t id,
                                         HWND progress_window, std::int32_t progress_id, HWND label_window,
                                         bool count_down, bool as_command, bool reserved);
bool timer_oneshot_remove(TimerService* service, std::int32_t entry_id);

// The service's entries as they stand now (for tests and diagnostics).
std::list<TimerEntry> timer_service_entries(TimerService* service);
