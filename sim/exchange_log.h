// Every command a device received and every reply it sent, for tests and for the user.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bench.h"

namespace sim {

class ExchangeLog {
public:
    ExchangeLog() = default;
    ~ExchangeLog();
    ExchangeLog(const ExchangeLog&) = delete;
    ExchangeLog& operator=(const ExchangeLog&) = delete;

    // Also writes each exchange as a line to this file ("-" for standard error).
    void write_to(const std::string& path);

    void add(const Exchange& exchange, std::string_view device_name);
    const std::vector<Exchange>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    // An event a source applied to its output, stamped with the wall time it happened.
    void add_output(const OutputEvent& event, std::chrono::system_clock::time_point wall, std::string_view device_name);
    const std::vector<OutputEvent>& outputs() const { return outputs_; }

    // "2026-12-14 08:40:00.123 #0 LMQ5531 tcp <- *IDN?"
    static std::string format_line(const Exchange& exchange, std::string_view device_name);
    // "2026-12-14 08:40:00.123 #1 TQA30 out == t=1234.567ms PH1 angle=90.0 ..."
    static std::string format_output_line(const OutputEvent& event, std::chrono::system_clock::time_point wall,
                                          std::string_view device_name);
    // Control and non-ASCII bytes as \xNN, so packed replies and DC4 stay readable.
    static std::string printable(std::string_view bytes);

private:
    std::vector<Exchange> entries_;
    std::vector<OutputEvent> outputs_;
    std::FILE* file_ = nullptr;
    bool own_file_ = false;
};

}  // namespace sim
