// The "Measure Im Value" window: an hour of the equipment's current read from the analyser,
// the largest five-minute average taken as Im, and Ur x Im handed to the Test Setup page.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/winapi.h"

// Commands the window receives: a sample of one phase (single- and two-phase tests) or of
// three, the end of the hour and the end of the measurement thread.
inline constexpr int IM_MEAS_CMD_SAMPLE = 1068;
inline constexpr int IM_MEAS_CMD_SAMPLE_3PH = 1150;
inline constexpr int IM_MEAS_CMD_HOUR_OVER = 1069;
inline constexpr int IM_MEAS_CMD_THREAD_ENDED = 1036;

enum ImMeasState : int { IM_MEAS_IDLE = 0, IM_MEAS_RUNNING = 1, IM_MEAS_FINISHED = 2 };

inline constexpr double IM_MEAS_HOUR_MS = 3600300.0;
inline constexpr double IM_MEAS_AVERAGE_MS = 300000.0;
// The analyser's time stamp counts milliseconds in 19 bits.
inline constexpr double IM_MEAS_STAMP_WRAP_MS = 524288.0;

// A reading: the analyser's time stamp (ms) and the current of each phase (A).
struct ImSample {
    double time_ms = 0.0;
    double current[3] = {};
};

extern int g_im_meas_state;
extern std::atomic<bool> g_im_meas_run_flag;
extern std::atomic<HANDLE> g_im_meas_thread;
extern std::atomic<std::int32_t> g_im_meas_timer_entry;
extern std::vector<ImSample> g_im_meas_samples;
extern double g_im_meas_start_time;
extern double g_im_meas_max[3];

// Before the Test Setup page shows the window.
void im_meas_page_reset();
void im_meas_refresh();
// Start, Cancel or Clear by the run state.
void im_meas_start(HWND window);
void im_meas_reset_results();
LRESULT im_meas_on_command(HWND window, WPARAM wparam, LPARAM lparam);
// The source programmed from the source settings and read back.
bool im_meas_source_setup(double volts);
