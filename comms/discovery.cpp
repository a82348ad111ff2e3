// Finding devices: the COM ports that exist, the LAN devices that answer a UDP broadcast, and
// the analysers on both that answer their identification.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_internal.h"
#include "comms/comms_ui.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxComPort = 254;
constexpr u_short kDiscoveryLocalPort = 65534;
constexpr u_short kDiscoveryDevicePort = 65535;
constexpr int kDiscoveryRounds = 3;
constexpr long long kRoundMs = 250;
constexpr int kRoundPollSleepMs = 100;
constexpr int kDatagramBufferSize = 1024;
constexpr int kMinAnswerLength = 26;
constexpr char kDefaultBroadcast[] = "255.255.255.255";
constexpr int kLanRows = 256;
constexpr int kSearchBaud = 19200;
constexpr unsigned kComVerifyTimeoutMs = 100;
constexpr unsigned kLanVerifiedTimeoutMs = 500;
constexpr int kComVerifyTries = 3;
constexpr int kComReplyMax = 254;
constexpr int kLanReplyMax = 126;

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::vector<std::string> existing_com_ports() {
    std::vector<std::string> ports;
    for (int n = 1; n <= kMaxComPort; ++n) {
        char device[32];
        std::snprintf(device, sizeof device, "\\\\.\\COM%d", n);
        HANDLE port = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD error = port == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
        // In use or refused still means the port is there.
        if (port != INVALID_HANDLE_VALUE || error == ERROR_ACCESS_DENIED || error == ERROR_GEN_FAILURE ||
            error == ERROR_SHARING_VIOLATION)
            ports.push_back("COM" + std::to_string(n));
    }
    return ports;
}

// $CALDRIX_DISCOVERY_PORT (where probes go) and $CALDRIX_DISCOVERY_REPLY_PORT (where answers
// come back) let a second bench or a test process search on a pair of ports of its own.
u_short port_from_environment(const char* name, u_short fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value <= 65535 ? static_cast<u_short>(value) : fallback;
}

const char* broadcast_address() {
    const char* configured = std::getenv("CALDRIX_BROADCAST");
    return configured && *configured ? configured : kDefaultBroadcast;
}

// An answer names the device's TCP port after its first '/'.
bool is_device_answer(const char* data, int length) {
    if (length < kMinAnswerLength || data[0] != 'A') return false;
    const char* slash = static_cast<const char*>(std::memchr(data, '/', static_cast<std::size_t>(length)));
    if (!slash) return false;
    long port = 0;
    for (const char* p = slash + 1; p < data + length && *p >= '0' && *p <= '9' && port < 100000; ++p)
        port = port * 10 + (*p - '0');
    return port == kLanPort;
}

// The row number (from 1) of a newly added address, 0 when known or the table is full.
int add_row(LanDiscoveryRow* rows, int max, const char* address) {
    for (int i = 0; i < max; ++i) {
        if (rows[i].address[0] == '\0') {
            std::snprintf(rows[i].address, sizeof rows[i].address, "%s", address);
            return i + 1;
        }
        if (std::strncmp(rows[i].address, address, sizeof rows[i].address) == 0) return 0;
    }
    return 0;
}

bool socket_ready(SOCKET s, bool for_writing, long wait_us) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<int>(s), &set);
    timeval wait = {wait_us / 1000000, wait_us % 1000000};
    int ready = for_writing ? select(static_cast<int>(s) + 1, nullptr, &set, nullptr, &wait)
                            : select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &wait);
    return ready > 0 && FD_ISSET(static_cast<int>(s), &set);
}

// Waits for the socket to take the datagram, but not past the next change of the second.
void send_probe(SOCKET s, const sockaddr_in& broadcast) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    long us_in_second = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000000);
    if (!socket_ready(s, true, 1000000 - us_in_second)) return;
    sendto(s, "X", 1, 0, reinterpret_cast<const sockaddr*>(&broadcast), sizeof broadcast);
}

