// Behind the flicker simulation window: the analyser's set-up under "Setting Up", the modulation
// the source plays, the measurement thread with its reader, and the two timer ticks of a run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

#include "app/countdown.h"
#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/setting_up.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_settings.h"
#include "immunity/flicker_sim_window.h"
#include "testrun/flicker_records.h"
#include "testrun/setup_replies.h"
#include "wizard/test_settings.h"

namespace {

constexpr int ESR_COMMAND_REFUSED = 0x20;
constexpr int DATA_BITS = 0x07;
constexpr int MEASUREMENT_ENDED = 0x40;
constexpr int REFUSAL_TRIES = 5;
constexpr unsigned READ_TIMEOUT_MS = 1000;
constexpr int START_REPEATS = 3;
constexpr DWORD DISPLAY_TICK_MS = 100;
constexpr DWORD DEADLINE_TICK_MS = 200;
constexpr std::uint64_t EXTERNAL_UNIT_RUN_MS = 60000;
constexpr DWORD WAIT_PAUSE_MS = 50;
// The run's pause between two status polls; no wait of the window polls faster.
constexpr DWORD POLL_PAUSE_MS = 200;

void send(const char* command) { comms_send(command, &g_analyser_link); }

int read_status(int size) {
    char reply[512] = {};
    comms_read_line(reply, size < static_cast<int>(sizeof reply) ? size : static_cast<int>(sizeof reply),
                    &g_analyser_link);
    return std::atoi(reply);
}

bool has_data(int status) { return status > 0 && (status & DATA_BITS) != 0; }

// Sends the command until the analyser accepts it, at most five times; goes on after that. An
// analyser that has stopped answering is sent nothing more.
void send_until_accepted(const char* command) {
    for (int i = 0; i < REFUSAL_TRIES && !setup_analyser_gone(); ++i) {
        send(command);
        send("*esr?\n");
        if ((read_status(256) & ESR_COMMAND_REFUSED) == 0) return;
    }
}

void post(const SettingUpTask* task, int command, LPARAM value) {
    PostMessageA(task->dialog, WM_COMMAND, static_cast<WPARAM>(command), value);
}

bool cancelled(const SettingUpTask* task) { return task->status->load() == -1; }

// Waits for the analyser's data: each poll drains, asks and pauses. False when told to stop or
// when no data came within the bound.
bool wait_for_data(int pause_ms, int drain_ms, int reply_size, const std::function<bool()>& keep_waiting) {
    const std::uint64_t end = clock_ms() + g_fsim_data_wait_ms;
    while (keep_waiting()) {
        if (drain_ms > 0) comms_drain(&g_analyser_link, drain_ms);
        send("dav?\n");
        if (has_data(read_status(reply_size))) return true;
        if (clock_ms() >= end) {
            comms_log_write("Flicker simulation: the analyser reported no data in time\n");
            return false;
        }
        Sleep(std::max(pause_ms > 0 ? static_cast<DWORD>(pause_ms) : 0, POLL_PAUSE_MS));
    }
    return false;
}

// The analyser's measurement ends as the inrush evaluation ends its own: otherwise it measures
// on, and its status never shows data to the next set-up or run.
void stop_measurement() {
    send("HOLD,OFF\n");
    send("STOP;STOP;\n");
}

// An analyser that shows no data when the set-up begins is still measuring, left so by a run
// that could not stop it (a program ended mid-run, a lost link): it is stopped and given its
// application again, rather than waited for. True when it had data at once.
bool data_or_measurement_stopped() {
    send("dav?\n");
    if (has_data(read_status(512))) return true;
    comms_log_write("Flicker simulation: the analyser was still measuring and has been stopped\n");
    stop_measurement();
    send(kDc4Command);
    send("APPLIC,IEC610,FLICKE\n");
    Sleep(POLL_PAUSE_MS);
    return false;
}

void firmware_version(int& major, int& minor) {
    major = minor = 0;
    char version[512] = {};
    try {
        conn_info(version, 3, &g_analyser_link);
    } catch (const std::exception&) {
        return;
    }
    parse_version(version, &major, &minor);
}

std::int64_t time_of_day_ms() {
    const TestDate now = test_date_local_now();
    return ((static_cast<std::int64_t>(now.tm_hour) * 60 + now.tm_min) * 60 + now.tm_sec) * 1000;
}

void CALLBACK display_tick(PVOID parameter, BOOLEAN) {
    auto* run = static_cast<MeasurementRun*>(parameter);
    if (!run->running) return;
    if (!run->started) {
        run->start_ms = clock_ms();
        run->started = true;
    }
    run->elapsed_ms = clock_ms() - run->start_ms;
    // The window writes the text on its own thread.
    PostMessageA(run->target, WM_COMMAND, FSIM_CMD_ELAPSED, 0);
}

bool analyser_measures() { return g_flicker_simulation_settings.external_unit == 0; }

// The source is checked every kSourceCheckIntervalMs of a run; a source gone ends the run.
bool source_answers(MeasurementRun* run, std::uint64_t& checked_ms) {
    if (static_cast<double>(clock_ms() - checked_ms) < kSourceCheckIntervalMs) return true;
    checked_ms = clock_ms();
    if (source_check()) return true;
    run->source_lost = true;
    run->running = false;
    return false;
}

} // namespace

