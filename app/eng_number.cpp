// Engineering notation for screens and reports, and the quantities typed with SI letters that reports stream.
#include "app/eng_number.h"

#include "app/text_utils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>

namespace {

// Prefixes by (power + 12) / 3, from pico to giga.
constexpr const char* k_prefixes[] = {"p", "n", "u", "m", "", "k", "M", "G"};
constexpr int k_lowest_prefix_power = -12;
constexpr int k_highest_prefix_power = 9;

struct Scaled {
    double mantissa;  // 1 <= mantissa < 1000, except for a rounding edge
    int power;        // a multiple of three
    int auto_decimals;
};

// Chooses the power of ten (a multiple of three) and the automatic decimals for a non-zero value.
Scaled scale(double x) {
    const double a = std::fabs(x);
    const int e = static_cast<int>(std::floor(std::log10(a)));
    // For e of 0, -3, -6 and so on this lands one step too low: 5 has e = 0, so c = -3 and m =
    // 5000, and the test below turns that into 5 with c = 0. The other exponents fit at once: 0.05
    // gives c = -3 and m = 50.
    int c = e > 0 ? (e / 3) * 3 : -((3 - e) / 3) * 3;
    double m = std::pow(10.0, -c) * a;
    bool corrected = false;
    if (m >= 1000.0) {
        m /= 1000.0;
        c += 3;
        corrected = true;
    }
    // Digits before and after the point add up to five: 5.0000, 50.000, 500.00.
    const int decimals = (corrected || m < 10.0) ? 4 : m < 100.0 ? 3 : 2;
    return {m, c, decimals};
}

bool has_prefix(int power) {
    return power >= k_lowest_prefix_power && power <= k_highest_prefix_power;
}

// Call only after has_prefix() accepted the power, since the index is not checked: 3 gives (3 +
// 12) / 3 = 5, "k".
const char* prefix_of(int power) {
    return k_prefixes[(power - k_lowest_prefix_power) / 3];
}

// Writes the sign and then at most size - 2 characters of the rest, always terminated.
template <typename... Args>
void write_signed(char* out, std::size_t size, bool negative, const char* format, Args... args) {
    if (!out || size == 0) return;
    std::size_t pos = 0;
    if (negative && size > 1) out[pos++] = '-';
    // One character less than size, so that the text still fits when the sign has moved it along
    // by one. A size of 1 leaves room for the terminator alone.
    const std::size_t room = size >= 2 ? size - 1 : 1;
    std::snprintf(out + pos, room, format, args...);
    out[size - 1] = '\0';
}

// The value must not be zero, because scale() takes its logarithm; both callers write zero
// themselves. prefix_format must take an int, a double and a string, in that order.
void format_with(double value, char* out, std::size_t size, int decimals_choice, const char* prefix_format) {
    if (!std::isfinite(value)) {
        // printf writes the minus of a negative infinity itself, so no sign is asked for here.
        write_signed(out, size, false, "%f ", value);
        return;
    }
    const Scaled s = scale(value);
    const int decimals = decimals_choice == 0 ? s.auto_decimals : decimals_choice < 0 ? 0 : decimals_choice;
    if (has_prefix(s.power))
        write_signed(out, size, value < 0, prefix_format, decimals, s.mantissa, prefix_of(s.power));
    else
        write_signed(out, size, value < 0, "%.*fE%d ", decimals, s.mantissa, s.power);
}

} // namespace

void format_eng(double value, char* out, std::size_t size) {
    if (value == 0.0) {
        write_signed(out, size, false, "%s", "0.0000 ");
        return;
    }
    format_with(value, out, size, 0, "%.*f %s");
}

void format_eng_prec(double value, char* out, std::size_t size, std::int32_t precision) {
    if (value == 0.0) {
        if (precision > 0)
            write_signed(out, size, false, "%.*f", static_cast<int>(precision), 0.0);
        else
            write_signed(out, size, false, "%s", precision == 0 ? "0.0000 " : "0");
        return;
    }
    format_with(value, out, size, precision, "%.*f%s");
}

// Text without an 'E', such as "INF", is copied unchanged.
void format_exp_compact(char* out, double value, std::int32_t precision) {
    char text[512];
    std::snprintf(text, sizeof text, "%.*E", static_cast<int>(precision), value);
    char* e = std::strchr(text, 'E');
    if (e) {
        char* digits = e + 1;
        // The length plus one moves the terminator along with the digits.
        if (*digits == '+') std::memmove(digits, digits + 1, std::strlen(digits + 1) + 1);
        if (*digits == '-') ++digits;
        // The last digit is kept, so E+00 becomes E0, while E-04 becomes E-4 and E-100 stays
        // whole.
        for (int removed = 0; removed < 2 && digits[0] == '0' && digits[1] != '\0'; ++removed)
            std::memmove(digits, digits + 1, std::strlen(digits + 1) + 1);
    }
    std::strcpy(out, text);
}

