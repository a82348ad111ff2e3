// The flicker run of the wizard test window: its control block, the results file, the set-up and
// measurement threads, the live reader, the take-in and the end of the test.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "graphs/flicker_graph_state.h"
#include "platform/winapi.h"
#include "testrun/flicker_records.h"

// Commands of a flicker run beyond those the harmonics run shares (harm_run.h).
inline constexpr int CMD_FLICKER_ROWS = 1044;
inline constexpr int CMD_FLICKER_BINS_1PH = 1145;
inline constexpr int CMD_FLICKER_BINS_2PH = 1326;
inline constexpr int CMD_FLICKER_READINGS_2PH = 1327;
inline constexpr int CMD_FLICKER_BINS_3PH = 1154;
inline constexpr int ID_FLICKER_INRUSH = 17635;
inline constexpr int ID_FLICKER_VIEW_IFS = 17638;
inline constexpr int ID_FLICKER_VIEW_FIRST = 17637;
inline constexpr int ID_FLICKER_VIEW_RESULTS = 17641;
inline constexpr int ID_FLICKER_PHASE_PREVIOUS = 17643;
inline constexpr int ID_FLICKER_PHASE_NEXT = 17644;

enum FlickerRunState : int {
    FLICKER_IDLE = 0,
    FLICKER_RUNNING = 1,
    FLICKER_FINISHED = 2,
};

// Shared by the window thread, the measurement thread, the reader and the tick.
struct FlickerMeasureControl {
    HWND parent = nullptr;
    HWND window = nullptr;
    HANDLE thread = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool> failed{false};
    std::atomic<std::int64_t> start{0};
    std::atomic<std::int64_t> period_start{0};
    std::atomic<std::int64_t> elapsed{0};
    std::atomic<int> period_changes{0};
    std::atomic<bool> new_period{false};
    std::atomic<bool> started{false};
    double last_pst[FLICKER_PHASES] = {};
    int pst_index = 0;
    int newest_entry = 0;
    // What the reader's last call returned (0, or the code of a second failure in a row).
    std::atomic<int> read_result{0};
    // The analyser never reported the end of its results: the end of the test says so.
    std::atomic<bool> end_unreported{false};
};

extern FlickerMeasureControl g_flicker_measure;
extern std::atomic<bool> g_flicker_pst_change;
extern bool g_flicker_end_requested;
extern bool g_flicker_start_guard;
extern std::atomic<bool> g_flicker_stop_wait;
extern std::int64_t g_flicker_first_time;
extern double g_flicker_zmax[FLICKER_PHASES];
extern bool g_flicker_zmax_done[FLICKER_PHASES];
extern int g_flicker_cache_last[FLICKER_PHASES];
extern unsigned char g_flicker_cache_record[FLICKER_CACHE_RECORD_SIZE];

// Bounds of the waits on the analyser: the results wait after the last read, the window's wait
// for the measurement thread, and the start's wait for data after the trigger.
inline constexpr DWORD FLICKER_RESULTS_WAIT_MS = 30000;
inline constexpr DWORD FLICKER_THREAD_JOIN_MS = 45000;
inline constexpr DWORD FLICKER_TRIGGER_WAIT_MS = 30000;
// Attempts at deleting the results file when a test is cleared.
inline constexpr int FLICKER_DELETE_ATTEMPTS = 20;

// The results file: entries of P consecutive 104-byte records, phase 1 first.
void flicker_cache_append(const unsigned char* records);
void flicker_cache_append3(const unsigned char* r1, const unsigned char* r2, const unsigned char* r3);
// 1 read, 0 already delivered (or entry < 0), -1 missing, short or out of the file.
int flicker_cache_read(int entry, unsigned char* out, int phase);
// Whole entries the results file holds for the current phase count.
int flicker_cache_entry_count();
// Deletes the results file with a bounded number of attempts; false with the reason otherwise.
bool flicker_cache_delete(std::string* reason);
// Empties every flicker record of the test (the clear's data part); false when the results file
// could not be deleted, with the reason.
bool flicker_records_clear(std::string* reason);
// Resets the records for a new run (period count from the settings).
void flicker_records_reset_for_run();

// Set-up and loading threads of the "Setting Up" dialog.
DWORD WINAPI flicker_setup_thread(LPVOID task);
DWORD WINAPI flicker_load_thread(LPVOID task);
// A stored test shown as at the end of its run: each phase's last reading as its newest, and the
// length and period count the run reached, from its readings' stamps.
void flicker_show_stored_run();
// The measurement command of the set-up, by firmware version.
std::string flicker_measure_command(int major, int minor);
// The flicker test's current range on the connected analyser. The settings are first brought in
// line with its shunt (align_current_range) and keep the range they then mean, so the wizard
// shows the range sent and the next set-up sends the same.
int flicker_current_range();

// The "Processing Filters" step of a start: 0 passed, 1 cancelled, 2 skipped (test invalid). The
// dialog when null; tests put their own step here.
using FlickerFilterStep = int (*)(HWND window);
extern FlickerFilterStep g_flicker_filter_step;

// The run's timers: the tick's handle cell (null when none) and the period countdown.
extern HANDLE* g_flicker_tick_timer;
extern HANDLE g_flicker_countdown_timer;

// The automatic press a new test gets once its window is shown: "Inrush" when that is ticked,
// else "Start" with Autostart; and its removal (the run's start removes it too).
inline constexpr DWORD FLICKER_AUTOSTART_MS = 1000;
inline constexpr DWORD FLICKER_AUTO_INRUSH_MS = 500;
extern HANDLE g_test_autostart_timer;
// command is "Start" (17634) or "Inrush" (17635).
void flicker_arm_autostart(HWND window, int command);
void flicker_disarm_autostart();

// The run.
void flicker_test_start_stop(HWND window, bool forced);
DWORD WINAPI flicker_measure_thread(LPVOID control);
void CALLBACK flicker_tick(PVOID control, BOOLEAN fired);
bool flicker_dav_check();
int flicker_read_live(FlickerMeasureControl* control);

// Take-in on the window thread.
void flicker_take_readings(HWND window, int command, LPARAM lparam);
void flicker_take_bins(HWND window, int command, LPARAM lparam);
void flicker_refresh(HWND window);
// Lists the readings read back since the last rows command, each once, in the order read.
void flicker_rows(HWND window);
// Drops readings read back but not yet listed: a cleared test lists nothing more of its run.
void flicker_rows_forget();
// Lists "PST<n>" in both selectors for each period from the first while it holds readings;
// the index of the first empty period, -1 when every period holds readings.
int flicker_fill_pst_selectors();
void flicker_select_pst_items();
// Lists a reading of the Pst period `period`; the row keeps its period, which says what its Pst and
// Plt cells are (flicker_reading_results_given).
void flicker_append_row(int phase, int period, const FlickerResultRecord& r);
// A data-list row; a later row shows the time since the first, its hours within a day unless
// whole_hours (a stored test's list counts them on).
std::string flicker_data_row(int row, int phase, const FlickerResultRecord& r, bool first, std::int64_t shown_ms,
                             bool whole_hours = false);

// End of the test.
void flicker_test_finish(HWND window, LPARAM lparam, const SCROLLINFO* scroll);
int flicker_download_pst(HWND window, bool ok[FLICKER_PHASES]);
int flicker_pst_from_periods(HWND window, bool ok[FLICKER_PHASES]);
std::string flicker_pst_row(int period, int phase, int code, double pst, double plt, bool pst_missing,
                            bool plt_missing);
