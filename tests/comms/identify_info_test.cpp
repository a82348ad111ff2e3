// Reading a stored identification: conn_info items, option text, date codes and versions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comms/comms.h"

namespace {

ConnectionRecord identified(const char* reply, InstrumentModel model, int option_word = 0) {
    ConnectionRecord conn;
    std::strcpy(conn.id_reply, reply);
    conn.model = model;
    conn.option_word = option_word;
    std::strcpy(conn.com_port, "COM3");
    std::strcpy(conn.ip_address, "127.0.0.9");
    conn.interface = LINK_USB;
    return conn;
}

std::string info(const ConnectionRecord& conn, int item) {
    char out[128];
    std::memset(out, 'Z', sizeof out);
    conn_info(out, item, &conn);
    return out;
}

TEST(ConnInfo, ItemsOfTheMakersAndThePacificReplies) {
    auto analyser = identified("ORVANTA,LMQ5531,SN77,2_170,extra", MODEL_LMQ55, 3);
    auto f2 = identified("ORVANTA,LMQ5511-F2,SN78,2_170", MODEL_LMQ55, 1);
    auto dransel = identified("ORVANTA,LMQ5521 Dransel,SN79,2_170", MODEL_LMQ55);
    auto pacific = identified("PACIFIC,UPC-32,4.12,SER-9,x", MODEL_PACIFIC_UPC);
    auto source = identified("ORVANTA,TQA30,63W-48270,1_32", MODEL_TQA_THREE_PHASE, 99);
    struct Case {
        const ConnectionRecord* conn;
        int item;
        const char* expected;
    } cases[] = {
        {&analyser, CONN_INFO_ADDRESS, "COM3"},    {&analyser, CONN_INFO_MODEL, "LMQ5531"},
        {&analyser, CONN_INFO_SERIAL, "SN77"},      {&analyser, CONN_INFO_FIRMWARE, "2_170,extra"},
        {&analyser, CONN_INFO_OPTION_NAME, "High Current"}, {&analyser, CONN_INFO_PHASE_DIGIT, "3"},
        {&analyser, CONN_INFO_MODEL_DIGIT, "1"},    {&analyser, CONN_INFO_OPTION_SHORT, "HC"},
        {&f2, CONN_INFO_PHASE_DIGIT, "1"},          {&f2, CONN_INFO_MODEL_DIGIT, "1"},
        {&f2, CONN_INFO_OPTION_SHORT, "LC"},        {&dransel, CONN_INFO_PHASE_DIGIT, "2"},
        {&pacific, CONN_INFO_SERIAL, "SER-9,x"},    {&pacific, CONN_INFO_FIRMWARE, "4.12"},
        {&pacific, CONN_INFO_PHASE_DIGIT, ""},      {&pacific, CONN_INFO_MODEL_DIGIT, ""},
        {&source, CONN_INFO_OPTION_NAME, "Standard"}, {&source, CONN_INFO_OPTION_SHORT, "STD"},
    };
    for (const auto& c : cases) EXPECT_EQ(info(*c.conn, c.item), c.expected) << c.conn->id_reply << " item " << c.item;

    auto lan = analyser;
    lan.interface = LINK_LAN;
    EXPECT_EQ(info(lan, CONN_INFO_ADDRESS), "127.0.0.9");
    auto short_reply = identified("ORVANTA", MODEL_LMQ55);
    EXPECT_EQ(info(short_reply, CONN_INFO_SERIAL), "");
    EXPECT_EQ(info(short_reply, CONN_INFO_FIRMWARE), "");
    char out[128] = "untouched";
    conn_info(out, 8, &analyser);
    EXPECT_STREQ(out, "");  // first four bytes cleared, nothing written
}

TEST(ConnInfo, NoIdentificationThrowsAndANullBufferIsRefused) {
    ConnectionRecord never;
    char out[128];
    EXPECT_THROW(conn_info(out, CONN_INFO_MODEL, &never), NoConStrException);
    EXPECT_THROW(analyser_option_text(out, &never), NoConStrException);
    try {
        conn_info(out, CONN_INFO_MODEL, &never);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "No Connection String\n");
    }
    auto conn = identified("ORVANTA,LMQ5531,SN,2_170", MODEL_LMQ55);
    EXPECT_THROW(conn_info(nullptr, CONN_INFO_MODEL, &conn), std::exception);
}

