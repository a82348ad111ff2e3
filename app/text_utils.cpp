// Shared text operations and the parser of numbers typed by the user.
#include "app/text_utils.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// Digits this far after the separator add nothing a double can hold.
constexpr int k_max_decimals = 400;

// Multiplier of a letter that ends a group of a typed number; 0 when the letter is not one.
double group_multiplier(char ch, NumberLetters letters) {
    // Case decides the value only where both forms are prefixes: 'm' is 1e-3 but 'M' is 1e6, and
    // 'p' is 1e-12 but 'P' is 1e15.
    switch (ch) {
    case 'f': case 'F': return 1e-15;
    case 'p': return 1e-12;
    case 'n': case 'N': return 1e-9;
    case 'u': case 'U': return 1e-6;
    case 'm': return 1e-3;
    case 'k': case 'K': return 1e3;
    case 'M': return 1e6;
    case 'g': case 'G': return 1e9;
    case 't': case 'T': return 1e12;
    case 'P': return 1e15;
    default: break;
    }
    // The centi, deci, deca and hecto letters below count only when the caller allows decimal
    // prefixes.
    if (letters == NumberLetters::si_prefixes) return 0;
    switch (ch) {
    case 'c': case 'C': return 0.01;
    case 'd': return 0.1;
    case 'D': return 10;
    case 'h': case 'H': return 100;
    default: return 0;
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
    return t;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits starting at i; 0 when there is none or i is at the end.
std::size_t digits_from(std::string_view t, std::size_t i) {
    std::size_t n = 0;
    while (i + n < t.size() && is_digit(t[i + n])) ++n;
    return n;
}

// The text of one number as read_grouped_number takes it, or nullopt when t is not one: a sign,
// digits with at most one decimal separator, then nothing, an E exponent, or one letter after any
// blanks ("1.5 k" gives "1.5k"). Digits after a letter ("4k7") or a second sign ("100-240") make
// a text that is no one number.
std::optional<std::string> one_number_text(std::string_view t) {
    std::string number;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        // A plus is dropped, because read_grouped_number would take it for a foreign character and
        // call the text invalid.
        if (t[i] == '-') number += '-';
        ++i;
    }
    const std::size_t mantissa = i;
    bool separator = false, digits = false;
    for (; i < t.size(); ++i) {
        if (is_digit(t[i])) digits = true;
        else if ((t[i] == '.' || t[i] == ',') && !separator) separator = true;
        else break;
    }
    // Rejects a lone sign or separator. "1,234.5" gets past here but stops at its second
    // separator, which is no prefix letter, and is refused below.
    if (!digits) return std::nullopt;
    number += t.substr(mantissa, i - mantissa);
    if (i == t.size()) return number;
    if (t[i] == 'e' || t[i] == 'E') {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const std::size_t exponent = digits_from(t, j);
        // At least one digit must follow and nothing after it, so "1,5e" and "1,5e3k" are both
        // refused.
        if (exponent == 0 || j + exponent != t.size()) return std::nullopt;
        return number += t.substr(i);
    }
    while (i < t.size() && is_blank(t[i])) ++i;
    // Exactly one character may be left. The length is tested first, so t[i] is not read past the
    // end.
    if (i + 1 != t.size() || group_multiplier(t[i], NumberLetters::with_decimal_prefixes) == 0) return std::nullopt;
    return number += t[i];
}

using platform::append_utf8;

} // namespace

// Parts are added to what the vector already holds. A delimiter at the end adds no empty part:
// "a;;b;" gives "a", "" and "b", or just "a" and "b" with skip_empty.
std::vector<std::string>& split_string(const std::string& text, char delimiter, std::vector<std::string>& parts,
                                       bool skip_empty) {
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, delimiter);)
        if (!skip_empty || !part.empty()) parts.push_back(part);
    return parts;
}

