// Reply parsing: strict and lenient text fields, packed 5-byte numbers, and buffer bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "comms/settling.h"

namespace {

// Packs value as the devices do (exponent and 20-bit mantissa in 7-bit groups).
std::vector<unsigned char> pack(double value) {
    if (value == 0) return {0x80, 0x00, 0x00, 0x00, 0x00};
    int exponent = 0;
    double fraction = std::frexp(std::fabs(value), &exponent);
    long mantissa = std::lround(fraction * 1048576.0);
    unsigned char b0 = 0x80 | static_cast<unsigned char>(exponent & 0x7F);
    unsigned char b1 = static_cast<unsigned char>((value < 0 ? 0x40 : 0) | ((mantissa >> 14) & 0x3F));
    return {b0, b1, static_cast<unsigned char>((mantissa >> 7) & 0x7F), static_cast<unsigned char>(mantissa & 0x7F), 0x11};
}

std::vector<unsigned char> packed_reply(std::initializer_list<double> values, unsigned char end) {
    std::vector<unsigned char> bytes;
    for (double v : values) {
        auto one = pack(v);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    bytes.push_back(end);
    return bytes;
}

struct TextCase {
    const char* reply;
    int n;
    int strict_count;
    int lenient_count;
};

TEST(ReplyParse, TextFieldsStrictAndLenient) {
    const TextCase cases[] = {
        {"1.2345678,2.3456789", 2, 2, 2},
        {"1.2345678,23456789", 2, 1, 2},          // second field has no point
        {"1.23456,2.3456789", 2, 0, 2},           // seven characters
        {"1.234567,2.3456789", 2, 2, 2},          // eight characters
        {"+1.2345E+00,-2.000000", 2, 2, 2},       // eleven characters and a sign
        {"+1.2345E+000,1.0000000", 2, 0, 2},      // twelve characters
        {"1.2.345678,1.0000000", 2, 0, 2},        // a second point
        {"1.0000000,2.0000000,3.0000000", 2, 2, 2},  // n + 1 fields give n
        {"", 3, 0, 1},
        {"abc,,1.0000000", 3, 0, 3},
    };
    for (const auto& c : cases) {
        double out[4] = {};
        EXPECT_EQ(parse_values_strict(c.reply, std::strlen(c.reply) + 1, out, c.n), c.strict_count) << c.reply;
        EXPECT_EQ(parse_values_lenient(c.reply, std::strlen(c.reply) + 1, out, c.n), c.lenient_count) << c.reply;
    }
}

TEST(ReplyParse, TextValuesAndEmptyFieldsReadAsNumbersOrZero) {
    double out[3] = {9, 9, 9};
    ASSERT_EQ(parse_values_lenient("-2.5000000,x,+1.2345E+02", 25, out, 3), 3);
    EXPECT_DOUBLE_EQ(out[0], -2.5);
    EXPECT_DOUBLE_EQ(out[1], 0.0);
    EXPECT_DOUBLE_EQ(out[2], 123.45);
}

TEST(ReplyParse, FieldCheck) {
    EXPECT_TRUE(is_valid_double_field("1.234567"));
    EXPECT_TRUE(is_valid_double_field("1.234567,garbage"));
    EXPECT_FALSE(is_valid_double_field("1.23456"));
    EXPECT_FALSE(is_valid_double_field("12345678"));
    EXPECT_FALSE(is_valid_double_field("1.2345.67"));
    EXPECT_FALSE(is_valid_double_field(""));
}

TEST(ReplyParse, PackedNumbersDecode) {
    const unsigned char valid_clear[5] = {0x85, 0x5F, 0x7F, 0x7F, 0};   // bit 5 of byte 1 clear
    const unsigned char exponent_min[5] = {0xC1, 0x20, 0x00, 0x00, 0};  // exponent bits 0x41
    const unsigned char one_and_half[5] = {0x81, 0x30, 0x00, 0x00, 0};
    const unsigned char minus_half[5] = {0x80, 0x60, 0x00, 0x00, 0};
    EXPECT_EQ(decode_packed(valid_clear, nullptr), 0.0);
    EXPECT_EQ(decode_packed(exponent_min, nullptr), std::ldexp(0.5, -63));
    char text[16];
    EXPECT_EQ(decode_packed(one_and_half, text), 1.5);
    EXPECT_STREQ(text, "1.50000E0");
    EXPECT_EQ(decode_packed(minus_half, text), -0.5);
    EXPECT_STREQ(text, "-5.00000E-1");
    EXPECT_NEAR(decode_packed(pack(0.0025).data(), text), 0.0025, 1e-8);  // 20 mantissa bits
    EXPECT_STREQ(text, "2.50000E-3");
}

TEST(ReplyParse, PackedRunsEndAtNulAndStrictlyAtLineFeed) {
    auto nul_ended = packed_reply({1.5, -2.0, 1000.0}, 0);
    double out[4] = {};
    const char* reply = reinterpret_cast<const char*>(nul_ended.data());
    EXPECT_EQ(parse_values_strict(reply, nul_ended.size(), out, 4), 3);
    EXPECT_EQ(out[1], -2.0);
    EXPECT_EQ(out[2], 1000.0);
    EXPECT_EQ(parse_values_lenient(reply, nul_ended.size(), out, 2), 2);

    auto lf_ended = packed_reply({1.5, 2.0}, '\n');
    lf_ended.insert(lf_ended.end(), {0x81, 0x30, 0, 0, 0, 0});
    reply = reinterpret_cast<const char*>(lf_ended.data());
    EXPECT_EQ(parse_values_strict(reply, lf_ended.size(), out, 4), 2);
    EXPECT_EQ(parse_values_lenient(reply, lf_ended.size(), out, 4), 3);  // 0x0A read as a number's first byte
}

TEST(ReplyParse, NeverReadsPastTheBuffer) {
    // A packed run that fills its buffer exactly, a cut number, and a text without NUL.
    std::vector<unsigned char> run = packed_reply({1.0, 2.0}, 0x81);
    run.pop_back();
    auto exact = std::make_unique<unsigned char[]>(run.size());
    std::memcpy(exact.get(), run.data(), run.size());
    double out[8] = {};
    EXPECT_EQ(parse_values_lenient(reinterpret_cast<const char*>(exact.get()), run.size(), out, 8), 2);
    EXPECT_EQ(parse_values_strict(reinterpret_cast<const char*>(exact.get()), 7, out, 8), 1);
    auto text = std::make_unique<char[]>(9);
    std::memcpy(text.get(), "1.2345678", 9);
    EXPECT_EQ(parse_values_strict(text.get(), 9, out, 8), 1);
    EXPECT_DOUBLE_EQ(out[0], 1.2345678);
    EXPECT_EQ(parse_values_lenient(text.get(), 0, out, 8), 1);  // nothing readable: one empty field
    EXPECT_EQ(parse_values_strict(text.get(), 9, out, 0), 0);
}

struct LabelledCase {
    const char* reply;
    int n;
    int strict;
    std::vector<double> values;  // what the caller's n slots hold afterwards (strict)
};

// Every caller's buffer is exactly n long: a labelled reply gives its values, never its index
// and never one value more than asked (AddressSanitizer watches the heap buffers).
TEST(ReplyParse, LabelledRepliesGiveTheirValuesWithinTheCallersCount) {
    const LabelledCase cases[] = {
        {"ABCDEFG:00003:1.2345678,2.3456789", 2, 1, {1.2345678, 2.3456789}},
        {"ABCDEFG:00003:1.2345678,2.3456789", 1, 1, {1.2345678}},
        {"ABCDEFG:00003:1.2345678,2.3456789,3.4567890", 2, 0, {1.2345678, 2.3456789}},
        {"PST:7:0.4567890", 1, 1, {0.456789}},
        {" LABEL : 12:1.2345678", 1, 1, {}},          // a blank before the colon: no label, no valid field
        {"ABCDEFG:00003:", 1, 0, {0.0}},              // a label and nothing after it
        {"ABCDEFG:-0003:9.8765432", 1, 1, {9.8765432}},
    };
    for (const LabelledCase& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::size_t size = std::strlen(c.reply) + 1;
        auto reply = std::make_unique<char[]>(size);
        std::memcpy(reply.get(), c.reply, size);
        std::vector<double> out(static_cast<std::size_t>(c.n), -1.0);
        const int count = parse_reply_values(reply.get(), size, out.data(), c.n, c.strict);
        ASSERT_EQ(count, static_cast<int>(c.values.size()));
        for (int i = 0; i < count; ++i) EXPECT_DOUBLE_EQ(out[i], c.values[i]);
    }
}

// Packed numbers whose bytes happen to spell "X:5:" are numbers, not a label.
TEST(ReplyParse, PackedBytesThatLookLikeALabelAreNumbers) {
    const std::vector<unsigned char> bytes = {0x81, 0x3A, 0x35, 0x3A, 0x11, 0x81, 0x30, 0x00, 0x00, 0x11, 0x00};
    double out[2] = {};
    EXPECT_EQ(parse_reply_values(reinterpret_cast<const char*>(bytes.data()), bytes.size(), out, 2, 1), 2);
    EXPECT_EQ(out[1], 1.5);
}

// The short replies read in place: each device reply is read by the whole number it begins with,
// whatever follows it, as the devices' own readers take it; a reply that begins with no number
// is nonsense. One table per query, each with the answers a working device gives and those it
// never gives.
struct ShortReplyCase {
    const char* reply;
    std::optional<int> value;
};

// A reply read as no (0) or yes (any other number).
struct FlagReplyCase {
    const char* reply;
    std::optional<bool> yes;
};

// Replies that begin with no number, refused by every short-reply parser.
constexpr const char* kNonsenseReplies[] = {"",  " \r\n", "#&%GARBAGE%&#", "ON", ",1", "-",
                                            "+", ".", "inf", "nan", "x1", "e3"};

TEST(ReplyParse, NonsenseIsRefusedByEveryShortReplyParser) {
    for (const char* reply : kNonsenseReplies) {
        EXPECT_EQ(reply_number(reply), std::nullopt) << reply;
        EXPECT_EQ(reply_leading_whole_number(reply), std::nullopt) << reply;
        EXPECT_EQ(reply_event_status(reply), std::nullopt) << reply;
        EXPECT_EQ(reply_sequence_playing(reply), std::nullopt) << reply;
        EXPECT_EQ(reply_output_on(reply), std::nullopt) << reply;
        EXPECT_EQ(reply_operation_complete(reply), std::nullopt) << reply;
        EXPECT_FALSE(dav_reply_reports_data(reply)) << reply;
    }
    EXPECT_EQ(reply_event_status(nullptr), std::nullopt);
    EXPECT_EQ(reply_number(nullptr), std::nullopt);
}

// "*ESR?": the event status register, whatever follows its number; never outside its 8 bits.
TEST(ReplyParse, EventStatusIsTheRegistersNumber) {
    const ShortReplyCase cases[] = {
        {"0", 0},          {"1\n", 1},      {" 1 \r\n", 1}, {"+32", 32},         {"6.00000E+00", 6},
        {"255", 255},      {"32;", 32},      {"0,0", 0},     {"0x1", 0},         {"1x", 1},
        {"0.5", 0},        {"256", std::nullopt}, {"-1", std::nullopt}, {"1e400", std::nullopt},
        {"3000000000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(reply_event_status(c.reply), c.value) << c.reply;
}

// "SEQUENCE?": 0 (also "0,1") once the single run has ended; while the table plays the source may
// answer any other number: 1, the step it plays, "1,0".
TEST(ReplyParse, SequenceEndsOnlyAtALeadingZero) {
    const FlagReplyCase cases[] = {
        {"0", false},  {"0\r\n", false}, {"+0", false}, {"0,1", false}, {"0,0", false}, {" 0.0 ", false},
        {"1", true},   {"2", true},      {"3", true},    {"12", true},   {"1,0", true},  {"1,3", true},
        {"-1", true},  {"1.00000E+00", true},
    };
    for (const auto& c : cases) EXPECT_EQ(reply_sequence_playing(c.reply), c.yes) << c.reply;
}

// ":OUTP?" of the Pacific source, and "*opc?": 0 is no, any other number yes.
TEST(ReplyParse, OutputAndOperationCompleteAreZeroOrNot) {
    const FlagReplyCase cases[] = {
        {"0", false}, {"0\n", false}, {"+0", false}, {"0,1", false}, {"1", true}, {" 1 \r\n", true},
        {"2", true},  {"1,0", true},  {"-1", true},  {"6.00000E+00", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reply_output_on(c.reply), c.yes) << c.reply;
        EXPECT_EQ(reply_operation_complete(c.reply), c.yes) << c.reply;
    }
}

// "dav?": new data while the number the reply begins with is above 0 with any of bits 0 to 2.
TEST(ReplyParse, DataAvailableBitsOfTheLeadingNumber) {
    struct Case {
        const char* reply;
        bool data;
    } const cases[] = {
        {"0", false},  {"1", true},   {"7\n", true},  {"8", false}, {"32", false}, {"33", true}, {"64", false},
        {"65", true},  {"-1", false}, {"1,0", true},  {"+2", true}, {" 4 ", true}, {"1.00000E+00", true},
        {"6.4E+01", false},
    };
    for (const auto& c : cases) EXPECT_EQ(dav_reply_reports_data(c.reply), c.data) << c.reply;
}

// The set-up read-backs ("config,38?" to "41?", the Pacific's ":FREQ?", ":VOLT1?" and
// ":XFMRRATIO?"): the number the reply begins with, a unit or more text after it left aside.
TEST(ReplyParse, ReadBacksAreTheNumberTheReplyBeginsWith) {
    struct Case {
        const char* reply;
        std::optional<double> value;
    } const cases[] = {
        {"230.00", 230.0},   {" 230.00\n", 230.0}, {"-5.0E+01", -50.0}, {"229.99V", 229.99}, {"50.00 Hz", 50.0},
        {"50.00,1", 50.0},  {"230", 230.0},       {".5", 0.5},         {"5.", 5.0},         {"1e", 1.0},
        {"2.00E", 2.0},     {"0x1A", 0.0},        {"1e400", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(reply_number(c.reply), c.value) << c.reply;
    // A reply that must be a whole number and nothing else still is read strictly.
    EXPECT_EQ(reply_whole_number("3000000000"), std::nullopt);
    EXPECT_EQ(reply_whole_number("1,0"), std::nullopt);
    EXPECT_EQ(reply_whole_number(" +12 \r\n"), 12);
}

} // namespace
