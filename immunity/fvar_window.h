// The frequency variation test window: the set-up page, the test page and the run that takes
// the AC source through its frequency ramps, holds and intervals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/dates.h"
#include "immunity/immunity_records.h"
#include "platform/winapi.h"

// Commands the window receives: begin and end of the run, the next step, the ramp poll's tick
// and the step countdown.
inline constexpr int FVAR_CMD_BEGIN_END = 1069;
inline constexpr int FVAR_CMD_NEXT_STEP = 1170;
inline constexpr int FVAR_CMD_POLL = 1046;
inline constexpr int FVAR_CMD_TIME_LEFT = 1171;

enum FvarRunState : int {
    FVAR_WAITING_FOR_SOURCE = 0,
    FVAR_READY = 1,
    FVAR_RUNNING = 2,
    FVAR_COMPLETE = 3,
    FVAR_COMPLETE_SOURCE_OFF = 4,
};

enum FvarStepKind : int {
    FVAR_RAMP_UP = 0,
    FVAR_HOLD_UP = 1,
    FVAR_RETURN_FROM_UP = 2,
    FVAR_INTERVAL = 3,
    FVAR_RAMP_DOWN = 4,
    FVAR_HOLD_DOWN = 5,
    FVAR_RETURN_FROM_DOWN = 6,
    FVAR_END = 7,
};

inline constexpr int FVAR_STEP_COUNT = 24;
extern const int FVAR_STEP_TABLE[FVAR_STEP_COUNT];

// Bounds of the set-up page. The smallest levels are the standard's; the largest keep every
// ramp's frequency well above zero, and the transition time a whole number of seconds that
// the source's half-period counts can hold.
inline constexpr double FVAR_MIN_PERCENT = 3.0;
inline constexpr double FVAR_MAX_PERCENT = 50.0;
inline constexpr int FVAR_MIN_TRANSITION_S = 1;
inline constexpr int FVAR_MAX_TRANSITION_S = 3600;

extern int g_fvar_page;  // 0 the set-up page, 1 the test page
extern int g_fvar_state;
extern int g_fvar_step_pos;
extern int g_fvar_fluct_count;
extern std::int32_t g_fvar_oneshot_id;
extern std::int32_t g_fvar_periodic_id;
extern int g_fvar_shown_state;

// Values a file gave put back inside what the window can show and run.
void fvar_settings_sanitise(FrequencyVariationSettings& settings);

// One line of a ramp's sequence: the frequency and its length in half-periods.
struct FvarRampStep {
    double frequency = 0.0;
    int half_periods = 0;
};
// The steps of a ramp kind (0, 2, 4 or 6) for these settings; empty for any other kind.
std::vector<FvarRampStep> fvar_ramp_steps(const FrequencyVariationSettings& s, int kind);
// Its "sequen" line k (from 1).
std::string fvar_sequence_line(int k, double volts, const FvarRampStep& step);

// The entry from the wizard's step 13; false only when the engineer cancels the reconnection.
bool fvar_open();
LRESULT fvar_on_command(HWND window, WPARAM wparam, LPARAM lparam);
bool fvar_validate();
void fvar_class_preset();
void fvar_setup_page_fill();
void fvar_setup_page_load();
void fvar_test_page_enter();
// The supply the test runs on, programmed and read back (link held); false when it did not take.
bool fvar_supply_setup();
// What Start Source sends before the output comes on (link held): the phases and the supply.
bool fvar_test_setup();
void fvar_controls_refresh();
void fvar_next_or_back(bool next);
void fvar_export(HWND window);

// The run.
// The test's date is the start of its run while that run plays or is judged. A test opens with no
// run of its own, its result judged already (a test opened from its file) dated `stored`.
void fvar_run_dates_open(const TestDate& stored);
void fvar_test_date_sync();
void fvar_run_reset();
void fvar_status_update(bool force);
void fvar_status_refresh(int state);
// Ends a run that is under way (timer entries removed, the source's sequence stopped).
void fvar_run_cancel();
void fvar_start_source();
void fvar_stop_source();
void fvar_begin_cancel_reset(HWND window);
LRESULT fvar_run_notification(HWND window, int id, LPARAM lparam);