std::optional<double> plain_number(std::string_view text) {
    text = trimmed(text);
    // strtod would also take "inf", "nan" and hexadecimal, which nobody types or writes here.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return std::nullopt;
    // strtod needs a terminated text, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The whole text must have been used, which refuses "1-2" and "1.2.3", and the value must be
    // finite, which refuses "1e999".
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> typed_number(std::string_view text, std::string_view unit) {
    text = trimmed(text);
    const auto same_letters = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    // The unit goes before prefixes are read: with unit "V", "1.5 kV" becomes "1.5 k" and gives
    // 1500. A text that is only the unit is left as it is and fails below.
    if (!unit.empty() && text.size() > unit.size() && same_letters(text.substr(text.size() - unit.size()), unit)) {
        text.remove_suffix(unit.size());
        text = trimmed(text);
    }
    // Plain numbers keep strtod's rounding. The rest, such as "1,5 k", is checked and rewritten by
    // one_number_text before read_grouped_number works it out.
    if (const std::optional<double> plain = plain_number(text)) return plain;
    const std::optional<std::string> number = one_number_text(text);
    if (!number) return std::nullopt;
    const GroupedNumber read = read_grouped_number(*number, NumberLetters::with_decimal_prefixes, true);
    if (!read.valid || !std::isfinite(read.value)) return std::nullopt;
    return read.value;
}

// Adds up groups of digits, each scaled by the letter that ends it: "1k500" is 1 * 1000 + 500 =
// 1500. Empty text gives 0 and is not valid.
GroupedNumber read_grouped_number(std::string_view text, NumberLetters letters, bool drop_foreign_groups) {
    if (text.empty()) return {0.0, false};
    double groups = 0, number = 0, exponent = 0;
    int decimals = 0;
    bool valid = true, separator = false, in_exponent = false, negative = false, negative_exponent = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (is_digit(ch)) {
            double& target = in_exponent ? exponent : number;
            // In "1.25" the 2 adds 2/10 and the 5 adds 5/100. The count stops at 400, where the
            // power is infinite and a digit adds 0.
            if (separator)
                target += (ch - '0') / std::pow(10.0, decimals < k_max_decimals ? ++decimals : decimals);
            else
                target = target * 10 + (ch - '0');
            continue;
        }
        if (ch == '.' || ch == ',') {
            // Reading goes on after a second separator, so "1.2.3" yields 1.23 but is marked
            // invalid.
            if (separator) valid = false;
            separator = true;
            continue;
        }
        if (ch == '-') {
            (in_exponent ? negative_exponent : negative) = true;
            continue;
        }
        if (ch == 'e' || ch == 'E') {
            // The mantissa is put away as a group, and the digits that follow build the exponent:
            // "2.5e-3" keeps 2.5, reads 3 and ends as 2.5 * 10^-3.
            groups += number;
            in_exponent = true;
            if (i + 1 < text.size() && text[i + 1] == '+') ++i;
        } else if (const double m = group_multiplier(ch, letters); m != 0) {
            groups += number * m;
        } else {
            // In "12x3" the 12 is dropped or kept as the caller asks, giving 3 or 15; either way
            // the text is invalid. A blank counts as foreign too.
            valid = false;
            if (!drop_foreign_groups) groups += number;
        }
        number = 0;
        decimals = 0;
        separator = false;
    }
    // The sign applies to the whole sum, so "-1k500" is -1500.
    const double value = (groups + number) * (negative ? -1.0 : 1.0);
    return {value * std::pow(10.0, negative_exponent ? -exponent : exponent), valid};
}

// Passing valid also changes the value, because foreign groups are then dropped: "12x3" gives 3
// with it and 15 without. A null text reads as empty.
double parse_user_number(const char* text, bool* valid) {
    const GroupedNumber read = read_grouped_number(text ? std::string_view(text) : std::string_view(),
                                                   NumberLetters::with_decimal_prefixes, valid != nullptr);
    if (valid) *valid = read.valid;
    return read.value;
}

std::string& string_vprintf(std::string& out, const char* format, va_list args) {
    va_list measure;
    // The measuring call uses up its argument list, so it works on a copy and args stays fresh for
    // the real one.
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) throw std::runtime_error("string_vsprintf encoding error");
    // Built apart from out, so an argument may point into out's old text, and out keeps its value
    // if something throws.
    std::string result(static_cast<std::size_t>(needed), '\0');
    std::vsnprintf(result.data(), result.size() + 1, format, args);
    out = std::move(result);
    return out;
}

std::string& string_printf(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        string_vprintf(out, format, args);
    } catch (...) {
        // va_end has to run on the way out of an exception too.
        va_end(args);
        throw;
    }
    va_end(args);
    return out;
}

// The write position never passes the read position, so out may be text itself. Otherwise it needs
// room for the whole text and its terminator.
void remove_chars(char* out, const char* text, const char* set) {
    char* o = out;
    for (const char* p = text; *p; ++p)
        if (!std::strchr(set, *p)) *o++ = *p;
    *o = '\0';
}

// Removes the characters wherever they stand, not only at the ends.
void strip_chars(char* out, const char* text, const char* set) {
    remove_chars(out, text, set);
}

// The length stays the same, so this also works in place.
void replace_chars(char* out, const char* text, const char* set, char replacement) {
    std::size_t i = 0;
    for (; text[i]; ++i) out[i] = std::strchr(set, text[i]) ? replacement : text[i];
    out[i] = '\0';
}

// Rewrites the digits after a capital E and its sign: "1.5E+003" at width 2 becomes "1.5E+03". The
// buffer needs room for any added digits, and width must cover the exponent's own.
void fix_exponent_width(char* text, int width) {
    char* e = std::strchr(text, 'E');
    if (!e || e[1] == '\0' || width < 1) return;
    char* digits = e + 2;
    const int value = std::atoi(digits);
    std::snprintf(digits, static_cast<std::size_t>(width) + 1, "%0*d", width, value);
}

std::string& wide_to_narrow(std::string& out, const std::u16string& wide) {
    std::string result;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // A surrogate pair makes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600. The second half is then skipped.
            append_utf8(result, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a pair on its own has no UTF-8 form, so the replacement character takes its
            // place.
            append_utf8(result, 0xFFFD);
        } else {
            append_utf8(result, c);
        }
    }
    out = std::move(result);
    return out;
}

// For fields of fixed size: the text ends at the first zero byte, or at size when the field is
// full and has none.
std::string fixed_text(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// Setting bit 0x20 folds the letters to lower case, so 'N' (0x4E) compares as 'n' (0x6E). Blanks
// around the text are not allowed.
bool text_is_na(std::string_view text) {
    return text.size() == 3 && (text[0] | 0x20) == 'n' && text[1] == '/' && (text[2] | 0x20) == 'a';
}
