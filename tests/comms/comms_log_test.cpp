// The communications log: its header, exact line formats, whole lines from many threads, and
// what happens when it is off or its file cannot be made.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "tests/support/scripted_peer.h"

namespace {

constexpr std::size_t kPrefixLength = 15;  // "[hh:mm:ss.mmm] "

// The line's time prefix is well formed and the rest is text.
bool is_line(const std::string& line, const std::string& text) {
    const char shape[] = "[00:00:00.000] ";
    if (line.size() != kPrefixLength + text.size()) return false;
    for (std::size_t i = 0; i < kPrefixLength; ++i) {
        bool digit = shape[i] == '0';
        if (digit ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return false;
    }
    return line.compare(kPrefixLength, std::string::npos, text) == 0;
}

std::vector<std::string> file_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class CommsLog : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/caldrix-log-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/logs/" + kCommsLogFileName;
        CommsUi ui = comms_ui();
        ui.message_box = [this](HWND, const std::string& text, const std::string& title, UINT) {
            boxes.push_back(title + "|" + text);
            return 1;
        };
        saved_ui = set_comms_ui(ui);
    }
    void TearDown() override {
        if (comms_log_is_enabled()) comms_log_toggle();
        comms_log_set_path("");
        set_comms_ui(saved_ui);
        std::filesystem::remove_all(folder);
    }
    void switch_on() {
        comms_log_set_path(path.c_str());
        if (!comms_log_is_enabled()) comms_log_toggle();
    }
    std::string folder;
    std::string path;
    std::vector<std::string> boxes;
    CommsUi saved_ui;
};

TEST_F(CommsLog, FirstLineComesAfterTheHeaderAndAPercentStaysAsItIs) {
    switch_on();
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing until the first line
    std::string line = comms_log_write("reply 100%d done\n");
    EXPECT_TRUE(is_line(line, "reply 100%d done\n")) << line;
    auto lines = file_lines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Orvanta Caldrix CommsLog");
    EXPECT_EQ(lines[1], "Software Version 2_7 (build 95)");
    EXPECT_TRUE(is_line(lines[2], "***\tLOG FILE OPENED\t***")) << lines[2];
    EXPECT_EQ(lines[3], line.substr(0, line.size() - 1));
}

TEST_F(CommsLog, ToggleReportsThePreviousState) {
    EXPECT_FALSE(comms_log_is_enabled());
    EXPECT_EQ(comms_log_toggle(), 0);
    EXPECT_TRUE(comms_log_is_enabled());
    EXPECT_EQ(comms_log_toggle(), 1);
    comms_log_set_path("/tmp/x.log");
    EXPECT_EQ(comms_log_get_path(), "/tmp/x.log");
}

TEST_F(CommsLog, OffWritesNoFile) {
    comms_log_set_path(path.c_str());
    std::string line = comms_log_write("***\tCONNECTED\t***\n");
    EXPECT_TRUE(is_line(line, "***\tCONNECTED\t***\n")) << line;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CommsLog, AFileThatCannotBeMadeSaysSoOnceAndTurnsLoggingOff) {
    std::ofstream(folder + "/blocker") << "a file where a folder should be";
    path = folder + "/blocker/sub/" + kCommsLogFileName;
    switch_on();
    EXPECT_EQ(comms_log_write("first\n"), "");
    EXPECT_FALSE(comms_log_is_enabled());
    comms_log_write("second\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error|Error opening comms log for writing\nComms Logging disabled");
}

TEST_F(CommsLog, LinesFromManyThreadsStayWhole) {
    switch_on();
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 100; ++i) {
                std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                   std::string(200, static_cast<char>('a' + t)) + "\n";
                comms_log_write(text.c_str());
            }
        });
    for (auto& w : writers) w.join();
    auto lines = file_lines(path);
    ASSERT_EQ(lines.size(), 3u + 800u);
    std::set<std::string> seen;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        ASSERT_GT(lines[i].size(), kPrefixLength + 8) << lines[i];
        int t = lines[i][kPrefixLength + 7] - '0';
        std::string text = lines[i].substr(kPrefixLength);
        std::string number = text.substr(14, text.find(' ', 14) - 14);
        EXPECT_TRUE(is_line(lines[i], "thread " + std::to_string(t) + " line " + number + " " +
                                          std::string(200, static_cast<char>('a' + t))))
            << lines[i];
        seen.insert(text.substr(0, 14 + number.size()));
    }
    EXPECT_EQ(seen.size(), 800u);
}

// The link's exchange lines, for an identified device and an unidentified one.
TEST_F(CommsLog, ExchangeLinesCarryCounterSerialAndDirection) {
    auto device = test_peer::make_tcp_peer();
    device->respond_with([](const std::string& command) {
        return command == "*IDN?" ? std::string("ORVANTA,LMQ5531,SN42,2_170\n") : std::string("1.0000000\n");
    });
    ConnectionRecord conn;
    conn.interface = LINK_LAN;
    std::strcpy(conn.ip_address, device->address().c_str());
    switch_on();
    g_comms_exchange_count = 6;
    ASSERT_EQ(comms_open_close(LINK_OPEN, &conn), 0);  // DC4 as (00007)
    comms_send("*IDN?\n", &conn);
    char reply[128];
    comms_read_line(reply, sizeof reply, &conn);
    std::strcpy(conn.id_reply, reply);
    comms_send("meas?\n", &conn);
    double value;
    comms_read_values(&value, 1, &conn, 1);
    comms_send(kDc4Command, &conn);
    std::strcpy(conn.id_reply, "");
    comms_send("meas?\n", &conn);
    comms_read_values(&value, 1, &conn, 1);
    comms_open_close(LINK_CLOSE, &conn);
    g_comms_exchange_count = 99999;
    comms_open_close(LINK_OPEN_NO_RESYNC, &conn);
    comms_send("x\n", &conn);
    comms_open_close(LINK_CLOSE, &conn);

    auto lines = file_lines(path);
    std::vector<std::string> expected = {
        "(00007) [serial:unknown] >>\t\\024",
        "(00008) [serial:unknown] >>\t*IDN?",
        "(00009) [serial:unknown] <<\tORVANTA,LMQ5531,SN42,2_170",
        "(00010) [serial:SN42]>>\tmeas?",
        "(00011) [serial:SN42]<<\t1.0000000",
        "(00012) [serial:SN42]>>\t\\024",
        "(00013) [serial:unknown] >>\tmeas?",
        "(00014) [serial:unknown]<<\t1.0000000",
        "(100000) [serial:unknown] >>\tx",
    };
    ASSERT_EQ(lines.size(), 3 + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(is_line(lines[3 + i], expected[i])) << lines[3 + i];
    }
}

} // namespace
