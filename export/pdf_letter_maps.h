// The maps readers copy and search a PDF's text through. The PDF library gives its Unicode faces
// its encoding's CMap where readers look for the map from codes to letters, which strict readers
// refuse; a saved document gets a real map in its place.
#pragma once

#include <string>

// `pdf` with the letter map of every font that draws in codes equal to its letters (the two-byte
// Identity-H encoding the library's UTF-8 faces draw in) replaced by one that maps each code to
// that letter. `pdf` as it stands when it has no such font or is not laid out as the library lays
// out its documents (one cross-reference table, objects one after another).
std::string pdf_with_letter_maps(std::string pdf);
