/*
 * Checks how the equipment details are turned into a fixed byte layout and back, which texts count
 * as not given, and how notes change between stored and edit form. Stored notes mark a line break
 * with a carriage return alone, while the edit form adds a line feed where the size limit permits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wizard/eut_details.h"

namespace {

TEST(EutDetailsRecord, RoundTripsWithFieldsAtTheirOffsets)
{
    EutDetails d{};
    std::strcpy(d.brand, "Acme");
    std::strcpy(d.location, "Bench 3");
    std::strcpy(d.notes, "line 1\rline 2");
    std::strcpy(d.impedance_id, "Z-7");
    // The 0xEE fill exposes bytes the conversion fails to write.
    std::vector<unsigned char> bytes(EUT_DETAILS_SIZE, 0xEE);
    eut_details_to_bytes(d, bytes.data());

    EXPECT_EQ(std::memcmp(bytes.data() + 0, "Acme\0\0", 6), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 450, "Bench 3\0", 8), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 500, "line 1\rline 2\0", 14), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 750, "Z-7\0", 4), 0);
    EXPECT_EQ(bytes[799], 0); // unused tails are zero, not left as they were

    EutDetails back{};
    eut_details_from_bytes(bytes.data(), back);
    // Comparing whole structs works because both start zeroed, so the bytes after each text must
    // match too.
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
}

// A file may hold fields with no NUL: each must still end within its own length.
TEST(EutDetailsRecord, UnterminatedFieldsEndWithinTheirLength)
{
    std::vector<unsigned char> bytes(EUT_DETAILS_SIZE, 'x');
    EutDetails d{};
    eut_details_from_bytes(bytes.data(), d);
    EXPECT_EQ(std::strlen(d.brand), 49u);
    EXPECT_EQ(std::strlen(d.location), 49u);
    EXPECT_EQ(std::strlen(d.notes), 249u);
    EXPECT_EQ(std::strlen(d.impedance_id), 49u);
}

TEST(EutDetailsRecord, NotGivenReadsAsBlank)
{
    EXPECT_TRUE(eut_field_is_blank(""));
    EXPECT_TRUE(eut_field_is_blank("N/A"));
    // The match is exact: a trailing space or lower case makes it ordinary text.
    EXPECT_FALSE(eut_field_is_blank("N/A "));
    EXPECT_FALSE(eut_field_is_blank("n/a"));
    EXPECT_FALSE(eut_field_is_blank("230"));
}

TEST(EutNotes, LineBreaksAreStoredAsCarriageReturns)
{
    char notes[EUT_NOTES_SIZE];
    eut_notes_from_edit("a\r\nb\r\nc", notes);
    EXPECT_STREQ(notes, "a\rb\rc");
    char shown[EUT_NOTES_SIZE];
    eut_notes_for_edit(notes, shown);
    EXPECT_STREQ(shown, "a\r\nb\r\nc");
}

TEST(EutNotes, LineFeedOnlyWhileThereIsRoom)
{
    char shown[EUT_NOTES_SIZE];
    // 248 stored characters plus one line feed make exactly 249, the most the buffer holds beside
    // its NUL.
    const std::string fits = "\r" + std::string(247, 'n');
    eut_notes_for_edit(fits.c_str(), shown);
    EXPECT_EQ(std::string(shown), "\r\n" + std::string(247, 'n'));

    const std::string full = std::string(248, 'n') + "\r";
    eut_notes_for_edit(full.c_str(), shown);
    EXPECT_EQ(std::string(shown), full);

    // Later returns lose their line feed once the text has grown to the limit.
    const std::string many = "\r\r" + std::string(246, 'n');
    // The first line feed brings 248 characters to 249, so the second return stays alone.
    eut_notes_for_edit(many.c_str(), shown);
    EXPECT_EQ(std::string(shown), "\r\n\r" + std::string(246, 'n'));
}

TEST(EutNotes, EditTextIsCutAt249Characters)
{
    const std::string typed = std::string(260, 'q');
    char notes[EUT_NOTES_SIZE];
    eut_notes_from_edit(typed.c_str(), notes);
    EXPECT_EQ(std::strlen(notes), 249u);
}

} // namespace
