// The bench's transports: TCP on loopback, pseudo-terminals linked as COM ports, UDP discovery.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace sim {

// Hands out loopback addresses: counting up from a given one, or at random across
// 127.0.0.0/8 so that benches of parallel test processes rarely meet.
class AddressPicker {
public:
    explicit AddressPicker(const std::string& first);  // empty: random
    std::string next();

private:
    std::uint32_t counter_ = 0;  // host order; 0 = random mode
    std::mt19937 random_;
};

// A listening TCP socket on a fresh loopback address at `port`, non-blocking;
// throws std::runtime_error when none can be had.
int listen_on_loopback(AddressPicker& picker, std::uint16_t port, std::string& address);
int accept_client(int listen_fd);  // -1 when none is waiting
// Writes every byte, or gives up when the peer has gone; false then.
bool write_all(int fd, std::string_view bytes);

// A pseudo-terminal whose slave is linked as COMn in a folder.
struct PtyLink {
    int master = -1;
    std::string slave_path;
    std::string link_path;  // "<dir>/COMn"
    int com_number = 0;
};

// Opens a pty in raw mode and links it as the first free COMn from `first_com` on.
PtyLink open_pty_link(const std::string& dir, int first_com);
// Hangs the line up and offers a fresh pty under the same link: a replugged cable.
void replace_pty(PtyLink& link);
void close_pty_link(PtyLink& link);  // also removes the link when it is still ours

// The discovery listener at `port`, shared with other benches (address and port reuse),
// broadcasts allowed: bound to the loopback broadcast address, so it hears only probes sent
// there from this machine, or with `on_network` to every local address.
int open_discovery_listener(std::uint16_t port, bool on_network);
// A socket that answers discovery from the device's own address.
int open_answer_socket(const std::string& address);
bool is_discovery_probe(std::string_view datagram);
// The answer a device's network module sends: starts with 'A' and names the
// device's TCP port after its first '/'.
std::string discovery_answer(const std::string& address, std::string_view personality, std::uint16_t tcp_port);

}  // namespace sim
