// The inrush evaluation's measurement thread, its reader and its display tick: the analyser is
// put into its timed inrush measurement and read phase by phase every 200 ms until it reports
// the end of the measurement.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "immunity/inrush_eval_window.h"
#include "testrun/flicker_run.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int kValueCount = 10;
constexpr int kConfirmTries = 4;
constexpr DWORD kConfirmPauseMs = 100;
constexpr unsigned kDataWaitTimeoutMs = 200;
constexpr int kDataWaitDrainMs = 100;
constexpr DWORD kDataWaitPauseMs = 200;
constexpr unsigned kReadTimeoutMs = 1000;
constexpr DWORD kReadPauseMs = 200;
constexpr DWORD kTickPeriodMs = 100;

ConnectionRecord* link() { return &g_analyser_link; }
void send(const char* command) { comms_send(command, link()); }

// Readings wait here for the window, in the order they were read; the window takes them all
// before it handles the end notice, which is sent after the last of them.
std::mutex g_readings_lock;
std::deque<InrushEvalReading> g_readings;

// A command the analyser must confirm through "*opc?"; after the last try the run goes on.
void send_confirmed(const char* command) {
    for (int attempt = 0; attempt < kConfirmTries; ++attempt) {
        bool confirmed = false;
        {
            const LinkExchange exchange(link());
            send(command);
            send("*opc?\n");
            char reply[32] = {};
            comms_read_line(reply, sizeof reply, link());
            confirmed = std::atoi(reply) != 0;
        }
        Sleep(kConfirmPauseMs);
        if (confirmed) return;
    }
}

const char* readings_query(int phases) {
    switch (phases) {
    case 1: return "FLICKER,PHASE1,PST?\n";
    case 2: return "FLICKER,PHASE1,PST?;FLICKER,PHASE2,PST?\n";
    case 3: return "FLICKER,PHASE1,PST?;FLICKER,PHASE2,PST?;FLICKER,PHASE3,PST?\n";
    default: return nullptr;
    }
}

int reading_message(int phases) {
    return phases == 3 ? INRUSH_EVAL_THREE_PHASES : phases == 2 ? INRUSH_EVAL_TWO_PHASES : INRUSH_EVAL_ONE_PHASE;
}

void hand_over(const MeasurementRun* run, const InrushEvalReading& reading) {
    {
        const std::lock_guard<std::mutex> hold(g_readings_lock);
        g_readings.push_back(reading);
    }
    PostMessageA(run->target, WM_COMMAND, static_cast<WPARAM>(reading_message(reading.phases)), 0);
}

}  // namespace

int inrush_eval_phase_count(int kind) {
    if (kind_is_three_phase(kind)) return 3;
    if (kind_is_two_phase(kind)) return 2;
    if (kind_is_single_phase(kind)) return 1;
    return 0;
}

bool inrush_eval_take_reading(InrushEvalReading& out) {
    const std::lock_guard<std::mutex> hold(g_readings_lock);
    if (g_readings.empty()) return false;
    out = g_readings.front();
    g_readings.pop_front();
    return true;
}

void inrush_eval_clear_readings() {
    const std::lock_guard<std::mutex> hold(g_readings_lock);
    g_readings.clear();
}