// At most one waiting datagram, without waiting; an over-long one is dropped and the next taken.
int take_datagram(SOCKET s, char* data, sockaddr_in& sender) {
    while (socket_ready(s, false, 0)) {
        std::memset(data, 0, kDatagramBufferSize);
        int sender_size = sizeof sender;
        int length = recvfrom(s, data, kDatagramBufferSize, 0, reinterpret_cast<sockaddr*>(&sender), &sender_size);
        if (length >= 0) return length;
        if (WSAGetLastError() != WSAEMSGSIZE) return -1;
    }
    return -1;
}

SOCKET prepare_discovery_socket() {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return INVALID_SOCKET;
    int on = 1;
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = INADDR_ANY;
    local.sin_port = htons(port_from_environment("CALDRIX_DISCOVERY_REPLY_PORT", kDiscoveryLocalPort));
    char host[256] = {};
    bool ready = setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) == 0 &&
                 setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on) == 0 &&
                 bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 gethostname(host, sizeof host) == 0 && gethostbyname(host) != nullptr;
    if (!ready) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

void log_attempt(const char* address) {
    std::string line = std::string("***\tAttempting to connect and verify ") + address + "\t***\n";
    comms_log_write(line.c_str());
}

bool begins_with_prefix(const char* reply, const char* const* prefixes) {
    for (const char* const* prefix = prefixes; **prefix; ++prefix) {
        const char* r = reply;
        const char* p = *prefix;
        while (*p && *r && std::toupper(static_cast<unsigned char>(*r)) == std::toupper(static_cast<unsigned char>(*p))) {
            ++r;
            ++p;
        }
        if (*p == '\0') return true;
    }
    return false;
}

// "model\tserial\tfirmware\t<kind>\t<address>" from a reply with at least three commas. A port
// keeps the reply's line end, which would break the firmware cell over two lines.
bool device_row(std::string reply, const char* kind, const char* address, std::string& row) {
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    std::size_t first = reply.find(',');
    std::size_t second = first == std::string::npos ? first : reply.find(',', first + 1);
    std::size_t third = second == std::string::npos ? second : reply.find(',', second + 1);
    if (third == std::string::npos) return false;
    row = reply.substr(first + 1, second - first - 1) + "\t" + reply.substr(second + 1, third - second - 1) + "\t" +
          reply.substr(third + 1) + "\t" + kind + "\t" + address;
    return true;
}

void verify_com_port(ConnectionRecord& working, const std::string& port, const char* const* prefixes, HWND list) {
    std::snprintf(working.com_port, sizeof working.com_port, "%s", port.c_str());
    log_attempt(working.com_port);
    if (comms_open_close(LINK_OPEN, &working) != 0) return;
    for (int attempt = 1; attempt <= kComVerifyTries; ++attempt) {
        char reply[kComReplyMax + 1];
        comms_set_timeout(kComVerifyTimeoutMs, &working);
        comms_send("*IDN?;\n", &working);
        comms_read_line(reply, sizeof reply, &working);
        if (reply[0] == '\0') {
            if (attempt == kComVerifyTries) comms_log_write("***\tCom Port Failed Verification\t***\n");
            continue;
        }
        if (!begins_with_prefix(reply, prefixes)) break;
        comms_log_write("***\tCom Port Verified Successfully\t***\n");
        std::string row;
        if (device_row(reply, "Serial", working.com_port, row)) {
            comms_ui().list_append_row(list, row);
            break;
        }
    }
    comms_open_close(LINK_CLOSE, &working);
}

