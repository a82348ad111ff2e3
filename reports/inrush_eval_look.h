// How the flicker reports print the inrush evaluation's verdict: the evaluation window's words,
// coloured by their tone in the reports' colours, so no report reads otherwise than the window.
#pragma once

#include <string>

#include "export/pdf_report.h"

struct InrushEvalPrinted {
    std::string words;  // "Exempt", "Not Exempt", or either after "INVALID - "
    PdfColour colour;
    int spreadsheet_colour() const { return colour.r + 256 * colour.g + 65536 * colour.b; }
};

// The verdict of the evaluation kept with the flicker test.
InrushEvalPrinted inrush_eval_printed();
