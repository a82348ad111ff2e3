// Texts of the report exports: the Excel report frame's messages, the progress dialog and the
// text and CSV exports' heads.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_export[] = {
    // Heads of the flicker text export: data, results and the inrush block.
    {987, "\"DATA NO\"\t\"PST NO\"\t\"PHASE\"  \t\"TIME\"   \t\"FREQUENCY\"\t\"VRMS\"   \t\"PINST\"  \t\"PINST MAX\"\t"
          "\"PST 0\" \t\"PST\"    \t\"PLT\"    \t\"D\"      \t\"D MAX\"  \t\"DC\"      \t\"T MAX\"\n"},
    {989, "\"RESULT NO\"\t\"PHASE\"  \t\"STATUS\" \t\"PST\"    \t\"PST LIMIT\"\t\"PLT\"    \t\"PLT LIMIT\"\n"},
    {1570, "\"TEST NO\"\t\"PHASE\"  \t\"DMAX\"     \t\"STATUS\" \t\"RUNNING AVERAGE\"\n"},
    {1010, "Excel server not found on this PC"},
    {1012, "Excel is not registered properly on this PC"},
    {2562, "Exporting Phase %d..."},
    {2724, "Unable to finalise Excel document: Too many files with the same name"},
    {2725, "Unable to save Excel document: Too many files with the same name"},
    {2726, "Unable to finalise Excel document: Invalid save path"},
    {2727, "Unable to save Excel document: Invalid save path"},
};
