// The input and reply rules every simulated device shares.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr char resync_byte = '\x14';  // DC4: drop the partial line and queued replies

// One command as a device sees it, separators removed.
struct Command {
    std::string text;                 // as received, surrounding blanks trimmed
    std::vector<std::string> fields;  // text split at commas, the final '?' removed
    bool query = false;               // the text ends in '?'
};

Command parse_command(std::string_view text);

// The analyser's and the TQA sources' command words: upper case, '?' removed, cut to
// six letters, so "Frequency", "FREQUE" and "frequency" are one word, as are
// "AMPLIF" and "amplifier".
std::string command_word(std::string_view field);
// The word of a whole command: its first field up to a blank (":OUTP OFF" -> ":OUTP").
std::string command_word(const Command& cmd);

// Splits a byte stream into commands at ';', line feed and NUL; a DC4 discards
// the partial line and is reported on its own.
class CommandSplitter {
public:
    struct Piece {
        bool resync = false;
        std::string text;  // a command, empty for a resync
    };
    std::vector<Piece> feed(std::string_view bytes);

private:
    std::string partial_;
};

// Five-byte packed numbers. The unused top bits of bytes 1 to 4 are always set, so no
// byte of a packed number is ever NUL, CR or LF and a reply cannot be cut short.
using Packed = std::array<std::uint8_t, 5>;
Packed encode_packed(double value);
double decode_packed(const std::uint8_t* bytes);

// A list of measured values in the analyser's current resolution: text fields of
// the form "+1.2345E+00" joined by commas, or packed numbers one after another.
std::string format_values(const std::vector<double>& values, bool binary);

// A setting's value as devices echo it: two decimals.
std::string format_fixed2(double value);
// A whole argument as a number; nothing when it is not one.
std::optional<double> parse_number(std::string_view text);

bool equals_no_case(std::string_view a, std::string_view b);

}  // namespace sim
