// The frequency variation run: the source output, the table of ramps, holds and intervals, the
// ramp uploads and the poll that finds each ramp's end, the countdown and the status texts.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_setup.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window_internal.h"
#include "immunity/fvar_window.h"
#include "immunity/source_test_window.h"

const int FVAR_STEP_TABLE[FVAR_STEP_COUNT] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 3, 4, 5, 6, 3, 4, 5, 6, 7};

int g_fvar_state = FVAR_WAITING_FOR_SOURCE;
int g_fvar_step_pos = 0;
int g_fvar_fluct_count = 0;
std::int32_t g_fvar_oneshot_id = 0;
std::int32_t g_fvar_periodic_id = 0;
int g_fvar_shown_state = -1;

using namespace dips_ui;

namespace {

constexpr double kHoldMs = 120000.0;
constexpr double kIntervalMs = 60000.0;
constexpr unsigned kPollTimeoutMs = 20;

// The one step-end command the run waits for: the entry id of a hold or interval, or the mark
// of a command the window posted itself. Anything else is a leftover of a removed entry or of
// a cancelled run, and is ignored.
std::int32_t g_awaited_step_end = 0;
std::int32_t g_next_own_mark = -1;
// The poll found the present ramp's end; later polls of that ramp change nothing.
bool g_ramp_end_found = false;

bool is_ramp(int kind) {
    return kind == FVAR_RAMP_UP || kind == FVAR_RETURN_FROM_UP || kind == FVAR_RAMP_DOWN ||
           kind == FVAR_RETURN_FROM_DOWN;
}

int current_kind() { return g_fvar_step_pos == 0 ? FVAR_RAMP_UP : FVAR_STEP_TABLE[g_fvar_step_pos - 1]; }

void post_own(HWND window, int command) {
    const std::int32_t mark = g_next_own_mark--;
    if (g_next_own_mark > -1) g_next_own_mark = -1;
    if (command == FVAR_CMD_NEXT_STEP) g_awaited_step_end = mark;
    PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(command), static_cast<LPARAM>(mark));
}

void remove_entries() {
    if (g_fvar_oneshot_id != 0) timer_oneshot_remove(timer_oneshot_service(), g_fvar_oneshot_id);
    if (g_fvar_periodic_id != 0) timer_periodic_remove(timer_periodic_service(), g_fvar_periodic_id);
    g_fvar_oneshot_id = 0;
    g_fvar_periodic_id = 0;
}

bool esr_query() { return source_esr_query(20); }

// The poll waits a short time for its reply; the link's time-out is put back afterwards, since
// on a LAN it is shared by every link of the program.
bool sequence_finished() {
    const std::uint32_t lan_before = g_lan_timeout_ms.load();
    comms_set_timeout(kPollTimeoutMs, &g_source_link);
    comms_drain(&g_source_link, 20);
    comms_send("SEQUENCE?;\n", &g_source_link);
    char reply[32] = {};
    comms_read_line(reply, sizeof reply, &g_source_link);
    Sleep(20);
    if (g_source_link.interface == LINK_LAN) comms_set_timeout(lan_before, &g_source_link);
    else comms_set_timeout(1000, &g_source_link);
    return reply[0] != '\0' && std::atoi(reply) == 0;
}

void build_sequence(int kind) {
    const FrequencyVariationSettings& s = g_fvar_settings;
    const std::vector<FvarRampStep> steps = fvar_ramp_steps(s, kind);
    if (steps.empty()) return;
    comms_send("sequen,clear;sequen,single;\n", &g_source_link);
    std::uint64_t total = 0;
    int k = 1;
    for (const FvarRampStep& step : steps) {
        comms_send(fvar_sequence_line(k++, s.nominal_voltage, step).c_str(), &g_source_link);
        esr_query();
        const auto ms = static_cast<std::uint64_t>(step.half_periods * (500.0 / step.frequency));
        total += ms;
        char trace[160];
        std::snprintf(trace, sizeof trace, "This step: %lld ms\nTotal sequence time: %lld ms (%f s)\n",
                      static_cast<long long>(ms), static_cast<long long>(total), static_cast<double>(total) / 1000.0);
        OutputDebugStringA(trace);
        Sleep(100);
    }
}

void sequence_start() {
    // The three starts go in one write: a sender descheduled between separate writes could
    // start a short ramp again after it has ended.
    comms_send("sequen,start;\nsequen,start;\nsequen,start;\n", &g_source_link);
    Sleep(50);
}

void run_begin_end(HWND window, LPARAM lparam) {
    if (g_fvar_state == FVAR_READY && lparam == 0) {
        remove_entries();
        g_fvar_step_pos = 0;
        g_fvar_fluct_count = 0;
        g_fvar_state = FVAR_RUNNING;
        post_own(window, FVAR_CMD_NEXT_STEP);
    } else if (g_fvar_state == FVAR_RUNNING && lparam != 0 && lparam == g_awaited_step_end) {
        g_awaited_step_end = 0;
        remove_entries();
        source_sequence_stop();
        g_fvar_state = FVAR_COMPLETE;
        g_fvar_settings.verdict = 1;
    } else {
        return;
    }
    fvar_status_update(true);
    fvar_controls_refresh();
}

