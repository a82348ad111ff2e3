// Texts of the report exports: the Excel report frame's messages, the progress dialog and the
// text and CSV exports' heads.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_export[] = {
    {1010, "Excel server not found on this PC"},
    {1012, "Excel is not registered properly on this PC"},
    {2562, "Exporting Phase %d..."},
    {2724, "Unable to finalise Excel document: Too many files with the same name"},
    {2725, "Unable to save Excel document: Too many files with the same name"},
    {2726, "Unable to finalise Excel document: Invalid save path"},
    {2727, "Unable to save Excel document: Invalid save path"},
};
