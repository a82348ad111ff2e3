// The host's IPv4 sockets behind the Winsock layer.
#include "platform/socket_host.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::hostnet {
namespace {

sockaddr_in ipv4(std::uint32_t address_be, std::uint16_t port_be) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = address_be;
    address.sin_port = port_be;
    return address;
}

int set_flag_option(int fd, int option, bool on) {
    int value = on ? 1 : 0;
    return setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

} // namespace

int open_socket(bool stream) {
    return ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
}

int close_socket(int fd) {
    return ::close(fd);
}

int shutdown_socket(int fd, int how) {
    static constexpr int kHow[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
    if (how < 0 || how > 2) {
        errno = EINVAL;
        return -1;
    }
    return ::shutdown(fd, kHow[how]);
}

int connect_ipv4(int fd, std::uint32_t address_be, std::uint16_t port_be) {
    sockaddr_in address = ipv4(address_be, port_be);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

int bind_ipv4(int fd, std::uint32_t address_be, std::uint16_t port_be) {
    sockaddr_in address = ipv4(address_be, port_be);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

int set_reuse_address(int fd, bool on) {
    return set_flag_option(fd, SO_REUSEADDR, on);
}

int set_broadcast(int fd, bool on) {
    return set_flag_option(fd, SO_BROADCAST, on);
}

int set_nonblocking(int fd, bool on) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    return fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

int bytes_waiting(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

long send_bytes(int fd, const char* data, std::size_t size) {
    return ::send(fd, data, size, MSG_NOSIGNAL);
}

long recv_bytes(int fd, char* data, std::size_t size) {
    return ::recv(fd, data, size, 0);
}

long send_to_ipv4(int fd, const char* data, std::size_t size, std::uint32_t address_be, std::uint16_t port_be) {
    sockaddr_in address = ipv4(address_be, port_be);
    return ::sendto(fd, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

long recv_from_ipv4(int fd, char* data, std::size_t size, std::uint32_t* address_be, std::uint16_t* port_be,
                    bool* too_long) {
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    long n = ::recvfrom(fd, data, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &from_size);
    if (n < 0) return n;
    if (address_be) *address_be = from.sin_addr.s_addr;
    if (port_be) *port_be = from.sin_port;
    if (too_long) *too_long = static_cast<std::size_t>(n) > size;
    return n;
}

int pending_error(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

int host_name(char* name, std::size_t size) {
    return ::gethostname(name, size);
}

int resolve_ipv4(const char* name, std::uint32_t* addresses_be, int max) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return -1;
    int count = 0;
    for (addrinfo* entry = found; entry && count < max; entry = entry->ai_next) {
        std::uint32_t address = reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        bool known = false;
        for (int i = 0; i < count; ++i) known = known || addresses_be[i] == address;
        if (!known) addresses_be[count++] = address;
    }
    freeaddrinfo(found);
    return count > 0 ? count : -1;
}

} // namespace platform::hostnet
