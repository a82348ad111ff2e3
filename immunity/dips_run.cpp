// The voltage dips window's commands: page moves, configurations, the Schedule, and the run of
// an event (three repetitions per phase) with Run All, its keys and countdowns.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/dates.h"
#include "app/focus_nav.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_setup.h"
#include "export/export_job.h"
#include "export/text_exports.h"
#include "files/immunity_file.h"
#include "immunity/dips_config.h"
#include "immunity/dips_source_watch.h"
#include "immunity/dips_window.h"
#include "immunity/dips_window_internal.h"
#include "immunity/run_dates.h"
#include "resources/resource_ids.h"
#include "testrun/export_dialogs.h"

// Drives an event's run as a state machine stepped by one-shot timers. A button or Run All puts
// the run into state 1, each timed phase arms a timer, and its expiry comes back as
// DIPS_CMD_PHASE_EXPIRED, which on_phase_expired turns into the next state. The run state, timer
// handle, configuration and event indexes and phase step are shared globals, so a step sets the
// indexes before it calls helpers that read the current configuration or event. A lost source or a
// cancel stops the timer and returns the run to a rest state.
int g_dips_run_state = 0;
bool g_dips_run_all = false;
// Handle of the pending one-shot, 0 when no phase is being timed. The expiry command carries the
// same handle, which is how a late one is told from the current one.
std::int32_t g_dips_timer = 0;
RunAllSettings g_run_all_settings;

using namespace dips_ui;

