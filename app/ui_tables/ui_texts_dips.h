// Texts of the voltage dips window and its dialogs.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_dips[] = {
    {1729, "Voltage Dips, Interruption and Immunity testing cannot be performed on a Pacific Source"},
    {1744, "IEC61000-4-11: Voltage Dips, Short Interruptions and Voltage Variations"},
    // Page titles: 1745 + page.
    {1745, "Test Overview"},
    {1746, "Add/Edit Configuration"},
    {1747, "Schedule"},
    {1748, "Test Sequence"},
    {1770, "50 Hz"},
    {1771, "60 Hz"},
    // Keys of a custom sequence's rows in Sequences.ini.
    {1800, "Type_%d"},
    {1801, "Dip_%d"},
    {1802, "Length50_%d"},
    {1803, "Length60_%d"},
    {1804, "Pause_%d"},
    {1805, "Phase_%d"},
    {2722, "Phase angles in Ph-Ph tests occur at 0 degrees between that phase and the next phase, eg.  PH1 dip in "
           "Ph-Ph mode occurs at 0deg between Ph1-Ph2"},
    {2750, "Ph-Ph + Ph-N"},
    {2751, "Ph-Ph Only"},
    {2758, "Begin Test"},
    {2760, "Start Sequence"},
    {2761, "Cancel"},
    {2762, "Reset"},
};