void step_end(HWND window, LPARAM lparam) {
    if (g_fvar_state != FVAR_RUNNING || lparam == 0 || lparam != g_awaited_step_end) return;
    g_awaited_step_end = 0;
    remove_entries();
    const int kind = FVAR_STEP_TABLE[g_fvar_step_pos];
    if (kind == FVAR_END) {
        const std::int32_t mark = g_next_own_mark--;
        g_awaited_step_end = mark;
        PostMessageA(window, WM_COMMAND, FVAR_CMD_BEGIN_END, static_cast<LPARAM>(mark));
        return;
    }
    build_sequence(kind);
    esr_query();
    const FrequencyVariationSettings& s = g_fvar_settings;
    if (is_ramp(kind)) {
        sequence_start();
        if (kind == FVAR_RAMP_UP || kind == FVAR_RAMP_DOWN) ++g_fvar_fluct_count;
        g_ramp_end_found = false;
        g_fvar_periodic_id = timer_periodic_add_progress(timer_periodic_service(), 4.0 * s.frequency, window, 0,
                                                         window, FVAR_CMD_POLL, true, false);
        g_fvar_oneshot_id = timer_oneshot_add_progress(timer_oneshot_service(), s.transition_s * 1000.0, window, 0,
                                                       window, FVAR_CMD_TIME_LEFT, true, false);
    } else {
        const double ms = kind == FVAR_INTERVAL ? kIntervalMs : kHoldMs;
        g_fvar_oneshot_id = timer_oneshot_add_progress(timer_oneshot_service(), ms, window, FVAR_CMD_NEXT_STEP,
                                                       window, FVAR_CMD_TIME_LEFT, true, false);
        g_awaited_step_end = g_fvar_oneshot_id;
    }
    ++g_fvar_step_pos;
    if (g_fvar_state != FVAR_WAITING_FOR_SOURCE) fvar_status_update(true);
}

void ramp_poll_tick(HWND window) {
    if (g_fvar_state != FVAR_RUNNING || !is_ramp(current_kind()) || g_ramp_end_found) return;
    if (!sequence_finished()) return;
    g_ramp_end_found = true;
    post_own(window, FVAR_CMD_NEXT_STEP);
    if (g_fvar_periodic_id != 0) timer_periodic_remove(timer_periodic_service(), g_fvar_periodic_id);
    if (g_fvar_oneshot_id != 0) timer_oneshot_remove(timer_oneshot_service(), g_fvar_oneshot_id);
    g_fvar_periodic_id = 0;
    g_fvar_oneshot_id = 0;
}

void time_left_show(LPARAM lparam) {
    if (g_fvar_state != FVAR_RUNNING) return;
    source_window_time_left(19559, static_cast<std::int32_t>(lparam));
}

}  // namespace

// ---- Ramps

std::vector<FvarRampStep> fvar_ramp_steps(const FrequencyVariationSettings& s, int kind) {
    if (!is_ramp(kind)) return {};
    const double f = s.frequency;
    const bool up = kind == FVAR_RAMP_UP || kind == FVAR_RETURN_FROM_UP;
    const double percent = up ? s.upper_limit : s.lower_limit;
    if (!(f > 0.0) || !(percent > 0.0) || s.transition_s <= 0) return {};
    const double half_periods_total = 2.0 * s.transition_s * f;
    const double swing = percent / 100.0 * f;
    const double n = swing / (0.005 * f);
    const double size = swing / n;
    const int per_step = static_cast<int>(half_periods_total / n);
    double first = f;
    double step = size;
    switch (kind) {
    case FVAR_RAMP_UP: break;
    case FVAR_RETURN_FROM_UP: first = f + swing, step = -size; break;
    case FVAR_RAMP_DOWN: step = -size; break;
    default: first = f - swing; break;
    }
    std::vector<FvarRampStep> steps;
    std::uint64_t acc = 0;
    double frequency = first;
    for (int i = 0; i < n; ++i) {
        frequency += step;
        int c = per_step;
        const auto t = static_cast<std::uint64_t>(c * (500.0 / frequency));
        const double e = std::fabs(static_cast<double>(t) - c * (500.0 / f));
        acc = static_cast<std::uint64_t>(static_cast<double>(acc) + e);
        // The lengths are whole milliseconds; what they lose adds up to one more half-period.
        const double next_half_period = 500.0 / (frequency + step);
        if (static_cast<double>(acc) >= next_half_period) {
            acc = static_cast<std::uint64_t>(static_cast<double>(acc) - next_half_period);
            ++c;
        }
        steps.push_back({frequency, c});
    }
    return steps;
}

