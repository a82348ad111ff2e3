// A scripted device for the comms tests: a TCP peer on a fresh loopback address at port 10001,
// or a pseudo-terminal linked as COMn in a fresh folder set as $CALDRIX_COM_DIR. Each command
// it receives (LAN: up to its NUL; serial: up to its line feed) goes to a responder, whose
// answer is sent back as it stands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/wait.h"

namespace test_peer {

using Responder = std::function<std::string(const std::string& command)>;

class Peer {
public:
    virtual ~Peer() = default;
    virtual void respond_with(Responder responder) = 0;
    // Commands received so far, without their terminator; a DC4 shows as "\x14".
    virtual std::vector<std::string> commands() = 0;
    // Waits until the commands received so far satisfy `done`: the program's call can return
    // before the peer has read what it sent. False only past a bound no working run comes near.
    bool wait_for(const std::function<bool(const std::vector<std::string>&)>& done) {
        return test_wait::until([&] { return done(commands()); });
    }
    bool wait_for_count(std::size_t n) {
        return wait_for([n](const std::vector<std::string>& c) { return c.size() >= n; });
    }
    virtual void send_raw(const std::string& bytes) = 0;
    // The device hangs up: a TCP peer closes the connection, a pseudo-terminal its end of the
    // line (it then answers nothing more).
    virtual void drop_client() = 0;
    // TCP peers
    virtual std::string address() const { return std::string(); }
    virtual int connections() const { return 0; }
    // Pseudo-terminal peers
    virtual std::string com_name() const { return std::string(); }
    virtual std::string com_dir() const { return std::string(); }
};

// Answers every discovery probe (on this test process's discovery port) with the given datagrams, sent from a fresh
// loopback address of its own.
class DiscoveryAnswerer {
public:
    virtual ~DiscoveryAnswerer() = default;
    virtual std::string address() const = 0;
    virtual int probes() const = 0;
};
std::unique_ptr<DiscoveryAnswerer> make_discovery_answerer(std::vector<std::string> answers);

std::unique_ptr<Peer> make_tcp_peer();
std::unique_ptr<Peer> make_pty_peer(int com_number = 5);

} // namespace test_peer
