// Texts read from files: UTF-8, or the Windows-1252 of older versions.
#include "platform/file_text.h"

#include "platform/utf8.h"

namespace platform {

namespace {

// The letters of bytes 0x80 to 0x9F; the rest of the encoding is Latin-1, byte for letter.
constexpr char16_t kHighLetters[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
constexpr unsigned char kFirstHigh = 0x80, kLastHigh = 0x9F;

constexpr std::string_view kReplacementMark = "\xEF\xBF\xBD";

} // namespace

char32_t windows_1252_letter(unsigned char byte) {
    return byte >= kFirstHigh && byte <= kLastHigh ? kHighLetters[byte - kFirstHigh] : byte;
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Letter letter = utf8_letter(text, at);
        // A replacement mark that is one was stored as such.
        if (letter.code == 0xFFFD && text.substr(at, letter.size) != kReplacementMark) return false;
        at += letter.size;
    }
    return true;
}

std::string text_from_file(std::string_view stored, bool cut_short) {
    if (is_utf8(stored)) return std::string(stored);
    if (cut_short) {
        const std::string_view whole = stored.substr(0, whole_letters_length(stored.data(), stored.size()));
        if (whole.size() < stored.size() && is_utf8(whole)) return std::string(whole);
    }
    std::string text;
    text.reserve(stored.size() * 2);
    for (const char byte : stored) append_utf8(text, windows_1252_letter(static_cast<unsigned char>(byte)));
    return text;
}

} // namespace platform
