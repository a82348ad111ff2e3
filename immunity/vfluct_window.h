// The voltage fluctuation test window: the set-up page, the test page and the run that plays
// the staircase sequences at Un, Un - 10 % and Un + 10 % (on each phase of a three-phase test).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/dates.h"
#include "immunity/immunity_records.h"
#include "platform/winapi.h"

// Commands the window receives: the next step of the run and its countdown.
inline constexpr int VFLUCT_CMD_STEP = 1069;
inline constexpr int VFLUCT_CMD_COUNTDOWN = 1046;

enum VfluctRunState : int {
    VFLUCT_OFF = 0,
    VFLUCT_READY = 1,
    VFLUCT_UN_PRE = 2,
    VFLUCT_UN_RUNNING = 3,
    VFLUCT_UN_POST = 4,
    VFLUCT_MINUS_PRE = 6,
    VFLUCT_MINUS_RUNNING = 7,
    VFLUCT_MINUS_POST = 8,
    VFLUCT_PLUS_PRE = 10,
    VFLUCT_PLUS_RUNNING = 11,
    VFLUCT_BETWEEN_PHASES = 12,
    VFLUCT_COMPLETE = 13,
    VFLUCT_COMPLETE_SOURCE_OFF = 14,
};

// The levels in the record's order.
enum VfluctLevel : int { VFLUCT_LEVEL_UN = 0, VFLUCT_LEVEL_PLUS = 1, VFLUCT_LEVEL_MINUS = 2 };

// Depths of the set-up page: the standard's smallest, and the largest that keeps every step of
// a staircase above zero volts (the Un - 10 % level's deepest step is 0.9 Un less the depth).
inline constexpr double VFLUCT_MIN_DEPTH = 8.0;
inline constexpr double VFLUCT_MAX_DEPTH = 50.0;

extern int g_vfluct_page;
extern int g_vfluct_state;
extern std::int32_t g_vfluct_step_timer;
extern int g_vfluct_phase;
extern bool g_vfluct_three_phase;
extern int g_vfluct_shown_state;

// Values a file gave put back inside what the window can show and run.
void vfluct_settings_sanitise(VoltageFluctuationSettings& settings);

// One line of a staircase: the voltage and its length in half-periods.
struct VfluctStep {
    double volts = 0.0;
    int half_periods = 0;
};
std::vector<VfluctStep> vfluct_staircase(const VoltageFluctuationSettings& s, int level);
// The "sequen" lines that upload a level's staircase, in order.
std::vector<std::string> vfluct_upload_lines(const VoltageFluctuationSettings& s, int level);

// The entry from the wizard's step 12; false only when the engineer cancels the reconnection.
bool vfluct_open();
LRESULT vfluct_on_command(HWND window, WPARAM wparam, LPARAM lparam);
bool vfluct_validate();
void vfluct_class_preset();
void vfluct_next_or_back(bool next);
void vfluct_controls_refresh();
void vfluct_setup_page_fill();
void vfluct_setup_page_load();
void vfluct_test_page_enter();
void vfluct_test_page_fill();
void vfluct_export(HWND window);
// The source programmed to this voltage at the test's frequency, read back.
bool vfluct_source_setup(double volts);

// The run.
// The test's date is the start of its run while that run plays or is judged. A test opens with no
// run of its own, its result judged already (a test opened from its file) dated `stored`.
void vfluct_run_dates_open(const TestDate& stored);
void vfluct_test_date_sync();
void vfluct_run_reset();
void vfluct_status_update(bool force);
void vfluct_status_refresh(int state);
void vfluct_step(HWND window, LPARAM lparam);
void vfluct_countdown_show(std::int64_t remaining_ms);
void vfluct_start_source();
void vfluct_stop_source();
void vfluct_run_button(HWND window);
// Ends a run under way: its pending step removed, the source's sequence stopped.
void vfluct_run_cancel();
// The run's periodic check of its source (SOURCE_CMD_CHECK).
void vfluct_check_source(HWND window);
