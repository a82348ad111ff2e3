// The COM links' reaper: a forked child that outlives a killed bench just long enough to remove
// its links. Forked from a process that may run threads, the child makes system calls only.
#include "sim/link_reaper.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sim {

namespace {

// The reaper's end of the socket, once every other descriptor is closed.
constexpr int reaper_fd = 3;
constexpr char release_byte = 'R';

void close_all_but_the_socket(int fd) {
    // A copy of a pty master, a listener or the bench's output held here would keep it open
    // after the bench is gone.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        for (int standard = 0; standard < 3; ++standard) dup2(null, standard);
    }
    if (fd != reaper_fd) dup2(fd, reaper_fd);
    close_range(reaper_fd + 1, ~0U, 0);
}

// Runs in the child: waits for the bench's word or its end.
[[noreturn]] void reap(int fd, const std::vector<const char*>& links, const char* own_dir) {
    // Its own session: a signal to the bench's process group or terminal leaves it running.
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &plain, nullptr);
    close_all_but_the_socket(fd);
    char word = 0;
    ssize_t n;
    do {
        n = read(reaper_fd, &word, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1 && word == release_byte) _exit(0);
    // The bench is gone: nobody else makes links under these names while they stand.
    for (const char* link : links) {
        struct stat st {};
        if (lstat(link, &st) == 0 && S_ISLNK(st.st_mode)) unlink(link);
    }
    if (own_dir) rmdir(own_dir);
    _exit(0);
}

}  // namespace

void LinkReaper::start(const std::vector<std::string>& links, const std::string& own_dir) {
    release();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
    // All the child reads is made before the fork.
    std::vector<const char*> paths;
    for (const auto& link : links) paths.push_back(link.c_str());
    const char* dir = own_dir.empty() ? nullptr : own_dir.c_str();
    pid_t pid = fork();
    if (pid == 0) reap(ends[1], paths, dir);
    int err = errno;
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        throw std::runtime_error(std::string("cannot start the COM links' reaper: ") + std::strerror(err));
    }
    socket_ = ends[0];
    pid_ = pid;
}

void LinkReaper::release() {
    if (socket_ >= 0) {
        // A reaper that died already is no matter: there is nothing left to tell it.
        send(socket_, &release_byte, 1, MSG_NOSIGNAL);
        close(socket_);
        socket_ = -1;
    }
    if (pid_ > 0) {
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

}  // namespace sim
