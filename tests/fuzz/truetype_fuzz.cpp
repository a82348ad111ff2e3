// Reads arbitrary bytes as a TrueType face, as the PDF reports read the faces they find: its letters
// and its copy with the composite glyphs drawn out. No input may crash or hang, and a copy keeps
// the face's letters.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "export/pdf_fonts.h"
#include "export/truetype_outlines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string face(reinterpret_cast<const char*>(data), size);
    FontLetters letters;
    const bool readable = letters.read(face);
    std::string copy;
    std::size_t left_composite = 0;
    if (!truetype_without_composites(face, copy, left_composite)) return 0;
    FontLetters copied;
    if (copied.read(copy) != readable) std::abort();
    for (char32_t code = 0; readable && code < 0x10000; code += 97)
        if (letters.has(code) != copied.has(code)) std::abort();
    return 0;
}
