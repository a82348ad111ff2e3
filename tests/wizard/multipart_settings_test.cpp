/*
 * Checks the byte image and the name handling of the multi-part settings record: a round trip
 * through the flat bytes, the cutting of names that are too long, and the values a reset restores.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wizard/multipart_settings.h"

namespace {

TEST(MultiPartRecord, RoundTripsPackedWithoutGaps)
{
    MultiPartSettings s{};
    s.multi_part = 1;
    multipart_set_name(s.part_names[0], "Max");
    multipart_set_name(s.part_names[2], "Min");
    s.fourth_part = 1;
    multipart_set_name(s.part4_name, "Boost");
    s.include_in_average = 1;

    // The 0xEE filling exposes any checked byte the writer skips: the empty second name must put a
    // 0 at 129.
    std::vector<unsigned char> bytes(MULTIPART_SETTINGS_SIZE, 0xEE);
    multipart_settings_to_bytes(s, bytes.data());
    // Names take 128 bytes with no padding, so they start at 1, 129 and 257, the next flag is at
    // 385 and the last at 386 + 128 = 514.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(std::memcmp(bytes.data() + 1, "Max\0", 4), 0);
    EXPECT_EQ(bytes[129], 0); // part 2 empty
    EXPECT_EQ(std::memcmp(bytes.data() + 257, "Min\0", 4), 0);
    EXPECT_EQ(bytes[385], 1);
    EXPECT_EQ(std::memcmp(bytes.data() + 386, "Boost\0", 6), 0);
    EXPECT_EQ(bytes[514], 1);

    MultiPartSettings back{};
    multipart_settings_from_bytes(bytes.data(), back);
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST(MultiPartRecord, NamesEndWithinTheirFields)
{
    // The input holds no terminator, so the reader must end each name itself, at 127 characters.
    std::vector<unsigned char> bytes(MULTIPART_SETTINGS_SIZE, 'x');
    MultiPartSettings s{};
    multipart_settings_from_bytes(bytes.data(), s);
    EXPECT_EQ(std::strlen(s.part_names[0]), 127u);
    EXPECT_EQ(std::strlen(s.part4_name), 127u);

    // The setter cuts one character earlier than the reader.
    multipart_set_name(s.part_names[1], std::string(130, 'n').c_str());
    EXPECT_EQ(std::string(s.part_names[1]), std::string(126, 'n'));
}

TEST(MultiPartRecord, ResetGivesTheDefaultNames)
{
    MultiPartSettings s{};
    s.multi_part = 1;
    s.include_in_average = 1;
    multipart_settings_reset(s);
    EXPECT_EQ(s.multi_part, 0);
    EXPECT_EQ(s.fourth_part, 0);
    EXPECT_EQ(s.include_in_average, 0);
    EXPECT_STREQ(s.part_names[0], "Maximum Input");
    EXPECT_STREQ(s.part_names[1], "50% Input");
    EXPECT_STREQ(s.part_names[2], "Minimum Input");
    EXPECT_STREQ(s.part4_name, "Booster");
}

} // namespace