std::string fvar_sequence_line(int k, double volts, const FvarRampStep& step) {
    return source_sequence_line(k, volts, step.frequency, step.half_periods);
}

// ---- Run

void fvar_run_reset() {
    g_fvar_state = g_source_output_on ? FVAR_READY : FVAR_WAITING_FOR_SOURCE;
    g_fvar_settings.verdict = 0;
    g_fvar_settings.notes[0] = '\0';
}

void fvar_status_update(bool force) {
    if (!force && g_fvar_state == g_fvar_shown_state) return;
    fvar_status_refresh(g_fvar_state);
    g_fvar_shown_state = g_fvar_state;
}

void fvar_status_refresh(int state) {
    const int kind = current_kind();
    const int count = g_fvar_fluct_count;
    switch (state) {
    case FVAR_WAITING_FOR_SOURCE:
    case FVAR_READY:
        set_text(19556, "Begin Test Sequences");
        set_text(19554, state == FVAR_READY ? "AC Source Activated" : "AC Source Ready");
        set_text(19553, state == FVAR_READY ? "ON" : "OFF");
        set_text(19557, state == FVAR_READY ? "Frequency Fluctuation Sequence Ready" : "Waiting for Source");
        set_text(19558, "");
        set_text(19559, "");
        set_text(19560, state == FVAR_READY ? "Ready to begin testing" : "");
        break;
    case FVAR_RUNNING: {
        set_text(19556, "Cancel");
        set_text(19554, "");
        set_text(19553, "ON");
        set_text(19557, "Frequency Fluctuation Test Begun");
        const char* what = is_ramp(kind) ? "Transitioning for"
                           : kind == FVAR_HOLD_UP || kind == FVAR_HOLD_DOWN ? "Testing frequency for"
                                                                             : "Waiting for";
        set_text(19558, what);
        set_text(19559, "");
        std::string title;
        if (kind <= FVAR_RETURN_FROM_UP && kind != FVAR_INTERVAL)
            title = dips_printf("Fluctuation %d/%d running (Increase)", count, 6);
        else if (kind >= FVAR_RAMP_DOWN && kind <= FVAR_RETURN_FROM_DOWN)
            title = dips_printf("Fluctuation %d/%d running (Decrease)", count, 6);
        else if (kind == FVAR_INTERVAL)
            title = "Waiting for an interval";
        set_text(19560, title);
        break;
    }
    default:
        set_text(19556, "Reset");
        set_text(19554, state == FVAR_COMPLETE ? "AC Source waiting to be Deactivated" : "AC Source Deactivated");
        set_text(19553, state == FVAR_COMPLETE ? "ON" : "OFF");
        set_text(19557, "Frequency Fluctuation Test Complete");
        set_text(19558, "All Sequence Ended");
        set_text(19559, "Testing Finished");
        set_text(19560, "All Sequences Complete");
        break;
    }
    InvalidateRect(ctl(19553), nullptr, TRUE);
}

void fvar_run_cancel() {
    remove_entries();
    g_awaited_step_end = 0;
    g_fvar_state = g_source_output_on ? FVAR_READY : FVAR_WAITING_FOR_SOURCE;
    source_sequence_stop();
}

void fvar_start_source() {
    comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
    source_output_on(true);
    g_test_date = test_date_local_now();
    g_fvar_state = FVAR_READY;
    fvar_status_update(true);
    fvar_controls_refresh();
}

void fvar_stop_source() {
    if (source_connected()) {
        source_output_off(false);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    if (g_fvar_state == FVAR_COMPLETE) {
        g_fvar_state = FVAR_COMPLETE_SOURCE_OFF;
    } else if (g_fvar_state != FVAR_COMPLETE_SOURCE_OFF) {
        g_fvar_state = FVAR_WAITING_FOR_SOURCE;
        remove_entries();
        g_awaited_step_end = 0;
    }
    g_fvar_step_pos = 0;
    fvar_status_update(true);
    fvar_controls_refresh();
}

void fvar_begin_cancel_reset(HWND window) {
    if (g_fvar_state == FVAR_READY) {
        SendMessageA(window, WM_COMMAND, FVAR_CMD_BEGIN_END, 0);
        return;
    }
    if (g_fvar_state >= FVAR_COMPLETE) fvar_run_reset();
    else fvar_run_cancel();
    fvar_status_update(true);
    fvar_controls_refresh();
}

LRESULT fvar_run_notification(HWND window, int id, LPARAM lparam) {
    switch (id) {
    case FVAR_CMD_BEGIN_END: run_begin_end(window, lparam); break;
    case FVAR_CMD_NEXT_STEP: step_end(window, lparam); break;
    case FVAR_CMD_POLL: ramp_poll_tick(window); break;
    case FVAR_CMD_TIME_LEFT: time_left_show(lparam); break;
    default: break;
    }
    return 0;
}
