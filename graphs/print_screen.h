// Print Screen of the wizard test window: the shown view drawn by the print painters into a
// 1009 x 611 bitmap, turned upright, written as print_graph.bmp and handed to the spreadsheet.
#pragma once

#include <string>

#include "platform/winapi.h"

inline constexpr int PRINT_SCREEN_HARMONICS = 1;
inline constexpr int PRINT_SCREEN_FLICKER = 2;

// Starts the Print Screen thread for the window's family; a press while one runs is ignored.
void print_screen_start(HWND window, int family);
// The bitmap file every Print Screen writes: print_graph.bmp in the temporary folder.
std::string print_screen_path();
// Draws the family's shown view, turns it and writes the file; false when it could not be written.
bool print_screen_write_bitmap(HWND window, int family, const std::string& path);
