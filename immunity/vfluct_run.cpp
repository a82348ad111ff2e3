// The voltage fluctuation run: the source output, the state machine paced by the one-shot
// timer, the staircase uploads, the countdown and the status texts.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_recovery.h"
#include "comms/source_output.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window_internal.h"
#include "immunity/run_dates.h"
#include "immunity/source_test_window.h"
#include "immunity/vfluct_window.h"

int g_vfluct_state = VFLUCT_OFF;
std::int32_t g_vfluct_step_timer = 0;
int g_vfluct_phase = 0;
int g_vfluct_shown_state = -1;

using namespace dips_ui;

namespace {

constexpr double kIntervalMs = 60000.0;
constexpr double kFirstUnRunMs = 28240.0;
constexpr unsigned kFirstUnSettleMs = 3000;
constexpr double kSequenceRunMs = 15020.0;

// The one step the run waits for: the armed entry's id, or the mark of a step the window
// posted itself. A step of a removed entry or of a cancelled run is ignored.
std::int32_t g_awaited_step = 0;
std::int32_t g_next_own_mark = -1;
// Checks the source through the intervals and plays, when nothing else goes to it.
SourceWatch g_source_watch;
constexpr const char* kLostConsequence = "the voltage fluctuation test has been stopped.";

bool selected(int level) { return g_vfluct_settings.sequence_enabled[level] != 0; }
bool running(int state) { return state >= VFLUCT_UN_PRE && state <= VFLUCT_BETWEEN_PHASES; }

// The test's one run counts while it plays and once it is judged.
ImmunityRunDates g_run_dates([] { return 1; },
                             [](int) { return g_vfluct_settings.verdict != 0 || running(g_vfluct_state); });

void arm(HWND window, double ms) {
    g_vfluct_step_timer = timer_oneshot_add_progress(timer_oneshot_service(), ms, window, VFLUCT_CMD_STEP, window,
                                                     VFLUCT_CMD_COUNTDOWN, true, true);
    g_awaited_step = g_vfluct_step_timer;
}

void step_at_once(HWND window) {
    g_awaited_step = g_next_own_mark--;
    if (g_next_own_mark > -1) g_next_own_mark = -1;
    PostMessageA(window, WM_COMMAND, VFLUCT_CMD_STEP, static_cast<LPARAM>(g_awaited_step));
}

void arm_or_at_once(HWND window, bool wait) {
    if (wait) arm(window, kIntervalMs);
    else step_at_once(window);
}

void remove_step() {
    if (g_vfluct_step_timer != 0) timer_oneshot_remove(timer_oneshot_service(), g_vfluct_step_timer);
    g_vfluct_step_timer = 0;
    g_awaited_step = 0;
}

// False as soon as a line goes unanswered: the rest would only wait out the time-out again.
bool upload(int level) {
    if (!source_send("sequen,clear;sequen,repeat;\n")) return false;
    if (g_vfluct_three_phase && !source_send(dips_printf("config,119,%d\n", g_vfluct_phase).c_str())) return false;
    for (const std::string& line : vfluct_upload_lines(g_vfluct_settings, level))
        if (!source_send(line.c_str()) || !source_esr_query(0)) return false;
    return true;
}

// The start gets no reply: a check tells that the source is there to play the sequence.
bool sequence_start() { return source_send("sequen,start;\n") && source_check(); }

// A level's set-up during the run. A source that is gone is told by one check rather than by
// three tries of read-backs; a set-up that fails otherwise has said so, and the run goes on.
bool level_setup(double volts) {
    if (!source_check()) return false;
    vfluct_source_setup(volts);
    return !source_lost();
}

// False when the source went away at the end of the phase: the phase is then not done.
bool end_of_phase() {
    if (!level_setup(g_vfluct_settings.nominal_voltage)) return false;
    if (g_vfluct_three_phase && g_vfluct_phase < 2) {
        ++g_vfluct_phase;
        g_vfluct_state = VFLUCT_BETWEEN_PHASES;
        arm(ui_vfluct_window(), kIntervalMs);
    } else {
        if (g_vfluct_three_phase) ++g_vfluct_phase;
        g_vfluct_settings.verdict = 1;
        g_vfluct_state = VFLUCT_COMPLETE;
        g_source_watch.stop();
    }
    return true;
}

// The source went away during the run: the run stops where it is, with no verdict, and the
// output is shown as last confirmed. Start Source begins again once the source is back.
void run_lost(HWND window) {
    remove_step();
    g_source_watch.stop();
    comms_open_close(LINK_CLOSE, &g_source_link);
    g_vfluct_state = VFLUCT_OFF;
    source_window_post_lost(window, kLostConsequence);
}

const char* title_text(int s) {
    if (s == VFLUCT_OFF) return "";
    if (s == VFLUCT_READY) return "Ready to begin testing";
    if (s >= VFLUCT_COMPLETE) return g_vfluct_three_phase ? "All Sequences and Phases Complete" : "All Sequences Complete";
    if (!g_vfluct_three_phase) {
        if (s <= 5) return "Running Un Sequence";
        if (s <= 9) return "Running Un -10% Un Sequence";
        return "Running Un +10% Un Sequence";
    }
    if (s <= 6) return "Running Un Sequence [Phase %d]";
    if (s <= 10) return "Running Un -10%% Un Sequence [Phase %d]";
    if (s == 11) return "Running Un +10%% Un Sequence [Phase %d]";
    return "Preparing for next phase [Phase %d]";
}

}  // namespace

