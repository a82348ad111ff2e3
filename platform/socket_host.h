// The host's IPv4 sockets in plain types, for the Winsock layer (platform/sockets.cpp), which
// cannot include the host's socket headers beside its own declarations. Results follow the
// host: -1 with errno set on failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::hostnet {

int open_socket(bool stream);
int close_socket(int fd);
int shutdown_socket(int fd, int how);  // 0 receive, 1 send, 2 both
int connect_ipv4(int fd, std::uint32_t address_be, std::uint16_t port_be);
int bind_ipv4(int fd, std::uint32_t address_be, std::uint16_t port_be);
int set_reuse_address(int fd, bool on);
int set_broadcast(int fd, bool on);
int set_nonblocking(int fd, bool on);
int bytes_waiting(int fd);
long send_bytes(int fd, const char* data, std::size_t size);
long recv_bytes(int fd, char* data, std::size_t size);
long send_to_ipv4(int fd, const char* data, std::size_t size, std::uint32_t address_be, std::uint16_t port_be);
// A datagram longer than size is consumed and reported with *too_long set.
long recv_from_ipv4(int fd, char* data, std::size_t size, std::uint32_t* address_be, std::uint16_t* port_be,
                    bool* too_long);
// The last error of a connect that was left in progress; 0 once connected.
int pending_error(int fd);
int host_name(char* name, std::size_t size);
// IPv4 addresses of a host name, up to max; the count found, -1 when none.
int resolve_ipv4(const char* name, std::uint32_t* addresses_be, int max);

} // namespace platform::hostnet