int inrush_eval_read(MeasurementRun* run) {
    const int status = analyser_data_status(link());
    if (status > 0 && (status & kAnalyserMeasurementEnded)) run->running = 0;

    const int phases = inrush_eval_phase_count(g_test_kind);
    InrushEvalReading reading;
    reading.phases = phases;
    int counts[3] = {};
    if (const char* query = readings_query(phases)) {
        const LinkExchange exchange(link());
        send(query);
        for (int p = 0; p < phases; ++p) {
            // One more than wanted, so that a longer reply is told from a whole one.
            double values[kValueCount + 1] = {};
            counts[p] = comms_read_values(values, kValueCount + 1, link(), 1);
            for (int i = 0; i < kValueCount && i < counts[p]; ++i) reading.records[p].set_value(i, values[i]);
        }
    }
    const auto stamp = static_cast<std::int64_t>(local_time_of_day_ms());
    for (auto& record : reading.records) record.time_ms = stamp;

    // A kind in no phase list counts as one phase whose every read times out.
    const int expected = phases > 0 ? phases : 1;
    bool timed_out = false;
    bool partial = false;
    bool longer = false;
    for (int p = 0; p < expected; ++p) {
        // A LAN time-out reads as -1, a serial one as 0: either way no value came.
        if (counts[p] <= 0) timed_out = true;
        else if (counts[p] < kValueCount) partial = true;
        else if (counts[p] > kValueCount) longer = true;
    }
    if (!timed_out && !partial) {
        // A reply of more values than the reading holds is neither handed on nor a failure.
        if (!longer) {
            hand_over(run, reading);
            run->read_failed = 0;
        }
        return 0;
    }
    if (run->read_failed) {
        run->running = 0;
        comms_log_write(timed_out ? "TimeOut - Flicker\n" : "PartialRead - Flicker\n");
        return timed_out ? -3 : -4;
    }
    run->read_failed = 1;
    comms_log_write(timed_out ? "Flicker read failure\n" : "Flicker partial read failure\n");
    comms_drain(link(), 10);
    return 0;
}

void CALLBACK inrush_eval_display_tick(PVOID run, BOOLEAN) {
    static const HWND field = ui_find_control(ID_INRUSH_EVAL_ELAPSED);
    measurement_run_display_tick(*static_cast<MeasurementRun*>(run), field);
}

DWORD WINAPI inrush_eval_thread(LPVOID parameter) {
    auto* request = static_cast<std::atomic<std::uint8_t>*>(parameter);
    MeasurementRun& run = g_inrush_eval_run;
    if (g_test_date.tm_mday == 0) g_test_date = test_date_local_now();

    comms_open_close(LINK_OPEN, link());
    // The flicker settings follow the analyser's shunt, their range keeping what it means.
    flicker_current_range();
    char command[64];
    std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH2", "UPAUTO", 1);
    send_confirmed(command);
    std::snprintf(command, sizeof command, "config,126,%d;\n", g_inrush_eval_minutes);
    send_confirmed(command);
    send_confirmed("config,127,1;\n");

    comms_set_timeout(kDataWaitTimeoutMs, link());
    while (*request) {
        comms_drain(link(), kDataWaitDrainMs);
        Sleep(kDataWaitPauseMs);
        if (analyser_data_available(analyser_data_status(link()))) break;
    }
    comms_open_close(LINK_CLOSE, link());

    HANDLE tick = nullptr;
    if (!CreateTimerQueueTimer(&tick, nullptr, inrush_eval_display_tick, &run, 0, kTickPeriodMs, WT_EXECUTEDEFAULT)) {
        MessageBoxA(nullptr, "There was an error starting the measurement", "Caldrix", MB_OK | MB_ICONERROR);
        return static_cast<DWORD>(-1);
    }

    comms_open_close(LINK_OPEN, link());
    send("START;START;\n");
    send("START;START;\n");
    comms_set_timeout(kReadTimeoutMs, link());
    while (run.running) {
        if (*request) send("NEWLOC\n");
        if (inrush_eval_read(&run) != 0) {
            comms_log_write("~~~FORCED TEST ENDED~~~\n");
            run.running = 0;
            run.read_failed = 1;
            break;
        }
        Sleep(kReadPauseMs);
    }
    send("HOLD,OFF\n");
    send("STOP;STOP;\n");
    comms_open_close(LINK_CLOSE, link());

    DeleteTimerQueueTimer(nullptr, tick, INVALID_HANDLE_VALUE);
    SendMessageA(run.target, WM_COMMAND, INRUSH_EVAL_ENDED, 0);
    return 0;
}
