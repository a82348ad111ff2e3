// Print Screen of the wizard test window: the shown view drawn by the print painters into a
// 1009 x 611 bitmap as the button is pressed, turned upright, written as print_graph.bmp and
// handed to the spreadsheet.
#pragma once

#include <string>

#include "platform/winapi.h"

inline constexpr int PRINT_SCREEN_HARMONICS = 1;
inline constexpr int PRINT_SCREEN_FLICKER = 2;

// On the window's thread, as the button is pressed: draws the family's shown view, then starts the
// thread that asks for the page size and hands the picture to the spreadsheet. A press while one
// runs is ignored.
void print_screen_start(HWND window, int family);
// A Print Screen's thread is under way.
bool print_screen_running();
// The bitmap file every Print Screen writes: print_graph.bmp in the temporary folder.
std::string print_screen_path();
// Draws the family's shown view on the calling thread, turns it and writes the file; false when it
// could not be written.
bool print_screen_write_bitmap(HWND window, int family, const std::string& path);
