// The frequency variation run: the source output, the table of ramps, holds and intervals, the
// ramp uploads and the poll that finds each ramp's end, the countdown and the status texts.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_setup.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window_internal.h"
#include "immunity/fvar_window.h"
#include "immunity/run_dates.h"
#include "immunity/source_test_window.h"
#include "wizard/test_kinds.h"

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
// Checks the source through the holds, when nothing else goes to it.
SourceWatch g_source_watch;
constexpr const char* kLostConsequence = "the frequency variation test has been stopped.";

// The test's one run counts while it plays and once it is judged.
ImmunityRunDates g_run_dates([] { return 1; },
                             [](int) { return g_fvar_settings.verdict != 0 || g_fvar_state == FVAR_RUNNING; });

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

// What the poll learnt of the present ramp.
enum class Poll { playing, ended, unanswered };

// The poll waits a short time for its reply, so no reply only means it is late: a source that
// is silent is told by the run's check. A reply the source never gives loses it. The link's
// time-out is put back afterwards, since on a LAN it is shared by every link of the program.
Poll sequence_poll() {
    const std::uint32_t lan_before = g_lan_timeout_ms.load();
    comms_set_timeout(kPollTimeoutMs, &g_source_link);
    comms_drain(&g_source_link, 20);
    char reply[32] = {};
    const bool replied =
        source_send("SEQUENCE?;\n") && comms_read_line(reply, sizeof reply, &g_source_link) > 0;
    Sleep(20);
    if (g_source_link.interface == LINK_LAN) comms_set_timeout(lan_before, &g_source_link);
    else comms_set_timeout(1000, &g_source_link);
    if (!replied) return Poll::unanswered;
    const std::optional<bool> playing = reply_sequence_playing(reply);
    if (!playing) source_mark_lost();
    return playing.value_or(true) ? Poll::playing : Poll::ended;
}

// False as soon as a line goes unanswered: the rest would only wait out the time-out again.
bool build_sequence(int kind) {
    const FrequencyVariationSettings& s = g_fvar_settings;
    const std::vector<FvarRampStep> steps = fvar_ramp_steps(s, kind);
    if (steps.empty()) return true;
    if (!source_send("sequen,clear;sequen,single;\n")) return false;
    std::uint64_t total = 0;
    int k = 1;
    for (const FvarRampStep& step : steps) {
        if (!source_send(fvar_sequence_line(k++, s.nominal_voltage, step).c_str()) || !esr_query()) return false;
        const auto ms = static_cast<std::uint64_t>(step.half_periods * (500.0 / step.frequency));
        total += ms;
        char trace[160];
        std::snprintf(trace, sizeof trace, "This step: %lld ms\nTotal sequence time: %lld ms (%f s)\n",
                      static_cast<long long>(ms), static_cast<long long>(total), static_cast<double>(total) / 1000.0);
        OutputDebugStringA(trace);
        Sleep(100);
    }
    return true;
}

// The starts get no reply: a check tells that the source is there to play the ramp.
bool sequence_start() {
    // The three starts go in one write: a sender descheduled between separate writes could
    // start a short ramp again after it has ended.
    const bool sent = source_send("sequen,start;\nsequen,start;\nsequen,start;\n");
    Sleep(50);
    return sent && source_check();
}

// The source went away during the run: the run stops where it is, with no verdict, and the
// output is shown as last confirmed. Start Source begins again once the source is back.
void run_lost(HWND window) {
    remove_entries();
    g_source_watch.stop();
    g_awaited_step_end = 0;
    comms_open_close(LINK_CLOSE, &g_source_link);
    g_fvar_state = FVAR_WAITING_FOR_SOURCE;
    g_fvar_step_pos = 0;
    fvar_status_update(true);
    fvar_controls_refresh();
    source_window_post_lost(window, kLostConsequence);
}

