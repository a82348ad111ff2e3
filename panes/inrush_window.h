// The inrush window: its procedure, the switching test it runs, what it draws, its measurement
// thread and the Current Range Settings dialog of its pre-test.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "app/countdown.h"
#include "graphs/harm_graph_state.h"
#include "platform/winapi.h"

// Control ids of the window (its table is app/ui_tables/inrush_window_table.cpp).
enum InrushControl : int {
    ID_INRUSH_TITLE = 17900,
    ID_INRUSH_AUTO_RUN = 17902,
    ID_INRUSH_BEEPS = 17903,
    ID_INRUSH_START = 17904,
    ID_INRUSH_PRE_TEST = 17905,
    ID_INRUSH_CLEAR = 17906,
    ID_INRUSH_CLOSE = 17907,
    ID_INRUSH_TEST_NUMBER = 17908,
    ID_INRUSH_PHASE = 17909,
    ID_INRUSH_PREVIOUS = 17910,
    ID_INRUSH_NEXT = 17911,
    ID_INRUSH_PAUSE = 17912,
    ID_INRUSH_PAUSE_SECONDS = 17913,
    ID_INRUSH_PAUSE_UNIT = 17914,
    ID_INRUSH_PAUSE_COUNTDOWN = 17915,
    ID_INRUSH_HINT = 17917,
    ID_INRUSH_SOURCE_STATUS = 17919,
    ID_INRUSH_SHUTDOWN = 17920,
};

// Commands of the cycle timer, the pause timer and the test window.
inline constexpr int CMD_INRUSH_TICK = 1046;
inline constexpr int CMD_INRUSH_END = 1069;
inline constexpr int CMD_INRUSH_PAUSE_OVER = 1170;
inline constexpr int CMD_INRUSH_PAUSE_LEFT = 1171;
inline constexpr int CMD_TEST_WINDOW_START = 17634;
inline constexpr int ID_TEST_WINDOW_EXPORT = 17646;

// The hover hints sit in the text table at the control id less this.
inline constexpr int INRUSH_HINT_OFFSET = 16045;
// The band of controls above the drawn area, and the status strip below it.
inline constexpr int INRUSH_CONTROL_BAND = 86;
inline constexpr int INRUSH_STATUS_STRIP = 25;

// One switching cycle: its length and the moments that part it (wait, switch the EUT on,
// measure, switch it off, wait). The real cycle is 80 s; a test may run a shorter one, and
// every moment scales with it.
struct InrushCycle {
    std::uint64_t length_ms = 80000;
    std::uint64_t switch_on_ms() const { return length_ms / 8; }      // 10 s
    std::uint64_t switched_on_ms() const { return length_ms / 4; }    // 20 s
    std::uint64_t switch_off_ms() const { return length_ms * 3 / 4; } // 60 s
    std::uint64_t measured_ms() const { return length_ms * 7 / 8; }   // 70 s
};
extern InrushCycle g_inrush_cycle;

// Display states of the cycle.
enum InrushDisplayState : int {
    INRUSH_STATE_NONE = 0,
    INRUSH_STATE_WAIT_BEFORE = 1,
    INRUSH_STATE_WAIT_AFTER = 2,
    INRUSH_STATE_START_DUT = 3,
    INRUSH_STATE_STOP_DUT = 4,
};

// The record the measurement thread receives, owned by the window.
struct InrushRun {
    HWND window = nullptr;
    std::atomic<bool> running{false};
    HANDLE thread = nullptr;
};

// State of the window and its test (user-interface thread only, unless atomic).
extern CountdownTimer g_inrush_countdown;
extern HANDLE g_inrush_cycle_timer;  // null when there is none
extern std::uint64_t g_inrush_elapsed_ms;
extern int g_inrush_display_state;
extern std::uint64_t g_inrush_test_start_ms;
extern InrushRun g_inrush_run;
extern int g_inrush_shown_phase;
extern int g_inrush_ended_test;
extern std::map<int, TextCell> g_inrush_hint_cells;
// Set when the last Processing Filters countdown was skipped (the results are then invalid).
extern bool g_filter_skipped;

// The drawing geometry, in content-area coordinates, kept by each WM_SIZE.
struct InrushGeometry {
    RECT graph{};
    RECT grid{};
    RECT test_count{};
    RECT state{};
    RECT average{};
    RECT current{};
    RECT peak{};
};
extern InrushGeometry g_inrush_geometry;
extern HFONT g_inrush_count_font;
extern HFONT g_inrush_state_font;
extern HFONT g_inrush_average_font;

// The "Processing Filters" countdown of a start: 0 ran out, 1 cancelled, 2 skipped (results
// invalid). Set, it stands in for the dialog, so tests need not drive it.
using InrushFilterStep = int (*)(CountdownTimer* countdown);
extern InrushFilterStep g_inrush_filter_step;

// Window procedure (inrush_window.cpp).
LRESULT CALLBACK inrush_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The test window's "Inrush" button: shows the inrush window.
void inrush_window_open();
void inrush_show_hint(int value);
void inrush_content_rect(HWND window, RECT* out, bool full, RECT* client);
void inrush_paint(HWND window, HDC dc, const RECT* content);

// The switching test (inrush_test.cpp).
LRESULT inrush_on_command(HWND window, int id, LPARAM lparam);
void inrush_reset(HWND window);

// What the window draws (inrush_display.cpp).
void inrush_paint_graph(HDC dc, const RECT* graph);
void inrush_paint_grid(HDC dc, const RECT* grid);
bool inrush_grid_layout(const RECT* grid);
void inrush_grid_fonts(HDC dc);
// The line under the graph: the shown phase's average without its extremes, or "N/A" before
// there is one.
std::string inrush_average_line();

// The measurement thread (inrush_thread.cpp).
DWORD WINAPI inrush_thread(LPVOID run);
int inrush_fetch(InrushRun* run);

// Dialog 226 "Current Range Settings" (inrush_range_dialog.cpp): 1 after Setup, 2 cancelled.
inline constexpr int CURRENT_RANGE_DIALOG = 226;
INT_PTR CALLBACK current_range_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
