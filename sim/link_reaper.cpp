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
// One byte a word: the index of a link to forget, or the release.
constexpr unsigned char release_word = 255;
constexpr std::size_t max_links = release_word;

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

// Runs in the child: waits for the bench's words or its end. `forgotten` is made before the
// fork, one flag a link.
[[noreturn]] void reap(int fd, const std::vector<const char*>& links, std::vector<char>& forgotten,
                       const char* own_dir) {
    // Its own session: a signal to the bench's process group or terminal leaves it running.
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &plain, nullptr);
    close_all_but_the_socket(fd);
    for (;;) {
        unsigned char word = 0;
        const ssize_t n = read(reaper_fd, &word, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) break;
        if (word == release_word) _exit(0);
        if (word < forgotten.size()) forgotten[word] = 1;
    }
    // The bench is gone: nobody else makes links under the names it kept while they stand.
    for (std::size_t i = 0; i < links.size(); ++i) {
        struct stat st {};
        if (!forgotten[i] && lstat(links[i], &st) == 0 && S_ISLNK(st.st_mode)) unlink(links[i]);
    }
    if (own_dir) rmdir(own_dir);
    _exit(0);
}

}  // namespace

void LinkReaper::start(const std::vector<std::string>& links, const std::string& own_dir) {
    release();
    if (links.size() > max_links) throw std::runtime_error("too many COM links for the reaper");
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
    // All the child reads or writes is made before the fork.
    links_ = links;
    std::vector<const char*> paths;
    for (const auto& link : links_) paths.push_back(link.c_str());
    std::vector<char> forgotten(links_.size(), 0);
    const char* dir = own_dir.empty() ? nullptr : own_dir.c_str();
    pid_t pid = fork();
    if (pid == 0) reap(ends[1], paths, forgotten, dir);
    int err = errno;
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        throw std::runtime_error(std::string("cannot start the COM links' reaper: ") + std::strerror(err));
    }
    socket_ = ends[0];
    pid_ = pid;
}

// A reaper that died already is no matter: there is nothing left to tell it.
void LinkReaper::tell(unsigned char word) {
    if (socket_ >= 0) send(socket_, &word, 1, MSG_NOSIGNAL);
}

void LinkReaper::forget(const std::string& link) {
    for (std::size_t i = 0; i < links_.size(); ++i)
        if (links_[i] == link) tell(static_cast<unsigned char>(i));
}

void LinkReaper::release() {
    if (socket_ >= 0) {
        tell(release_word);
        close(socket_);
        socket_ = -1;
    }
    links_.clear();
    if (pid_ > 0) {
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

}  // namespace sim
