// The letters of the program's 8-bit texts, which are UTF-8, read the same way wherever they go.
#pragma once

#include <cstddef>
#include <string>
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

// The length of text without a letter cut short at its end: the program's texts are UTF-8, and
// a cut that fell inside a letter leaves its first bytes behind.
inline std::size_t whole_letters_length(const char* text, std::size_t length) {
    std::size_t continuation = 0;
    while (continuation < 3 && continuation < length &&
           (static_cast<unsigned char>(text[length - 1 - continuation]) & 0xC0) == 0x80)
        ++continuation;
    if (continuation == length) return length;
    const std::size_t lead_at = length - 1 - continuation;
    const unsigned char lead = static_cast<unsigned char>(text[lead_at]);
    const std::size_t letter_bytes = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    return continuation + 1 < letter_bytes ? lead_at : length;
}

// Appends the UTF-8 bytes of a letter.
inline void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace platform
