// The link record's stored layout: field offsets, what is never stored, and hostile images.
#include <gtest/gtest.h>

#include <cstring>

#include "comms/connection_record.h"

namespace {

std::int32_t i32_at(const std::uint8_t* image, std::size_t at) {
    return static_cast<std::int32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                     static_cast<std::uint32_t>(image[at + 3]) << 24);
}

ConnectionRecord sample_record() {
    ConnectionRecord record;
    record.interface = LINK_LAN;
    record.model = MODEL_LMQ55;
    record.phase_count = 3;
    std::strcpy(record.id_reply, "ORVANTA,LMQ5531,A1234,2_170");
    std::strcpy(record.cal_text, "\x01" "cal 7");
    record.option_word = 4;
    std::strcpy(record.com_port, "COM254");
    std::strcpy(record.ip_address, "192.168.100.200");
    record.baud_rate = 19200;
    record.connected = 1;
    record.is_open = 1;
    record.socket = 7;
    record.port_handle = reinterpret_cast<HANDLE>(0x12345);
    record.reserved = 0xAB;
    record.rx_ring[0] = 'x';
    record.rx_ring[kLinkRingSize - 1] = 'y';
    record.rx_count = 2;
    record.rx_write = 1;
    record.rx_read = 8191;
    return record;
}

TEST(ConnectionRecordLayout, FieldsSitAtTheirOffsetsLittleEndian) {
    static std::uint8_t image[kConnectionRecordSize];
    connection_record_encode(sample_record(), image);
    EXPECT_EQ(i32_at(image, 0), LINK_LAN);
    EXPECT_EQ(i32_at(image, 4), MODEL_LMQ55);
    EXPECT_EQ(i32_at(image, 8), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(image + 12), "ORVANTA,LMQ5531,A1234,2_170");
    EXPECT_STREQ(reinterpret_cast<const char*>(image + 140), "\x01" "cal 7");
    EXPECT_EQ(i32_at(image, 268), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(image + 272), "COM254");
    EXPECT_STREQ(reinterpret_cast<const char*>(image + 279), "192.168.100.200");
    EXPECT_EQ(image[295], 0);  // padding
    EXPECT_EQ(i32_at(image, 296), 19200);
    EXPECT_EQ(image[300], 1);
    EXPECT_EQ(image[301], 1);
    EXPECT_EQ(i32_at(image, 304), 0);  // no socket or handle is ever stored
    EXPECT_EQ(i32_at(image, 308), 0);
    EXPECT_EQ(image[312], 0xAB);
    EXPECT_EQ(image[313], 'x');
    EXPECT_EQ(image[313 + kLinkRingSize - 1], 'y');
    EXPECT_EQ(image[8505] | image[8506] | image[8507], 0);
    EXPECT_EQ(i32_at(image, 8508), 2);
    EXPECT_EQ(i32_at(image, 8512), 1);
    EXPECT_EQ(i32_at(image, 8516), 8191);
}

TEST(ConnectionRecordLayout, ANewRecordIsAllZeroBytes) {
    static std::uint8_t image[kConnectionRecordSize];
    std::memset(image, 0xEE, sizeof image);
    connection_record_encode(ConnectionRecord{}, image);
    for (std::size_t i = 0; i < kConnectionRecordSize; ++i) ASSERT_EQ(image[i], 0) << "byte " << i;
}

TEST(ConnectionRecordLayout, ReadBackComesClosedWithItsIdentification) {
    static std::uint8_t image[kConnectionRecordSize];
    connection_record_encode(sample_record(), image);
    ConnectionRecord back;
    connection_record_decode(image, back);
    EXPECT_EQ(back.interface, LINK_LAN);
    EXPECT_EQ(back.model, MODEL_LMQ55);
    EXPECT_STREQ(back.id_reply, "ORVANTA,LMQ5531,A1234,2_170");
    EXPECT_STREQ(back.ip_address, "192.168.100.200");
    EXPECT_EQ(back.baud_rate, 19200);
    EXPECT_EQ(back.connected, 1);
    EXPECT_EQ(back.reserved, 0xAB);
    EXPECT_EQ(back.is_open, 0);
    EXPECT_EQ(back.socket, INVALID_SOCKET);
    EXPECT_EQ(back.port_handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(back.rx_count, 0);
    EXPECT_EQ(back.rx_write, 0);
    EXPECT_EQ(back.rx_read, 0);
}

TEST(ConnectionRecordLayout, UnterminatedTextsAndWildIndicesFromAFileStayInBounds) {
    static std::uint8_t image[kConnectionRecordSize];
    std::memset(image, 'A', sizeof image);
    ConnectionRecord back;
    connection_record_decode(image, back);
    EXPECT_EQ(std::strlen(back.id_reply), kIdReplySize - 1);
    EXPECT_EQ(std::strlen(back.cal_text), kCalTextSize - 1);
    EXPECT_EQ(std::strlen(back.com_port), kComPortSize - 1);
    EXPECT_EQ(std::strlen(back.ip_address), kIpAddressSize - 1);
    EXPECT_EQ(back.rx_count, 0);
    EXPECT_EQ(back.rx_read, 0);
    EXPECT_EQ(back.is_open, 0);
}

TEST(ConnectionRecordLayout, AssignCopiesEveryFieldRingIncluded) {
    ConnectionRecord source = sample_record();
    ConnectionRecord copy;
    EXPECT_EQ(connection_assign(&copy, &source), &copy);
    EXPECT_STREQ(copy.id_reply, source.id_reply);
    EXPECT_EQ(copy.socket, source.socket);
    EXPECT_EQ(copy.rx_ring[kLinkRingSize - 1], 'y');
    EXPECT_EQ(copy.rx_read, 8191);
    EXPECT_EQ(copy.reserved, 0xAB);
}

} // namespace
