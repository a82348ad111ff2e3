// The TCP transport of LAN links: bounded connect to port 10001, commands with their NUL, and
// replies through the record's receive ring, which never overwrites bytes not yet read.
#include <chrono>
#include <cstring>

#include "comms/comms.h"
#include "comms/comms_internal.h"
#include "platform/winapi.h"

bool g_winsock_started = false;

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kConnectWaitSeconds = 2;
constexpr int kPollChunk = 255;
constexpr long kByteWaitStepUs = 2000;
// A device that sends bytes without ever ending the line would hold a read forever; past this
// many bytes the read gives up as a time-out does.
constexpr long kLineByteLimit = 1L << 20;
// What a byte read returns when no byte is waiting yet (-1 is a failed link).
constexpr int kNothingWaiting = -2;

int socket_fd(SOCKET s) {
    return static_cast<int>(s);
}

bool ring_indices_valid(const ConnectionRecord* conn) {
    const int size = static_cast<int>(kLinkRingSize);
    return conn->rx_count >= 0 && conn->rx_count <= size && conn->rx_write >= 0 && conn->rx_write < size &&
           conn->rx_read >= 0 && conn->rx_read < size;
}

// Indices that do not describe a ring (a record copied from elsewhere) are reset, never used.
void ring_check(ConnectionRecord* conn) {
    if (!ring_indices_valid(conn)) conn->rx_count = conn->rx_write = conn->rx_read = 0;
}

bool socket_readable(SOCKET s) {
    fd_set readable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&failed);
    FD_SET(socket_fd(s), &readable);
    FD_SET(socket_fd(s), &failed);
    timeval no_wait = {0, 0};
    return select(socket_fd(s) + 1, &readable, nullptr, &failed, &no_wait) > 0 && FD_ISSET(socket_fd(s), &readable);
}

// Pulls what the socket holds into the ring, never more than the ring has room for: the
// rest stays in the socket until the reader has made room. False once the device has closed
// the connection or the socket failed: no byte will come, so no read should wait for one.
bool lan_poll(ConnectionRecord* conn) {
    if (conn->socket == INVALID_SOCKET) return false;
    int room = lan_ring_free(conn);
    if (room <= 0 || !socket_readable(conn->socket)) return true;
    char chunk[kPollChunk + 1];
    std::memset(chunk, 0, sizeof chunk);
    int got = recv(conn->socket, chunk, room < kPollChunk ? room : kPollChunk, 0);
    if (got <= 0) return false;
    for (int i = 0; i < got; ++i) lan_ring_put(conn, static_cast<unsigned char>(chunk[i]));
    return true;
}

void wait_a_step(SOCKET s) {
    fd_set failed;
    FD_ZERO(&failed);
    timeval step = {0, kByteWaitStepUs};
    if (s != INVALID_SOCKET) FD_SET(socket_fd(s), &failed);
    select(s != INVALID_SOCKET ? socket_fd(s) + 1 : 0, nullptr, nullptr, &failed, &step);
}

// A byte, or -1 after the time-out, at the line's deadline, or at once when the link has hung up.
int read_byte_with_wait(ConnectionRecord* conn, Clock::time_point line_deadline) {
    int byte = lan_read_waiting_byte(conn);
    if (byte != kNothingWaiting) return byte;
    auto since = Clock::now();
    for (;;) {
        wait_a_step(conn->socket);
        byte = lan_read_waiting_byte(conn);
        if (byte != kNothingWaiting) return byte;
        const auto now = Clock::now();
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
        if (waited >= static_cast<long long>(g_lan_timeout_ms.load()) || now >= line_deadline) return -1;
    }
}

int read_line_until(ConnectionRecord* conn, char* buf, int size, Clock::time_point deadline) {
    std::memset(buf, 0, static_cast<std::size_t>(size));
    int stored = 0;
    for (long seen = 0; seen < kLineByteLimit; ++seen) {
        int byte = read_byte_with_wait(conn, deadline);
        if (byte < 0) return -1;
        if (byte == '\n') return stored;
        if (byte == '\r') continue;
        if (stored < size - 1) buf[stored++] = static_cast<char>(byte);
    }
    return -1;
}

} // namespace

