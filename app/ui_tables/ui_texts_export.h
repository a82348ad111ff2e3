// Texts of the report exports: the Excel report frame's messages, the progress dialog and the
// text and CSV exports' heads.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_export[] = {
    // Heads of the harmonics text export.
    {712 + 1, "CLASSA"},
    {712 + 2, "CLASSB"},
    {712 + 3, "CLASSC"},
    {712 + 4, "CLASSD"},
    {712 + 5, "CLCDIM"},
    {712 + 6, "CLCWVF"},
    {712 + 7, "CLAAIR"},
    {712 + 8, "CLDFRI"},
    {712 + 9, "CLASSC"},
    {978, "\"RESULTS\"\n"},
    {979, "\"SOURCE TEST\"\n"},
    {988, "\"DATA NO\"\t\"TEST NO\"\t\"PHASE\"   \t\"TIME\"    \t\"FREQUENCY\"\t\"VRMS\"    \t\"ARMS\"    \t\"W"
          "ATTS\"    \t\"POWER FACTOR\"\t\"VOLTAGE CREST FACTOR\"\t\"CURRENT CREST FACTOR\"\t\"THC\"     \t\"PO"
          "HC\"    \t\"HARMONIC 1\"\t\"HARMONIC 2\"\t\"HARMONIC 3\"\t\"HARMONIC 4\"\t\"HARMONIC 5\"\t\"HARMONIC"
          " 6\"\t\"HARMONIC 7\"\t\"HARMONIC 8\"\t\"HARMONIC 9\"\t\"HARMONIC 10\"\t\"HARMONIC 11\"\t\"HARMONIC 1"
          "2\"\t\"HARMONIC 13\"\t\"HARMONIC 14\"\t\"HARMONIC 15\"\t\"HARMONIC 16\"\t\"HARMONIC 17\"\t\"HARMONIC"
          " 18\"\t\"HARMONIC 19\"\t\"HARMONIC 20\"\t\"HARMONIC 21\"\t\"HARMONIC 22\"\t\"HARMONIC 23\"\t\"HARMON"
          "IC 24\"\t\"HARMONIC 25\"\t\"HARMONIC 26\"\t\"HARMONIC 27\"\t\"HARMONIC 28\"\t\"HARMONIC 29\"\t\"HARM"
          "ONIC 30\"\t\"HARMONIC 31\"\t\"HARMONIC 32\"\t\"HARMONIC 33\"\t\"HARMONIC 34\"\t\"HARMONIC 35\"\t\"HA"
          "RMONIC 36\"\t\"HARMONIC 37\"\t\"HARMONIC 38\"\t\"HARMONIC 39\"\t\"HARMONIC 40\"\t\"COMMENTS\"\n"},
    {990, "\"HARMONIC\"\t\"TEST NO\"\t\"PHASE\"   \t\"STATUS\"\t\"PEAK\"    \t\"AVERAGE\"\t\"LIMIT\"\n"},
    {1004, "\"DATA NO\"\t\"TEST NO\"\t\"PHASE\"\t\"TIME\"\t\"FREQUENCY\"\t\"VRMS\"\t\"ARMS\"\t\"WATTS\"\t\"POWER"
          " FACTOR\"\t\"VOLTAGE CREST FACTOR\"\t\"CURRENT CREST FACTOR\"\t\"THC\"\t\"PWHC\"\t\"HARMONIC 1\"\t\""
          "HARMONIC 2\"\t\"HARMONIC 3\"\t\"HARMONIC 4\"\t\"HARMONIC 5\"\t\"HARMONIC 6\"\t\"HARMONIC 7\"\t\"HARM"
          "ONIC 8\"\t\"HARMONIC 9\"\t\"HARMONIC 10\"\t\"HARMONIC 11\"\t\"HARMONIC 12\"\t\"HARMONIC 13\"\t\"HARM"
          "ONIC 14\"\t\"HARMONIC 15\"\t\"HARMONIC 16\"\t\"HARMONIC 17\"\t\"HARMONIC 18\"\t\"HARMONIC 19\"\t\"HA"
          "RMONIC 20\"\t\"HARMONIC 21\"\t\"HARMONIC 22\"\t\"HARMONIC 23\"\t\"HARMONIC 24\"\t\"HARMONIC 25\"\t\""
          "HARMONIC 26\"\t\"HARMONIC 27\"\t\"HARMONIC 28\"\t\"HARMONIC 29\"\t\"HARMONIC 30\"\t\"HARMONIC 31\"\t"
          "\"HARMONIC 32\"\t\"HARMONIC 33\"\t\"HARMONIC 34\"\t\"HARMONIC 35\"\t\"HARMONIC 36\"\t\"HARMONIC 37\""
          "\t\"HARMONIC 38\"\t\"HARMONIC 39\"\t\"HARMONIC 40\"\t\"COMMENTS\"\n"},
    {1520, "\"WAVEFORM DATA\"\n"},
    {1522, "\"TIME(MS)\"\t\"PHASE\"   \t\"VOLTAGE\"\t\"CURRENT\"\n"},
    // Heads of the flicker text export: data, results and the inrush block.
    {987, "\"DATA NO\"\t\"PST NO\"\t\"PHASE\"  \t\"TIME\"   \t\"FREQUENCY\"\t\"VRMS\"   \t\"PINST\"  \t\"PINST MAX\"\t"
          "\"PST 0\" \t\"PST\"    \t\"PLT\"    \t\"D\"      \t\"D MAX\"  \t\"DC\"      \t\"T MAX\"\n"},
    {989, "\"RESULT NO\"\t\"PHASE\"  \t\"STATUS\" \t\"PST\"    \t\"PST LIMIT\"\t\"PLT\"    \t\"PLT LIMIT\"\n"},
    {1570, "\"TEST NO\"\t\"PHASE\"  \t\"DMAX\"     \t\"STATUS\" \t\"RUNNING AVERAGE\"\n"},
    // The immunity CSV exports: DC dips types, results, dips event types and 61000-4-13 classes.
    {1762 + 1, "Dip"},
    {1762 + 2, "Interrupt"},
    {1762 + 3, "Variation"},
    // The DC dips PDF names the negative-half-cycle codes by their kind too.
    {1762 + 4, "Dip"},
    {1762 + 5, "Interrupt"},
    {1762 + 6, "Variation"},
    {1779 + 1, "Undetermined"},
    {1779 + 2, "Pass"},
    {1779 + 3, "Fail"},
    {1787 + 1, "Dip"},
    {1787 + 2, "Interrupt"},
    {1787 + 3, "Variation"},
    {1787 + 4, "Dip (negative 1/2 cycle)"},
    {1787 + 5, "Interrupt (negative 1/2 cycle)"},
    {1787 + 6, "Variation (negative 1/2 cycle)"},
    // Testing series of the voltage dips reports.
    {2770 + 0, "Phase to Phase and Phase to Neutral"},
    {2770 + 1, "Phase to Phase only"},
    {2770 + 2, "Phase to Neutral only"},
    {2350 + 0, "Class 1"},
    {2350 + 1, "Class 2"},
    {2350 + 2, "Class 3"},
    {2350 + 3, "Class X"},
    // Test types of the DC ripple reports.
    {2523, "1 Phase, Full wave"},
    {2524, "3 Phase, Half wave"},
    {2525, "3 Phase, Full wave"},
    // The harmonics and interharmonics immunity reports: run order, page titles and table heads.
    {2610, "Not in sequence according to Figure 1a/1b of 8.2"},
    {2611, "In sequence according to Figure 1a/1b of 8.2"},
    {1710, "IEC61000-4-13:2009 Harmonics \rand Interharmonics low frequency immunity tests"},
    {1718, "IEC61000-4-13:2009 3 Phase Harmonics \rand Interharmonics low frequency immunity tests"},
    {2745, "Frequency Range"},
    {2746, "Frequency Step"},
    {2747, "Test Level"},
    // The flicker Excel report.
    {1400, "N/A - Inrush Test Only"},
    {1406, "Lowest"},
    {1407, "Highest"},
    {1408, "OK"},
    {1601, "* The equipment shall only be connected to a supply with a system impedance of lower than %0.3f Ohms, "
           "in accordance with %s - Section 6.2.2"},
    {1010, "Excel server not found on this PC"},
    {1012, "Excel is not registered properly on this PC"},
    {2562, "Exporting Phase %d..."},
    {2724, "Unable to finalise Excel document: Too many files with the same name"},
    {2725, "Unable to save Excel document: Too many files with the same name"},
    {2726, "Unable to finalise Excel document: Invalid save path"},
    {2727, "Unable to save Excel document: Invalid save path"},
};