TEST(AnalyserOptionText, ByOptionWordAndModel) {
    struct Case {
        const char* reply;
        int option_word;
        const char* expected;
    } cases[] = {
        {"ORVANTA,LMQ5531,S,2_170", 0, "Low Current"}, {"ORVANTA,LMQ5541,S,2_170", 0, "Standard"},
        {"ORVANTA,LMQ5541,S,2_170", 2, "Low Current"}, {"ORVANTA,LMQ5541,S,2_170", 4, "High Current"},
        {"ORVANTA,LMQ5521,S,2_170", 4, "Standard"},     {"ORVANTA,LMQ5541,S,2_170", 6, "Standard"},
    };
    for (const auto& c : cases) {
        auto conn = identified(c.reply, MODEL_LMQ55, c.option_word);
        char out[32];
        analyser_option_text(out, &conn);
        EXPECT_STREQ(out, c.expected) << c.reply << " " << c.option_word;
    }
}

TEST(FormatDateCode, DaysMonthsAndCodesLeftAlone) {
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"05_Mar_2021", "05th March 2021"}, {"01_JAN_2020", "01st January 2020"},
        {"22_jun_2019", "22nd June 2019"},  {"23_Jul_2018", "23rd July 2018"},
        {"31_May_2017", "31st May 2017"},   {"11_Aug_2016", "11th August 2016"},
        {"02_Apr_2015", "02nd April 2015"}, {"09_Sep_2014", "09th September 2014"},
        {"10_Xyz_2013", "10th Xyz 2013"},   {"05_Mar", "05_Mar"},
        {"nothing", "nothing"},
    };
    for (const auto& c : cases) {
        char out[64] = {};
        format_date_code(c.code, out);
        EXPECT_STREQ(out, c.expected) << c.code;
    }
    format_date_code(nullptr, nullptr);
}

TEST(DeviceTextLine, LineEndsGoAndInnerBreaksBecomeBlanks) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"ORVANTA,LMQ5531,1,2_170\n", "ORVANTA,LMQ5531,1,2_170"}, {"05_Mar_2021\r\n", "05_Mar_2021"},
        {"\n", ""}, {"", ""}, {"two\r\nlines\n\r", "two  lines"}, {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(device_text_line(c.text), c.expected) << c.text;
}

// The item texts of a stored identification never carry the line end a link left on it.
TEST(ConnInfo, ItemsOfAReplyStoredWithItsLineEnd) {
    ConnectionRecord conn;
    conn.model = MODEL_LMQ55;
    std::strcpy(conn.id_reply, "ORVANTA,LMQ5531,5531-20611,2_170\r\n");
    char out[128] = {};
    conn_info(out, CONN_INFO_FIRMWARE, &conn);
    EXPECT_STREQ(out, "2_170");
    conn_info(out, CONN_INFO_SERIAL, &conn);
    EXPECT_STREQ(out, "5531-20611");
}

TEST(ParseVersion, SeparatorsAndLeadingDigits) {
    struct Case {
        const char* text;
        int major;
        int minor;
    } cases[] = {
        {"2_165", 2, 165}, {"2.164", 2, 164}, {"3_0.9", 3, 0}, {"1_32b", 1, 32},
        {"v2_5", 0, 5},    {"1234567_8", 123456, 8}, {"nothing", -1, -1},
    };
    for (const auto& c : cases) {
        int major = -1, minor = -1;
        parse_version(c.text, &major, &minor);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
}

TEST(FirmwareOldText, NamesTheVersionAndTheMinimum) {
    EXPECT_EQ(firmware_old_text(true, "2_164"),
              "The Instrument currently in use has firmware version 2_164\nPlease upgrade to version 2_165 or newer "
              "to ensure compatability");
    EXPECT_EQ(firmware_old_text(false, "1_31"),
              "The Instrument currently in use has firmware version 1_31\nPlease upgrade to version 1_32 or newer "
              "to ensure compatability");
}

TEST(VersionOptionBits, Selectors) {
    EXPECT_EQ(version_option_bits(0xFF, 0), 1);
    EXPECT_EQ(version_option_bits(0x80, 1), 1);
    EXPECT_EQ(version_option_bits(0x80, 2), 1);
    EXPECT_EQ(version_option_bits(0x20, 3), 1);
    EXPECT_EQ(version_option_bits(0x10, 4), 1);
    EXPECT_EQ(version_option_bits(0x08, 5), 1);
    EXPECT_EQ(version_option_bits(0x07, 6), 6);
    EXPECT_EQ(version_option_bits(0x07, 7), -1);
}

} // namespace
