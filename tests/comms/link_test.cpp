// Link operations over a scripted TCP peer and a scripted pseudo-terminal: framing, reply line
// rules, time-outs, the receive ring, resynchronisation and the exchange counter.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_internal.h"
#include "platform/win/winsock.h"
#include "tests/support/scripted_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

ConnectionRecord lan_record(const std::string& address) {
    ConnectionRecord conn;
    conn.interface = LINK_LAN;
    std::strncpy(conn.ip_address, address.c_str(), sizeof conn.ip_address - 1);
    return conn;
}

ConnectionRecord serial_record(const std::string& port) {
    ConnectionRecord conn;
    conn.interface = LINK_SERIAL;
    conn.baud_rate = 19200;
    std::strncpy(conn.com_port, port.c_str(), sizeof conn.com_port - 1);
    return conn;
}

// Answers "line?" with the reply the test set.
test_peer::Responder answer(std::string reply) {
    return [reply](const std::string& command) { return command == "line?" ? reply : std::string(); };
}

struct LineCase {
    std::string reply;
    int size;
    int result;
    std::string text;
};

// Each case: the peer answers "line?" with reply, read with a buffer of size.
void expect_lines(test_peer::Peer& peer, ConnectionRecord* conn, const std::vector<LineCase>& cases) {
    for (const auto& c : cases) {
        peer.respond_with(answer(c.reply));
        comms_send("line?\n", conn);
        char buf[64];
        EXPECT_EQ(comms_read_line(buf, c.size, conn), c.result) << c.reply;
        EXPECT_EQ(std::string(buf), c.text);
    }
}

class LanLink : public ::testing::Test {
protected:
    void SetUp() override { g_lan_timeout_ms = 5000; }
    void TearDown() override { comms_open_close(LINK_CLOSE, &conn); }
    std::unique_ptr<test_peer::Peer> device = test_peer::make_tcp_peer();
    test_peer::Peer& peer = *device;
    ConnectionRecord conn = lan_record(peer.address());
};

TEST_F(LanLink, ReplyLinesDropCarriageReturnsAndCutLongLines) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    expect_lines(peer, &conn, {
        {"ab\r\n", 64, 2, "ab"},
        {"ab\n", 64, 2, "ab"},
        {"a\rb\r\n", 64, 2, "ab"},
        {"0123456789ABCDEF\nnext\n", 8, 7, "0123456"},
    });
    char buf[64];
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), 4);  // the next read starts at the next line
    EXPECT_STREQ(buf, "next");
}

TEST_F(LanLink, CommandsCarryTheirNulAndASilentDeviceTimesOut) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    EXPECT_EQ(comms_send("*IDN?\n", &conn), 0);
    comms_set_timeout(200, &conn);
    EXPECT_EQ(g_lan_timeout_ms.load(), 200u);  // one time-out for every LAN link
    char buf[32];
    auto start = Clock::now();
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), -1);
    EXPECT_GE(ms_since(start), 200);
    EXPECT_LT(ms_since(start), 2000);
    peer.wait_for_count(1);
    ASSERT_EQ(peer.commands().size(), 1u);
    EXPECT_EQ(peer.commands()[0], "*IDN?");  // split at the NUL, which came last
}

// A device that closes the connection ends the read at once (no time-out), after the bytes it
// sent before closing; the link then counts as hung up until it is opened again.
TEST_F(LanLink, AHangUpEndsTheReadAtOnceAfterTheBytesSentBeforeIt) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    comms_set_timeout(10000, &conn);
    for (auto wait = Clock::now(); peer.connections() == 0 && ms_since(wait) < 5000;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(peer.connections(), 1);  // accepted, so the bytes and the close reach this link
    peer.send_raw("last\n");
    peer.drop_client();
    char buf[32];
    auto start = Clock::now();
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), 4);
    EXPECT_STREQ(buf, "last");
    EXPECT_FALSE(conn.hung_up);
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), -1);
    EXPECT_LT(ms_since(start), 5000);
    EXPECT_TRUE(conn.hung_up);
    comms_open_close(LINK_CLOSE, &conn);
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    EXPECT_FALSE(conn.hung_up);
}

