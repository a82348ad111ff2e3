// Configuration queries over a scripted analyser: values, retries with resynchronisation, and
// the thrown codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "tests/support/scripted_peer.h"

namespace {

constexpr int kItem = 38;

class ConfigQuery : public ::testing::Test {
protected:
    void SetUp() override {
        // Short, as the no-reply cases wait it out, yet long enough for a busy machine's reply.
        g_lan_timeout_ms = 1000;
        conn.interface = LINK_LAN;
        std::strcpy(conn.ip_address, device->address().c_str());
        ASSERT_EQ(comms_open_close(LINK_OPEN_NO_RESYNC, &conn), 0);
    }
    void TearDown() override {
        comms_open_close(LINK_CLOSE, &conn);
        g_lan_timeout_ms = 5000;
    }
    void answer_config(const std::string& reply) {
        device->respond_with([reply](const std::string& command) {
            return command == "config," + std::to_string(kItem) + "?" ? reply : std::string();
        });
    }
    // What the device saw: "Q" for each query, "R" for each resynchronisation; once it has seen
    // `exchanges` of them, as a resynchronisation that gets no reply may still be on its way.
    std::string exchange_shape(std::size_t exchanges) {
        device->wait_for_count(exchanges);
        std::string shape;
        for (const auto& command : device->commands()) shape += command == "\x14" ? "R" : "Q";
        return shape;
    }
    int thrown_by(const std::function<void()>& query) {
        try {
            query();
        } catch (int code) {
            return code;
        }
        ADD_FAILURE() << "nothing thrown";
        return 0;
    }
    std::unique_ptr<test_peer::Peer> device = test_peer::make_tcp_peer();
    ConnectionRecord conn;
};

TEST_F(ConfigQuery, ReadsTextAndIntegers) {
    answer_config("17,rest\n");
    char out[8];
    instrument_config_query(kItem, out, sizeof out, &conn);
    EXPECT_STREQ(out, "17,rest");
    EXPECT_EQ(instrument_config_int(kItem, &conn), 17);
    EXPECT_EQ(instrument_config_int_checked(kItem, 0, 17, &conn), 17);
    EXPECT_EQ(exchange_shape(3), "QQQ");
}

TEST_F(ConfigQuery, LongRepliesAreCutToTheBuffer) {
    answer_config(std::string(200, '7') + "\n");
    char out[128];
    instrument_config_query(kItem, out, sizeof out, &conn);
    EXPECT_EQ(std::string(out), std::string(127, '7'));
}

TEST_F(ConfigQuery, ThrownCodesNameTheItemAndTheFailure) {
    struct Case {
        std::string reply;
        int code;
        std::string shape;
    } cases[] = {
        {"", kItem, "QRQRQR"},                              // no reply
        {std::string("\0\n", 2), kItem - 65536, "QRQRQR"},  // empty replies
        {"A12\n", kItem - 131072, "QRQRQR"},                // not a digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TearDown();
        device = test_peer::make_tcp_peer();
        SetUp();
        answer_config(c.reply);
        EXPECT_EQ(thrown_by([&] { instrument_config_int(kItem, &conn); }), c.code);
        EXPECT_EQ(exchange_shape(c.shape.size()), c.shape);
    }
}

TEST_F(ConfigQuery, AValueOutOfRangeCostsOneQueryAndResynchronises) {
    answer_config("3\n");
    EXPECT_EQ(thrown_by([&] { instrument_config_int_checked(kItem, 0, 2, &conn); }), kItem + 196608);
    EXPECT_EQ(exchange_shape(2), "QR");
}

TEST_F(ConfigQuery, ANoReplyQueryThrowsTheItem) {
    answer_config("");
    char out[16];
    EXPECT_EQ(thrown_by([&] { instrument_config_query(kItem, out, sizeof out, &conn); }), kItem);
}

} // namespace