void verify_lan_row(ConnectionRecord& working, LanDiscoveryRow& found, const char* const* prefixes, HWND list) {
    working.interface = LINK_LAN;
    std::snprintf(working.ip_address, sizeof working.ip_address, "%s", found.address);
    log_attempt(working.ip_address);
    if (comms_open_close(LINK_OPEN, &working) != 0) return;
    comms_send("*IDN?;\n", &working);
    comms_read_line(found.id_reply, kLanReplyMax + 1, &working);
    comms_open_close(LINK_CLOSE, &working);
    if (found.id_reply[0] == '\0') {
        comms_log_write("***\tLAN Address Failed Verification\t***\n");
        return;
    }
    if (!begins_with_prefix(found.id_reply, prefixes)) return;
    comms_log_write("***\tLAN Address Verified Successfully\t***\n");
    std::string row;
    if (device_row(found.id_reply, "LAN", working.ip_address, row)) comms_ui().list_append_row(list, row);
    // Shared by every LAN link: it holds for the rows after this one and for later links.
    comms_set_timeout(kLanVerifiedTimeoutMs, &working);
}

} // namespace

void comms_list_com_ports(HWND combo) {
    comms_ui().combo_fill(combo, existing_com_ports());
}

void parse_dotted_ip(const char* text, std::uint32_t* out) {
    std::uint32_t parts[4] = {};
    const char* p = text;
    for (int i = 0; i < 4 && p; ++i) {
        parts[i] = static_cast<std::uint32_t>(std::atoi(p));
        p = std::strchr(p, '.');
        if (p) ++p;
    }
    *out = parts[0] * 16777216u + parts[1] * 65536u + parts[2] * 256u + parts[3];
}

int lan_find_instruments(LanDiscoveryRow* rows, int max) {
    std::memset(rows, 0, sizeof(LanDiscoveryRow) * static_cast<std::size_t>(max > 0 ? max : 0));
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    int found = 0;
    SOCKET s = prepare_discovery_socket();
    if (s != INVALID_SOCKET) {
        sockaddr_in broadcast;
        std::memset(&broadcast, 0, sizeof broadcast);
        broadcast.sin_family = AF_INET;
        broadcast.sin_addr.s_addr = inet_addr(broadcast_address());
        broadcast.sin_port = htons(port_from_environment("CALDRIX_DISCOVERY_PORT", kDiscoveryDevicePort));
        char datagram[kDatagramBufferSize];
        for (int round = 0; round < kDiscoveryRounds; ++round) {
            send_probe(s, broadcast);
            auto round_start = Clock::now();
            for (;;) {
                sockaddr_in sender;
                std::memset(&sender, 0, sizeof sender);
                int length = take_datagram(s, datagram, sender);
                if (length > 0 && is_device_answer(datagram, length)) {
                    int row = add_row(rows, max, inet_ntoa(sender.sin_addr));
                    if (row > 0) found = row;
                }
                if (ms_since(round_start) >= kRoundMs) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(kRoundPollSleepMs));
            }
        }
        closesocket(s);
    }
    WSACleanup();
    return found;
}

void comms_find_devices(HWND list, HWND port_combo, const char* const* prefixes, const ConnectionRecord* conn) {
    comms_log_write("***\tFinding Available Comm Ports\t***\n");
    std::vector<std::string> ports = existing_com_ports();
    comms_ui().combo_fill(port_combo, ports);
    comms_ui().list_clear(list);
    ConnectionRecord working;
    connection_assign(&working, conn);
    working.is_open = 0;
    working.socket = INVALID_SOCKET;
    working.port_handle = INVALID_HANDLE_VALUE;
    working.interface = LINK_USB;
    working.baud_rate = kSearchBaud;
    comms_ui().wait_cursor(true);
    comms_log_write("***\tFinding Valid Connections\t***\n");
    for (const std::string& port : ports) verify_com_port(working, port, prefixes, list);
    comms_log_write("***\tAll Com Ports Verified\t***\n");
    comms_log_write("***\tBroadcasting to all LAN devices\t***\n");
    std::vector<LanDiscoveryRow> rows(kLanRows);
    lan_find_instruments(rows.data(), kLanRows);
    for (LanDiscoveryRow& found : rows) {
        if (found.address[0] == '\0') break;
        verify_lan_row(working, found, prefixes, list);
    }
    comms_log_write("***\tAll Connections Found\t***\n");
    comms_ui().wait_cursor(false);
}
