// Turning device replies into numbers: packed 5-byte numbers and comma-separated text.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/eng_number.h"
#include "app/text_utils.h"
#include "comms/comms.h"
#include "comms/comms_internal.h"

namespace {

constexpr unsigned char kPackedMark = 0x80;
constexpr unsigned char kLineFeed = '\n';
constexpr int kMantissaScaleBits = 20;  // the mantissa is a fraction of 2^20
constexpr std::size_t kFieldMinLength = 8;
constexpr std::size_t kFieldMaxLength = 11;

bool is_packed(const char* reply, std::size_t size) {
    return size > 0 && (static_cast<unsigned char>(reply[0]) & kPackedMark);
}

// The text reply ends at its NUL or at the end of the buffer, whichever comes first.
const char* text_end(const char* reply, std::size_t size) {
    const void* nul = std::memchr(reply, '\0', size);
    return nul ? static_cast<const char*>(nul) : reply + size;
}

const char* field_end(const char* field, const char* end) {
    const void* comma = std::memchr(field, ',', static_cast<std::size_t>(end - field));
    return comma ? static_cast<const char*>(comma) : end;
}

bool field_is_valid(const char* field, const char* end) {
    const char* stop = field_end(field, end);
    int points = 0;
    for (const char* p = field; p < stop; ++p)
        if (*p == '.' && ++points > 1) return false;
    std::size_t length = static_cast<std::size_t>(stop - field);
    return points == 1 && length >= kFieldMinLength && length <= kFieldMaxLength;
}

// The standard text-to-double reading: leading blanks and a sign allowed, the number ends at
// the first character that does not belong to it, no number gives 0.
double field_value(const char* field, const char* end) {
    const char* p = field;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    if (p < end && *p == '+' && p + 1 < end && p[1] != '-' && p[1] != '+') ++p;
    double value = 0.0;
    auto result = std::from_chars(p, end, value);
    return result.ec == std::errc() ? value : 0.0;
}

int parse_packed(const char* reply, std::size_t size, double* out, int n, bool line_feed_ends) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(reply);
    int stored = 0;
    for (int i = 0; i < n; ++i) {
        std::size_t at = kPackedNumberSize * static_cast<std::size_t>(i);
        if (at + kPackedNumberSize > size) break;
        out[i] = decode_packed(bytes + at, nullptr);
        ++stored;
        std::size_t next = at + kPackedNumberSize;
        if (next >= size || bytes[next] == '\0' || (line_feed_ends && bytes[next] == kLineFeed)) break;
    }
    return stored;
}

int parse_text(const char* reply, std::size_t size, double* out, int n, bool strict) {
    const char* end = text_end(reply, size);
    const char* field = reply;
    int stored = 0;
    while (stored < n) {
        if (strict && !field_is_valid(field, end)) {
            comms_debug_output("*** INVALID DOUBLE FOUND ***\n");
            break;
        }
        const char* stop = field_end(field, end);
        out[stored++] = field_value(field, stop);
        if (stop == end) break;
        field = stop + 1;
    }
    return stored;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Where a labelled reply's values begin: after up to seven non-blank characters, a colon, a
// decimal index and a colon. Null when the reply has no label. A packed reply never has one,
// though its bytes may spell one by chance.
const char* labelled_values(const char* reply, std::size_t size) {
    if (is_packed(reply, size)) return nullptr;
    const char* end = text_end(reply, size);
    const char* p = reply;
    while (p < end && blank(*p)) ++p;
    const char* label = p;
    while (p < end && p - label < 7 && !blank(*p) && *p != ':') ++p;
    if (p == label || p >= end || *p != ':') return nullptr;
    ++p;
    while (p < end && blank(*p)) ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p >= end || *p < '0' || *p > '9') return nullptr;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    if (p >= end || *p != ':') return nullptr;
    return p + 1;
}

} // namespace

int parse_reply_values(const char* reply, std::size_t size, double* out, int n, int strict) {
    if (!reply || !out || n <= 0) return 0;
    auto parse = strict ? parse_values_strict : parse_values_lenient;
    if (const char* values = labelled_values(reply, size))
        return parse(values, size - static_cast<std::size_t>(values - reply), out, n);
    return parse(reply, size, out, n);
}

