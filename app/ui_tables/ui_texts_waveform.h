// Texts of the waveform window: its hover hints (control id - 16120) and the graph's captions.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

// Pairs each text of the waveform window with its number for place_block to copy into g_ui_text; a
// number that another block also gives stops the build, skipped numbers are allowed, and each text
// with %s needs one string argument when formatted.
inline constexpr UiTextEntry k_ui_texts_waveform[] = {
    {1460, "Waveform Analysis"},
    {1462, "Perform Analysis"},
    {1475, "Wide"},
    {1476, "Low"},
    {1477, "dc"},
    {1481, "Voltage Range: %s"},
    {1482, "Current Range: %s"},
    {1483, "Coupling: %s"},
    {1484, "Bandwidth: %s"},
    {1882, "Stats scanning the waveform"},
    {1883, "View the previous phase"},
    {1885, "View the next phase"},
    {1886, "Toggle displaying the pass/fail messages"},
    {1888, "Set the graph background to black"},
    {1889, "Set the graph background to white"},
    {1890, "Creates screenshot of the window and makes a printable page in Excel"},
    {1894, "Source output status"},
    {1895, "Forces the source's output to turn off"},
};
