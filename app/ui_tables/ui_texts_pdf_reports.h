// Texts of the harmonics and flicker PDF reports: the missing-library message, verdicts, notes
// and the repeatability status words.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_pdf_reports[] = {
    {923, "N/A"},
    {930, "PASS"},
    {931, "FAIL"},
    {1678, "Test - N/A. Invalid DUT"},
    {1679, "Test not applicable \nWith the exception of lighting equipment section 7 of the "},
    {1680, "Test - N/A. Rated Power < 75W"},
    {1685, " standard declares that no Harmonic current limits are specified for equipment with a rated power of 75W "
           "or less."},
    {1686, "* The test failed to pass the repeatability limits according to section 6.2.3.1 of the IEC61000-3-2 "
           "standard."},
    {1687, "* The test failed to pass the repeatability limits according to section 4.2.3 of the IEC61000-3-12 "
           "standard."},
    {1774, "Measured"},
    {1775, "Specified"},
    {2614, "Unable to intitialize PDF Library. Ensure libhpdf.dll is in the same directory as Caldrix "},
    {2615, "Unable to export PDF"},
    {2650, "PASS"},
    {2652, "FAIL - WAVEFORM"},
    {2719, "IREF has been overrided and set to a user specified value; This test may not be compliant"},
};
