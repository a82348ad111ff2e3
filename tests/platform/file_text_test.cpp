// Texts read from files: UTF-8 as it stands, and the texts older versions stored in the Western
// Windows encoding as the letters they were typed as.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_text.h"
#include "platform/utf8.h"

namespace {

using platform::text_from_file;

TEST(FileText, UtfEightStaysAndAnyOtherTextIsReadAsWindowsLetters) {
    const struct {
        const char* name;
        std::string stored;
        bool cut_short;
        std::string read;
    } cases[] = {
        {"plain letters", "Line 1: 230 V", false, "Line 1: 230 V"},
        {"UTF-8 as this program writes it", "M\xC3\xBCller \xE2\x82\xAC \xE6\x9D\xB1", false, "M\xC3\xBCller \xE2\x82\xAC \xE6\x9D\xB1"},
        {"a replacement mark stored as one", "a\xEF\xBF\xBD", false, "a\xEF\xBF\xBD"},
        {"Windows letters", "M\xFCller & S\xF6hne, Ren\xE9" "e", false, "M\xC3\xBCller & S\xC3\xB6hne, Ren\xC3\xA9" "e"},
        {"the letters of 0x80 to 0x9F", "\x80\x8A\x96\x9F", false, "\xE2\x82\xAC\xC5\xA0\xE2\x80\x93\xC5\xB8"},
        {"unused bytes as their controls", "\x81\x8D\x8F\x90\x9D", false, "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"a text is one or the other", "Z\xC3\xBCrich \xE9t\xE9", false, "Z\xC3\x83\xC2\xBCrich \xC3\xA9t\xC3\xA9"},
        // A field filled to its end by this program, its last letter cut: the letter is left out.
        {"UTF-8 cut inside its last letter", "abcde\xE6\x9D", true, "abcde"},
        {"a whole Windows text cut short", "M\xFCll\xE9", true, "M\xC3\xBCll\xC3\xA9"},
        {"a Windows letter at the end of a text not cut", "Caf\xE9", false, "Caf\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_from_file(c.stored, c.cut_short), c.read) << c.name;
}

TEST(FileText, EveryByteIsOneLetter) {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string read = text_from_file(std::string(1, static_cast<char>(byte)));
        ASSERT_TRUE(platform::is_utf8(read)) << byte;
        const platform::Utf8Letter letter = platform::utf8_letter(read, 0);
        EXPECT_EQ(letter.size, read.size()) << byte;
        EXPECT_EQ(letter.code, platform::windows_1252_letter(static_cast<unsigned char>(byte))) << byte;
        if (byte >= 0xA0) {
            EXPECT_EQ(letter.code, byte);  // Latin-1 above 0x9F
        }
    }
    EXPECT_EQ(platform::windows_1252_letter(0x80), U'\u20AC');
    EXPECT_EQ(platform::windows_1252_letter(0x9C), U'\u0153');
}

} // namespace
