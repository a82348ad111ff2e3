#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "sim/framing.h"

namespace {

using sim::CommandSplitter;

std::vector<std::string> texts(const std::vector<CommandSplitter::Piece>& pieces) {
    std::vector<std::string> out;
    for (const auto& p : pieces) out.push_back(p.resync ? "<DC4>" : p.text);
    return out;
}

TEST(Framing, SplitsOnSemicolonNewlineAndNulAndSkipsEmptyPieces) {
    struct Case {
        std::string input;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {std::string("*IDN?\n\0", 7), {"*IDN?"}},
        {"wiring,3phase;Frequency,50.00;amplitude,ch1a,230.00;\n", {"wiring,3phase", "Frequency,50.00", "amplitude,ch1a,230.00"}},
        {"wiring,1phase;\nFrequency,50.00\namplitude,ch1a,12.00;\n", {"wiring,1phase", "Frequency,50.00", "amplitude,ch1a,12.00"}},
        {";;\n\n  ;", {}},
        {"stop;stop\n", {"stop", "stop"}},
        {":PROG:NAME 1;:PROG:EXEC;\n", {":PROG:NAME 1", ":PROG:EXEC"}},
        // DC4 drops the partial line before it, and the rest goes on normally.
        {"conf\x14" "dav?\n", {"<DC4>", "dav?"}},
        {std::string("\x14\0*esr?;\n", 9), {"<DC4>", "*esr?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        CommandSplitter splitter;
        EXPECT_EQ(texts(splitter.feed(c.input)), c.expected);
    }
}

TEST(Framing, KeepsAPartialCommandAcrossReads) {
    CommandSplitter splitter;
    EXPECT_TRUE(splitter.feed("conf").empty());
    EXPECT_TRUE(splitter.feed("ig,38").empty());
    EXPECT_EQ(texts(splitter.feed("?\n")), std::vector<std::string>{"config,38?"});
}

TEST(Framing, AStreamWithoutSeparatorsCannotGrowWithoutBound) {
    CommandSplitter splitter;
    std::string flood(200000, 'a');
    EXPECT_TRUE(splitter.feed(flood).empty());
    auto pieces = splitter.feed(";*esr?;");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_LE(pieces[0].text.size(), 65536u);
    EXPECT_EQ(pieces[1].text, "*esr?");
}

TEST(Framing, CommandWordsMatchWithoutCaseOnSixLetters) {
    EXPECT_EQ(sim::command_word("Frequency"), "FREQUE");
    EXPECT_EQ(sim::command_word("frequency"), sim::command_word("FREQUE"));
    EXPECT_EQ(sim::command_word("amplifier"), sim::command_word("AMPLIF"));
    EXPECT_NE(sim::command_word("amplitude"), sim::command_word("amplifier"));
    EXPECT_EQ(sim::command_word("*idn?"), "*IDN");
    EXPECT_EQ(sim::command_word(sim::parse_command(":OUTP OFF")), ":OUTP");

    auto cmd = sim::parse_command("config,38?");
    EXPECT_TRUE(cmd.query);
    EXPECT_EQ(cmd.fields, (std::vector<std::string>{"config", "38"}));
    EXPECT_FALSE(sim::parse_command("config,126,92").query);
}

bool has_forbidden_byte(const sim::Packed& p) {
    for (auto b : p)
        if (b == 0x00 || b == 0x0A || b == 0x0D) return true;
    return false;
}

TEST(Framing, PackedNumbersNeverHoldLineEndsOrNulAndDecodeBack) {
    std::vector<double> values = {0.0, 1.0, -1.0, 0.5, 230.0, 49.99, 1e-6, -3.25e4, 1.0 / 3.0, 1e18, 2.5e-17};
    // Every low mantissa pattern, where 0x0A or 0x0D would show up in a plain encoding.
    for (int low = 0; low < 128; ++low) values.push_back((524288.0 + low) / 1048576.0);
    for (int low = 0; low < 128; ++low) values.push_back((524288.0 + low * 128) / 1048576.0 * 8);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    std::uniform_int_distribution<int> exponent(-64, 63);
    for (int i = 0; i < 5000; ++i) values.push_back(std::ldexp(i % 2 ? mantissa(rng) : -mantissa(rng), exponent(rng)));

    for (double v : values) {
        SCOPED_TRACE(v);
        sim::Packed p = sim::encode_packed(v);
        EXPECT_FALSE(has_forbidden_byte(p));
        EXPECT_TRUE(p[0] & 0x80);
        double back = sim::decode_packed(p.data());
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-6);
        EXPECT_EQ(std::signbit(back) && back != 0, v < 0);
    }
}

TEST(Framing, PackedNumbersOutsideTheExponentRangeBecomeZeroOrTheLargest) {
    EXPECT_EQ(sim::decode_packed(sim::encode_packed(std::ldexp(0.75, -65)).data()), 0.0);
    EXPECT_NEAR(sim::decode_packed(sim::encode_packed(1e30).data()), std::ldexp(1.0, 63), std::ldexp(1.0, 44));
    EXPECT_FALSE(has_forbidden_byte(sim::encode_packed(-1e30)));
}

TEST(Framing, PackedFieldsAreWhereTheProgramReadsThem) {
    // 1.5 = 0.75 x 2^1: exponent 1, mantissa 0.75 x 2^20 = 0xC0000.
    sim::Packed p = sim::encode_packed(1.5);
    EXPECT_EQ(p[0] & 0x7F, 1);
    EXPECT_EQ(p[1] & 0x7F, 0x30);  // valid bit and mantissa bits 19..14 = 110000
    EXPECT_EQ(p[2] & 0x7F, 0);
    EXPECT_EQ(p[3] & 0x7F, 0);
    EXPECT_EQ(sim::encode_packed(-1.5)[1] & 0x40, 0x40);
    // A negative exponent is two's complement in seven bits: 0.0025 = 0.64 x 2^-8.
    EXPECT_EQ(sim::encode_packed(0.0025)[0], 0x80 | (-8 & 0x7F));
    // Zero has the valid bit clear.
    EXPECT_EQ(sim::encode_packed(0.0)[1] & 0x20, 0);
}

TEST(Framing, ValueListsInTextHaveStrictFieldsAndInBinaryFiveBytesEach) {
    std::string text = sim::format_values({230.0, -1.25, 0.0, 1e-3}, false);
    EXPECT_EQ(text, "+2.3000E+02,-1.2500E+00,+0.0000E+00,+1.0000E-03");
    std::string binary = sim::format_values({230.0, -1.25, 0.0}, true);
    ASSERT_EQ(binary.size(), 15u);
    EXPECT_EQ(binary.find_first_of(std::string("\n\r\0", 3)), std::string::npos);
    EXPECT_DOUBLE_EQ(sim::decode_packed(reinterpret_cast<const std::uint8_t*>(binary.data()) + 5), -1.25);
}

}  // namespace