int lan_winsock(int op) {
    if ((op == LINK_OPEN || op == LINK_OPEN_NO_RESYNC) && !g_winsock_started) {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            WSACleanup();
            return -1;
        }
        g_winsock_started = true;
    } else if (op == LINK_CLOSE && g_winsock_started) {
        WSACleanup();
        g_winsock_started = false;
    }
    return 0;
}

int lan_connect(const char* ip_text, SOCKET* slot) {
    *slot = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (*slot == INVALID_SOCKET) return -1;
    SOCKET s = *slot;
    u_long non_blocking = 1;
    ioctlsocket(s, FIONBIO, &non_blocking);
    sockaddr_in device;
    std::memset(&device, 0, sizeof device);
    device.sin_family = AF_INET;
    device.sin_addr.s_addr = inet_addr(ip_text);
    device.sin_port = htons(kLanPort);
    bool connected = connect(s, reinterpret_cast<sockaddr*>(&device), sizeof device) == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket_fd(s), &writable);
        FD_SET(socket_fd(s), &failed);
        timeval limit = {kConnectWaitSeconds, 0};
        int ready = select(socket_fd(s) + 1, nullptr, &writable, &failed, &limit);
        // A refused connect shows as writable here; its pending error tells the two apart.
        int error = 0;
        int error_size = sizeof error;
        connected = ready > 0 && FD_ISSET(socket_fd(s), &writable) &&
                    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &error_size) == 0 &&
                    error == 0;
    }
    if (!connected) {
        closesocket(s);
        *slot = INVALID_SOCKET;
        return -1;
    }
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    return 0;
}

void lan_close(SOCKET* slot) {
    if (*slot == INVALID_SOCKET) return;
    shutdown(*slot, SD_SEND);
    closesocket(*slot);
    *slot = INVALID_SOCKET;
}

int lan_write(ConnectionRecord* conn, const char* text) {
    int length = static_cast<int>(std::strlen(text)) + 1;  // the NUL goes too
    return send(conn->socket, text, length, 0) == SOCKET_ERROR ? -1 : 0;
}

void lan_ring_put(ConnectionRecord* conn, unsigned char byte) {
    ring_check(conn);
    if (conn->rx_count >= static_cast<int>(kLinkRingSize)) return;  // polls never take more than the room
    conn->rx_ring[conn->rx_write] = byte;
    conn->rx_write = (conn->rx_write + 1) % static_cast<int>(kLinkRingSize);
    ++conn->rx_count;
}

int lan_ring_take(ConnectionRecord* conn) {
    ring_check(conn);
    if (conn->rx_count <= 0) return kNothingWaiting;
    int byte = conn->rx_ring[conn->rx_read];
    conn->rx_read = (conn->rx_read + 1) % static_cast<int>(kLinkRingSize);
    --conn->rx_count;
    return byte;
}

int lan_ring_free(const ConnectionRecord* conn) {
    return ring_indices_valid(conn) ? static_cast<int>(kLinkRingSize) - conn->rx_count : static_cast<int>(kLinkRingSize);
}

// Bytes already in the ring are still read after a hang-up; then the read fails.
int lan_read_waiting_byte(ConnectionRecord* conn) {
    bool alive = lan_poll(conn);
    int byte = lan_ring_take(conn);
    if (byte != kNothingWaiting || alive) return byte;
    conn->hung_up = true;
    return -1;
}

int lan_read_line(ConnectionRecord* conn, char* buf, int size) {
    return read_line_until(conn, buf, size, Clock::time_point::max());
}

int lan_read_line_within(ConnectionRecord* conn, char* buf, int size, unsigned limit_ms) {
    return read_line_until(conn, buf, size, Clock::now() + std::chrono::milliseconds(limit_ms));
}

unsigned lan_set_timeout(unsigned ms) {
    g_lan_timeout_ms = ms;
    return ms;
}
