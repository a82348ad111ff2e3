// Every command a device received and every reply it sent, for tests and for the user.
#include "sim/exchange_log.h"

#include <ctime>
#include <stdexcept>

namespace sim {

// Keeps exchanges and output events in memory and, once write_to has set a target, also writes
// each new one there as a line of text. The add methods store the item first, then pass it through
// a static formatter that puts a local time stamp, device number and name before the content. The
// stream may be a file that this object must close here, or standard error, which it only borrows;
// own_file_ tells the two apart.
ExchangeLog::~ExchangeLog() {
    if (own_file_) std::fclose(file_);
}

void ExchangeLog::write_to(const std::string& path) {
    if (path.empty()) return;
    if (path == "-") {
        // own_file_ is not set here, because standard error must stay open after the log is gone.
        file_ = stderr;
        return;
    }
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) throw std::runtime_error("cannot open the exchange log " + path);
    // Set only after fopen has succeeded, so the destructor has a real stream to close.
    own_file_ = true;
}

void ExchangeLog::add(const Exchange& exchange, std::string_view device_name) {
    entries_.push_back(exchange);
    if (file_) {
        std::string line = format_line(exchange, device_name);
        std::fputs(line.c_str(), file_);
        // Flushed line by line, so someone following the file sees each exchange at once.
        std::fflush(file_);
    }
}

// The stamp comes from wall, whereas an Exchange brings its own time.
void ExchangeLog::add_output(const OutputEvent& event, std::chrono::system_clock::time_point wall,
                             std::string_view device_name) {
    outputs_.push_back(event);
    if (file_) {
        std::fputs(format_output_line(event, wall, device_name).c_str(), file_);
        std::fflush(file_);
    }
}

std::string ExchangeLog::printable(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        // A plain char may be signed; bytes from 0x80 up would then be negative and index outside
        // hex.
        auto b = static_cast<unsigned char>(c);
        if (b == '\n') {
            out += "\\n";
        } else if (b == '\\') {
            // Doubled, so a received backslash cannot be mistaken for the start of an escape.
            out += "\\\\";
        } else if (b < 0x20 || b >= 0x7F) {
            out += "\\x";
            // High digit first: DC4 is 0x14, which gives 1 and then 4.
            out += hex[b >> 4];
            out += hex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

std::string wall_stamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    std::time_t seconds = system_clock::to_time_t(time);
    auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char out[80];
    std::snprintf(out, sizeof out, "%s.%03lld", stamp, static_cast<long long>(millis));
    return out;
}

}  // namespace

std::string OutputEvent::line() const {
    char head[256];
    char to[48] = "";
    if (to_volts) std::snprintf(to, sizeof to, " to=%.3fV", *to_volts);
    std::snprintf(head, sizeof head, "t=%.3fms %s angle=%.1f level=%.3fV%s dur=%.3fms f=%.3fHz shape=%s shift=%.3f",
                  time_ms, phase.c_str(), angle_deg, volts, to, duration_ms, frequency, shape.c_str(), shift_deg);
    std::string out = head;
    char part[128];
    if (ripple_percent != 0.0 || shape == "ripple") {
        std::snprintf(part, sizeof part, " ripple=%.2f%%", ripple_percent);
        out += part;
    }
    if (flat_percent != 0.0) {
        std::snprintf(part, sizeof part, " flat=%.1f%%", flat_percent);
        out += part;
    }
    for (const auto& c : components) {
        // An order above zero marks a harmonic; any other component is identified by its
        // frequency.
        if (c.order > 0)
            std::snprintf(part, sizeof part, " h%d=%.2f%%/%.3fV@%.1f", c.order, c.percent, c.volts, c.angle_deg);
        else
            std::snprintf(part, sizeof part, " ih=%.3fHz/%.3fV", c.frequency, c.volts);
        out += part;
    }
    return out;
}

std::string ExchangeLog::format_output_line(const OutputEvent& event, std::chrono::system_clock::time_point wall,
                                            std::string_view device_name) {
    char head[160];
    // The length is passed explicitly, as a string_view need not end in NUL.
    std::snprintf(head, sizeof head, "%s #%zu %.*s out == ", wall_stamp(wall).c_str(), event.device,
                  static_cast<int>(device_name.size()), device_name.data());
    return head + event.line() + "\n";
}

std::string ExchangeLog::format_line(const Exchange& e, std::string_view device_name) {
    std::string stamp = wall_stamp(e.time);
    const char* transport = e.transport == Exchange::Transport::tcp   ? "tcp"
                            : e.transport == Exchange::Transport::pty ? "pty"
                                                                      : "udp";
    const char* arrow = e.direction == Exchange::Direction::received ? "<-" : "->";
    char head[160];
    std::snprintf(head, sizeof head, "%s #%zu %.*s %s %s ", stamp.c_str(), e.device,
                  static_cast<int>(device_name.size()), device_name.data(), transport, arrow);
    // Escaping the text keeps a line feed inside it from splitting the entry over two lines.
    return head + printable(e.text) + "\n";
}

}  // namespace sim
