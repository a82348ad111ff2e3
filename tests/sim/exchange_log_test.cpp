#include <gtest/gtest.h>

#include <regex>

#include "sim/exchange_log.h"

namespace {

TEST(ExchangeLog, WritesOneReadableLinePerExchange) {
    sim::Exchange received{1, sim::Exchange::Direction::received, sim::Exchange::Transport::pty, "\x14",
                           std::chrono::system_clock::now()};
    sim::Exchange sent{1, sim::Exchange::Direction::sent, sim::Exchange::Transport::tcp,
                       std::string("\x81\xB0\x80\x80\x80\\\n", 7), std::chrono::system_clock::now()};
    std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    std::string in = sim::ExchangeLog::format_line(received, "TQA30");
    std::string out = sim::ExchangeLog::format_line(sent, "TQA30");
    EXPECT_TRUE(std::regex_search(in, stamp)) << in;
    EXPECT_EQ(in.substr(24), "#1 TQA30 pty <- \\x14\n");
    EXPECT_EQ(out.substr(24), "#1 TQA30 tcp -> \\x81\\xB0\\x80\\x80\\x80\\\\\\n\n");
}

}  // namespace
