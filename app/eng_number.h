// Engineering notation: buffer formatters, the report stream values EngValue and EngText, and small numeric helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

// "12.000 ", "500.00 m", "12.345E12 ": automatic decimals and a blank before the prefix.
void format_eng(double value, char* out, std::size_t size);
// precision -1: no decimals, 0: automatic, n: n decimals; the prefix follows the number directly.
void format_eng_prec(double value, char* out, std::size_t size, std::int32_t precision);
// "%.*E" without the exponent's '+' and its leading zeros: 1.23456E4, 1.20000E-4. out holds precision + 10.
void format_exp_compact(char* out, double value, std::int32_t precision);
// Rounds the magnitude up at its first significant digit: 250 -> 300, 0.0012 -> 0.002.
double round_up_one_digit(double x);
// True when |b| lies within |a| +/- |a| / c.
bool within_tolerance(double a, double b, double c);

// A computed value streamed as mantissa with three decimals and prefix: 1.234k, 50.000. Out of the
// prefixes' range it goes out in scientific notation, which, like its precision, it does not leave
// on the stream.
struct EngValue {
    double value;
    std::int32_t precision;
    bool scientific;

    explicit EngValue(double v) : value(v), precision(3), scientific(false) {}
};
std::ostream& operator<<(std::ostream& os, const EngValue& v);

// A quantity typed as text with SI letters ("4k7", "10m", "2.2E-3"), parsed into a value and a valid flag.
class EngText {
public:
    EngText(std::string text, std::int32_t precision);
    // A number already read from a typed text, streamed as that text would be.
    static EngText from_number(double value, std::int32_t precision);
    double value() const { return value_; }
    bool valid() const { return valid_; }
    std::int32_t precision() const { return precision_; }

private:
    double value_ = 0.0;
    std::int32_t precision_ = 0;
    bool valid_ = false;
};
bool eng_text_is_valid(const std::string& text);
std::ostream& operator<<(std::ostream& os, const EngText& t);
