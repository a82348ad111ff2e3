// The waveform window: its state, its command handler and its hint line.
#pragma once

#include <atomic>

#include "panes/waveform_block.h"
#include "platform/winapi.h"

// The block of the remembered test file in demo mode without an analyser.
extern unsigned char g_waveform_file_block[WAVEFORM_BLOCK_SIZE];

// Window state for the life of the process.
extern int g_waveform_phase;                 // the phase shown, 0 for phase 1
extern bool g_waveform_show_results;         // draw the verdict boxes
extern bool g_waveform_white_background;     // white graph background instead of black
extern std::atomic<HANDLE> g_waveform_print_thread;  // the print thread while it runs
extern bool g_waveform_closing;              // a close is in progress
extern int g_waveform_last_hint;             // the control whose hint the hint line shows

// Commands of the window.
inline constexpr int WAVEFORM_CMD_ANALYSE = 1043;
inline constexpr int WAVEFORM_PERFORM_ANALYSIS = 18002;
inline constexpr int WAVEFORM_DISPLAY_RESULTS = 18007;
inline constexpr int WAVEFORM_BLACK = 18009;
inline constexpr int WAVEFORM_WHITE = 18010;
inline constexpr int WAVEFORM_PRINT = 18011;
inline constexpr int WAVEFORM_HINT_LINE = 18013;
inline constexpr int WAVEFORM_SHUTDOWN_SOURCE = 18016;

LRESULT waveform_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The hint line shows the hint of the control (its text number is id - 16120); 0 empties it.
void ui_show_waveform_hint(int control_id);
// The client rectangle below the controls, where the graph is painted.
RECT waveform_graph_area(HWND window);
// The print thread's last act: the print button may start another.
void waveform_print_finished();
