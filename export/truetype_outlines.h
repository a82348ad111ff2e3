// TrueType files made fit for the PDF library: it embeds the glyphs a text draws, not reliably the
// parts a composite glyph is built of, so a letter built of others (an accented Greek capital, a
// Vietnamese vowel, most East Asian letters) would print without its base letter unless that letter
// was drawn elsewhere in the document.
#pragma once

#include <cstddef>
#include <string>

// A copy of the TrueType file `font` with every composite glyph drawn out into a simple one (the
// parts' outlines placed as the composite places them, its metrics those a renderer gives it), the
// glyph numbers and every other table kept. `left_composite` counts the composite glyphs kept as
// they stand, those whose drawn-out outline no simple glyph can hold. False, `out` untouched, when
// the file has no composite glyph or is no TrueType file this reads.
bool truetype_without_composites(const std::string& font, std::string& out, std::size_t& left_composite);
