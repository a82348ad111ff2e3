// Every command a device received and every reply it sent, for tests and for the user.
#include "sim/exchange_log.h"

#include <ctime>
#include <stdexcept>

namespace sim {

ExchangeLog::~ExchangeLog() {
    if (own_file_) std::fclose(file_);
}

void ExchangeLog::write_to(const std::string& path) {
    if (path.empty()) return;
    if (path == "-") {
        file_ = stderr;
        return;
    }
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) throw std::runtime_error("cannot open the exchange log " + path);
    own_file_ = true;
}

void ExchangeLog::add(const Exchange& exchange, std::string_view device_name) {
    entries_.push_back(exchange);
    if (file_) {
        std::string line = format_line(exchange, device_name);
        std::fputs(line.c_str(), file_);
        std::fflush(file_);
    }
}

std::string ExchangeLog::printable(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b == '\n') {
            out += "\\n";
        } else if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b >= 0x7F) {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string ExchangeLog::format_line(const Exchange& e, std::string_view device_name) {
    using namespace std::chrono;
    std::time_t seconds = system_clock::to_time_t(e.time);
    auto millis = duration_cast<milliseconds>(e.time.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const char* transport = e.transport == Exchange::Transport::tcp   ? "tcp"
                            : e.transport == Exchange::Transport::pty ? "pty"
                                                                      : "udp";
    const char* arrow = e.direction == Exchange::Direction::received ? "<-" : "->";
    char head[160];
    std::snprintf(head, sizeof head, "%s.%03lld #%zu %.*s %s %s ", stamp, static_cast<long long>(millis), e.device,
                  static_cast<int>(device_name.size()), device_name.data(), transport, arrow);
    return head + printable(e.text) + "\n";
}

}  // namespace sim
