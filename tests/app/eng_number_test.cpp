// Engineering notation: formatters, stream values and typed quantities, case by case.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/eng_number.h"

namespace {

// The size given to the formatter is separate from the real buffer, so tests can force a cut. It
// must not exceed 64.
std::string eng(double v, std::size_t size = 32) {
    char buf[64];
    format_eng(v, buf, size);
    return buf;
}

std::string eng_prec(double v, int precision, std::size_t size = 32) {
    char buf[64];
    format_eng_prec(v, buf, size, precision);
    return buf;
}

// The number of decimals is chosen before rounding: 999.999 has three whole digits, gets two
// decimals and becomes 1000.00 without moving up to k. From 1e12 on, an exponent in steps of three
// replaces the prefix. A value with no prefix still ends in a space.
TEST(FormatEngTest, Cases) {
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0.0000 "},    {-0.0, "0.0000 "},    {12, "12.000 "},       {999.999, "1000.00 "},
        {1, "1.0000 "},      {0.5, "500.00 m"},    {0.005, "5.0000 m"},   {999e9, "999.00 G"},
        {-1234.5, "-1.2345 k"}, {1e12, "1.0000E12 "}, {1.2345e13, "12.345E12 "}, {4.7e-6, "4.7000 u"},
    };
    for (const Case& c : cases) EXPECT_EQ(eng(c.value), c.expected) << c.value;
    EXPECT_NE(eng(1e-13).find("E-15 "), std::string::npos) << eng(1e-13);
}

// One place is kept for a sign even when none is printed. Size 5 therefore leaves three characters
// of 12 but four of -12, plus the terminator.
TEST(FormatEngTest, CutsAfterTheSignAndAlwaysTerminates) {
    EXPECT_EQ(eng(12, 5), "12.");
    EXPECT_EQ(eng(-12, 5), "-12.");
    EXPECT_EQ(eng(0, 3), "0");
}

// A positive precision is the number of decimals and a negative one means none. Zero does not mean
// none: 1234.5 then gives 1.2345k, as many digits as format_eng shows.
TEST(FormatEngPrecTest, Cases) {
    struct Case {
        double value;
        int precision;
        const char* expected;
    } cases[] = {
        {0, 2, "0.00"},     {0, 0, "0.0000 "},     {0, -1, "0"},         {12, 2, "12.00"},
        {0.0123, 2, "12.30m"}, {1234.5, 2, "1.23k"}, {1234.5, -1, "1k"},  {1234.5, 0, "1.2345k"},
        {-0.0123, 1, "-12.3m"}, {1e12, 1, "1.0E12 "},
    };
    for (const Case& c : cases) EXPECT_EQ(eng_prec(c.value, c.precision), c.expected) << c.value << " " << c.precision;
}

// The exponent has no plus sign and no padding zeros, so 12345.6 ends in E4 where printf would
// write E+04.
TEST(FormatExpCompactTest, Cases) {
    struct Case {
        double value;
        int precision;
        const char* expected;
    } cases[] = {
        {12345.6, 5, "1.23456E4"}, {0.00012, 5, "1.20000E-4"}, {1, 5, "1.00000E0"},
        {1e100, 1, "1.0E100"},     {-2.5e-5, 2, "-2.50E-5"},
    };
    for (const Case& c : cases) {
        char buf[64];
        format_exp_compact(buf, c.value, c.precision);
        EXPECT_STREQ(buf, c.expected) << c.value;
    }
}

// The leading digit is raised and the rest cleared: 250 is 2.5 hundreds, so it becomes 300.
// Negative values move away from zero, so -250 becomes -300.
TEST(RoundUpOneDigitTest, Cases) {
    struct Case {
        double x;
        double expected;
    } cases[] = {{0, 0}, {250, 300}, {1000, 1000}, {0.2, 0.2}, {0.0012, 0.002}, {0.07, 0.08},
                 {-250, -300}, {7, 7}, {7.2, 8}};
    for (const Case& c : cases) EXPECT_NEAR(round_up_one_digit(c.x), c.expected, 1e-12) << c.x;
}

// Ten percent of 100 gives a band from 90 to 110 with both edges included. The sign of the first
// value does not matter, so -100 accepts 90.
TEST(WithinToleranceTest, BandIsRelativeToTheFirstValue) {
    EXPECT_TRUE(within_tolerance(100, 110, 10));
    EXPECT_TRUE(within_tolerance(-100, 90, 10));
    EXPECT_FALSE(within_tolerance(100, 110.5, 10));
    EXPECT_FALSE(within_tolerance(100, 89, 10));
}

