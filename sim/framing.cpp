// The input and reply rules every simulated device shares.
#include "sim/framing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

// Turns a device's raw input bytes into commands, and its values into reply text or packed
// numbers. CommandSplitter::feed cuts the stream into pieces, parse_command splits one into
// comma-separated fields, and command_word reduces the first field to a form that can be compared.
// For replies, format_values writes plain text or calls encode_packed, whose packing decode_packed
// reverses. Only the splitter keeps state between calls: the command still unfinished.
constexpr std::size_t command_word_length = 6;
// Longer than any command; a stream without separators cannot grow the buffer past it.
constexpr std::size_t max_command_length = 65536;
constexpr int packed_exponent_min = -64;
constexpr int packed_exponent_max = 63;
constexpr std::uint32_t mantissa_scale = 1u << 20;
constexpr std::uint8_t unused_top_bit = 0x80;
constexpr std::uint8_t sign_bit = 0x40;
// Also the top bit of the 20-bit mantissa, which frexp's range from 0.5 up to 1 keeps set for
// nonzero values; clear means zero.
constexpr std::uint8_t valid_bit = 0x20;

// Carriage return is not a separator; trim removes it, so CR LF ends a single command.
bool is_separator(char c) {
    return c == ';' || c == '\n' || c == '\0';
}

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

bool equals_no_case(std::string_view a, std::string_view b) {
    // Sizes are compared first, since std::equal would read past the end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

Command parse_command(std::string_view text) {
    Command cmd;
    text = trim(text);
    cmd.text = std::string(text);
    cmd.query = !text.empty() && text.back() == '?';
    if (cmd.query) text.remove_suffix(1);
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        // Without a further comma the count is huge and substr stops at the end. Empty text still
        // gives one empty field, so command_word can call front().
        cmd.fields.emplace_back(trim(text.substr(start, comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return cmd;
}

std::string command_word(std::string_view field) {
    std::string word;
    for (char c : field) {
        // Skipped before the length test, so a '?' does not use up one of the six letters.
        if (c == '?') continue;
        if (word.size() == command_word_length) break;
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return word;
}

std::string command_word(const Command& cmd) {
    std::string_view first = cmd.fields.front();
    return command_word(first.substr(0, first.find(' ')));
}

std::vector<CommandSplitter::Piece> CommandSplitter::feed(std::string_view bytes) {
    std::vector<Piece> pieces;
    for (char c : bytes) {
        if (c == resync_byte) {
            partial_.clear();
            pieces.push_back({true, {}});
        } else if (is_separator(c)) {
            std::string_view piece = trim(partial_);
            // The piece is a view into partial_, so it must be copied before the clear below.
            if (!piece.empty()) pieces.push_back({false, std::string(piece)});
            partial_.clear();
        } else if (partial_.size() < max_command_length) {
            // Bytes past the limit are dropped; the next separator still delivers those already
            // kept.
            partial_ += c;
        }
    }
    return pieces;
}

Packed encode_packed(double value) {
    Packed p{0x80, unused_top_bit, unused_top_bit, unused_top_bit, unused_top_bit};
    if (value == 0.0 || !std::isfinite(value)) return p;
    bool negative = value < 0;
    int exponent = 0;
    double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    auto mantissa = static_cast<std::uint32_t>(std::lround(fraction * mantissa_scale));
    if (mantissa >= mantissa_scale) {  // rounding carried into the next power of two
        mantissa >>= 1;
        ++exponent;
    }
    if (exponent > packed_exponent_max) {
        // Too large a value saturates at the greatest magnitude and keeps its sign.
        exponent = packed_exponent_max;
        mantissa = mantissa_scale - 1;
    } else if (exponent < packed_exponent_min) {
        return p;  // too small to show: zero
    }
    p[0] = static_cast<std::uint8_t>(0x80 | (exponent & 0x7F));
    p[1] = static_cast<std::uint8_t>(unused_top_bit | (negative ? sign_bit : 0) |
                                     ((mantissa >> 14) & 0x3F));
    p[2] = static_cast<std::uint8_t>(unused_top_bit | ((mantissa >> 7) & 0x7F));
    p[3] = static_cast<std::uint8_t>(unused_top_bit | (mantissa & 0x7F));
    return p;
}

double decode_packed(const std::uint8_t* b) {
    if (!(b[1] & valid_bit)) return 0.0;
    int exponent = b[0] & 0x3F;
    // Undoes seven-bit two's complement: 0x7D has the low bits 61, and 61 - 64 is -3.
    if (b[0] & 0x40) exponent -= 64;
    std::uint32_t mantissa = (std::uint32_t(b[1] & 0x3F) << 14) | (std::uint32_t(b[2] & 0x7F) << 7) |
                             std::uint32_t(b[3] & 0x7F);
    double value = std::ldexp(double(mantissa) / mantissa_scale, exponent);
    return (b[1] & sign_bit) ? -value : value;
}

std::string format_values(const std::vector<double>& values, bool binary) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (binary) {
            Packed p = encode_packed(values[i]);
            out.append(reinterpret_cast<const char*>(p.data()), p.size());
        } else {
            char field[32];
            std::snprintf(field, sizeof field, "%+.4E", values[i]);
            if (i) out += ',';
            out += field;
        }
    }
    return out;
}

std::string format_fixed2(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", value);
    return text;
}

std::optional<double> parse_number(std::string_view text) {
    // strtod needs a terminating NUL, which a view does not promise.
    std::string copy(trim(text));
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    // "12V" stops strtod early and "inf" is not finite, so neither counts as a number.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace sim