// A read within a limit ends there, however long the link's own time-out, also while a device
// trickles a line whose bytes each come within that time-out; a prompt reply reads as ever.
TEST_F(LanLink, AReadWithinALimitEndsThereWhateverTheLinkTimeOut) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    comms_set_timeout(10000, &conn);
    for (auto wait = Clock::now(); peer.connections() == 0 && ms_since(wait) < 5000;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    char buf[32];
    auto start = Clock::now();
    EXPECT_EQ(comms_read_line_within(buf, sizeof buf, &conn, 300), -1);
    EXPECT_GE(ms_since(start), 300);
    EXPECT_LT(ms_since(start), 3000);

    std::atomic<bool> trickling{true};
    std::thread device_side([&] {
        while (trickling) {
            peer.send_raw("7");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    start = Clock::now();
    EXPECT_EQ(comms_read_line_within(buf, sizeof buf, &conn, 500), -1);
    EXPECT_LT(ms_since(start), 3000);
    trickling = false;
    device_side.join();
    comms_drain(&conn, 100);

    peer.respond_with(answer("230.00\n"));
    comms_send("line?\n", &conn);
    EXPECT_EQ(comms_read_line_within(buf, sizeof buf, &conn, 3000), 6);
    EXPECT_STREQ(buf, "230.00");
    EXPECT_EQ(g_lan_timeout_ms.load(), 10000u);  // the link's own time-out is left as it was
}

TEST_F(LanLink, LongRepliesPassTheRingWholeAndInOrder) {
    std::string reply;
    for (int i = 0; reply.size() < 30000; ++i) reply += std::to_string(i % 10);
    peer.respond_with(answer(reply + "\n"));
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    comms_send("line?\n", &conn);
    // The whole reply waits in the socket before the first read, so the read meets a full ring.
    u_long pending = 0;
    for (int waited = 0; waited < 20000 && pending < reply.size() + 1; waited += 5) {
        ASSERT_EQ(ioctlsocket(conn.socket, FIONREAD, &pending), 0);
        if (pending < reply.size() + 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(pending, reply.size() + 1);
    std::vector<char> buf(kValuesReplyMax + 1);
    ASSERT_EQ(comms_read_line(buf.data(), static_cast<int>(buf.size()), &conn), static_cast<int>(reply.size()));
    EXPECT_EQ(std::string(buf.data()), reply);
    EXPECT_LE(conn.rx_count, static_cast<int>(kLinkRingSize));
}

// A window and a worker querying one link: each exchange gets its own reply, never the other's.
TEST_F(LanLink, ExchangesFromTwoThreadsKeepTheirOwnReplies) {
    peer.respond_with([](const std::string& command) { return command.substr(5) + "\n"; });
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    std::atomic<int> wrong{0};
    auto run = [&](char who) {
        for (int i = 0; i < 200; ++i) {
            const std::string id = std::string(1, who) + std::to_string(i);
            const LinkExchange exchange(&conn);
            comms_send(("echo," + id + "\n").c_str(), &conn);
            char buf[32] = {};
            comms_read_line(buf, sizeof buf, &conn);
            if (id != buf) ++wrong;
        }
    };
    std::thread worker(run, 'w');
    run('u');
    worker.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(peer.commands().size(), 400u);
}

// Bytes the device sent have reached the link's socket, unread.
bool bytes_waiting(const ConnectionRecord& conn) {
    const int fd = static_cast<int>(conn.socket);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval no_wait = {0, 0};
    return select(fd + 1, &readable, nullptr, nullptr, &no_wait) > 0;
}

// A link opened without its resynchronisation is sent no DC4 after a reply it missed, yet the
// reply that came late is dropped before the next command rather than read as its answer.
TEST_F(LanLink, ALateReplyIsDroppedBeforeTheNextCommandWithoutAResync) {
    peer.respond_with([](const std::string& command) { return command == "line?" ? std::string("next\n") : ""; });
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    comms_set_timeout(200, &conn);
    char buf[32];
    comms_send("slow?\n", &conn);
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), -1);
    peer.send_raw("late\n");
    ASSERT_TRUE(test_wait::until([&] { return bytes_waiting(conn); }));
    comms_send("line?\n", &conn);
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), 4);
    EXPECT_STREQ(buf, "next");
    peer.wait_for_count(2);
    EXPECT_EQ(peer.commands(), (std::vector<std::string>{"slow?", "line?"}));
}

TEST(LanRing, NeverHoldsMoreThanItsSizeAndKeepsOrder) {
    ConnectionRecord conn;
    for (int i = 0; i < 9000; ++i) lan_ring_put(&conn, static_cast<unsigned char>(i % 251));
    EXPECT_EQ(conn.rx_count, static_cast<int>(kLinkRingSize));
    EXPECT_EQ(lan_ring_free(&conn), 0);
    for (int i = 0; i < static_cast<int>(kLinkRingSize); ++i) ASSERT_EQ(lan_ring_take(&conn), i % 251);
    EXPECT_EQ(lan_ring_take(&conn), -2);
    conn.rx_count = 99999;  // indices from elsewhere are never used
    EXPECT_EQ(lan_ring_take(&conn), -2);
}

TEST_F(LanLink, OpenResynchronisesOnceAndOpeningAnOpenLinkDoesNothing) {
    peer.respond_with([](const std::string&) { return std::string(); });
    auto start = Clock::now();
    ASSERT_EQ(comms_open_close(LINK_OPEN, &conn), 0);
    EXPECT_GT(ms_since(start), 100);  // the drain
    EXPECT_EQ(conn.is_open, 1);
    std::uint64_t before = g_comms_exchange_count.load();
    EXPECT_EQ(comms_open_close(LINK_OPEN, &conn), 0);
    EXPECT_EQ(g_comms_exchange_count.load(), before);
    peer.wait_for_count(1);
    EXPECT_EQ(peer.commands(), std::vector<std::string>{"\x14"});
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(comms_open_close(LINK_CLOSE, &conn), 0);
    EXPECT_EQ(conn.is_open, 0);
    EXPECT_EQ(conn.socket, INVALID_SOCKET);
}

TEST_F(LanLink, DrainDiscardsWhatWasQueued) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    peer.respond_with(answer("stale\nstale\n"));
    comms_send("line?\n", &conn);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(comms_drain(&conn, 100), 100);
    EXPECT_EQ(comms_drain(&conn, 0), -2);
}