int flicker_sim_period_code(int major, int minor) { return major > 2 || (major == 2 && minor >= 107) ? 38 : 1; }

bool flicker_sim_wait_for_data(int pause_ms, int drain_ms, const std::atomic<bool>* keep_waiting) {
    return wait_for_data(pause_ms, drain_ms, 32, [keep_waiting] { return !keep_waiting || keep_waiting->load(); });
}

DWORD WINAPI flicker_sim_setup_instrument(LPVOID parameter) {
    auto* task = static_cast<SettingUpTask*>(parameter);
    post(task, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>("Preparing instrument for setup"));
    post(task, CMD_SETUP_TASK_COUNT, 0);
    // A silent analyser ends the set-up's waits once it has been silent for the set-ups' bound.
    const auto going_on = [task] { return !cancelled(task) && !setup_analyser_gone(); };
    if (!data_or_measurement_stopped()) wait_for_data(POLL_PAUSE_MS, 0, 512, going_on);
    post(task, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>("Sending setup commands to instrument..."));
    post(task, CMD_SETUP_TASK_COUNT, 2);
    send_until_accepted("flicker\n");
    Sleep(200);
    int major = 0, minor = 0;
    if (!setup_analyser_gone()) firmware_version(major, minor);
    char command[64];
    std::snprintf(command, sizeof command, "IEC610,%s,%s,%d,%d\n", "VOLTAG", "NONE",
                  flicker_sim_period_code(major, minor), 1);
    send_until_accepted(command);
    if (!cancelled(task)) {
        post(task, CMD_SETUP_TASK_DONE, 0);
        Sleep(100);
        send("resolu,binary\n");
    }
    if (!cancelled(task)) {
        post(task, CMD_SETUP_TASK_DONE, 0);
        Sleep(100);
        post(task, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>("Waiting for instrument to finish setting up"));
        post(task, CMD_SETUP_TASK_COUNT, 0);
        const bool ready = wait_for_data(200, 0, 32, going_on);
        comms_drain(&g_analyser_link, 100);
        // An analyser that never reported its data is not set up: the status stays 0.
        std::int32_t expected = 0;
        if (ready) task->status->compare_exchange_strong(expected, 1);
    }
    post(task, CMD_SETUP_ENDED, 0);
    return 0;
}

DWORD WINAPI setup_progress_cancel(LPVOID parameter) {
    static_cast<SettingUpTask*>(parameter)->status->store(-1);
    return 0;
}

void flicker_sim_program_source() {
    const int output = g_flicker_simulation_settings.output_index;
    const int pst = g_flicker_simulation_settings.pst_index;
    comms_send(fsim_sequence_line(1, output, pst).c_str(), &g_source_link);
    comms_send(fsim_sequence_line(2, output, pst).c_str(), &g_source_link);
    comms_send("sequence,start\n", &g_source_link);
    comms_send("sequence,start\n", &g_source_link);
}

