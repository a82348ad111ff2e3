// The flicker simulation window: the AC source plays a rectangular modulation of a known Pst and
// the analyser's reading of it is judged against the band around the expected value.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "immunity/measurement_run.h"
#include "platform/winapi.h"

inline constexpr const char* FSIM_PST_TEXTS[3] = {"1.000", "0.800", "0.500"};
inline constexpr const char* FSIM_OUTPUT_TEXTS[2] = {"50Hz at 230V", "60Hz at 120V"};

// The texts of the stored choices; an index outside its table counts as the first entry.
const char* fsim_pst_text(int pst_index);
const char* fsim_output_text(int output_index);
// The expected Pst of the stored choice (1.0, 0.8 or 0.5).
double fsim_expected_pst(int pst_index);
// "Pass" when the final Pst lies within 0.9 to 1.1 times the expected value, both included.
bool fsim_pst_passes(double final_pst, double expected);

// The analyser's final Pst of the last run; 0 before a run, after a reset and with an external unit.
extern double g_flicker_sim_final_pst;
// The result the window shows once a run has ended, coded as the immunity reports code a verdict;
// none before a run has ended and when an external unit measured.
enum FsimVerdict : int { FSIM_NO_VERDICT = 0, FSIM_PASSED = 2, FSIM_FAILED = 3 };
FsimVerdict fsim_verdict();
// The result in the words the window and both reports give it: "Pass" or "Fail", "INVALID - "
// before it when the filter wait was skipped, or "No Result" (naming an external unit) without one.
std::string fsim_verdict_words();
// The verdict whose colour the result takes: its own, or none (the undecided colour) when marked INVALID.
FsimVerdict fsim_verdict_tone();
// A run has ended with something to report: the analyser's final Pst, or the run an external unit
// measured. Export is offered only then.
bool fsim_has_report();

// The analyser's Pst of a rectangular modulation of `relative_change` (of U) at this rate
// depends on the rate: the standard's Pst = 1 points at 110 changes a minute are the
// relative changes below, so the source plays the modulation at that rate.
struct FsimModulation {
    double volts;
    double hertz;
    int half_periods;  // of each of the two levels
    double relative_change_for_pst_1;
};
const FsimModulation& fsim_modulation(int output_index);
// The two "sequen" lines of the modulation for the expected Pst.
std::string fsim_sequence_line(int step, int output_index, int pst_index);

// Window state: 0 idle, 1 running, 2 finished.
enum FsimState : int { FSIM_IDLE = 0, FSIM_RUNNING = 1, FSIM_FINISHED = 2 };
extern int g_flicker_sim_state;

// Commands of the window.
inline constexpr int FSIM_START = 19003;
inline constexpr int FSIM_EXPORT = 19004;
inline constexpr int FSIM_CMD_READING = 1068;
inline constexpr int FSIM_CMD_DEADLINE = 1069;
inline constexpr int FSIM_CMD_ELAPSED = 1046;
inline constexpr int FSIM_CMD_RUN_ENDED = 1036;

extern MeasurementRun g_flicker_sim_run;
extern std::atomic<bool> g_flicker_sim_run_request;

// Longest wait for the analyser's data before a run, and in its set-up; then the run is given up.
extern std::uint64_t g_fsim_data_wait_ms;
// Stands in for the "Processing Filters" dialog in tests: 0 ran out, 1 cancelled, 2 skipped.
struct CountdownTimer;
using FsimFilterStep = int (*)(CountdownTimer* countdown);
extern FsimFilterStep g_fsim_filter_step;

// The entry of the wizard's step; the window stays hidden when the analyser's set-up is cancelled.
bool flicker_sim_open();
LRESULT CALLBACK flicker_sim_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void flicker_sim_start(HWND window);
void flicker_sim_reset();

// Behind the window: the analyser's set-up under "Setting Up", the modulation, the measurement
// thread and its reader.
DWORD WINAPI flicker_sim_setup_instrument(LPVOID task);
DWORD WINAPI setup_progress_cancel(LPVOID task);
void flicker_sim_program_source();
DWORD WINAPI flicker_sim_thread(LPVOID run_request);
// 0 while the run may go on; -3 (time-out) or -4 (partial) when the second failed read in a row ends it.
int flicker_sim_read(MeasurementRun* run);
// The analyser's data-available status: true on data, false when `stop` said so or time ran out.
// Polls are at least the run's pause (200 ms) apart, whatever pause is asked for.
bool flicker_sim_wait_for_data(int pause_ms, int drain_ms, const std::atomic<bool>* keep_waiting);
// The set-up command by firmware: 38 (60 s periods) from 2.107 on, else 1 (one minute).
int flicker_sim_period_code(int major, int minor);
