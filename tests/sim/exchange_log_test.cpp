#include <gtest/gtest.h>

#include <cctype>

#include "sim/exchange_log.h"

namespace {

TEST(ExchangeLog, WritesOneReadableLinePerExchange) {
    sim::Exchange received{1, sim::Exchange::Direction::received, sim::Exchange::Transport::pty, "\x14",
                           std::chrono::system_clock::now()};
    sim::Exchange sent{1, sim::Exchange::Direction::sent, sim::Exchange::Transport::tcp,
                       std::string("\x81\xB0\x80\x80\x80\\\n", 7), std::chrono::system_clock::now()};
    // "2026-12-14 08:40:00.123 ": digits where the pattern has 9.
    auto has_stamp = [](const std::string& line) {
        const std::string pattern = "9999-99-99 99:99:99.999 ";
        if (line.size() < pattern.size()) return false;
        for (std::size_t i = 0; i < pattern.size(); ++i)
            if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != pattern[i])
                return false;
        return true;
    };
    std::string in = sim::ExchangeLog::format_line(received, "TQA30");
    std::string out = sim::ExchangeLog::format_line(sent, "TQA30");
    EXPECT_TRUE(has_stamp(in)) << in;
    EXPECT_EQ(in.substr(24), "#1 TQA30 pty <- \\x14\n");
    EXPECT_EQ(out.substr(24), "#1 TQA30 tcp -> \\x81\\xB0\\x80\\x80\\x80\\\\\\n\n");
}

}  // namespace
