// A small process that removes the bench's COM links when the bench dies without stopping (a
// SIGKILL gives it no chance), so no dead port name stays behind for the program to find.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace sim {

class LinkReaper {
public:
    LinkReaper() = default;
    LinkReaper(const LinkReaper&) = delete;
    LinkReaper& operator=(const LinkReaper&) = delete;
    ~LinkReaper() { release(); }

    // Forks the reaper. It waits on a socket whose other end only this process holds; when that
    // end closes unreleased, this process is gone, and it removes `links` (the symbolic links
    // still at those names, up to 255) and then `own_dir` (when not empty and empty by then).
    // Throws std::runtime_error when it cannot be started.
    void start(const std::vector<std::string>& links, const std::string& own_dir);
    // The bench removed this link while it runs: the name may be another bench's from now on.
    void forget(const std::string& link);
    // The bench removes its links itself: the reaper ends without touching anything, and is
    // waited for. Safe to call when none runs.
    void release();

private:
    void tell(unsigned char word);

    int socket_ = -1;
    pid_t pid_ = -1;
    std::vector<std::string> links_;
};

}  // namespace sim
