// Texts of the result graphs: legends, axis titles, warnings and the harmonics pane's hints.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_graphs[] = {
    {869, "% of Limit"},
    {870, "Current (A)"},
    {874, "Voltage (V)"},
    {875, "Harmonic"},
    {876, "Time (s)"},
    {880, "Harmonic : %d"},
    // Bar families of the 61000-3-2 kinds.
    {955, "Current"},
    {956, "Peak"},
    {957, "Average"},
    {958, "Fail Peak"},
    {959, "Fail Avg"},
    {960, "STL"},
    {961, "POHC"},
    {962, "Not Applicable"},
    {963, "Minimum"},
    // Bar families of the kinds above 16 A.
    {1440, "Current"},
    {1441, "Peak"},
    {1442, "Average"},
    {1443, "Fail Peak"},
    {1444, "Fail Avg"},
    {1445, "Fail THC"},
    {1446, "Fail PWHC"},
    {1447, "Not Applicable"},
    {1448, "Minimum"},
    // Hints of the harmonics pane's range controls (control id - 15720).
    {1981, "Makes the Y axis to scale automatically"},
    {1983, "The highest value to display on the Y axis"},
    {1985, "Makes the Y axis to scale automatically"},
    {1987, "The lowest harmonic to display on the X axis"},
    {1989, "The highest harmonic to display on the X axis"},
    {1990, "Redraw the graph with any changes to scaling"},
    {1991, "View the previous harmonic"},
    {1992, "View the next harmonic"},
    {1993, "Drag to select the datapoint to view"},
    {1994, "Drag to scroll along the X axis (time)"},
    {2380, "VOLTAGE OVER RANGE"},
    {2381, "CURRENT OVER RANGE"},
};
