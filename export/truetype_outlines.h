// TrueType files made fit for the PDF library: it embeds the parts of a composite glyph only when
// they are numbered below 32768, so the large East Asian faces, whose letters are built of parts
// numbered past that, would print with letters missing.
#pragma once

#include <string>

// A copy of the TrueType file `font` with every composite glyph drawn out into a simple one (the
// parts' outlines placed as the composite places them), the glyph numbers and every other table
// kept. False, `out` untouched, when no composite glyph has a part numbered past 32767 or the file
// is no TrueType file this reads.
bool truetype_without_high_parts(const std::string& font, std::string& out);