// ---- Staircases

std::vector<VfluctStep> vfluct_staircase(const VoltageFluctuationSettings& s, int level) {
    const double un = s.nominal_voltage;
    const double du = s.sequence_level[level] / 500.0 * un;
    std::vector<VfluctStep> steps;
    if (level == VFLUCT_LEVEL_UN) {
        steps.push_back({un, 300});
        steps.push_back({un, 2});
        for (int sign : {1, -1}) {
            for (int i = 1; i <= 4; ++i) steps.push_back({un + sign * i * du, 2});
            steps.push_back({un + sign * 5 * du, 200});
            for (int i = 4; i >= 1; --i) steps.push_back({un + sign * i * du, 2});
            steps.push_back({un, sign > 0 ? 300 : 2});
        }
        return steps;
    }
    // The Un + 10 % level fluctuates downwards from its base, the Un - 10 % level upwards.
    const double base = level == VFLUCT_LEVEL_PLUS ? 1.1 * un : 0.9 * un;
    const double sign = level == VFLUCT_LEVEL_PLUS ? -1.0 : 1.0;
    steps.push_back({base, 2});
    for (int i = 1; i <= 4; ++i) steps.push_back({base + sign * i * du, 2});
    steps.push_back({base + sign * 5 * du, 200});
    for (int i = 4; i >= 1; --i) steps.push_back({base + sign * i * du, 2});
    steps.push_back({base, 300});
    return steps;
}

std::vector<std::string> vfluct_upload_lines(const VoltageFluctuationSettings& s, int level) {
    std::vector<std::string> lines;
    int k = 1;
    for (const VfluctStep& step : vfluct_staircase(s, level))
        lines.push_back(source_sequence_line(k++, step.volts, s.frequency, step.half_periods));
    return lines;
}

// ---- Run

void vfluct_run_dates_open(const TestDate& stored) {
    g_run_dates.open(stored);
    vfluct_test_date_sync();
}

void vfluct_test_date_sync() { g_test_date = g_run_dates.sync(); }

void vfluct_run_reset() {
    g_vfluct_state = source_ready_for_run() ? VFLUCT_READY : VFLUCT_OFF;
    g_vfluct_settings.verdict = 0;
    g_vfluct_settings.notes[0] = '\0';
    g_vfluct_phase = 0;
}

void vfluct_status_update(bool force) {
    if (!force && g_vfluct_state == g_vfluct_shown_state) return;
    vfluct_status_refresh(g_vfluct_state);
    g_vfluct_shown_state = g_vfluct_state;
}

