// The letters of the program's 8-bit texts, which are UTF-8, read the same way wherever they go.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The letter of a UTF-8 text that starts at byte `at`, and the bytes it takes. Bytes that form no
// well-formed letter (a stray byte, a sequence cut short, an overlong or surrogate form) give
// U+FFFD over the longest start of a letter they hold, at least one byte, so the text after them
// reads as it stands.
struct Utf8Letter {
    char32_t code;
    std::size_t size;
};

inline Utf8Letter utf8_letter(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    // The trailing bytes a lead byte takes, and the range its first trailing byte must lie in.
    std::size_t trail = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) trail = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) trail = 2;
    else if (lead >= 0xF0 && lead <= 0xF4) trail = 3;
    else return {0xFFFD, 1};
    if (lead == 0xE0) low = 0xA0;
    else if (lead == 0xED) high = 0x9F;
    else if (lead == 0xF0) low = 0x90;
    else if (lead == 0xF4) high = 0x8F;
    char32_t code = lead & (0x3F >> trail);
    for (std::size_t k = 1; k <= trail; ++k) {
        if (at + k >= text.size()) return {0xFFFD, k};
        const unsigned char next = byte(k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {0xFFFD, k};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, trail + 1};
}

} // namespace platform
