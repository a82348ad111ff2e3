// The seven link operations over the serial and LAN transports: every exchange is counted and
// passed to the communications log.
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/comms_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kResyncDrainMs = 100;
// A drain of 0 ms takes what has come and waits for nothing more.
constexpr int kDrainWhatHasCome = 0;
constexpr int kDrainPollMs = 10;
// A device that never stops sending would hold a drain forever; it ends after this long.
constexpr long long kDrainLimitMs = 10000;
constexpr int kMinLineBuffer = 16;

// One lock per link record, made on first use and kept for the program's life.
std::recursive_mutex& link_lock(const ConnectionRecord* conn) {
    static std::mutex table_lock;
    static std::map<const ConnectionRecord*, std::unique_ptr<std::recursive_mutex>> table;
    const std::lock_guard<std::mutex> guard(table_lock);
    std::unique_ptr<std::recursive_mutex>& lock = table[conn];
    if (!lock) lock = std::make_unique<std::recursive_mutex>();
    return *lock;
}

bool is_lan(const ConnectionRecord* conn) {
    return conn->interface == LINK_LAN;
}

bool is_port(const ConnectionRecord* conn) {
    return conn->interface == LINK_USB || conn->interface == LINK_SERIAL;
}

std::string counter_text(std::uint64_t count) {
    char text[32];
    std::snprintf(text, sizeof text, "(%05llu)", static_cast<unsigned long long>(count));
    return text;
}

enum class LogForm { Command, LineRead, ValuesRead };

// Builds the line with the reply as it stands, so a '%' in it is written unchanged.
std::string exchange_line(LogForm form, std::uint64_t count, const ConnectionRecord* conn, const char* text) {
    std::string serial;
    bool known = log_serial_of(conn, serial);
    std::string line = counter_text(count) + " [serial:";
    line += known ? serial + "]" : std::string("unknown]");
    switch (form) {
    case LogForm::Command:
        line += known ? ">>\t" : " >>\t";
        line += std::strcmp(text, kDc4Command) == 0 ? std::string("\\024\n") : std::string(text);
        break;
    case LogForm::LineRead:
        line += known ? "<<\t" : " <<\t";
        line += text;
        line += "\n";
        break;
    case LogForm::ValuesRead:
        line += "<<\t";
        line += text;
        line += "\n";
        break;
    }
    return line;
}

// The link's own time-out alone bounds the read.
constexpr unsigned kNoLineLimit = 0;

int read_reply(char* buf, int size, ConnectionRecord* conn, unsigned line_limit_ms = kNoLineLimit) {
    const std::uint64_t began = clock_ms();
    const bool limited = line_limit_ms != kNoLineLimit;
    int result = 0;
    bool timed_out = false;
    if (is_lan(conn)) {
        result = limited ? lan_read_line_within(conn, buf, size, line_limit_ms) : lan_read_line(conn, buf, size);
    } else {
        result = limited ? serial_read_line_within(conn->port_handle, buf, size, line_limit_ms, &timed_out)
                         : serial_read_line(conn->port_handle, buf, size, &timed_out);
        if (result < 0) conn->hung_up = true;  // only a failed port read gives -1; silence gives 0
    }
    // A reply that did not come whole in time may still come, ahead of the next one.
    if (result < 0 || timed_out) {
        conn->reply_missed = true;
        if (!conn->silent_since_ms) conn->silent_since_ms = began;
    } else {
        conn->silent_since_ms.reset();
    }
    return result;
}

int send_logged(const char* text, ConnectionRecord* conn) {
    int result = is_lan(conn) ? lan_write(conn, text) : serial_write(conn->port_handle, text);
    // Bytes that did not go out mean the link is gone, as a failed read does.
    if (is_lan(conn) ? result != 0 : result <= 0) conn->hung_up = true;
    std::uint64_t count = ++g_comms_exchange_count;
    if (comms_log_is_enabled()) {
        try {
            comms_log_write(exchange_line(LogForm::Command, count, conn, text).c_str());
        } catch (const std::bad_alloc&) {
            // the line is lost; the send itself happened
        }
    }
    return result;
}

// After a missed reply, the standard recovery (a DC4, then what comes within 100 ms discarded)
// makes the device drop what it still owes, so no late reply is read as the answer to the next
// query. A link opened without resynchronisation is sent no DC4: it only loses what has come.
// Returns true when the caller's own command was that DC4 and has gone.
bool catch_up_after_missed_reply(const char* text, ConnectionRecord* conn, int* result) {
    conn->reply_missed = false;
    if (conn->hung_up) return false;  // nothing more will come
    if (!conn->resynchronises) {
        comms_drain(conn, kDrainWhatHasCome);
        return false;
    }
    const bool own_resync = std::strcmp(text, kDc4Command) == 0;
    *result = send_logged(kDc4Command, conn);
    comms_drain(conn, kResyncDrainMs);
    return own_resync;
}

int read_line_logged(char* buf, int size, ConnectionRecord* conn, unsigned line_limit_ms) {
    const LinkExchange exchange(conn);
    int result = read_reply(buf, size, conn, line_limit_ms);
    std::uint64_t count = ++g_comms_exchange_count;
    if (comms_log_is_enabled()) comms_log_write(exchange_line(LogForm::LineRead, count, conn, buf).c_str());
    if (size >= kMinLineBuffer && (static_cast<unsigned char>(buf[0]) & 0x80)) {
        char text[kMinLineBuffer];
        decode_packed(reinterpret_cast<const unsigned char*>(buf), text);
        std::memset(buf, 0, static_cast<std::size_t>(size));
        std::memcpy(buf, text, sizeof text);
        buf[size - 1] = '\0';
    }
    return result;
}

