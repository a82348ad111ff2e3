// Fixed text fields of the stored records: a text cut to fit its field is cut between letters,
// on the way in and on the way back from a file.
#include <gtest/gtest.h>

#include <string>

#include "app/record_codec.h"

namespace {

using record_codec::copy_fixed_text;
using record_codec::read_fixed_text;
using record_codec::write_fixed_text;

constexpr std::size_t kField = 8;  // seven bytes and the NUL

struct CutCase {
    const char* name;
    std::string text;
    std::string kept;
};

const CutCase kCuts[] = {
    {"plain letters are cut at the field", "abcdefghij", "abcdefg"},
    {"a text that fits is kept whole", "C\xC3\xB4te", "C\xC3\xB4te"},
    {"exactly seven bytes", "abcde\xC3\xA9", "abcde\xC3\xA9"},
    {"a two-byte letter across the cut", "abcdef\xC3\xA9", "abcdef"},
    {"a three-byte letter across the cut", "abcde\xE6\x9D\xB1", "abcde"},
    {"a four-byte letter across the cut", "abcd\xF0\x9F\x98\x80", "abcd"},
    {"a four-byte letter that fits", "abc\xF0\x9F\x98\x80x", "abc\xF0\x9F\x98\x80"},
};

TEST(FixedText, ACopyIsCutBetweenLettersAndZeroFilled) {
    for (const CutCase& c : kCuts) {
        SCOPED_TRACE(c.name);
        char field[kField];
        std::memset(field, 'x', sizeof field);
        copy_fixed_text(field, c.text);
        EXPECT_EQ(std::string(field), c.kept);
        for (std::size_t i = c.kept.size(); i < kField; ++i) EXPECT_EQ(field[i], '\0') << i;

        // Written to a record and read back, the field holds the same.
        unsigned char stored[kField];
        write_fixed_text(stored, kField, c.text.c_str());
        char back[kField];
        read_fixed_text(stored, kField, back);
        EXPECT_EQ(std::string(back), c.kept);
    }
}

// What an older writer left: a field without its NUL, one cut inside its last letter, or one in
// the Windows encoding. Reading keeps whole letters only; a shorter UTF-8 text is kept byte for byte.
TEST(FixedText, AFieldReadFromAFileEndsBetweenLetters) {
    const struct {
        const char* name;
        std::string bytes;  // kField of them
        std::string read;
    } cases[] = {
        {"no NUL, a letter across the end", std::string("abcdef\xC3\xA9", kField), "abcdef"},
        {"no NUL, plain letters", "abcdefgh", "abcdefg"},
        {"full, its last letter cut short", std::string("abcde\xE6\x9D\0", kField), "abcde"},
        {"full, whole letters", std::string("abcde\xC3\xA9\0", kField), "abcde\xC3\xA9"},
        {"shorter, kept as stored", std::string("ab\xC3\xA9\0\0\0\0", kField), "ab\xC3\xA9"},
        // What older versions stored in the Windows encoding: its letters, cut between them where
        // they grew past the field.
        {"Windows letters", std::string("M\xFCller\0", kField), "M\xC3\xBCller"},
        {"Windows letters grown past the field", std::string("\xE9\xE9\xE9\xE9\xE9\xE9\xE9\0", kField),
         "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"Windows letters without a NUL", std::string("\xC4rger\x80\x80\x80", kField), "\xC3\x84rger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.size(), kField);
        char out[kField];
        read_fixed_text(reinterpret_cast<const unsigned char*>(c.bytes.data()), kField, out);
        EXPECT_EQ(std::string(out), c.read);
    }
}

} // namespace