namespace {

// Overwrites the stored handle without removing the old entry, so the previous phase must have
// expired or been stopped before this is called.
void arm(HWND window, double ms) {
    g_dips_timer = timer_oneshot_add_progress(timer_oneshot_service(), ms, window, DIPS_CMD_PHASE_EXPIRED, window,
                                              DIPS_CMD_PROGRESS, true, false);
}

// Sounds belong to Run All; a run by hand is silent even with the setting on. SND_ASYNC returns at
// once, so a sound does not hold up the phase that is armed after it.
void play(bool wanted, int sound) {
    if (g_dips_run_all && wanted) PlaySoundA(MAKEINTRESOURCEA(sound), g_hinstance, SND_RESOURCE | SND_ASYNC);
}

// The first step comes from the current configuration, so a change of configuration index has to
// be made before this call.
void reset_phase_step() { g_dips_phase_step = dips_first_phase_step(dips_current_config()); }

// Gives a writable verdict even when no event is selected: callers may assign without checking the
// index, and the write then lands in a dummy.
int& current_verdict() {
    static int none = 0;
    DipsConfig& c = dips_current_config();
    // The dummy is zeroed at each such call, so a verdict written to it earlier reads back as 0.
    if (g_dips_event_index < 0 || g_dips_event_index >= DIPS_EVENT_ROWS) return none = 0;
    return c.verdict[g_dips_event_index];
}

// Each event's run is kept by its configuration and row; it counts while it plays and once the
// event is judged.
int run_key(int config, int row) { return config * DIPS_EVENT_ROWS + row; }

// Splits the key that run_key built: the quotient is the configuration, the remainder the row. A
// key of a configuration since removed from the end of the list does not count.
bool event_run_counts(int key) {
    const auto config = static_cast<std::size_t>(key / DIPS_EVENT_ROWS);
    const int row = key % DIPS_EVENT_ROWS;
    if (config >= g_dips_configs.size()) return false;
    if (g_dips_configs[config].verdict[row] != 0) return true;
    const int state = g_dips_run_state;
    // States 2 to 8 are the pauses and repetitions of a run in progress. From state 9 on the event
    // already has a verdict and was accepted above.
    return key == run_key(g_dips_config_index, g_dips_event_index) && state >= 2 && state <= 8;
}

// The number of keys is asked through a function because configurations are added and removed
// while the window is in use.
ImmunityRunDates g_event_run_dates([] { return static_cast<int>(g_dips_configs.size()) * DIPS_EVENT_ROWS; },
                                   event_run_counts);

void refresh(bool force) {
    dips_status_refresh(force);
    dips_show_page();
}

void repaint_indicator() { InvalidateRect(ctl(18297), nullptr, TRUE); }

// The rest state of the current event: 10 with a verdict, else 1 while the output is confirmed
// on with the source's whole set-up, else 0.
void state_for_event() {
    g_dips_run_state = current_verdict() != 0 ? 10 : (source_ready_for_run() ? 1 : 0);
}

// The source went away during a run: the run ends where it is, the event in progress gets no
// verdict and those given stay. The message's try to stop the source leaves its output unknown,
// so the run begins again only after Start Source has set the source up and switched it on.
void stop_for_lost_link(HWND window) {
    // Stopped before the message goes up, so that no phase expires and plays to the missing source
    // behind it.
    dips_stop_timer();
    g_dips_run_all = false;
    reset_phase_step();
    source_lost_message(window, "the test sequence has been stopped.", kSourceStopCommands, [] {
        state_for_event();
        refresh(true);
        repaint_indicator();
    });
}

// A step that plays an event goes only to a source whose output was confirmed on since its last
// whole set-up; otherwise the run waits for Start Source.
bool refuse_play_without_output() {
    if (source_ready_for_run()) return false;
    dips_stop_timer();
    g_dips_run_all = false;
    reset_phase_step();
    state_for_event();
    refresh(true);
    return true;
}

// Uploads the current event; false (after stopping the run) when the source is gone.
bool program_source(HWND window) {
    if (dips_source_watch::exchange(dips_program_source)) return true;
    stop_for_lost_link(window);
    return false;
}

// On failure stop_for_lost_link has already dealt with the run, so a caller must leave at once and
// not write the next state over the rest state.
bool start_repetition(HWND window) {
    const bool there = dips_source_watch::exchange([] {
        if (source_send("sequence,start\n")) source_send("sequence,start\n");
    });
    if (!there) {
        stop_for_lost_link(window);
        return false;
    }
    play(g_run_all_settings.sound_event_start, resources::ids::sound_event_start);
    // The end of a repetition is timed here from the event's run length; the state machine moves
    // on when this timer expires, not on an answer from the source.
    arm(window, dips_run_length_ms(dips_current_config(), dips_current_event()));
    return true;
}

// A hold's check, asked for by its progress ticks: only while a timed phase is pending.
void on_source_check(HWND window) {
    // The check was posted, so the phase may have ended or been cancelled before it is handled; a
    // zero handle shows that.
    if (!IsWindowVisible(window) || g_dips_timer == 0) return;
    if (!dips_source_watch::exchange([] {})) stop_for_lost_link(window);
}

// Closes an event within Run All. With another event pending in this configuration a timer leads
// on to it. Otherwise no timer is armed, and state 11 waits for a key, handled in dips_on_key,
// before the source's supply may change.
void run_all_event_complete() {
    const DipsConfig& c = dips_current_config();
    if (dips_next_pending_event(c, g_dips_event_index) >= 0) {
        reset_phase_step();
        play(g_run_all_settings.sound_test_end, resources::ids::sound_test_end);
        arm(ui_dips_window(), g_run_all_settings.pause_between_tests_ms);
    } else {
        const int next = dips_next_pending_config(g_dips_config_index);
        play(g_run_all_settings.sound_configuration_change,
             next >= 0 ? resources::ids::sound_configuration_change : resources::ids::sound_all_done);
        // Nothing is left to run, so the mode ends here, but state 11 stays and the next key takes
        // the user to the Schedule.
        if (next < 0) g_dips_run_all = false;
    }
    current_verdict() = 1;
    g_dips_run_state = 11;
    refresh(false);
    // Puts the focus on the verdict box, so the event can be judged while the run waits.
    SetFocus(ctl(18302));
}

void run_all_next_event(HWND window) {
    const int found = dips_next_pending_event(dips_current_config(), g_dips_event_index);
    play(g_run_all_settings.sound_sequence_change, resources::ids::sound_sequence_change);
    if (found >= 0) {
        reset_phase_step();
        g_dips_event_index = found;
        // The command sent below is handled before SendMessageA returns, and reads both the event
        // index and this state. They must be set first, or the old event would be run or nothing
        // started.
        g_dips_run_state = 1;
        dips_status_refresh(false);
        SendMessageA(window, WM_COMMAND, DIPS_CMD_PHASE_EXPIRED, 0);
    } else {
        g_dips_run_state = 10;
        dips_status_refresh(false);
    }
}

// Moves the run on by one phase. States 2, 4 and 6 are the pauses before the three repetitions, 3,
// 5 and 7 the repetitions, 8 the pause between phases, 9 a finished event and 11 Run All's wait
// after one. An entry of 0 means the code sent the command itself to go on without a timer.
void on_phase_expired(HWND window, LPARAM entry) {
    // A closed window runs nothing; a removed phase's late command is not the pending one.
    if (!IsWindowVisible(window)) return;
    if (entry != 0 && static_cast<std::int32_t>(entry) != g_dips_timer) return;
    // The one-shot is spent. Clearing the handle before the next phase is armed keeps
    // dips_stop_timer from removing an old entry if this step fails.
    if (entry != 0) g_dips_timer = 0;
    const int state = g_dips_run_state;
    // These are the states whose step leads to sending something to the source. The others end a
    // repetition or an event; state 11 goes on through state 1 and is checked there.
    const bool plays = state == 1 || state == 2 || state == 4 || state == 6 || state == 8;
    if (plays && refuse_play_without_output()) return;
    const DipsConfig& c = dips_current_config();
    switch (state) {
    case 1:
        dips_run_begins();
        // A failed upload has already stopped the run, so neither the pause is armed nor the state
        // set to 2.
        if (g_dips_run_all && !program_source(window)) return;
        arm(window, g_run_all_settings.pause_between_events_ms);
        g_dips_run_state = 2;
        break;
    case 2:
    case 4:
    case 6:
        if (!start_repetition(window)) return;
        // The repetition's state follows its pause: 2 gives 3, 4 gives 5, 6 gives 7.
        g_dips_run_state = state + 1;
        break;
    case 3:
    case 5:
        play(g_run_all_settings.sound_event_end, resources::ids::sound_event_end);
        arm(window, g_run_all_settings.pause_between_events_ms);
        g_dips_run_state = state + 1;
        break;
    case 7:
        // A dip on a three-phase set-up repeats the three repetitions for each phase step. If the
        // steps ran from 0 to 2, states 2 to 7 would be passed three times, for nine repetitions.
        // Other events finish after the first three.
        if (g_dips_three_phase && dips_is_dip(dips_current_event().type) &&
            g_dips_phase_step < dips_last_phase_step(c)) {
            arm(window, g_run_all_settings.pause_between_phases_ms);
            g_dips_run_state = 8;
            break;
        }
        // A finished event gets verdict 1 until the user judges it, which also marks its run date
        // as counting.
        current_verdict() = 1;
        g_dips_run_state = 9;
        if (g_dips_run_all) {
            play(g_run_all_settings.sound_event_end, resources::ids::sound_event_end);
            // Handled at once as state 9, so the state must already be set. When it returns, the
            // state is normally 11, and nothing after it here may set the state again.
            SendMessageA(window, WM_COMMAND, DIPS_CMD_PHASE_EXPIRED, 0);
        }
        break;
    case 8:
        // Raised before the upload, because dips_program_source builds its commands from this
        // step. Going back to state 2 then starts three fresh repetitions.
        ++g_dips_phase_step;
        if (!program_source(window)) return;
        arm(window, g_run_all_settings.pause_between_events_ms);
        g_dips_run_state = 2;
        break;
    case 9:
        if (g_dips_run_all) run_all_event_complete();
        break;
    case 11: run_all_next_event(window); break;
    default: break;
    }
    refresh(false);
}

void on_progress(HWND window, LPARAM lparam) {
    if (!IsWindowVisible(window)) return;
    // The tick is sent by the timer service, which waits for it: the check runs from the queue.
    if (g_dips_timer != 0 && dips_source_watch::check_due())
        PostMessageA(window, WM_COMMAND, DIPS_CMD_SOURCE_CHECK, 0);
    // The remaining milliseconds travel in the low 32 bits as a signed number. A tick that arrives
    // past the end is negative and is shown as zero.
    const std::int32_t remaining = static_cast<std::int32_t>(static_cast<std::uint32_t>(lparam));
    const std::uint64_t ms = static_cast<std::uint64_t>(std::max<std::int32_t>(remaining, 0));
    DateTime parts{};
    ms_to_datetime(&parts, &ms, false);
    std::string left;
    fmt_time_record(left, parts, 0x213);
    const int state = g_dips_run_state;
    // An event of one second or less gets no countdown while it plays; its text is cleared
    // instead.
    const bool long_event = dips_own_length_ms(dips_current_config(), dips_current_event()) > 1000;
    switch (state) {
    case 2:
    case 4:
    // Halving gives the repetition number: states 2, 4 and 6 give 1, 2 and 3. Below, 3, 5 and 7
    // give the same numbers, since integer division drops the remainder.
    case 6: set_text(18300, dips_printf("Time until Event %d starts: %s", state / 2, left.c_str())); break;
    case 3:
    case 5:
    case 7:
        set_text(18300, long_event ? dips_printf("Time until Event %d completes: %s", state / 2, left.c_str()) : "");
        break;
    case 8: set_text(18300, dips_printf("Time until next phase: %s", left.c_str())); break;
    case 11:
        // With no event pending here, the run waits for a key and not for the clock, so no
        // countdown is written.
        if (dips_next_pending_event(dips_current_config(), g_dips_event_index) >= 0)
            set_text(18300, dips_printf("Time until sequence changes: %s", left.c_str()));
        break;
    default: break;
    }
    refresh(false);
}

// A page's pause box read for a start by hand: within its bounds it is stored in `pause` and
// the box shows the pause the run takes; refused, it says so and gives way to the pause stored.
bool take_page_pause(HWND window, int id, const DipsPauseRule& rule, std::int32_t& pause) {
    const std::string typed = text_of(id, 127);
    const std::optional<int> ms = dips_pause_ms(typed, rule);
    if (!ms) {
        message(window, rule.refusal, "", MB_OK);
        set_text(id, pause_text(pause));
        return false;
    }
    pause = *ms;
    set_text(id, pause_shown(typed, pause));
    return true;
}

// One button with a meaning for each state: 1 starts the event, 9 and up outside Run All clears
// the result for a repeat, and 2 and up otherwise cancels. State 0 does nothing.
LRESULT on_run_button(HWND window) {
    const int state = g_dips_run_state;
    if (state == 1 && refuse_play_without_output()) return 0;
    if (state == 1) {
        // Run All keeps the pauses from its settings; the page's boxes are read for a start by
        // hand only.
        if (!g_dips_run_all) {
            // Both are checked before either is stored.
            std::int32_t events = g_run_all_settings.pause_between_events_ms;
            std::int32_t phases = g_run_all_settings.pause_between_phases_ms;
            if (!take_page_pause(window, 18276, kPauseBetweenEvents, events)) return 1;
            if (!take_page_pause(window, 18279, kPauseBetweenPhases, phases)) return 1;
            g_run_all_settings.pause_between_events_ms = events;
            g_run_all_settings.pause_between_phases_ms = phases;
        }
        dips_run_begins();
        // The upload comes before state 2 and the first timer, so a lost source leaves no pause
        // pending for an event that was never programmed.
        if (!program_source(window)) return 0;
        g_dips_run_state = 2;
        // The first pause is armed here, on the window's thread, so Cancel always finds it.
        arm(window, g_run_all_settings.pause_between_events_ms);
        refresh(false);
        return 0;
    }
    // Takes the verdict and its note away together and goes back to state 1, so the next press
    // runs the same event again.
    if (state >= 9 && !g_dips_run_all) {
        current_verdict() = 0;
        DipsConfig& c = dips_current_config();
        if (g_dips_event_index >= 0 && g_dips_event_index < DIPS_EVENT_ROWS) c.event_notes[g_dips_event_index][0] = '\0';
        g_dips_run_state = 1;
        reset_phase_step();
        g_dips_run_all = false;
        refresh(false);
        return 0;
    }
    if (state >= 2) {
        dips_stop_timer();
        // The event has already finished, so there is nothing to stop at the source: Run All ends
        // and the verdict stays.
        if (state >= 9) {
            g_dips_run_state = 10;
        } else {
            // The stop needs a link of its own, opened and closed around it. Its result is kept
            // until the link is closed, because the lost-source handling follows only then.
            comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
            const bool stopped = source_send("stop;stop\n");
            comms_open_close(LINK_CLOSE, &g_source_link);
            g_dips_run_state = 1;
            reset_phase_step();
            if (!stopped) {
                stop_for_lost_link(window);
                return 0;
            }
        }
        g_dips_run_all = false;
        refresh(false);
    }
    return 0;
}

// The source output change question; true to go on (Yes, or no question needed).
bool confirm_output_change(HWND window, const DipsConfig& from, const DipsConfig& to, const char* caption,
                           bool only_when_on) {
    const bool differs = from.frequency != to.frequency || from.nominal_voltage != to.nominal_voltage;
    if (!differs || (only_when_on && !g_source_output_on)) return true;
    const std::string text = dips_printf(
        "The source's output needs to be changed for the next configuration from\n%0.2fV at %0.2fHz \nto\n%0.2fV at "
        "%0.2fHz \n\nContinue?",
        from.nominal_voltage, from.frequency, to.nominal_voltage, to.frequency);
    return message(window, text, caption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

// After a No the configuration index is left where it was, the output is switched off if the
// source is connected, and state 0 makes a new run wait for Start Source.
void refuse_output_change() {
    g_dips_run_state = 0;
    if (source_connected()) source_output_off(false);
    dips_schedule_fill();
    dips_show_page();
}

// Steps past either end of the list are ignored and leave a pending timer running. Returns 1 when
// the user refuses the output change, with the configuration unchanged.
LRESULT move_config(HWND window, int step) {
    const int target = g_dips_config_index + step;
    if (target < 0 || target >= static_cast<int>(g_dips_configs.size())) return 0;
    dips_stop_timer();
    const DipsConfig& from = dips_current_config();
    const DipsConfig& to = g_dips_configs[static_cast<std::size_t>(target)];
    const bool differs = from.frequency != to.frequency || from.nominal_voltage != to.nominal_voltage;
    if (g_source_output_on && differs) {
        if (!confirm_output_change(window, from, to, "Source Output Change", true)) {
            refuse_output_change();
            return 1;
        }
        // dips_source_setup reads the current configuration, so the index moves first; the other
        // way round would set the old supply up again.
        g_dips_config_index = target;
        dips_source_setup(false);
    } else {
        g_dips_config_index = target;
    }
    dips_schedule_fill();
    dips_show_page();
    return 0;
}

// The event of a Schedule row's buttons, or -1.
int event_of_row(int row) {
    const DipsConfig& c = dips_current_config();
    int counter = 0;
    for (int r = 0; r < 15; ++r) {
        bool heading = false;
        for (int h : g_dips_schedule_heading_rows)
            if (h != 0 && (r == h - 2 || r == h - 1)) heading = true;
        if (heading) continue;
        if (counter < DIPS_EVENT_ROWS && c.events[counter].type != DIPS_NONE) {
            if (r == row) return counter;
            ++counter;
        }
    }
    return -1;
}

void return_to_overview(HWND window, bool ask) {
    if (ask &&
        message(window, "Returning to the Overview screen will clear any results\nWould you like to return to Overview?",
                "Clear results", MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    if (source_connected()) source_output_off(false);
    dips_results_clear();
    // Run dates count through the verdicts, so they are opened afresh after the results have been
    // cleared.
    dips_run_dates_open({});
    g_dips_config_index = 0;
    g_dips_page = DIPS_PAGE_OVERVIEW;
    dips_overview_fill();
    dips_show_page();
}

// Verdict 1, given when an event finishes unjudged, is enough here; a row without an event is not
// looked at.
bool any_verdict() {
    for (const DipsConfig& c : g_dips_configs)
        for (int e = 0; e < DIPS_EVENT_ROWS; ++e)
            if (c.events[e].type != DIPS_NONE && c.verdict[e] != 0) return true;
    return false;
}

void export_results(HWND window) {
    if (!any_verdict()) {
        message(window, "No data to export, please complete a test before exporting", "No Data",
                MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Brings g_test_date up to date with the runs that still count, since the Excel and PDF
    // exports below are given it.
    dips_test_date_sync();
    for (int id : {18265, 18266, 18264, 18201, 18202}) enable(id, false);
    // These are the two sets of 15 buttons on the Schedule's rows, the same ids that
    // dips_on_command maps back to events.
    for (int id = 18234; id <= 18263; ++id) enable(id, false);
    const INT_PTR result =
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(IMMUNITY_EXPORT_DIALOG), window, dips_export_dlgproc, 0);
    switch (result) {
    case EXPORT_EXCEL: export_start_dips_excel(window, 0, g_test_date, g_export_options); break;
    case EXPORT_TEST_FILE: testfile_save_dips(g_export_path); break;
    case EXPORT_TEXT: export_dips_csv(g_export_path); break;
    case EXPORT_PDF: export_start_dips_pdf(window, g_export_path, g_test_date, g_export_options, 0); break;
    default: break;
    }
    dips_show_page();
}

void run_all(HWND window) {
    DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(DIPS_RUN_ALL_DIALOG), window, run_all_dlgproc, 0);
    // The page tells what came of the dialog: dips_run_all_prepare selects the sequence page and
    // state 1, so the command sent below begins the first event.
    if (g_dips_page == DIPS_PAGE_SEQUENCE) {
        dips_status_refresh(true);
        SendMessageA(window, WM_COMMAND, DIPS_CMD_PHASE_EXPIRED, 0);
    } else {
        dips_schedule_fill();
    }
    dips_show_page();
}

}  // namespace

std::optional<int> dips_pause_ms(const std::string& typed, const DipsPauseRule& rule) {
    const std::optional<int> ms = typed_pause_ms(typed);
    // The rule's bounds are in seconds and both are allowed: with 1 and 10, 1000 and 10000 ms pass
    // and 10001 ms is refused. Text that gives no pause is refused the same way.
    if (!ms || *ms < rule.min_s * 1000 || *ms > rule.max_s * 1000) return std::nullopt;
    return ms;
}

// May be called with nothing pending. Zeroing the handle also makes on_phase_expired drop an
// expiry that was already on its way.
void dips_stop_timer() {
    if (g_dips_timer != 0) timer_oneshot_remove(timer_oneshot_service(), g_dips_timer);
    g_dips_timer = 0;
}

void dips_run_dates_open(const TestDate& stored) {
    g_event_run_dates.open(stored);
    dips_test_date_sync();
}

void dips_run_begins() {
    g_test_date = g_event_run_dates.begin(run_key(g_dips_config_index, g_dips_event_index));
}

void dips_test_date_sync() { g_test_date = g_event_run_dates.sync(); }

void dips_run_all_prepare() {
    const DipsConfig& c = dips_current_config();
    g_dips_page = DIPS_PAGE_SEQUENCE;
    g_dips_run_state = 1;
    g_dips_phase_step = dips_first_phase_step(c);
    // Searching from -1 puts the first row in the search as well. If nothing is pending, the
    // selected event stays.
    const int first = dips_next_pending_event(c, -1);
    if (first >= 0) g_dips_event_index = first;
}

// Pass true when the caller already holds the link open. The three amplitudes get the same nominal
// voltage, whether or not the window is set to three-phase.
bool dips_source_setup(bool link_open) {
    const DipsConfig& c = dips_current_config();
    SourceApplyRequest request;
    request.member = SourceApplyMember::dips;
    request.frequency_hz = c.frequency;
    request.amplitude[0] = request.amplitude[1] = request.amplitude[2] = c.nominal_voltage;
    request.window_three_phase = g_dips_three_phase;
    request.link_held = link_open;
    return source_apply_and_verify(request);
}

void dips_output_on() {
    // A loaded test never passed the Overview's set-up: the configuration's supply goes first.
    source_switch_on(
        [] {
            source_send("mode,gen\n");
            return dips_source_setup(true);
        },
        false);
}

void dips_program_source() {
    const DipsProgram program =
        dips_program_commands(dips_current_config(), dips_current_event(), g_dips_phase_step, g_dips_three_phase);
    for (std::size_t i = 0; i < program.commands.size(); ++i) {
        if (!source_send(program.commands[i].c_str())) return;  // a lost link takes no more
        // Some commands ask for a 100 ms wait after them before the next is sent.
        if (program.pause_after[i]) device_pause(100);
    }
}

LRESULT dips_on_key(HWND window, int key) {
    if (key == VK_ESCAPE) {
        g_dips_run_all = false;
        dips_stop_timer();
        refresh(false);
        return 0;
    }
    // Beyond Escape, a key matters only in state 11 with this configuration finished. While
    // another of its events is pending, the timer moves the run on and the key is ignored.
    if (g_dips_run_state != 11) return 0;
    if (dips_next_pending_event(dips_current_config(), g_dips_event_index) >= 0) return 0;
    const int next = dips_next_pending_config(g_dips_config_index);
    if (next < 0) {
        dips_stop_timer();
        g_dips_page = DIPS_PAGE_SCHEDULE;
        g_dips_run_all = false;
        dips_schedule_fill();
        dips_show_page();
        return 0;
    }
    dips_stop_timer();
    const DipsConfig& target = g_dips_configs[static_cast<std::size_t>(next)];
    const bool differs = dips_current_config().frequency != target.frequency ||
                         dips_current_config().nominal_voltage != target.nominal_voltage;
    if (differs) {
        if (!confirm_output_change(window, dips_current_config(), target, "Source Ouput Change", false)) {
            refuse_output_change();
            return 1;
        }
        // Set before the set-up, which reads the new configuration. The assignment after this
        // block serves the case where the supply stays the same.
        g_dips_config_index = next;
        dips_source_setup(false);
    }
    g_dips_config_index = next;
    reset_phase_step();
    g_dips_event_index = dips_next_pending_event(dips_current_config(), -1);
    // Has to be in place before the command below. If the set-up did not leave the output
    // confirmed on, on_phase_expired refuses state 1 and ends Run All there.
    g_dips_run_state = 1;
    dips_status_refresh(false);
    SendMessageA(window, WM_COMMAND, DIPS_CMD_PHASE_EXPIRED, 0);
    dips_show_page();
    return 0;
}

void dips_on_char(char key) {
    // Keys judge an event only after it has finished, so a stray key during a repetition cannot
    // give a verdict.
    if (g_dips_run_state != 10 && g_dips_run_state != 11) return;
    switch (key) {
    case 'P':
    case 'p': current_verdict() = 2; break;
    case 'F':
    case 'f': current_verdict() = 3; break;
    case 'U':
    case 'u': current_verdict() = 1; break;
    default: break;
    }
    const int verdict = current_verdict();
    // The box counts from 0 and verdicts from 1: P stores 2 and selects entry 1. Without a
    // verdict, -1 clears the selection.
    SendMessageA(ctl(18302), CB_SETCURSEL, verdict > 0 ? static_cast<WPARAM>(verdict - 1) : static_cast<WPARAM>(-1), 0);
}

// A case that breaks out of the switch has the page shown again at the end; one that returns has
// done its own refresh or needs none.
LRESULT dips_on_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    switch (id) {
    case DIPS_CMD_FOCUS_NEXT: ui_focus_next_dips(false); return 0;
    case DIPS_CMD_FOCUS_PREVIOUS: ui_focus_next_dips(true); return 0;
    case DIPS_CMD_PHASE_EXPIRED: on_phase_expired(window, lparam); return 0;
    case DIPS_CMD_PROGRESS: on_progress(window, lparam); return 0;
    case DIPS_CMD_SOURCE_CHECK: on_source_check(window); return 0;
    case 18130:
    case 18131:
        g_dips_config_index = std::clamp(g_dips_config_index + (id == 18130 ? -1 : 1), 0,
                                         static_cast<int>(g_dips_configs.size()) - 1);
        dips_overview_fill();
        break;
    case 18153:
        g_dips_config_index = 0;
        g_dips_page = DIPS_PAGE_CONFIGURE;
        dips_configure_fill();
        break;
    case 18154:
        g_dips_config_index = 0;
        comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
        comms_send("mode,gen\n", &g_source_link);
        // The link is already open for the mode command, so true keeps the set-up on that link.
        dips_source_setup(true);
        comms_open_close(LINK_CLOSE, &g_source_link);
        g_dips_page = DIPS_PAGE_SCHEDULE;
        dips_schedule_fill();
        break;
    case 18155:
        dips_results_rewind();
        dips_run_dates_open({});
        dips_overview_fill();
        break;
    case 18156: PostMessageA(window, WM_CLOSE, 0, 0); return 0;
    case 18157:
        if (!dips_validate_config(window)) return 0;
        if (g_dips_config_index > 0) --g_dips_config_index;
        dips_configure_fill();
        break;
    case 18158: {
        if (!dips_validate_config(window)) return 0;
        // Going forward from the last configuration appends a default one: with three
        // configurations and index 2, a fourth is added and the index becomes 3.
        if (g_dips_config_index == static_cast<int>(g_dips_configs.size()) - 1) {
            DipsConfig copy;
            dips_config_defaults(copy, false);
            g_dips_configs.push_back(copy);
        }
        ++g_dips_config_index;
        dips_configure_fill();
        break;
    }
    case 18168:
    case 18169:
    case 18170:
    case 18171: break;
    case 18176:
        if (DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(DIPS_SEQUENCE_DIALOG), window, sequence_dlgproc, 0) == 1) {
            HWND list = ctl(18175);
            sequences_ini_list(list);
            const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
            if (count > 0) SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
        }
        break;
    case 18177: DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(DIPS_SEQUENCE_DIALOG), window, sequence_dlgproc, 1); break;
    case 18178: sequences_ini_delete(ctl(18175)); break;
    case 18195:
        // The last remaining configuration is kept, as the pages need a current one.
        if (g_dips_configs.size() >= 2) {
            dips_current_config();  // keeps the index inside the list
            g_dips_configs.erase(g_dips_configs.begin() + g_dips_config_index);
            // Removing index 2 of three selects index 1; removing index 0 stays at 0, which is now
            // the configuration that followed.
            if (g_dips_config_index > 0) --g_dips_config_index;
        }
        dips_configure_fill();
        break;
    case 18196:
        if (!dips_validate_config(window)) return 0;
        return_to_overview(window, false);
        return 0;
    case 18264: return_to_overview(window, true); return 0;
    case 18201: return move_config(window, -1);
    case 18202: return move_config(window, 1);
    case 18265: run_all(window); return 0;
    case 18266: export_results(window); return 0;
    case 18290:
        reset_phase_step();
        dips_output_on();
        // Only state 0 is raised to 1, so switching the source on does not hide the result of an
        // event already finished.
        if (g_dips_run_state < 1 && source_ready_for_run()) g_dips_run_state = 1;
        dips_status_refresh(true);
        dips_show_page();
        repaint_indicator();
        return 0;
    case 18291: return on_run_button(window);
    case 18292:
        dips_stop_timer();
        // A finished event keeps its result state; a run in progress falls back to 0 and waits for
        // Start Source, since the output goes off below.
        g_dips_run_state = g_dips_run_state >= 9 ? 10 : 0;
        reset_phase_step();
        g_dips_run_all = false;
        if (source_connected()) source_output_off(false);
        dips_status_refresh(true);
        dips_show_page();
        repaint_indicator();
        return 0;
    case 18293:
    case 18295: {
        const int target = g_dips_event_index + (id == 18293 ? -1 : 1);
        if (target < 0 || target >= DIPS_EVENT_ROWS) return 0;
        g_dips_event_index = target;
        reset_phase_step();
        // Reads the verdict of the newly selected event, so it must come after the index is
        // changed.
        state_for_event();
        g_dips_run_all = false;
        refresh(true);
        return 0;
    }
    case 18294:
        g_dips_run_all = false;
        dips_stop_timer();
        g_dips_page = DIPS_PAGE_SCHEDULE;
        dips_schedule_fill();
        break;
    case 18302:
        if (code == CBN_SELENDOK) {
            const LRESULT selected = SendMessageA(ctl(18302), CB_GETCURSEL, 0, 0);
            // Entries 0 to 2 are stored as verdicts 1 to 3, the same values the U, P and F keys
            // give.
            if (selected >= 0 && selected < 3) current_verdict() = static_cast<int>(selected) + 1;
        }
        return 0;
    case 18304:
        if (code == EN_CHANGE && g_dips_event_index >= 0 && g_dips_event_index < DIPS_EVENT_ROWS) {
            DipsConfig& c = dips_current_config();
            // The note is cut to the fixed size of its field and stays terminated, however long
            // the text in the box is.
            std::snprintf(c.event_notes[g_dips_event_index], IMMUNITY_NOTES_SIZE, "%s", text_of(18304, 127).c_str());
        }
        return 0;
    default:
        if (id >= 18234 && id <= 18248) {
            const int event = event_of_row(id - 18234);
            // A heading row or one below the last event has no event behind it, so its button does
            // nothing.
            if (event < 0) return 0;
            g_dips_event_index = event;
            reset_phase_step();
            g_dips_page = DIPS_PAGE_SEQUENCE;
            state_for_event();
            dips_status_refresh(true);
            break;
        }
        if (id >= 18249 && id <= 18263) {
            const int event = event_of_row(id - 18249);
            if (event < 0) return 0;
            DipsConfig& c = dips_current_config();
            // Clearing a row takes its note with the verdict and makes the event pending again;
            // the selected event does not change.
            c.verdict[event] = 0;
            c.event_notes[event][0] = '\0';
            dips_schedule_fill();
            break;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }
    dips_show_page();
    return 0;
}
