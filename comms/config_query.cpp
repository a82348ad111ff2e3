// Reading numbered analyser configuration items, with retries and thrown failure codes.
#include <cstdio>
#include <cstring>

#include "comms/comms.h"

namespace {

constexpr int kAttempts = 3;
constexpr int kReplyMax = 2048;
constexpr int kIntReplySize = 128;
constexpr int kResyncDrainMs = 100;
constexpr int kEmptyReplyOffset = 65536;
constexpr int kNotDigitOffset = 131072;
constexpr int kValueShift = 65536;

void resynchronise(ConnectionRecord* conn) {
    comms_send(kDc4Command, conn);
    comms_drain(conn, kResyncDrainMs);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The value of the leading digits, kept within int.
int leading_integer(const char* text) {
    long long value = 0;
    for (const char* p = text; is_digit(*p); ++p)
        if (value < 1000000000000LL) value = value * 10 + (*p - '0');
    return value > 0x7fffffff ? 0x7fffffff : static_cast<int>(value);
}

} // namespace

void instrument_config_query(int id, char* out, int size, ConnectionRecord* conn) {
    if (size > 0) std::memset(out, 0, static_cast<std::size_t>(size));
    char command[32];
    std::snprintf(command, sizeof command, "config,%d?\n", id);
    static thread_local char reply[kReplyMax];
    int result = 0;
    const LinkExchange exchange(conn);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        comms_send(command, conn);
        result = comms_read_line(reply, kReplyMax, conn);
        if (result > 0) break;
        resynchronise(conn);
    }
    if (result <= 0) throw id;
    if (size > 0) std::strncpy(out, reply, static_cast<std::size_t>(size - 1));
}

int instrument_config_int(int id, ConnectionRecord* conn) {
    char reply[kIntReplySize];
    bool last_was_empty = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        instrument_config_query(id, reply, kIntReplySize, conn);
        if (is_digit(reply[0])) return leading_integer(reply);
        last_was_empty = reply[0] == '\0';
        resynchronise(conn);
    }
    throw last_was_empty ? id - kEmptyReplyOffset : id - kNotDigitOffset;
}

int instrument_config_int_checked(int id, int lo, int hi, ConnectionRecord* conn) {
    int value = instrument_config_int(id, conn);
    if (value < lo || value > hi) {
        resynchronise(conn);
        throw static_cast<int>(static_cast<unsigned>(id) + static_cast<unsigned>(value) * static_cast<unsigned>(kValueShift));
    }
    return value;
}