std::string stream(const EngValue& v, std::streamsize precision = 6) {
    std::ostringstream os;
    os.precision(precision);
    os << v;
    EXPECT_EQ(os.precision(), precision); // restored on every path
    return os.str();
}

// Prefixed values show three decimals whatever the stream's precision, even 0. Only the scientific
// form uses that precision, so 1234.5 forced to it at precision 2 gives 1.23e+03.
TEST(EngValueTest, Cases) {
    EXPECT_EQ(stream(EngValue(0)), "0.000");
    EXPECT_EQ(stream(EngValue(0), 0), "0.000");
    EXPECT_EQ(stream(EngValue(1234.5)), "1.234k");
    EXPECT_EQ(stream(EngValue(-1234.5)), "-1.234k");
    EXPECT_EQ(stream(EngValue(50)), "50.000");
    EXPECT_EQ(stream(EngValue(0.0025)), "2.500m");
    EXPECT_EQ(stream(EngValue(1.23456789e13), 5), "1.23457e+13");
    EXPECT_EQ(stream(EngValue(5e-13), 3), "5.000e-13");
    EngValue forced(1234.5);
    forced.scientific = true;
    EXPECT_EQ(stream(forced, 2), "1.23e+03");
}

// A report's stream is fixed: a value out of the prefixes' range is scientific on its own, and the
// numbers after it keep the stream's notation.
TEST(EngValueTest, AScientificValueLeavesTheStreamsNotation) {
    struct Case {
        std::ios::fmtflags notation;
        const char* expected;
    } cases[] = {
        {std::ios::fixed, "5.000e-13 0.487 2.000m 0.487"},
        {std::ios::fmtflags{}, "5.000e-13 0.487 2.000m 0.487"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        os.setf(c.notation, std::ios::floatfield);
        os.precision(3);
        // At precision 3, 0.4866 prints as 0.487 in both fixed and default notation. If the
        // scientific flag stayed set after the first value, it would print as 4.866e-01 instead.
        os << EngValue(5e-13) << ' ' << 0.4866 << ' ' << EngValue(0.002) << ' ' << 0.4866;
        EXPECT_EQ(os.str(), c.expected);
    }
}

// A failed check does not clear the number: "230 V" is invalid but still holds 230. A comma counts
// as a decimal point, and case matters, as 10m is 0.01 and 10M ten million.
TEST(EngTextTest, ParsesTypedQuantities) {
    struct Case {
        const char* text;
        double value;
        bool valid;
    } cases[] = {
        {"1.5k", 1500, true},   {"2,2", 2.2, true},     {"4k7", 4007, true},   {"10m", 0.01, true},
        {"10M", 1e7, true},     {"-3.3E-2", -0.033, true}, {"230 V", 230, false}, {"1.2.3", 1.23, false},
        {"N/A", 0, false},      {"", 0, false},         {"k", 0, true},        {"2e+3", 2000, true},
        {"5P", 5e15, true},     {"5p", 5e-12, true},    {"1f", 1e-15, true},   {"+5", 5, false},
    };
    for (const Case& c : cases) {
        const EngText t(c.text, 3);
        // The tolerance scales with the expected value, since a fixed one would accept almost
        // anything for 1e-15. For an expected 0 it demands an exact 0.
        EXPECT_NEAR(t.value(), c.value, std::fabs(c.value) * 1e-12) << c.text;
        EXPECT_EQ(t.valid(), c.valid) << c.text;
        EXPECT_EQ(eng_text_is_valid(c.text), c.valid) << c.text;
    }
}

// The prefix is chosen before rounding, so 999.9996 becomes 1000.000 and not 1.000k. Below the
// smallest prefix the number just shrinks: 1e-18 is 0.001f.
TEST(EngTextTest, StreamsWithPrefixAndLeavesFixedNotation) {
    struct Case {
        const char* text;
        int precision;
        const char* expected;
    } cases[] = {
        {"1500", 2, "1.50k"},       {"-1500", 2, "-1.50k"},   {"999.9996", 3, "1000.000"}, {"0", 2, "0.00"},
        {"4.7u", 1, "4.7u"},        {"2T", 0, "2T"},          {"3P", 1, "3.0P"},           {"0.5f", 1, "0.5f"},
        {"1e-18", 3, "0.001f"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        os << EngText(c.text, c.precision);
        EXPECT_EQ(os.str(), c.expected) << c.text;
    }
    // Unlike EngValue, this type leaves its settings on the stream: 2.5 then prints with two
    // decimals, and later padded output is filled with zeros until the caller changes the fill.
    std::ostringstream os;
    os << EngText("1500", 2) << ' ' << 2.5;
    EXPECT_EQ(os.str(), "1.50k 2.50");
    EXPECT_EQ(os.fill(), '0');
}

} // namespace
