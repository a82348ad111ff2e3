#include <gtest/gtest.h>

#include <cstring>

#include "files/test_header.h"

TEST(TestHeader, FieldsLandAtTheirOffsetsAndRoundTrip) {
    TestHeaderRecord h;
    h.magic = TEST_HEADER_MAGIC;
    h.test_kind = 9;
    std::strcpy(h.eut.brand, "ACME");
    h.standard_set = 2;
    h.settling_ms = 1500.0;
    h.current_meas_kind = 3;
    h.shunt_scales[2] = 2.5;
    h.shunt_values[0] = 0.001;
    unsigned char bytes[TEST_HEADER_SIZE];
    test_header_to_bytes(h, bytes);
    EXPECT_EQ(bytes[0], 0xA1);
    EXPECT_EQ(bytes[3], 0x1F);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[8], 9);
    EXPECT_EQ(std::memcmp(bytes + 12, "ACME", 4), 0);
    EXPECT_EQ(bytes[1224], 2);
    EXPECT_EQ(bytes[1240], 3);
    double settling = 0;
    std::memcpy(&settling, bytes + 1232, 8); // the test machine is little-endian
    EXPECT_EQ(settling, 1500.0);

    TestHeaderRecord back;
    test_header_from_bytes(bytes, back);
    EXPECT_EQ(back.magic, TEST_HEADER_MAGIC);
    EXPECT_EQ(back.test_kind, 9);
    EXPECT_STREQ(back.eut.brand, "ACME");
    EXPECT_EQ(back.shunt_scales[2], 2.5);
    EXPECT_EQ(back.shunt_values[0], 0.001);
}
