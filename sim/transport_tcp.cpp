// Devices on TCP: one listening socket per device on its own loopback address.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/transports.h"

namespace sim {

namespace {

constexpr std::uint32_t loopback_net = 0x7F000000;
constexpr int max_address_attempts = 500;
constexpr int listen_backlog = 8;
constexpr int write_wait_ms = 1000;

std::string dotted(std::uint32_t host_order) {
    // Addresses are handled in host order so that the counter can simply be incremented; inet_ntop
    // expects network order, hence the swap.
    in_addr a{htonl(host_order)};
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

AddressPicker::AddressPicker(const std::string& first) : random_(std::random_device{}()) {
    if (first.empty()) return;
    in_addr a{};
    if (inet_pton(AF_INET, first.c_str(), &a) != 1 || (ntohl(a.s_addr) & 0xFF000000) != loopback_net)
        throw std::runtime_error("not a loopback address: " + first);
    counter_ = ntohl(a.s_addr);
}

// Random addresses avoid 127.0.0.1, and any byte 0 or 255 so no broadcast-looking address comes up.
std::string AddressPicker::next() {
    // The counter moves on with every call, so a retry after an occupied address gets the next one
    // up.
    if (counter_) return dotted(counter_++);
    std::uniform_int_distribution<std::uint32_t> byte(1, 254);
    std::uint32_t a = loopback_net | (byte(random_) << 16) | (byte(random_) << 8) | byte(random_);
    return dotted(a);
}

int listen_on_loopback(AddressPicker& picker, std::uint16_t port, std::string& address) {
    for (int attempt = 0; attempt < max_address_attempts; ++attempt) {
        std::string candidate = picker.next();
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // past TIME_WAIT, never onto a listener
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, candidate.c_str(), &sa.sin_addr);
        // listen can report EADDRINUSE even where bind succeeded, so the two are treated alike:
        // the socket is closed and the next address is tried.
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(fd, listen_backlog) == 0) {
            address = candidate;
            return fd;
        }
        int err = errno;
        close(fd);
        // Another address would not cure a different error, such as a port the process may not
        // bind, so the search ends at once.
        if (err != EADDRINUSE) throw std::runtime_error("cannot listen on " + candidate + ": " + std::strerror(err));
    }
    throw std::runtime_error("no free loopback address for a device");
}

int accept_client(int listen_fd) {
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again.
    return accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed connection into an EPIPE error instead of a SIGPIPE, which
        // would end the process by default.
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // send works on sockets only; a pseudo-terminal fails with ENOTSOCK and is written with
        // write.
        if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            // Waits up to a second for room, anew for each stall. A timeout returns false,
            // possibly after part of the bytes has gone out.
            if (poll(&p, 1, write_wait_ms) > 0) continue;
        }
        return false;
    }
    return true;
}

}  // namespace sim
