// The waveform graph: one painter for the window and the reports, the per-phase graph bitmaps
// written after each capture, and printing through the Print Screen road.
#pragma once

#include <string>

#include "platform/winapi.h"

inline constexpr int WAVEFORM_PRINT_WIDTH = 1009;
inline constexpr int WAVEFORM_PRINT_HEIGHT = 611;

// Draws the shown phase's graph from the live block into rect; report mode draws on white.
// The DC's font, pen, text colour and background mode are restored.
void waveform_paint(HDC dc, const RECT* rect, bool report);
// The window's graph area: moved to the origin, filled with the class background, 30 pixels
// off its bottom, then drawn for the screen.
void waveform_paint_screen(HWND window, HDC dc, const RECT* rect);
// Report mode over the caller's rectangle (placed at the DC's origin).
void waveform_paint_to_dc(HWND window, HDC dc, const RECT* rect);
// The same as a painter of the report graph renderers.
void waveform_paint_report(HDC dc, const RECT* rect);
// The phase the report painter of this thread draws instead of the window's; -1 for the window's.
void waveform_report_phase(int phase);

// Writes the three phase bitmaps named from the capture date under the pictures folder.
void waveform_save_graph_bitmaps();
// The bitmap of phase p (1 to 3) for a capture date text and time text ("dd-mm-yyyy", "hh-mm").
std::string waveform_graph_bitmap_path(const std::string& day, const std::string& time, int phase);

// The print thread: the Print Screen Format dialog, the turned picture in the private temporary
// folder, then the spreadsheet's Print Screen page. `parameter` is the window.
DWORD WINAPI waveform_print_thread(LPVOID parameter);
// The file the print thread writes.
std::string waveform_print_path();
// Draws, turns and writes the print picture; false when it could not be written.
bool waveform_print_write_bitmap(const std::string& path);
