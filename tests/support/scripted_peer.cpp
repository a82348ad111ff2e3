// The scripted devices of the comms tests, over the host's sockets and pseudo-terminals.
#include "tests/support/scripted_peer.h"

#include "sim/bench.h"
#include "tests/support/isolation.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace test_peer {
namespace {

std::string random_loopback_address() {
    static std::mt19937 pick{std::random_device{}()};
    return "127." + std::to_string(1 + pick() % 250) + "." + std::to_string(pick() % 250) + "." +
           std::to_string(2 + pick() % 250);
}

using Responder = std::function<std::string(const std::string& command)>;

class PeerBase : public Peer {
public:
    ~PeerBase() override { stop(); }

    void respond_with(Responder responder) override {
        std::lock_guard<std::mutex> lock(lock_);
        responder_ = std::move(responder);
    }
    // Commands received so far (without their terminator; a DC4 shows as "\x14").
    std::vector<std::string> commands() override {
        std::lock_guard<std::mutex> lock(lock_);
        return commands_;
    }
    void send_raw(const std::string& bytes) override {
        int fd = client_fd_.load();
        if (fd >= 0) (void)!::write(fd, bytes.data(), bytes.size());
    }

protected:
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }

    // Splits input at terminator, answers each command; returns false when the peer went away.
    bool serve_input(int fd, char terminator) {
        char chunk[4096];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EINTR);
        for (ssize_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (c == '\x14') {
                record("\x14");
                pending_.clear();
                continue;
            }
            if (c != terminator) {
                pending_ += c;
                continue;
            }
            std::string command = pending_;
            pending_.clear();
            if (terminator == '\0' && !command.empty() && command.back() == '\n') command.pop_back();
            if (command.empty()) continue;
            record(command);
            Responder responder;
            {
                std::lock_guard<std::mutex> lock(lock_);
                responder = responder_;
            }
            std::string reply = responder ? responder(command) : std::string();
            if (!reply.empty()) (void)!::write(fd, reply.data(), reply.size());
        }
        return true;
    }

    void record(const std::string& command) {
        std::lock_guard<std::mutex> lock(lock_);
        commands_.push_back(command);
    }

    std::atomic<bool> running_{true};
    std::atomic<int> client_fd_{-1};
    std::thread thread_;
    std::mutex lock_;
    Responder responder_;
    std::vector<std::string> commands_;
    std::string pending_;
};

// LAN commands end in their NUL.
class TcpPeerImpl : public PeerBase {
public:
    TcpPeerImpl() {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        for (int attempt = 0; attempt < 50; ++attempt) {
            address_ = random_loopback_address();
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(10001);
            inet_pton(AF_INET, address_.c_str(), &at.sin_addr);
            if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(listen_fd_, 4) == 0) {
                thread_ = std::thread([this] { run(); });
                return;
            }
        }
        throw std::runtime_error("no free loopback address");
    }
    ~TcpPeerImpl() override {
        stop();
        drop_client();
        ::close(listen_fd_);
    }
    std::string address() const override { return address_; }
    int connections() const override { return connections_.load(); }
    void drop_client() override {
        int fd = client_fd_.exchange(-1);
        if (fd >= 0) ::close(fd);
    }

private:
    void run() {
        while (running_) {
            pollfd watch[2] = {{listen_fd_, POLLIN, 0}, {client_fd_.load(), POLLIN, 0}};
            if (poll(watch, client_fd_.load() >= 0 ? 2 : 1, 20) <= 0) continue;
            if (watch[0].revents & POLLIN) {
                int fd = ::accept(listen_fd_, nullptr, nullptr);
                if (fd >= 0) {
                    drop_client();
                    pending_.clear();
                    client_fd_ = fd;
                    ++connections_;
                }
            }
            int fd = client_fd_.load();
            if (fd >= 0 && (watch[1].revents & (POLLIN | POLLHUP)) && !serve_input(fd, '\0')) {
                if (client_fd_.compare_exchange_strong(fd, -1)) ::close(fd);
            }
        }
    }

    int listen_fd_ = -1;
    std::string address_;
    std::atomic<int> connections_{0};
};

// Serial commands end in a line feed. The link lives in a fresh folder set as $CALDRIX_COM_DIR.
class PtyPeerImpl : public PeerBase {
public:
    explicit PtyPeerImpl(int com_number) {
        int slave = -1;
        char name[256] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // Kept open so the master never sees a hang-up between the program's opens.
        slave_ = slave;
        char folder[] = "/tmp/caldrix-com-XXXXXX";
        dir_ = mkdtemp(folder);
        com_name_ = "COM" + std::to_string(com_number);
        std::filesystem::create_symlink(name, dir_ + "/" + com_name_);
        setenv("CALDRIX_COM_DIR", dir_.c_str(), 1);
        client_fd_ = master_;
        thread_ = std::thread([this] { run(); });
    }
    ~PtyPeerImpl() override {
        drop_client();
        ::close(slave_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        test_isolation::restore_com_dir();
    }
    void drop_client() override {
        stop();
        client_fd_ = -1;
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    std::string com_name() const override { return com_name_; }
    std::string com_dir() const override { return dir_; }

private:
    void run() {
        while (running_) {
            pollfd watch{master_, POLLIN, 0};
            if (poll(&watch, 1, 20) > 0 && (watch.revents & POLLIN)) serve_input(master_, '\n');
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string dir_;
    std::string com_name_;
};

class DiscoveryAnswererImpl : public DiscoveryAnswerer {
public:
    explicit DiscoveryAnswererImpl(std::vector<std::string> answers) : answers_(std::move(answers)) {
        listen_fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        setsockopt(listen_fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(sim::discovery_port_from_environment());
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
            throw std::runtime_error("cannot listen for discovery probes");
        answer_fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        for (int attempt = 0;; ++attempt) {
            address_ = random_loopback_address();
            sockaddr_in at{};
            at.sin_family = AF_INET;
            inet_pton(AF_INET, address_.c_str(), &at.sin_addr);
            if (::bind(answer_fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) break;
            if (attempt == 50) throw std::runtime_error("no free loopback address");
        }
        thread_ = std::thread([this] { run(); });
    }
    ~DiscoveryAnswererImpl() override {
        running_ = false;
        thread_.join();
        ::close(listen_fd_);
        ::close(answer_fd_);
    }
    std::string address() const override { return address_; }
    int probes() const override { return probes_.load(); }

private:
    void run() {
        while (running_) {
            pollfd watch{listen_fd_, POLLIN, 0};
            if (poll(&watch, 1, 20) <= 0) continue;
            char datagram[64];
            sockaddr_in from{};
            socklen_t from_size = sizeof from;
            ssize_t n = recvfrom(listen_fd_, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
            if (n != 1 || datagram[0] != 'X') continue;
            ++probes_;
            for (const auto& answer : answers_)
                sendto(answer_fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), from_size);
        }
    }

    std::vector<std::string> answers_;
    std::string address_;
    int listen_fd_ = -1;
    int answer_fd_ = -1;
    std::atomic<bool> running_{true};
    std::atomic<int> probes_{0};
    std::thread thread_;
};

} // namespace

std::unique_ptr<DiscoveryAnswerer> make_discovery_answerer(std::vector<std::string> answers) {
    return std::make_unique<DiscoveryAnswererImpl>(std::move(answers));
}

std::unique_ptr<Peer> make_tcp_peer() {
    return std::make_unique<TcpPeerImpl>();
}

std::unique_ptr<Peer> make_pty_peer(int com_number) {
    return std::make_unique<PtyPeerImpl>(com_number);
}

} // namespace test_peer