double round_up_one_digit(double x) {
    // Zero would never leave the multiplying loop below, nor infinity the dividing one.
    if (x == 0.0 || !std::isfinite(x)) return x;
    double a = std::fabs(x);
    double result;
    if (a >= 1.0 && a < 10.0) {
        result = std::ceil(a);
    } else if (a >= 10.0) {
        int n = 0;
        while (a >= 10.0) {
            a /= 10.0;
            ++n;
        }
        // For 250 the loop ends with a = 2.5 and n = 2, which gives 100 * 3 = 300.
        result = static_cast<double>(std::pow(10.0f, static_cast<float>(n))) * std::ceil(a);
    } else {
        int k = 0;
        while (a < 1.0) {
            a *= 10.0;
            ++k;
        }
        result = std::ceil(a) / static_cast<double>(std::pow(10.0f, static_cast<float>(k)));
    }
    return x < 0 ? -result : result;
}

// c is a divisor, not a percentage: a = 100 and c = 20 accept 95 to 105, both ends included. Signs
// are ignored, so b = -100 passes too.
bool within_tolerance(double a, double b, double c) {
    const double d = std::fabs(a) * (1.0 / c);
    return std::fabs(a) - d <= std::fabs(b) && std::fabs(b) <= std::fabs(a) + d;
}

std::ostream& operator<<(std::ostream& os, const EngValue& v) {
    const std::streamsize saved = os.precision();
    if (v.value == 0.0) {
        os << std::fixed << std::setprecision(v.precision) << 0.0;
    } else {
        // Infinity and NaN skip scale() and get a power just above the highest prefix, which sends
        // them to the scientific branch.
        const Scaled s = std::isfinite(v.value) ? scale(v.value) : Scaled{0, k_highest_prefix_power + 3, 0};
        if (!has_prefix(s.power) || v.scientific) {
            // The value alone is scientific: a report's later numbers keep the stream's notation.
            const std::ios::fmtflags notation = os.flags() & std::ios::floatfield;
            // This uses the stream's own precision, not v.precision.
            os << std::scientific << v.value;
            os.setf(notation, std::ios::floatfield);
        } else {
            if (v.value < 0) os << '-';
            os << std::fixed << std::setprecision(v.precision) << s.mantissa << prefix_of(s.power);
        }
    }
    os.precision(saved);
    return os;
}

// The text is parsed once, here; streaming uses the stored value and does not look at the valid
// flag.
EngText::EngText(std::string text, std::int32_t precision) : precision_(precision) {
    const GroupedNumber read = read_grouped_number(text, NumberLetters::si_prefixes, false);
    value_ = read.value;
    valid_ = read.valid;
}

// Whatever the constructor reads from the empty text is overwritten, so only the precision is kept
// from it.
EngText EngText::from_number(double value, std::int32_t precision) {
    EngText number({}, precision);
    number.value_ = value;
    number.valid_ = true;
    return number;
}

// Reads with the same letters and flag as the EngText constructor, so that both accept the same
// texts; change them together.
bool eng_text_is_valid(const std::string& text) {
    return read_grouped_number(text, NumberLetters::si_prefixes, false).valid;
}

// Unlike EngValue, this leaves its precision on the stream, and for values other than zero the '0'
// fill as well.
std::ostream& operator<<(std::ostream& os, const EngText& t) {
    if (t.value() == 0.0) return os << std::fixed << std::setprecision(t.precision()) << 0.0;
    struct Step {
        double threshold;
        const char* prefix;
    };
    static constexpr Step k_steps[] = {{1e15, "P"}, {1e12, "T"}, {1e9, "G"},   {1e6, "M"},   {1e3, "k"},  {1.0, ""},
                                       {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"}};
    os.fill('0');
    os << std::fixed << std::setprecision(t.precision());
    if (t.value() < 0) os << '-';
    const double a = std::fabs(t.value());
    // Below the smallest prefix the value is still written in femto units rather than dropped.
    const Step* step = &k_steps[std::size(k_steps) - 1];
    for (const Step& s : k_steps) {
        // The steps fall in size, so the first one reached is the largest that fits: 4700 stops at
        // 1e3 and, with precision 1, prints 4.7k.
        if (a >= s.threshold) {
            step = &s;
            break;
        }
    }
    return os << a / step->threshold << step->prefix;
}
