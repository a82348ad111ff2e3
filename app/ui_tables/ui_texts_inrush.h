// Texts of the inrush window: captions, its messages, and the hover hints kept at the control
// id less 16045.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_inrush[] = {
    {1350, "Inrush Current Test"},
    {1352, "Test Control"},
    {1355, "Auto-Run"},
    {1356, "Enable Beeps"},
    {1358, "Start"},
    {1359, "Pause between tests?"},
    {1360, "Clear"},
    {1362, "Test No.\n0/24"},
    {1363, "Test No.\n%d/24"},
    {1364, "Pause in \nseconds:"},
    {1365, "Test begins in: "},
    {1366, "Close"},
    {1370, "Warning: Inrush Test is incomplete, this will show on your excel report.\nClear Inrush Test data?"},
    {1840, "Source Status:"},
    {1844, "SHUTDOWN SOURCE"},
    {1857, "Automatically move on to the next test until all tests are complete"},
    {1858, "Enable beeps to signal when to turn the EUT on and off"},
    {1859, "Starts testing"},
    {1860, "Performs an Inrush pre-test to see if a full Inrush test is required"},
    {1861, "Clears all Inrush results"},
    {1862, "Closes the inrush window"},
    {1865, "View the previous phase"},
    {1866, "View the next phase"},
    {1867, "Allows a pause between each test in Automatic mode"},
    {1868, "The time (in seconds) to pause between tests"},
    {1874, "Source output status"},
    {1875, "Forces the source's output to turn off"},
    {2515, "Exempt"},
    {2516, "Not Exempt"},
};
