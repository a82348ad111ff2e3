// Answers the program's UDP discovery probe for every device on TCP.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/bench.h"
#include "sim/transports.h"

namespace sim {

namespace {

// Holds the parts of the UDP discovery exchange: the listener for probes, a socket bound to one
// address for answers, the probe test and the answer's text. Both sockets are non-blocking and
// close on exec, and the caller owns the descriptor it gets. Failing to create or bind one throws
// std::runtime_error.
constexpr char probe_byte = 'X';
constexpr char answer_mark = 'A';
// Bound here, the listener takes only probes broadcast on this machine's loopback network.
constexpr char loopback_broadcast[] = "127.255.255.255";

int udp_socket() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    return fd;
}

void bind_or_throw(int fd, const char* address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address, &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // Saved first, because close() may overwrite errno; the descriptor is closed here since
        // the throw keeps it from reaching the caller.
        int err = errno;
        close(fd);
        throw std::runtime_error(std::string("cannot bind UDP ") + address + ":" + std::to_string(port) + ": " +
                                 std::strerror(err));
    }
}

}  // namespace

int open_discovery_listener(std::uint16_t port, bool on_network) {
    int fd = udp_socket();
    int one = 1;
    // The reuse options must be set before bind to count; they let several listeners share one
    // port.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    bind_or_throw(fd, on_network ? "0.0.0.0" : loopback_broadcast, port);
    return fd;
}

int open_answer_socket(const std::string& address) {
    int fd = udp_socket();
    // Port 0 lets the system pick a free port, while the bound address becomes the sender that the
    // answer shows.
    bind_or_throw(fd, address.c_str(), 0);
    return fd;
}

bool is_discovery_probe(std::string_view datagram) {
    // Only the first byte decides, so longer datagrams pass too; the empty check must come before
    // front().
    return !datagram.empty() && datagram.front() == probe_byte;
}

std::string discovery_answer(const std::string& address, std::string_view personality, std::uint16_t tcp_port) {
    std::string answer(1, answer_mark);
    answer += " ORVANTA-LAN ";
    answer += personality;
    answer += ' ';
    answer += address;
    answer += '/';
    answer += std::to_string(tcp_port);
    return answer;
}

std::uint16_t discovery_port_from_environment() {
    const char* text = std::getenv("CALDRIX_DISCOVERY_PORT");
    if (!text || !*text) return discovery_port;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 65535: "12x", "0" and "70000" all fall back to the
    // default, as does a value too big for long, which strtol clamps.
    return *end == '\0' && value > 0 && value <= 65535 ? static_cast<std::uint16_t>(value) : discovery_port;
}

}  // namespace sim
