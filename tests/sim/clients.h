// Small clients that talk to the bench's devices as the program does: TCP and a COM port.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace simtest {

using Ms = std::chrono::milliseconds;

// A read of a reply that should come waits for its line end, however loaded the machine; the
// limit only ends a test against a bench that hangs.
inline constexpr Ms whole_reply_limit{60000};

class LineClient {
public:
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;
    ~LineClient() {
        if (fd_ >= 0) close(fd_);
    }

    // Commands go out as the program sends them: with a NUL on TCP, without on a COM port.
    void send(std::string_view text) {
        std::string bytes(text);
        if (nul_) bytes += '\0';
        if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("short write");
    }

    // Reads up to and including a line feed; what came when the time ran out otherwise.
    std::string read_line(Ms timeout = whole_reply_limit) {
        std::string line;
        complete_ = false;
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!complete_) {
            auto left = std::chrono::duration_cast<Ms>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char c;
            ssize_t n = read(fd_, &c, 1);
            if (n <= 0) {
                peer_closed_ = true;
                break;
            }
            line += c;
            complete_ = c == '\n';
        }
        return line;
    }
    bool last_line_complete() const { return complete_; }
    // True once the device side hung up (seen by a read).
    bool peer_closed() const { return peer_closed_; }
    bool wait_peer_closed(Ms timeout) {
        read_line(timeout);
        return peer_closed_;
    }

protected:
    LineClient(int fd, bool nul) : fd_(fd), nul_(nul) {}
    int fd_;
    bool nul_;
    bool complete_ = false;
    bool peer_closed_ = false;
};

class TcpClient : public LineClient {
public:
    TcpClient(const std::string& address, std::uint16_t port) : LineClient(socket(AF_INET, SOCK_STREAM, 0), true) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
            throw std::runtime_error("cannot connect to " + address);
    }
};

class ComClient : public LineClient {
public:
    explicit ComClient(const std::string& path) : LineClient(open(path.c_str(), O_RDWR | O_NOCTTY), false) {
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
};

// Sends a line and returns its reply without the line end (a carriage return comes first on a COM port).
inline std::string ask(LineClient& c, const std::string& line, Ms timeout = whole_reply_limit) {
    c.send(line + "\n");
    std::string reply = c.read_line(timeout);
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    return reply;
}

// The numbers of a comma-separated reply, up to the first that does not read.
inline std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p) break;
        out.push_back(v);
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

}  // namespace simtest
