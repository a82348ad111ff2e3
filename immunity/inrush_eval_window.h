// The inrush evaluation window: the analyser measures the inrush current and ripple of every
// phase for 1 to 10 minutes and the equipment is judged Exempt or Not Exempt. Opened from the
// inrush window's Pre-Test; its result is kept with the flicker test.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "immunity/measurement_run.h"
#include "platform/winapi.h"
#include "testrun/flicker_records.h"
#include "testrun/inrush_eval_verdict.h"
#include "testrun/limits_tables.h"

// Commands the window receives: readings of one, two and three phases, the end of the run.
inline constexpr int INRUSH_EVAL_ONE_PHASE = 1068;
inline constexpr int INRUSH_EVAL_TWO_PHASES = 1327;
inline constexpr int INRUSH_EVAL_THREE_PHASES = 1150;
inline constexpr int INRUSH_EVAL_ENDED = 1036;

enum InrushEvalControl : int {
    ID_INRUSH_EVAL_START = 19103,
    ID_INRUSH_EVAL_CLOSE = 19104,
    ID_INRUSH_EVAL_DURATION = 19106,
    ID_INRUSH_EVAL_OUTPUT_SETTINGS = 19109,
    ID_INRUSH_EVAL_SOURCE_STATUS = 19111,
    ID_INRUSH_EVAL_ELAPSED = 19113,
    ID_INRUSH_EVAL_CURRENT = 19115,
    ID_INRUSH_EVAL_RIPPLE = 19117,
    ID_INRUSH_EVAL_FINAL_CURRENT = 19119,
    ID_INRUSH_EVAL_FINAL_RIPPLE = 19121,
    ID_INRUSH_EVAL_RESULT = 19123,
};

enum InrushEvalState : int { INRUSH_EVAL_IDLE = 0, INRUSH_EVAL_RUNNING = 1, INRUSH_EVAL_FINISHED = 2 };

inline constexpr int kInrushEvalMinMinutes = 1;
inline constexpr int kInrushEvalMaxMinutes = 10;
// The limits of the largest inrush current and ripple of all phases (A).
inline constexpr double kInrushEvalCurrentLimit = limits_tables::INRUSH_CURRENT_LIMIT;
inline constexpr double kInrushEvalRippleLimit = limits_tables::INRUSH_RIPPLE_LIMIT;

extern int g_inrush_eval_state;
extern MeasurementRun g_inrush_eval_run;
extern std::atomic<std::uint8_t> g_inrush_eval_run_request;

// The inrush window's Pre-Test opens the window after its range set-up.
void inrush_eval_open();
// Back to idle with no result; the wizard test window calls it too when it clears its test.
void inrush_eval_reset();
// Start, Cancel or Clear by the state.
void inrush_eval_start(HWND window);
LRESULT CALLBACK inrush_eval_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT inrush_eval_on_command(HWND window, WPARAM wparam, LPARAM lparam);

// The run (inrush_eval_run.cpp).
// Phases the evaluation reads for a test kind: 1, 2 or 3, 0 for a kind in no phase list.
int inrush_eval_phase_count(int kind);
// The readings of one poll as the reader hands them over: one record per phase.
struct InrushEvalReading {
    int phases = 0;
    FlickerResultRecord records[3];
};
// The measurement thread; its parameter is the address of g_inrush_eval_run_request.
DWORD WINAPI inrush_eval_thread(LPVOID run_request);
// One reading: 0 while the run may go on, -3 (time-out) or -4 (partial read) when a second
// failed read in a row ends it.
int inrush_eval_read(MeasurementRun* run);
void CALLBACK inrush_eval_display_tick(PVOID run, BOOLEAN fired);
// The oldest reading the reader has queued for the window, if any; the window takes the
// queue's readings in order, all of them before it handles the end notice.
bool inrush_eval_take_reading(InrushEvalReading& out);
void inrush_eval_clear_readings();