TEST_F(LanLink, ValuesRepliesLabelledPlainAndPacked) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    // The caller's buffer holds exactly the two values it asks for; the label's index is none.
    std::vector<double> two(2);
    peer.respond_with(answer("ABCDEFG:00003:1.2345678,2.3456789\n"));
    comms_send("line?\n", &conn);
    EXPECT_EQ(comms_read_values(two.data(), 2, &conn, 1), 2);
    EXPECT_DOUBLE_EQ(two[0], 1.2345678);
    EXPECT_DOUBLE_EQ(two[1], 2.3456789);

    double out[4] = {};

    peer.respond_with(answer("1.2345678,nonsense\n"));
    comms_send("line?\n", &conn);
    EXPECT_EQ(comms_read_values(out, 2, &conn, 1), 1);

    // One packed number: read_line rewrites it as text and still counts the raw bytes.
    peer.respond_with(answer(std::string("\x81\x30\x00\x00\x00\n", 6)));
    comms_send("line?\n", &conn);
    char buf[32];
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), 5);
    EXPECT_STREQ(buf, "1.50000E0");
}

TEST_F(LanLink, EverySendAndReadCounts) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    peer.respond_with(answer("x\n"));
    std::uint64_t before = g_comms_exchange_count.load();
    char buf[16];
    comms_send("line?\n", &conn);
    comms_read_line(buf, sizeof buf, &conn);
    double value;
    comms_send("line?\n", &conn);
    comms_read_values(&value, 1, &conn, 0);
    EXPECT_EQ(g_comms_exchange_count.load() - before, 4u);
}

TEST(LinkOpen, FailuresAndClosingAlwaysEndClosed) {
    ConnectionRecord none;
    EXPECT_EQ(comms_open_close(LINK_OPEN, &none), -1);
    EXPECT_EQ(comms_open_close(LINK_CLOSE, &none), -1);
    EXPECT_EQ(none.is_open, 0);

    ConnectionRecord nobody = lan_record("127.77.66.55");  // nothing listens there
    auto start = Clock::now();
    EXPECT_EQ(comms_open_close(LINK_OPEN, &nobody), -1);
    EXPECT_LT(ms_since(start), 2500);
    EXPECT_EQ(nobody.is_open, 0);
    EXPECT_EQ(nobody.socket, INVALID_SOCKET);

    ConnectionRecord bad_text = lan_record("not an address");
    EXPECT_EQ(comms_open_close(LINK_OPEN, &bad_text), -1);

    ConnectionRecord missing_port = serial_record("COM200");
    EXPECT_EQ(comms_open_close(LINK_OPEN, &missing_port), -1);
    EXPECT_EQ(missing_port.port_handle, INVALID_HANDLE_VALUE);
}