void vfluct_status_refresh(int s) {
    set_text(19458, s <= VFLUCT_READY ? "Begin Test Sequences" : s >= VFLUCT_COMPLETE ? "Reset" : "Cancel");
    const char* source = s == VFLUCT_OFF     ? source_idle_status()
                         : s == VFLUCT_READY ? "AC Source Activated"
                         : s == VFLUCT_COMPLETE ? "AC Source waiting to be Deactivated"
                         : s == VFLUCT_COMPLETE_SOURCE_OFF ? "AC Source Deactivated"
                                                           : "";
    set_text(19456, source);

    struct Column {
        int level;
        int first_id;
        int pre, run, post;  // the column's states
        const char* ready;   // its first label in state 1
        const char* name;
        const char* skipping;
        const char* post_text;
    };
    const Column columns[3] = {
        {VFLUCT_LEVEL_UN, 19459, 2, 3, 4, "Un Sequence Ready", "Un", "Skipping Un", "Post-test Interval"},
        {VFLUCT_LEVEL_MINUS, 19462, 6, 7, 8, "Un -10% Un Test Waiting", "Un -10% Un", "Skipping Un -10% Un",
         "Post-test Interval"},
        {VFLUCT_LEVEL_PLUS, 19465, 10, 11, 12, "Un +10% Un Test Waiting", "Un +10% Un", "Skipping Un +10% Un",
         "Pausing between phases"},
    };
    for (const Column& c : columns) {
        if (!selected(c.level)) {
            set_text(c.first_id, c.skipping);
            set_text(c.first_id + 1, "");
            set_text(c.first_id + 2, "");
            continue;
        }
        std::string first;
        if (s == VFLUCT_OFF) first = "Waiting for Source";
        else if (s < c.pre) first = c.ready;
        else if (s == c.pre) first = "Waiting For Test";
        else if (s == c.run) first = std::string(c.name) + " Test Begun";
        else first = std::string(c.name) + " Test Complete";
        set_text(c.first_id, first);
        const char* second = "";
        if (s == c.pre) second = c.level == VFLUCT_LEVEL_PLUS ? "Pre-test interval" : "Pre-test Interval";
        else if (s == c.run) second = "Sequence Running for";
        else if (s == c.post) second = c.post_text;
        else if (s > c.post) second = "Sequence Ended";
        set_text(c.first_id + 1, second);
        const int finished_from = c.level == VFLUCT_LEVEL_PLUS ? VFLUCT_COMPLETE : c.post;
        set_text(c.first_id + 2, s >= finished_from ? "Testing Finished" : "");
    }
    const char* title = title_text(s);
    set_text(19468, g_vfluct_three_phase && s > VFLUCT_READY && s < VFLUCT_COMPLETE ? dips_printf(title, g_vfluct_phase + 1)
                                                                                     : std::string(title));
    source_window_show_output(19455);
}

namespace {

// A level's sequence uploaded and started; false when the source went away.
bool play(int level) { return upload(level) && sequence_start(); }

// One step of the run from this state; false when the source went away in it.
bool step_from(HWND window, int state) {
    const double un = g_vfluct_settings.nominal_voltage;
    switch (state) {
    case VFLUCT_READY:
        g_source_watch.start(window);
        if (!selected(VFLUCT_LEVEL_UN)) {
            g_vfluct_state = VFLUCT_UN_POST;
            step_at_once(window);
            return true;
        }
        if (!play(VFLUCT_LEVEL_UN)) return false;
        g_vfluct_state = VFLUCT_UN_RUNNING;
        Sleep(kFirstUnSettleMs);
        arm(window, kFirstUnRunMs);
        return true;
    case VFLUCT_UN_PRE:
        // A level left out is not played, on a later phase either.
        if (!selected(VFLUCT_LEVEL_UN)) {
            g_vfluct_state = VFLUCT_UN_POST;
            step_at_once(window);
            return true;
        }
        if (!play(VFLUCT_LEVEL_UN)) return false;
        g_vfluct_state = VFLUCT_UN_RUNNING;
        arm(window, kSequenceRunMs);
        return true;
    case VFLUCT_UN_RUNNING:
        if (!source_sequence_stop() || !level_setup(un)) return false;
        g_vfluct_state = VFLUCT_UN_POST;
        arm_or_at_once(window, selected(VFLUCT_LEVEL_MINUS) || selected(VFLUCT_LEVEL_PLUS));
        return true;
    case VFLUCT_UN_POST:
        if (!selected(VFLUCT_LEVEL_MINUS)) {
            g_vfluct_state = VFLUCT_MINUS_POST;
            step_at_once(window);
            return true;
        }
        if (!level_setup(0.9 * un) || !upload(VFLUCT_LEVEL_MINUS)) return false;
        g_vfluct_state = VFLUCT_MINUS_PRE;
        arm_or_at_once(window, selected(VFLUCT_LEVEL_UN));
        return true;
    case VFLUCT_MINUS_PRE:
        if (!sequence_start()) return false;
        g_vfluct_state = VFLUCT_MINUS_RUNNING;
        arm(window, kSequenceRunMs);
        return true;
    case VFLUCT_MINUS_RUNNING:
        if (!source_sequence_stop() || !level_setup(un)) return false;
        g_vfluct_state = VFLUCT_MINUS_POST;
        arm_or_at_once(window, selected(VFLUCT_LEVEL_PLUS));
        return true;
    case VFLUCT_MINUS_POST:
        if (!selected(VFLUCT_LEVEL_PLUS)) return end_of_phase();
        if (!level_setup(1.1 * un) || !upload(VFLUCT_LEVEL_PLUS)) return false;
        g_vfluct_state = VFLUCT_PLUS_PRE;
        arm_or_at_once(window, selected(VFLUCT_LEVEL_UN) || selected(VFLUCT_LEVEL_MINUS));
        return true;
    case VFLUCT_PLUS_PRE:
        if (!sequence_start()) return false;
        g_vfluct_state = VFLUCT_PLUS_RUNNING;
        arm(window, kSequenceRunMs);
        return true;
    case VFLUCT_PLUS_RUNNING: return source_sequence_stop() && end_of_phase();
    case VFLUCT_BETWEEN_PHASES:
        g_vfluct_state = VFLUCT_UN_PRE;
        arm_or_at_once(window, selected(VFLUCT_LEVEL_UN));
        return true;
    default: return true;
    }
}

}  // namespace

