// Hover hints of the wizard test window's controls, numbered as the control id less 15690, and
// the texts of the dialogs its runs open.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_test_window[] = {
    {1910, "Creates an excel page with a screenshot of the current view"},
    {1914, "Source output status"},
    {1915, "Forces the source's output to turn off"},
    {1917, "Starts/stops/adds a harmonic test"},
    {1918, "Clears harmonics data"},
    {1919, "Opens the Waveform Analysis window"},
    {1921, "Shows the data as it is recieved, in real time"},
    {1922, "Display the data graphically"},
    {1923, "Shows all data recieved in table format"},
    {1925, "Select how the data is viewed"},
    {1927, "View the previous phase"},
    {1928, "View the next phase"},
    {1930, "Export the test and EUT data to Excel, as a .csv File or .vavozo File"},
    {1931, "Add a note to this data point"},
    {1932, "Replay the test in real time"},
    {1934, "Time remaining before this test ends"},
    {1935, "Elapsed time for this test"},
    {1937, "The current test being viewed, the number of tests run, and the total number of tests requested"},
    {1939, "View the previous test"},
    {1940, "View the next test"},
    {1944, "Starts/stops/clears the flicker test"},
    {1945, "Opens the Inrush testing window"},
    {1947, "Shows the data as it is recieved, in real time"},
    {1948, "Display the Instantanious Flicker Sensation graphically"},
    {1949, "Display the PST probablity data graphically"},
    {1950, "Shows all data recieved in table format"},
    {1951, "Shows the results in table format"},
    {1953, "View the previous phase"},
    {1954, "View the next phase"},
    {1956, "Export the test and EUT data to Excel, as a .csv File or .vavozo File"},
    {1958, "Total elapsed time"},
    {1960, "Elapsed time for this PST"},
    {1962, "PST being tested"},

    // Dialogs of the test runs.
    {675, "Processing Filters"},
    {676, "Time Remaining:  %d seconds"},
    {1002, "Cancelling the Filter will result in an invalid test\nContinue Anyway?"},
    {1850, "Cancel"},
    {2720, "Section C.16.2 in the IEC61000-3-2 standard states that 5% repeatability limits shall be used when "
           "measurement begins at the same point in the EUT's control cycle and climactic conditions are strongly "
           "controlled\r\r\n(the ambient temperature shall be between 20C and 30C. During the test the ambient "
           "temperature shall be maintained within +/- 2C).\r\r\nWere these conditions met?"},
};