constexpr std::size_t kValuesBufferSize = kValuesReplyMax + 1;

} // namespace

bool log_serial_of(const ConnectionRecord* conn, std::string& serial) {
    const char* reply = conn->id_reply;
    std::size_t length = strnlen(reply, kIdReplySize);
    const char* end = reply + length;
    const char* first = static_cast<const char*>(std::memchr(reply, ',', length));
    if (!first) return false;
    const char* second = static_cast<const char*>(std::memchr(first + 1, ',', static_cast<std::size_t>(end - first - 1)));
    if (!second) return false;
    const char* third = static_cast<const char*>(std::memchr(second + 1, ',', static_cast<std::size_t>(end - second - 1)));
    serial.assign(second + 1, third ? third : end);
    return true;
}

int comms_open_close(int op, ConnectionRecord* conn) {
    if (op == LINK_CLOSE) {
        int result = -1;
        if (is_lan(conn)) {
            lan_close(&conn->socket);
            lan_winsock(LINK_CLOSE);
            result = 0;
        } else {
            serial_close(&conn->port_handle);
        }
        conn->is_open = 0;
        return result;
    }
    if (op != LINK_OPEN && op != LINK_OPEN_NO_RESYNC) return -1;
    if (conn->is_open == 1) return 0;
    conn->hung_up = false;
    conn->reply_missed = false;
    conn->resynchronises = op == LINK_OPEN;
    conn->silent_since_ms.reset();
    if (is_lan(conn)) {
        if (lan_winsock(op) != 0) return -1;
        if (lan_connect(conn->ip_address, &conn->socket) != 0) return -1;
        // A new connection starts with an empty ring: bytes left from the last one are no reply.
        conn->rx_count = conn->rx_write = conn->rx_read = 0;
    } else if (is_port(conn)) {
        char port[kComPortSize];
        std::memcpy(port, conn->com_port, kComPortSize);
        port[kComPortSize - 1] = '\0';
        conn->port_handle = serial_open(port, conn->baud_rate);
        if (conn->port_handle == INVALID_HANDLE_VALUE) return -1;
    } else {
        return -1;
    }
    conn->is_open = 1;
    if (op == LINK_OPEN) {
        comms_send(kDc4Command, conn);
        comms_drain(conn, kResyncDrainMs);
    }
    return 0;
}

LinkExchange::LinkExchange(const ConnectionRecord* conn) : lock_(link_lock(conn)) {}

int comms_send(const char* text, ConnectionRecord* conn) {
    const LinkExchange exchange(conn);
    int result = 0;
    if (conn->reply_missed && catch_up_after_missed_reply(text, conn, &result)) return result;
    return send_logged(text, conn);
}

int comms_read_line(char* buf, int size, ConnectionRecord* conn) {
    return read_line_logged(buf, size, conn, kNoLineLimit);
}

int comms_read_line_within(char* buf, int size, ConnectionRecord* conn, unsigned limit_ms) {
    // A limit of 0 would mean none; the shortest limit is a millisecond.
    return read_line_logged(buf, size, conn, limit_ms == kNoLineLimit ? 1 : limit_ms);
}

int comms_read_byte(ConnectionRecord* conn) {
    return is_lan(conn) ? lan_read_waiting_byte(conn) : serial_read_waiting_byte(conn->port_handle);
}

void comms_set_timeout(unsigned ms, ConnectionRecord* conn) {
    if (is_lan(conn)) lan_set_timeout(ms);
    else serial_set_timeout(conn->port_handle, ms);
}

// Each thread has its own reply buffer, so two devices' workers may read values at once.
int comms_read_values(double* out, int n, ConnectionRecord* conn, int strict) {
    thread_local std::vector<char> buffer(kValuesBufferSize);
    char* reply = buffer.data();
    int result = read_reply(reply, static_cast<int>(kValuesBufferSize), conn);
    std::uint64_t count = ++g_comms_exchange_count;
    if (comms_log_is_enabled()) {
        try {
            comms_log_write(exchange_line(LogForm::ValuesRead, count, conn, reply).c_str());
        } catch (const std::bad_alloc&) {
        }
    }
    if (result <= 0) return result;
    return parse_reply_values(reply, kValuesBufferSize, out, n, strict);
}

int comms_drain(ConnectionRecord* conn, int ms) {
    auto start = Clock::now();
    auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    for (;;) {
        int byte = comms_read_byte(conn);
        if (byte >= 0) {
            if (elapsed() > kDrainLimitMs) return static_cast<int>(elapsed());
            continue;
        }
        if (ms == 0) return byte;
        long long waited = elapsed();
        if (waited > ms) return static_cast<int>(waited);
        std::this_thread::sleep_for(std::chrono::milliseconds(kDrainPollMs));
    }
}

std::uint64_t comms_silent_ms(const ConnectionRecord* conn) {
    if (!conn->silent_since_ms) return 0;
    const std::uint64_t now = clock_ms();
    return now > *conn->silent_since_ms ? now - *conn->silent_since_ms : 0;
}
