// Columns of the flicker result lists and the custom drawing of the result tables.
#pragma once

#include "platform/winapi.h"

// Appends a left-aligned column of the given width at index.
void list_insert_column(HWND list, int index, const char* text, int width);
// The 14 columns of the flicker data list and the 5 of the PST results list.
void results_list_columns14(HWND list);
void results_list_columns5(HWND list);
// The test window's answers to NM_CUSTOMDRAW from the flicker data list and the harmonics table.
LRESULT results_list_customdraw(LPARAM notification);
LRESULT results_list_customdraw_difference(LPARAM notification);
// Colours of one Difference cell by the margin to the repeatability allowance (two allowances for fridges).
void difference_margin_colour(HWND list, int row, NMLVCUSTOMDRAW* draw);
void difference_margin_colour_fridge(HWND list, int row, NMLVCUSTOMDRAW* draw);
