// Windows Sockets over the host's sockets: start-up, TCP and UDP calls, names and addresses,
// and each thread's last socket error.
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/socket_host.h"
#include "platform/win/winsock.h"

namespace {

thread_local int t_last_socket_error = 0;
std::atomic<int> g_startup_count{0};

int wsa_error_of(int error) {
    switch (error) {
    case EINTR: return WSAEINTR;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK;  // a non-blocking connect under way
    case EALREADY: return WSAEINPROGRESS;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

int fail_with_errno() {
    t_last_socket_error = wsa_error_of(errno);
    return SOCKET_ERROR;
}

int fail_with(int wsa_error) {
    t_last_socket_error = wsa_error;
    return SOCKET_ERROR;
}

int result_of(long host_result) {
    return host_result < 0 ? fail_with_errno() : static_cast<int>(host_result);
}

bool is_socket(SOCKET s) {
    return s != INVALID_SOCKET && s <= static_cast<SOCKET>(0x7fffffff);
}

int fd_of(SOCKET s) {
    return static_cast<int>(s);
}

bool ipv4_of(const sockaddr* name, int namelen, std::uint32_t& address, std::uint16_t& port) {
    if (!name || namelen < static_cast<int>(sizeof(sockaddr_in))) return false;
    const auto* in = reinterpret_cast<const sockaddr_in*>(name);
    if (in->sin_family != AF_INET) return false;
    address = in->sin_addr.s_addr;
    port = in->sin_port;
    return true;
}

// One part of a dotted address: decimal, octal with a leading 0, or hex with 0x.
bool parse_address_part(const char*& p, unsigned long& value) {
    int base = 10;
    if (*p == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (*p == '0') {
        base = 8;
    }
    const char* start = p;
    value = 0;
    while (*p) {
        int digit;
        char c = *p;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        if (digit >= base) return false;
        value = value * base + digit;
        if (value > 0xFFFFFFFFul) return false;
        ++p;
    }
    return p != start || base == 8;
}

} // namespace

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
    if (!lpWSAData) return WSAEFAULT;
    if (LOBYTE(wVersionRequested) < 1) return WSAVERNOTSUPPORTED;
    std::memset(lpWSAData, 0, sizeof *lpWSAData);
    lpWSAData->wVersion = MAKEWORD(2, 2);
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    std::snprintf(lpWSAData->szDescription, sizeof lpWSAData->szDescription, "Caldrix sockets");
    std::snprintf(lpWSAData->szSystemStatus, sizeof lpWSAData->szSystemStatus, "Running");
    ++g_startup_count;
    return 0;
}

// The host needs no start-up, so the count only answers an unbalanced clean-up; sockets keep
// working after the last clean-up, as a second link of this process may still use one.
int WSACleanup() {
    int count = g_startup_count.load();
    while (count > 0 && !g_startup_count.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? 0 : fail_with(WSANOTINITIALISED);
}

int WSAGetLastError() {
    return t_last_socket_error;
}

SOCKET socket(int af, int type, int) {
    if (af != AF_INET || (type != SOCK_STREAM && type != SOCK_DGRAM)) {
        fail_with(WSAEINVAL);
        return INVALID_SOCKET;
    }
    int fd = platform::hostnet::open_socket(type == SOCK_STREAM);
    if (fd < 0) {
        fail_with_errno();
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
}

int closesocket(SOCKET s) {
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    return platform::hostnet::close_socket(fd_of(s)) == 0 ? 0 : fail_with_errno();
}

int shutdown(SOCKET s, int how) {
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    return platform::hostnet::shutdown_socket(fd_of(s), how) == 0 ? 0 : fail_with_errno();
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
    std::uint32_t address;
    std::uint16_t port;
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    if (!ipv4_of(name, namelen, address, port)) return fail_with(WSAEFAULT);
    return platform::hostnet::connect_ipv4(fd_of(s), address, port) == 0 ? 0 : fail_with_errno();
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
    std::uint32_t address;
    std::uint16_t port;
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    if (!ipv4_of(name, namelen, address, port)) return fail_with(WSAEFAULT);
    return platform::hostnet::bind_ipv4(fd_of(s), address, port) == 0 ? 0 : fail_with_errno();
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    if (level != SOL_SOCKET || !optval || optlen < 1) return fail_with(WSAEINVAL);
    int value = 0;
    std::memcpy(&value, optval, optlen >= static_cast<int>(sizeof value) ? sizeof value : 1);
    bool on = value != 0;
    int result;
    if (optname == SO_REUSEADDR) result = platform::hostnet::set_reuse_address(fd_of(s), on);
    else if (optname == SO_BROADCAST) result = platform::hostnet::set_broadcast(fd_of(s), on);
    else return fail_with(WSAEINVAL);
    return result == 0 ? 0 : fail_with_errno();
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    if (level != SOL_SOCKET || optname != SO_ERROR || !optval || !optlen || *optlen < static_cast<int>(sizeof(int)))
        return fail_with(WSAEINVAL);
    int error = platform::hostnet::pending_error(fd_of(s));
    int value = error ? wsa_error_of(error) : 0;
    std::memcpy(optval, &value, sizeof value);
    *optlen = sizeof value;
    return 0;
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    if (!argp) return fail_with(WSAEFAULT);
    if (cmd == FIONBIO)
        return platform::hostnet::set_nonblocking(fd_of(s), *argp != 0) == 0 ? 0 : fail_with_errno();
    if (cmd == FIONREAD) {
        int count = platform::hostnet::bytes_waiting(fd_of(s));
        if (count < 0) return fail_with_errno();
        *argp = static_cast<u_long>(count);
        return 0;
    }
    return fail_with(WSAEINVAL);
}

int send(SOCKET s, const char* buf, int len, int) {
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    if (!buf || len < 0) return fail_with(WSAEFAULT);
    return result_of(platform::hostnet::send_bytes(fd_of(s), buf, static_cast<std::size_t>(len)));
}

int recv(SOCKET s, char* buf, int len, int) {
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    if (!buf || len < 0) return fail_with(WSAEFAULT);
    return result_of(platform::hostnet::recv_bytes(fd_of(s), buf, static_cast<std::size_t>(len)));
}

int sendto(SOCKET s, const char* buf, int len, int, const sockaddr* to, int tolen) {
    std::uint32_t address;
    std::uint16_t port;
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    if (!buf || len < 0 || !ipv4_of(to, tolen, address, port)) return fail_with(WSAEFAULT);
    return result_of(platform::hostnet::send_to_ipv4(fd_of(s), buf, static_cast<std::size_t>(len), address, port));
}

// A datagram longer than the buffer fills it, is dropped from the queue, and fails with
// WSAEMSGSIZE, as on Windows.
int recvfrom(SOCKET s, char* buf, int len, int, sockaddr* from, int* fromlen) {
    if (!is_socket(s)) return fail_with(WSAENOTSOCK);
    if (!buf || len < 0) return fail_with(WSAEFAULT);
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    bool too_long = false;
    long n = platform::hostnet::recv_from_ipv4(fd_of(s), buf, static_cast<std::size_t>(len), &address, &port, &too_long);
    if (n < 0) return fail_with_errno();
    if (from && fromlen && *fromlen >= static_cast<int>(sizeof(sockaddr_in))) {
        sockaddr_in sender{};
        sender.sin_family = AF_INET;
        sender.sin_addr.s_addr = address;
        sender.sin_port = port;
        std::memcpy(from, &sender, sizeof sender);
        *fromlen = sizeof sender;
    }
    if (too_long) return fail_with(WSAEMSGSIZE);
    return static_cast<int>(n);
}

u_short htons(u_short hostshort) {
    if constexpr (std::endian::native == std::endian::big) return hostshort;
    return static_cast<u_short>((hostshort >> 8) | (hostshort << 8));
}

u_short ntohs(u_short netshort) {
    return htons(netshort);
}

u_long htonl(u_long hostlong) {
    std::uint32_t v = static_cast<std::uint32_t>(hostlong);
    if constexpr (std::endian::native == std::endian::big) return v;
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

u_long ntohl(u_long netlong) {
    return htonl(netlong);
}

// "a.b.c.d" and the shorter forms "a.b.c", "a.b" and "a", whose last part fills the rest.
ULONG inet_addr(const char* cp) {
    if (!cp) return INADDR_NONE;
    unsigned long parts[4] = {};
    int count = 0;
    const char* p = cp;
    while (true) {
        if (count == 4 || !parse_address_part(p, parts[count])) return INADDR_NONE;
        ++count;
        if (*p == '.') {
            ++p;
            continue;
        }
        if (*p != '\0' && *p != ' ') return INADDR_NONE;
        break;
    }
    static constexpr unsigned long kLastPartLimit[] = {0xFFFFFFFFul, 0xFFFFFFul, 0xFFFFul, 0xFFul};
    for (int i = 0; i + 1 < count; ++i)
        if (parts[i] > 0xFF) return INADDR_NONE;
    if (parts[count - 1] > kLastPartLimit[count - 1]) return INADDR_NONE;
    std::uint32_t host = 0;
    for (int i = 0; i + 1 < count; ++i) host |= static_cast<std::uint32_t>(parts[i]) << (24 - 8 * i);
    host |= static_cast<std::uint32_t>(parts[count - 1]);
    return static_cast<ULONG>(htonl(host));
}

char* inet_ntoa(in_addr in) {
    thread_local char text[16];
    const auto* b = reinterpret_cast<const unsigned char*>(&in.s_addr);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

int gethostname(char* name, int namelen) {
    if (!name || namelen <= 0) return fail_with(WSAEFAULT);
    return platform::hostnet::host_name(name, static_cast<std::size_t>(namelen)) == 0 ? 0 : fail_with_errno();
}

hostent* gethostbyname(const char* name) {
    constexpr int kMaxAddresses = 16;
    struct Record {
        hostent entry{};
        std::string name;
        std::uint32_t addresses[kMaxAddresses] = {};
        char* address_list[kMaxAddresses + 1] = {};
        char* no_aliases[1] = {nullptr};
    };
    thread_local Record record;
    if (!name) {
        fail_with(WSAEFAULT);
        return nullptr;
    }
    int count = platform::hostnet::resolve_ipv4(name, record.addresses, kMaxAddresses);
    if (count < 0) {
        fail_with(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    record.name = name;
    for (int i = 0; i <= kMaxAddresses; ++i)
        record.address_list[i] = i < count ? reinterpret_cast<char*>(&record.addresses[i]) : nullptr;
    record.entry.h_name = record.name.data();
    record.entry.h_aliases = record.no_aliases;
    record.entry.h_addrtype = AF_INET;
    record.entry.h_length = 4;
    record.entry.h_addr_list = record.address_list;
    return &record.entry;
}