void run_begin_end(HWND window, LPARAM lparam) {
    if (g_fvar_state == FVAR_READY && lparam == 0 && source_ready_for_run()) {
        remove_entries();
        g_fvar_step_pos = 0;
        g_fvar_fluct_count = 0;
        g_fvar_state = FVAR_RUNNING;
        g_source_watch.start(window);
        post_own(window, FVAR_CMD_NEXT_STEP);
    } else if (g_fvar_state == FVAR_RUNNING && lparam != 0 && lparam == g_awaited_step_end) {
        g_awaited_step_end = 0;
        remove_entries();
        g_source_watch.stop();
        if (!source_sequence_stop()) {
            run_lost(window);
            return;
        }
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
    if (!build_sequence(kind) || !esr_query()) {
        run_lost(window);
        return;
    }
    const FrequencyVariationSettings& s = g_fvar_settings;
    if (is_ramp(kind)) {
        if (!sequence_start()) {
            run_lost(window);
            return;
        }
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
    const Poll poll = sequence_poll();
    if (source_lost()) {
        run_lost(window);
        return;
    }
    if (poll != Poll::ended) return;
    g_ramp_end_found = true;
    post_own(window, FVAR_CMD_NEXT_STEP);
    if (g_fvar_periodic_id != 0) timer_periodic_remove(timer_periodic_service(), g_fvar_periodic_id);
    if (g_fvar_oneshot_id != 0) timer_oneshot_remove(timer_oneshot_service(), g_fvar_oneshot_id);
    g_fvar_periodic_id = 0;
    g_fvar_oneshot_id = 0;
}

void check_source(HWND window) {
    if (g_fvar_state == FVAR_RUNNING && !source_window_check(true)) run_lost(window);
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

void fvar_run_dates_open(const TestDate& stored) {
    g_run_dates.open(stored);
    fvar_test_date_sync();
}

void fvar_test_date_sync() { g_test_date = g_run_dates.sync(); }

void fvar_run_reset() {
    g_fvar_state = source_ready_for_run() ? FVAR_READY : FVAR_WAITING_FOR_SOURCE;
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
        set_text(19554, state == FVAR_READY ? "AC Source Activated" : source_idle_status());
        set_text(19557, state == FVAR_READY ? "Frequency Fluctuation Sequence Ready" : "Waiting for Source");
        set_text(19558, "");
        set_text(19559, "");
        set_text(19560, state == FVAR_READY ? "Ready to begin testing" : "");
        break;
    case FVAR_RUNNING: {
        set_text(19556, "Cancel");
        set_text(19554, "");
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
        set_text(19557, "Frequency Fluctuation Test Complete");
        set_text(19558, "All Sequence Ended");
        set_text(19559, "Testing Finished");
        set_text(19560, "All Sequences Complete");
        break;
    }
    source_window_show_output(19553);
}

void fvar_run_cancel() {
    remove_entries();
    g_source_watch.stop();
    g_awaited_step_end = 0;
    g_fvar_state = source_ready_for_run() ? FVAR_READY : FVAR_WAITING_FOR_SOURCE;
    source_sequence_stop();
}

void fvar_start_source() {
    source_switch_on(fvar_test_setup, true);
    // A source that is gone, or an output not confirmed on, has had its say in a message: the
    // test still waits.
    if (source_lost() || !source_ready_for_run()) {
        comms_open_close(LINK_CLOSE, &g_source_link);
        fvar_status_update(true);
        fvar_controls_refresh();
        return;
    }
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
        g_source_watch.stop();
        g_awaited_step_end = 0;
    }
    g_fvar_step_pos = 0;
    fvar_status_update(true);
    fvar_controls_refresh();
}

void fvar_begin_cancel_reset(HWND window) {
    if (g_fvar_state == FVAR_READY) {
        g_test_date = g_run_dates.begin(0);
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
    case SOURCE_CMD_CHECK: check_source(window); break;
    case SOURCE_CMD_LOST:
        // The message's try to stop the source leaves its output unknown: Start Source is offered.
        source_window_show_lost(window, lparam, [] {
            fvar_status_update(true);
            fvar_controls_refresh();
        });
        break;
    default: break;
    }
    return 0;
}
