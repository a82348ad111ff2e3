// A short text made to fit a box: the reports' verdicts, whose words vary with what was judged.
#pragma once

#include <hpdf.h>

#include <string>

// The box a text is set in: `left` and `width` across, `middle` the height of its centre line and
// `height` how much of it the lines may fill; its lines centred across it, or set from its left
// edge (`alignment` 0, as a table cell's).
struct PdfFitBox {
    int left;
    float width;
    float middle;
    float height;
    int alignment = 1;
};

// Draws `text` in the box in the page's current font, inside a text object: on one line
// at `largest` when it fits there, else broken at its blanks (and at its line feeds, always) into
// as few lines as the box's height holds, each as wide as the others as can be, at the largest
// size, half a point at a time, at which every line fits the width. Returns the size it took.
float pdf_text_fitted(HPDF_Page page, const std::string& text, float largest, const PdfFitBox& box);