void vfluct_step(HWND window, LPARAM lparam) {
    const int state = g_vfluct_state;
    const bool begin = state == VFLUCT_READY && lparam == 0 && source_ready_for_run();
    if (!begin && (lparam == 0 || lparam != g_awaited_step)) return;
    g_awaited_step = 0;
    g_vfluct_step_timer = 0;
    if (!step_from(window, state)) run_lost(window);
    vfluct_status_update(false);
    vfluct_controls_refresh();
}

void vfluct_check_source(HWND window) {
    if (!running(g_vfluct_state) || source_window_check(true)) return;
    run_lost(window);
    vfluct_status_update(false);
    vfluct_controls_refresh();
}

void vfluct_countdown_show(std::int64_t remaining_ms) {
    const int s = g_vfluct_state;
    int id = 0;
    if (s >= VFLUCT_UN_PRE && s <= VFLUCT_UN_POST) id = 19461;
    else if (s >= VFLUCT_MINUS_PRE && s <= VFLUCT_MINUS_POST) id = 19464;
    else if (s >= VFLUCT_PLUS_PRE && s <= VFLUCT_BETWEEN_PHASES) id = 19467;
    if (id != 0 && g_vfluct_step_timer != 0) source_window_time_left(id, remaining_ms);
}

void vfluct_run_cancel() {
    remove_step();
    g_source_watch.stop();
    g_vfluct_state = source_ready_for_run() ? VFLUCT_READY : VFLUCT_OFF;
    source_sequence_stop();
}

void vfluct_start_source() {
    // A run cancelled at another level left the source there: the output comes on at Un.
    source_switch_on(
        [] {
            source_window_select_phases(g_vfluct_three_phase);
            return vfluct_source_setup(g_vfluct_settings.nominal_voltage);
        },
        true);
    // A source that is gone, or an output not confirmed on, has had its say in a message: the
    // test still waits.
    if (source_lost() || !source_ready_for_run()) {
        comms_open_close(LINK_CLOSE, &g_source_link);
        vfluct_status_update(true);
        vfluct_controls_refresh();
        return;
    }
    g_vfluct_state = VFLUCT_READY;
    vfluct_status_update(false);
    vfluct_controls_refresh();
}

void vfluct_stop_source() {
    remove_step();
    g_source_watch.stop();
    // A sequence left repeating would play again as soon as the output is next switched on.
    if (source_connected() && running(g_vfluct_state)) source_sequence_stop();
    if (source_connected()) source_output_off(false);
    comms_open_close(LINK_CLOSE, &g_source_link);
    if (g_vfluct_state == VFLUCT_COMPLETE) {
        g_vfluct_state = VFLUCT_COMPLETE_SOURCE_OFF;
    } else if (g_vfluct_state < VFLUCT_COMPLETE) {
        g_vfluct_state = VFLUCT_OFF;
        vfluct_run_reset();
    }
    vfluct_status_update(false);
    vfluct_test_page_fill();
    vfluct_controls_refresh();
}

void vfluct_run_button(HWND window) {
    const int s = g_vfluct_state;
    if (s == VFLUCT_READY) {
        g_test_date = g_run_dates.begin(0);
        SendMessageA(window, WM_COMMAND, VFLUCT_CMD_STEP, 0);
        return;
    }
    if (s >= VFLUCT_COMPLETE) {
        vfluct_run_reset();
        vfluct_status_update(true);
    } else if (s >= VFLUCT_UN_PRE) {
        vfluct_run_cancel();
        vfluct_status_update(true);
    }
    vfluct_test_page_fill();
    vfluct_controls_refresh();
}