double decode_packed(const unsigned char* bytes, char* text_out) {
    int exponent = bytes[0] & 0x7F;
    if (exponent & 0x40) exponent -= 0x80;
    bool negative = bytes[1] & 0x40;
    bool valid = bytes[1] & 0x20;
    double value = 0.0;
    if (valid) {
        long mantissa = (static_cast<long>(bytes[1] & 0x3F) << 14) | (static_cast<long>(bytes[2] & 0x7F) << 7) |
                        static_cast<long>(bytes[3] & 0x7F);
        value = std::ldexp(static_cast<double>(mantissa), exponent - kMantissaScaleBits);
        if (negative) value = -value;
    }
    if (text_out) format_exp_compact(text_out, value, 5);
    return value;
}

int parse_values_strict(const char* reply, std::size_t size, double* out, int n) {
    if (!reply || !out || n <= 0) return 0;
    return is_packed(reply, size) ? parse_packed(reply, size, out, n, true) : parse_text(reply, size, out, n, true);
}

int parse_values_lenient(const char* reply, std::size_t size, double* out, int n) {
    if (!reply || !out || n <= 0) return 0;
    return is_packed(reply, size) ? parse_packed(reply, size, out, n, false) : parse_text(reply, size, out, n, false);
}

bool is_valid_double_field(const char* text) {
    return text && field_is_valid(text, text + std::strlen(text));
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number a reply begins with, after blanks, as a plain text-to-number reading takes
// it: sign, digits, point, exponent; what follows is not looked at ("0,1", "230.00V"). Nullopt
// when no digit begins it, or its value is not finite.
std::optional<double> leading_number(const char* reply) {
    if (!reply) return std::nullopt;
    const char* p = reply;
    while (blank(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (digit(*p)) ++p;
    bool any_digit = p != digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (digit(*p)) ++p;
        any_digit = any_digit || p != fraction;
    }
    if (!any_digit) return std::nullopt;
    // An exponent counts only with its digits: "1e" is the number 1 and a letter.
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (digit(*exponent)) {
            p = exponent;
            while (digit(*p)) ++p;
        }
    }
    const std::string text(start, p);
    const double value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// The whole part of the number a reply begins with, as a text-to-integer reading takes a
// device's integer ("0,1" is 0, "6.00000E+00" is 6); nullopt without one, or past an int.
std::optional<int> leading_whole_number(const char* reply) {
    const std::optional<double> value = leading_number(reply);
    if (!value || std::fabs(*value) >= 2147483648.0) return std::nullopt;
    return static_cast<int>(std::trunc(*value));
}

// A number the device writes as 0 for no and anything else for yes.
std::optional<bool> nonzero(const char* reply) {
    const std::optional<int> value = leading_whole_number(reply);
    if (!value) return std::nullopt;
    return *value != 0;
}

}  // namespace

std::optional<double> reply_number(const char* reply) {
    return leading_number(reply);
}

std::optional<int> reply_whole_number(const char* reply) {
    if (!reply) return std::nullopt;
    const std::optional<double> value = plain_number(reply);
    if (!value || *value != std::floor(*value) || std::fabs(*value) > 2147483647.0) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<int> reply_leading_whole_number(const char* reply) {
    return leading_whole_number(reply);
}

std::optional<int> reply_event_status(const char* reply) {
    // The register holds eight bits: a working device never reads outside them.
    const std::optional<int> value = leading_whole_number(reply);
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    return value;
}

std::optional<bool> reply_sequence_playing(const char* reply) {
    return nonzero(reply);
}

std::optional<bool> reply_output_on(const char* reply) {
    return nonzero(reply);
}

std::optional<bool> reply_operation_complete(const char* reply) {
    return nonzero(reply);
}

bool reply_rounds(double reply, double whole) {
    constexpr double ROUNDED_AWAY = 1e-4;  // more than half the fifth digit's step of any mantissa
    return std::fabs(reply - whole) <= ROUNDED_AWAY * std::fabs(whole);
}
