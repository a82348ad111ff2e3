// The harmonics and interharmonics immunity test window: its pages, the state of the stage on
// the current stage page, and the run state the stage engines share.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "app/dates.h"
#include "immunity/ih_settings.h"
#include "platform/winapi.h"

// Commands of the timer services and the stage threads.
inline constexpr int IH_CMD_PHASE_EXPIRED = 1069;
inline constexpr int IH_CMD_PROGRESS = 1046;
inline constexpr int IH_CMD_STEP = 1170;
inline constexpr int IH_CMD_STEP_PROGRESS = 1171;
// Each new step timer takes the other of the two step commands, so a late fire of a removed
// timer is told apart from the current one's.
inline constexpr int IH_CMD_STEP_OTHER = 1172;
// The window's own turn to ask the source whether it is still there while a stage runs.
inline constexpr int IH_CMD_SOURCE_CHECK = 1173;
inline constexpr int IH_SAVE_SETUP_DIALOG = 210;

enum IhPage : int {
    IH_PAGE_EUT_SETUP = 0,
    IH_PAGE_LEVELS = 1,
    IH_PAGE_HARMONIC_LEVELS = 2,
    IH_PAGE_SCHEDULE = 3,
    IH_PAGE_FLAT_CURVE = 4,
    IH_PAGE_SWEEP = 5,
    IH_PAGE_INDIVIDUAL = 6,
    IH_PAGE_MEISTER = 7,
};

struct IhSweepCursor {
    double frequency = 0.0;
    double range_start = 0.0;
    double range_end = 0.0;
    double step = 0.0;
    double sweep_end = 0.0;
    double voltage = 0.0;
};

struct IhHarmonicCursor {
    double display_frequency = 0.0;
    double frequency = 0.0;
    std::int32_t order = 0;
    std::int32_t first_order = 2;
    std::int32_t last_order = 40;
    std::int32_t next_order = 0;
    double level = 0.0;
    double phase = 0.0;
    double staged_frequency = 0.0;
    double next_level = 0.0;
    double next_phase = 0.0;
};

extern int g_ih_page;
// Read by the order thread while it waits, so kept atomic; written on the window's thread only.
extern std::atomic<int> g_ih_stage_state;
extern int g_ih_status_shown;
extern std::int32_t g_ih_phase_timer;
extern std::int32_t g_ih_step_timer;
extern IhSweepCursor g_ih_sweep;
extern IhHarmonicCursor g_ih_harmonic;

// The entry from the wizard's step 8; false only when the engineer cancels the reconnection.
bool ih_open();
LRESULT ih_on_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void ih_close(HWND window);

// Pages and layout.
void ih_show_page(int page);
void ih_page_step(bool forward);
void ih_layout();
void ih_status_refresh(bool force);
void ih_status_flat_curve(int s);
void ih_status_sweep(int s);
void ih_status_harmonics(int s);
void ih_status_meister(int s);
void ih_sync_stage_boxes();
bool ih_validate();
bool ih_read_level_settings();
bool ih_read_harmonic_levels();
void ih_show_flat_curve_ratio(double level);
// A level tick box: its level field shows the stored level and becomes editable, or "N/A";
// false for any other control.
bool ih_level_box_clicked(int id);
// The superimposed voltage of the Meister curve's current step: in its two upper ranges the
// level falls with the frequency.
double ih_meister_voltage();
// The first state at which the stage of a stage page has ended, and the state it shows when
// entered with a result.
int ih_finished_threshold(int page);
int ih_finished_state(int page);
// The stage record of a stage page (4 to 7).
ImmunityStage& ih_page_stage(int page);
bool ih_is_stage_page(int page);
bool ih_three_phase_kind();
// The phases the source's sequences act on, for this kind (link held); false when it did not go out.
bool ih_select_phases();

// Template box.
void ih_template_list();
bool ih_template_read();
void ih_template_delete();
INT_PTR CALLBACK ih_save_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Time texts of the stage pages.
std::string ih_countdown_text(std::int64_t ms_left);

// Stage engines (on 1069), steps (on 1170) and displays (1046, 1171), by stage page. source is
// the 1069's value: a one-shot timer's entry id, a start thread's negative launch number, or 0.
void ih_stage_engine(HWND window, std::int64_t source);
void ih_step(HWND window, int command);
void ih_show_time(std::int64_t lparam);
void ih_show_step_progress(std::int64_t lparam);
// A running stage's check that the source is still there; a lost source stops the stage.
void ih_check_source(HWND window);
// Starts the start thread of the current stage page's first or second part.
void ih_start_first_part(HWND window);
void ih_start_second_part(HWND window);
// Removes both timer entries of the run state; the clear form also forgets their ids, so a late
// fire of either is ignored.
void ih_stop_timers();
void ih_clear_timers();
// A start thread still running is no longer waited for: its 1069 is ignored.
void ih_forget_start();
// Waits for any start or order thread of the window to end (close and tests).
void ih_join_threads();
bool ih_start_pending();
void ih_send_mode_gen();
void ih_send_overswing_end();
void ih_end_harmonic_part();
// quiet: no box on failure (worker threads; the engine tells the engineer).
bool ih_source_setup(bool quiet = false);
// Entering a stage page sets the source up again.
void ih_stage_entry_setup();
// The test's date is the start of its first stage run that still counts: one running or one
// judged. A cleared, cancelled or stopped run takes its date with it. Sync brings g_test_date up
// to date with the stages; forget starts a test with no run of its own, its stages judged already
// (a test opened from its file) dated `stored`.
void ih_test_date_sync();
void ih_test_dates_forget(const TestDate& stored);
// The harmonic part's cursor as the order thread last left it.
IhHarmonicCursor ih_harmonic_snapshot();
