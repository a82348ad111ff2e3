// Text operations many rooms share: splitting, typed numbers, printf into strings, character filters.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.h"

std::vector<std::string>& split_string(const std::string& text, char delimiter, std::vector<std::string>& parts,
                                       bool skip_empty);

// The letters that end a group of a typed number and multiply it: the SI prefixes f to P, as a
// typed quantity in a report reads them, or those and the decimal ones c, d, D and h of the fields.
enum class NumberLetters { si_prefixes, with_decimal_prefixes };

struct GroupedNumber {
    double value;
    bool valid;
};
// Digits in groups, each ended by one of the letters and multiplied by it, the sum signed by any
// '-' before the exponent and scaled by an E exponent: the reading under parse_user_number and
// EngText. Any other character clears valid and ends its group, whose digits are dropped or kept
// as asked. An empty text is 0 and not valid.
GroupedNumber read_grouped_number(std::string_view text, NumberLetters letters, bool drop_foreign_groups);

// A number typed into a field: "1,5k", "4.7u", "2E3". valid (when given) is cleared for text that
// is not a well-formed number; without it, stray characters are passed over.
double parse_user_number(const char* text, bool* valid);

// A plain decimal number and nothing else but blanks and line ends around it: "230", "-5.5",
// "2.5E+01". Letters, "inf", "nan", hexadecimal, an empty text or a value out of range give
// nullopt, so a field or a file never yields a number its writer did not mean.
std::optional<double> plain_number(std::string_view text);

// A number typed into a field that has a unit, where the whole text is one number: a plain number,
// or one with an engineering letter parse_user_number knows ("0.23k", "1.5 k"), optionally
// followed by the field's unit in any letter case ("24V", "2.5 %"). Anything else gives nullopt:
// an empty text, letters alone, a range or a list ("100-240", "5x-2"), digits after a letter
// ("4k7"), so a text is never read as a number its writer did not mean.
std::optional<double> typed_number(std::string_view text, std::string_view unit);

// Formats into a string of exactly the needed length; throws std::runtime_error when formatting fails.
std::string& string_printf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string& string_vprintf(std::string& out, const char* format, va_list args);

// Copies text without any character of set. out holds strlen(text) + 1.
void remove_chars(char* out, const char* text, const char* set);
void strip_chars(char* out, const char* text, const char* set);
// Copies text with every character of set replaced. out holds strlen(text) + 1.
void replace_chars(char* out, const char* text, const char* set, char replacement);
// Rewrites the exponent digits after "E" and its sign with exactly width digits: 1.5E+003 -> 1.5E+03.
void fix_exponent_width(char* text, int width);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string& wide_to_narrow(std::string& out, const std::u16string& wide);

// The letter of a UTF-8 text at a byte, as every room reads it.
using platform::Utf8Letter;
using platform::utf8_letter;

// A fixed-size text field of a record, up to its first NUL and never past its size.
std::string fixed_text(const char* text, std::size_t size);
template <std::size_t N>
std::string fixed_text(const char (&text)[N]) {
    return fixed_text(text, N);
}

// "N/A" in any case: a value the user marked as not applicable.
bool text_is_na(std::string_view text);
