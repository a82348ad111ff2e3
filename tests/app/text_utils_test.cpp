// Shared text operations and the typed-number parser.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/text_utils.h"

namespace {

// Each text is parsed twice, with and without a validity flag, since the flag can change the
// result: "12 V" gives 0 and invalid with it, but 12 without. A suffix scales what stands before
// it and later digits are added, so "1k5" is 1 * 1000 + 5 = 1005, and "300.0A  [300mV]" without
// the flag is 300 + 0.3.
TEST(ParseUserNumberTest, Cases) {
    struct Case {
        const char* text;
        double with_flag;
        bool valid;
        double without_flag;
    } cases[] = {
        {"1,5k", 1500, true, 1500},       {"4.7u", 4.7e-6, true, 4.7e-6}, {"1k5", 1005, true, 1005},
        {"2E3", 2000, true, 2000},        {"2e+3", 2000, true, 2000},     {"-3m", -0.003, true, -0.003},
        {"2.5.1", 2.51, false, 2.51},     {"12 V", 0, false, 12},         {"", 0, false, 0},
        {"1.5E-2", 0.015, true, 0.015},   {"3h", 300, true, 300},         {"2D", 20, true, 20},
        {"7d", 0.7, true, 0.7},           {"5c", 0.05, true, 0.05},       {"300.0A  [300mV]", 0.3, false, 300.3},
        {"10 -", 0, false, -10},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a parser that leaves the flag
        // untouched fails.
        bool valid = !c.valid;
        // The tolerance is relative to the expected value, so an expected 0 has to be met exactly.
        EXPECT_NEAR(parse_user_number(c.text, &valid), c.with_flag, std::fabs(c.with_flag) * 1e-12) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
        EXPECT_NEAR(parse_user_number(c.text, nullptr), c.without_flag, std::fabs(c.without_flag) * 1e-12) << c.text;
    }
}

// Blanks around the number are accepted, but a decimal comma, hex, "inf" and "nan" are not. 1e308
// still fits a double, while 1e309 overflows and gives no value.
TEST(PlainNumberTest, TakesADecimalNumberAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } const cases[] = {
        {"230", 230.0}, {" -5.5\n", -5.5}, {"2.5E+01", 25.0}, {"+0.001", 0.001}, {"70.00", 70.0},
        {"", std::nullopt}, {"   ", std::nullopt}, {"abc", std::nullopt}, {"12abc", std::nullopt},
        {"1,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e308", 1e308},
        {"1e309", std::nullopt}, {"0x10", std::nullopt}, {"--1", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_number(c.text), c.value) << c.text;
}

// The unit is optional and its case does not matter, and a scale letter may stand before it:
// "0.23kV" is 0.23 * 1000 = 230. Unlike plain_number, this parser takes "1,5" as 1.5. Unlike
// parse_user_number, it refuses digits after a scale letter, as in "4k7".
TEST(TypedNumberTest, TakesANumberWithItsUnitAndRefusesLetters) {
    struct Case {
        const char* text;
        const char* unit;
        std::optional<double> value;
    } const cases[] = {
        {"230", "V", 230.0},         {"230V", "V", 230.0},          {" 230 v ", "V", 230.0},
        {"0.23k", "V", 230.0},       {"0.23kV", "V", 230.0},        {"2.5%", "%", 2.5},
        {"100 Hz", "Hz", 100.0},     {"-5", "V", -5.0},             {"1,5", "V", 1.5},
        {"abc", "V", std::nullopt},  {"", "V", std::nullopt},       {"V", "V", std::nullopt},
        {"k", "V", std::nullopt},    {"12abc", "V", std::nullopt},  {"inf", "V", std::nullopt},
        {"nan", "%", std::nullopt},  {"1e999", "V", std::nullopt},  {"230%", "V", std::nullopt},
        {"24 V V", "V", std::nullopt},
        // The whole text is one number or none: a range, a list, digits after a letter.
        {"1.5 k", "W", 1500.0},      {"1.5 kW", "W", 1500.0},       {"-2.2E-3", "A", -0.0022},
        {"100-240", "V", std::nullopt}, {"5x-2", "A", std::nullopt}, {"4k7", "V", std::nullopt},
        {"1k2k", "V", std::nullopt}, {"230-", "V", std::nullopt},   {"- 5", "V", std::nullopt},
        {"1.5E3k", "W", std::nullopt}, {"2e", "V", std::nullopt},   {"5 5", "V", std::nullopt},
    };
    // Compared without tolerance, so a scaled value must come out as exactly the double written in
    // the table.
    for (const auto& c : cases) EXPECT_EQ(typed_number(c.text, c.unit), c.value) << c.text;
}

// A delimiter closes the part before it and does not open an empty one at the end: "a," gives one
// part and "a,," gives "a" and an empty part.
TEST(SplitStringTest, EmptyPartsAndTrailingDelimiter) {
    struct Case {
        const char* text;
        bool skip;
        std::vector<std::string> parts;
    } cases[] = {
        {"a,,b", false, {"a", "", "b"}}, {"a,,b", true, {"a", "b"}}, {"a,", false, {"a"}},
        {",a", false, {"", "a"}},        {"", false, {}},            {"a,,", false, {"a", ""}},
    };
    for (const Case& c : cases) {
        // The entry already there shows that split_string appends to the vector and does not clear
        // it.
        std::vector<std::string> parts{"kept"};
        split_string(c.text, ',', parts, c.skip);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(parts, expected) << c.text;
    }
}

TEST(StringPrintfTest, ExactLengthAndLongTexts) {
    std::string out = "old";
    EXPECT_EQ(string_printf(out, "%s-%03d", "ab", 7), "ab-007");
    // Long enough to outgrow a small formatting buffer. The size must be the 5000 letters plus the
    // exclamation mark, with nothing cut off.
    const std::string big(5000, 'x');
    EXPECT_EQ(string_printf(out, "%s!", big.c_str()).size(), 5001u);
}

TEST(CharFilterTest, RemoveReplaceAndExponentWidth) {
    char out[64];
    replace_chars(out, "a/b:c", "/:", '_');
    EXPECT_STREQ(out, "a_b_c");
    remove_chars(out, "", "x");
    EXPECT_STREQ(out, "");
    strip_chars(out, "\"C:/a b\"", "\"");
    EXPECT_STREQ(out, "C:/a b");
    // The width works both ways: at 2, "E+003" loses a zero, and at 3, "E-1" is padded to "E-001".
    // Text without exponent digits, such as "1E", stays as it is.
    struct Case {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {{"1.500000E+003", 2, "1.500000E+03"}, {"7.2E-001", 3, "7.2E-001"}, {"7.2E-1", 3, "7.2E-001"},
                 {"no exponent", 2, "no exponent"},   {"1E", 2, "1E"}};
    for (const Case& c : cases) {
        char text[64];
        // The function edits in place and can lengthen the text, so it needs a writable copy with
        // room to spare.
        std::snprintf(text, sizeof text, "%s", c.text);
        fix_exponent_width(text, c.width);
        EXPECT_STREQ(text, c.expected) << c.text;
    }
}

TEST(WideToNarrowTest, Utf8IncludingSurrogates) {
    std::string out;
    EXPECT_EQ(wide_to_narrow(out, u"/home/j\u00fcrgen/\u20ac"), "/home/j\xc3\xbcrgen/\xe2\x82\xac");
    // Two UTF-16 units, a surrogate pair, become one four-byte letter. Half a pair on its own, as
    // in the next check, becomes the replacement character U+FFFD.
    EXPECT_EQ(wide_to_narrow(out, u"\U0001F600"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(wide_to_narrow(out, std::u16string(1, u'\xd800')), "\xef\xbf\xbd");
}

// Each letter of a text in turn: a well-formed one whole, anything else one replacement over the
// bytes that began it, so what follows is read as it stands.
TEST(Utf8LetterTest, WellFormedLettersWholeAndAnythingElseOneReplacement) {
    struct Case {
        const char* text;
        // The code point and the number of bytes it took. Bytes that begin a possible letter are
        // replaced together, so E2 82 counts as one of size 2. E0 80 can begin no letter, so those
        // bytes are replaced one at a time.
        std::vector<std::pair<char32_t, std::size_t>> letters;
    } const cases[] = {
        {"Az", {{'A', 1}, {'z', 1}}},
        {"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", {{0xFC, 2}, {0x20AC, 3}, {0x1F600, 4}}},
        {"O\xC3", {{'O', 1}, {0xFFFD, 1}}},                    // a letter cut at the end
        {"\xE2\x82" "Ab", {{0xFFFD, 2}, {'A', 1}, {'b', 1}}},      // cut short inside the text
        {"\xE9t\xE9", {{0xFFFD, 1}, {'t', 1}, {0xFFFD, 1}}},    // single-byte text
        {"\x80\xBF", {{0xFFFD, 1}, {0xFFFD, 1}}},              // trailing bytes alone
        {"\xC0\xAF\xE0\x80\xAF", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},  // overlong
        {"\xED\xA0\x80", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},  // a surrogate
        {"\xF4\x90\x80\x80\xF5", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        std::vector<std::pair<char32_t, std::size_t>> read;
        for (std::size_t at = 0; at < text.size();) {
            const Utf8Letter l = utf8_letter(text, at);
            read.emplace_back(l.code, l.size);
            // The reported size alone moves the loop on, so it has to be at least 1 even for a bad
            // byte, or the loop would never end.
            at += l.size;
        }
        EXPECT_EQ(read, c.letters) << c.text;
    }
}

} // namespace