int flicker_sim_read(MeasurementRun* run) {
    send("FLICKER?\n");
    double values[FLICKER_VALUE_COUNT] = {};
    const int count = comms_read_values(values, FLICKER_VALUE_COUNT, &g_analyser_link, 1);
    FlickerResultRecord reading;
    reading.time_ms = time_of_day_ms();
    send("dav?\n");
    if ((read_status(32) & MEASUREMENT_ENDED) != 0) run->running = false;  // this reading is the last
    if (count == FLICKER_VALUE_COUNT) {
        for (int i = 0; i < FLICKER_VALUE_COUNT; ++i) reading.set_value(i, values[i]);
        // A copy the window frees once it has shown it.
        auto* copy = new FlickerResultRecord(reading);
        if (!PostMessageA(run->target, WM_COMMAND, FSIM_CMD_READING, reinterpret_cast<LPARAM>(copy))) delete copy;
        run->read_failed = false;
        return 0;
    }
    if (run->read_failed) {
        run->running = false;
        comms_log_write(count > 0 ? "PartialRead - Flicker\n" : "TimeOut - Flicker\n");
        return count > 0 ? -4 : -3;
    }
    run->read_failed = true;
    comms_log_write(count > 0 ? "Flicker partial read failure\n" : "Flicker read failure\n");
    comms_drain(&g_analyser_link, 10);
    return 0;
}

DWORD WINAPI flicker_sim_thread(LPVOID parameter) {
    auto* request = static_cast<std::atomic<bool>*>(parameter);
    MeasurementRun* run = &g_flicker_sim_run;
    const bool analyser = analyser_measures();

    comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
    flicker_sim_program_source();
    // The modulation gets no reply: a check tells that the source is there to play it.
    std::uint64_t checked_ms = clock_ms();
    if (!source_check()) {
        run->source_lost = true;
        run->running = false;
    }

    CountdownTimer deadline{};
    if (analyser) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        wait_for_data(200, 100, 32, [request, run] { return request->load() && run->running; });
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    } else {
        deadline.duration = EXTERNAL_UNIT_RUN_MS;
        deadline.target_window = run->target;
        deadline.end_command = FSIM_CMD_DEADLINE;
    }

    HANDLE display = nullptr;
    HANDLE deadline_timer = nullptr;
    bool timers = CreateTimerQueueTimer(&display, nullptr, display_tick, run, 0, DISPLAY_TICK_MS, 0) != FALSE;
    // With the analyser the run ends on its report; only an external unit's run has a deadline.
    if (timers && !analyser)
        timers = CreateTimerQueueTimer(&deadline_timer, nullptr, countdown_timer_proc, &deadline, 0, DEADLINE_TICK_MS,
                                       0) != FALSE;
    if (!timers) {
        // The source is stopped and the window told, so it does not wait for a run that never ran.
        MessageBoxA(nullptr, "There was an error starting the measurement", "Caldrix", MB_OK | MB_ICONERROR);
        run->running = false;
    }

    if (analyser && timers) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        comms_set_timeout(READ_TIMEOUT_MS, &g_analyser_link);
        for (int i = 0; i < START_REPEATS; ++i) send("START;START;\n");
    }
    while (run->running) {
        if (!source_answers(run, checked_ms)) break;
        if (!analyser) {
            Sleep(WAIT_PAUSE_MS);
            continue;
        }
        if (request->load()) send("NEWLOC\n");
        if (flicker_sim_read(run) != 0) {
            comms_log_write("~~~FORCED TEST ENDED~~~\n");
            run->running = false;
            run->read_failed = true;
            break;
        }
    }
    // However the run ended, the analyser's measurement that START began ends with it.
    if (analyser && timers) stop_measurement();

    comms_send("STOP;STOP;\n", &g_source_link);
    comms_open_close(LINK_CLOSE, &g_source_link);
    if (analyser) comms_open_close(LINK_CLOSE, &g_analyser_link);
    if (display) DeleteTimerQueueTimer(nullptr, display, INVALID_HANDLE_VALUE);
    if (deadline_timer) DeleteTimerQueueTimer(nullptr, deadline_timer, INVALID_HANDLE_VALUE);
    // Both links are free again before the window hears of the end.
    run->thread_done = true;
    PostMessageA(run->target, WM_COMMAND, FSIM_CMD_RUN_ENDED, 0);
    return timers ? 0 : static_cast<DWORD>(-1);
}
