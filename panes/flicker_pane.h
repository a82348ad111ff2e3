// The main window's classic flicker pane: its run context, data, thread, clock, results file
// and verdict, and what its results window reads of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/winapi.h"
#include "testrun/flicker_records.h"

inline constexpr int FLICKER_PANE_RUN_ENDED = 1036;
inline constexpr int FLICKER_PANE_READ_BACK = 1043;
inline constexpr int FLICKER_PANE_LIST_SAMPLE = 1044;
inline constexpr int FLICKER_PANE_NEW_SAMPLE = 1068;
inline constexpr int FLICKER_PANE_TIME_UP = 1069;

enum FlickerPaneControl : int {
    FP_DATA_LIST = 13000,
    FP_RESULTS_LIST = 13001,
    FP_SETUP = 13003,
    FP_VIEW_REAL_TIME = 13005,
    FP_VIEW_RESULTS = 13008,
    FP_START = 13010,
    FP_TOTAL_CLOCK = 13012,
    FP_PERIOD_CLOCK = 13014,
    FP_PERIOD_FIELD = 13016,
    FP_LEFT_PST = 14000,
    FP_RIGHT_PST = 14001,
    FP_TIME_SCROLL = 14004,
};

enum FlickerPaneView : int { FPV_REAL_TIME = 0, FPV_GRAPH = 1, FPV_TABLE = 2, FPV_RESULTS = 3 };

// The context of one run, zeroed when a run starts.
struct FlickerPaneRun {
    HWND owner = nullptr;
    HWND pane = nullptr;
    HANDLE thread = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool> read_failed{false};
    std::atomic<std::int64_t> test_start{0};
    std::atomic<std::int64_t> period_start{0};
    std::atomic<std::int64_t> elapsed{0};
    std::atomic<int> shown_period{0};
    std::atomic<bool> new_period{false};
    std::atomic<bool> clock_started{false};
    double last_pst = 0.0;
    int period_index = 0;
    int record_index = 0;
};

struct FlickerPanePeriods {
    int count = 1;
    int completed = 0;
    std::vector<PstEntry> entries = std::vector<PstEntry>(1);
};

extern FlickerPaneRun g_flicker_pane_run;
extern int g_flicker_pane_run_state;  // 0 idle, 1 running, 2 finished or cancelled
extern bool g_flicker_setup_done;
extern std::vector<double> g_flicker_pane_pst;
extern std::vector<double> g_flicker_pane_plt;
extern FlickerPanePeriods g_flicker_pane_periods;
extern FlickerResultRecord g_flicker_pane_last_sample;
extern bool g_flicker_pane_passed;
extern int g_flicker_pane_view;
extern int g_flicker_left_pst;
extern int g_flicker_right_pst;
extern std::atomic<bool> g_flicker_pane_overrun;
extern std::atomic<int> g_flicker_pane_period_counter;

LRESULT CALLBACK flicker_pane_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT flicker_pane_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void flicker_pane_create_controls();
void ui_show_flicker_view(bool show);
void flicker_pane_start_button(HWND window);

DWORD WINAPI flicker_pane_thread(LPVOID run);
int flicker_pane_poll(FlickerPaneRun* run);
void CALLBACK flicker_pane_clock_tick(PVOID run, BOOLEAN fired);
// The three clock fields; null shows the set-up's lengths with nothing elapsed.
void flicker_pane_show_clocks(const FlickerPaneRun* run);
void flicker_results_file_append(const FlickerResultRecord* sample, int period);
// 1 read, 0 the same record as last time, -1 failed; a negative index forgets the kept record.
int flicker_results_file_read(int index, FlickerResultRecord* out, int* period);
int flicker_pane_verdict(const std::vector<double>& pst, const std::vector<double>& plt, int count, double dmax,
                         double dmax_limit, double dc, double tmax);
// Deletes the clock timer of the run, if any.
void flicker_pane_delete_clock();

// The flicker results window.
LRESULT CALLBACK flicker_results_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void flicker_results_create_controls();
void flicker_results_update_x_range();
void flicker_results_update_y_scale();
void flicker_results_reset_scales();
void flicker_results_layout(HWND window, RECT* out, bool keep_right_bottom, RECT* full);