TEST(LinkCounter, WrapsAfterTwoToTheSixtyFour) {
    ConnectionRecord none;
    g_comms_exchange_count = ~std::uint64_t{0};
    comms_send("x\n", &none);
    EXPECT_EQ(g_comms_exchange_count.load(), 0u);
}

class SerialLink : public ::testing::Test {
protected:
    void TearDown() override { comms_open_close(LINK_CLOSE, &conn); }
    std::unique_ptr<test_peer::Peer> device = test_peer::make_pty_peer();
    test_peer::Peer& peer = *device;
    ConnectionRecord conn = serial_record(peer.com_name());
};

TEST_F(SerialLink, ReplyLinesCutAtCarriageReturnKeepABareLineFeedAndLeaveTheRestQueued) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    expect_lines(peer, &conn, {
        {"ab\r\n", 64, 2, "ab"},
        {"ab\n", 64, 3, "ab\n"},
        {"ab\rcd\n", 64, 2, "ab"},
    });
    EXPECT_EQ(comms_send("x\n", &conn), 2);  // serial writes carry no NUL
    peer.respond_with(answer("0123456789\n"));
    comms_send("line?\n", &conn);
    char buf[64];
    EXPECT_EQ(comms_read_line(buf, 5, &conn), 4);
    EXPECT_STREQ(buf, "0123");
    EXPECT_EQ(comms_read_line(buf, 64, &conn), 7);  // the rest of the line
    EXPECT_STREQ(buf, "456789\n");
}

TEST_F(SerialLink, ASilentDeviceGivesZeroAfterThePortTimeout) {
    ASSERT_EQ(comms_open_close(LINK_OPEN, &conn), 0);
    comms_set_timeout(150, &conn);
    char buf[16];
    auto start = Clock::now();
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), 0);
    EXPECT_GE(ms_since(start), 140);
    EXPECT_LT(ms_since(start), 2000);
    peer.wait_for_count(1);
    EXPECT_EQ(peer.commands(), std::vector<std::string>{"\x14"});  // only the resynchronisation
}

// A read within a limit ends there, and the port keeps its own time-out for the reads after it.
TEST_F(SerialLink, AReadWithinALimitEndsThereAndThePortKeepsItsTimeOut) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    comms_set_timeout(1500, &conn);
    char buf[16];
    auto start = Clock::now();
    EXPECT_EQ(comms_read_line_within(buf, sizeof buf, &conn, 200), 0);
    EXPECT_GE(ms_since(start), 190);
    EXPECT_LT(ms_since(start), 1400);
    start = Clock::now();
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), 0);
    EXPECT_GE(ms_since(start), 1400);

    peer.respond_with(answer("0\r\n"));
    comms_send("line?\n", &conn);
    EXPECT_EQ(comms_read_line_within(buf, sizeof buf, &conn, 3000), 1);
    EXPECT_STREQ(buf, "0");
}

TEST_F(SerialLink, AHangUpEndsTheReadAtOnceWithAFailure) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    comms_set_timeout(10000, &conn);
    peer.drop_client();
    char buf[16];
    auto start = Clock::now();
    EXPECT_EQ(comms_read_line(buf, sizeof buf, &conn), -1);
    EXPECT_LT(ms_since(start), 5000);
    EXPECT_TRUE(conn.hung_up);
}

TEST_F(SerialLink, PortsAreOpenedExclusively) {
    ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    std::string device = "\\\\.\\" + peer.com_name();
    HANDLE second = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    comms_open_close(LINK_CLOSE, &conn);
    EXPECT_EQ(conn.port_handle, INVALID_HANDLE_VALUE);
    HANDLE again = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_FALSE(CloseHandle(again));
}

} // namespace
