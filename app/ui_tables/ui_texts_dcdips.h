// Texts of the DC dips and DC ripple windows and the saved DC dips set-ups.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_dcdips[] = {
    // Keys of a saved set-up in DCDips.ini.
    {1806, "Voltage"},
    {1807, "Type_%d"},
    {1808, "Dip_%d"},
    {1809, "High_%d"},
    {1810, "Duration_%d"},
    {2235, "IEC61000-4-34:\nVoltage Dips, Interruption and \nImmunity Testing (>16A)"},
    // Page names: 2236 + page.
    {2236, "Setup"},
    {2237, "Schedule"},
    {2238, "Testing"},
    {2242, "DC Voltage:"},
    {2244, "V"},
    {2250, "Type"},
    {2251, "Test Level"},
    {2252, "Duration (seconds)"},
    // The level unit: 2260 for a dip or an interruption, 2261 for a variation.
    {2260, "%"},
    {2261, "%    to"},
    {2262, "%"},
    {2265, "s"},
    {2268, "Add"},
    {2269, "Remove"},
    // The right page button by page: 2275 + page; the left one: 2280 + page.
    {2275, "Close"},
    {2276, "Back"},
    {2277, "Next"},
    {2280, "Next"},
    {2281, "Save and Export"},
    {2282, "Previous"},
    {2291, "Trigger type"},
    {2292, "Trigger Timing"},
    {2294, "between triggers"},
    {2297, "Wait"},
    {2298, "s before triggering an event"},
    {2299, "s after triggering an event"},
    // The schedule's test button: 2305 before a verdict, 2306 with one.
    {2305, "Test Now"},
    {2306, "Review"},
    {2308, "Reset"},
    {2670, "Valid"},
};
